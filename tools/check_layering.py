#!/usr/bin/env python3
"""Checks the rooms of the UI framework: a file of jucetarvellib/src may include files of its
own room and of the rooms below it, never of a room above, nor of a library above its own
(the lowest rooms form a library of their own). Prints every offending file and include and
exits with 1 when there is one.

Usage: check_layering.py [SRC_DIR]   (default: jucetarvellib/src beside this script's folder)
"""
import os
import re
import sys

# The rooms, bottom to top: the top-level folders of jucetarvellib/src, each on its level.
# Folders on one level may include each other.
ROOMS = [
    ["signals", "Performance"],  # signals and slots; timers and the performance thread
    ["language"],  # the description language: constants, expressions, templates, expansion
    ["graphics"],  # colours, drawables, fonts, images, look-and-feel, attribute values, GL helpers
    ["component"],  # the smart component, its effects and OpenGL-rendered components
    ["binding"],  # parameter controllers, bound views and their MIDI-learn hooks
    ["widgets", "dialogs", "midi", "presets", "presetbrowser", "soundstore", "screens", "tools", "Samples", "SampleBrowser", "MultiColumnBrowser"],  # the families
    ["actions", "tutorials"],  # actions over widgets (tabbed groups, expressions); guided tutorials
    ["tools/tutoeditor"],  # the tutorial editor, which works on the guided tutorials
    # the factories and tag tables; the view hosting what they build; the debug tools, which
    # open on a built view and build widgets themselves
    ["builder", "view", "tools/debug"],
]

# The libraries the rooms are built into, bottom to top (jucetarvellib/CMakeLists.txt links them
# so): a file never includes one of a library above its own, and each library holds whole rooms.
LIBRARIES = [
    ("tarvel_language", ["signals", "Performance", "language"]),  # below the UI: the controller links only it
    ("jucetarvellib", None),  # every other room
]

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def room_of(path, levels):
    """The room of a file: the longest listed folder that holds it (a room may be a sub-folder)."""
    parts = path.split(os.sep)[:-1]
    for count in range(len(parts), 0, -1):
        candidate = "/".join(parts[:count])
        if candidate in levels:
            return candidate
    return parts[0] if parts else ""


def room_levels():
    levels = {}
    for level, folders in enumerate(ROOMS):
        for folder in folders:
            levels[folder] = level
    return levels


def library_of(room):
    for index, (name, rooms) in enumerate(LIBRARIES):
        if rooms is None or room in rooms or room.split("/")[0] in rooms:
            return index, name
    return len(LIBRARIES), "?"


def check_library_rooms(src):
    """The language library's folders in the CMake file are the ones LIBRARIES lists."""
    cmake = os.path.join(os.path.dirname(src), "CMakeLists.txt")
    if not os.path.exists(cmake):
        return []
    with open(cmake, encoding="utf-8") as listing:
        text = listing.read()
    match = re.search(r"set\(QC_LANGUAGE_ROOMS([^)]*)\)", text)
    if not match:
        return [f"{cmake}: QC_LANGUAGE_ROOMS is not set"]
    in_cmake = sorted(re.findall(r"/src/([A-Za-z_/]+)", match.group(1)))
    listed = sorted(LIBRARIES[0][1])
    if in_cmake != listed:
        return [f"{cmake}: QC_LANGUAGE_ROOMS holds {in_cmake}, {__file__} lists {listed}"]
    return []


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "jucetarvellib", "src")
    src = os.path.normpath(src)
    levels = room_levels()
    files = []
    for folder, _, names in os.walk(src):
        for name in names:
            if name.endswith((".h", ".hpp", ".cpp", ".c")):
                files.append(os.path.relpath(os.path.join(folder, name), src))
    known = set(files)
    errors = []
    for path in sorted(files):
        room = room_of(path, levels)
        if room not in levels:
            errors.append(f"{path}: stands in no room (put it in a folder listed in ROOMS of {__file__})")
            continue
        with open(os.path.join(src, path), encoding="utf-8", errors="replace") as source:
            text = source.read()
        for match in INCLUDE.finditer(text):
            written = match.group(1)
            # Resolved as the compiler does: beside the file first, then from the source root.
            target = os.path.normpath(os.path.join(os.path.dirname(path), written))
            if target not in known:
                target = os.path.normpath(written)
                if target not in known:
                    continue  # another library's header
            target_room = room_of(target, levels)
            line = text.count("\n", 0, match.start()) + 1
            if target_room in levels and levels[target_room] > levels[room]:
                errors.append(f'{path}:{line}: includes "{written}" of the room {target_room}/, above {room}/')
            own_library, own_name = library_of(room)
            target_library, target_name = library_of(target_room)
            if target_library > own_library:
                errors.append(f'{path}:{line}: includes "{written}" of the library {target_name}, above {own_name}')
    errors.extend(check_library_rooms(src))
    for error in errors:
        print(error)
    if errors:
        print(f"{len(errors)} finding(s) against the rooms' order")
        return 1
    print(f"{len(files)} files keep the rooms' order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
