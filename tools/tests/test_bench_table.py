#!/usr/bin/env python3
"""The benchmark table written from a run's output: which lines become rows, their verdicts,
and the document's part between the markers replaced, the rest kept."""
import os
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


class BenchTableTest(unittest.TestCase):
    def test_rows_and_verdicts(self):
        rows = list(bench_table.rows(RUN.splitlines(True)))
        table = [(bench, what, shown, met) for bench, what, shown, _goal, met in rows]
        self.assertEqual(
            table,
            [
                ("bench_a", "list / floor", "2.39", "missed"),
                ("bench_a", "cached / plain", "0.91", ""),  # no goal printed: not judged
                ("bench_a", "PlaylistComponent::Rebuild / juce::TextButton rows", "4.55", "missed"),
                ("console_rest_cost", "console CPU with no unit", "0.0007 of a core", "met"),
                ("console_rest_cost", "console threads at rest on 15 cores", "9", "met"),
                ("bench_b", "rebuild of 100 bindings", "16.0 ms", "missed"),  # under is strict
                ("bench_b", "menu / plain", "1.40", "met"),
                ("bench_b", "tick", "3.1", ""),  # not a plain bound
            ],
        )

    def test_document_between_markers_replaced(self):
        with tempfile.TemporaryDirectory() as folder:
            log = os.path.join(folder, "run.log")
            doc = os.path.join(folder, "BENCHMARKS.md")
            with open(log, "w") as out:
                out.write(RUN)
            with open(doc, "w") as out:
                out.write("# Title\n\nbefore\n%s\n| old | row |\n%s\nafter\n" % (bench_table.BEGIN, bench_table.END))
            self.assertEqual(bench_table.main(["bench_table.py", log, doc]), 0)
            with open(doc) as written:
                text = written.read()
            self.assertTrue(text.startswith("# Title\n\nbefore\n" + bench_table.BEGIN + "\n"))
            self.assertTrue(text.endswith(bench_table.END + "\nafter\n"))
            self.assertNotIn("| old | row |", text)
            self.assertIn("Run of 2026-12-29 09:40 UTC on 15 cores.", text)
            self.assertIn("| bench_a | list / floor | 2.39 | at most 2.0 | missed |", text)
            self.assertIn("Goals met: 3; missed: 3", text)
            # Without markers the document is left alone and the call fails.
            with open(doc, "w") as out:
                out.write("no markers\n")
            self.assertEqual(bench_table.main(["bench_table.py", log, doc]), 1)
            with open(doc) as written:
                self.assertEqual(written.read(), "no markers\n")


if __name__ == "__main__":
    unittest.main()
