#!/usr/bin/python3
"""The hand-outs, read back with pdftotext. Each typist's own page, exported for a made-up room and read back with pdftotext, which did
not write it: one page a typist in the ranking's order, the minute-by-minute speed and the
missed characters from the log, and a page without a log that says so; then the
certificates of the first places; then the ranking by the organiser's class list.
    handouts_readback.py <quarvel-board> <typist_pages_room> <scratch folder>"""
import os
import re
import shutil
import subprocess
import sys

board, make_room, scratch = sys.argv[1:4]
shutil.rmtree(scratch, ignore_errors=True)
os.makedirs(scratch)
room = os.path.join(scratch, "room")
subprocess.run([make_room, room], check=True)
failed = []


def check(what, ok):
    if not ok:
        failed.append(what)


out = os.path.join(scratch, "pages.pdf")
title = "一班 打字测验 2026-12-16"
run = subprocess.run([board, "--export", out, "--typist-pages", "--title", title, room],
                     capture_output=True, env=dict(os.environ, TZ="Asia/Shanghai"))
check("the export ran: " + run.stderr.decode(errors="replace"), run.returncode == 0)
text = subprocess.run(["pdftotext", "-layout", out, "-"], capture_output=True,
                      check=True).stdout.decode()
pages = [page for page in text.split("\f") if page.strip()]
check("three pages, one a typist: %d" % len(pages), len(pages) == 3)
for page in pages:
    check("the title on every page", title in page)
    for label in ("姓名", "日期", "范文", "时长 (分钟)", "速度 (字/分)", "正确", "错误",
                  "正确率", "核对", "每分钟速度 (字/分)", "最常打错的字"):
        check("%s on every page" % label, label in page)
first = pages[0] if pages else ""
check("the best first: " + first, "成绩单: 乙" in first)
check("its date, local", "2026-12-16" in first)
check("its sample", "范文 3: 春眠不觉晓" in first)
check("its verdict", "已核对" in first)
check("its first minute: 5 characters, not 10 bytes",
      any(line.split()[:3] == ["第", "1", "分钟"] and line.split()[-1] == "5.0"
          for line in first.splitlines()))
check("its second minute", any(line.split()[:3] == ["第", "2", "分钟"] and
                               line.split()[-1] == "3.0" for line in first.splitlines()))
check("its missed character", "处 × 1" in first)
if len(pages) == 3:
    check("then 甲", "成绩单: 甲" in pages[1])
    check("a results file's line has no log: " + pages[2],
          "成绩单: 丙" in pages[2] and "没有可读的按键记录" in pages[2])

# Pages are a PDF's: asked in a spreadsheet, the line is refused and no file is written.
sheet = os.path.join(scratch, "pages.xlsx")
run = subprocess.run([board, "--export", sheet, "--typist-pages", room], capture_output=True)
check("a spreadsheet of pages refused", run.returncode == 2 and not os.path.exists(sheet))

# Certificates for the first two places: one landscape page each, in the ranking's order.
awards = os.path.join(scratch, "awards.pdf")
run = subprocess.run([board, "--export", awards, "--certificates", "2", "--title", title, room],
                     capture_output=True, env=dict(os.environ, TZ="Asia/Shanghai"))
check("the certificates ran: " + run.stderr.decode(errors="replace"), run.returncode == 0)
text = subprocess.run(["pdftotext", awards, "-"], capture_output=True, check=True).stdout.decode()
certificates = [page for page in text.split("\f") if page.strip()]
check("two certificates: %d" % len(certificates), len(certificates) == 2)
for page, name, place in zip(certificates, ["乙", "甲"], [1, 2]):
    for wanted in ("荣誉证书", title, name, "第 %d 名" % place, "得分", "2026-12-16"):
        check("%s on the certificate of %s: %s" % (wanted, name, page), wanted in page)

# A class list in GBK, as a spreadsheet saves it: the CSV ranks each class on its own.
classes = os.path.join(scratch, "classes.csv")
with open(classes, "wb") as f:
    f.write("姓名,班级\r\n甲,一班\r\n乙,二班\r\n丙,一班\r\n".encode("gbk"))
ranked = os.path.join(scratch, "by-class.csv")
run = subprocess.run([board, "--export", ranked, "--classes", classes, room], capture_output=True)
check("the ranking by class ran: " + run.stderr.decode(errors="replace"), run.returncode == 0)
if run.returncode == 0:
    rows = [line.split(",")[:3] for line in
            open(ranked, encoding="utf-8-sig").read().splitlines()]
    check("by class: %s" % rows, rows == [["班级", "名次", "姓名"], ["一班", "1", "甲"],
                                         ["一班", "2", "丙"], ["二班", "1", "乙"]])
    # The same for the wall: a 班级 column first, each class from a page of its own with its
    # name in the title; and a workbook with a sheet for each class.
    wall = os.path.join(scratch, "by-class.pdf")
    run = subprocess.run([board, "--export", wall, "--classes", classes, "--title", title, room],
                         capture_output=True)
    check("the wall's ranking by class ran: " + run.stderr.decode(errors="replace"),
          run.returncode == 0)
    if run.returncode == 0:
        text = subprocess.run(["pdftotext", "-layout", wall, "-"], capture_output=True,
                              check=True).stdout.decode()
        pages = [page for page in text.split("\f") if page.strip()]
        check("a page for each class: %d" % len(pages), len(pages) == 2)
        for page, group, names in zip(pages, ["一班", "二班"], [["甲", "丙"], ["乙"]]):
            lines = page.splitlines()
            check("the class in the title: %s" % lines[:2],
                  any(title + " - " + group in line for line in lines[:3]))
            heading = next((line for line in lines if "名次" in line), "")
            check("班级 before 名次: %s" % heading,
                  "班级" in heading and heading.index("班级") < heading.index("名次"))
            # The place stands at the right of its column, against the name after it.
            rows = [re.match(r"\s*(\S+)\s+(\d+)\s*([^\s\d]+)", line) for line in lines]
            rows = [[row[2], row[3]] for row in rows if row and row[1] == group]
            check("the class's lines placed within it: %s" % rows,
                  rows == [[str(n + 1), name] for n, name in enumerate(names)])
    book = os.path.join(scratch, "by-class.xlsx")
    run = subprocess.run([board, "--export", book, "--classes", classes, room],
                         capture_output=True)
    check("the workbook by class ran: " + run.stderr.decode(errors="replace"),
          run.returncode == 0)
    if run.returncode == 0:
        import openpyxl
        sheets = openpyxl.load_workbook(book)
        check("a sheet for each class: %s" % sheets.sheetnames,
              sheets.sheetnames == ["一班", "二班"])
        for name, wanted in (("一班", [[1, "甲"], [2, "丙"]]), ("二班", [[1, "乙"]])):
            if name in sheets.sheetnames:
                rows = [[row[0], row[1]] for row in
                        sheets[name].iter_rows(min_row=2, values_only=True)]
                check("%s placed within it: %s" % (name, rows), rows == wanted)
# A bad line is named in the organiser's words, and nothing is written.
with open(classes, "wb") as f:
    f.write("甲,一班\n乙\n".encode("utf-8"))
refused = os.path.join(scratch, "refused.csv")
run = subprocess.run([board, "--export", refused, "--classes", classes, room], capture_output=True)
said = run.stderr.decode(errors="replace")
check("a bad class list refused: " + said,
      run.returncode == 1 and "第 2 行" in said and not os.path.exists(refused))

for what in failed:
    print("FAIL:", what)
sys.exit(1 if failed else 0)
