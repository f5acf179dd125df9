#!/usr/bin/env python3
"""The benchmark table written from a run's output: which lines become figures, their verdicts,
the rows over several runs of the set (median, spread, runs met, the load at each start), and
the document's part between the markers replaced, the rest kept."""
import os
import re
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import bench_table  # noqa: E402

# Google Benchmark's colour codes stay in the log, a reset even before the next program's name.
RUN = """#run Run of 2026-12-29 09:40 UTC on 15 cores.
=== bench_a
BM_Floor_median  1.00 ms
\x1b[mratio list / floor: 2.39 (goal: at most 2.0)
ratio cached / plain: 0.91
heap per row: 204 bytes
\x1b[mratio PlaylistComponent::Rebuild / juce::TextButton rows: 4.55 (goal: at most 2)
=== console_rest_cost
console CPU with no unit: 0.0007 of a core (goal: at most 0.003)
console threads at rest on 15 cores: 9 (goal: at most 16)
\x1b[m=== bench_b
rebuild of 100 bindings: 16.0 ms (goal: under 16 ms)
ratio menu / plain: 1.40 (goal: within 1.5)
tick: 3.1 (goal: near 30 for one item per line)
"""

# Three runs of the set: a row met in two of three runs is met, in one of three missed; a run
# that printed no figure for a row (the program stopped) does not meet it.
RUNS = """#run Run of 2026-12-30 02:40 UTC on 7 cores (8-14).
#pass 1 of 3
=== bench_a
#load 2.50 3.00 3.50
ratio list / floor: 1.90 (goal: at most 2.0)
ratio menu / plain: 1.20 (goal: at most 1.5)
frame: 0.889 ms (goal: under 2 ms)
=== bench_b
#load 4.00 3.00 3.00
ratio scan / floor: 1.10 (goal: at most 1.5)
#pass 2 of 3
=== bench_a
#load 7.25 3.00 3.50
ratio list / floor: 2.60 (goal: at most 2.0)
ratio menu / plain: 1.70 (goal: at most 1.5)
frame: 1.2 ms (goal: under 2 ms)
=== bench_b
#load 6.00 3.00 3.00
(bench_b ended with an error; not a test failure)
#pass 3 of 3
=== bench_a
#load 1.00 3.00 3.50
ratio list / floor: 1.80 (goal: at most 2.0)
ratio menu / plain: 1.60 (goal: at most 1.5)
frame: 0.950 ms (goal: under 2 ms)
=== bench_b
#load 0.50 3.00 3.00
ratio scan / floor: 1.30 (goal: at most 1.5)
"""


def table_rows(text):
    """The table's rows as lists of cells."""
    return [
        [cell.strip() for cell in line.strip("|").split(" | ")]
        for line in text.splitlines()
        if line.startswith("| ") and not line.startswith("| Benchmark") and not line.startswith("| ---")
    ]


class BenchTableTest(unittest.TestCase):
    def test_figures_and_verdicts_of_one_run(self):
        rows, starts, _loads = bench_table.parse(RUN.splitlines(True))
        table = [(row.bench, row.what, row.figures[0].text, row.figures[0].rest, row.figures[0].met) for row in rows]
        self.assertEqual(
            table,
            [
                ("bench_a", "list / floor", "2.39", "", "missed"),
                ("bench_a", "cached / plain", "0.91", "", ""),  # no goal printed: not judged
                ("bench_a", "PlaylistComponent::Rebuild / juce::TextButton rows", "4.55", "", "missed"),
                ("console_rest_cost", "console CPU with no unit", "0.0007", "of a core", "met"),
                ("console_rest_cost", "console threads at rest on 15 cores", "9", "", "met"),
                ("bench_b", "rebuild of 100 bindings", "16.0", "ms", "missed"),  # under is strict
                ("bench_b", "menu / plain", "1.40", "", "met"),
                ("bench_b", "tick", "3.1", "", ""),  # not a plain bound
            ],
        )
        self.assertEqual(starts, {"bench_a": 1, "console_rest_cost": 1, "bench_b": 1})

    def test_rows_over_several_runs(self):
        text = bench_table.table(RUNS.splitlines(True))
        self.assertEqual(
            table_rows(text),
            [
                # Median 1.90 over 1.80-2.60, met in 2 of 3 runs: met.
                ["bench_a", "list / floor", "1.90", "1.80–2.60", "at most 2.0", "2 of 3", "met", "-30 %", "2.5, 7.2, 1.0"],
                # Met in 1 of 3 runs: missed, though its first run met it.
                ["bench_a", "menu / plain", "1.60", "1.20–1.70", "at most 1.5", "1 of 3", "missed", "-13 %", "2.5, 7.2, 1.0"],
                # The median keeps the words after the figure, and the most decimals printed.
                ["bench_a", "frame", "0.950 ms", "0.889–1.200", "under 2 ms", "3 of 3", "met", "+40 %", "2.5, 7.2, 1.0"],
                # Two figures, both met, but the program stopped in one of its three runs: 2 of 3.
                ["bench_b", "scan / floor", "1.20", "1.10–1.30", "at most 1.5", "2 of 3", "met", "+13 %", "4.0, 6.0, 0.5"],
            ],
        )
        self.assertIn("Goals met: 3 of 4", text)
        self.assertIn("met in every run: 1.", text)
        self.assertIn("Goals met in each run of the set: 4, 1, 3 (of 4).", text)
        self.assertTrue(text.startswith("Run of 2026-12-30 02:40 UTC on 7 cores (8-14).\n"))

    def test_the_least_margin_says_a_run_that_sat_on_its_bound(self):
        # A run on the bound meets it, and its row says there was no margin left.
        runs = "".join(
            "#pass %d of 3\n=== console_rest_cost\nratio silent / polls alone: %s (goal: at most 1.5)\n" % (run, figure)
            for run, figure in enumerate(["1.30", "1.50", "1.20"], 1)
        )
        rows = table_rows(bench_table.table(runs.splitlines(True)))
        self.assertEqual(rows[0][5:8], ["3 of 3", "met", "0 %"])

    def test_a_single_run_is_its_own_median(self):
        rows = table_rows(bench_table.table(RUN.splitlines(True)))
        self.assertIn(["bench_a", "list / floor", "2.39", "2.39–2.39", "at most 2.0", "0 of 1", "missed", "-20 %", ""],
                      rows)
        self.assertIn(
            ["console_rest_cost", "console CPU with no unit", "0.0007 of a core", "0.0007–0.0007", "at most 0.003",
             "1 of 1", "met", "+77 %", ""],
            rows,
        )
        self.assertIn(["bench_a", "cached / plain", "0.91", "0.91–0.91", "(none printed)", "", "", "", ""], rows)

    def test_document_between_markers_replaced(self):
        with tempfile.TemporaryDirectory() as folder:
            log = os.path.join(folder, "run.log")
            doc = os.path.join(folder, "BENCHMARKS.md")
            with open(log, "w") as out:
                out.write(RUNS)
            with open(doc, "w") as out:
                out.write("# Title\n\nbefore\n%s\n| old | row |\n%s\nafter\n" % (bench_table.BEGIN, bench_table.END))
            self.assertEqual(bench_table.main(["bench_table.py", log, doc]), 0)
            with open(doc) as written:
                text = written.read()
            self.assertTrue(text.startswith("# Title\n\nbefore\n" + bench_table.BEGIN + "\n"))
            self.assertTrue(text.endswith(bench_table.END + "\nafter\n"))
            self.assertNotIn("| old | row |", text)
            self.assertIn("Run of 2026-12-30 02:40 UTC on 7 cores (8-14).", text)
            self.assertIn("| bench_a | list / floor | 1.90 | 1.80–2.60 | at most 2.0 | 2 of 3 | met | -30 % |", text)
            # Without markers the document is left alone and the call fails.
            with open(doc, "w") as out:
                out.write("no markers\n")
            self.assertEqual(bench_table.main(["bench_table.py", log, doc]), 1)
            with open(doc) as written:
                self.assertEqual(written.read(), "no markers\n")

    def test_each_row_says_its_change_against_the_table_it_replaces(self):
        old = (
            "Run of 2026-12-01 10:00 UTC on 15 cores.\n\n"
            "| Benchmark | What | Median | Spread | Goal | Runs met | Met | Load at start |\n"
            "| --- | --- | --- | --- | --- | --- | --- | --- |\n"
            "| bench_a | list / floor | 1.50 | 1.50–1.50 | at most 2.0 | 1 of 1 | met | 1.0 |\n"
            "| bench_a | menu / plain | 1.60 | 1.60–1.60 | at most 1.5 | 0 of 1 | missed | 1.0 |\n"
            "| bench_a | frame | 1.000 ms | 1.000–1.000 | under 2 ms | 1 of 1 | met | 1.0 |\n"
        )
        with tempfile.TemporaryDirectory() as folder:
            log = os.path.join(folder, "run.log")
            doc = os.path.join(folder, "BENCHMARKS.md")
            with open(log, "w") as out:
                out.write(RUNS)
            with open(doc, "w") as out:
                out.write("%s\n%s%s\n" % (bench_table.BEGIN, old, bench_table.END))
            self.assertEqual(bench_table.main(["bench_table.py", log, doc]), 0)
            with open(doc) as written:
                text = written.read()
        changes = {(row[0], row[1]): row[9] for row in table_rows(text)}
        self.assertEqual(
            changes,
            {
                ("bench_a", "list / floor"): "+27 % (20 % worse)",  # 1.50 -> 1.90 under "at most"
                ("bench_a", "menu / plain"): "same",
                ("bench_a", "frame"): "-5 %",
                ("bench_b", "scan / floor"): "new",
            },
        )
        self.assertIn("Against the table before (Run of 2026-12-01 10:00 UTC on 15 cores)", text)
        self.assertIn("(1 rows).", text)

    def test_every_goal_a_benchmark_prints_reaches_the_table(self):
        # Each format string of bench/ that names a goal, its conversions filled with a figure,
        # is a row with a figure and a goal the table judges: a goal in a form of its own
        # ("goal <= 1", "the 150 ms goal", "goal p99 <= 1.1") would never reach the table.
        bench = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench")
        literal = re.compile(r'"((?:[^"\\]|\\.)*)"')
        conversion = re.compile(r"%[-+ 0#]*\d*(?:\.\d+)?(?:l|ll|z)?[diufgesx]")
        unread = []
        for name in sorted(os.listdir(bench)):
            if not name.endswith(".cpp"):
                continue
            with open(os.path.join(bench, name)) as source:
                text = source.read()
            # The format: the literals right after "printf(", adjacent ones joined as the
            # compiler joins them.
            for call in re.finditer(r"printf\s*\(\s*", text):
                joined = ""
                at = call.end()
                while (found := literal.match(text, at)) is not None:
                    joined += found.group(1)
                    at = found.end()
                    while at < len(text) and text[at].isspace():
                        at += 1
                if "goal" not in joined:
                    continue
                line = conversion.sub("1", joined).replace("\\n", "")
                rows, _, _ = bench_table.parse(["=== " + name, line])
                if len(rows) != 1 or not rows[0].figures[0].met:
                    unread.append("%s: %s" % (name, joined))
        self.assertEqual(unread, [])


if __name__ == "__main__":
    unittest.main()
