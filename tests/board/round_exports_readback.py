#!/usr/bin/env python3
"""A contest round's exports, written by the board's window, read back by programs that did not
write them: Python's csv module, openpyxl (Debian's python3-openpyxl) and pdftotext.
   round_exports_readback.py <folder> <title> <names, comma-separated, in the board's order>
The folder holds round.csv, round-gbk.csv, round.xlsx, round.pdf and plain.csv (no round)."""
import csv
import os
import subprocess
import sys

import openpyxl

folder, title, names = sys.argv[1], sys.argv[2], sys.argv[3].split(",")

# CSV: the round's title is a line of its own, then the board's columns and lines.
with open(os.path.join(folder, "round.csv"), encoding="utf-8-sig", newline="") as f:
    rows = list(csv.reader(f))
assert rows[0] == [title], rows[0]
assert rows[1][:3] == ["名次", "姓名", "得分"], rows[1]
assert [r[1] for r in rows[2:]] == names, rows
with open(os.path.join(folder, "round-gbk.csv"), encoding="gbk", newline="") as f:
    assert list(csv.reader(f)) == rows

# Without a round the file starts with the column titles, as it always did.
with open(os.path.join(folder, "plain.csv"), encoding="utf-8-sig", newline="") as f:
    plain = list(csv.reader(f))
assert plain[0][:3] == ["名次", "姓名", "得分"], plain[0]

# XLSX: the sheet and the workbook are named after the round; the table starts at the top.
book = openpyxl.load_workbook(os.path.join(folder, "round.xlsx"))
sheet = book.active
assert sheet.title == title[:31], sheet.title
assert book.properties.title == title, book.properties.title
cells = [[c.value for c in row] for row in sheet.iter_rows()]
assert cells[0][:3] == ["名次", "姓名", "得分"], cells[0]
assert [r[1] for r in cells[1:]] == names, cells

# PDF: the heading of every page carries the round's title.
text = subprocess.run(["pdftotext", "-layout", os.path.join(folder, "round.pdf"), "-"],
                      capture_output=True, check=True).stdout.decode()
pages = [p for p in text.split("\f") if p.strip()]
assert pages, text
for page in pages:
    assert title in page, page[:300]
for name in names:
    assert name in text, name
print("ok")
