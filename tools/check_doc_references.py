#!/usr/bin/env python3
"""Checks that what the documents state of the tree is true of the working tree (what is on
disk, staged or not):

- every path or file name in backticks is a file or folder of the tree;
- a `Class::member` is a member of that class (or of a class it derives from), as Universal
  Ctags reads the C++ sources and JUCE's headers; a scope that no C++ source declares (`std::`,
  a script's class) only needs both words somewhere;
- any other code name (a CamelCase or snake_case identifier, an UPPER_CASE setting) is a word of
  some source, build or resource file, not counting `#include` lines and the names of C++ files;
- a name given with its file (`` `Name` (`path/File.cpp`) ``, `` `Name` in `File.cpp` ``) is a
  word of that file, or of a file under that folder; names given in parentheses after a
  `Class::member` (`` `A::b` (through `C`) ``) are words of the files that declare or define it;
- the tags and attributes of an XML sample are strings of the programs' sources (the names
  their builders and readers look up);
- the C++ samples compile (`g++ -fsyntax-only` with the build's include folders and
  definitions), their `#include "..."` lines resolve as the compiler would, the XML samples
  are well-formed, and the JSON samples (fences, and spans that are a JSON object) parse;
- with a build folder, each XML sample is built by the reader of the program it is for
  (`build/tools/console_description_check`: the console's view, builder and registry, a unit's
  interface over its map; `build/tools/gallery_description_check`: the gallery's builder over
  its instrument's parameters), which fails with the builder's (or the map reader's) reasons
  when it rejects the description: an unknown tag, a value it cannot read, a parameter the
  registry lacks, a colour constant not defined;
- with a build folder, a dotted test id (`binary.Suite.Test`, `Suite.Test`, `binary.Suite.*`)
  names tests of the build (`ctest -N`; a binary that runs as one test is not read into), and a
  label named in prose ("label `unit`") is a label of its tests (`ctest --print-labels`);
- a span or command line that starts with a hyphenated name (a program: `quillet-console`,
  `xvfb-run`) names one that some file of the tree names too;
- a log category named in prose ("category `init`") is one the programs log in (`TLOG`);
- a relative Markdown link (`[text](path)`, an image, a `[name]: path` definition) leads to a
  file or folder of the tree, read from the document's folder (from the top with a leading `/`);
- in the commands of the documents (shell samples, spans that start with `ctest`, `cmake` or
  `scripts/`, and lines of an indented block that start with a program of the build or a
  script), a parameter a program's `--get`/`--set`/`--toggle` names is one of the maps under
  `resources/`, a variable set before the program (`QC_JOBS=4 scripts/build`, and a
  span that is only `QC_RENDERER=opengl`) is a word of the tree, a `-DNAME=` is an option or
  cache variable of the build files, a long option (`--name`, and a span that is only options)
  is one that a script of the tree named first reads in its own file, or else one of the
  programs' sources (tests left out; commands of programs from outside the tree are left alone), a
  script or tool named is in the tree, and a `ctest -R`/`-L` pattern selects at least one test
  of the build (when a build folder is given), as does each branch of a `-R` alternation but
  one that names a test the document makes up;
- a number stated as a default ("(1122 by default", "(60 s each by default", "(default: 60") is
  the one the nearest span before it in its paragraph that has a default gives: a cache
  variable of the build files (`-DQC_BUILD_NUMBER=N`), a variable a script defaults
  (`${QC_JOBS:-4}`), or a script's own argument default (`scripts/fuzz [seconds]`: its
  `${1:-60}`, `default=`, `... if len(sys.argv) > 2 else 15`);
- a table of exit statuses under `<!-- codes of: NAME -->` lists exactly the values of the
  enumeration `NAME` of the sources, and each "exit status N" (or "status N") of its document
  is one of the table's;
- a table's Default column states, for a key its row names (`` `seed` ``), a value the code
  gives the member it reads the key into; with a build folder, the simulator's default units
  stated in words ("one QL4 by default") are those of `qcsim list` without a scenario;
- a link's `#fragment` is a heading of the Markdown document it leads to; a fence that holds
  XML says `xml`; a Python step (`<!-- sample into: SCRIPT after: TEXT -->`) compiles in the
  script after that line and uses only names the script defines there;
- a hyphenated name that starts as the build's programs do (`quillet-`) is one of them;
- with a build folder, a JSON sample that is a scenario is one the simulator's reader takes,
  and a warning the builder or map reader logs for an XML sample is a finding, as is an
  attribute of a sample's element that no reader of that element looks up;
- each manual page (`man/NAME.1`) is of a program of the build, names only options its
  `--help` lists or its sources read, names every option and operand form (`NAME+=STEP`) the
  `--help` lists, refers to pages of the tree, and states the exit statuses the program
  returns (its literal returns and the enumeration a `.\\" codes of: NAME` line names), every
  one in its EXIT STATUS section;
- each product header that declares a class names in a comment the thread(s) of its class,
  but those a document lists in `<!-- threads not named: PATH, ... -->` (an entry that names
  its thread, or is no header, is stale).

A document's C++ samples compile in order as one file, so that a made-up class one sample
declares is declared for the samples after it; a made-up header a sample includes is an empty
file. A sample that is a fragment says what it goes into, on a comment line just above its
fence: `<!-- sample inside: PREFIX @@ SUFFIX -->`, or `<!-- sample appended to: PATH -->` for
one that goes at the end of a file of the tree; what the document's samples need first (the
includes of the real headers) are `<!-- sample preamble: LINE -->` lines.

An XML sample says on the comment line above its fence what it is, which also says which
program builds it (`resources/devices/MODEL/` the console, over that model's map;
`resources/gallery/` the gallery; another description of `resources/` the console's base):
`<!-- sample is: PATH -->` for a whole description (a file the recipe adds, or the file);
`<!-- sample into: PATH -->` for elements added at the end of the description's components,
`<!-- sample into: PATH after: TITLE -->` after the first element of that title, and for
records of a map (`resources/devices/MODEL/param.xml`), which take the place of the map's
records of their names, or are added; the samples of a document that make one description are
built together, once. `<!-- sample excerpt of: PATH -->` marks an elided sample (`...`), which
is not built: each of its elements must be an element of PATH with the attributes it gives; an
elided sample marked otherwise is a finding.
What a recipe makes in a step the check does not run is declared for its document's builds:
`<!-- sample map gains: NAME of MAP -->` puts the record NAME of another map of the tree into
the maps the samples are built over (a stale one, which the map already has, is a finding),
and `<!-- sample stand-in: TAG = REAL -->` builds a made-up tag as a tag of the tree, its
attributes and parameter still read by the builder.

Read: README.md, every Markdown file under docs/ and every README.md of a folder.
Left alone as paths and names: spans with spaces or markup (`--set NAME=VALUE`, `<default param="..."/>`),
absolute and home paths (`/usr/share/...`, `~/.config/...`), placeholders (`<model>`, `*`,
`$VAR`, `...`), build outputs (`build/...`) and plain lower-case words (`ctest`, `softbar`),
which are as often commands or tags as code.

A name that exists only at run time or outside the tree (a file the console writes, a
function of a library a profile shows) is declared in the document itself, with a comment on
a line of its own; a name a recipe makes up for its example is declared as made up, and then
the folder it goes in must still be one of the tree (or made up too):

    <!-- not in the tree: presets.db, malloc_consolidate -->
    <!-- made up: PeakLamp, PeakLamp.h -->

Usage: check_doc_references.py [REPOSITORY [BUILD]]   (default: the folder above this script's;
without a build folder, samples compile against the include roots, test patterns are not run and
XML samples are not built, only their excerpts compared)
Exits with 1 when a name does not resolve, listing each with its document and line.
"""
import ast
import builtins
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import textwrap
import urllib.parse
import xml.etree.ElementTree as ElementTree
from concurrent.futures import ThreadPoolExecutor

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
    """The files of the working tree: git's tracked and untracked (not ignored) files that are on
    disk, so that a rename not yet staged counts as made; outside a checkout, every file but
    build output."""
    listing = subprocess.run(["git", "-C", repository, "ls-files", "-z", "--cached", "--others",
                              "--exclude-standard"], capture_output=True)
    if listing.returncode == 0 and listing.stdout:
        names = sorted({f for f in listing.stdout.decode("utf-8", "replace").split("\0") if f})
        return [f for f in names if os.path.isfile(os.path.join(repository, f))]
    files = []
    for folder, subfolders, names in os.walk(repository):
        # Build output (`build/`, `build-asan/`), not a folder such as `builder/`.
        subfolders[:] = [s for s in subfolders if not (s.startswith(".") or s == "build" or s.startswith("build-"))]
        files += [os.path.relpath(os.path.join(folder, n), repository).replace(os.sep, "/") for n in names]
    return files


CXX_SOURCES = (".h", ".hpp", ".cpp", ".c", ".cxx")
# Namespaces whose members are in headers the check does not read: their names need only be words.
OPEN_SCOPES = {"std", "boost", "Poco", "nlohmann", "rapidxml", "testing", "fs"}
PROGRAM_ENTRY = re.compile(r"\b(int\s+main\s*\(|LLVMFuzzerTestOneInput|BENCHMARK_MAIN)")
SCOPE_KINDS = {"class", "struct", "union", "namespace", "enum"}
INCLUDE_LINE = re.compile(r"^\s*#\s*include\b.*$", re.M)


def without_templates(name):
    while True:
        shorter = re.sub(r"<[^<>]*>", "", name)
        if shorter == name:
            return name.strip()
        name = shorter


def last_name(scope):
    return without_templates(scope).split("::")[-1].strip()


class Tags:
    """What Universal Ctags reads of the C++ sources (and JUCE's headers): each scope's members,
    each class's bases, and the files that declare or define a member."""

    def __init__(self, repository, files, juce_modules):
        self.members, self.bases, self.places, self.scopes = {}, {}, {}, set()
        paths = [os.path.join(repository, f) for f in files if f.endswith(CXX_SOURCES)]
        for folder, _, names in os.walk(juce_modules):
            # JUCE's own headers, not the plug-in SDKs it carries.
            paths += [os.path.join(folder, n) for n in names if n.startswith("juce_") and n.endswith(".h")]
        if not paths:
            return
        if not shutil.which("ctags"):
            raise SystemExit("check_doc_references.py needs Universal Ctags (ctags) on the PATH")
        # The export macros before a class's name would be read as the name.
        tags = subprocess.run(["ctags", "-L", "-", "--languages=C,C++", "--kinds-C++=+p", "--fields=+Ksine",
                               "-I", "JUCE_API,JUCE_PUBLIC_IN_DLL_BUILD,JUCE_CALLTYPE,TUSBAUDIO_EXPORT",
                               "--extras=-q", "--output-format=json", "-o", "-"],
                              input="\n".join(paths).encode(), capture_output=True, check=True)
        for line in tags.stdout.decode("utf-8", "replace").splitlines():
            try:
                tag = json.loads(line)
            except ValueError:
                continue
            name, kind, scope = tag.get("name", ""), tag.get("kind", ""), tag.get("scope")
            path = os.path.relpath(tag.get("path", ""), repository).replace(os.sep, "/")
            if kind in SCOPE_KINDS and name not in OPEN_SCOPES:
                self.scopes.add(name)
                if tag.get("inherits"):
                    self.bases.setdefault(name, set()).update(
                        last_name(b) for b in re.split(r",(?![^<]*>)", tag["inherits"]) if b.strip())
            if not scope:
                continue
            owner = last_name(scope)
            self.members.setdefault(owner, set()).add(name)
            self.places.setdefault((owner, name), set()).add((path, tag.get("line", 0), tag.get("end", tag.get("line", 0))))
            if tag.get("scopeKind") == "enum" and "::" in scope:
                # An enumerator of a plain enum is named from the enum's scope too.
                parent = last_name(scope.rsplit("::", 1)[0])
                self.members.setdefault(parent, set()).add(name)

    def has_member(self, owner, member, seen=None):
        if member in (owner, "~" + owner) or member in self.members.get(owner, ()):
            return True
        seen = seen if seen is not None else set()
        seen.add(owner)
        return any(self.has_member(base, member, seen) for base in self.bases.get(owner, ()) if base not in seen)

    def files_of(self, owner, member, seen=None):
        """Where `owner::member` is declared or defined: (file, first line, last line), looking
        through its bases."""
        found = set(self.places.get((owner, member), ()))
        if found:
            return found
        seen = seen if seen is not None else set()
        seen.add(owner)
        for base in self.bases.get(owner, ()):
            if base not in seen:
                found |= self.files_of(base, member, seen)
        return found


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
        # A script's or tool's stem is a name too (`gen_param_maps`); a C++ file's is not, or a
        # class renamed in a file that keeps the old name would still pass.
        self.words = {os.path.splitext(os.path.basename(f))[0] for f in files if not f.endswith(CXX_SOURCES)}
        self.file_words = {}
        self.cache_names = set()
        # The defaults the build files and scripts give: a cache variable's value, a variable's
        # `${NAME:-value}`, and each script's own (its arguments' and variables').
        self.cache_defaults, self.variable_defaults, self.script_defaults = {}, {}, {}
        # The options each program or script of the tree reads (`--name` in its files, tests
        # left out), and the programs the build makes.
        self.options, self.programs = {}, set()
        # The parameters a unit command names: those of the maps and interface descriptions.
        self.parameters = set()
        # The log categories the programs write in (`TLOG("init", ...)`).
        self.log_categories = set()
        # The strings of the programs' sources: the tags and attributes their readers know.
        self.literals = set()
        # Hyphenated names (`quillet-console`, `xvfb-run`): programs, as the files build or run them.
        self.hyphenated = set()
        for path in files:
            if not path.endswith(CODE_EXTENSIONS) and "CMakeLists" not in path and "/scripts/" not in "/" + path:
                continue
            try:
                with open(os.path.join(repository, path), encoding="utf-8", errors="replace") as source:
                    text = source.read()
            except (IsADirectoryError, FileNotFoundError):
                continue
            # An include line names a file, not the class it holds.
            words = set(WORD.findall(INCLUDE_LINE.sub("", text)))
            if path.endswith(CXX_SOURCES) and PROGRAM_ENTRY.search(text):
                # A program, fuzz target or benchmark is named after its file.
                words.add(os.path.splitext(os.path.basename(path))[0])
            self.file_words[path] = words
            self.words.update(words)
            self.hyphenated.update(HYPHENATED.findall(text))
            if not TEST_FOLDERS & set(path.split("/")[:-1]):
                for option in OPTION.findall(text):
                    self.options.setdefault(option, set()).add(path)
            if path.endswith(CXX_SOURCES) and not TEST_FOLDERS & set(path.split("/")[:-1]):
                self.log_categories.update(re.findall(r'\bTLOG\(\s*"([^"]+)"', text))
                self.literals.update(re.findall(r'"([A-Za-z_][A-Za-z0-9_.:-]*)"', text))
            if path.startswith("resources/") and path.endswith(".xml"):
                self.parameters.update(re.findall(r'<param\s+name="([^"]+)"', text))
                self.parameters.update(re.findall(r'\bparam="([^"]+)"', text))
            if "CMakeLists" in path:
                self.programs.update(re.findall(r"\badd_executable\(\s*([A-Za-z0-9_.+-]+)", text))
            if "CMakeLists" in path or path.endswith(".cmake"):
                for name, value in re.findall(r"\bset\(\s*([A-Za-z0-9_]+)\s+\"?([^\s\")]*)\"?\s[^)]*\bCACHE\b", text):
                    self.cache_defaults.setdefault(name, set()).add(value)
            if path.startswith(("scripts/", "tools/")) or path.endswith(".sh"):
                for name, value in SHELL_DEFAULT.findall(text):
                    self.script_defaults.setdefault(path, set()).add(value)
                    if not name.isdigit():
                        self.variable_defaults.setdefault(name, set()).add(value)
                for given in SCRIPT_DEFAULT.findall(text):
                    self.script_defaults.setdefault(path, set()).add(given[0] or given[1])
            if "CMakeLists" in path or path.endswith(".cmake"):
                self.cache_names.update(re.findall(r"\boption\(\s*([A-Za-z0-9_]+)", text))
                self.cache_names.update(re.findall(r"\bset\(\s*([A-Za-z0-9_]+)\s[^)]*\bCACHE\b", text))
        # JUCE's names (`EdgeTable`, `Component::paint`) are code a reader looks up too.
        for folder, _, names in os.walk(JUCE_MODULES):
            for name in names:
                if name.endswith(".h"):
                    with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as header:
                        self.words.update(WORD.findall(header.read()))
        self.tags = Tags(repository, files, JUCE_MODULES)
        self.repository, self.cached_lines = repository, {}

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

    def enumeration(self, name):
        """The values of the enumeration `name` (`enum class NAME`, or `namespace NAME` holding
        one enum) in the C++ sources, or None when no source declares it."""
        if not hasattr(self, "enumerations"):
            self.enumerations = {}
        if name not in self.enumerations:
            self.enumerations[name] = None
            opening = re.compile(r"\b(?:enum(?:\s+class|\s+struct)?|namespace)\s+" + re.escape(name) + r"\b[^{;()]*\{")
            for path in sorted(self.file_words):
                if not path.endswith(CXX_SOURCES):
                    continue
                text = "\n".join(self.lines(path))
                found = opening.search(text)
                if found:
                    self.enumerations[name] = enumeration_values(text, found.end())
                    break
        return self.enumerations[name]

    def has_include(self, written, folder_only=False):
        if folder_only:
            return any(os.path.normpath(os.path.join(root, os.path.dirname(written))) in self.folders
                       for root in self.roots)
        return any(os.path.normpath(os.path.join(root, written)) in self.files for root in self.roots)

    def lines(self, path):
        if path not in self.cached_lines:
            with open(os.path.join(self.repository, path), encoding="utf-8", errors="replace") as source:
                self.cached_lines[path] = source.read().split("\n")
        return self.cached_lines[path]

    def resolve(self, written, document, bases=()):
        """The files a written path stands for: the file, a file pair, or every file under a folder."""
        path = written.rstrip("/")
        here = os.path.dirname(document)
        candidates = [path, os.path.normpath(os.path.join(here, path))]
        candidates += [os.path.normpath(os.path.join(base, path)) for base in bases]
        candidates += [os.path.normpath(os.path.join(root, path)) for root in self.roots]
        candidates += [c + extension for c in list(candidates) for extension in (".h", ".cpp")]
        found = {c for c in candidates if c in self.files}
        for c in candidates:
            if c in self.folders:
                found |= {f for f in self.files if f.startswith(c + "/")}
        if not found and "/" not in path:
            found = {f for f in self.files if os.path.basename(f) in (path, path + ".h", path + ".cpp")}
        if not found:
            found = {f for f in self.files if f.endswith("/" + path) or f.endswith("/" + path + ".h")
                     or f.endswith("/" + path + ".cpp")}
        return found

    def has_name(self, name, document="", bases=()):
        """Why the name is not in the tree, or None."""
        parts = [p for p in name.replace("()", "").split("::")]
        if len(parts) == 1:
            if parts[0].lstrip("~") in self.words:
                return None
            # A folder's README names its file pairs by their stems (`| `HttpHeaders` | ... |`).
            project_document = document == "README.md" or document.startswith("docs/")
            here = os.path.dirname(document)
            if not project_document and any(
                    f.startswith(here + "/") and os.path.basename(f) in (parts[0] + ".h", parts[0] + ".cpp")
                    for f in self.files):
                return None
            return "is named in no source"
        for owner, member in zip(parts, parts[1:]):
            # A scope whose members ctags cannot see (made by a macro) counts as open.
            if owner in self.tags.scopes and self.tags.members.get(owner):
                if not self.tags.has_member(owner, member):
                    return f"is no member of `{owner}`"
            elif owner not in self.words or member.lstrip("~") not in self.words:
                return "is named in no source"
        return None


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
                or re.match(r"^[a-z][a-z0-9]*(_[a-z0-9]+)+$", bare) or re.match(r"^(g_|m_)[A-Za-z0-9]|^k[A-Z]", bare):
            return "name", text
    return None, text


def json_problem(text):
    """Why a JSON sample (a fence, or a span that is an object) does not parse."""
    try:
        json.loads(text)
    except ValueError as error:
        return str(error)
    return None


# A span that is a JSON object or list of objects (`{"devices": [...]}`), not a C++ initializer.
JSON_SPAN = re.compile(r'^\[?\{\s*"[^"]*"\s*:')


def xml_problem(text):
    """Why an XML sample (a whole description or a fragment of elements) does not parse."""
    try:
        xml_sample(text)
    except ElementTree.ParseError as error:
        return str(error)
    return None


def xml_sample(text):
    body = re.sub(r"^\s*<\?xml[^>]*\?>", "", text.strip())
    body = body.replace("...", "").replace("…", "")
    return ElementTree.fromstring(f"<sample>{body}</sample>")


def looks_like_xml(text):
    """A sample that starts with an element (or an XML declaration) and is well-formed XML."""
    return re.match(r"\s*<(\?xml\b|[A-Za-z_])", text) is not None and xml_problem(text) is None


# Where a Python sample goes: `<!-- sample into: tools/gen_param_maps.py after: TEXT -->`, after
# the first line of the script that holds TEXT, at that line's indentation.
def python_problems(tree, text, previous):
    """What is wrong with a recipe's Python step: it says where it goes, the script and the
    line it goes after are there, the script compiles with it in, and each name it uses is one
    the script defines where it goes (its module's names, the enclosing function's) or Python's."""
    into = SAMPLE_INTO.search(previous)
    if not into or not into.group(2):
        return ["says not where it goes: `<!-- sample into: SCRIPT after: TEXT -->` above its fence"]
    script, after = into.group(1), into.group(2)
    try:
        lines = tree.lines(script)
    except OSError:
        return [f"goes into `{script}`, which is no file of the tree"]
    anchor = next((n for n, line in enumerate(lines) if after in line), None)
    if anchor is None:
        return [f"goes after `{after}`, which no line of `{script}` holds"]
    indent = re.match(r"\s*", lines[anchor]).group(0)
    step = [indent + l if l.strip() else l for l in textwrap.dedent(text).split("\n")]
    whole = "\n".join(lines[:anchor + 1] + step + lines[anchor + 1:])
    try:
        module = ast.parse(whole, script)
    except SyntaxError as error:
        return [f"does not compile in `{script}`: {error.msg} (line {error.lineno})"]
    step_lines = range(anchor + 2, anchor + 2 + len(step))
    known = set(dir(builtins)) | names_bound(module.body)
    for node in ast.walk(module):
        if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef)) and node.lineno <= anchor + 1 <= node.end_lineno:
            known |= names_bound(node.body) | {a.arg for a in node.args.args + node.args.kwonlyargs}
    problems = []
    for node in ast.walk(module):
        if isinstance(node, ast.Name) and isinstance(node.ctx, ast.Load) and node.lineno in step_lines \
                and node.id not in known and f"`{node.id}`" not in " ".join(problems):
            problems.append(f"uses `{node.id}`, which `{script}` does not define where the step goes")
    return problems


def names_bound(body):
    """The names a block of statements binds: its definitions, imports and assignments."""
    names, pending = set(), list(body)
    while pending:
        node = pending.pop()
        if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef)):
            names.add(node.name)  # not what its own body binds
            continue
        if isinstance(node, ast.Name) and isinstance(node.ctx, ast.Store):
            names.add(node.id)
        elif isinstance(node, (ast.Import, ast.ImportFrom)):
            names.update((a.asname or a.name).split(".")[0] for a in node.names)
        pending += [n for n in ast.iter_child_nodes(node) if not isinstance(n, ast.Lambda)]
    return names


def xml_unread(tree, text, skip):
    """The tags and attributes of a well-formed XML sample that no reader of the programs
    names: each is a string of their sources (`{"buttoncontrolled", ...}`, `"text-fontsize"`)."""
    names = []
    for element in list(xml_sample(text).iter())[1:]:
        for name in [element.tag] + list(element.attrib):
            if tree.literals and name not in tree.literals and not skip(name) and name not in names:
                names.append(name)
    return names


# Where an XML sample goes, on the comment line above its fence: the whole description it is,
# the description or map it goes into (after the element of a title, or at the end of the
# description's components), or an excerpt of a file that is not built.
SAMPLE_IS = re.compile(r"<!--\s*sample is:\s*(\S+)\s*-->")
SAMPLE_INTO = re.compile(r"<!--\s*sample into:\s*(\S+)(?:\s+after:\s*(.*?))?\s*-->")
SAMPLE_EXCERPT = re.compile(r"<!--\s*sample excerpt of:\s*(\S+)\s*-->")
# What a recipe makes in a step the check does not run, declared for its document's builds: a
# parameter record its maps gain (as another map of the tree has it), and a made-up tag built
# as a tag of the tree.
SAMPLE_GAINS = re.compile(r"<!--\s*sample map gains:\s*(.+?)\s+of\s+(\S+)\s*-->")
SAMPLE_STAND_IN = re.compile(r"<!--\s*sample stand-in:\s*([A-Za-z0-9_-]+)\s*=\s*([A-Za-z0-9_-]+)\s*-->")
DEVICE_FILE = re.compile(r"^resources/devices/([^/]+)/(gui|param)\.xml$")
# The readers of the build (zorp/tools/, gallery/tools/): one description built as its program
# builds it, the builder's reasons on standard error when it rejects it.
CONSOLE_READER = "tools/console_description_check"
GALLERY_READER = "tools/gallery_description_check"


def excerpt_problems(tree, text, path):
    """The elements of an excerpt (`...` for what it leaves out) that no element of `path` is:
    one of the same tag with every attribute the excerpt gives, as it gives it."""
    try:
        with open(os.path.join(tree.repository, path), encoding="utf-8") as source:
            elements = list(ElementTree.fromstring(source.read().encode("utf-8")).iter())
    except (OSError, ElementTree.ParseError) as error:
        return [f"is an excerpt of `{path}`, which cannot be read: {error}"]
    problems = []
    for wanted in list(xml_sample(text).iter())[1:]:
        if not any(e.tag == wanted.tag and all(e.get(k) == v for k, v in wanted.attrib.items()) for e in elements):
            problems.append(f"gives `<{wanted.tag}>` ({', '.join(f'{k}={v!r}' for k, v in wanted.attrib.items())}), "
                            f"which is no element of `{path}`")
    return problems


def xml_placement(tree, build, document, number, body, previous, builds):
    """What the comment above an XML sample says it is: an excerpt, checked against its file,
    or a description or map (or a part of one) that its program's reader builds, added to the
    document's `builds` (one a description). Without a build folder only excerpts are read."""
    excerpt = SAMPLE_EXCERPT.search(previous)
    if excerpt:
        return excerpt_problems(tree, body, excerpt.group(1))
    if not build.folder:
        return []
    whole, into = SAMPLE_IS.search(previous), SAMPLE_INTO.search(previous)
    if not whole and not into:
        return ["says not what it is: `<!-- sample is: PATH -->`, `<!-- sample into: PATH -->` or "
                "`<!-- sample excerpt of: PATH -->` above its fence"]
    if "..." in body or "…" in body:
        return ["leaves out parts (`...`), so it cannot be built: mark it "
                "`<!-- sample excerpt of: PATH -->`"]
    target = (whole or into).group(1)
    device = DEVICE_FILE.match(target)
    if device:
        key = ("console", f"resources/devices/{device.group(1)}/gui.xml", f"resources/devices/{device.group(1)}/param.xml")
    elif target.startswith("resources/gallery/") and target.endswith(".xml"):
        key = ("gallery", target, None)
    elif target.startswith("resources/") and target.endswith(".xml"):
        key = ("console", target, None)
    else:
        return [f"names `{target}`, which no program's builder reads"]
    item = builds.setdefault(key, XmlBuild(document, *key))
    item.lines.append(number)
    if device and device.group(2) == "param":
        if whole:
            return ["is a whole map: a map's samples go into one (`<!-- sample into: PATH -->`)"]
        item.records.append((number, body))
    elif whole:
        item.whole = (number, body)
    else:
        item.fragments.append((number, body, into.group(2)))
    return []


class XmlBuild:
    """One description a document's XML samples make, built once by its program's reader: the
    file a sample is (or the tree's), the fragments that go into it, and for a unit's interface
    the map it is built over with the records that go into it."""

    def __init__(self, document, program, description, map_path=None):
        self.document, self.program, self.description, self.map_path = document, program, description, map_path
        self.whole = None          # (line, text) of a sample that is the whole description
        self.fragments = []        # (line, text, title it goes after or None)
        self.records = []          # (line, text): records that go into the map
        self.lines = []

    def reader_words(self, tree, build, folder, stand_ins, gains):
        """The reader's command line, with the description (and map) it reads written into
        `folder`; or a problem (line, text)."""
        description = self.whole[1] if self.whole else None
        if description is None:
            try:
                description = "\n".join(tree.lines(self.description))
            except OSError:
                return None, (self.lines[0], f"it goes into `{self.description}`, which is no file of the tree")
        try:
            root = ElementTree.fromstring(
                re.sub(r"^\s*<\?xml[^>]*\?>", "", stand_in(description, stand_ins).strip()),
                parser=ElementTree.XMLParser(target=ElementTree.TreeBuilder(insert_comments=True)))
        except ElementTree.ParseError as error:
            return None, (self.lines[0], f"`{self.description}` is not well-formed: {error}")
        for line, text, after in self.fragments:
            problem = place(root, xml_sample(stand_in(text, stand_ins)), after)
            if problem:
                return None, (line, problem)
        written = write_beside(folder, tree.repository, self.description, ElementTree.tostring(root, encoding="unicode"))
        reader = os.path.join(build.folder, CONSOLE_READER if self.program == "console" else GALLERY_READER)
        # What the builder or the map reader only warns about is a finding for a sample.
        words = [reader, "--warnings", "--resources", os.path.join(folder, "resources")]
        if self.map_path:
            try:
                records = ElementTree.fromstring("\n".join(tree.lines(self.map_path)).encode("utf-8"))
            except (OSError, ElementTree.ParseError) as error:
                return None, (self.lines[0], f"the map `{self.map_path}` cannot be read: {error}")
            for name, source in gains:
                problem = gain_record(tree, records, name, source)
                if problem:
                    return None, (self.lines[0], f"`{self.map_path}` {problem}")
            for line, text in self.records:
                for record in xml_sample(text):
                    put_record(records, record)
            words += ["--map", write_beside(folder, tree.repository, self.map_path,
                                            ElementTree.tostring(records, encoding="unicode"))]
        return words + [written], None


def write_beside(folder, repository, path, text):
    """Writes `text` as the file `path` of a copy of the tree's top folder of it (`resources/`)
    in `folder`, so that what it names relative to its own folder (a map's `../shared/`
    include, a picture, a preset folder) is found as beside the tree's file, and what a reader
    writes there (the preset folders a page makes) stays out of the tree."""
    top = path.split("/")[0]
    if not os.path.exists(os.path.join(folder, top)):
        shutil.copytree(os.path.join(os.path.abspath(repository), top), os.path.join(folder, top))
    written = os.path.join(folder, *path.split("/"))
    os.makedirs(os.path.dirname(written), exist_ok=True)
    # A copy, links followed: nothing written there reaches the tree.
    if os.path.realpath(written) != os.path.join(os.path.realpath(folder), *path.split("/")):
        raise OSError(f"{written} leads out of the copy")
    with open(written, "w", encoding="utf-8") as out:
        out.write(text)
    return written


def stand_in(text, stand_ins):
    """A sample's text with each made-up tag written as the tag it is built as."""
    for made_up, real in stand_ins.items():
        text = re.sub(r"(</?)" + re.escape(made_up) + r"(?=[\s/>])", r"\g<1>" + real, text)
    return text


def place(root, sample, after):
    """Puts a fragment's elements into a description: after the first element titled `after`,
    or at the end of its components. Why it cannot, or None."""
    parents = {child: parent for parent in root.iter() for child in parent}
    if after is None:
        target = root.find("components")
        if target is None:
            return "the description it goes into has no `<components>`"
        target.extend(list(sample))
        return None
    anchor = next((e for e in root.iter() if e.get("title") == after), None)
    if anchor is None or anchor not in parents:
        return f"the description it goes into has no element titled \"{after}\""
    parent = parents[anchor]
    index = list(parent).index(anchor)
    for offset, element in enumerate(sample, 1):
        parent.insert(index + offset, element)
    return None


def records_with_parents(records):
    return [(parent, child) for parent in records.iter() for child in parent if child.tag == "param"]


def put_record(records, record):
    """A map's record of the record's name takes its place; a new one goes at the end of the
    map's internal records (or of the map)."""
    for parent, child in records_with_parents(records):
        if child.get("name") == record.get("name"):
            parent[list(parent).index(child)] = record
            return
    (records.find("internal") if records.find("internal") is not None else records).append(record)


def gain_record(tree, records, name, source):
    """Copies the record `name` of the map `source` into the map `records`, in the section of
    the same tag. Why it cannot, or None."""
    if any(child.get("name") == name for _, child in records_with_parents(records)):
        return f"has `{name}` already: the declaration that it gains it is stale"
    try:
        other = ElementTree.fromstring("\n".join(tree.lines(source)).encode("utf-8"))
    except (OSError, ElementTree.ParseError) as error:
        return f"gains `{name}` of `{source}`, which cannot be read: {error}"
    found = next(((p, c) for p, c in records_with_parents(other) if c.get("name") == name), None)
    if found is None:
        return f"gains `{name}` of `{source}`, which has no such record"
    section = next((e for e in records.iter() if e.tag == found[0].tag), records)
    section.append(found[1])
    return None


def build_descriptions(tree, build, builds, stand_ins, gains):
    """Each description the XML samples make, built by its program's reader once, in parallel.
    Findings: the builder's reasons, at the first sample of the description."""
    if not builds:
        return []
    findings = []
    for program, reader in (("console", CONSOLE_READER), ("gallery", GALLERY_READER)):
        if any(b.program == program for b in builds) and not os.access(os.path.join(build.folder, reader), os.X_OK):
            findings.append(f"{builds[0].document}: the build has no `{reader}` to read the XML samples with "
                            "(build the tree)")
            builds = [b for b in builds if b.program != program]
    with tempfile.TemporaryDirectory() as scratch:
        runs = []
        for index, item in enumerate(builds):
            folder = os.path.join(scratch, str(index))
            os.makedirs(folder)
            words, problem = item.reader_words(tree, build, folder, stand_ins.get(item.document, {}),
                                               gains.get(item.document, []))
            if problem:
                findings.append(f"{item.document}:{problem[0]}: the XML sample cannot be built: {problem[1]}")
            else:
                runs.append((item, folder, words))

        def run(entry):
            # The readers build without a window, on a display no server has (as the test
            # programs without one do): an X server that goes meanwhile cannot end them.
            try:
                return subprocess.run(entry[2], capture_output=True, text=True, timeout=300,
                                      env={**os.environ, "DISPLAY": ":9999"})
            except subprocess.TimeoutExpired:
                return subprocess.CompletedProcess(entry[2], -1, "", "the reader did not end within 300 s")

        with ThreadPoolExecutor(max_workers=max(1, min(4, os.cpu_count() or 1))) as pool:
            results = list(pool.map(run, runs))
        for (item, folder, _), result in zip(runs, results):
            if result.returncode == 0:
                continue
            reasons = [" ".join(l.replace(folder + "/", "").split()) for l in result.stderr.splitlines() if l.strip()]
            where = f"`{item.description}`" + (f" over `{item.map_path}`" if item.map_path else "")
            findings.append(f"{item.document}:{item.lines[0]}: the {item.program} rejects the XML sample as it "
                            f"builds {where}: " + " | ".join(reasons[:6] or [f"exit status {result.returncode}"]))
    return findings


PAREN = re.compile(r"\(([^()]*)\)")
TOKEN = re.compile(r"\x01(\d+)\x02")
NAME_IN_PATH = re.compile(r"\x01(\d+)\x02\s+in\s+\x01(\d+)\x02")
SAMPLE_INSIDE = re.compile(r"<!--\s*sample inside:\s*(.*?)\s*-->")
SAMPLE_APPENDED = re.compile(r"<!--\s*sample appended to:\s*(\S+)\s*-->")
SAMPLE_PREAMBLE = re.compile(r"<!--\s*sample preamble:\s*(.*?)\s*-->")
# A Markdown link or image (`[text](target "title")`) and a reference definition (`[name]: target`).
LINK = re.compile(r"!?\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+[\"'(][^)]*)?\)|^\s{0,3}\[[^\]]+\]:\s*<?([^\s>]+)>?")
COMMAND_SPAN = re.compile(r"^([A-Z_][A-Z0-9_]*=\S*\s+)*(python3?\s+)?(ctest|cmake|scripts/|tools/|\./scripts/|\./tools/)")


def given_with_files(tree, document, line, bases, skip):
    """What a line states of where names are: `Name` (`path`), `Name` in `path`, and
    `A::b` (... `Name` ...). `skip` tells a span that is declared or made up."""
    findings = []
    cells = line.split("|") if line.lstrip().startswith("|") else [line]
    for cell in cells:
        spans = SPAN.findall(cell)
        masked = SPAN.sub(lambda m, counter=iter(range(len(spans))): f"\x01{next(counter)}\x02", cell)
        kinds = [kind_of(s) for s in spans]

        def names(indices):
            return [i for i in indices if kinds[i][0] == "name" and not skip(spans[i])]

        def paths(indices):
            return [i for i in indices if kinds[i][0] == "path" and not skip(spans[i])
                    and not kinds[i][1].endswith(".md")]

        def not_in(name_index, files, where):
            word = kinds[name_index][1].replace("()", "").split("::")[-1].lstrip("~")
            files = [f for f in files if f in tree.file_words]
            if files and not any(word in tree.file_words.get(f, ()) for f in files):
                findings.append(f"`{spans[name_index]}` is not in {where}")

        def not_in_lines(name_index, places, where):
            word = kinds[name_index][1].replace("()", "").split("::")[-1].lstrip("~")
            places = [p for p in places if p[0] in tree.file_words]
            if places and not any(word in WORD.findall("\n".join(tree.lines(p[0])[p[1] - 1:p[2]]))
                                  for p in places):
                findings.append(f"`{spans[name_index]}` is not in {where}")

        for group in PAREN.finditer(masked):
            inside = [int(i) for i in TOKEN.findall(group.group(1))]
            before = masked[:group.start()]
            # The names written just before the parenthesis, one run of them (`A`, `B` / `C`).
            run = re.search(r"(?:(?:^|\s*(?:,|/|\band\b|\bor\b)?\s*)\x01\d+\x02)+\s*$", before)
            before = run.group(0) if run else ""
            opening = re.match(r"\s*\x01(\d+)\x02", group.group(1))
            given = paths(inside) if opening and kinds[int(opening.group(1))][0] == "path" else []
            if given:
                files = set()
                for i in given:
                    files |= tree.resolve(kinds[i][1], document, bases)
                where = ", ".join(f"`{spans[i]}`" for i in given)
                for i in names(int(t) for t in TOKEN.findall(before)):
                    not_in(i, files, where)
                continue
            # `A::b` (a call through `C`): C is in the files that declare or define A::b.
            owner = re.search(r"\x01(\d+)\x02\s*$", before)
            if owner is None or "::" not in kinds[int(owner.group(1))][1] or kinds[int(owner.group(1))][0] != "name":
                continue
            parts = kinds[int(owner.group(1))][1].replace("()", "").split("::")
            places = tree.tags.files_of(parts[-2], parts[-1])
            for i in names(inside):
                # A type in the parenthesis says which class does it (`BTDevice::SetParam` (`QL4Device`)).
                if kinds[i][1].replace("()", "") not in tree.tags.scopes:
                    not_in_lines(i, places, f"the declaration or definition of `{spans[int(owner.group(1))]}`")
        for match in NAME_IN_PATH.finditer(masked):
            name, path = int(match.group(1)), int(match.group(2))
            if names([name]) and paths([path]):
                not_in(name, tree.resolve(kinds[path][1], document, bases), f"`{spans[path]}`")
    return findings


class Build:
    """What a build folder knows: the compiler's flags, and which tests a pattern selects."""

    def __init__(self, repository, tree, folder):
        self.folder = folder
        self.flags = ["-std=c++20"]
        commands = os.path.join(folder, "compile_commands.json") if folder else None
        if commands and os.path.exists(commands):
            seen = set()
            with open(commands, encoding="utf-8") as source:
                for entry in json.load(source):
                    words = shlex.split(entry.get("command", "")) if "command" in entry else entry.get("arguments", [])
                    for index, word in enumerate(words):
                        pair = None
                        if word in ("-I", "-isystem", "-D") and index + 1 < len(words):
                            pair = (word, words[index + 1])
                        elif word.startswith(("-I", "-D")) and len(word) > 2:
                            pair = (word[:2], word[2:])
                        if pair and pair not in seen:
                            seen.add(pair)
                            self.flags += list(pair)
        else:
            for root in tree.roots:
                self.flags += ["-I", os.path.join(repository, root)]
            self.flags += ["-isystem", JUCE_MODULES]

    def ctest(self, *arguments):
        """ctest over the build's tests, run from a folder of its own: ctest writes its log
        (Testing/Temporary/LastTest.log) where it runs, and in the build folder it would
        overwrite the log of the test run this check may be part of, with the output of every
        test that failed in it."""
        if not hasattr(self, "ctest_folder"):
            self.ctest_folder = tempfile.TemporaryDirectory(prefix="qc-doc-ctest-")
            build = os.path.abspath(self.folder).replace("\\", "\\\\").replace('"', '\\"').replace("$", "\\$")
            with open(os.path.join(self.ctest_folder.name, "CTestTestfile.cmake"), "w", encoding="utf-8") as testfile:
                testfile.write(f'subdirs("{build}")\n')
        return subprocess.run(["ctest", *arguments], cwd=self.ctest_folder.name, capture_output=True, text=True)

    def test_names(self):
        """The tests of the build (`ctest -N`), listed once; none without a build folder."""
        if not hasattr(self, "listed"):
            self.listed = []
            if self.folder and os.path.exists(os.path.join(self.folder, "CTestTestfile.cmake")):
                listing = self.ctest("-N")
                self.listed = re.findall(r"^\s*Test\s+#\d+: (\S+)$", listing.stdout, re.M)
        return self.listed

    def test_id_problem(self, span):
        """Why a dotted test id (`binary.Suite.Test`, `Suite.Test`, `binary.Suite.*`) is none of
        the build's tests; a binary that runs as one test (a `gui` one) is not read into."""
        tests = self.test_names()
        written = re.sub(r"\.\*$", "", span)
        if not tests or not TEST_ID.match(written):
            return None
        binaries = {t.split(".", 1)[0] for t in tests if "." in t}
        first = written.split(".", 1)[0]
        if first in binaries or re.match(r"^[a-z][a-z0-9_]*_tests$", first):
            if first in tests and first not in binaries:
                return None
            names = tests
        elif first in {t.split(".")[1] for t in tests if t.count(".") >= 2}:
            names = [t.split(".", 1)[1] for t in tests if "." in t]
        else:
            return None
        if any(name == written or name.startswith(written + ".") for name in names):
            return None
        return "is no test of the build"

    def labels(self):
        """The labels of the build's tests (`ctest --print-labels`); none without a build."""
        if not hasattr(self, "printed"):
            self.printed = set()
            if self.folder and os.path.exists(os.path.join(self.folder, "CTestTestfile.cmake")):
                listing = self.ctest("--print-labels")
                self.printed = set(re.findall(r"^\s+(\S+)$", listing.stdout.split("All Labels:", 1)[-1], re.M))
        return self.printed

    def selects_nothing(self, flag, pattern):
        if not self.folder or not os.path.exists(os.path.join(self.folder, "CTestTestfile.cmake")):
            return False
        if not hasattr(self, "selected"):
            self.selected = {}
        if (flag, pattern) not in self.selected:
            listing = self.ctest("-N", flag, pattern)
            total = re.search(r"Total Tests:\s*(\d+)", listing.stdout)
            self.selected[flag, pattern] = total is not None and int(total.group(1)) == 0
        return self.selected[flag, pattern]

    def scenario_problem(self, text):
        """What the simulator's reader of scenarios (the simulated libusb's, which checks the
        driver's part and its own section) says of a scenario; None when it takes it or without
        a build."""
        library = os.path.join(self.folder, SCENARIO_READER) if self.folder else None
        if not library or not os.path.exists(library):
            return None
        run = subprocess.run([sys.executable, "-c", SCENARIO_RUN, library], input=text, capture_output=True,
                             text=True, timeout=120, env=simulator_environment())
        return run.stdout.strip() or run.stderr.strip() if run.returncode else None

    def default_units(self):
        """The units of the simulator's default scenario (`qcsim list` without one): (model,
        serial) pairs; None without a build."""
        if not hasattr(self, "listed_units"):
            self.listed_units = None
            qcsim = os.path.join(self.folder, "bin", "qcsim") if self.folder else None
            if qcsim and os.access(qcsim, os.X_OK):
                with tempfile.TemporaryDirectory() as runtime:
                    run = subprocess.run([qcsim, "list"], capture_output=True, text=True, timeout=120,
                                         env=simulator_environment(runtime))
                if run.returncode == 0:
                    self.listed_units = [tuple(l.split()[1::-1]) for l in run.stdout.splitlines() if l.strip()]
        return self.listed_units

    def compile_problem(self, text, stubs, quoted=()):
        compiler = shutil.which("g++") or shutil.which("c++")
        with tempfile.NamedTemporaryFile("w", suffix=".cpp", delete=False) as unit:
            unit.write(text)
        try:
            quotes = [word for folder in quoted for word in ("-iquote", folder)]
            run = subprocess.run([compiler, "-fsyntax-only", "-w", "-I", stubs] + quotes + self.flags + [unit.name],
                                 capture_output=True, text=True)
        finally:
            os.unlink(unit.name)
        if run.returncode == 0:
            return None
        errors = [l.split("error: ", 1)[1] for l in run.stderr.splitlines() if "error: " in l]
        return errors[0] if errors else run.stderr.strip().splitlines()[-1:]


# The simulator's reader of scenarios, run on a sample in a process of its own.
SCENARIO_READER = "bin/libusb_sim.so"
SCENARIO_RUN = """
import ctypes, sys
library = ctypes.CDLL(sys.argv[1])
library.qcsim_usb_last_error.restype = ctypes.c_char_p
if library.qcsim_usb_reset(sys.stdin.read().encode()) != 0:
    print(library.qcsim_usb_last_error().decode(errors="replace"))
    sys.exit(1)
"""


def simulator_environment(runtime=None):
    """The simulator of this process alone: no daemon, scenario or runtime folder of the user's."""
    environment = {k: v for k, v in os.environ.items() if k not in ("QC_SIM_DAEMON", "QC_SIM_SCENARIO")}
    environment["XDG_RUNTIME_DIR"] = runtime or tempfile.gettempdir()
    return environment


def is_scenario(text):
    """A JSON sample that is a whole scenario: an object with the simulator's units."""
    try:
        value = json.loads(text)
    except ValueError:
        return False
    return isinstance(value, dict) and ("devices" in value or "libusb" in value)


ASSIGNMENT = re.compile(r"^([A-Z][A-Z0-9_]*)=")
# A test as CTest names it: `binary.Suite.Test`, `Suite.Test` or a binary's or suite's tests.
TEST_ID = re.compile(r"^(?:[a-z][a-z0-9_]*\.)?[A-Z][A-Za-z0-9_]*(?:/\w+)?\.[A-Z][A-Za-z0-9_]*(?:/\w+)?$"
                     r"|^[a-z][a-z0-9_]*_tests\.[A-Za-z0-9_./]+$")
# A test label named in prose: "label `unit`", "CTest labels: `gui`".
LABEL_SPAN = re.compile(r"\b[Ll]abels?:?\s+`([^`\n]+)`")
# The options of a unit command that name a parameter.
UNIT_OPTIONS = ("--get", "--set", "--toggle")
# An indented block's line, read as shell when it starts with a program of the build or a
# script of the tree.
INDENTED = re.compile(r"^(?: {4}|\t)\s*(\S.*)$")
# A program's name: lower-case words joined by hyphens.
HYPHENATED = re.compile(r"(?<![A-Za-z0-9_-])[a-z][a-z0-9]*(?:-[a-z0-9]+)+(?![A-Za-z0-9_-])")
# A log category named in prose: "category `init`".
CATEGORY_SPAN = re.compile(r"\b[Cc]ategor(?:y|ies):?\s+`([^`\n]+)`")
# A long option as a program or script reads it (`--preset-save`, `--serial=...`).
OPTION = re.compile(r"(?<![A-Za-z0-9_-])--([a-z][a-z0-9_]*(?:-[a-z0-9_]+)*)")
# Folders of tests: an option only a test names is no option of a program.
TEST_FOLDERS = {"tests", "integration", "fuzz", "bench", "testsupport"}


# A default a script gives: `${1:-60}`, `${QC_JOBS:-4}` (the name, the value).
SHELL_DEFAULT = re.compile(r"\$\{([A-Za-z0-9_]+):?-([^}]*)\}")
# A Python script's own argument default: `default=60`, `... if len(sys.argv) > 2 else 15.0`.
SCRIPT_DEFAULT = re.compile(r"\bdefault\s*=\s*['\"]?(-?[0-9.]+)|\bsys\.argv\b[^\n]*\belse\s+(?:\w+\()?['\"]?(-?[0-9.]+)")
# A number stated as a default: "(1122 by default", "(60 s each by default", "(default: 60".
STATED_DEFAULT = re.compile(r"\((\d+(?:\.\d+)?)(?:\s+[A-Za-z]+){0,3}\s+by\s+default\b"
                            r"|\(default:?\s+(\d+(?:\.\d+)?)(?![\w.])")
# A table of exit statuses and the enumeration it lists: `<!-- codes of: UnitCommandCode -->`.
CODES_OF = re.compile(r"^\s*<!--\s*codes of:\s*([A-Za-z_][A-Za-z0-9_:]*)\s*-->\s*$")
STATUS_NAMED = re.compile(r"\b(?:exit\s+)?status\s+(\d+)\b")


def enumeration_values(text, start):
    """The enumerators' values of the enumeration whose body starts at `start` (after its brace);
    a namespace's body holds the enum, whose body is read."""
    body = re.sub(r"//[^\n]*|/\*.*?\*/", "", text[start:], flags=re.S)
    depth, end = 1, 0
    for end, char in enumerate(body):
        depth += {"{": 1, "}": -1}.get(char, 0)
        if depth == 0:
            break
    body = body[:end]
    inner = re.search(r"\benum\b[^{;]*\{([^}]*)\}", body)
    if inner:
        body = inner.group(1)
    values, following = set(), 0
    for item in body.split(","):
        name, _, value = item.partition("=")
        if not re.fullmatch(r"\s*[A-Za-z_][A-Za-z0-9_]*\s*", name):
            continue
        value = value.strip()
        try:
            following = int(value, 0) if value else following
        except ValueError:
            return values  # a value given by an expression: only those before it are known
        values.add(following)
        following += 1
    return values


def as_number(text):
    try:
        return float(text)
    except ValueError:
        return None


def span_defaults(tree, span):
    """The defaults the build files or a script give what a span names, or None when they give
    it none: a cache variable (`-DNAME=N`, `NAME`), a script's variable, or a script's own."""
    words = span.split()
    if not words:
        return None
    option = re.match(r"^-D([A-Za-z_][A-Za-z0-9_]*)", words[0])
    name = option.group(1) if option else re.sub(r"=.*$", "", words[0])
    if name in tree.cache_defaults:
        return tree.cache_defaults[name]
    if name in tree.variable_defaults:
        return tree.variable_defaults[name]
    script = re.sub(r"^\./", "", words[0])
    if script in tree.script_defaults:
        return tree.script_defaults[script]
    return None


def default_problems(tree, paragraph):
    """The numbers a paragraph states as defaults (`paragraph`: its lines, joined) that are not
    what the nearest span before each that has a default gives. (offset, problem) pairs."""
    problems = []
    spans = list(SPAN.finditer(paragraph))
    for stated in STATED_DEFAULT.finditer(paragraph):
        number = stated.group(1) or stated.group(2)
        for span in reversed([s for s in spans if s.end() <= stated.start()]):
            given = span_defaults(tree, span.group(1))
            if given is None:
                continue
            numbers = {as_number(v) for v in given} - {None}
            if numbers and as_number(number) not in numbers:
                problems.append((stated.start(), f"`{number}` is stated as the default of `{span.group(1)}`, "
                                 f"which gives {', '.join(sorted(f'`{v}`' for v in given if as_number(v) is not None))}"))
            break
    return problems


NUMBER_WORDS = {"one": 1, "two": 2, "three": 3, "four": 4, "five": 5, "six": 6}
# The simulator's units stated as its default: "one QL4 by default", "By default the daemon
# plugs one QL4", "the default scenario: one QL4 with serial `QL4X240117`".
DEFAULT_UNITS = re.compile(r"\b(?P<count>one|two|three|four|five|six|\d+)\s+(?P<model>[A-Z][A-Z0-9]+)s?\b"
                           r"(?:\s+with\s+serial\s+`(?P<serial>[^`]+)`)?(?=[^.;()]*\bby\s+default\b)"
                           r"|\b(?:[Bb]y\s+default\b[^.;]*?|default\s+scenario:?\s+)"
                           r"\b(?P<count2>one|two|three|four|five|six|\d+)\s+(?P<model2>[A-Z][A-Z0-9]+)s?\b"
                           r"(?:\s+with\s+serial\s+`(?P<serial2>[^`]+)`)?")


def default_units_problems(build, paragraph):
    """The simulator's default units a paragraph states, against those its default scenario
    has (`qcsim list` without a scenario). (offset, problem) pairs; none without a build."""
    problems = []
    for stated in DEFAULT_UNITS.finditer(paragraph):
        count = stated.group("count") or stated.group("count2")
        model = stated.group("model") or stated.group("model2")
        serial = stated.group("serial") or stated.group("serial2")
        units = build.default_units()
        if units is None:
            return problems
        written, count = f"{count} {model}", NUMBER_WORDS.get(count) or int(count)
        if not any(m == model for m, _ in units) and model not in {m for m, _ in units} \
                and not re.fullmatch(r"(?:QL|BT)[0-9A-Z]*", model):
            continue  # not a model: "one JSON ..."
        have = [u for u in units if u[0] == model]
        real = ", ".join(f"{m} {s}" for m, s in units) or "none"
        if len(have) != count or len(units) != count:
            problems.append((stated.start(), f"`{written}` is stated as the simulator's default, whose "
                             f"scenario has {real}"))
        elif serial and serial not in {s for _, s in have}:
            problems.append((stated.start(), f"`{serial}` is stated as the serial of the simulator's default "
                             f"{model}, whose scenario has {real}"))
    return problems


# A value a table's Default column can state of a key the code reads: a number, hex number or truth.
PLAIN_DEFAULT = re.compile(r"^`?(-?(?:0x[0-9A-Fa-f]+|\d+(?:\.\d+)?)|true|false)`?$")


def literal_value(text):
    text = re.sub(r"^static_cast<[^>]*>\((.*)\)$", r"\1", text.strip()).strip()
    if text in ("true", "false"):
        return text == "true"
    try:
        return float(int(text.rstrip("uUlL"), 0))
    except ValueError:
        try:
            return float(text.rstrip("fF"))
        except ValueError:
            return None


def key_defaults(tree, key):
    """The values the code gives what it reads the key `key` into (`s.seed = ...["seed"]...`):
    the members' initializers and the literals assigned to them in the readers' folders; None
    when it reads no such key or gives one of them a value that is no literal."""
    if not hasattr(tree, "read_keys"):
        tree.read_keys = {}
        for path in tree.file_words:
            if path.endswith(CXX_SOURCES) and not TEST_FOLDERS & set(path.split("/")[:-1]):
                text = "\n".join(tree.lines(path))
                for member, name in re.findall(r"\b(\w+)\s*=[^;{}]*?\[\s*\"([A-Za-z_][A-Za-z0-9_]*)\"\s*\]", text):
                    tree.read_keys.setdefault(name, set()).add((os.path.dirname(path), member))
    if key not in tree.read_keys:
        return None
    values = set()
    for folder, member in tree.read_keys[key]:
        for path in tree.file_words:
            if os.path.dirname(path) != folder or not path.endswith(CXX_SOURCES):
                continue
            text = "\n".join(tree.lines(path))
            given = re.findall(r"(?:\.|->)" + member + r"\s*=\s*([^;=][^;]*);", text)
            given = [g for g in given if "[" not in g]  # the read itself
            given += re.findall(r"^\s*[\w:<>]+\s+" + member + r"\s*(?:=\s*([^;{]+)|\{([^}]*)\});", text, re.M)
            for value in given:
                value = value if isinstance(value, str) else (value[0] or value[1])
                number = literal_value(value)
                if number is None:
                    return None
                values.add(number)
    return values or None


def table_default_problems(tree, lines):
    """A table with a Default column whose rows name a key the code reads (`` `seed` ``):
    each default stated as a number or truth is one the code gives it. (line, problem) pairs."""
    problems, column, fenced = [], None, False
    for number, line in enumerate(lines, 1):
        if FENCE.match(line):
            fenced = not fenced
        if fenced or not line.lstrip().startswith("|"):
            column = None
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if column is None:
            lowered = [c.lower() for c in cells]
            column = lowered.index("default") if "default" in lowered else -1
            continue
        if column < 0 or column >= len(cells) or set(cells[0]) <= set("-: "):
            continue
        key = re.fullmatch(r"`([a-z_][a-z0-9_]*)`", cells[0])
        stated = PLAIN_DEFAULT.match(cells[column])
        if not key or not stated:
            continue
        given = key_defaults(tree, key.group(1))
        if given is not None and literal_value(stated.group(1)) not in given:
            shown = ", ".join(sorted(f"{int(v) if float(v).is_integer() else v}" for v in given))
            problems.append((number, f"`{stated.group(1)}` is stated as the default of `{key.group(1)}`, which "
                             f"the code gives {shown}"))
    return problems


def paragraphs(lines):
    """The paragraphs of a document outside its fences, each a bullet, table row or run of
    lines: (its text, joined by spaces, and the line number each character is on)."""
    found, text, numbers, fenced = [], "", [], False
    for number, line in enumerate(lines + [""], 1):
        if FENCE.match(line):
            fenced = not fenced
        starts = not line.strip() or fenced or FENCE.match(line) or re.match(r"^\s*([-*|#]|\d+\.)\s", line)
        if starts and text:
            found.append((text, numbers))
            text, numbers = "", []
        if fenced or FENCE.match(line) or not line.strip():
            continue
        joined = line.strip() if not text else " " + line.strip()
        text += joined
        numbers += [number] * len(joined)
    return found


def codes_problems(tree, lines):
    """A table of exit statuses under `<!-- codes of: NAME -->` lists exactly the values of the
    enumeration NAME, and each status the document names is one of the table's.
    (line number, problem) pairs."""
    problems, tables, table_lines, fenced = [], [], set(), False
    for number, line in enumerate(lines, 1):
        marker = CODES_OF.search(line)
        if not marker:
            continue
        rows, index = [], number
        while index < len(lines) and not lines[index].lstrip().startswith("|"):
            if lines[index].strip() and not CODES_OF.search(lines[index]):
                break
            index += 1
        while index < len(lines) and lines[index].lstrip().startswith("|"):
            table_lines.add(index + 1)
            cell = lines[index].strip().strip("|").split("|")[0].strip().strip("`")
            if re.fullmatch(r"-?\d+", cell):
                rows.append(int(cell))
            index += 1
        values = tree.enumeration(marker.group(1))
        if values is None:
            problems.append((number, f"`{marker.group(1)}` (its codes listed below) is no enumeration of the sources"))
            continue
        listed = set(rows)
        for code in sorted(listed - values):
            problems.append((number, f"the table of `{marker.group(1)}` lists {code}, which is none of its values"))
        for code in sorted(values - listed):
            problems.append((number, f"the table of `{marker.group(1)}` lacks its value {code}"))
        tables.append(listed)
    if not tables:
        return problems
    listed = set().union(*tables)
    for number, line in enumerate(lines, 1):
        if FENCE.match(line):
            fenced = not fenced
        if fenced or number in table_lines:
            continue
        for status in STATUS_NAMED.finditer(line):
            if int(status.group(1)) not in listed:
                problems.append((number, f"status {status.group(1)} is in no table of exit statuses of the document"))
    return problems


def parameter_problems(tree, words, skip):
    """The parameters a program's unit command names (`--get NAME`, `--toggle NAME`, `--set
    NAME=VALUE`, `--set=NAME+=3`) are parameters of the maps; placeholders are left alone."""
    problems = []
    for index, word in enumerate(words):
        option, _, operand = word.partition("=")
        if option not in UNIT_OPTIONS:
            continue
        if not _ and index + 1 < len(words):
            operand = words[index + 1]
        name = re.split(r"[-+]?=", operand, maxsplit=1)[0] if option == "--set" else operand
        if not name or re.fullmatch(r"[A-Z][A-Z0-9_]*", name) or any(c in name for c in "<>.*$"):
            continue
        if name not in tree.parameters and not skip(name):
            problems.append(f"`{name}` (in `{option}`) is no parameter of the maps under `resources/`")
    return problems


def program_problems(tree, name):
    """A hyphenated program name (`quillet-console`, `xvfb-run`) is one some file of the tree
    names; one that starts as a program of the build does (`quillet-`, `tarvel-`) is a program
    the build makes, not an old name other files still carry."""
    if not HYPHENATED.fullmatch(name):
        return []
    if name not in tree.hyphenated:
        return [f"`{name}` is named in no file of the tree"]
    families = {p.split("-")[0] for p in tree.programs if "-" in p}
    if name.split("-")[0] in families and name not in tree.programs:
        return [f"`{name}` is no program of the build"]
    return []


def option_problems(tree, words, skip):
    """The long options of a command line, or of a span that is only options: a script of the
    tree reads each in its own file; a program of the build, or no program, in the programs'
    sources. A command of a program from outside the tree (`ctest`, `perf`) is left alone."""
    program = words[0] if words and not words[0].startswith("--") else None
    if program is not None:
        script = re.sub(r"^\./", "", program)
        if script in tree.files and script.startswith(("scripts/", "tools/")):
            known = {o for o, files in tree.options.items() if script in files}
        elif os.path.basename(program) in tree.programs:
            known = set(tree.options)
        else:
            return []
    else:
        known = set(tree.options)
    problems = []
    if program is not None and os.path.basename(program) in tree.programs and tree.parameters:
        problems += parameter_problems(tree, words, skip)
    for word in words:
        if word == "--":
            break
        option = OPTION.fullmatch(word.split("=", 1)[0])
        if option and option.group(1) not in known and not skip(word.split("=", 1)[0]):
            where = f"`{program}`" if program else "any program of the tree"
            problems.append(f"`--{option.group(1)}` is no option of {where}")
    return problems


def assignment_problems(tree, words, skip):
    """The variables a command line sets before its program (`QC_JOBS=4 scripts/build`, or a
    span that is only `QC_RENDERER=opengl`): each is named in some file of the tree."""
    problems = []
    for word in words:
        assignment = ASSIGNMENT.match(word)
        if not assignment:
            break
        name = assignment.group(1)
        if name not in tree.words and not skip(name):
            problems.append(f"`{name}` (set in `{word}`) is named in no source")
    return problems


def alternatives(pattern):
    """For each alternation of a regular expression (the whole pattern, or a group's body), the
    pattern with the alternation cut to one branch, and that branch."""
    found, stack, index = [], [(0, [])], 0
    while index < len(pattern):
        char = pattern[index]
        if char == "\\":
            index += 1
        elif char == "[":
            index = pattern.find("]", index + 2 if pattern[index + 1:index + 2] in ("]", "^") else index + 1)
            index = len(pattern) if index < 0 else index
        elif char == "(":
            stack.append((index + (3 if pattern.startswith("?:", index + 1) else 1), []))
        elif char == ")" and len(stack) > 1:
            start, bars = stack.pop()
            if bars:
                found.append((start, index, bars))
        elif char == "|":
            stack[-1][1].append(index)
        index += 1
    if stack[0][1]:
        found.append((0, len(pattern), stack[0][1]))
    variants = []
    for start, end, bars in found:
        edges = [start - 1] + bars + [end]
        for left, right in zip(edges, edges[1:]):
            branch = pattern[left + 1:right]
            variants.append((pattern[:start] + branch + pattern[end:], branch))
    return variants


def command_problems(tree, build, text, skip=lambda name: False, invented=lambda word: False):
    """What is wrong with one command line of a document."""
    try:
        words = shlex.split(text, comments=True)
    except ValueError:
        return []
    problems = assignment_problems(tree, words, skip)
    program = next((i for i, w in enumerate(words) if not ASSIGNMENT.match(w)), len(words))
    # `python3 tools/gen_param_maps.py`: the script is the program.
    if program + 1 < len(words) and words[program] in ("python", "python3"):
        program += 1
    if program < len(words) and not skip(words[program]):
        problems += program_problems(tree, words[program])
    problems += option_problems(tree, words[program:], skip)
    for index, word in enumerate(words):
        option = re.match(r"^-D([A-Za-z_][A-Za-z0-9_]*)(:[A-Z]+)?=", word)
        if option and not option.group(1).startswith("CMAKE_") and option.group(1) not in tree.cache_names:
            problems.append(f"`-D{option.group(1)}` is no option or cache variable of the build")
        script = re.match(r"^(?:\./)?((?:scripts|tools)/[A-Za-z0-9_.-]+)$", word)
        if script and index == program or script and index > 0 and "=" in words[index - 1] \
                and "/" not in words[index - 1].split("=")[0]:
            if script.group(1) not in tree.files:
                problems.append(f"`{script.group(1)}` is no script of the tree")
    programs = [i for i, w in enumerate(words) if os.path.basename(w) == "ctest"]
    for start in programs:
        for index in range(start + 1, len(words) - 1):
            flag = {"--tests-regex": "-R", "--label-regex": "-L"}.get(words[index], words[index])
            if flag in ("-R", "-L") and build.selects_nothing(flag, words[index + 1]):
                problems.append(f"`ctest {flag} {words[index + 1]}` selects no test of the build")
            elif flag == "-R":
                # Each branch of an alternation selects a test too: a dead one is a stale name.
                for variant, branch in alternatives(words[index + 1]):
                    # A branch for a test the recipe makes up (`VirtualQl8` of a made-up
                    # `VirtualQl8StateTest.cpp`) selects none until the reader writes it.
                    if any(invented(word) for word in WORD.findall(branch)):
                        continue
                    if build.selects_nothing(flag, variant):
                        problems.append(f"`ctest {flag} {words[index + 1]}`: its branch `{branch}` "
                                        "selects no test of the build")
    return problems


def link_problems(tree, document, line):
    """A relative link of a line (outside code spans) that leads to no file or folder of the
    tree, read from the document's folder (from the top of the tree when it starts with `/`)."""
    problems = []
    for match in LINK.finditer(re.sub(r"`[^`\n]*`", "", line)):
        target = match.group(1) or match.group(2)
        if re.match(r"^[A-Za-z][A-Za-z0-9+.-]*:", target):
            continue
        written = urllib.parse.unquote(re.split(r"[#?]", target, maxsplit=1)[0])
        fragment = urllib.parse.unquote(target.split("#", 1)[1]) if "#" in target else None
        if not written:
            resolved = document
        else:
            base = "" if written.startswith("/") else os.path.dirname(document)
            resolved = os.path.normpath(os.path.join(base, written.lstrip("/"))).replace(os.sep, "/")
            resolved = "" if resolved == "." else resolved
            if resolved not in tree.files and resolved not in tree.folders or resolved.startswith("../"):
                problems.append(f"the link to `{target}` leads to `{resolved}`, which is no file or folder of the tree")
                continue
        # A fragment of a Markdown document is one of its headings, as the renderer names them.
        if fragment and resolved.endswith(".md") and resolved in tree.files \
                and fragment not in heading_anchors(tree.lines(resolved)):
            problems.append(f"the link to `{target}` names `#{fragment}`, which is no heading of `{resolved}`")
    return problems


def heading_anchors(lines):
    """The anchors a Markdown renderer gives a document's headings: the heading's text without
    its markup, lower case, spaces as hyphens, other punctuation left out; a repeated one gets
    `-1`, `-2`."""
    anchors, fenced = set(), False
    for line in lines:
        if FENCE.match(line):
            fenced = not fenced
        heading = HEADING.match(line) if not fenced else None
        if not heading:
            continue
        text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", line[heading.end():].strip().rstrip("#").strip())
        text = re.sub(r"<[^>]+>", "", text).replace("`", "").replace("*", "")
        anchor = re.sub(r"[^\w\- ]", "", text.lower()).replace(" ", "-")
        given, count = anchor, 0
        while given in anchors:
            count += 1
            given = f"{anchor}-{count}"
        anchors.add(given)
    return anchors


def check(repository, build_folder=None):
    files = tracked_files(repository)
    tree = Tree(repository, files)
    build = Build(repository, tree, build_folder)
    findings, units, xml_builds, stand_ins, gains = [], [], [], {}, {}
    for document in documents(files):
        with open(os.path.join(repository, document), encoding="utf-8", errors="replace") as source:
            lines = source.read().split("\n")
        declared, made_up, preamble, quotes, unresolved = set(), set(), [], [], False
        for line in lines:
            for match in DECLARED.finditer(line):
                names = {name.strip() for name in match.group(2).split(",") if name.strip()}
                (made_up if match.group(1) == "made up" else declared).update(names)
            preamble += [m.group(1) for m in SAMPLE_PREAMBLE.finditer(line)]
            # A declaration, not one written about in a code span.
            bare = re.sub(r"`[^`\n]*`", "", line)
            for match in SAMPLE_GAINS.finditer(bare):
                gains.setdefault(document, []).append((match.group(1).strip(), match.group(2)))
            for match in SAMPLE_STAND_IN.finditer(bare):
                stand_ins.setdefault(document, {})[match.group(1)] = match.group(2)
        for made in stand_ins.get(document, {}):
            if made not in made_up:
                findings.append(f"{document}: `{made}` is built as a stand-in, but the document does not "
                                "declare it made up")
        builds_here = {}

        stems = {os.path.splitext(os.path.basename(name.split("::")[-1].replace("()", "")))[0] for name in made_up}

        def made_up_word(word):
            return len(word) > 2 and any(stem.startswith(word) for stem in stems)

        def skip(span):
            text = kind_of(span)[1]
            return span in declared or text in declared or span in made_up or text in made_up \
                or os.path.basename(text) in made_up

        fenced, bases, sample, language, whole = False, [], None, "", []
        for number, line in enumerate(lines, 1):
            if FENCE.match(line):
                if not fenced:
                    language = line.strip().lstrip("`~").strip()
                    # Every fence is a sample: one that holds XML but says another language is a finding.
                    previous = next((l for l in reversed(lines[:number - 1]) if l.strip()), "")
                    inside = SAMPLE_INSIDE.search(previous)
                    appended = SAMPLE_APPENDED.search(previous)
                    wrapper = inside.group(1) if inside else None
                    quoted = None
                    if appended:
                        quoted = os.path.join(repository, os.path.dirname(appended.group(1)))
                        try:
                            wrapper = "\n".join(tree.lines(appended.group(1))) + "\n@@"
                        except OSError:
                            findings.append(f"{document}:{number}: the sample is appended to "
                                            f"`{appended.group(1)}`, which is no file of the tree")
                    sample = (number, [], wrapper, quoted, previous)
                elif sample is not None:
                    body = "\n".join(sample[1])
                    if language not in ("xml", "cpp", "c++", "json", "python"):
                        if looks_like_xml(body):
                            findings.append(f"{document}:{sample[0]}: the sample is XML, but its fence says "
                                            f"{f'`{language}`' if language else 'no language'}, so it is not "
                                            "read as XML")
                    elif language == "python":
                        for problem in python_problems(tree, body, sample[4]):
                            findings.append(f"{document}:{sample[0]}: the Python sample {problem}")
                    elif language == "xml":
                        problem = xml_problem(body)
                        if problem:
                            findings.append(f"{document}:{sample[0]}: the XML sample is not well-formed: {problem}")
                        else:
                            for name in xml_unread(tree, body, skip):
                                findings.append(f"{document}:{sample[0]}: the XML sample's `{name}` is no tag "
                                                "or attribute the programs read")
                            for problem in xml_placement(tree, build, document, sample[0], body, sample[4],
                                                         builds_here):
                                findings.append(f"{document}:{sample[0]}: the XML sample {problem}")
                    elif language == "json":
                        problem = json_problem(body)
                        if problem:
                            findings.append(f"{document}:{sample[0]}: the JSON sample does not parse: {problem}")
                        elif is_scenario(body) and not any(made_up_word(w) for w in WORD.findall(body)) \
                                and build.scenario_problem(body):
                            findings.append(f"{document}:{sample[0]}: the simulator refuses the scenario: "
                                            f"{build.scenario_problem(body)}")
                    else:
                        body = textwrap.dedent(body)
                        includes = [m.group(1) for m in map(SAMPLE_INCLUDE.match, body.split("\n")) if m]
                        stubs = [i for i in includes if i in made_up or os.path.basename(i) in made_up]
                        prefix, _, suffix = (sample[2] or "").partition("@@")
                        whole.append("\n".join([prefix, body, suffix]))
                        text = "\n".join(preamble + whole) + "\n"
                        if sample[3]:
                            quotes.append(sample[3])
                        if not unresolved:
                            units.append((f"{document}:{sample[0]}", text, stubs, len(whole) > 1, list(quotes),
                                          document))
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
                        # The include is the fault; the compiler would only say it again.
                        unresolved = True
                        findings.append(f'{document}:{number}: the sample includes "{written}", '
                                        "which no source root holds")
                if language in ("sh", "bash", "shell", "console"):
                    for problem in command_problems(tree, build, line, skip, made_up_word):
                        findings.append(f"{document}:{number}: {problem}")
                continue
            indented = INDENTED.match(line)
            if indented and (number == 1 or not lines[number - 2].strip() or INDENTED.match(lines[number - 2])):
                try:
                    words = shlex.split(indented.group(1), comments=True)
                except ValueError:
                    words = []
                first = next((w for w in words if not ASSIGNMENT.match(w)), "")
                # A program of the build or a script; or a program's name (a renamed one) with options.
                script = words[words.index(first) + 1] if first in ("python", "python3") and first != words[-1] else first
                if first in tree.programs or re.sub(r"^\./", "", script).startswith(("scripts/", "tools/")) \
                        or HYPHENATED.fullmatch(first) and any(w.startswith("-") for w in words):
                    for problem in command_problems(tree, build, indented.group(1), skip, made_up_word):
                        findings.append(f"{document}:{number}: {problem}")
                    continue
            for problem in link_problems(tree, document, line):
                findings.append(f"{document}:{number}: {problem}")
            if DECLARED.search(line):
                continue
            for problem in given_with_files(tree, document, line, [b for _, b in bases], skip):
                findings.append(f"{document}:{number}: {problem}")
            for category in CATEGORY_SPAN.findall(line):
                if tree.log_categories and category not in tree.log_categories and not skip(category):
                    findings.append(f"{document}:{number}: `{category}` is no log category of the programs")
            for label in LABEL_SPAN.findall(line):
                if build.labels() and label not in build.labels() and not skip(label):
                    findings.append(f"{document}:{number}: `{label}` is no label of the build's tests")
            for match in SPAN.finditer(line):
                if COMMAND_SPAN.match(match.group(1)) and " " in match.group(1):
                    for problem in command_problems(tree, build, match.group(1), skip, made_up_word):
                        findings.append(f"{document}:{number}: {problem}")
                elif match.group(1).startswith("--") or re.match(r"^[A-Za-z0-9_.+-]+ --", match.group(1)):
                    try:
                        words = shlex.split(match.group(1))
                    except ValueError:
                        words = match.group(1).split()
                    for problem in option_problems(tree, words, skip):
                        findings.append(f"{document}:{number}: {problem}")
                elif ASSIGNMENT.match(match.group(1)):
                    try:
                        words = shlex.split(match.group(1))
                    except ValueError:
                        words = match.group(1).split()
                    for problem in assignment_problems(tree, words, skip):
                        findings.append(f"{document}:{number}: {problem}")
                first = match.group(1).split()[0]
                if not skip(first):
                    for problem in program_problems(tree, first):
                        findings.append(f"{document}:{number}: {problem}")
                if JSON_SPAN.match(match.group(1)):
                    problem = json_problem(match.group(1))
                    if problem:
                        findings.append(f"{document}:{number}: the JSON sample `{match.group(1)}` does not parse: "
                                        f"{problem}")
                    elif is_scenario(match.group(1)) and build.scenario_problem(match.group(1)) \
                            and not any(made_up_word(w) for w in WORD.findall(match.group(1))):
                        findings.append(f"{document}:{number}: the simulator refuses the scenario "
                                        f"`{match.group(1)}`: {build.scenario_problem(match.group(1))}")
                    continue
                test = build.test_id_problem(match.group(1))
                if test and not skip(match.group(1)):
                    findings.append(f"{document}:{number}: `{match.group(1)}` {test}")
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
                elif kind == "name":
                    problem = tree.has_name(text, document, [b for _, b in bases])
                    if problem:
                        findings.append(f"{document}:{number}: `{match.group(1)}` {problem}")
        xml_builds += builds_here.values()
        for text, numbers in paragraphs(lines):
            for offset, problem in default_problems(tree, text) + default_units_problems(build, text):
                findings.append(f"{document}:{numbers[offset]}: {problem}")
        for number, problem in table_default_problems(tree, lines):
            findings.append(f"{document}:{number}: {problem}")
        for number, problem in codes_problems(tree, lines):
            findings.append(f"{document}:{number}: {problem}")
    findings += [f"{page}: the page {problem}" for page, problem in man_problems(tree, build)]
    texts = [(d, "\n".join(tree.lines(d))) for d in documents(files)]
    findings += [f"{path}: {problem}" for path, problem in thread_problems(tree, texts)]
    findings += compile_samples(build, units)
    findings += build_descriptions(tree, build, xml_builds, stand_ins, gains)
    return findings


# The manual pages of the programs, and the enumeration of exit statuses a page lists, on a
# comment line of its own: `.\\" codes of: UnitCommandCode`.
MAN_PAGE = re.compile(r"^(?:.*/)?man/([a-z][a-z0-9-]*)\.1$")
MAN_CODES_OF = re.compile(r'^\.\\"\s*codes of:\s*([A-Za-z_][A-Za-z0-9_:]*)\s*$')
# A status a page states: "0 when ...", "; 2 for ...", "exit status 2".
MAN_STATUS = re.compile(r"(?<![\w.=-])(\d+)\s+(?:when|for|on|once|if)\b|\bexit\s+status\s+(\d+)\b")
# An operand form a program's usage gives an option (`NAME=VALUE`, `NAME+=STEP`).
USAGE_FORM = re.compile(r"(?<![\w-])[A-Z][A-Z_]*[+-]?=[A-Z][A-Z_]*(?![\w])")


def roff_text(lines):
    """A manual page as its reader sees it: sections (name -> text), font changes and macros
    taken out, `\\-` a hyphen, the arguments of `.BR`, `.BI`, ... joined as they are printed."""
    sections, name = {"": []}, ""
    for line in lines:
        if line.startswith('.\\"'):
            continue
        macro = re.match(r"^\.([A-Za-z]+)\s*(.*)$", line)
        if macro:
            words = re.findall(r'"([^"]*)"|(\S+)', macro.group(2))
            words = [a or b for a, b in words]
            if macro.group(1) == "SH":
                name = " ".join(words).upper()
                sections.setdefault(name, [])
                continue
            line = ("" if macro.group(1) in ("BR", "BI", "IB", "IR", "RB", "RI") else " ").join(words)
        line = re.sub(r"\\f(?:\[[^\]]*\]|\(..|.)", "", line)
        line = line.replace("\\-", "-").replace("\\(em", " - ").replace("\\&", "").replace("\\e", "\\")
        sections[name].append(line)
    return {k: " ".join(v) for k, v in sections.items()}


def program_help(build, program):
    """What `PROGRAM --help` prints (standard output and error), run without a display; None
    without a build that has it."""
    path = os.path.join(build.folder, "bin", program) if build.folder else None
    if not path or not os.access(path, os.X_OK):
        return None
    if not hasattr(build, "helps"):
        build.helps = {}
    if program not in build.helps:
        with tempfile.TemporaryDirectory() as runtime:
            environment = {k: v for k, v in simulator_environment(runtime).items() if k != "DISPLAY"}
            try:
                run = subprocess.run([path, "--help"], capture_output=True, text=True, timeout=60, env=environment)
                build.helps[program] = run.stdout + run.stderr if run.returncode == 0 else None
            except subprocess.TimeoutExpired:
                build.helps[program] = None
    return build.helps[program]


def program_sources(tree, program):
    """The sources of a program of the build: the files its `add_executable` names."""
    for path in tree.file_words:
        if os.path.basename(path) != "CMakeLists.txt":
            continue
        found = re.search(r"\badd_executable\(\s*" + re.escape(program) + r"\s+([^)]*)\)", "\n".join(tree.lines(path)))
        if found:
            folder = os.path.dirname(path)
            return [os.path.normpath(os.path.join(folder, f)) for f in found.group(1).split()
                    if f.endswith(CXX_SOURCES)], folder
    return [], None


def returned_statuses(tree, path, first=1, last=None):
    """The exit statuses a part of a source returns as literals: `return 2;`, `return x ? 0 : 1;`,
    `exit(1)`; and the same of the functions it returns the result of (`return RunProgram(...)`)."""
    lines = tree.lines(path)[first - 1:last]
    text = re.sub(r"//[^\n]*", "", "\n".join(lines))
    statuses = set()
    for expression in re.findall(r"\breturn\b([^;]*);|\b(?:std::)?_?exit\s*\(([^;]*)\);", text):
        expression = (expression[0] or expression[1]).strip()
        literal = re.fullmatch(r"(\d+)|[^?]*\?\s*(\d+)\s*:\s*(\d+)", expression)
        if literal:
            statuses.update(int(v) for v in literal.groups() if v)
        call = re.fullmatch(r"(?:[A-Za-z_]\w*::)*([A-Za-z_]\w*)\s*\(.*\)", expression, re.S)
        if call and last is None:
            for (owner, name), places in tree.tags.places.items():
                if name == call.group(1):
                    for place, start, end in places:
                        if place in tree.file_words and end > start:
                            statuses |= returned_statuses(tree, place, start, end)
    return statuses


def man_problems(tree, build):
    """Each manual page of a program (`man/NAME.1`) against the program: the program is one of
    the build, the pages it refers to are pages of the tree, each long option it names is one
    the program's usage (`--help`) lists or its sources read, it names every option and operand
    form (`NAME+=STEP`) the usage lists, and the exit statuses it states are the ones the
    program returns (its own literals and those of the enumeration `.\\" codes of:` names),
    all of them when it has a section of them. (page, problem) pairs."""
    problems = []
    pages = sorted(f for f in tree.file_words if MAN_PAGE.match(f))
    for page in pages:
        program = MAN_PAGE.match(page).group(1)
        lines = tree.lines(page)
        sections = roff_text(lines)
        text = " ".join(sections.values())
        if program not in tree.programs:
            problems.append((page, f"is the page of `{program}`, which is no program of the build"))
            continue
        for name in re.findall(r"^\.BR\s+(\S+)\s+\(1\)", "\n".join(lines), re.M):
            name = name.replace("\\-", "-")
            if not any(MAN_PAGE.match(p).group(1) == name for p in pages):
                problems.append((page, f"refers to the page `{name}(1)`, which is no page of the tree"))
        sources, folder = program_sources(tree, program)
        top = (folder or "").split("/")[0]
        own = {o for o, files in tree.options.items() if any(f.split("/")[0] in (top, "platform") for f in files)}
        usage = program_help(build, program)
        listed = set(OPTION.findall(usage)) if usage else set()
        others = set()
        for name in re.findall(r"\b([a-z][a-z0-9]*(?:-[a-z0-9]+)+)\b", text):
            if name != program and name in tree.programs and program_help(build, name):
                others |= set(OPTION.findall(program_help(build, name)))
        for option in sorted(set(OPTION.findall(text))):
            if option not in listed | own | others and (usage or option not in tree.options):
                problems.append((page, f"names `--{option}`, which is no option of `{program}`"))
        for option in sorted(listed - set(OPTION.findall(text))):
            problems.append((page, f"lacks `--{option}`, which `{program} --help` lists"))
        for form in sorted(set(USAGE_FORM.findall(usage or "")) - set(USAGE_FORM.findall(text))):
            problems.append((page, f"lacks `{form}`, which `{program} --help` lists"))
        real = set()
        for source in sources:
            if source in tree.file_words:
                real |= returned_statuses(tree, source)
        for line in lines:
            marker = MAN_CODES_OF.match(line)
            if marker:
                values = tree.enumeration(marker.group(1))
                if values is None:
                    problems.append((page, f"lists the codes of `{marker.group(1)}`, which is no enumeration "
                                     "of the sources"))
                real |= values or set()
        statuses = sections.get("EXIT STATUS", "")
        stated = {int(a or b) for a, b in MAN_STATUS.findall(statuses)}
        prose = {int(b) for k, v in sections.items() if k != "EXIT STATUS" for _, b in MAN_STATUS.findall(v) if b}
        for status in sorted((stated | prose) - real):
            problems.append((page, f"states exit status {status}, which `{program}` does not return"))
        if statuses:
            for status in sorted(real - stated):
                problems.append((page, f"lacks exit status {status}, which `{program}` returns"))
    return problems


# A header that declares a class (`class Name {`, `struct Name : Base {`); its comments name the
# thread(s) the class runs on or may be called from ("message thread", "Threads: ...").
CLASS_DECLARATION = re.compile(r"^\s*(?:template\s*<[^>]*>\s*)?(?:class|struct)\s+(?:\w+\s+)?[A-Za-z_]\w*\s*"
                               r"(?:final\s*)?(?::[^;{()]*)?\{", re.M)
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)
# The headers a document says do not name their thread yet: `<!-- threads not named: PATH, ... -->`.
THREADS_NOT_NAMED = re.compile(r"<!--\s*threads not named:\s*(.*?)\s*-->", re.S)


def thread_problems(tree, documents_text):
    """Each product header that declares a class (tests, fuzz targets and benchmarks left out)
    names in a comment the thread(s) of its class, but those a document lists as not yet
    naming it; a header listed that names its thread, or is none, is a stale entry.
    (path, problem) pairs."""
    waived = {}
    for document, text in documents_text:
        # A declaration, not one written about in a code span.
        for match in THREADS_NOT_NAMED.finditer(re.sub(r"`[^`\n]*`", "", text)):
            for path in (p.strip() for p in match.group(1).split(",")):
                if path:
                    waived[path] = document
    problems = []
    for path in sorted(tree.file_words):
        if not path.endswith((".h", ".hpp")) or TEST_FOLDERS & set(path.split("/")[:-1]) or path.startswith("cmake/"):
            continue
        text = "\n".join(tree.lines(path))
        if not CLASS_DECLARATION.search(text):
            continue
        named = re.search(r"\bthreads?\b", " ".join(COMMENT.findall(text)), re.I) is not None
        if named and path in waived:
            problems.append((waived[path], f"lists `{path}` as not naming its thread, which it names"))
        elif not named and path not in waived:
            problems.append((path, "declares a class but names no thread it runs on or is called from"))
    for path, document in sorted(waived.items()):
        if path not in tree.file_words:
            problems.append((document, f"lists `{path}` as not naming its thread, which is no header of the tree"))
    return problems


def compile_samples(build, units):
    """Each C++ sample, compiled with -fsyntax-only; a made-up header it includes is empty."""
    if not units:
        return []
    with tempfile.TemporaryDirectory() as stubs:
        for _, _, headers, _, _, _ in units:
            for header in headers:
                path = os.path.join(stubs, header)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                open(path, "a").close()
        with ThreadPoolExecutor(max_workers=max(1, min(4, os.cpu_count() or 1))) as pool:
            problems = list(pool.map(lambda unit: build.compile_problem(unit[1], stubs, unit[4]), units))
    # A document's samples are compiled in order, each with those before it: a sample is at
    # fault when it adds the first error.
    return [f"{where}: the C++ sample does not compile: {problem}"
            for index, ((where, _, _, follows, _, _), problem) in enumerate(zip(units, problems))
            if problem and not (follows and problems[index - 1])]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    repository = os.path.normpath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, ".."))
    findings = check(repository, sys.argv[2] if len(sys.argv) > 2 else None)
    for finding in findings:
        print(finding)
    if findings:
        print(f"{len(findings)} name(s) in the documents do not resolve in the tree")
        return 1
    print("every path and code name the documents write in backticks is in the tree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
