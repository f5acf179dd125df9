#!/usr/bin/env python3
"""Checks the unity batches of a build: the sources compiled together in one batch must not
define the same file-local name (a static or anonymous-namespace function, variable or type),
since two such functions of different signatures would silently overload each other, and a
macro a source defines must be undefined again before the next source of its batch. A
using-directive at file scope stays in force for the rest of its batch: the namespaces that a
batch's sources import must not declare the same name, nor a name that a later source of the
batch defines file-locally, since either would make a call ambiguous or silently overload it.

Reads the batches of the build's configuration (the Unity/unity_*.cxx files build.ninja names) and each source's
tags from Universal Ctags. Prints every clash and exits with 1 when there is one.

Usage: check_unity_names.py BUILD_DIR
"""
import glob
import json
import os
import re
import subprocess
import sys

KINDS = {"function", "variable", "class", "struct", "enum", "typedef", "union", "alias"}
# Test and benchmark macros that a tagger takes for function definitions.
MACRO_CALLS = re.compile(r"^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P|INSTANTIATE_\w+|BENCHMARK\w*|MATCHER\w*|ACTION\w*)$")
INCLUDE = re.compile(r'^#include "([^"]+)"', re.M)
DEFINE = re.compile(r"^\s*#\s*define\s+([A-Za-z_][A-Za-z_0-9]*)", re.M)
UNDEF = re.compile(r"^\s*#\s*undef\s+([A-Za-z_][A-Za-z_0-9]*)", re.M)
USING = re.compile(r"^using namespace ([A-Za-z_][A-Za-z_0-9:]*);", re.M)
# Namespaces every source may import: the project's outer namespaces and the standard library's.
COMMON_NAMESPACES = re.compile(r"^(std(::.*)?|Tarvel|Tarvel::JuceTarvelLib)$")
SOURCE_FOLDERS = ("jucetarvellib", "zorp", "tarvelusblib", "simulator", "basictools", "updater",
                  "UpdateManager", "agent", "platform", "ziptool", "bench", "fuzz")


def file_local_names(paths):
    """The names each source defines at file scope with internal linkage: {path: {name: text}}.
    One run of the tagger for all of them."""
    result = subprocess.run(
        ["ctags", "--output-format=json", "--fields=+KzsfS", "--c++-kinds=+l-m-p", "--language-force=C++", "-f", "-",
         "-L", "-"],
        input="\n".join(paths) + "\n", capture_output=True, text=True, check=False)
    all_names = {path: {} for path in paths}
    for line in result.stdout.splitlines():
        try:
            tag = json.loads(line)
        except ValueError:
            continue
        if tag.get("_type") != "tag" or tag.get("kind") not in KINDS:
            continue
        path = tag.get("path", "")
        names = all_names.setdefault(path, {})
        scope = tag.get("scope", "")
        scope_kind = tag.get("scopeKind", "")
        in_anonymous = scope_kind == "namespace" and scope.split("::")[-1].startswith("__anon")
        is_static = tag.get("file") and scope_kind in ("", "namespace") and not scope.startswith("__anon")
        if (in_anonymous or is_static) and not MACRO_CALLS.match(tag["name"]):
            # An alias may be declared again for the same type: only its text tells them apart.
            same_text = tag.get("pattern", "").strip("/^$ ") if tag["kind"] in ("typedef", "alias") else path
            names[tag["name"]] = same_text
    return all_names


def leaked_macros(path):
    with open(path, errors="replace") as source:
        text = source.read()
    return set(DEFINE.findall(text)) - set(UNDEF.findall(text))


def imported_namespaces(path):
    with open(path, errors="replace") as source:
        return [name for name in USING.findall(source.read()) if not COMMON_NAMESPACES.match(name)]


def namespace_members(root):
    """Every name declared directly in a named namespace of the project: {namespace: {names}}."""
    folders = [os.path.join(root, folder) for folder in SOURCE_FOLDERS if os.path.isdir(os.path.join(root, folder))]
    result = subprocess.run(
        ["ctags", "-R", "--output-format=json", "--fields=+Kz", "--c++-kinds=+p-l-m", "--languages=C++",
         "--langmap=C++:+.h", "-f", "-"] + folders,
        capture_output=True, text=True, check=False)
    members = {}
    header_globals = {}
    for line in result.stdout.splitlines():
        try:
            tag = json.loads(line)
        except ValueError:
            continue
        if tag.get("_type") != "tag" or tag.get("kind") not in KINDS | {"prototype"}:
            continue
        if MACRO_CALLS.match(tag["name"]) or "__anon" in tag.get("scope", ""):
            continue
        if tag.get("scopeKind") == "namespace":
            members.setdefault(tag["scope"], set()).add(tag["name"])
        elif not tag.get("scope") and tag["path"].endswith(".h"):
            header_globals.setdefault(os.path.abspath(tag["path"]), set()).add(tag["name"])
    return members, header_globals


def header_global_names(path, header_globals):
    """The global names declared by the project headers a source includes directly."""
    with open(path, errors="replace") as source:
        includes = INCLUDE.findall(source.read())
    names = set()
    for include in includes:
        names |= header_globals.get(os.path.abspath(os.path.join(os.path.dirname(path), include)), set())
    return names


def members_of(members, imported):
    """The names of an imported namespace, written in full or relative to an enclosing one."""
    names = set()
    for scope, declared in members.items():
        if scope == imported or scope.endswith("::" + imported):
            names |= declared
    return names


def namespace_clashes(batch_name, sources, cache, members, header_globals):
    """Names that a namespace imported by one source of the batch shares with a namespace that
    another source imports, or with a file-local name of another source or a global one of the
    headers it includes: every import and every declaration stays in force from its source to
    the batch's end."""
    imports = {source: [(namespace, members_of(members, namespace)) for namespace in imported_namespaces(source)]
               for source in sources}
    globals_of = {source: set(cache[source]) | header_global_names(source, header_globals) for source in sources}
    problems = []
    for index, source in enumerate(sources):
        for namespace, names in imports[source]:
            for other in sources:
                if other == source:
                    continue
                for name in sorted(names & globals_of[other] - globals_of[source]):
                    problems.append("%s: '%s' of namespace %s (imported by %s) is also declared outside it in %s" % (batch_name, name, namespace, source, other))
            for other in sources[index + 1:]:
                for other_namespace, other_names in imports[other]:
                    if other_namespace == namespace or other_namespace.endswith("::" + namespace) or namespace.endswith("::" + other_namespace):
                        continue
                    for name in sorted(names & other_names):
                        problems.append("%s: namespaces %s (imported by %s) and %s (imported by %s) both declare '%s'" % (batch_name, namespace, source, other_namespace, other, name))
    return problems


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    ninja = os.path.join(build, "build.ninja")
    if os.path.exists(ninja):
        # The batches of the current configuration (older ones may still lie in the folder).
        with open(ninja) as rules:
            batches = sorted(set(re.findall(r"(\S+/Unity/unity_\w+\.cxx)(?=[\s|])", rules.read())))
        batches = [path if os.path.isabs(path) else os.path.join(build, path) for path in batches]
    else:
        batches = sorted(glob.glob(os.path.join(build, "**", "CMakeFiles", "*.dir", "Unity", "unity_*.cxx"), recursive=True))
    if not batches:
        print("check_unity_names: no unity batches under %s" % build)
        return 0
    sources_of = {}
    for batch in batches:
        with open(batch) as unity:
            sources_of[batch] = INCLUDE.findall(unity.read())
    cache = file_local_names(sorted({source for sources in sources_of.values() for source in sources}))
    problems = []
    members, header_globals = namespace_members(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    for batch in batches:
        sources = sources_of[batch]
        owners = {}
        for index, source in enumerate(sources):
            for name, text in cache[source].items():
                if name in owners and owners[name][0] != source and owners[name][1] != text:
                    problems.append("%s: '%s' is file-local in both %s and %s" % (os.path.relpath(batch, build), name, owners[name][0], source))
                owners.setdefault(name, (source, text))
            if index + 1 < len(sources):
                for macro in sorted(leaked_macros(source)):
                    problems.append("%s: %s defines the macro %s and never undefines it" % (os.path.relpath(batch, build), source, macro))
        # A library's batches are checked by its compiles: its sources import the library's own
        # namespaces, whose names are unique. A program's batch mixes test-support namespaces.
        if os.path.basename(batch).startswith("unity_f"):
            problems += namespace_clashes(os.path.relpath(batch, build), sources, cache, members, header_globals)
    for problem in problems:
        print(problem)
    print("check_unity_names: %d batches, %d sources, %d clashes" % (len(batches), len(cache), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
