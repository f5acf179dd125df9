#!/usr/bin/env python3
"""The folder cycle check on small source trees written into a temporary folder."""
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
            "lib/src/low/tests/T.cpp": ["top/C.h"],  # tests are not looked at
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

    def test_roots_come_from_the_build_files_and_angled_includes_count(self):
        check_folder_cycles.ROOTS = None
        build = {
            "lib/CMakeLists.txt": "qc_add_library(lib DIRS ${CMAKE_CURRENT_SOURCE_DIR}/src\n"
                                  "    INCLUDE_DIRS ${CMAKE_CURRENT_SOURCE_DIR}/src)\n",
            # a second root of the same library, and a layer reached through a link folder
            "lib/x11/CMakeLists.txt": "qc_add_library(x11 DIRS ${CMAKE_CURRENT_SOURCE_DIR}\n"
                                      "    INCLUDE_DIRS ${CMAKE_CURRENT_SOURCE_DIR})\n",
            "layer/CMakeLists.txt": "set(INC ${CMAKE_CURRENT_BINARY_DIR}/include)\n"
                                    "file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${INC}/layer SYMBOLIC)\n"
                                    "qc_add_library(layer DIRS ${CMAKE_CURRENT_SOURCE_DIR} INCLUDE_DIRS ${INC})\n",
        }
        for path, text in build.items():
            os.makedirs(os.path.dirname(os.path.join(self.folder.name, path)), exist_ok=True)
            with open(os.path.join(self.folder.name, path), "w", encoding="utf-8") as out:
                out.write(text)
        files = {
            "lib/x11/Hints.h": ["layer/Sizes.h"],
            "layer/Sizes.h": [],
            "lib/src/low/A.h": [],
        }
        self.assertEqual(self.write(files), [])
        with open(os.path.join(self.folder.name, "layer/Sizes.cpp"), "w", encoding="utf-8") as out:
            out.write("#include <Hints.h>\n")
        self.assertEqual(check_folder_cycles.check(self.folder.name)[0], [
            "include cycle between 2 folders: layer, lib/x11",
            '    layer -> lib/x11: layer/Sizes.cpp:1 includes "Hints.h"',
            '    lib/x11 -> layer: lib/x11/Hints.h:1 includes "layer/Sizes.h"',
        ])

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
