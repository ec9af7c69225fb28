#!/usr/bin/python3
# A typist's own script typing through accessibility: AT-SPI asks the X server to press each
# key (through its XTEST device), as an on-screen keyboard or a macro tool does.
#   atspi_typer.py <ASCII text> <milliseconds between keys>
import sys
import time

import pyatspi

text = sys.argv[1]
pause = int(sys.argv[2]) / 1000
for character in text:
    pyatspi.Registry.generateKeyboardEvent(0, character, pyatspi.KEY_STRING)
    time.sleep(pause)
