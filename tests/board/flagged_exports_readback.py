#!/usr/bin/env python3
"""The board's lines that are not verified and clean, as its window exported them, read back by
programs that did not write them: each line's verdict, flags and remark whole in the PDF
(pdftotext's word boxes, cell by cell) and in the XLSX (openpyxl), and coloured in both.
   flagged_exports_readback.py <folder>
The folder holds flagged.csv (the texts as the board gives them), flagged.xlsx and flagged.pdf."""
import csv
import os
import re
import subprocess
import sys

import openpyxl

folder = sys.argv[1]
with open(os.path.join(folder, "flagged.csv"), encoding="utf-8-sig", newline="") as f:
    rows = list(csv.reader(f))
titles, lines = rows[0], rows[1:]
remark, verdict, flags = titles.index("备注"), titles.index("核对"), titles.index("标记")


def clean(line):
    return line[verdict] == "已核对" and line[flags] == "" and line[remark] == ""


assert any(not clean(line) for line in lines) and any(clean(line) for line in lines), lines
# The texts that used to be cut in the PDF are among them.
texts = "".join(line[verdict] + line[flags] + line[remark] for line in lines)
for long_text in ("与记录不符: 得分", "按键间隔过于均匀", "重名: 见于多个来源"):
    assert long_text in texts, (long_text, texts)

# XLSX: the same texts, cell by cell; a line that is not clean is filled, a clean one is not.
sheet = openpyxl.load_workbook(os.path.join(folder, "flagged.xlsx")).active
cells = list(sheet.iter_rows())
heading = [c.value for c in cells[0]]
for line, row in zip(lines, cells[1:]):
    for column in (remark, verdict, flags):
        value = row[heading.index(titles[column])].value or ""
        assert value == line[column], (value, line[column])
    fills = {c.fill.fgColor.rgb for c in row if c.fill is not None and c.fill.fill_type == "solid"}
    if clean(line):
        assert not fills, (line, fills)
    else:
        assert len(fills) == 1 and all(c.fill.fill_type == "solid" for c in row), (line, fills)
    assert row[heading.index("核对")].alignment.wrap_text, line

# PDF: every word box between a line's 名次 and the next line's, within a column, is the cell.
boxes = subprocess.run(["pdftotext", "-bbox", os.path.join(folder, "flagged.pdf"), "-"],
                       capture_output=True, check=True).stdout.decode()
assert boxes.count("<page ") == 1, "one page expected of so few lines"
words = [(float(x0), float(y0), float(x1), word) for x0, y0, x1, word in re.findall(
    r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>', boxes)]


def left_of(title):
    return min(x0 for x0, _, _, word in words if word == title)


places_right = left_of("姓名")
column_left = {remark: left_of("备注"), verdict: left_of("核对"), flags: left_of("标记")}
column_right = {remark: column_left[verdict], verdict: column_left[flags], flags: 1e9}
heading_y = min(y0 for _, y0, _, word in words if word == "核对")
starts = sorted(y0 for x0, y0, _, word in words
                if x0 < places_right and y0 > heading_y + 1 and re.fullmatch(r"\d+", word))
assert len(starts) == len(lines), (starts, len(lines))
footer_y = max(y0 for _, y0, _, word in words if word.startswith("第"))
for n, line in enumerate(lines):
    top, bottom = starts[n] - 1, (starts[n + 1] - 1 if n + 1 < len(starts) else footer_y - 1)
    for column in (remark, verdict, flags):
        inside = sorted((y0, x0, word) for x0, y0, x1, word in words
                        if top <= y0 < bottom and column_left[column] - 1 <= x0
                        and x0 < column_right[column] - 1)
        read = "".join(word for _, _, word in inside)
        assert read == re.sub(r"\s", "", line[column]), (n, titles[column], read, line[column])
print("ok")
