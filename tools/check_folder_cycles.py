#!/usr/bin/env python3
"""Checks that no folders of the code base include each other in a cycle: a folder is a node, an
include of a file in another folder an edge, and every strongly connected set of more than one
folder is a finding, unless ALLOWED names it with its reason. Folders are compared at every
depth below their source root: at depth N a file counts for its folder cut to N levels under the
root (a file above that depth for its own folder), so that two rooms whose sub-folders include
each other are a cycle even when no two leaf folders are. Includes are resolved as the compiler
does: beside the file, then from each source root. Each cycle is printed with one include per
step. A source root that does not exist is a finding too. Exits with 1 when there is a finding.

Usage: check_folder_cycles.py [REPOSITORY]   (default: the folder above this script's)
"""
import os
import re
import sys

# The source roots: the folders include paths start from (every library's and program's).
ROOTS = [
    "basictools",
    "platform",
    "jucetarvellib/src",
    "tarvelusblib/src",
    "usbdriver/src",
    "simulator",
    "zorp/src",
    "agent/src",
    "updater/src",
    "UpdateManager/src",
    "ziptool/src",
    "gallery/src",
]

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

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
SOURCES = (".h", ".hpp", ".cpp", ".c", ".cxx")


def source_files(repository):
    files = []
    for root in ROOTS:
        top = os.path.join(repository, root)
        for folder, subfolders, names in os.walk(top):
            subfolders[:] = [s for s in subfolders if s not in ("tests", "build") and not s.startswith(".")]
            for name in names:
                if name.endswith(SOURCES):
                    files.append(os.path.relpath(os.path.join(folder, name), repository).replace(os.sep, "/"))
    return sorted(set(files))


def file_includes(repository, files):
    """(including file, its line, the text written, the included file) for every include that
    names a file of the tree in another folder."""
    known = set(files)
    found = []
    for path in files:
        folder = os.path.dirname(path)
        with open(os.path.join(repository, path), encoding="utf-8", errors="replace") as source:
            text = source.read()
        for match in INCLUDE.finditer(text):
            written = match.group(1)
            candidates = [os.path.normpath(os.path.join(folder, written))]
            candidates += [os.path.normpath(os.path.join(root, written)) for root in ROOTS]
            target = next((c.replace(os.sep, "/") for c in candidates if c.replace(os.sep, "/") in known), None)
            if target is None:
                continue
            if os.path.dirname(target) == folder:
                continue
            line = text.count("\n", 0, match.start()) + 1
            found.append((path, line, written, target))
    return found


def root_of(path):
    """The longest source root the path lies under."""
    return max((r for r in ROOTS if path == r or path.startswith(r + "/")), key=len)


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


def check(repository):
    findings = []
    for root in ROOTS:
        if not os.path.isdir(os.path.join(repository, root)):
            findings.append(f"the source root {root} does not exist: correct ROOTS in {__file__}")
    files = source_files(repository)
    includes = file_includes(repository, files)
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
    stale = [sorted(cycle) for cycle in ALLOWED if cycle not in found]
    for cycle in stale:
        findings.append(f"the allowed cycle {', '.join(cycle)} is gone: remove it from ALLOWED in {__file__}")
    return findings, len(files)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    repository = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..")
    findings, count = check(os.path.normpath(repository))
    for finding in findings:
        print(finding)
    if findings:
        print(f"{sum(1 for f in findings if f.startswith('include cycle'))} include cycle(s) between folders")
        return 1
    print(f"{count} files: no include cycle between folders outside the allowed ones")
    return 0


if __name__ == "__main__":
    sys.exit(main())
