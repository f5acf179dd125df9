#!/usr/bin/env python3
"""Runs clang's front end (-fsyntax-only) over the project's sources that the given targets
compile, with the flags the build gives them, and fails on a source clang refuses. The regular
build uses GCC, while the fuzz build (scripts/fuzz) and anyone else may use clang: a file that
only GCC accepts would otherwise be found there first.

Reads the build's compile_commands.json. A target's sources are the entries whose object lies
in the target's CMakeFiles/<target>.dir/ folder (compile_commands.json's "output", or -o); the unity batches are checked as they are
compiled. Sources outside the repository and the build folder (JUCE's, as Debian ships them)
are left out. A precompiled header of GCC's is replaced by the header it was made from.
Of clang's warnings only -Wuninitialized is kept, as an error (a member read in the initialiser
of one made before it, which GCC does not see); GCC's set is the one the project keeps clean.

Usage: check_clang_syntax.py COMPILER BUILD_DIR SOURCE_DIR JOBS TARGET...
"""
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

# GCC's options that clang does not take, or that make no sense without an object file.
DROPPED = {"-c", "-MD", "-MMD", "-Winvalid-pch", "-fdiagnostics-color=always"}
DROPPED_WITH_VALUE = {"-o", "-MT", "-MF", "-MQ"}
PCH_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def is_compiler(word):
    name = os.path.basename(word)
    return not name.startswith("ccache")


def pch_header(path):
    """The header a CMake precompiled-header wrapper (cmake_pch.hxx) includes, or None."""
    try:
        with open(path, encoding="utf-8") as wrapper:
            found = PCH_INCLUDE.findall(wrapper.read())
    except OSError:
        return None
    return found[0] if found else None


def command_words(entry):
    return shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])


def object_of(entry):
    """The object file an entry compiles to: its "output", or its -o argument."""
    if "output" in entry:
        return entry["output"]
    words = command_words(entry)
    for index, word in enumerate(words[:-1]):
        if word == "-o":
            return words[index + 1]
    return ""


def clang_arguments(compiler, entry):
    words = command_words(entry)
    while words and not is_compiler(words[0]):
        words.pop(0)
    words = words[1:]
    result = [compiler, "-fsyntax-only"]
    skip = False
    index = 0
    while index < len(words):
        word = words[index]
        index += 1
        if skip:
            skip = False
            continue
        if word in DROPPED or word.startswith("-Wno-subobject-linkage"):
            continue
        if word in DROPPED_WITH_VALUE:
            skip = True
            continue
        if word == "-include" and index < len(words) and os.path.basename(words[index]).startswith("cmake_pch"):
            header = pch_header(words[index])
            index += 1
            if header:
                result += ["-include", header]
            continue
        if word.startswith("-Xclang"):
            continue
        result.append(word)
    # Of clang's warnings only one is kept, as an error: a member, or a variable, read before
    # it is made, which GCC does not see in a member's initialiser (a member handed one
    # declared after it). GCC's set is the one the project keeps clean otherwise.
    return result + ["-Wno-everything", "-Werror=uninitialized"]


def own_source(path, roots):
    real = os.path.realpath(path)
    return any(real == root or real.startswith(root + os.sep) for root in roots)


def main(argv):
    if len(argv) < 6:
        print(__doc__, file=sys.stderr)
        return 2
    compiler, build_dir, source_dir, jobs = argv[1], argv[2], argv[3], int(argv[4])
    targets = argv[5:]
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as listing:
        entries = json.load(listing)
    roots = [os.path.realpath(source_dir), os.path.realpath(build_dir)]
    folders = ["CMakeFiles/%s.dir/" % target for target in targets]
    chosen = []
    for entry in entries:
        output = object_of(entry)
        if not any(folder in output for folder in folders):
            continue
        path = entry["file"]
        if not os.path.isabs(path):
            path = os.path.join(entry["directory"], path)
        if own_source(path, roots):
            chosen.append((path, entry["directory"], clang_arguments(compiler, entry)))
    if not chosen:
        print("no sources of %s in %s/compile_commands.json" % (" ".join(targets), build_dir), file=sys.stderr)
        return 2

    def check(item):
        path, directory, arguments = item
        run = subprocess.run(arguments, cwd=directory, capture_output=True, text=True, check=False)
        return path, run.returncode, run.stdout + run.stderr

    refused = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        for path, code, output in pool.map(check, chosen):
            if code != 0:
                refused.append(path)
                print("%s: refused by %s\n%s" % (path, compiler, output), file=sys.stderr)
    print("%d of %d sources accepted by %s" % (len(chosen) - len(refused), len(chosen), compiler))
    return 1 if refused else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
