#!/usr/bin/env python3
"""The listing of headers named after none of their classes, on a small tree written into a
temporary folder."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import list_class_file_names  # noqa: E402

HEADERS = {
    # listed: the only class is named otherwise (base list on the next line)
    "src/State/BT4StateController.h": "namespace N\n{\nclass Baltaro4StateController\n    : public Base\n{\n};\n}\n",
    # listed, with every class it defines
    "src/Groups.h": "struct Point\n{\n};\ntemplate <class T>\nclass Store final\n{\n};\n",
    # not listed: one of its classes has the file's name
    "src/Widget.h": "struct WidgetRow\n{\n};\nclass Widget : public A, public B\n{\n};\n",
    # not listed: declarations only, free functions, a member class defined apart, a specialisation
    "src/Names.h": "class Widget;\nstruct Row;\nint Count();\n",
    "src/WidgetSignals.h": "struct Widget::Signals\n{\n};\n",
    "src/PackFile.h": "template <>\nclass JsonFile<Pack>\n{\n};\n",
    # not listed: nested classes are not at namespace level
    "src/Outer.h": "class Outer\n{\n    class Inner\n    {\n    };\n};\n",
    # not read: test folders
    "src/tests/Fixture.h": "class SomethingElse\n{\n};\n",
}


class ListClassFileNamesTest(unittest.TestCase):
    def test_lists_exactly_the_headers_named_after_none_of_their_classes(self):
        with tempfile.TemporaryDirectory() as folder:
            for path, text in HEADERS.items():
                full = os.path.join(folder, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w", encoding="utf-8") as out:
                    out.write(text)
            found = dict(list_class_file_names.mismatches(folder))
        self.assertEqual(found, {
            os.path.join("src", "Groups.h"): ["Point", "Store"],
            os.path.join("src", "State", "BT4StateController.h"): ["Baltaro4StateController"],
        })


if __name__ == "__main__":
    unittest.main()
