/*
 * Checks the two pure ends of asking a desktop program for a file: turning a request into the
 * program's argument list, and turning its printed answer back into paths. No program is started;
 * the first test compares whole argument lists, so the order of the options counts as well as
 * their text. The second feeds made-up output through the parser for single and multiple choices.
 */
#include "core/dialogs/FileDialog.h"

#include <gtest/gtest.h>

namespace
{

using Tarvel::JuceTarvelLib::DesktopFileDialogArguments;
using Tarvel::JuceTarvelLib::DesktopFileDialogPaths;
using Tarvel::JuceTarvelLib::FileDialogMode;
using Tarvel::JuceTarvelLib::FileDialogRequest;
using Arguments = std::vector<std::string>;

// What each desktop program is asked, for each kind of choice: the title, the folder (and the
// name for a save) and the patterns as the program takes them.
TEST(FileDialog, EachProgramIsAskedInItsOwnWords)
{
    // Only the mode varies between requests, so each difference in the expected lists comes from
    // the program, the mode or the window. The start name is set for all modes but shows up only
    // when saving; the other modes get the folder with a closing slash. The pattern "*.ql4p;
    // *.zip" loses its semicolon, and choosing a folder drops the pattern altogether.
    const auto request = [](FileDialogMode mode) {
        FileDialogRequest r;
        r.title = "Load a preset";
        r.startFolder = "/home/me/Presets";
        r.startName = "mix.qlp";
        r.wildcard = "*.ql4p; *.zip";
        r.mode = mode;
        return r;
    };
    const struct
    {
        const char* program;
        FileDialogMode mode;
        // Zero means there is no window to attach to, and the option is left out. The one case
        // with 77 expects it as decimal text after --attach.
        unsigned long window;
        Arguments expected;
    } cases[] = {
        {"/usr/bin/zenity",
         FileDialogMode::Open,
         0,
         {"/usr/bin/zenity", "--file-selection", "--title=Load a preset", "--filename=/home/me/Presets/",
          "--file-filter=*.ql4p *.zip"}},
        {"/usr/bin/zenity",
         FileDialogMode::Save,
         0,
         {"/usr/bin/zenity", "--file-selection", "--title=Load a preset", "--save", "--confirm-overwrite",
          "--filename=/home/me/Presets/mix.qlp", "--file-filter=*.ql4p *.zip"}},
        {"/usr/bin/zenity",
         FileDialogMode::Folder,
         0,
         {"/usr/bin/zenity", "--file-selection", "--title=Load a preset", "--directory",
          "--filename=/home/me/Presets/"}},
        {"/usr/bin/zenity",
         FileDialogMode::OpenMany,
         0,
         {"/usr/bin/zenity", "--file-selection", "--title=Load a preset", "--multiple", "--separator=\n",
          "--filename=/home/me/Presets/", "--file-filter=*.ql4p *.zip"}},
        {"/usr/bin/kdialog",
         FileDialogMode::Open,
         77,
         {"/usr/bin/kdialog", "--title", "Load a preset", "--attach", "77", "--getopenfilename", "/home/me/Presets/",
          "*.ql4p *.zip"}},
        {"/usr/bin/kdialog",
         FileDialogMode::Save,
         0,
         {"/usr/bin/kdialog", "--title", "Load a preset", "--getsavefilename", "/home/me/Presets/mix.qlp",
          "*.ql4p *.zip"}},
        {"/usr/bin/kdialog",
         FileDialogMode::Folder,
         0,
         {"/usr/bin/kdialog", "--title", "Load a preset", "--getexistingdirectory", "/home/me/Presets/"}},
        {"/usr/bin/kdialog",
         FileDialogMode::OpenMany,
         0,
         {"/usr/bin/kdialog", "--title", "Load a preset", "--multiple", "--separate-output", "--getopenfilename",
          "/home/me/Presets/", "*.ql4p *.zip"}},
    };
    for (const auto& c : cases)
    {
        // Names the program and the mode's number in a failure, since all cases share the one
        // expectation below.
        SCOPED_TRACE(std::string(c.program) + " " + std::to_string(static_cast<int>(c.mode)));
        EXPECT_EQ(DesktopFileDialogArguments(c.program, request(c.mode), c.window), c.expected);
    }
}

// The answer is taken as its bytes: a name that is not UTF-8 stays that name.
TEST(FileDialog, TheAnswerIsTakenAsItsBytes)
{
    const std::string odd = "/tmp/\xe0\xc2=====BEL}.ql4p";
    // The newline that ends the output is removed and nothing else is changed, so the invalid
    // UTF-8 bytes come through as they were.
    EXPECT_EQ(DesktopFileDialogPaths(odd + "\n", FileDialogMode::Open), Arguments{odd});
    EXPECT_EQ(DesktopFileDialogPaths("/a b|c\n", FileDialogMode::Save), Arguments{"/a b|c"});
    // Several choices are split at newlines only, in the order printed; a space or a bar, as in
    // the case before, is part of the name.
    EXPECT_EQ(DesktopFileDialogPaths("/x\n" + odd + "\n", FileDialogMode::OpenMany), (Arguments{"/x", odd}));
    // A lone newline gives no path at all rather than one empty path, so a caller can test for a
    // choice with empty().
    EXPECT_TRUE(DesktopFileDialogPaths("\n", FileDialogMode::Open).empty());
    EXPECT_TRUE(DesktopFileDialogPaths("", FileDialogMode::OpenMany).empty());
}

} // namespace
