#!/usr/bin/env python3
"""Checks that what the documents name in backticks is in the tree: every path or file name
resolves to a tracked file or folder, and every code name (a `Class::Method`, a CamelCase or
snake_case identifier, an UPPER_CASE setting) is a word of some source, build or resource file.
The `#include "..."` lines of the documents' code samples must resolve as the compiler would
(from an include folder of the build), and their XML samples must be well-formed.

Read: README.md, every Markdown file under docs/ and every README.md of a folder.
Left alone: spans with spaces or markup (`--set NAME=VALUE`, `<default param="..."/>`),
absolute and home paths (`/usr/share/...`, `~/.config/...`), placeholders (`<model>`, `*`,
`$VAR`, `...`), build outputs (`build/...`) and plain lower-case words (`ctest`, `softbar`),
which are as often commands or tags as code.

A name that exists only at run time or outside the tree (a file the console writes, a
function of a library a profile shows) is declared in the document itself, with a comment on
a line of its own; a name a recipe makes up for its example is declared as made up, and then
the folder it goes in must still be one of the tree (or made up too):

    <!-- not in the tree: presets.db, malloc_consolidate -->
    <!-- made up: PeakLamp, PeakLamp.h -->

Usage: check_doc_references.py [REPOSITORY]   (default: the folder above this script's)
Exits with 1 when a name does not resolve, listing each with its document and line.
"""
import os
import re
import xml.etree.ElementTree as ElementTree
import subprocess
import sys

# The folders include paths start from: what the build files give the compiler
# (`INCLUDE_DIRS` of a library, `target_include_directories`), read from them.
CMAKE_INCLUDE = re.compile(r"\$\{CMAKE_CURRENT_SOURCE_DIR\}/([A-Za-z0-9_./-]+)")


def include_roots(repository, files):
    roots = set()
    for path in files:
        if os.path.basename(path) != "CMakeLists.txt":
            continue
        with open(os.path.join(repository, path), encoding="utf-8", errors="replace") as build:
            for line in build:
                if "INCLUDE_DIRS" in line or "include_directories" in line:
                    for folder in CMAKE_INCLUDE.findall(line):
                        roots.add(os.path.normpath(os.path.join(os.path.dirname(path), folder)))
    return sorted(roots)


# Files whose words count as code names: sources, build files, scripts, interface descriptions.
CODE_EXTENSIONS = (".h", ".hpp", ".cpp", ".c", ".cxx", ".py", ".sh", ".cmake", ".txt", ".xml", ".json",
                   ".conf", ".lua", ".in", ".desktop", ".glsl", ".frag", ".vert", ".yml", ".1")

PATH_EXTENSIONS = ("h", "hpp", "cpp", "c", "cxx", "md", "py", "sh", "xml", "json", "txt", "cmake", "conf",
                   "lua", "in", "desktop", "png", "svg", "ttf", "glsl", "frag", "vert", "supp", "yml", "1")

JUCE_MODULES = "/usr/share/juce/modules"
# Upper-case path parts stand for a value (`channels/SERIAL.json`, `PREFIX/bin/`).
PLACEHOLDER = re.compile(r"(^|/)[A-Z][A-Z0-9_]*[A-Z](?=$|/|\.|_)")

SPAN = re.compile(r"(?<!`)`([^`\n]+)`(?!`)")
FENCE = re.compile(r"^\s*(```|~~~)")
DECLARED = re.compile(r"<!--\s*(not in the tree|made up):\s*(.*?)\s*-->")
HEADING = re.compile(r"^(#{1,6})\s")
SAMPLE_INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
CODE_NAME = re.compile(r"^~?[A-Za-z_][A-Za-z0-9_]*(::~?[A-Za-z_][A-Za-z0-9_]*)*(\(\))?$")
WORD = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")


def tracked_files(repository):
    """The files of the tree: git's list, or (outside a checkout) every file but build output."""
    listing = subprocess.run(["git", "-C", repository, "ls-files", "-z"], capture_output=True)
    if listing.returncode == 0 and listing.stdout:
        return [f for f in listing.stdout.decode("utf-8", "replace").split("\0") if f]
    files = []
    for folder, subfolders, names in os.walk(repository):
        subfolders[:] = [s for s in subfolders if not s.startswith((".", "build"))]
        files += [os.path.relpath(os.path.join(folder, n), repository).replace(os.sep, "/") for n in names]
    return files


def documents(files):
    return sorted(f for f in files if f.endswith(".md") and (
        f == "README.md" or f.startswith("docs/") or os.path.basename(f) == "README.md"))


class Tree:
    def __init__(self, repository, files):
        self.roots = include_roots(repository, files)
        self.files = set(files)
        self.folders = {os.path.dirname(f) for f in files}
        for folder in list(self.folders):
            while folder:
                folder = os.path.dirname(folder)
                self.folders.add(folder)
        self.basenames = {os.path.basename(f) for f in files} | {os.path.basename(d) for d in self.folders}
        self.tops = {p.split("/")[0] for p in self.files | self.folders if p}
        # Every path's tails, so that `src/gui/` or `State/BtTower/` written under a component's
        # heading finds the folder it names.
        self.tails = set()
        for p in self.files | self.folders:
            parts = p.split("/")
            self.tails.update("/".join(parts[i:]) for i in range(1, len(parts)))
        # A file's stem is a name too: programs, test binaries and benchmarks are named by it.
        self.words = {os.path.splitext(b)[0] for b in self.basenames}
        for path in files:
            if not path.endswith(CODE_EXTENSIONS) and "CMakeLists" not in path and "/scripts/" not in "/" + path:
                continue
            try:
                with open(os.path.join(repository, path), encoding="utf-8", errors="replace") as source:
                    self.words.update(WORD.findall(source.read()))
            except (IsADirectoryError, FileNotFoundError):
                pass
        # JUCE's names (`EdgeTable`, `Component::paint`) are code a reader looks up too.
        for folder, _, names in os.walk(JUCE_MODULES):
            for name in names:
                if name.endswith(".h"):
                    with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as header:
                        self.words.update(WORD.findall(header.read()))

    def has_path(self, written, document, bases=()):
        path = written.rstrip("/")
        here = os.path.dirname(document)
        candidates = [path, os.path.normpath(os.path.join(here, path))]
        candidates += [os.path.normpath(os.path.join(base, path)) for base in bases]
        # A folder's README may write a path from any folder above it, up to its library's.
        while here:
            here = os.path.dirname(here)
            candidates.append(os.path.normpath(os.path.join(here, path)))
        project_document = document == "README.md" or document.startswith("docs/")
        if project_document:
            candidates += [os.path.normpath(os.path.join(root, path)) for root in self.roots]
        # A class's file pair may be written without its extension (`platform/AtomicFile`).
        candidates += [c + extension for c in list(candidates) for extension in (".h", ".cpp", ".py", ".sh")]
        if any(c in self.files or c in self.folders for c in candidates):
            return True
        if "/" not in path:
            # A bare file name (`QL4Device.h`) may stand anywhere in the tree.
            return path in self.basenames
        # A path that starts at a top folder must be exact, and so must every path of a folder's
        # README: there a path is read from the folder, or from the folder its heading names.
        # In the project's documents a path written under a component's bullet (`src/gui/`) is
        # found by its tail.
        if path.split("/")[0] in self.tops or not project_document:
            return False
        return any(path + extension in self.tails for extension in ("", ".h", ".cpp"))

    def has_include(self, written, folder_only=False):
        if folder_only:
            return any(os.path.normpath(os.path.join(root, os.path.dirname(written))) in self.folders
                       for root in self.roots)
        return any(os.path.normpath(os.path.join(root, written)) in self.files for root in self.roots)

    def has_name(self, name):
        parts = [p.lstrip("~") for p in name.replace("()", "").split("::")]
        return all(p in self.words for p in parts[-2:])


def kind_of(span):
    """'path', 'name' or None (left alone)."""
    text = span.strip()
    # `PeakLamp.{h,cpp}` names the pair; `jucetarvellib/src/core/…` the folder.
    text = re.sub(r"\.\{([A-Za-z0-9]+),[A-Za-z0-9,]+\}$", r".\1", text)
    text = re.sub(r"/(…|\.\.\.)$", "/", text)
    if not text or any(c in text for c in " <>*$?{}[]|=,'\"\\") or "..." in text or "…" in text:
        return None, text
    text = re.sub(r":\d+(-\d+)?$", "", text)  # a line number after a path
    if text.startswith(("/", "~", "-", "http", "build/", "build-", ".", "%")) and not text.startswith(("./", "../")):
        return None, text
    if PLACEHOLDER.search(text) and ("/" in text or "." in text):
        return None, text
    if "/" in text:
        return ("path", text) if re.match(r"^[A-Za-z0-9_.+@/-]+$", text) else (None, text)
    extension = text.rsplit(".", 1)[-1] if "." in text else ""
    if extension in PATH_EXTENSIONS and re.match(r"^[A-Za-z0-9_.+@-]+$", text):
        return "path", text
    if CODE_NAME.match(text):
        bare = text.replace("()", "")
        if "::" in bare or (re.search(r"[a-z]", bare) and re.search(r"[A-Z]", bare[1:])) \
                or re.match(r"^[A-Z][A-Z0-9]*(_[A-Z0-9]+)+$", bare) \
                or re.match(r"^[a-z][a-z0-9]*(_[a-z0-9]+)+$", bare) or bare.startswith(("g_", "k", "m_")) and len(bare) > 3:
            return "name", text
    return None, text


def xml_problem(text):
    """Why an XML sample (a whole description or a fragment of elements) does not parse."""
    body = re.sub(r"^\s*<\?xml[^>]*\?>", "", text.strip())
    body = body.replace("...", "").replace("…", "")
    try:
        ElementTree.fromstring(f"<sample>{body}</sample>")
    except ElementTree.ParseError as error:
        return str(error)
    return None


def check(repository):
    files = tracked_files(repository)
    tree = Tree(repository, files)
    findings = []
    for document in documents(files):
        with open(os.path.join(repository, document), encoding="utf-8", errors="replace") as source:
            lines = source.read().split("\n")
        declared, made_up = set(), set()
        for line in lines:
            for match in DECLARED.finditer(line):
                names = {name.strip() for name in match.group(2).split(",") if name.strip()}
                (made_up if match.group(1) == "made up" else declared).update(names)
        fenced, bases, sample = False, [], None
        for number, line in enumerate(lines, 1):
            if FENCE.match(line):
                if not fenced and line.strip().lstrip("`~").strip() == "xml":
                    sample = (number, [])
                elif fenced and sample is not None:
                    problem = xml_problem("\n".join(sample[1]))
                    if problem:
                        findings.append(f"{document}:{sample[0]}: the XML sample is not well-formed: {problem}")
                    sample = None
                fenced = not fenced
                continue
            if fenced and sample is not None:
                sample[1].append(line)
            heading = HEADING.match(line) if not fenced else None
            if heading:
                # The folders a heading names are where the paths below it are read from.
                level = len(heading.group(1))
                bases = [(l, b) for l, b in bases if l < level]
                for span in SPAN.findall(line):
                    kind, text = kind_of(span)
                    if kind == "path":
                        for base in [os.path.dirname(document)] + [b for _, b in bases] + [""]:
                            folder = os.path.normpath(os.path.join(base, text.rstrip("/")))
                            if folder in tree.folders:
                                bases.append((level, folder))
                                break
            if fenced:
                include = SAMPLE_INCLUDE.match(line)
                if include:
                    written = include.group(1)
                    # A made-up header still has to stand in a folder that exists.
                    if written in declared:
                        continue
                    invented = written in made_up or os.path.basename(written) in made_up
                    if not tree.has_include(written, folder_only=invented):
                        findings.append(f'{document}:{number}: the sample includes "{written}", '
                                        "which no source root holds")
                continue
            if DECLARED.search(line):
                continue
            for match in SPAN.finditer(line):
                kind, text = kind_of(match.group(1))
                if kind is None:
                    continue
                if text in declared or match.group(1) in declared:
                    continue
                ancestors = {"/".join(text.split("/")[:i]) for i in range(1, text.count("/") + 1)}
                if text in made_up or match.group(1) in made_up or os.path.basename(text) in made_up \
                        or ancestors & made_up:
                    # A made-up file still goes in a folder of the tree.
                    folder = os.path.dirname(text.rstrip("/"))
                    while folder and (folder in made_up or folder + "/" in made_up):
                        folder = os.path.dirname(folder)
                    if kind == "path" and folder and not tree.has_path(folder, document):
                        findings.append(f"{document}:{number}: `{match.group(1)}` goes in `{folder}`, "
                                        "which is no folder of the tree")
                    continue
                if kind == "path" and not tree.has_path(text, document, [b for _, b in bases]):
                    findings.append(f"{document}:{number}: `{match.group(1)}` is no file or folder of the tree")
                elif kind == "name" and not tree.has_name(text):
                    findings.append(f"{document}:{number}: `{match.group(1)}` is named in no source")
    return findings


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    repository = os.path.normpath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, ".."))
    findings = check(repository)
    for finding in findings:
        print(finding)
    if findings:
        print(f"{len(findings)} name(s) in the documents do not resolve in the tree")
        return 1
    print("every path and code name the documents write in backticks is in the tree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
