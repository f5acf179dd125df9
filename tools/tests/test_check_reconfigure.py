#!/usr/bin/env python3
"""The reconfigure check on small CMake trees built in a temporary folder: a configure that
stamps the clock fails it, whether the tree was built or not, whatever the stamped file's name
and the stamp's resolution; one that does not passes."""
import os
import subprocess
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check_reconfigure.sh")


def stamped(name, layout):
    """A configure that writes the clock, in the strftime layout given, into generated/NAME."""
    return ('string(TIMESTAMP QC_TOY_STAMP "%s" UTC)\n' % layout +
            "file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/%s\n" % name +
            '     CONTENT "#define TOY_STAMP \\"${QC_TOY_STAMP}\\"\\n")\n')


# (stamped file, the stamp's layout): a header of any name, a stamp of any resolution
STAMPED = [
    ("Stamp.h", "%Y-%m-%d %H:%M:%S"),
    ("Stamp.inc", "%Y-%m-%d %H:%M:%S"),
    ("Stamp.hh", "%Y-%m-%d %H:%M:%S"),
    ("Stamp.h", "%Y-%m-%d %H:%M"),
    ("Stamp.h", "%Y-%m-%d"),
]
STEADY = """
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/Stamp.h CONTENT "#define TOY_STAMP \\"steady\\"\\n")
"""


class CheckReconfigureTest(unittest.TestCase):
    def tree(self, stamp, build, header="Stamp.h"):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        src = os.path.join(folder.name, "src")
        out = os.path.join(folder.name, "build")
        os.makedirs(src)
        with open(os.path.join(src, "CMakeLists.txt"), "w") as f:
            f.write("cmake_minimum_required(VERSION 3.16)\nproject(toy CXX)\n" + stamp +
                    "add_executable(toy main.cpp)\n"
                    "target_include_directories(toy PRIVATE ${CMAKE_BINARY_DIR}/generated)\n")
        with open(os.path.join(src, "main.cpp"), "w") as f:
            f.write('#include "%s"\n#include <cstdio>\nint main() { std::puts(TOY_STAMP); }\n' % header)
        subprocess.run(["cmake", "-S", src, "-B", out, "-G", "Ninja"], check=True, capture_output=True)
        if build:
            subprocess.run(["ninja", "-C", out], check=True, capture_output=True)
        return src, out

    def check(self, src, out):
        return subprocess.run(["bash", CHECK, src, out], capture_output=True, text=True)

    def test_a_stamping_configure_fails_built_or_not(self):
        for name, layout in STAMPED:
            for build in (True, False):
                with self.subTest(file=name, layout=layout, built=build):
                    result = self.check(*self.tree(stamped(name, layout), build, name))
                    self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                    self.assertIn(name, result.stderr)

    def test_a_steady_configure_passes_built_or_not(self):
        for build in (True, False):
            with self.subTest(built=build):
                result = self.check(*self.tree(STEADY, build))
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main()
