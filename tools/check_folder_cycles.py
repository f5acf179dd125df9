#!/usr/bin/env python3
"""Checks that no folders of the code base include each other in a cycle: a folder is a node, an
include of a file in another folder an edge, and every strongly connected set of more than one
folder is a finding, unless ALLOWED names it with its reason. Folders are compared at every
depth below their source root: at depth N a file counts for its folder cut to N levels under the
root (a file above that depth for its own folder), so that two rooms whose sub-folders include
each other are a cycle even when no two leaf folders are. The source roots are the build's,
read from its compile_commands.json: every include folder of the tree the compiler is given but
the tests' (and the folders a link folder of the build points into, such as the platform
layer's "platform/"). What is the tests' the build tells: its test targets (test programs, their
mains and support, fakes, fuzz replays, benchmarks, test lanes) are listed in its
test_targets.txt (qc_test_part), and a source or include folder that only those compile with is
a test part, as is a folder under which only test parts lie. The files walked are those under
the roots and in the folders of every source the build compiles (a unity batch counts for the
sources it includes); a compiled source that is not walked is a finding, and how many of the
build's sources were left out (the tests') is told. Includes, quoted or angled, are resolved as the compiler does: a quoted one beside the file
first, then each from the source roots. Each cycle is printed with one include per step. A
source root that does not exist is a finding too, and so is an allowed cycle that is gone (one
that a larger cycle holds is not gone: the larger one is told). Exits with 1 when there is a
finding.

Usage: check_folder_cycles.py [REPOSITORY [BUILD]]   (default: the folder above this script's and
its build/; exits with 2 when the build folder holds no compile_commands.json)
"""
import json
import os
import re
import shlex
import sys

# The source roots (the folders include paths start from) are read from the build's compile
# commands. A tree's test may set them here instead.
ROOTS = None
# Folders whose files are walked although no include path starts there (a program's sources
# beside its library's root); the folders of the build's sources, or set here with ROOTS.
SOURCE_FOLDERS = None

# Cycles kept on purpose: the folders of each (as a set) and why.
ALLOWED = {
    frozenset({"jucetarvellib/src/core/builder", "jucetarvellib/src/core/view"}): (
        "the view hosts what the builder builds, and the builder fills a view: one room of the "
        "framework's levels, built into one library"
    ),
    frozenset({"basictools", "basictools/math"}): (
        "the library's top folder is its base (logging, exceptions, resources) that the "
        "expression evaluator uses, and its BasicTools facade offers the evaluator in turn: one "
        "library, built as one"
    ),
}

INCLUDE = re.compile(r'^\s*#\s*include\s*(["<])([^">]+)[">]', re.M)
SOURCES = (".h", ".hpp", ".cpp", ".c", ".cxx")
# Folders and sources of the tests (what the programs are built from is checked, not what
# checks them), as the build's test targets give them (test_parts()); a tree's test may set them.
TEST_FOLDERS, PRODUCT_FOLDERS, TEST_SOURCES = set(), set(), set()
OBJECT = re.compile(r"(?:^|/)CMakeFiles/([^/]+)\.dir/")


def tested(path):
    """True for a path (relative to the tree) of a test part: a source only test targets
    compile, a folder only they compile in or are given, or a folder under which only such
    folders lie (a folder with a product folder under it is none); else what its parent is. A folder named "tests" or "support" is no test
    part by its name: "basictools/support/" a product library compiles is walked."""
    if path in TEST_SOURCES:
        return True
    below = [f for f in TEST_FOLDERS | PRODUCT_FOLDERS if f.startswith(path + "/")]
    if path in PRODUCT_FOLDERS or any(f in PRODUCT_FOLDERS for f in below):
        return False
    if path in TEST_FOLDERS or below:
        return True
    parent = os.path.dirname(path)
    return tested(parent) if parent else False


def target_of(words):
    """The build target a compile command's object file belongs to (CMakeFiles/NAME.dir/)."""
    for index, word in enumerate(words):
        output = words[index + 1] if word == "-o" and index + 1 < len(words) else (
            word[2:] if word.startswith("-o") and len(word) > 2 else None)
        if output:
            match = OBJECT.search(output.replace(os.sep, "/"))
            return match.group(1) if match else None
    return None


def test_targets(build):
    """The build's test targets, one a line in its test_targets.txt."""
    try:
        with open(os.path.join(build, "test_targets.txt"), encoding="utf-8") as listed:
            return {line.strip() for line in listed if line.strip()}
    except OSError:
        return set()


def compiled_sources(entry, build):
    """The files one entry of compile_commands.json compiles: a unity batch the build wrote
    stands for the sources it includes."""
    path = os.path.normpath(os.path.join(entry.get("directory", ""), entry["file"]))
    if not (path == build or path.startswith(build + os.sep)):
        return [path]
    try:
        with open(path, encoding="utf-8", errors="replace") as batch:
            text = batch.read()
    except OSError:
        return []
    return [os.path.normpath(written) for quote, written in INCLUDE.findall(text)
            if quote == '"' and os.path.isabs(written) and written.endswith(SOURCES[1:])]


def build_roots(repository, build):
    """(roots, links, source folders, sources) as the build's compile_commands.json gives them:
    the roots are the include folders of the tree the compiler is given, `links` maps an include
    prefix to the folder a link folder of the build points it at ("platform/" -> platform), the
    source folders hold the build's sources, and `sources` are the build's sources of the tree
    (those of tests too)."""
    repository, build = os.path.realpath(repository), os.path.realpath(build)
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as source:
        entries = json.load(source)

    def in_tree(path):
        return (path == repository or path.startswith(repository + os.sep)) and not (
            path == build or path.startswith(build + os.sep))

    def relative(path):
        return os.path.relpath(path, repository).replace(os.sep, "/")

    # First what only the test targets compile with, then the roots and folders without it.
    tests = test_targets(build)
    commands = []
    for entry in entries:
        words = shlex.split(entry["command"]) if "command" in entry else list(entry.get("arguments", []))
        commands.append((entry, words, target_of(words) in tests))
    test_folders, product_folders, test_sources, product_sources = set(), set(), set(), set()
    for entry, words, of_tests in commands:
        directory = entry.get("directory", "")
        for index, word in enumerate(words):
            folder = None
            if word in ("-I", "-isystem", "-iquote", "-idirafter") and index + 1 < len(words):
                folder = words[index + 1]
            elif word.startswith(("-I", "-iquote")) and word not in ("-I", "-iquote"):
                folder = word[len("-iquote"):] if word.startswith("-iquote") else word[2:]
            if folder is not None:
                folder = os.path.normpath(os.path.join(directory, folder))
                if in_tree(folder):
                    (test_folders if of_tests else product_folders).add(relative(folder))
        for path in compiled_sources(entry, build):
            path = os.path.realpath(os.path.join(directory, path))
            if in_tree(path):
                (test_sources if of_tests else product_sources).add(relative(path))
                (test_folders if of_tests else product_folders).add(os.path.dirname(relative(path)))
    TEST_SOURCES.clear()
    TEST_SOURCES.update(test_sources - product_sources)
    TEST_FOLDERS.clear()
    TEST_FOLDERS.update(test_folders - product_folders)
    PRODUCT_FOLDERS.clear()
    PRODUCT_FOLDERS.update(product_folders)

    roots, links, folders, sources = set(), {}, set(), set()
    for entry, words, _ in commands:
        directory = entry.get("directory", "")
        for index, word in enumerate(words):
            folder = None
            if word in ("-I", "-isystem", "-iquote", "-idirafter") and index + 1 < len(words):
                folder = words[index + 1]
            elif word.startswith(("-I", "-iquote")) and word not in ("-I", "-iquote"):
                folder = word[len("-iquote"):] if word.startswith("-iquote") else word[2:]
            if folder is None:
                continue
            folder = os.path.normpath(os.path.join(directory, folder))
            if in_tree(folder):
                if not tested(relative(folder)):
                    roots.add(relative(folder))
            elif os.path.isdir(folder):
                # A folder of the build whose entries link into the tree: "name/..." reaches there.
                for name in sorted(os.listdir(folder)):
                    target = os.path.realpath(os.path.join(folder, name))
                    if os.path.islink(os.path.join(folder, name)) and os.path.isdir(target) and in_tree(target):
                        links[name + "/"] = relative(target)
        for path in compiled_sources(entry, build):
            path = os.path.realpath(os.path.join(directory, path))
            if in_tree(path):
                sources.add(relative(path))
                if os.path.dirname(relative(path)) and not tested(os.path.dirname(relative(path))):
                    folders.add(os.path.dirname(relative(path)))
    return sorted(roots), links, sorted(folders), sorted(sources)


def source_files(repository, walked):
    files = []
    for root in walked:
        top = os.path.join(repository, root)
        for folder, subfolders, names in os.walk(top):
            below = os.path.relpath(folder, repository).replace(os.sep, "/")
            subfolders[:] = [s for s in subfolders if s != "build" and not s.startswith(".")
                             and not tested(s if below == "." else below + "/" + s)]
            for name in names:
                if name.endswith(SOURCES):
                    files.append(os.path.relpath(os.path.join(folder, name), repository).replace(os.sep, "/"))
    return sorted(set(files))


def file_includes(repository, files, roots, links):
    """(including file, its line, the text written, the included file) for every include that
    names a file of the tree in another folder: a quoted one from beside the file first, then
    from the roots, an angled one from the roots (and the build's link folders)."""
    known = set(files)
    found = []
    for path in files:
        folder = os.path.dirname(path)
        with open(os.path.join(repository, path), encoding="utf-8", errors="replace") as source:
            text = source.read()
        for match in INCLUDE.finditer(text):
            written = match.group(2)
            candidates = [os.path.normpath(os.path.join(folder, written))] if match.group(1) == '"' else []
            candidates += [os.path.normpath(os.path.join(root, written)) for root in roots]
            candidates += [os.path.normpath(os.path.join(target, written[len(prefix):]))
                           for prefix, target in links.items() if written.startswith(prefix)]
            target = next((c.replace(os.sep, "/") for c in candidates if c.replace(os.sep, "/") in known), None)
            if target is None:
                continue
            if os.path.dirname(target) == folder:
                continue
            line = text.count("\n", 0, match.start()) + 1
            found.append((path, line, written, target))
    return found


CUT_ROOTS = []


def root_of(path):
    """The longest source root (or walked source folder) the path lies under."""
    return max((r for r in CUT_ROOTS if path == r or path.startswith(r + "/")), key=len)


def cut(folder, depth):
    """The folder cut to `depth` levels under its source root."""
    root = root_of(folder)
    below = [] if folder == root else folder[len(root) + 1:].split("/")
    return "/".join([root] + below[:depth])


def include_graph(includes, depth=None):
    """Folder -> {folder: the first include found that makes the edge}; with a depth, each
    folder cut to that depth under its root."""
    edges = {}
    for path, line, written, target in includes:
        source_folder, target_folder = os.path.dirname(path), os.path.dirname(target)
        if depth is not None:
            source_folder, target_folder = cut(source_folder, depth), cut(target_folder, depth)
        if source_folder == target_folder:
            continue
        edges.setdefault(source_folder, {}).setdefault(target_folder, f'{path}:{line} includes "{written}"')
    return edges


def strongly_connected(edges):
    """Tarjan's strongly connected components of more than one node, each sorted."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = [0]
    nodes = sorted(set(edges) | {t for targets in edges.values() for t in targets})

    def visit(start):
        work = [(start, iter(sorted(edges.get(start, {}))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, successors = work[-1]
            advanced = False
            for successor in successors:
                if successor not in index:
                    index[successor] = low[successor] = counter[0]
                    counter[0] += 1
                    stack.append(successor)
                    on_stack.add(successor)
                    work.append((successor, iter(sorted(edges.get(successor, {})))))
                    advanced = True
                    break
                if successor in on_stack:
                    low[node] = min(low[node], index[successor])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    found.append(sorted(component))

    for node in nodes:
        if node not in index:
            visit(node)
    return sorted(found)


def cycle_through(edges, component):
    """One cycle inside the component, from its first folder back to it (a shortest one)."""
    members = set(component)
    start = component[0]
    previous = {}
    queue = [start]
    while queue:
        node = queue.pop(0)
        for successor in sorted(edges.get(node, {})):
            if successor not in members:
                continue
            if successor == start:
                path = [node]
                while path[-1] != start:
                    path.append(previous[path[-1]])
                return list(reversed(path)) + [start]
            if successor not in previous:
                previous[successor] = node
                queue.append(successor)
    return [start, start]


def made_of(component, finer, depth):
    """True when the component, cut to `depth`, is only what cycles found at a finer depth
    become there: those were told (or allowed) already."""
    parts = [c for c in ({cut(f, depth) for f in cycle} for cycle in finer) if len(c) > 1 and c <= component]
    return bool(parts) and set().union(*parts) == component


def check(repository, build=None):
    """(findings, the files walked, the build's sources of the tree that were not walked)."""
    global CUT_ROOTS
    findings = []
    if ROOTS is not None:
        roots, links, folders, sources = list(ROOTS), {}, list(SOURCE_FOLDERS or []), []
    else:
        roots, links, folders, sources = build_roots(repository, build or os.path.join(repository, "build"))
    for root in roots:
        if not os.path.isdir(os.path.join(repository, root)):
            findings.append(f"the source root {root} does not exist: correct the build file that names it")
    walked = sorted(set(roots) | set(folders) | set(links.values()))
    # Folders are cut under their include root; a walked folder under none is a root of its own.
    CUT_ROOTS = sorted(set(roots) | set(links.values()) | {
        f for f in walked if not any(f == r or f.startswith(r + "/") for r in set(roots) | set(links.values()))})
    files = source_files(repository, walked)
    includes = file_includes(repository, files, roots, links)
    depths = max((len(os.path.dirname(f)[len(root_of(os.path.dirname(f))):].split("/")) for f in files), default=0)
    # Leaf folders first, then every depth from the deepest up to the roots themselves; a
    # cycle seen at several depths is told once, at the first.
    found, told = set(), set()
    for depth in [None] + list(range(depths, -1, -1)):
        edges = include_graph(includes, depth)
        finer = set(found)
        for component in strongly_connected(edges):
            key = frozenset(component)
            found.add(key)
            if key in ALLOWED or key in told or (depth is not None and made_of(key, finer, depth)):
                continue
            told.add(key)
            where = "folders" if depth is None else f"folders (cut to {depth} under their roots)"
            findings.append(f"include cycle between {len(component)} {where}: {', '.join(component)}")
            path = cycle_through(edges, component)
            for source, target in zip(path, path[1:]):
                findings.append(f"    {source} -> {target}: {edges[source][target]}")
    # An allowed cycle inside a larger one is not gone: the larger one is told instead.
    stale = [sorted(cycle) for cycle in ALLOWED if not any(cycle <= component for component in found)]
    for cycle in stale:
        findings.append(f"the allowed cycle {', '.join(cycle)} is gone: remove it from ALLOWED in {__file__}")
    for cycle in ALLOWED:
        wider = sorted((c for c in found if cycle < c and c in told), key=len)
        if wider:
            findings.append(f"the allowed cycle {', '.join(sorted(cycle))} is part of the cycle between "
                            f"{', '.join(sorted(wider[0]))} above: break that one, the allowed one stays")
    # Every source the build compiles is walked, but those of tests.
    unwalked = [source for source in sources if source not in set(files)]
    for source in unwalked:
        if not tested(source):
            findings.append(f"the build compiles {source}, which the check does not walk")
    return findings, len(files), unwalked


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    repository = os.path.normpath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, ".."))
    build = os.path.normpath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(repository, "build"))
    if not os.path.isfile(os.path.join(build, "compile_commands.json")):
        print(f"{build} holds no compile_commands.json: configure the build first (scripts/build)")
        return 2
    findings, count, unwalked = check(repository, build)
    for finding in findings:
        print(finding)
    print(f"{len(unwalked)} of the build's sources not walked: those only its test targets compile "
          "(tests, fuzz targets, benchmarks and test lanes)")
    if findings:
        print(f"{sum(1 for f in findings if f.startswith('include cycle'))} include cycle(s) between folders")
        return 1
    print(f"{count} files: no include cycle between folders outside the allowed ones")
    return 0


if __name__ == "__main__":
    sys.exit(main())
