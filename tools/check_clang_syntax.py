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
could build without. Sources whose flags already include a header first (-include, as the
programs' shared precompiled header of GCC's is given to them) read that header from a
precompiled header of clang's made of it instead, which is what their build reads, and no other
prefix. Flags that only one source has are not worth a precompiled header (making it takes
longer than the reading it saves): that source is read as it stands. The checks of one build
keep what they make in BUILD_DIR/Testing/clang-syntax-prefixes/ (some 50 MB a header, 620 MB for
this project's checks) and share it; a set of flags no longer built leaves its file there until
the folder is removed.

Usage: check_clang_syntax.py [--shard I/N] [--prefix HEADER] COMPILER BUILD_DIR SOURCE_DIR JOBS TARGET...
"""
import concurrent.futures
import fcntl
import hashlib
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
        shared = os.path.join(build_dir, "Testing", "clang-syntax-prefixes")
        try:
            os.makedirs(shared, exist_ok=True)
        except OSError:
            shared = scratch
        prefixes = precompiled_prefixes(prefix, chosen, shared, jobs)

        def check(item):
            path, directory, arguments = item
            made = prefixes.get(group_of(arguments, path, directory))
            if made:
                run = subprocess.run(with_precompiled(arguments, made), cwd=directory, capture_output=True, text=True,
                                     check=False)
                if run.returncode == 0:
                    return path, 0, "", True, False
            run = subprocess.run(arguments, cwd=directory, capture_output=True, text=True, check=False)
            return path, run.returncode, run.stdout + run.stderr, False, bool(made)

        refused = []
        prefixed = 0
        again = 0
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
            for path, code, output, read_prefixed, reread in pool.map(check, chosen):
                prefixed += read_prefixed
                again += reread
                if code != 0:
                    refused.append(path)
                    print("%s: refused by %s\n%s" % (path, compiler, output), file=sys.stderr)
    notes = []
    if prefixed:
        notes.append("%d read with a precompiled prefix" % prefixed)
    if again:
        notes.append("%d read again without the prefix" % again)
    print("%d of %d sources accepted by %s%s" % (len(chosen) - len(refused), len(chosen), compiler,
                                                 " (%s)" % ", ".join(notes) if notes else ""))
    return 1 if refused else 0


def group_of(arguments, path, directory):
    """The flags a source is read with, the source left out: the sources a precompiled header
    serves share them."""
    source = os.path.normpath(path)
    return tuple(word for word in arguments if os.path.normpath(os.path.join(directory, word)) != source)


def forced_include(flags):
    """The index of the one -include option of a source's flags, the header it names first;
    None for none, or for more than one."""
    places = [index for index, word in enumerate(flags[:-1]) if word == "-include"]
    return places[0] if len(places) == 1 else None


def with_precompiled(arguments, made):
    """The arguments that read a source with a precompiled header of its group: in the place of
    the header its flags include first, if they do, or before everything else."""
    replaces_included, output = made
    place = forced_include(arguments) if replaces_included else None
    if place is None:
        return arguments + ["-include-pch", output]
    return arguments[:place] + ["-include-pch", output] + arguments[place + 2:]


def precompiled(words, header, directory, folder):
    """The file of clang's precompiled header of the header with the flags, made in the folder
    unless one made there before with the same flags still loads (its inputs unchanged, the same
    compiler): the checks of one build share them, one made while the others wait for it under a
    lock. None when clang cannot make it."""
    key = hashlib.sha256(json.dumps([header, list(words), directory]).encode()).hexdigest()[:24]
    output = os.path.join(folder, key + ".pch")
    with open(os.path.join(folder, key + ".lock"), "w", encoding="utf-8") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if os.path.exists(output):
            loads = subprocess.run(list(words) + ["-fsyntax-only", "-x", "c++", os.devnull, "-include-pch", output],
                                   cwd=directory, capture_output=True, check=False)
            if loads.returncode == 0:
                return output
        making = "%s.%d" % (output, os.getpid())
        run = subprocess.run(list(words) + ["-fpch-instantiate-templates", "-x", "c++-header", header, "-o", making],
                             cwd=directory, capture_output=True, text=True, check=False)
        if run.returncode != 0:
            if os.path.exists(making):
                os.remove(making)
            return None
        os.replace(making, output)
        return output


def precompiled_prefixes(header, chosen, scratch, jobs):
    """For each set of flags two or more of the chosen sources share, clang's precompiled header
    made with those flags: of the header they include first, or of the prefix; as (whether it
    stands for the included header, the file). A set for which clang cannot make it reads its
    sources without."""
    groups = {}
    counts = {}
    for path, directory, arguments in chosen:
        flags = group_of(arguments, path, directory)
        groups.setdefault(flags, directory)
        counts[flags] = counts.get(flags, 0) + 1

    def make(entry):
        flags, directory = entry
        words = [word for word in flags if word != "-fsyntax-only"]
        place = forced_include(words)
        made_of = header
        if place is not None:
            made_of = words[place + 1]
            words = words[:place] + words[place + 2:]
        made = precompiled(words, made_of, directory, scratch)
        return flags, (place is not None, made) if made else None

    shared = [(flags, directory) for flags, directory in groups.items()
              if counts[flags] > 1 and (header or forced_include(flags) is not None)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        return dict(pool.map(make, shared))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
