#!/usr/bin/env python3
"""Builds every page the gallery ships (resources/gallery/*.xml) with the gallery's own reader
(tools/GalleryDescriptionCheck.cpp: the program's builder, families and host services, with the
build's resources) and its log of the attributes read open (--warnings), and fails naming each page
the builder refused, whose build logged an error or a warning, or that has an attribute no reader
of its element looks up, with the reader's words.

Usage: check_gallery_pages.py READER RESOURCES PAGES   (the reader program, the resources' folder
the programs use, the folder of the pages)
"""
import os
import subprocess
import sys


def main():
    if len(sys.argv) != 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    reader, resources, pages = (os.path.abspath(word) for word in sys.argv[1:])
    names = sorted(name for name in os.listdir(pages) if name.endswith(".xml"))
    if not names:
        print(f"{pages} holds no page", file=sys.stderr)
        return 1
    failed = 0
    for name in names:
        # Without a window, on a display no server has (as the test programs without one run).
        run = subprocess.run([reader, "--warnings", "--resources", resources, os.path.join(pages, name)],
                             capture_output=True, text=True, timeout=300, env={**os.environ, "DISPLAY": ":9999"})
        if run.returncode != 0:
            failed += 1
            print(f"{name}: the reader exited with {run.returncode}:\n{run.stderr}{run.stdout}", file=sys.stderr)
    print(f"{len(names) - failed} of {len(names)} pages built without an error, a warning or an attribute unread")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
