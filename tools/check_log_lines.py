#!/usr/bin/env python3
"""Every log line the documents quote is written by the shipped log configuration.

Usage: check_log_lines.py REPOSITORY

A quote in README.md or docs/*.md ("The window at 2x does not fit the screen ...") is a log
line when it reads as the beginning of the text of one of the programs' log calls (`TLOG`,
`CLog::Log`), the values the code fills in taken for any text, up to a "..." of the quote.
Each such call must log at a level the shipped resources/log.conf writes for its category
(a category it does not list logs from warning up), unless the paragraph names the log.conf
line that makes it logged (`render debug`) or the quote says what is not logged ("nothing
logs "..."").  Prints one finding a line and exits with 1 when there is any.
"""

import os
import re
import subprocess
import sys

LEVELS = ["debug", "info", "notice", "warning", "error", "except", "assert"]
DEFAULT_LEVEL = LEVELS.index("warning")
# Fewer letters of a quote than this in the log call's own text ("Channel " of "Channel names")
# name no log line.
SHORTEST_LITERAL = 10


def read_configuration(path):
    """The category levels of a log.conf, as CLog reads it."""
    levels = {}
    debug_all = False
    with open(path, encoding="utf-8") as configuration:
        for line in configuration:
            text = line.strip()
            if not text or text.startswith("#") or text.startswith("//"):
                continue
            words = text.split()
            if len(words) < 2:
                continue
            key, value = words[0], words[1]
            if key == "DebugAllFlag":
                debug_all = value.lstrip("-").isdigit() and int(value) >= 1
            elif key in ("OutputFile", "ExtendedFilename", "LogRotate", "LogInRelease", "LogOutputColors",
                         "CsvFormat"):
                continue
            else:
                # An unknown level name counts as "error", as CLog takes it.
                level = 0 if debug_all else (LEVELS.index(value) if value in LEVELS else LEVELS.index("error"))
                levels.setdefault(key, level)
    return levels


def source_files(repository):
    listed = subprocess.run(["git", "-C", repository, "ls-files", "*.cpp", "*.h"], capture_output=True, text=True,
                            check=False).stdout.split()
    if not listed:
        listed = [os.path.relpath(os.path.join(folder, name), repository)
                  for folder, _, names in os.walk(repository) for name in names if name.endswith((".cpp", ".h"))]
    skipped = ("tests/", "bench/", "fuzz/", "build/")
    return [path for path in listed if not any(part in path for part in skipped) and "/tests/" not in path]


def call_arguments(text, start):
    """The top-level arguments of the call whose "(" is at start, and the end of the call."""
    arguments, depth, at, begin = [], 0, start, start + 1
    while at < len(text):
        character = text[at]
        if character == '"' or character == "'":
            at += 1
            while at < len(text) and text[at] != character:
                at += 2 if text[at] == "\\" else 1
        elif character in "([{":
            depth += 1
        elif character in ")]}":
            depth -= 1
            if depth == 0:
                arguments.append(text[begin:at].strip())
                return arguments, at
        elif character == "," and depth == 1:
            arguments.append(text[begin:at].strip())
            begin = at + 1
        at += 1
    return None, len(text)


STRING = re.compile(r'"((?:[^"\\]|\\.)*)"')


def unescape(literal):
    return bytes(literal, "utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8")


def text_template(expressions):
    """The message as literal texts and None for what the code fills in ("At ", None, "x, ...")."""
    parts = []
    for expression in expressions:
        at = 0
        for match in STRING.finditer(expression):
            between = expression[at:match.start()].strip()
            if between and between not in ("<<", "+"):
                parts.append(None)
            elif between and parts and parts[-1] is not None:
                parts.append(None)  # "a" << "b" reads as one text, but "a" << x << "b" does not
            literal = unescape(match.group(1))
            if parts and parts[-1] is not None and not between:
                parts[-1] += literal
            else:
                parts.append(literal)
            at = match.end()
        if expression[at:].strip():
            parts.append(None)
    return [part for index, part in enumerate(parts) if part is not None or index == 0 or parts[index - 1] is not None]


def matched_letters(text, parts, index=0, letters=0):
    """How many letters of the quote the template's literals give, where the quote reads as the
    template's beginning; -1 where it does not."""
    if not text:
        return letters
    if index == len(parts):
        return -1
    part = parts[index]
    if part is None:
        return max(matched_letters(text[cut:], parts, index + 1, letters) for cut in range(len(text) + 1))
    if text.startswith(part):
        return matched_letters(text[len(part):], parts, index + 1, letters + len(part))
    return letters + len(text) if part.startswith(text) else -1


def log_calls(repository):
    """(category, level, text template, place) of each log call with a literal category and level."""
    calls = []
    opening = re.compile(r"\b(?:TLOG|CLog::Log)\s*\(")
    for path in source_files(repository):
        with open(os.path.join(repository, path), encoding="utf-8", errors="replace") as source:
            text = source.read()
        for match in opening.finditer(text):
            arguments, _ = call_arguments(text, match.end() - 1)
            if not arguments or len(arguments) < 3:
                continue
            category = STRING.fullmatch(arguments[0])
            level = re.fullmatch(r"CLog::(\w+)", arguments[1])
            if not category or not level or level.group(1).lower() not in LEVELS:
                continue
            template = text_template(arguments[2:])
            if sum(len(part) for part in template if part is not None) >= SHORTEST_LITERAL:
                line = text.count("\n", 0, match.start()) + 1
                calls.append((category.group(1), LEVELS.index(level.group(1).lower()), template, f"{path}:{line}"))
    return calls


def documents(repository):
    names = ["README.md"] + sorted("docs/" + name for name in os.listdir(os.path.join(repository, "docs"))
                                   if name.endswith(".md"))
    return [name for name in names if os.path.isfile(os.path.join(repository, name))]


def paragraphs(path):
    """(first line number, text) of each paragraph, code blocks and code spans left out."""
    found, lines, first, fenced = [], [], 0, False
    with open(path, encoding="utf-8") as document:
        for number, line in enumerate(document, 1):
            if line.lstrip().startswith("```"):
                fenced = not fenced
                continue
            if fenced:
                continue
            if not line.strip():
                if lines:
                    found.append((first, " ".join(lines)))
                lines = []
                continue
            if not lines:
                first = number
            lines.append(line.strip())
    if lines:
        found.append((first, " ".join(lines)))
    return found


def quotes(paragraph):
    """(quote, text before it) of each double-quoted text of a paragraph."""
    spans = re.findall(r"`[^`]*`", paragraph)
    text = re.sub(r"`[^`]*`", lambda m: "`" + " " * (len(m.group(0)) - 2) + "`", paragraph)
    found = []
    for match in re.finditer(r'"([^"]+)"|“([^”]+)”', text):
        found.append((match.group(1) or match.group(2), text[:match.start()]))
    return found, spans


def first_fragment(quote):
    return re.split(r"\.\.\.|…", quote)[0].strip()


def is_of(quote, template):
    fragment = first_fragment(quote)
    first = next(part for part in template if part is not None)
    # Most templates share no letter with the quote: a cheap test before the match.
    if first not in fragment and not first.startswith(fragment):
        return False
    return matched_letters(fragment, template) >= SHORTEST_LITERAL


def check(repository):
    levels = read_configuration(os.path.join(repository, "resources", "log.conf"))
    calls = log_calls(repository)
    findings = []
    quoted = 0
    for document in documents(repository):
        for number, paragraph in paragraphs(os.path.join(repository, document)):
            found, spans = quotes(paragraph)
            # log.conf lines the paragraph names: `render debug`.
            named = {}
            for span in spans:
                words = span.strip("`").split()
                if len(words) == 2 and words[1] in LEVELS:
                    named[words[0]] = min(named.get(words[0], len(LEVELS)), LEVELS.index(words[1]))
            for quote, before in found:
                if re.search(r"\b(?:nothing|never|no longer)\s+logs?\s*$", before):
                    continue
                for category, level, template, place in calls:
                    if not is_of(quote, template):
                        continue
                    quoted += 1
                    if level >= levels.get(category, DEFAULT_LEVEL) or level >= named.get(category, len(LEVELS)):
                        continue
                    findings.append(f'{document}:{number}: "{quote}" is logged at {category} {LEVELS[level]} '
                                    f"({place}), which the shipped resources/log.conf does not log")
    return findings, quoted


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    findings, quoted = check(sys.argv[1])
    for finding in findings:
        print(finding)
    if quoted == 0:
        print("no quoted log line found in the documents: the check reads none")
        return 1
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
