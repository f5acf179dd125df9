#!/usr/bin/env python3
"""Writes the table of benchmark figures from the output of one scripts/bench run.

Every line a benchmark prints that holds a figure and its goal ("what: 1.23 (goal: at most
2.0)", "ratio what: 1.23", with or without the word ratio) becomes a row: the benchmark, what
it measured, the figure, the goal and whether the figure meets it. The figures are those the
programs print: a ratio line of a Google benchmark is the median of its repetitions.

Usage: bench_table.py RUN-LOG [DOCUMENT]
Without DOCUMENT the table goes to stdout; with it, the table replaces what stands between the
document's markers "<!-- bench-table:begin -->" and "<!-- bench-table:end -->".
"""
import re
import sys

BEGIN = "<!-- bench-table:begin -->"
END = "<!-- bench-table:end -->"
NUMBER = r"[-+]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][-+]?\d+)?"
# What was measured ends at the first colon followed by the figure: a name such as
# "juce::Slider" in it keeps its colons.
LINE = re.compile(r"^(?:ratio )?(?P<what>.+?): +(?P<figure>" + NUMBER + r")(?P<rest>.*)$")
GOAL = re.compile(r"\(goal: (?P<goal>[^)]*)\)")
BOUND = re.compile(r"^(?P<kind>at most|within|under|below|<=|<) *(?P<bound>" + NUMBER + r")")


def verdict(figure, goal):
    """'met', 'missed' or '' when the goal is not a plain bound."""
    if goal is None:
        return ""
    match = BOUND.match(goal.strip())
    if match is None:
        return ""
    bound = float(match.group("bound"))
    strict = match.group("kind") in ("under", "below", "<")
    ok = figure < bound if strict else figure <= bound
    # A goal with a second condition ("at most 1.5, and under 30 ms") is judged on its first.
    return "met" if ok else "missed"


# The colour codes Google Benchmark writes (a reset may open the next program's first line).
COLOUR = re.compile(r"\x1b\[[0-9;]*m")


def rows(log_lines):
    bench = None
    for raw in log_lines:
        line = COLOUR.sub("", raw.rstrip("\n"))
        if line.startswith("=== "):
            bench = line[4:].strip()
            continue
        if bench is None:
            continue
        goal_match = GOAL.search(line)
        is_ratio = line.startswith("ratio ")
        if not goal_match and not is_ratio:
            continue
        match = LINE.match(line[: goal_match.start()].rstrip() if goal_match else line)
        if match is None:
            continue
        figure = float(match.group("figure"))
        rest = match.group("rest").strip()
        shown = match.group("figure") + (" " + rest if rest else "")
        goal = goal_match.group("goal") if goal_match else None
        yield bench, match.group("what").strip(), shown, goal, verdict(figure, goal)


def table(log_lines):
    header = [line[5:].strip() for line in log_lines if line.startswith("#run ")]
    out = []
    out.extend(header)
    if header:
        out.append("")
    out.append("| Benchmark | What | Figure | Goal | Met |")
    out.append("| --- | --- | --- | --- | --- |")
    counted = {"met": 0, "missed": 0}
    for bench, what, shown, goal, met in rows(log_lines):
        if met:
            counted[met] += 1
        cell = lambda text: text.replace("|", "\\|")
        out.append(
            "| %s | %s | %s | %s | %s |" % (cell(bench), cell(what), cell(shown), cell(goal or "(none printed)"), met)
        )
    out.append("")
    out.append("Goals met: %d; missed: %d (rows without a plain bound are left unjudged)." % (counted["met"], counted["missed"]))
    return "\n".join(out) + "\n"


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], encoding="utf-8", errors="replace") as log:
        text = table(log.readlines())
    if len(argv) < 3:
        sys.stdout.write(text)
        return 0
    with open(argv[2], encoding="utf-8") as doc:
        document = doc.read()
    begin, end = document.find(BEGIN), document.find(END)
    if begin < 0 or end < begin:
        sys.stderr.write("%s has no %s ... %s markers\n" % (argv[2], BEGIN, END))
        return 1
    document = document[: begin + len(BEGIN)] + "\n" + text + document[end:]
    with open(argv[2], "w", encoding="utf-8") as doc:
        doc.write(document)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
