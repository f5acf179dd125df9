#!/usr/bin/env python3
"""Checks that no folders of the code base include each other in a cycle: a file's folder is a
node, an include of a file in another folder an edge, and every strongly connected set of more
than one folder is a finding, unless ALLOWED names it with its reason. Includes are resolved as
the compiler does: beside the file, then from each source root. Each cycle is printed with one
include per step. Exits with 1 when there is a finding.

Usage: check_folder_cycles.py [REPOSITORY]   (default: the folder above this script's)
"""
import os
import re
import sys

# The source roots: the folders include paths start from (every library's and program's).
ROOTS = [
    "basictools/src",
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


def include_graph(repository, files):
    """Folder -> {folder: the first include found that makes the edge}."""
    known = set(files)
    edges = {}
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
            target_folder = os.path.dirname(target)
            if target_folder == folder:
                continue
            line = text.count("\n", 0, match.start()) + 1
            edges.setdefault(folder, {}).setdefault(target_folder, f'{path}:{line} includes "{written}"')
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


def check(repository):
    files = source_files(repository)
    edges = include_graph(repository, files)
    findings = []
    components = strongly_connected(edges)
    for component in components:
        if frozenset(component) in ALLOWED:
            continue
        findings.append(f"include cycle between {len(component)} folders: {', '.join(component)}")
        path = cycle_through(edges, component)
        for source, target in zip(path, path[1:]):
            findings.append(f"    {source} -> {target}: {edges[source][target]}")
    found = {frozenset(c) for c in components}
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
