#!/usr/bin/python3
# What an AT-SPI client reads of one typing window among several: every text box and label of
# the program with that process id, one a line, as role, description and text (tab between,
# line ends shown as \n), in the window's order. Exits 3 when the program is not found.
#   atspi_texts.py <process id>
import sys
import time

import pyatspi

pid = int(sys.argv[1])


def find_app():
    for _ in range(100):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:  # noqa: BLE001 - an application gone meanwhile
                continue
        time.sleep(0.2)
    return None


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def flat(text):
    return text.replace("\r", "").replace("\n", "\\n").replace("\t", " ")


app = find_app()
if app is None:
    print(f"no program of process {pid} on the accessibility bus", file=sys.stderr)
    sys.exit(3)

for node in walk(app):
    role = node.getRoleName()
    try:
        box = node.queryText()
        text = box.getText(0, box.characterCount)
    except NotImplementedError:
        if node.getRole() != pyatspi.ROLE_LABEL:
            continue
        text = node.name
    print(f"{role}\t{flat(node.description or '')}\t{flat(text)}")
