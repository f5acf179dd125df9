#!/usr/bin/env python3
"""The layering check on small source trees written into a temporary folder."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import check_layering  # noqa: E402


class CheckLayeringTest(unittest.TestCase):
    def setUp(self):
        self.rooms = check_layering.ROOMS
        self.libraries = check_layering.LIBRARIES
        check_layering.ROOMS = [["low"], ["mid", "mid2"], ["top"], ["top/sub"]]
        check_layering.LIBRARIES = [("lowlib", ["low"]), ("uilib", None), ("toplib", ["top/sub"])]
        self.folder = tempfile.TemporaryDirectory()

    def tearDown(self):
        check_layering.ROOMS = self.rooms
        check_layering.LIBRARIES = self.libraries
        self.folder.cleanup()

    def write(self, files):
        for path, includes in files.items():
            full = os.path.join(self.folder.name, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as out:
                out.write("".join(f'#include "{name}"\n' for name in includes))
        return check_layering.check(self.folder.name)[0]

    def test_downward_and_same_level_includes_pass(self):
        errors = self.write({
            "low/A.h": [],
            "mid/B.h": ["low/A.h", "mid2/C.h"],
            "mid2/C.h": ["mid/B.h"],  # the folders of one level are one room
            "top/sub/D.cpp": ["D.h", "top/E.h", "mid/B.h"],
            "top/sub/D.h": [],
            "top/E.h": ["other/Unknown.h"],  # another library's header
        })
        self.assertEqual(errors, [])

    def test_upward_include_closing_a_cycle_is_reported_with_its_steps(self):
        errors = self.write({
            "low/A.h": ["top/E.h"],
            "mid/B.h": ["low/A.h"],
            "top/E.h": ["mid/B.h"],
        })
        self.assertIn('low/A.h:1: includes "top/E.h" of the room top/, above low/', errors)
        self.assertIn('low/A.h:1: includes "top/E.h" of the library uilib, above lowlib', errors)
        self.assertIn("include cycle between rooms: low -> top -> mid+mid2 -> low", errors)
        self.assertIn('    top -> mid+mid2: top/E.h:1 includes "mid/B.h"', errors)

    def test_upward_include_without_a_way_back_is_no_cycle(self):
        errors = self.write({"low/A.h": [], "mid/B.h": ["top/sub/D.h"], "top/sub/D.h": ["top/E.h"], "top/E.h": []})
        self.assertEqual(errors, ['mid/B.h:1: includes "top/sub/D.h" of the room top/sub/, above mid/',
                                  'mid/B.h:1: includes "top/sub/D.h" of the library toplib, above uilib'])

    def test_file_outside_every_room_is_reported(self):
        errors = self.write({"stray/X.h": []})
        self.assertEqual(len(errors), 1)
        self.assertIn("stray/X.h: stands in no room", errors[0])


if __name__ == "__main__":
    unittest.main()
