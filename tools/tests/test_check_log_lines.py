#!/usr/bin/env python3
"""The check of the documents' quoted log lines on small trees: a quote of a line the shipped
log.conf does not log is a finding; one it logs, one a named log.conf line turns on and one the
document says is not logged are not."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check_log_lines.py")

CODE = """
void Start(double scale)
{
    TLOG("init", CLog::Notice, "Window scale " << scale << " (the display's)");
    TLOG("gui", CLog::Notice, "The desktop's settings changed (scale " << scale << "x)");
    CLog::Log("render", CLog::Debug, "Frame ", std::to_string(1) + " rendered with OpenGL");
}
"""


class CheckLogLinesTest(unittest.TestCase):
    def run_check(self, document, configuration="init notice\n"):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        for name, text in (("resources/log.conf", configuration), ("src/App.cpp", CODE),
                           ("docs/USING.md", document)):
            os.makedirs(os.path.dirname(os.path.join(folder.name, name)), exist_ok=True)
            with open(os.path.join(folder.name, name), "w", encoding="utf-8") as f:
                f.write(text)
        return subprocess.run([sys.executable, CHECK, folder.name], capture_output=True, text=True)

    def test_quoted_lines(self):
        cases = [
            ('The console logs its scale ("Window scale 2 (Xft.dpi)").\n', 0),
            ('It logs the change ("The desktop\'s settings changed (scale 2x)").\n', 1),
            ('With `render debug` in `log.conf` every frame is logged ("Frame N rendered with ...").\n', 0),
            ('Every frame is logged ("Frame N rendered with ...").\n', 1),
            ('It logs "Window scale 2 (Xft.dpi)"; at rest nothing logs "The desktop\'s settings changed".\n', 0),
        ]
        for document, status in cases:
            with self.subTest(document=document):
                result = self.run_check(document)
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)
        self.assertEqual(self.run_check(cases[1][0], "init notice\ngui notice\n").returncode, 0)

    def test_documents_without_a_log_line_fail(self):
        result = self.run_check("Nothing quoted here.\n")
        self.assertEqual(result.returncode, 1)
        self.assertIn("no quoted log line", result.stdout)


if __name__ == "__main__":
    unittest.main()
