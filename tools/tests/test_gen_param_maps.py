#!/usr/bin/env python3
"""How the parameter map generator reads the unit model table."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import gen_param_maps  # noqa: E402

QL4 = '    {"QL4", UnitFamily::Quillet, 0xAF70, 0xAF72, 0, "ql4p", "*.ql4", 4, 6, false, "ql4.pdf"},'
BT4 = '    {"BT4", UnitFamily::Baltaro, 0xAF04, 0, 0, "bt4p", "*.btmarl", 0, 0, false, "bt4.pdf"}, // rack'


class UnitModelsTest(unittest.TestCase):
    def read(self, rows):
        with tempfile.NamedTemporaryFile("w", suffix=".h", delete=False) as header:
            header.write("// the models\ninline constexpr auto kUnitModels = std::to_array<UnitModel>({\n"
                         + "\n".join(rows) + "\n});\n\nconstexpr int kOther = 1;\n")
        self.addCleanup(os.unlink, header.name)
        return gen_param_maps.unit_models(header.name)

    def test_whole_rows_are_read_in_order(self):
        self.assertEqual(list(self.read([QL4, "", "    // the rack models", BT4]).items()), [
            ("QL4", ("Quillet", 0xAF70, 0xAF72)),
            ("BT4", ("Baltaro", 0xAF04, 0)),
        ])

    def test_a_row_split_over_lines_is_a_clear_error(self):
        # Split before the ids (once a traceback from a model left out), after them (once read
        # in part), and with the brace on a line of its own.
        for rows in ([QL4, '    {"BT4",', BT4[12:]],
                     [QL4, BT4[:45], "     " + BT4[45:]],
                     [QL4, "    {", "     " + BT4[5:]]):
            with self.subTest(rows=rows[1]):
                with self.assertRaises(SystemExit) as raised:
                    self.read(rows)
                self.assertIn(":4: the model row is not one whole line (keep each row of kUnitModels on one "
                              "line): " + rows[1].strip(), str(raised.exception.code))


if __name__ == "__main__":
    unittest.main()
