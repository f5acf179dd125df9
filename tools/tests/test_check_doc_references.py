#!/usr/bin/env python3
"""The documents' reference check on a small tree written into a temporary folder."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import check_doc_references  # noqa: E402

REPOSITORY = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
# The build whose description readers build the samples (CTest gives it).
BUILD = os.environ.get("QC_BINARY_DIR", "")

TREE = {
    "CMakeLists.txt": 'option(QC_FAST "fast builds" ON)\nset(QC_NUMBER 1122 CACHE STRING "the build number")\n',
    # a script's own argument default, and an enumeration of exit statuses (one value implicit)
    "tools/soak.py": "import sys\nminutes = float(sys.argv[2]) if len(sys.argv) > 2 else 15.0\n",
    "app/src/Codes.h": "namespace Codes\n{\nenum : int\n{\n    Done = 0,\n    Failed, // 1\n    Usage = 2,\n};\n}\n",
    "scripts/build": 'JOBS="${QC_JOBS:-1}"\ncase "$1" in --fresh) rm -rf build ;; esac\n',
    # a program of the build and its options; an option only a test names is none
    "app/CMakeLists.txt": "add_executable(app-console program/Main.cpp)\n",
    "app/program/Main.cpp": 'int main() { const char* options[] = {"--serial", "--preset-save", "--get", "--set", "--toggle"}; return 0; }\n',
    "app/tests/CommandTest.cpp": 'const char* gone = "--preset-gone";\n',
    # the strings a reader looks up (in a folder whose name starts with "build", not build output)
    "lib/src/core/builder/Tags.cpp": 'const char* kTags[] = {"rootnode", "knob", "title", "param"};\n',
    "resources/devices/X/param.xml": '<param name="Mute_0" valtype="value"/>\n<param name="Sample Rate"/>\n',
    "lib/src/core/view/Panel.h": '#include "core/view/View.h"\n// Message thread.\nclass Panel : public View { public: void Open(); };\n',
    "lib/src/core/view/Panel.cpp": '#include "core/view/Panel.h"\nvoid Panel::Open() { Paint(); }\n',
    "lib/CMakeLists.txt": "qc_add_library(lib DIRS x INCLUDE_DIRS ${CMAKE_CURRENT_SOURCE_DIR}/src)\n",
    "lib/src/core/view/View.h": "// Threads: the message thread.\nclass View { public: void Paint(); void RepaintAll(); };\n",
    "lib/src/core/widgets/meters/Meter.h": "// Any thread.\nstruct Meter {};\n",
    "lib/src/core/widgets/meters/PeakMeter.h": "// Any thread.\nstruct PeakMeter {};\n",
    "app/src/gui/view/AppView.cpp": 'void AppView::Show() { ShowWindow(); TLOG("init", CLog::Notice, "shown"); }\n',
    "app/src/gui/actions/Pause.h": "",
    # a name other files still carry is no program of the build
    "packaging/app.desktop": "Exec=app-viewer\n",
    # a script a recipe's Python step goes into
    "tools/gen.py": "def switch(name):\n    return name\n\n\ndef params():\n    found = []\n"
                    "    found.append(switch(\"A\"))\n    return found\n",
    # a key a reader reads, the default the code gives it
    "sim/Reader.cpp": 'void Read(S& s, const J& root) { s.seed = ToU32(root["seed"], "seed"); }\n',
    "sim/Scenario.h": "// Threads: a value.\nstruct S\n{\n    unsigned seed = 1;\n};\n",
    # the manual page of the program
    "packaging/man/app-console.1": ".TH APP-CONSOLE 1\n.SH OPTIONS\n.B \\-\\-serial\n.SH EXIT STATUS\n"
                                   '.\\" codes of: Codes\n0 when done; 1 when it failed; 2 for a wrong line.\n'
                                   ".SH SEE ALSO\n.BR app-console (1)\n",
}


class CheckDocReferencesTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.modules = check_doc_references.JUCE_MODULES
        check_doc_references.JUCE_MODULES = os.path.join(self.folder.name, "no-juce")

    def tearDown(self):
        check_doc_references.JUCE_MODULES = self.modules
        self.folder.cleanup()

    def write(self, files):
        for path, text in files.items():
            full = os.path.join(self.folder.name, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as out:
                out.write(text)

    def check(self, documents, build=None):
        self.write({**TREE, **documents})
        # Not a git checkout: the files on disk are the tree.
        return [f.split(": ", 1)[1] for f in check_doc_references.check(self.folder.name, build)]

    def test_what_resolves_passes(self):
        self.assertEqual(self.check({
            "docs/A.md": "# A\n\n"
                         "`lib/src/core/view/View.h`, `core/view/` (from an include folder), the pair\n"
                         "`app/src/gui/view/AppView`, `View.h` alone, `View::Paint`, `AppView::Show()`,\n"
                         "commands and words left alone: `ctest -R x`, `softbar`, `knob`, `/usr/share/x`,\n"
                         "`build/bin/x`, `devices/<model>/gui.xml`, `channels/SERIAL.json`.\n"
                         "Links: [B](B.md), [the view](../lib/src/core/view/View.h#L1), [top](/lib/src/),\n"
                         "[up](..), [web](https://example.org/x.md), [here](#a), `[code](gone.md)`,\n"
                         "[B's heading](B.md#b), [C's](/docs/C.md#c).\n\n"
                         "Regenerate with `python3 tools/gen.py`; a default: | `seed` | 1 |.\n\n"
                         "| Key | Default |\n|---|---|\n| `seed` | 1 |\n\n"
                         '<!-- sample into: tools/gen.py after: switch("A") -->\n'
                         '```python\nfound.append(switch("B"))\n```\n\n'
                         "Printed:\n\n```\nQL4X240117 <plugged>\n```\n\n"
                         "[view]: ../lib/src/core/view/View.h\n\n"
                         "Options: `--serial SERIAL`, `--preset-save=FILE`, `app-console --serial X`,\n"
                         "`scripts/build --fresh`, `ctest --output-on-failure` (not a program of the tree).\n\n"
                         "The log says so (category `init`).\n\n"
                         "    app-console --toggle Mute_0\n"
                         "    app-console --set \"Sample Rate=48000\" --get NAME --set=Mute_0+=1\n"
                         "    app-console: Mute_1 was not written (what the program prints)\n\n"
                         'A scenario: `{"devices": [{"model": "QL4"}]}`; an initializer: `{"Mute_0", 1.f}`.\n\n'
                         '```json\n{"devices": [{"model": "QL4", "state": {"WORD": 1}}]}\n```\n\n'
                         "<!-- made up: lamp -->\n\n"
                         '```xml\n<rootnode>\n  <knob title="Gain" param="Mute_0"/>\n  <lamp title="Peak"/>\n</rootnode>\n```\n',
            "app/README.md": "# app\n\n## `src/gui/`\n\n- `view/` and `actions/`: read from the heading's folder.\n",
            "docs/C.md": "# C\n\n"
                         "- `-DQC_NUMBER=N` sets the number (1122 by default); `tools/soak.py BUILD [minutes]`\n"
                         "  soaks (15 minutes\n  by default); `QC_JOBS` bounds the jobs (default: 1).\n\n"
                         "<!-- codes of: Codes -->\n\n| status | meaning |\n|---|---|\n| 0 | done |\n"
                         "| 1 | failed |\n| 2 | a wrong line |\n\nA wrong line ends with exit status 2.\n",
            "docs/B.md": "# B\n\n"
                         "A base's member through the class: `Panel::Paint`; `Panel::Open` (calls `View::Paint`);\n"
                         "given with its files: `Panel::Open`, `View::Paint` (`lib/src/core/view/Panel.h`, `core/view/View.h`),\n"
                         "`Panel::Open` in `lib/src/core/view/Panel.cpp`.\n"
                         "Build with `QC_JOBS=2 scripts/build -DQC_FAST=ON -DCMAKE_BUILD_TYPE=Debug`.\n\n"
                         "<!-- made up: Lamp, Lamp.h -->\n"
                         '<!-- sample preamble: #include "core/view/Panel.h" -->\n\n'
                         "```cpp\nclass Lamp : public Panel {};\n```\n\n"
                         "<!-- sample inside: inline void Light(Lamp& lamp) { @@ } -->\n"
                         "```cpp\n    lamp.Open();\n```\n\n"
                         '```cpp\n#include "core/view/Lamp.h"\ninline Lamp* Made() { return nullptr; }\n```\n',
        }), [])

    def test_stale_names_are_found(self):
        cases = [
            # a folder's README reads paths from itself and its heading, not from another library
            ("app/README.md", "# app\n\n## `src/gui/`\n\n- `core/view/`: the views.\n",
             "`core/view/` is no file or folder of the tree"),
            ("docs/A.md", "# A\n\nThe class `lib/src/widgets/meters/Meter.h`.\n",
             "`lib/src/widgets/meters/Meter.h` is no file or folder of the tree"),
            ("docs/A.md", "# A\n\nCalled through `View::Redraw`.\n", "`View::Redraw` is no member of `View`"),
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
            # each part a word somewhere is not enough: the member is the class's own or a base's
            ("docs/A.md", "# A\n\nOpened by `View::Open`.\n", "`View::Open` is no member of `View`"),
            # a name given with its file, a call given with its member
            ("docs/A.md", "# A\n\n`Panel::Open` in `lib/src/core/view/View.h`.\n",
             "`Panel::Open` is not in `lib/src/core/view/View.h`"),
            ("docs/A.md", "# A\n\n| row | `View::Paint`, `Panel::Open` (`core/view/View.h`) |\n",
             "`Panel::Open` is not in `core/view/View.h`"),
            ("docs/A.md", "# A\n\n`Panel::Open` (through `RepaintAll`).\n",
             "`RepaintAll` is not in the declaration or definition of `Panel::Open`"),
            # links are read from the document's folder
            ("docs/A.md", "# A\n\nSee [the view](lib/src/core/view/View.h).\n",
             "the link to `lib/src/core/view/View.h` leads to `docs/lib/src/core/view/View.h`, which is no file "
             "or folder of the tree"),
            ("docs/A.md", "# A\n\n![Panel](../docs/panel.png \"The panel\")\n",
             "the link to `../docs/panel.png` leads to `docs/panel.png`, which is no file or folder of the tree"),
            ("docs/A.md", "# A\n\nSee [B][b].\n\n[b]: B.md\n",
             "the link to `B.md` leads to `docs/B.md`, which is no file or folder of the tree"),
            # commands of a recipe
            ("docs/A.md", "# A\n\n```sh\nscripts/build -DQC_SLOW=ON\n```\n",
             "`-DQC_SLOW` is no option or cache variable of the build"),
            ("docs/A.md", "# A\n\nRun `QC_JOBS=2 scripts/gone build`.\n", "`scripts/gone` is no script of the tree"),
            # long options: of any program, of the program named, of the script named
            ("docs/A.md", "# A\n\nSave with `--preset-store FILE`.\n",
             "`--preset-store` is no option of any program of the tree"),
            ("docs/A.md", "# A\n\nSave with `--preset-gone`.\n", "`--preset-gone` is no option of any program of the tree"),
            ("docs/A.md", "# A\n\nRun `app-console --serail X`.\n", "`--serail` is no option of `app-console`"),
            ("docs/A.md", "# A\n\n```sh\nscripts/build --serial X\n```\n", "`--serial` is no option of `scripts/build`"),
            ("docs/A.md", "# A\n\nLogged in category `start`.\n", "`start` is no log category of the programs"),
            # an XML sample's tags and attributes are ones the programs read
            ("docs/A.md", '# A\n\n```xml\n<rootnode><knobs title="Gain"/></rootnode>\n```\n',
             "the XML sample's `knobs` is no tag or attribute the programs read"),
            ("docs/A.md", '# A\n\n```xml\n<knob titel="Gain"/>\n```\n',
             "the XML sample's `titel` is no tag or attribute the programs read"),
            # a program is one the tree builds or runs, in a span and a shell sample
            ("docs/A.md", "# A\n\nRun `app-consol --serial X`.\n", "`app-consol` is named in no file of the tree"),
            ("docs/A.md", "# A\n\n```sh\nxvfb-runner scripts/build\n```\n", "`xvfb-runner` is named in no file of the tree"),
            ("docs/A.md", "# A\n\nRun:\n\n    app-consol --toggle Mute_0\n", "`app-consol` is named in no file of the tree"),
            # JSON samples parse, in a fence and in a span
            ("docs/A.md", '# A\n\n```json\n{"devices": [{"model": "QL4"},]}\n```\n',
             "the JSON sample does not parse: Expecting value: line 1 column 31 (char 30)"),
            ("docs/A.md", '# A\n\nThe scenario `{"model": QL4}`.\n',
             'the JSON sample `{"model": QL4}` does not parse: Expecting value: line 1 column 11 (char 10)'),
            # an indented block that starts with a program of the build is a command; the
            # parameters a unit command names are the maps'
            ("docs/A.md", "# A\n\nRun:\n\n    app-console --toggle Mute_1\n",
             "`Mute_1` (in `--toggle`) is no parameter of the maps under `resources/`"),
            ("docs/A.md", "# A\n\nRun:\n\n    scripts/build --serial\n", "`--serial` is no option of `scripts/build`"),
            ("docs/A.md", "# A\n\nRun `app-console --set=Rate=1`.\n",
             "`Rate` (in `--set`) is no parameter of the maps under `resources/`"),
            # the variables a command sets, in a span, a command span and a shell sample
            ("docs/A.md", "# A\n\nSet `QC_RENDER=opengl`.\n", "`QC_RENDER` (set in `QC_RENDER=opengl`) is named in no source"),
            ("docs/A.md", "# A\n\nRun `QC_JOB=2 scripts/build`.\n", "`QC_JOB` (set in `QC_JOB=2`) is named in no source"),
            ("docs/A.md", "# A\n\n```sh\nQC_JOBS=2 QC_FASTER=1 scripts/build\n```\n",
             "`QC_FASTER` (set in `QC_FASTER=1`) is named in no source"),
            # a default stated is the one the nearest span with a default gives: a cache
            # variable, a script's own argument, a variable a script defaults
            ("docs/A.md", "# A\n\n`-DQC_NUMBER=N` sets it beside `QC_FAST` (1123 by default).\n",
             "`1123` is stated as the default of `-DQC_NUMBER=N`, which gives `1122`"),
            ("docs/A.md", "# A\n\n- `tools/soak.py BUILD [minutes]` soaks `app/` (20 minutes\n  by default).\n",
             "`20` is stated as the default of `tools/soak.py BUILD [minutes]`, which gives `15.0`"),
            ("docs/A.md", "# A\n\n`QC_JOBS` bounds the jobs (default: 2).\n",
             "`2` is stated as the default of `QC_JOBS`, which gives `1`"),
            # a table of exit statuses lists exactly its enumeration's values, and the statuses
            # the document names are the table's
            ("docs/A.md", "# A\n\n<!-- codes of: Codes -->\n\n| status | meaning |\n|---|---|\n| 0 | done |\n"
             "| 1 | failed |\n| 2 | usage |\n| 3 | gone |\n",
             "the table of `Codes` lists 3, which is none of its values"),
            ("docs/A.md", "# A\n\n<!-- codes of: Codes -->\n\n| status | meaning |\n|---|---|\n| 0 | done |\n"
             "| 2 | usage |\n", "the table of `Codes` lacks its value 1"),
            ("docs/A.md", "# A\n\n<!-- codes of: Codes -->\n\n| status | meaning |\n|---|---|\n| 0 | done |\n"
             "| 1 | failed |\n| 2 | usage |\n\nA unit that is not there: exit status 3.\n",
             "status 3 is in no table of exit statuses of the document"),
            ("docs/A.md", "# A\n\n<!-- codes of: Statuses -->\n\n| status | meaning |\n|---|---|\n| 0 | done |\n",
             "`Statuses` (its codes listed below) is no enumeration of the sources"),
            # a link's fragment is a heading of the document it leads to
            ("docs/A.md", "# A\n\n## The lists\n\nSee [the list](#the-list) and [the lists](A.md#the-lists).\n",
             "the link to `#the-list` names `#the-list`, which is no heading of `docs/A.md`"),
            # a fence that holds XML says so, or nothing reads it as XML
            ("docs/A.md", '# A\n\n```\n<rootnode><knob titel="Gain"/></rootnode>\n```\n',
             "the sample is XML, but its fence says no language, so it is not read as XML"),
            # a recipe's Python step, read in the script where it goes; the script a command runs
            ("docs/A.md", '# A\n\n<!-- sample into: tools/gen.py after: switch("A") -->\n'
             '```python\nfound.append(swich("B"))\n```\n',
             "the Python sample uses `swich`, which `tools/gen.py` does not define where the step goes"),
            ("docs/A.md", "# A\n\nRun `python3 tools/gen_maps.py`.\n", "`tools/gen_maps.py` is no script of the tree"),
            # a name other files still carry, of the build's programs' family, is no program
            ("docs/A.md", "# A\n\nRun `app-viewer --serial X`.\n", "`app-viewer` is no program of the build"),
            # a table's Default column states what the code gives the key
            ("docs/A.md", "# A\n\n| Key | Default | Meaning |\n|---|---|---|\n| `seed` | 2 | the meters' seed |\n",
             "`2` is stated as the default of `seed`, which the code gives 1"),
            # a manual page: its options, the pages it refers to, its exit statuses
            ("packaging/man/app-console.1", ".TH APP-CONSOLE 1\n.SH OPTIONS\n.B \\-\\-serail\n",
             "the page names `--serail`, which is no option of `app-console`"),
            ("packaging/man/app-console.1", ".TH APP-CONSOLE 1\n.SH SEE ALSO\n.BR app-gone (1)\n",
             "the page refers to the page `app-gone(1)`, which is no page of the tree"),
            ("packaging/man/app-console.1", '.TH APP-CONSOLE 1\n.SH EXIT STATUS\n.\\" codes of: Codes\n'
             "0 when done; 1 when it failed; 2 for a wrong line; 3 for a gone one.\n",
             "the page states exit status 3, which `app-console` does not return"),
            ("packaging/man/app-console.1", '.TH APP-CONSOLE 1\n.SH EXIT STATUS\n.\\" codes of: Codes\n'
             "0 when done; 1 when it failed.\n", "the page lacks exit status 2, which `app-console` returns"),
            ("packaging/man/app-console.1", '.TH APP-CONSOLE 1\n.SH EXIT STATUS\n0 when done; 1 when it failed.\n',
             "the page states exit status 1, which `app-console` does not return"),
            # a header that declares a class names its thread, or a document lists it as not yet
            ("lib/src/core/view/Lamp.h", "#pragma once\n// A lamp.\nclass Lamp\n{\n};\n",
             "declares a class but names no thread it runs on or is called from"),
            ("docs/A.md", "# A\n\n<!-- threads not named: lib/src/core/view/View.h -->\n",
             "lists `lib/src/core/view/View.h` as not naming its thread, which it names"),
        ]
        for document, text, finding in cases:
            with self.subTest(finding=finding):
                self.assertEqual(self.check({document: text}), [finding])
                os.remove(os.path.join(self.folder.name, document))

    def test_a_manual_page_names_what_the_programs_usage_lists(self):
        build = os.path.join(self.folder.name, "out")
        os.makedirs(os.path.join(build, "bin"))
        usage = os.path.join(build, "bin", "app-console")
        with open(usage, "w", encoding="utf-8") as out:
            out.write("#!/bin/sh\necho 'usage: app-console --serial SERIAL [--json] --set NAME=VALUE|NAME+=STEP'\n")
        os.chmod(usage, 0o755)
        self.assertEqual(self.check({}, build),
                         ["the page lacks `--json`, which `app-console --help` lists",
                          "the page lacks `--set`, which `app-console --help` lists",
                          "the page lacks `NAME+=STEP`, which `app-console --help` lists",
                          "the page lacks `NAME=VALUE`, which `app-console --help` lists"])

    def test_a_class_renamed_in_a_file_that_keeps_its_name_is_found(self):
        self.assertEqual(self.check({"lib/src/core/widgets/meters/PeakMeter.h": "// Any thread.\nstruct PeakGauge {};\n",
                                     "app/src/gui/actions/Pause.h": '#include "core/widgets/meters/PeakMeter.h"\n',
                                     "docs/A.md": "# A\n\nThe `PeakMeter` meters.\n"}),
                         ["`PeakMeter` is named in no source"])

    def test_samples_compile_in_order(self):
        findings = self.check({"docs/A.md": "# A\n\n"
                               '<!-- sample preamble: #include "core/view/Panel.h" -->\n\n'
                               "```cpp\ninline void Show(Panel& panel) { panel.Open(); }\n```\n\n"
                               "<!-- sample inside: namespace Gone { @@ } -->\n"
                               "```cpp\ninline Pane* Hidden() { return nullptr; }\n```\n\n"
                               "```cpp\ninline void Again(Panel& panel) { Show(panel); }\n```\n"})
        # the second sample is at fault; the third, which compiles after it, is not named
        self.assertEqual(len(findings), 1, findings)
        self.assertTrue(findings[0].startswith("the C++ sample does not compile: "), findings)
        self.assertIn("Pane", findings[0])

    def test_a_test_pattern_selects_a_test_of_the_build(self):
        build = os.path.join(self.folder.name, "out")
        os.makedirs(build)
        with open(os.path.join(build, "CTestTestfile.cmake"), "w", encoding="utf-8") as out:
            out.write('add_test([=[lib_tests.View.Paints]=] "true")\n'
                      'set_tests_properties([=[lib_tests.View.Paints]=] PROPERTIES LABELS "unit")\n'
                      'add_test([=[lib_gui_tests]=] "true")\n')
        document = "# A\n\n<!-- made up: LampTest.cpp -->\n\n" \
                   "```sh\nctest -R 'View\\.Paints' --output-on-failure\nctest -L unit\n" \
                   "ctest -R 'View\\.Opens'\nctest -R 'lib_tests\\.(View\\.Paints|Lamp)|lib_tests\\.Vue'\n```\n\n" \
                   "Or `ctest -L gui`.\n\n" \
                   "Tests named: `lib_tests.View.Paints`, `View.Paints`, `lib_tests.View.*`, label `unit`, and\n" \
                   "`lib_gui_tests.Window.Shows` (that binary runs as one test); stale: `lib_tests.View.Opens`,\n" \
                   "`View.Opens`, `lib_tests.Vue.Paints`, label `kernel`.\n"
        self.assertEqual(self.check({"docs/A.md": document}, build),
                         ["`ctest -R View\\.Opens` selects no test of the build",
                          # each branch selects a test, but one the document makes up
                          "`ctest -R lib_tests\\.(View\\.Paints|Lamp)|lib_tests\\.Vue`: its branch "
                          "`lib_tests\\.Vue` selects no test of the build",
                          "`ctest -L gui` selects no test of the build",
                          "`lib_tests.View.Opens` is no test of the build",
                          "`kernel` is no label of the build's tests",
                          "`View.Opens` is no test of the build",
                          "`lib_tests.Vue.Paints` is no test of the build"])
        # The check may run inside the build's own test run: the run's log, with the output of
        # the tests that failed, is left as it was.
        log = os.path.join(build, "Testing", "Temporary", "LastTest.log")
        os.makedirs(os.path.dirname(log), exist_ok=True)
        with open(log, "w", encoding="utf-8") as out:
            out.write("the output of a test that failed\n")
        self.check({"docs/A.md": document}, build)
        with open(log, encoding="utf-8") as written:
            self.assertEqual(written.read(), "the output of a test that failed\n")

    def test_the_working_tree_is_read(self):
        self.write({**TREE, "docs/A.md": "# A\n\nSee `lib/src/core/view/View.h`.\n"})
        git = ["git", "-C", self.folder.name, "-c", "user.name=t", "-c", "user.email=t@t"]
        subprocess.run(git[:3] + ["init", "-q"], check=True)
        subprocess.run(git + ["add", "-A"], check=True)
        subprocess.run(git + ["commit", "-qm", "tree"], check=True)
        # renamed on disk, not staged
        os.rename(os.path.join(self.folder.name, "lib/src/core/view/View.h"),
                  os.path.join(self.folder.name, "lib/src/core/view/BaseView.h"))
        self.assertEqual([f.split(": ", 1)[1] for f in check_doc_references.check(self.folder.name)],
                         ["`lib/src/core/view/View.h` is no file or folder of the tree"])

    def test_declared_names_pass(self):
        self.assertEqual(self.check({
            "docs/A.md": "# A\n\n<!-- not in the tree: presets.db, malloc_consolidate -->\n"
                         "<!-- made up: Lamp.h, LampTest.cpp, lib/src/core/lamps -->\n\n"
                         "Written at run time: `presets.db`; the profile's `malloc_consolidate`.\n"
                         "Add `lib/src/core/widgets/meters/Lamp.h` and `lib/src/core/lamps/Big.h`.\n"
                         '```cpp\n#include "core/widgets/meters/Lamp.h"\n```\n',
        }), [])

    def test_xml_excerpts_and_samples_that_say_not_what_they_are(self):
        excerpt = "<!-- sample excerpt of: resources/devices/X/gui.xml -->\n```xml\n{}\n```\n"
        findings = self.check({
            "resources/devices/X/gui.xml": '<rootnode><knob title="Gain" param="Mute_0"/></rootnode>\n',
            "docs/A.md": "# A\n\n" + excerpt.format('<knob title="Gain" ... param="Mute_0"/>') + "\n"
                         + excerpt.format('<knob title="Gain" param="Mute_1" .../>') + "\n"
                         '```xml\n<rootnode><knob title="Gain"/></rootnode>\n```\n\n'
                         '<!-- sample into: resources/devices/X/gui.xml -->\n```xml\n<knob title="Gain" .../>\n```\n'},
            build=self.folder.name)
        self.assertEqual(findings, [
            "the XML sample gives `<knob>` (title='Gain', param='Mute_1'), which is no element of "
            "`resources/devices/X/gui.xml`",
            "the XML sample says not what it is: `<!-- sample is: PATH -->`, `<!-- sample into: PATH -->` or "
            "`<!-- sample excerpt of: PATH -->` above its fence",
            "the XML sample leaves out parts (`...`), so it cannot be built: mark it "
            "`<!-- sample excerpt of: PATH -->`"])

    @unittest.skipUnless(all(os.access(os.path.join(BUILD, reader), os.X_OK) for reader in
                             (check_doc_references.CONSOLE_READER, check_doc_references.GALLERY_READER)),
                         "needs a build folder with the description readers (QC_BINARY_DIR)")
    def test_xml_samples_are_built_by_their_programs_builders(self):
        self.write(TREE)
        # the tree's resources beside the small tree's own map
        for folder in ("resources", "resources/devices"):
            for name in os.listdir(os.path.join(REPOSITORY, folder)):
                if not os.path.lexists(os.path.join(self.folder.name, folder, name)):
                    os.symlink(os.path.join(REPOSITORY, folder, name), os.path.join(self.folder.name, folder, name))
        page = "<!-- sample is: resources/gallery/page9.xml -->\n```xml\n<rootnode syntax_version=\"2\">" \
               '<constants><color name="PANEL" value="#FF1E2126"/></constants>' \
               '<components x="0" y="0" w="200" h="200">{}</components><actions/></rootnode>\n```\n'
        meter = '<vumeter title="Meter" x="0" y="0" w="20" h="100" param="{}" bg-color="{}"/>'
        into = "<!-- sample into: resources/devices/QL4/gui.xml after: {} -->\n```xml\n" \
               '<buttoncontrolled title="Sample Switch" x="536" y="232" w="232" h="48" param="{}" text="S"/>\n```\n'
        gains = "<!-- sample map gains: Sample_Made of resources/devices/X/param.xml -->\n"
        record = "<!-- sample into: resources/devices/QL4/param.xml -->\n```xml\n" \
                 '<param name="Mixer 1 Channel 0 Level" valtype="level" unit="dB" mapping-min="{}" ' \
                 'mapping-max="6" paramid="next"/>\n```\n'
        lamp = "<!-- made up: peak-lamp -->\n{}" + page.format(
            '<peak-lamp title="Lamp" x="0" y="0" w="20" h="20" param="Output Left"/>')
        # each document a description; the builder's verdict (a word of its reasons), None: built
        cases = {
            "docs/Page.md": (page.format(meter.format("Output Left", "PANEL")), None),
            "docs/PageParam.md": (page.format(meter.format("Output Lift", "PANEL")), "Output Lift"),
            "docs/PageColour.md": (page.format(meter.format("Output Left", "PANNEL")), "PANNEL"),
            # an attribute of another widget, which a meter does not read
            "docs/PageAttribute.md": (page.format(meter.format("Output Left", "PANEL").replace(
                "/>", ' span-height="4"/>')), 'attribute "span-height" of <vumeter> "Meter"'),
            "docs/PageTag.md": (lamp.format(""), "peak-lamp"),
            "docs/PageStandIn.md": (lamp.format("<!-- sample stand-in: peak-lamp = vumeter -->\n"), None),
            "docs/Into.md": (into.format("Direct USB 3-4", "DirectOutputUsb34"), None),
            "docs/IntoParam.md": (into.format("Direct USB 3-4", "Sample_Made"), "Sample_Made"),
            "docs/IntoGains.md": (gains + into.format("Direct USB 3-4", "Sample_Made"), None),
            "docs/IntoTitle.md": (into.format("Direct USB 5-6", "DirectOutputUsb34"), "Direct USB 5-6"),
            "docs/IntoAttribute.md": (into.format("Direct USB 3-4", "DirectOutputUsb34").replace(
                ' text="S"', ' text="S" precision-displayed="2"'), 'attribute "precision-displayed" of <buttoncontrolled>'),
            "docs/Record.md": (record.format("-60"), None),
            "docs/RecordValue.md": (record.format("minus sixty"), "stof"),
            # what the map reader only warns about
            "docs/RecordType.md": (record.format("-60").replace('valtype="level"', 'valtype="levle"'),
                                   "Unknown valtype (levle)"),
        }
        self.write({document: "# A\n\n" + text for document, (text, _) in cases.items()})
        # a record of a map of the tree that the unit's map lacks
        self.write({"resources/devices/X/param.xml": '<rootnode><internal><param name="Sample_Made" valtype="value" '
                    'paramid="next"><item text="Off"/><item text="On"/></param></internal></rootnode>\n'})
        findings = [f for f in check_doc_references.check(self.folder.name, BUILD)
                    if "XML sample" in f and " is no tag or attribute " not in f]
        for document, (_, verdict) in cases.items():
            with self.subTest(document):
                found = [f for f in findings if f.startswith(document + ":")]
                if verdict is None:
                    self.assertEqual(found, [])
                else:
                    self.assertEqual(len(found), 1, found)
                    self.assertIn(verdict, found[0])


    @unittest.skipUnless(all(os.path.exists(os.path.join(BUILD, program)) for program in
                             ("bin/qcsim", check_doc_references.SCENARIO_READER)),
                         "needs a build folder with the simulator (QC_BINARY_DIR)")
    def test_scenarios_and_default_units_are_the_simulators(self):
        scenario = '```json\n{{"{}": 1, "devices": [{{"model": "QL4"}}]}}\n```\n'
        cases = [
            (scenario.format("seed"), None),
            (scenario.format("sed"), 'the simulator refuses the scenario: unknown key "sed"'),
            ('A unit: `{"devices": [{"model": "QL5"}]}`.\n', "the simulator refuses the scenario"),
            ("The daemon (one QL4 by default) runs.\n", None),
            ("The daemon (one QL2 by default) runs.\n",
             "`one QL2` is stated as the simulator's default, whose scenario has QL4 QL4X240117"),
            ("By default the daemon plugs two QL4s.\n", "`two QL4` is stated as the simulator's default"),
            ("The default scenario: one QL4 with serial `QL4X240118`.\n",
             "`QL4X240118` is stated as the serial of the simulator's default QL4"),
        ]
        for text, verdict in cases:
            with self.subTest(text):
                findings = self.check({"docs/A.md": "# A\n\n" + text}, BUILD)
                if verdict is None:
                    self.assertEqual(findings, [])
                else:
                    self.assertEqual(len(findings), 1, findings)
                    self.assertIn(verdict, findings[0])


if __name__ == "__main__":
    unittest.main()
