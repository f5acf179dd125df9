#!/usr/bin/env python3
"""Writes the table of benchmark figures from the output of a scripts/bench run.

Every line a benchmark prints that holds a figure and its goal ("what: 1.23 (goal: at most
2.0)", "ratio what: 1.23", with or without the word ratio) is a figure of its row: the
benchmark, what it measured, the figure, the goal and whether the figure meets it. A run of the
script runs the whole set several times; each "=== program" line starts one run of a program,
and the "#load" line after it holds the load average at that start. A row gives the median of
its figures over the runs, their spread (least to greatest), how many runs met the goal, the
least margin of its runs to the goal's bound (a run that sat on the bound shows "0 %", one that
missed it a negative margin), and the 1-minute load at each of its program's starts. A goal is met only when most runs of the
program met it: a run that printed no figure for the row did not meet it.

Usage: bench_table.py RUN-LOG [DOCUMENT]
Without DOCUMENT the table goes to stdout; with it, the table replaces what stands between the
document's markers "<!-- bench-table:begin -->" and "<!-- bench-table:end -->", and each row
also says how its median changed against the table it replaces (the same benchmark and what),
marking "20 % worse" where a row with an upper bound for its goal rose by a fifth or more.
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
LOAD = re.compile(r"^#load (?P<load>" + NUMBER + r")")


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


class Figure:
    """One figure of one run of a program."""

    def __init__(self, run, text, rest, goal):
        self.run = run
        self.text = text
        self.value = float(text)
        self.rest = rest
        self.goal = goal
        self.met = verdict(self.value, goal)


class Row:
    def __init__(self, bench, what):
        self.bench = bench
        self.what = what
        self.figures = []


def parse(log_lines):
    """The rows in the order they first appear, the number of runs of each program, and the
    1-minute load at each program's start (None where the log gives none)."""
    rows = {}
    starts = {}
    loads = {}
    bench = None
    for raw in log_lines:
        line = COLOUR.sub("", raw.rstrip("\n"))
        if line.startswith("=== "):
            bench = line[4:].strip()
            starts[bench] = starts.get(bench, 0) + 1
            loads.setdefault(bench, []).append(None)
            continue
        if bench is None:
            continue
        load = LOAD.match(line)
        if load:
            loads[bench][-1] = float(load.group("load"))
            continue
        goal_match = GOAL.search(line)
        is_ratio = line.startswith("ratio ")
        if not goal_match and not is_ratio:
            continue
        match = LINE.match(line[: goal_match.start()].rstrip() if goal_match else line)
        if match is None:
            continue
        what = match.group("what").strip()
        row = rows.setdefault((bench, what), Row(bench, what))
        run = starts[bench]
        # A figure printed twice in one run of its program (two lines of the same name) counts once.
        if row.figures and row.figures[-1].run == run:
            continue
        goal = goal_match.group("goal") if goal_match else None
        row.figures.append(Figure(run, match.group("figure"), match.group("rest").strip(), goal))
    return list(rows.values()), starts, loads


def decimals(text):
    mantissa = re.split(r"[eE]", text)[0]
    return len(mantissa.split(".")[1]) if "." in mantissa else 0


def median(values):
    ordered = sorted(values)
    n = len(ordered)
    return ordered[n // 2] if n % 2 else (ordered[n // 2 - 1] + ordered[n // 2]) / 2.0


def summary(row, runs):
    """The row's median (with the words after the figure of the run nearest to it), spread,
    goal, runs met ("k of n", n the runs of the program), and verdict."""
    places = max(decimals(figure.text) for figure in row.figures)
    middle = median([figure.value for figure in row.figures])
    nearest = min(row.figures, key=lambda figure: abs(figure.value - middle))
    shown = "%.*f" % (places, middle) + (" " + nearest.rest if nearest.rest else "")
    low = min(figure.value for figure in row.figures)
    high = max(figure.value for figure in row.figures)
    spread = "%.*f–%.*f" % (places, low, places, high)
    judged = [figure for figure in row.figures if figure.met]
    if not judged:
        return shown, spread, nearest.goal, "", ""
    met = sum(1 for figure in judged if figure.met == "met")
    return shown, spread, nearest.goal, "%d of %d" % (met, runs), "met" if 2 * met > runs else "missed"


def margin_cell(row):
    """The least margin of the row's runs to its bound, as a share of the bound: "+12 %" where the
    closest run stayed 12 % inside it, "0 %" where one sat on it, negative where one missed it;
    empty without a plain bound."""
    margins = []
    for figure in row.figures:
        match = BOUND.match(figure.goal.strip()) if figure.goal is not None else None
        if match is None:
            continue
        bound = float(match.group("bound"))
        if bound == 0.0:
            continue
        margins.append((bound - figure.value) / abs(bound) * 100.0)
    if not margins:
        return ""
    least = min(margins)
    return "%+.0f %%" % least if abs(least) >= 0.5 else "0 %"


def load_cell(loads):
    known = ["%.1f" % load for load in loads if load is not None]
    return ", ".join(known)


def previous_medians(old_table):
    """The medians of a table this script wrote, by (benchmark, what), and its "Run of" line."""
    medians = {}
    run = ""
    for line in old_table.splitlines():
        if line.startswith("Run of ") and not run:
            run = line.strip()
        if not line.startswith("| ") or line.startswith("| Benchmark") or line.startswith("| ---"):
            continue
        # Cells are split at " | " that is not an escaped pipe.
        cells = [cell.strip().replace("\\|", "|") for cell in re.split(r"(?<!\\) \| ", line.strip().strip("|"))]
        if len(cells) < 8:
            continue
        figure = re.match(NUMBER, cells[2])
        if figure:
            medians[(cells[0], cells[1])] = float(figure.group(0))
    return medians, run


def change_cell(new, old, goal):
    """The median's change against the table before, "20 % worse" where an upper-bound goal says
    that a rise is worse and it rose by a fifth or more."""
    if old is None:
        return "new"
    if old == 0.0:
        return "same" if new == 0.0 else "from 0"
    change = (new - old) / abs(old) * 100.0
    text = "same" if abs(change) < 0.5 else "%+.0f %%" % change
    if goal is not None and BOUND.match(goal.strip()) and new >= old * 1.2 and old > 0.0:
        text += " (20 % worse)"
    return text


def table(log_lines, previous=None):
    header = [line[5:].strip() for line in log_lines if line.startswith("#run ")]
    rows, starts, loads = parse(log_lines)
    out = []
    out.extend(header)
    if header:
        out.append("")
    old, old_run = previous_medians(previous) if previous is not None else ({}, "")
    compared = previous is not None
    if compared:
        out.append(
            "| Benchmark | What | Median | Spread | Goal | Runs met | Met | Least margin | Load at start "
            "| Against the table before |"
        )
        out.append("| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |")
    else:
        out.append("| Benchmark | What | Median | Spread | Goal | Runs met | Met | Least margin | Load at start |")
        out.append("| --- | --- | --- | --- | --- | --- | --- | --- | --- |")
    worse = 0
    counted = {"met": 0, "missed": 0}
    every = 0
    most = max(starts.values(), default=0)
    per_run = [0] * most
    cell = lambda text: text.replace("|", "\\|")
    for row in rows:
        runs = max(starts[row.bench], len(row.figures))
        shown, spread, goal, runs_met, met = summary(row, runs)
        if met:
            counted[met] += 1
            every += sum(1 for figure in row.figures if figure.met == "met") == runs
            for figure in row.figures:
                if figure.met == "met" and figure.run <= most:
                    per_run[figure.run - 1] += 1
        line = "| %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
            cell(row.bench),
            cell(row.what),
            cell(shown),
            spread,
            cell(goal or "(none printed)"),
            runs_met,
            met,
            margin_cell(row),
            load_cell(loads[row.bench]),
        )
        if compared:
            middle = median([figure.value for figure in row.figures])
            change = change_cell(middle, old.get((row.bench, row.what)), goal)
            worse += change.endswith("(20 % worse)")
            line += " %s |" % change
        out.append(line)
    out.append("")
    judged = counted["met"] + counted["missed"]
    out.append(
        "Goals met: %d of %d (met in most runs of their program; rows without a plain bound are "
        "left unjudged); met in every run: %d." % (counted["met"], judged, every)
    )
    if most > 1:
        out.append(
            "Goals met in each run of the set: %s (of %d)." % (", ".join(str(count) for count in per_run), judged)
        )
    if compared:
        out.append(
            "Against the table before%s: each row's median against that table's; \"20 %% worse\" marks "
            "a row with an upper bound for its goal whose median rose by a fifth or more (%d rows)."
            % (" (" + old_run.rstrip(".") + ")" if old_run else "", worse)
        )
    return "\n".join(out) + "\n"


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], encoding="utf-8", errors="replace") as log:
        lines = log.readlines()
    if len(argv) < 3:
        sys.stdout.write(table(lines))
        return 0
    with open(argv[2], encoding="utf-8") as doc:
        document = doc.read()
    begin, end = document.find(BEGIN), document.find(END)
    if begin < 0 or end < begin:
        sys.stderr.write("%s has no %s ... %s markers\n" % (argv[2], BEGIN, END))
        return 1
    text = table(lines, document[begin + len(BEGIN) : end])
    document = document[: begin + len(BEGIN)] + "\n" + text + document[end:]
    with open(argv[2], "w", encoding="utf-8") as doc:
        doc.write(document)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
