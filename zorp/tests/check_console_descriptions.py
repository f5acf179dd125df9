#!/usr/bin/env python3
"""Builds every interface description the console ships with the console's own reader
(zorp/tools/ConsoleDescriptionCheck.cpp: the console's view, builder and registry, with the
build's resources) and its log of the attributes read open (--warnings): the base interface
(resources/gui_base.xml) and each unit's (resources/devices/MODEL/gui.xml over its param.xml
when the model has one). Fails naming each description the builder refused, whose build logged
an error or a warning, or that has an attribute no reader of its element looks up, with the
reader's words.

Usage: check_console_descriptions.py READER RESOURCES SOURCE_RESOURCES   (the reader program, the
resources' folder the programs use, the tree's resources/ folder)
"""
import os
import subprocess
import sys


def main():
    if len(sys.argv) != 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    reader, resources, shipped = (os.path.abspath(word) for word in sys.argv[1:])
    descriptions = [(os.path.join(shipped, "gui_base.xml"), None)]
    devices = os.path.join(shipped, "devices")
    for model in sorted(os.listdir(devices)):
        gui = os.path.join(devices, model, "gui.xml")
        if os.path.isfile(gui):
            param = os.path.join(devices, model, "param.xml")
            descriptions.append((gui, param if os.path.isfile(param) else None))
    failed = 0
    for description, param in descriptions:
        words = [reader, "--warnings", "--resources", resources] + (["--map", param] if param else []) + [description]
        # Without a window, on a display no server has (as the test programs without one run).
        run = subprocess.run(words, capture_output=True, text=True, timeout=300, env={**os.environ, "DISPLAY": ":9999"})
        if run.returncode != 0:
            failed += 1
            print(f"{os.path.relpath(description, shipped)}: the reader exited with {run.returncode}:\n"
                  f"{run.stderr}{run.stdout}", file=sys.stderr)
    print(f"{len(descriptions) - failed} of {len(descriptions)} descriptions built without an error, a warning or "
          "an attribute unread")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
