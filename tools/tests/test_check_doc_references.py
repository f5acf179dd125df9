#!/usr/bin/env python3
"""The documents' reference check on a small tree written into a temporary folder."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import check_doc_references  # noqa: E402

TREE = {
    "CMakeLists.txt": "",
    "lib/CMakeLists.txt": "qc_add_library(lib DIRS x INCLUDE_DIRS ${CMAKE_CURRENT_SOURCE_DIR}/src)\n",
    "lib/src/core/view/View.h": "class View { void Paint(); };\n",
    "lib/src/core/widgets/meters/Meter.h": "struct Meter {};\n",
    "app/src/gui/view/AppView.cpp": "void AppView::Show() { ShowWindow(); }\n",
    "app/src/gui/actions/Pause.h": "",
}


class CheckDocReferencesTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.modules = check_doc_references.JUCE_MODULES
        check_doc_references.JUCE_MODULES = os.path.join(self.folder.name, "no-juce")

    def tearDown(self):
        check_doc_references.JUCE_MODULES = self.modules
        self.folder.cleanup()

    def check(self, documents):
        for path, text in {**TREE, **documents}.items():
            full = os.path.join(self.folder.name, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as out:
                out.write(text)
        # Not a git checkout: the files on disk are the tree.
        return [f.split(": ", 1)[1] for f in check_doc_references.check(self.folder.name)]

    def test_what_resolves_passes(self):
        self.assertEqual(self.check({
            "docs/A.md": "# A\n\n"
                         "`lib/src/core/view/View.h`, `core/view/` (from an include folder), the pair\n"
                         "`app/src/gui/view/AppView`, `View.h` alone, `View::Paint`, `AppView::Show()`,\n"
                         "commands and words left alone: `ctest -R x`, `softbar`, `/usr/share/x`,\n"
                         "`build/bin/x`, `devices/<model>/gui.xml`, `channels/SERIAL.json`.\n",
            "app/README.md": "# app\n\n## `src/gui/`\n\n- `view/` and `actions/`: read from the heading's folder.\n",
        }), [])

    def test_stale_names_are_found(self):
        cases = [
            # a folder's README reads paths from itself and its heading, not from another library
            ("app/README.md", "# app\n\n## `src/gui/`\n\n- `core/view/`: the views.\n",
             "`core/view/` is no file or folder of the tree"),
            ("docs/A.md", "# A\n\nThe class `lib/src/widgets/meters/Meter.h`.\n",
             "`lib/src/widgets/meters/Meter.h` is no file or folder of the tree"),
            ("docs/A.md", "# A\n\nCalled through `View::Repaint`.\n", "`View::Repaint` is named in no source"),
            ("docs/A.md", "# A\n\nAdd `QC_GONE_ROOMS`.\n", "`QC_GONE_ROOMS` is named in no source"),
            ("docs/A.md", '# A\n\n```cpp\n#include "widgets/meters/Meter.h"\n```\n',
             'the sample includes "widgets/meters/Meter.h", which no source root holds'),
            ("docs/A.md", "# A\n\n```xml\n<rootnode>\n  <core/actions/>\n</rootnode>\n```\n",
             "the XML sample is not well-formed: not well-formed (invalid token): line 2, column 8"),
            # a made-up name must still go in a folder of the tree
            ("docs/A.md", "# A\n\n<!-- made up: Lamp.h -->\n\nAdd `lib/src/widgets/meters/Lamp.h`.\n",
             "`lib/src/widgets/meters/Lamp.h` goes in `lib/src/widgets/meters`, which is no folder of the tree"),
            ("docs/A.md", '# A\n\n<!-- made up: Lamp.h -->\n\n```cpp\n#include "widgets/meters/Lamp.h"\n```\n',
             'the sample includes "widgets/meters/Lamp.h", which no source root holds'),
        ]
        for document, text, finding in cases:
            with self.subTest(finding=finding):
                self.assertEqual(self.check({document: text}), [finding])
                os.remove(os.path.join(self.folder.name, document))

    def test_declared_names_pass(self):
        self.assertEqual(self.check({
            "docs/A.md": "# A\n\n<!-- not in the tree: presets.db, malloc_consolidate -->\n"
                         "<!-- made up: Lamp.h, LampTest.cpp, lib/src/core/lamps -->\n\n"
                         "Written at run time: `presets.db`; the profile's `malloc_consolidate`.\n"
                         "Add `lib/src/core/widgets/meters/Lamp.h` and `lib/src/core/lamps/Big.h`.\n"
                         '```cpp\n#include "core/widgets/meters/Lamp.h"\n```\n',
        }), [])


if __name__ == "__main__":
    unittest.main()
