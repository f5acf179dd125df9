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
        self.folder_lists = check_layering.LIBRARY_FOLDER_LISTS
        check_layering.ROOMS = [["low"], ["mid", "mid2"], ["top"], ["top/sub"]]
        check_layering.LIBRARIES = [("lowlib", ["low"]), ("uilib", None), ("toplib", ["top/sub"])]
        self.folder = tempfile.TemporaryDirectory()

    def tearDown(self):
        check_layering.ROOMS = self.rooms
        check_layering.LIBRARIES = self.libraries
        check_layering.LIBRARY_FOLDER_LISTS = self.folder_lists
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

    def test_core_including_the_rest_is_reported_where_the_rooms_allow_it(self):
        # The rest lists a lower room and a part of the core's top room; it includes the core
        # freely, the core none of it, however high the including room stands.
        check_layering.LIBRARIES = [("lowlib", ["low"]), ("uilib", None), ("restlib", ["mid2", "top/rest"]),
                                    ("toplib", ["top/sub"])]
        errors = self.write({
            "low/A.h": [],
            "mid/B.h": ["low/A.h"],
            "mid2/C.h": ["mid/B.h", "low/A.h"],
            "top/E.h": ["mid/B.h", "mid2/C.h", "top/rest/R.h"],
            "top/rest/R.h": ["top/E.h", "mid2/C.h"],
            "top/rest/R.cpp": ["R.h"],
            "top/sub/D.h": ["top/rest/R.h"],
        })
        self.assertEqual(errors, ['top/E.h:2: includes "mid2/C.h" of the library restlib, above uilib',
                                  'top/E.h:3: includes "top/rest/R.h" of the library restlib, above uilib'])

    def test_library_folders_must_match_the_cmake_lists(self):
        check_layering.LIBRARIES = [("lowlib", ["low"]), ("uilib", None), ("restlib", ["mid2", "top/rest"])]
        check_layering.LIBRARY_FOLDER_LISTS = {"lowlib": "LOW_ROOMS", "restlib": "REST_ROOMS"}
        src = os.path.join(self.folder.name, "src")
        os.makedirs(os.path.join(src, "low"))
        with open(os.path.join(src, "low", "A.h"), "w", encoding="utf-8"):
            pass
        with open(os.path.join(self.folder.name, "CMakeLists.txt"), "w", encoding="utf-8") as cmake:
            cmake.write("set(LOW_ROOMS ${DIR}/src/low)\nset(REST_ROOMS ${DIR}/src/mid2)\n")
        errors = check_layering.check(src)[0]
        self.assertEqual(len(errors), 1)
        self.assertIn("REST_ROOMS holds ['mid2']", errors[0])
        self.assertIn("lists ['mid2', 'top/rest']", errors[0])

    def test_file_outside_every_room_is_reported(self):
        errors = self.write({"stray/X.h": []})
        self.assertEqual(len(errors), 1)
        self.assertIn("stray/X.h: stands in no room", errors[0])


if __name__ == "__main__":
    unittest.main()
