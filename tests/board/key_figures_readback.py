#!/usr/bin/python3
"""The key figures (击键, 码长, 回改, 退格, 键准) in every export of the board, read back by
programs that did not write them: Python's csv module, openpyxl and pdftotext; and on the
typist's own page.
    key_figures_readback.py <quarvel-board> <key_figures_room> <scratch folder>"""
import csv
import os
import shutil
import subprocess
import sys

import openpyxl

board, make_room, scratch = sys.argv[1:4]
shutil.rmtree(scratch, ignore_errors=True)
os.makedirs(scratch)
room = os.path.join(scratch, "room")
subprocess.run([make_room, room], check=True)
titles = ["击键", "码长", "回改", "退格", "键准"]
# 28 presses in a minute, 5 characters kept, one taken back by one Backspace, 26 presses kept.
shown = ["0.47", "5.60", "1", "1", "92.9%"]


def export(name, *options):
    out = os.path.join(scratch, name)
    run = subprocess.run([board, "--export", out, *options, room], capture_output=True,
                         env=dict(os.environ, TZ="Asia/Shanghai"))
    assert run.returncode == 0, run.stderr.decode(errors="replace")
    return out


with open(export("keys.csv"), encoding="utf-8-sig", newline="") as f:
    rows = list(csv.reader(f))
assert rows[0][-5:] == titles, rows[0]
assert rows[0][13:15] == ["核对", "标记"], "the columns before them keep their places"
assert rows[1][-5:] == shown, rows[1]

sheet = openpyxl.load_workbook(export("keys.xlsx")).active
cells = [[c for c in row] for row in sheet.iter_rows()]
assert [c.value for c in cells[0][-5:]] == titles, [c.value for c in cells[0]]
figures = cells[1][-5:]
assert abs(figures[0].value - 28 / 60) < 1e-9 and abs(figures[1].value - 5.6) < 1e-9, figures
assert figures[2].value == 1 and figures[3].value == 1, figures
assert abs(figures[4].value - 26 / 28) < 1e-9 and "%" in figures[4].number_format, figures[4]


def pdf_text(path):
    return subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True,
                          check=True).stdout.decode()


table = pdf_text(export("keys.pdf"))
for text in titles + shown:
    assert text in table, (text, table)

page = pdf_text(export("pages.pdf", "--typist-pages"))
for title, value in zip(titles, shown):
    line = next((l for l in page.splitlines() if title in l), "")
    assert value in line, (title, value, page)
print("the key figures read back from CSV, XLSX, the PDF table and the typist's page")
