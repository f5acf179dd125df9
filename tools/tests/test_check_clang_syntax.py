#!/usr/bin/env python3
"""The clang check on a small library of a build folder of its own: a unity batch of two
sources, read each alone, with and without a precompiled prefix header, and a batch whose flags
include a header first, as the programs' shared precompiled header is given to them."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "..", "check_clang_syntax.py")
COMPILER = shutil.which("clang++-14")

# What a source of the batch may lean on: a using-directive the first leaves in force.
HEADER = "#pragma once\nnamespace shapes { struct Box { int side = 1; }; }\n"
FIRST = '#include "shapes.h"\nusing namespace shapes;\nint First() { return Box().side; }\n'
LEANING = "int Second() { return Box().side; }\n"
WHOLE = '#include "shapes.h"\nint Second() { return shapes::Box().side; }\n'
# A prefix header, and a source that sets a macro the prefix reads before it includes it: read
# with the prefix first it is refused, and read again without it.
PREFIX = "#pragma once\nstruct Base {};\n#ifdef WITH_EXTRA\ninline int Extra() { return 2; }\n#endif\n"
MACRO_FIRST = '#define WITH_EXTRA 1\n#include "prefix.h"\nint Third() { return Extra(); }\n'
# A header the flags include first, which brings the prefix as the programs' one brings JUCE's,
# and two sources that use it without an include of their own, as their build lets them.
FORCED = '#pragma once\n#include "prefix.h"\nstruct Forced : Base { int size = 3; };\n'
USES_FORCED = "int Uses%s() { return Forced().size; }\n"


@unittest.skipIf(COMPILER is None, "needs clang++-14")
class CheckClangSyntaxTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = self.folder.name
        self.source = os.path.join(self.root, "src")
        self.build = os.path.join(self.root, "build")
        os.makedirs(self.source)
        os.makedirs(os.path.join(self.build, "CMakeFiles/shapes.dir/Unity"))

    def tearDown(self):
        self.folder.cleanup()

    def write(self, path, text):
        with open(path, "w", encoding="utf-8") as out:
            out.write(text)

    def check(self, entries, prefix):
        """The check over the given compile commands, with prefix.h as its prefix or none."""
        self.write(os.path.join(self.build, "compile_commands.json"), json.dumps(entries))
        command = [sys.executable, CHECK]
        if prefix:
            command += ["--prefix", os.path.join(self.source, "prefix.h")]
        command += [COMPILER, self.build, self.root, "2", "shapes"]
        return subprocess.run(command, capture_output=True, text=True, check=False)

    def run_check(self, second, prefix=False):
        self.write(os.path.join(self.source, "shapes.h"), HEADER)
        self.write(os.path.join(self.source, "prefix.h"), PREFIX)
        self.write(os.path.join(self.source, "first.cpp"), FIRST)
        self.write(os.path.join(self.source, "second.cpp"), second)
        self.write(os.path.join(self.source, "third.cpp"), MACRO_FIRST)
        batch = os.path.join(self.build, "CMakeFiles/shapes.dir/Unity/unity_0_cxx.cxx")
        self.write(batch, '#include "%s/first.cpp"\n#include "%s/second.cpp"\n' % (self.source, self.source))
        entries = [{
            "directory": self.build,
            "command": "/usr/bin/c++ -I%s -std=c++20 -o CMakeFiles/shapes.dir/Unity/unity_0_cxx.cxx.o -c %s" %
                       (self.source, batch),
            "file": batch,
        }, {
            "directory": self.build,
            "command": "/usr/bin/c++ -I%s -std=c++20 -o CMakeFiles/shapes.dir/third.cpp.o -c %s" %
                       (self.source, os.path.join(self.source, "third.cpp")),
            "file": os.path.join(self.source, "third.cpp"),
        }]
        return self.check(entries, prefix)

    def run_forced(self, prefix, forced=FORCED):
        self.write(os.path.join(self.source, "prefix.h"), PREFIX)
        self.write(os.path.join(self.source, "forced.h"), forced)
        for name in ("one", "two"):
            self.write(os.path.join(self.source, name + ".cpp"), USES_FORCED % name.title())
        batch = os.path.join(self.build, "CMakeFiles/shapes.dir/Unity/unity_0_cxx.cxx")
        self.write(batch, '#include "%s/one.cpp"\n#include "%s/two.cpp"\n' % (self.source, self.source))
        entries = [{
            "directory": self.build,
            "command": "/usr/bin/c++ -I%s -std=c++20 -include %s/forced.h -o CMakeFiles/shapes.dir/Unity/unity_0_cxx.cxx.o "
                       "-c %s" % (self.source, self.source, batch),
            "file": batch,
        }]
        return self.check(entries, prefix)

    def test_sources_given_a_header_first_read_it_precompiled_with_or_without_the_prefix(self):
        for prefix in (False, True):
            with self.subTest(prefix=prefix):
                run = self.run_forced(prefix)
                self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                self.assertIn("2 of 2 sources accepted by %s (2 read with a precompiled prefix)" % COMPILER,
                              run.stdout)
        # The checks of a build share what they precompile; one made of a header changed since is
        # made again rather than refused, source by source.
        run = self.run_forced(True, FORCED.replace("int size = 3;", "int size = 3;\n    int depth = 4;"))
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("(2 read with a precompiled prefix)", run.stdout)
        self.assertTrue(os.listdir(os.path.join(self.build, "Testing", "clang-syntax-prefixes")))

    def test_a_source_leaning_on_its_batch_is_refused_with_or_without_the_prefix(self):
        for prefix in (False, True):
            with self.subTest(prefix=prefix):
                run = self.run_check(LEANING, prefix)
                self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
                self.assertIn("second.cpp: refused", run.stderr)
                self.assertNotIn("first.cpp: refused", run.stderr)
                self.assertIn("2 of 3 sources accepted", run.stdout)

    def test_whole_sources_pass_and_a_macro_set_before_the_prefix_is_read_again_without_it(self):
        for prefix in (False, True):
            with self.subTest(prefix=prefix):
                run = self.run_check(WHOLE, prefix)
                self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                self.assertIn("3 of 3 sources accepted", run.stdout)


if __name__ == "__main__":
    unittest.main()
