#!/usr/bin/env python3
"""Runs clang's front end (-fsyntax-only) over the project's sources that the given targets
compile, each source alone, with the flags the build gives it, and fails on a source clang
refuses. The regular build uses GCC, while the fuzz build (scripts/fuzz) and anyone else may use
clang: a file that only GCC accepts would otherwise be found there first. And the build compiles
a target's sources in unity batches, where a source may lean on what an earlier source of its
batch leaves in force (an include, a using-directive): such a source breaks a build without
the batches (-DQC_UNITY=OFF), or once a file added to its folder moves the batch boundaries.
Each source of a batch is therefore read on its own here, with the batch's flags; what only a
whole batch gets wrong (two sources' file-local names that clash) the build itself finds.

Reads the build's compile_commands.json. A target's sources are the entries whose object lies
in the target's CMakeFiles/<target>.dir/ folder (compile_commands.json's "output", or -o), and of
a unity batch the sources it includes. Sources outside the repository and the build folder
(JUCE's, as Debian ships them) are left out. A precompiled header of GCC's is replaced by the
header it was made from. Of clang's warnings only -Wuninitialized is kept, as an error (a member
read in the initialiser of one made before it, which GCC does not see); GCC's set is the one the
project keeps clean. With --shard I/N only every N-th source from the I-th on (0-based) is read,
so that one large target can be several tests that CTest spreads over the cores.

Reading JUCE's GUI header is most of the time a source takes (1.4 s of 1.6 s): with --prefix
HEADER the sources that share their flags read it from one precompiled header of clang's made
for them, as if their first line included it. A source that clang refuses so is read again
without it, and that reading decides (a source that defines a macro JUCE reads, before it
includes JUCE, is refused with the header read first). The precompiled header holds the
template instantiations the header itself needs (-fpch-instantiate-templates), which each source
would otherwise make again: a quarter of a source's reading (a framework shard of 71 sources,
67 CPU-seconds without, 51 with). What the prefix can hide is a source
that uses that header's names and includes no header that brings them, which no source here
could build without.

Usage: check_clang_syntax.py [--shard I/N] [--prefix HEADER] COMPILER BUILD_DIR SOURCE_DIR JOBS TARGET...
"""
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

# GCC's options that clang does not take, or that make no sense without an object file.
DROPPED = {"-c", "-MD", "-MMD", "-Winvalid-pch", "-fdiagnostics-color=always"}
DROPPED_WITH_VALUE = {"-o", "-MT", "-MF", "-MQ"}
PCH_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
# A source of a unity batch, as CMake writes it into the batch (unity_<n>_cxx.cxx).
UNITY_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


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


def batch_sources(path):
    """The sources a unity batch includes; None for a file that is not a unity batch."""
    if not re.search(r"(^|/)Unity/unity_[^/]*\.(cxx|cpp)$", path):
        return None
    with open(path, encoding="utf-8") as batch:
        return UNITY_INCLUDE.findall(batch.read())


def alone(arguments, batch, source):
    """The arguments that read one source of a batch in the batch's place."""
    replaced = [source if word == batch else word for word in arguments]
    if replaced == arguments:
        raise ValueError("the command of %s does not name it" % batch)
    return replaced


def own_source(path, roots):
    real = os.path.realpath(path)
    return any(real == root or real.startswith(root + os.sep) for root in roots)


def main(argv):
    shard, shards = 0, 1
    prefix = None
    while len(argv) > 2 and argv[1] in ("--shard", "--prefix"):
        if argv[1] == "--shard":
            shard, shards = (int(part) for part in argv[2].split("/"))
        else:
            prefix = argv[2]
        argv = argv[:1] + argv[3:]
    if len(argv) < 6 or not 0 <= shard < shards:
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
        if not own_source(path, roots):
            continue
        arguments = clang_arguments(compiler, entry)
        sources = batch_sources(path)
        if sources is None:
            chosen.append((path, entry["directory"], arguments))
            continue
        for source in sources:
            if not os.path.isabs(source):
                source = os.path.join(os.path.dirname(path), source)
            if own_source(source, roots):
                chosen.append((source, entry["directory"], alone(arguments, entry["file"], source)))
    chosen = sorted(chosen)[shard::shards]
    if not chosen:
        print("no sources of %s in %s/compile_commands.json" % (" ".join(targets), build_dir), file=sys.stderr)
        return 2

    with tempfile.TemporaryDirectory(prefix="clang-syntax-") as scratch:
        prefixes = precompiled_prefixes(prefix, chosen, scratch, jobs) if prefix else {}

        def check(item):
            path, directory, arguments = item
            made = prefixes.get(group_of(arguments, path, directory))
            if made:
                run = subprocess.run(arguments + ["-include-pch", made], cwd=directory, capture_output=True, text=True,
                                     check=False)
                if run.returncode == 0:
                    return path, 0, "", False
            run = subprocess.run(arguments, cwd=directory, capture_output=True, text=True, check=False)
            return path, run.returncode, run.stdout + run.stderr, bool(made)

        refused = []
        again = 0
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
            for path, code, output, reread in pool.map(check, chosen):
                again += reread
                if code != 0:
                    refused.append(path)
                    print("%s: refused by %s\n%s" % (path, compiler, output), file=sys.stderr)
    print("%d of %d sources accepted by %s%s" % (len(chosen) - len(refused), len(chosen), compiler,
                                                 " (%d read again without the prefix)" % again if again else ""))
    return 1 if refused else 0


def group_of(arguments, path, directory):
    """The flags a source is read with, the source left out: the sources a precompiled header
    serves share them."""
    source = os.path.normpath(path)
    return tuple(word for word in arguments if os.path.normpath(os.path.join(directory, word)) != source)


def precompiled_prefixes(header, chosen, scratch, jobs):
    """For each set of flags the chosen sources share, clang's precompiled header of the prefix
    made with those flags; a set for which clang cannot make it reads its sources without."""
    groups = {}
    for path, directory, arguments in chosen:
        groups.setdefault(group_of(arguments, path, directory), directory)

    def make(entry):
        index, (flags, directory) = entry
        words = [word for word in flags if word != "-fsyntax-only"]
        output = os.path.join(scratch, "prefix-%d.pch" % index)
        run = subprocess.run(words + ["-fpch-instantiate-templates", "-x", "c++-header", header, "-o", output],
                             cwd=directory, capture_output=True, text=True, check=False)
        return flags, output if run.returncode == 0 else None

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        return dict(pool.map(make, enumerate(groups.items())))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
