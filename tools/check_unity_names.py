#!/usr/bin/env python3
"""Checks the unity batches of a build: the sources compiled together in one batch must not
define the same file-local name (a static or anonymous-namespace function, variable or type),
since two such functions of different signatures would silently overload each other, and a
macro a source defines must be undefined again before the next source of its batch.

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


def file_local_names(path):
    """The names a source defines at file scope with internal linkage."""
    result = subprocess.run(
        ["ctags", "--output-format=json", "--fields=+KzsfS", "--c++-kinds=+l-m-p", "--language-force=C++", "-f", "-", path],
        capture_output=True, text=True, check=False)
    names = {}
    for line in result.stdout.splitlines():
        try:
            tag = json.loads(line)
        except ValueError:
            continue
        if tag.get("_type") != "tag" or tag.get("kind") not in KINDS:
            continue
        scope = tag.get("scope", "")
        scope_kind = tag.get("scopeKind", "")
        in_anonymous = scope_kind == "namespace" and scope.split("::")[-1].startswith("__anon")
        is_static = tag.get("file") and scope_kind in ("", "namespace") and not scope.startswith("__anon")
        if (in_anonymous or is_static) and not MACRO_CALLS.match(tag["name"]):
            # An alias may be declared again for the same type: only its text tells them apart.
            same_text = tag.get("pattern", "").strip("/^$ ") if tag["kind"] in ("typedef", "alias") else path
            names[tag["name"]] = same_text
    return names


def leaked_macros(path):
    with open(path, errors="replace") as source:
        text = source.read()
    return set(DEFINE.findall(text)) - set(UNDEF.findall(text))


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
    cache = {}
    problems = []
    for batch in batches:
        with open(batch) as unity:
            sources = INCLUDE.findall(unity.read())
        owners = {}
        for index, source in enumerate(sources):
            if source not in cache:
                cache[source] = file_local_names(source)
            for name, text in cache[source].items():
                if name in owners and owners[name][0] != source and owners[name][1] != text:
                    problems.append("%s: '%s' is file-local in both %s and %s" % (os.path.relpath(batch, build), name, owners[name][0], source))
                owners.setdefault(name, (source, text))
            if index + 1 < len(sources):
                for macro in sorted(leaked_macros(source)):
                    problems.append("%s: %s defines the macro %s and never undefines it" % (os.path.relpath(batch, build), source, macro))
    for problem in problems:
        print(problem)
    print("check_unity_names: %d batches, %d sources, %d clashes" % (len(batches), len(cache), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
