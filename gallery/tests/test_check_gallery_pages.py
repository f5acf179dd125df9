#!/usr/bin/env python3
"""The gallery's page check over stand-in readers: one that builds, one that never ends, and one
that ends while a process it started still holds its output."""
import os
import subprocess
import sys
import tempfile
import time
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_gallery_pages.py")

READERS = {
    "builds": "#!/bin/sh\nexit 0\n",
    "hangs": "#!/bin/sh\nexec sleep 3600\n",
    # The process it leaves behind writes its number where the test finds it.
    "leaves": "#!/bin/sh\nsleep 3600 &\necho $! > \"$(dirname \"$0\")/left\"\nexit 0\n",
}


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat", encoding="utf-8") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class CheckGalleryPagesTest(unittest.TestCase):
    def run_check(self, kind):
        folder = tempfile.mkdtemp()
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", folder]))
        reader = os.path.join(folder, "reader")
        with open(reader, "w", encoding="utf-8") as out:
            out.write(READERS[kind])
        os.chmod(reader, 0o755)
        pages = os.path.join(folder, "pages")
        os.makedirs(pages)
        open(os.path.join(pages, "meters2.xml"), "w", encoding="utf-8").close()
        run = subprocess.run([sys.executable, CHECK, reader, folder, pages], capture_output=True, text=True,
                             env={**os.environ, "QC_PAGE_READ_BOUND": "1"})
        return run, folder

    def test_each_reader_is_judged_by_how_it_ended(self):
        cases = [
            ("builds", 0, []),
            ("hangs", 1, ["meters2.xml: the reader exited with -1", "did not end within 1 s",
                          "where its threads waited:"]),
            ("leaves", 1, ["meters2.xml: the reader exited with -1", "the reader ended (status 0)",
                           "still held its output open"]),
        ]
        for kind, status, words in cases:
            with self.subTest(reader=kind):
                run, folder = self.run_check(kind)
                self.assertEqual(run.returncode, status, run.stderr)
                for word in words:
                    self.assertIn(word, run.stderr)
                if kind == "hangs":
                    # A thread's stack or state follows the words.
                    after = run.stderr.split("where its threads waited:")[1].strip().splitlines()
                    self.assertTrue(after and after[0].startswith(("Thread ", "#", "thread ")), run.stderr)
                if kind == "leaves":
                    with open(os.path.join(folder, "left"), encoding="utf-8") as left:
                        pid = int(left.read())
                    # What the reader left goes with it (a loaded machine may take a while to end it).
                    deadline = time.monotonic() + 60
                    while alive(pid) and time.monotonic() < deadline:
                        time.sleep(0.05)
                    self.assertFalse(alive(pid), "the process the reader left still runs")


if __name__ == "__main__":
    unittest.main()
