#!/usr/bin/env python3
"""Checks the rooms of the UI framework: a file of jucetarvellib/src may include files of its
own room and of the rooms below it, never of a room above, nor of a library above its own
(the framework is built as several libraries, each a list of folders: the language below the
UI, the core, the rest of the families above it, the developer tools at the top); and no rooms
include each other in a cycle, which no order of the levels could resolve (each cycle is
printed with one include per step). A library's order is stricter than the rooms': the core's
builder sits above rooms of the rest, yet includes none of them, so the core links without the
rest. Prints every offending file and include and exits with 1 when there is one.

Usage: check_layering.py [SRC_DIR]   (default: jucetarvellib/src beside this script's folder)
"""
import os
import re
import sys

# The rooms, bottom to top. The framework's source is one folder a library (language/description/, core/,
# rest/, devtools/) and one sub-folder a room in it (core/widgets, rest/presetbrowser): a file
# belongs to the longest listed folder that holds it. Each level is one room; the folders of a
# level with several still include each other (a library's part of a family shares its level
# with the core's).
ROOMS = [
    ["language/performance"],  # timers and the performance thread
    ["language/signals"],  # signals and slots
    ["language/description"],  # the description language: constants, expressions, templates, expansion
    ["core/graphics"],  # colours, drawables, fonts, images, look-and-feel, attribute values, GL helpers
    ["core/component"],  # the smart component, its effects and OpenGL-rendered components
    ["core/binding"],  # parameter controllers, bound views, the host's sample manager, MIDI-learn hooks
    ["core/dialogs"],  # the modal dialogs
    # the widget families: buttons, sliders, text, windows and popups, meters (the core's) and
    # the editors and instruments (the rest's)
    ["core/widgets", "rest/widgets"],
    ["rest/Samples"],  # sample files, their loading and libsndfile's binding
    ["rest/sampleviews"],  # the sample viewers over sample files
    # the preset vocabulary, data and manager (the core's); the database schema and checks
    ["core/presets", "rest/presets"],
    ["core/lists"],  # result lists and their headers (the presets' columns among them)
    ["rest/localpresets"],  # the local-preset and MSEG preset strips over the preset manager
    ["core/midi"],  # MIDI assignment lists and learning
    # the preset browser: its database and files, its controller, the parts (filters, lists,
    # playlists, search, tags) and the view; what it asks of the store is an interface of its own
    ["rest/presetbrowser"],
    ["rest/soundstore"],  # the sound store, whose controller is the browser's, extended
    ["rest/presetwidgets"],  # the preset loaders and menus over the browser's controller
    ["rest/presetsave"],  # the preset save popup
    ["rest/sounddesign"],  # the sound-design tools over the preset browser
    ["rest/presettoolbar"],  # the preset toolbar, which opens the sound-design window
    ["rest/MultiColumnBrowser"],  # the multi-column browsers
    ["rest/SampleBrowser"],  # the sample browsers
    # actions over widgets (tabbed groups, expressions, animations; the rest's blocks,
    # envelopes and local presets)
    ["core/actions", "rest/actions"],
    ["rest/tutorials"],  # guided tutorials
    ["rest/tutoeditor"],  # the tutorial editor, which works on the guided tutorials
    # the factories and tag tables, and the view hosting what they build
    ["core/builder", "core/view"],
    ["rest/builder"],  # the creators of the rest's families and their one registration call
    ["devtools/debug"],  # the debug tools, which open on a built view and register with the builder
]

# The libraries the folders are built into, bottom to top (jucetarvellib/CMakeLists.txt links them
# so): a file never includes one of a library above its own. Each library is one folder of src/.
LIBRARIES = [
    ("tarvel_language", ["language"]),  # below the UI: the controller links only it
    # the core: graphics, component, binding, the families the shipped descriptions use, the
    # actions, the builder and the view
    ("jucetarvellib", ["core"]),
    # the rest: the preset browser and store, sound design, tutorials and their editor, samples
    # and their browsers, the multi-column browser, the editors and instruments
    ("jucetarvellib_rest", ["rest"]),
    ("jucetarvellib_devtools", ["devtools"]),  # the developer tools, linked by who offers them
]
# The CMake list of each library's folders, which must be the ones listed above.
LIBRARY_FOLDER_LISTS = {
    "tarvel_language": "QC_LANGUAGE_ROOMS",
    "jucetarvellib_rest": "QC_REST_ROOMS",
    "jucetarvellib_devtools": "QC_DEVTOOLS_ROOMS",
}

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
            if folder in levels:
                raise SystemExit(f"{__file__}: {folder} is listed twice in ROOMS")
            levels[folder] = level
    return levels


def library_of(path):
    """The library of a file (or folder): the one listing the longest folder that holds it, else
    the one that lists none."""
    best, best_length = None, -1
    for index, (name, folders) in enumerate(LIBRARIES):
        for folder in folders or ():
            if (path == folder or path.startswith(folder + "/")) and len(folder) > best_length:
                best, best_length = (index, name), len(folder)
    if best is not None:
        return best
    for index, (name, folders) in enumerate(LIBRARIES):
        if folders is None:
            return index, name
    return len(LIBRARIES), "?"


def check_library_rooms(src):
    """The folders of each library in the CMake file are the ones LIBRARIES lists."""
    cmake = os.path.join(os.path.dirname(src), "CMakeLists.txt")
    if not os.path.exists(cmake):
        return []
    with open(cmake, encoding="utf-8") as listing:
        text = listing.read()
    errors = []
    for name, rooms in LIBRARIES:
        variable = LIBRARY_FOLDER_LISTS.get(name)
        if rooms is None or variable is None:
            continue
        match = re.search(r"set\(" + variable + r"([^)]*)\)", text)
        if not match:
            errors.append(f"{cmake}: {variable} is not set")
            continue
        in_cmake = sorted(re.findall(r"/src/([A-Za-z0-9_/]+)", match.group(1)))
        if in_cmake != sorted(rooms):
            errors.append(f"{cmake}: {variable} holds {in_cmake}, {__file__} lists {sorted(rooms)}")
    return errors


def find_cycles(edges):
    """The include cycles between levels: for each include from a level up to a higher one, the
    shortest way back down to it through the other includes, when there is one."""
    cycles = []
    for source in sorted(edges):
        for target in sorted(edges[source]):
            if target < source:
                continue
            previous = {target: None}
            queue = [target]
            while queue and source not in previous:
                node = queue.pop(0)
                for successor in sorted(edges.get(node, ())):
                    if successor not in previous:
                        previous[successor] = node
                        queue.append(successor)
            if source not in previous:
                continue
            back = []
            node = source
            while node is not None:
                back.append(node)
                node = previous[node]
            cycles.append([source] + list(reversed(back)))
    return cycles


def check(src):
    """The findings against the rooms' order in the source folder, and the number of files read."""
    levels = room_levels()
    files = []
    for folder, _, names in os.walk(src):
        for name in names:
            if name.endswith((".h", ".hpp", ".cpp", ".c")):
                files.append(os.path.relpath(os.path.join(folder, name), src))
    known = set(files)
    errors = []
    # Between levels: (from, to) -> the first include found, for the cycle report.
    level_edges = {}
    level_includes = {}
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
            if target_room in levels and levels[target_room] != levels[room]:
                key = (levels[room], levels[target_room])
                level_edges.setdefault(levels[room], set()).add(levels[target_room])
                level_includes.setdefault(key, f'{path}:{line} includes "{written}"')
            if target_room in levels and levels[target_room] > levels[room]:
                errors.append(f'{path}:{line}: includes "{written}" of the room {target_room}/, above {room}/')
            own_library, own_name = library_of(path.replace(os.sep, "/"))
            target_library, target_name = library_of(target.replace(os.sep, "/"))
            if target_library > own_library:
                errors.append(f'{path}:{line}: includes "{written}" of the library {target_name}, above {own_name}')
    for path in find_cycles(level_edges):
        names = lambda level: "+".join(ROOMS[level])
        steps = " -> ".join(names(level) for level in path)
        errors.append(f"include cycle between rooms: {steps}")
        for source, target in zip(path, path[1:]):
            errors.append(f"    {names(source)} -> {names(target)}: {level_includes[(source, target)]}")
    errors.extend(check_library_rooms(src))
    return errors, len(files)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "jucetarvellib", "src")
    errors, count = check(os.path.normpath(src))
    for error in errors:
        print(error)
    if errors:
        print(f"{len(errors)} finding(s) against the rooms' order")
        return 1
    print(f"{count} files keep the rooms' order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
