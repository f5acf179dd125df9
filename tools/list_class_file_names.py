#!/usr/bin/env python3
"""Lists the headers whose name is none of the classes they define: for each header of the
source folders (tests and third-party code left out) that defines at least one class or struct
at namespace level, yet none named as the file, the header and the classes it defines. A header
of free functions or constants, or one that also defines a class of its own name, is not listed.
The list is for a reader to judge (a header may rightly be named after what its classes share);
it always exits with 0.

Usage: list_class_file_names.py [ROOT]   (default: the folder above this script's)
"""
import os
import re
import sys

# Folders that hold no source of this project's own, or only tests and tools around it.
SKIPPED_FOLDERS = {".git", "build", "tests", "test", "integration", "fuzz", "bench", "third_party", "external"}

# A class or struct defined (not only declared) at namespace level: the keyword at the start of
# a line, the name, then a base list or the opening brace on the same line or the next.
DEFINITION = re.compile(
    r"^(?:template\s*<[^;{]*>\s*)?(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?(?:[A-Z_]+_API\s+)?"
    r"(\w+(?:::\w+)*)\s*(<[^;{]*>)?\s*(?:final\s*)?(?::[^;{]*)?\{",
    re.M,
)


def classes_of(text):
    """The names of the classes and structs a header defines at namespace level. A member class
    defined apart from its outer class (Outer::Inner) and a specialisation of a template defined
    elsewhere belong to the outer class's or the template's file, and are left out."""
    return [match.group(1) for match in DEFINITION.finditer(text) if "::" not in match.group(1) and not match.group(2)]


def headers(root):
    for folder, subfolders, names in os.walk(root):
        subfolders[:] = sorted(name for name in subfolders if name not in SKIPPED_FOLDERS)
        for name in sorted(names):
            if name.endswith((".h", ".hpp")):
                yield os.path.join(folder, name)


def mismatches(root):
    """(header relative to root, the classes it defines) for every header named after none."""
    found = []
    for path in headers(root):
        with open(path, encoding="utf-8", errors="replace") as source:
            defined = classes_of(source.read())
        stem = os.path.splitext(os.path.basename(path))[0]
        if defined and stem not in defined:
            found.append((os.path.relpath(path, root), defined))
    return found


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.normpath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, ".."))
    for path, defined in mismatches(root):
        print(f"{path}: {', '.join(defined)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
