#!/usr/bin/python3
# An AT-SPI client doing what a typist's own script could: reads every text box of the typing
# window, then tries every way of writing into it (set the whole text, insert, delete, paste).
# Prints each box's text before and after; exits 1 when a write changed a box, 2 when a box
# could not be read (reading must stay open), 3 when the window was not found.
#   atspi_attack.py <text to write>
import sys
import time

import pyatspi

payload = sys.argv[1]


def find_app():
    for _ in range(100):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == "quarvel-typing":
                return app
        time.sleep(0.2)
    return None


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def read(box):
    text = box.queryText()
    return text.getText(0, text.characterCount)


app = find_app()
if app is None:
    print("the typing window is not on the accessibility bus")
    sys.exit(3)

boxes = []
for node in walk(app):
    try:
        node.queryText()
    except NotImplementedError:
        continue
    if node.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT,
                          pyatspi.ROLE_PARAGRAPH, pyatspi.ROLE_DOCUMENT_TEXT):
        boxes.append(node)

changed = False
unreadable = False
print(f"{len(boxes)} text boxes")
for box in boxes:
    try:
        before = read(box)
    except Exception as error:  # noqa: BLE001 - any failure to read is the finding
        print(f"{box.name!r}: cannot be read ({error})")
        unreadable = True
        continue
    attempts = []
    try:
        editable = box.queryEditableText()
    except NotImplementedError:
        editable = None
        attempts.append("no editable-text interface")
    if editable is not None:
        for name, write in (
            ("setTextContents", lambda: editable.setTextContents(payload)),
            ("insertText", lambda: editable.insertText(0, payload, len(payload))),
            ("deleteText", lambda: editable.deleteText(0, 2)),
            ("pasteText", lambda: editable.pasteText(0)),
        ):
            try:
                attempts.append(f"{name}={write()}")
            except Exception as error:  # noqa: BLE001
                attempts.append(f"{name} failed ({type(error).__name__})")
    time.sleep(0.3)
    after = read(box)
    verdict = "CHANGED" if after != before else "unchanged"
    changed |= after != before
    print(f"{box.getRoleName()} {box.name!r}: {verdict}; {len(before)} characters before, "
          f"{len(after)} after; {', '.join(attempts)}")
if not boxes or not any(len(read(b)) > 0 for b in boxes):
    unreadable = True
    print("no box could be read")
sys.exit(1 if changed else 2 if unreadable else 0)
