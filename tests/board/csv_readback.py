#!/usr/bin/env python3
"""quarvel-board's CSV export read back by Python's csv module, which did not write it.
   csv_readback.py <quarvel-board> <scratch folder>"""
import csv
import os
import subprocess
import sys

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
                        "时长 (分钟)", "范文", "完成时间"], rows[0]
body = [(r[0], r[1], r[2], r[11]) for r in rows[1:]]
assert body == [
    ("1", "张三", "990", "重名: 见于多个来源"),
    ("1", '王"五"', "990", ""),
    ("3", "张三", "950", "重名: 见于多个来源"),
    ("4", "李,四", "800", ""),
], body

out, run = export("gbk.csv", "--gbk")
with open(out, encoding="gbk", newline="") as f:
    assert [r[1] for r in csv.reader(f)][1:] == ["张三", '王"五"', "张三", "李,四"]

out, run = export(os.path.join("missing-folder", "x.csv"))
assert run.returncode == 1 and "无法写入导出文件" in run.stderr.decode(), run.stderr.decode()
print("ok")
