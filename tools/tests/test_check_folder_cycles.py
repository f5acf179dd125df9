#!/usr/bin/env python3
"""The folder cycle check on small source trees written into a temporary folder."""
import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import check_folder_cycles  # noqa: E402


class CheckFolderCyclesTest(unittest.TestCase):
    def setUp(self):
        self.roots = check_folder_cycles.ROOTS
        self.allowed = check_folder_cycles.ALLOWED
        for parts in (check_folder_cycles.TEST_FOLDERS, check_folder_cycles.PRODUCT_FOLDERS,
                      check_folder_cycles.TEST_SOURCES):
            parts.clear()
        check_folder_cycles.ROOTS = ["lib/src", "app/src"]
        check_folder_cycles.ALLOWED = {}
        self.folder = tempfile.TemporaryDirectory()

    def tearDown(self):
        check_folder_cycles.ROOTS = self.roots
        check_folder_cycles.ALLOWED = self.allowed
        self.folder.cleanup()

    def write(self, files):
        for root in check_folder_cycles.ROOTS or []:
            os.makedirs(os.path.join(self.folder.name, root), exist_ok=True)
        for path, includes in files.items():
            full = os.path.join(self.folder.name, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as out:
                out.write("".join(f'#include "{name}"\n' for name in includes))
        return check_folder_cycles.check(self.folder.name)[0]

    def test_includes_downward_only_pass(self):
        findings = self.write({
            "lib/src/low/A.h": [],
            "lib/src/mid/B.h": ["low/A.h", "Other.h"],  # a header of no root is no edge
            "lib/src/mid/B.cpp": ["B.h"],  # beside the file
            "app/src/top/C.cpp": ["mid/B.h", "top/C.h"],  # from another root
            "app/src/top/C.h": [],
            "lib/tests/T.cpp": ["top/C.h"],  # a library's tests are not looked at
            "fuzz/F.cpp": ["top/C.h"],  # nor the tree's fuzz targets
        })
        self.assertEqual(findings, [])

    def test_cycle_across_roots_and_sources_is_reported_with_its_steps(self):
        files = {
            "lib/src/low/A.h": [],
            "lib/src/low/A.cpp": ["A.h", "top/C.h"],  # a source closes the cycle
            "lib/src/mid/B.h": ["low/A.h"],
            "app/src/top/C.h": ["mid/B.h"],
        }
        findings = self.write(files)
        self.assertEqual(findings, [
            "include cycle between 3 folders: app/src/top, lib/src/low, lib/src/mid",
            '    app/src/top -> lib/src/mid: app/src/top/C.h:1 includes "mid/B.h"',
            '    lib/src/mid -> lib/src/low: lib/src/mid/B.h:1 includes "low/A.h"',
            '    lib/src/low -> app/src/top: lib/src/low/A.cpp:2 includes "top/C.h"',
        ])
        # Allowed, the cycle passes; an allowed cycle that is gone is a finding of its own.
        check_folder_cycles.ALLOWED = {frozenset({"app/src/top", "lib/src/low", "lib/src/mid"}): "why"}
        self.assertEqual(self.write(files), [])
        check_folder_cycles.ALLOWED[frozenset({"lib/src/low", "lib/src/gone"})] = "why"
        findings = self.write(files)
        self.assertEqual(len(findings), 1)
        self.assertIn("the allowed cycle lib/src/gone, lib/src/low is gone", findings[0])

    def test_a_product_folder_named_like_a_test_part_is_checked(self):
        # Only at the top of the tree or of a library is "support" (or "tests", ...) a test part.
        check_folder_cycles.ROOTS = ["zorp/src"]
        findings = self.write({
            "zorp/src/Controller/support/Queue.h": ["View/Panel.h"],
            "zorp/src/View/Panel.h": [],
            "zorp/src/View/Panel.cpp": ["Controller/support/Queue.h"],
            "zorp/src/View/tests/PanelTest.cpp": ["View/Panel.h"],
            "zorp/src/Controller/Host.h": ["View/Panel.h"],
        })
        self.assertEqual(findings[:1], ["include cycle between 2 folders: zorp/src/Controller/support, zorp/src/View"])

    def test_cycle_inside_one_subtree_is_found(self):
        findings = self.write({
            "lib/src/room/A.h": ["room/inner/B.h"],
            "lib/src/room/inner/B.cpp": ["room/A.h"],
            "lib/src/room/inner/B.h": [],
        })
        self.assertEqual(findings[0], "include cycle between 2 folders: lib/src/room, lib/src/room/inner")

    def test_rooms_whose_sub_folders_include_each_other_are_a_cycle(self):
        # No two leaf folders include each other, but the rooms `actions` and `gui` do.
        findings = self.write({
            "lib/src/actions/Linker.cpp": ["gui/parameters/Controller.h"],
            "lib/src/actions/Pause.h": [],
            "lib/src/gui/parameters/Controller.h": [],
            "lib/src/gui/mixer/Channel.cpp": ["actions/Pause.h"],
        })
        self.assertEqual(findings, [
            "include cycle between 2 folders (cut to 1 under their roots): lib/src/actions, lib/src/gui",
            '    lib/src/actions -> lib/src/gui: lib/src/actions/Linker.cpp:1 includes "gui/parameters/Controller.h"',
            '    lib/src/gui -> lib/src/actions: lib/src/gui/mixer/Channel.cpp:1 includes "actions/Pause.h"',
        ])
        # The actions moved between the parameters and the mixer: no cycle at any depth.
        os.rename(os.path.join(self.folder.name, "lib/src/actions"), os.path.join(self.folder.name, "lib/src/gui/actions"))
        self.assertEqual(check_folder_cycles.check(self.folder.name)[0], [])

    def test_a_source_root_that_does_not_exist_is_a_finding(self):
        findings = self.write({"lib/src/low/A.h": [], "app/src/top/C.cpp": ["low/A.h"]})
        check_folder_cycles.ROOTS = ["lib/src", "app/src", "gone/src"]
        findings = check_folder_cycles.check(self.folder.name)[0]
        self.assertEqual(len(findings), 1)
        self.assertIn("the source root gone/src does not exist", findings[0])

    def build(self, text_files, commands, tests=()):
        """Writes files of the tree and the build's compile_commands.json (one entry per
        (file, include folders[, target]); paths relative to the tree) and its list of test
        targets."""
        for path, text in text_files.items():
            full = os.path.join(self.folder.name, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as out:
                out.write(text)
        entries = [{"directory": os.path.join(self.folder.name, "build"), "file": os.path.join(self.folder.name, path),
                    "command": "c++ " + " ".join(f"-I{os.path.join(self.folder.name, f)}" for f in folders)
                               + " -isystem /usr/include/outside"
                               + f" -o CMakeFiles/{target[0] if target else 'app'}.dir/{os.path.basename(path)}.o"
                               + " -c " + path}
                   for path, folders, *target in commands]
        os.makedirs(os.path.join(self.folder.name, "build"), exist_ok=True)
        with open(os.path.join(self.folder.name, "build/test_targets.txt"), "w", encoding="utf-8") as out:
            out.write("".join(f"{name}\n" for name in tests))
        with open(os.path.join(self.folder.name, "build/compile_commands.json"), "w", encoding="utf-8") as out:
            json.dump(entries, out)
        check_folder_cycles.ROOTS = None
        return check_folder_cycles.check(self.folder.name, os.path.join(self.folder.name, "build"))

    def test_roots_and_link_folders_come_from_the_compile_commands_and_angled_includes_count(self):
        os.makedirs(os.path.join(self.folder.name, "build/include"))
        os.symlink(os.path.join(self.folder.name, "layer"), os.path.join(self.folder.name, "build/include/layer"))
        files = {
            "lib/x11/Hints.h": '#include "layer/Sizes.h"\n',  # through the build's link folder
            "layer/Sizes.h": "",
            "layer/Sizes.cpp": "",
            "lib/src/low/A.h": "",
        }
        commands = [("layer/Sizes.cpp", ["lib/src", "lib/x11", "build/include"])]
        self.assertEqual(self.build(files, commands)[0], [])
        files["layer/Sizes.cpp"] = "#include <Hints.h>\n"
        self.assertEqual(self.build(files, commands)[0], [
            "include cycle between 2 folders: layer, lib/x11",
            '    layer -> lib/x11: layer/Sizes.cpp:1 includes "Hints.h"',
            '    lib/x11 -> layer: lib/x11/Hints.h:1 includes "layer/Sizes.h"',
        ])

    def test_a_cycle_through_a_library_whose_include_folder_a_variable_gives_fails(self):
        # The build files name the knobs' include folder only through a variable; the compiler
        # is given it all the same. The program's sources come in one unity batch, its tests in
        # one of a test target.
        batch = "build/app.dir/Unity/unity_0_cxx.cxx"
        test_batch = "build/app_tests.dir/Unity/unity_0_cxx.cxx"
        files = {
            "knobs/CMakeLists.txt": "set(KNOBS_INCLUDE ${CMAKE_CURRENT_SOURCE_DIR}/include)\n"
                                    "qc_add_library(knobs DIRS ${CMAKE_CURRENT_SOURCE_DIR}/src INCLUDE_DIRS ${KNOBS_INCLUDE})\n",
            "app/CMakeLists.txt": "qc_add_library(app DIRS ${CMAKE_CURRENT_SOURCE_DIR}/src\n"
                                  "    INCLUDE_DIRS ${CMAKE_CURRENT_SOURCE_DIR}/src)\n",
            "knobs/include/knobs/Knob.h": '#include "app/Window.h"\n',
            "knobs/src/Knob.cpp": '#include "knobs/Knob.h"\n',
            "app/src/app/Window.h": "",
            "app/src/app/Window.cpp": '#include "app/Window.h"\n',
            "app/tests/WindowTest.cpp": '#include "app/Window.h"\n',
            batch: f'#include "{os.path.join(self.folder.name, "app/src/app/Window.cpp")}"\n',
            test_batch: f'#include "{os.path.join(self.folder.name, "app/tests/WindowTest.cpp")}"\n',
        }
        commands = [(batch, ["app/src", "knobs/include"]), (test_batch, ["app/src", "knobs/include", "app/tests"], "app_tests"),
                    ("knobs/src/Knob.cpp", ["knobs/include"], "knobs")]
        findings, _, unwalked = self.build(files, commands, ["app_tests"])
        self.assertEqual((findings, unwalked), ([], ["app/tests/WindowTest.cpp"]))
        files["app/src/app/Window.h"] = '#include "knobs/Knob.h"\n'
        findings, _, unwalked = self.build(files, commands, ["app_tests"])
        self.assertEqual(findings, [
            "include cycle between 2 folders: app/src/app, knobs/include/knobs",
            '    app/src/app -> knobs/include/knobs: app/src/app/Window.h:1 includes "knobs/Knob.h"',
            '    knobs/include/knobs -> app/src/app: knobs/include/knobs/Knob.h:1 includes "app/Window.h"',
        ])
        # A source the build compiles where no walk reaches is told, not passed over.
        files["Top.cpp"] = ""
        findings = self.build(files, commands + [("Top.cpp", [])], ["app_tests"])[0]
        self.assertIn("the build compiles Top.cpp, which the check does not walk", findings)

    def test_test_parts_are_the_test_targets_whatever_their_folders_are_called(self):
        # A library's own "support" and "tests" folders are walked; the tests' folders, which
        # only the test targets compile in, whatever they are called, are not.
        files = {
            "basictools/Log.h": "",
            "basictools/Log.cpp": '#include "Log.h"\n',
            "basictools/math/Eval.h": '#include "support/Strings.h"\n',
            "basictools/math/Eval.cpp": '#include "math/Eval.h"\n',
            "basictools/support/Strings.h": "",
            "basictools/support/Strings.cpp": '#include "support/Strings.h"\n',
            "basictools/tests/EvalTest.cpp": '#include "math/Eval.h"\n',
            "basictools/tests/support/Main.cpp": '#include "math/Eval.h"\n',
            "basictools/checks/Fixture.h": '#include "math/Eval.h"\n',
            "basictools/checks/FixtureTest.cpp": '#include "checks/Fixture.h"\n',
        }
        commands = [("basictools/Log.cpp", ["basictools"], "basictools"),
                    ("basictools/math/Eval.cpp", ["basictools"], "basictools"),
                    ("basictools/support/Strings.cpp", ["basictools"], "basictools"),
                    ("basictools/tests/EvalTest.cpp", ["basictools", "basictools/tests/support"], "basictools_tests"),
                    ("basictools/tests/support/Main.cpp", ["basictools"], "qc_test_main"),
                    ("basictools/checks/FixtureTest.cpp", ["basictools"], "basictools_tests")]
        tests = ["basictools_tests", "qc_test_main"]
        findings, _, unwalked = self.build(files, commands, tests)
        self.assertEqual(findings, [])
        self.assertEqual(unwalked, ["basictools/checks/FixtureTest.cpp", "basictools/tests/EvalTest.cpp",
                                    "basictools/tests/support/Main.cpp"])
        # The library's support folder closes a cycle with its math folder: found, both ways.
        files["basictools/support/Strings.h"] = '#include "math/Eval.h"\n'
        findings = self.build(files, commands, tests)[0]
        self.assertEqual(findings[:3], [
            "include cycle between 2 folders: basictools/math, basictools/support",
            '    basictools/math -> basictools/support: basictools/math/Eval.h:1 includes "support/Strings.h"',
            '    basictools/support -> basictools/math: basictools/support/Strings.h:1 includes "math/Eval.h"',
        ])
        # A test folder that includes back is no cycle: the tests are not looked at.
        files["basictools/support/Strings.h"] = '#include "checks/Fixture.h"\n'
        files["basictools/checks/Fixture.h"] = '#include "support/Strings.h"\n'
        self.assertEqual(self.build(files, commands, tests)[0], [])

    def test_an_allowed_cycle_inside_a_new_one_is_not_called_gone(self):
        check_folder_cycles.ALLOWED = {frozenset({"lib/src/low", "lib/src/mid"}): "why"}
        files = {
            "lib/src/low/A.h": ["mid/B.h"],
            "lib/src/mid/B.h": ["low/A.h"],
            "app/src/top/C.h": [],
        }
        self.assertEqual(self.write(files), [])
        files["lib/src/mid/B.h"] = ["low/A.h", "top/C.h"]
        files["app/src/top/C.h"] = ["mid/B.h"]
        findings = self.write(files)
        self.assertEqual(findings[0], "include cycle between 3 folders: app/src/top, lib/src/low, lib/src/mid")
        self.assertFalse([f for f in findings if "is gone" in f], findings)
        self.assertIn("the allowed cycle lib/src/low, lib/src/mid is part of the cycle between "
                      "app/src/top, lib/src/low, lib/src/mid above", findings[-1])


if __name__ == "__main__":
    unittest.main()
