#!/usr/bin/env python3
"""Keeps the gallery whole: every tag of the builder's widget and action tables is used by a
gallery page (resources/gallery/*.xml) or stands on one of the two lists of
gallery_tag_lists.txt beside this script, with the reason it is missing. Fails, naming the
tags, on a tag that is on neither, on a listed tag that a page uses or the tables no longer
have (so that the lists only shrink), and when the tables cannot be read whole.

Usage: check_gallery_tags.py [source-root]
"""
import pathlib
import re
import sys

HERE = pathlib.Path(__file__).resolve().parent
TABLES = ["jucetarvellib/src/core/builder/WidgetTagTable.cpp", "jucetarvellib/src/core/builder/ActionTagTable.cpp"]
HEADERS = ["jucetarvellib/src/core/builder/WidgetTagTable.h", "jucetarvellib/src/core/builder/ActionTagTable.h"]
LISTS = ("needs hardware or another product", "page not built yet")


def table_tags(root):
    """The tags of both tables; a table with a line that is no row, as this reads rows, fails."""
    constants = {}
    for header in HEADERS:
        text = (root / header).read_text(encoding="utf-8")
        for name, value in re.findall(r'constexpr std::string_view (k\w+) = "([^"]+)";', text):
            constants[name] = value
    tags = []
    for table in TABLES:
        text = (root / table).read_text(encoding="utf-8")
        declared = re.search(r"constexpr auto k\w+Rows = std::to_array<\w+>\(\{", text)
        if declared is None:
            sys.exit(f"{table}: the table's declaration changed")
        body = text[declared.end():text.index("});", declared.end())]
        lines = [line for line in body.splitlines() if line.strip() and not line.strip().startswith("//")]
        rows = re.findall(r'^\s*\{(?:"([^"]+)"|(k\w+)),', body, re.M)
        if len(rows) != len(lines):
            sys.exit(f"{table}: read {len(rows)} rows of {len(lines)} lines; the row format changed")
        for literal, constant in rows:
            if constant and constant not in constants:
                sys.exit(f"{table}: no value for {constant}")
            tags.append(literal or constants[constant])
    return tags


def page_tags(root):
    used = {}
    for page in sorted((root / "resources/gallery").glob("*.xml")):
        text = re.sub(r"<!--.*?-->", "", page.read_text(encoding="utf-8"), flags=re.S)
        for tag in re.findall(r"<([A-Za-z_][\w\-.]*)", text):
            used.setdefault(tag, page.name)
    return used


def listed_tags():
    """{tag: list} from the lists file: "[list name]" opens a list, "#" starts a comment."""
    listed = {}
    current = None
    for number, line in enumerate((HERE / "gallery_tag_lists.txt").read_text(encoding="utf-8").splitlines(), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        if line.startswith("["):
            current = line.strip("[]")
            if current not in LISTS:
                sys.exit(f"gallery_tag_lists.txt:{number}: unknown list [{current}]")
            continue
        if current is None:
            sys.exit(f"gallery_tag_lists.txt:{number}: a tag before the first list")
        for tag in line.split():
            if tag in listed:
                sys.exit(f"gallery_tag_lists.txt:{number}: {tag} is listed twice")
            listed[tag] = current
    return listed


def main():
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else HERE.parents[1]
    tags = table_tags(root)
    used = page_tags(root)
    listed = listed_tags()
    known = set(tags)
    problems = []
    for tag in tags:
        if tag not in used and tag not in listed:
            problems.append(f"{tag}: no gallery page uses it, and neither list has it")
    for tag, where in sorted(listed.items()):
        if tag in used:
            problems.append(f"{tag}: listed under [{where}], but {used[tag]} uses it; take it off the list")
        elif tag not in known:
            problems.append(f"{tag}: listed under [{where}], but the tables have no such tag")
    for problem in problems:
        print(problem)
    waiting = sum(1 for where in listed.values() if where == LISTS[1])
    print(f"{len(known)} tags: {sum(1 for t in known if t in used)} used by the gallery, "
          f"{len(listed) - waiting} missing for good, {waiting} waiting for their page")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
