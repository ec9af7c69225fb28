#!/usr/bin/env python3
"""quarvel-board's exports read back by programs that did not write them: Python's csv module,
openpyxl (Debian's python3-openpyxl) and pdftotext (poppler-utils).
   exports_readback.py <quarvel-board> <scratch folder>"""
import csv
import os
import subprocess
import sys

# The board shows local time and names its zone: a zone of the test's own (a POSIX TZ text,
# no zone files needed).
os.environ["TZ"] = "CST-8"

board, scratch = sys.argv[1], sys.argv[2]
os.makedirs(scratch, exist_ok=True)
pc1 = os.path.join(scratch, "pc1.ini")
pc2 = os.path.join(scratch, "pc2.ini")
with open(pc1, "wb") as f:
    f.write("[成绩记录]\r\n张三=950;1150;40;10\r\n李,四=800;900;20;10\r\n坏行\r\n".encode("gbk"))
with open(pc2, "wb") as f:
    f.write("\ufeff[成绩记录]\r\n张三=990;1190;40;10\r\n王\"五\"=990;1190;40;10\r\n".encode("utf-8"))


def export(name, *options):
    out = os.path.join(scratch, name)
    run = subprocess.run([board, "--export", out, *options, pc1, pc2], capture_output=True)
    return out, run


out, run = export("latest.csv")
assert run.returncode == 0, run.stderr.decode()
assert "第 4 行不是成绩记录" in run.stderr.decode(), run.stderr.decode()
with open(out, encoding="utf-8-sig", newline="") as f:
    rows = list(csv.reader(f))
assert rows[0][:10] == ["名次", "姓名", "得分", "正确", "错误", "速度 (字/分)", "正确率",
                        "时长 (分钟)", "范文", "完成时间 (UTC+08:00)"], rows[0]
assert rows[0][12] == "完成时间 UTC (ISO 8601)", rows[0]
body = [(r[0], r[1], r[2], r[11]) for r in rows[1:]]
assert body == [
    ("1", "张三", "990", "重名: 见于多个来源"),
    ("1", '王"五"', "990", ""),
    ("3", "张三", "950", "重名: 见于多个来源"),
    ("4", "李,四", "800", ""),
], body

# The check's columns follow the stored UTC time, which keeps its place: a results file's lines
# have no keystroke log, so none is verified, and none is flagged; no hall watched them.
assert rows[0][13:] == ["核对", "标记", "见证"], rows[0]
for r in rows[1:]:
    assert len(r) == 16, r
    assert r[13] == "无法核对: 成绩文件 (Note.ini) 没有按键记录" and r[14] == "" and r[15] == "", r

# A samples folder named for the check is read and said; the lines stay as they are.
samples = os.path.join(scratch, "samples")
os.makedirs(samples, exist_ok=True)
with open(os.path.join(samples, "冬季赛.txt"), "wb") as f:
    f.write("范文一\r\n".encode("gbk"))
out, run = export("checked.csv", "--samples", samples, "--speed-limit", "900")
assert run.returncode == 0, run.stderr.decode()
assert "1 篇范文" in run.stderr.decode(), run.stderr.decode()
with open(out, encoding="utf-8-sig", newline="") as f:
    assert list(csv.reader(f)) == rows

out, run = export("gbk.csv", "--gbk")
with open(out, encoding="gbk", newline="") as f:
    assert [r[1] for r in csv.reader(f)][1:] == ["张三", '王"五"', "张三", "李,四"]

# A source that cannot be read (a file gone, the contest server down) leaves the last good
# export as it was, and an export of that source alone writes nothing.
out, run = export("latest.csv")
good = open(out, "rb").read()
for failing in ([os.path.join(scratch, "gone.ini")],
                ["--hall", "host=127.0.0.1 port=1 dbname=contest connect_timeout=3"]):
    for target, sources in (("latest.csv", [pc1, pc2]), ("only-failed.xlsx", [])):
        run = subprocess.run([board, "--export", os.path.join(scratch, target), *failing,
                              *sources], capture_output=True)
        assert run.returncode == 1 and "原有文件保持原样" in run.stderr.decode(), run.stderr.decode()
    assert open(out, "rb").read() == good
    assert not os.path.exists(os.path.join(scratch, "only-failed.xlsx"))
assert not [f for f in os.listdir(scratch) if f.startswith(".export-")]

out, run = export(os.path.join("missing-folder", "x.csv"))
assert run.returncode == 1 and "无法写入导出文件" in run.stderr.decode(), run.stderr.decode()
# XLSX: the same lines, numbers as numbers, accuracy a fraction.
import openpyxl

out, run = export("ranking.xlsx")
assert run.returncode == 0, run.stderr.decode()
sheet = openpyxl.load_workbook(out).active
cells = [[c.value for c in row] for row in sheet.iter_rows()]
assert cells[0][1] == "姓名" and cells[0][5] == "速度 (字/分)", cells[0]
assert cells[0][12:] == ["完成时间 UTC (ISO 8601)", "核对", "标记", "见证"], cells[0]
assert all(r[13].startswith("无法核对") and r[14] is None and r[15] is None
           for r in cells[1:]), cells
assert [(r[0], r[1], r[2]) for r in cells[1:]] == [
    (1, "张三", 990), (1, '王"五"', 990), (3, "张三", 950), (4, "李,四", 800)], cells

# PDF: 130 typists make several pages, each with the title, the column titles and its number.
many = os.path.join(scratch, "many.ini")
with open(many, "wb") as f:
    f.write(("[成绩记录]\r\n" + "".join(
        f"考生{n:03d}={1000 - n};{1100 - n};5;10\r\n" for n in range(130))).encode("gbk"))
out = os.path.join(scratch, "ranking.pdf")
run = subprocess.run([board, "--export", out, "--title", "2026年冬季打字比赛 2026-12-16", many],
                     capture_output=True)
assert run.returncode == 0, run.stderr.decode()
text = subprocess.run(["pdftotext", "-layout", out, "-"], capture_output=True,
                      check=True).stdout.decode()
pages = text.split("\f")
pages = [p for p in pages if p.strip()]
assert len(pages) >= 2, len(pages)
for number, page in enumerate(pages, 1):
    assert "2026年冬季打字比赛 2026-12-16" in page, page[:200]
    assert "名次" in page and "完成时间" in page, page[:200]
    assert "核对" in page and "标记" in page and "无法核对" in page, page[:400]
    assert f"第 {number} 页 / 共 {len(pages)} 页" in page, page[-200:]
for n in (0, 64, 129):
    assert f"考生{n:03d}" in text, n

# PDF: numbers stand at the right of their column, and a name starting with a tab stays in its
# own column (pdftotext's word boxes).
import re
odd = os.path.join(scratch, "odd.ini")
with open(odd, "wb") as f:
    f.write("[成绩记录]\r\n\t长名=5;6;0;10\r\n宽=12345;12400;11;10\r\n".encode("gbk"))
out = os.path.join(scratch, "odd.pdf")
run = subprocess.run([board, "--export", out, odd], capture_output=True)
assert run.returncode == 0, run.stderr.decode()
boxes = subprocess.run(["pdftotext", "-bbox", out, "-"], capture_output=True,
                       check=True).stdout.decode()
words = {}
for x_min, x_max, word in re.findall(
        r'<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>', boxes):
    words.setdefault(word, []).append((float(x_min), float(x_max)))
assert abs(words["5"][0][1] - words["12345"][0][1]) < 0.5, (words["5"], words["12345"])
assert words["长名"][0][1] < words["得分"][0][0], (words["长名"], words["得分"])
# A place and the one-character name after it stay two words, read either way.
for mode in ([], ["-layout"]):
    plain = subprocess.run(["pdftotext", *mode, out, "-"], capture_output=True,
                           check=True).stdout.decode()
    assert "1宽" not in plain and re.search(r"1 +宽", plain), (mode, plain)
print("ok")
