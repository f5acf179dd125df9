// Shortcut texts: parsing declared shortcuts, the text of a key press, and the stored form.
#include <gtest/gtest.h>

#include "SignalsTestSupport.h"
#include "language/description/ShortcutStrings.h"

namespace
{
using namespace Tarvel::JuceTarvelLib;

// Checks the path between shortcut text and key codes in both directions: parsing a declared text
// into modifiers and a key, and making or normalizing a text. Each parse case holds the expected
// record and whether an error is logged, which the fixture counts from the captured log.
struct ParseCase
{
    std::string text;
    uint32_t modifiers;
    int32_t key;
    bool error;
};

class ShortcutStringsTest : public ::testing::Test
{
protected:
    ShortcutStringsTest() { CLog::GetInstance()->SetCategoryLevel("common", CLog::Debug); }
    // Taking the lines also empties the log, so each call counts only the errors since the last
    // one.
    size_t Errors()
    {
        size_t count = 0;
        for (const std::string& line : log.Take())
            count += line.rfind("common/error: ", 0) == 0 ? 1 : 0;
        return count;
    }
    SignalsTestSupport::LogCapture log;
};

// Shift is 1, Ctrl 2 and Alt 4, so "Ctrl+Shift+S" gives 3. Modifier names are case-sensitive, an
// empty token between two plus signs is an error, and of two keys the last wins.
TEST_F(ShortcutStringsTest, ParsesModifiersAndKey)
{
    // A record starts at modifiers 9 and key 0, so that a parse that stops leaves 9.
    const std::vector<ParseCase> cases{
        {"Ctrl+Shift+S", 3, 's', false}, {"Alt+x", 4, 'x', false}, {"x", 0, 'x', false},    {"ctrl+x", 9, 0, true},
        {"Ctrl+Cmd+x", 4, 'x', false},   {"Ctrl+", 2, 0, false},   {"Ctrl++x", 9, 0, true}, {"", 0, 0, false},
        {"Command+a+b", 2, 'b', false},
    };
    for (const ParseCase& c : cases)
    {
        ShortcutKey shortcut;
        shortcut.text = c.text;
        shortcut.modifiers = 9;
        ParseShortcutString(shortcut);
        EXPECT_EQ(shortcut.modifiers, c.modifiers) << c.text;
        EXPECT_EQ(shortcut.key, c.key) << c.text;
        EXPECT_EQ(Errors(), c.error ? 1u : 0u) << c.text;
    }
    ShortcutKey bad;
    bad.text = "ctrl+x";
    ParseShortcutString(bad);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{
                              "common/error: ctrl : invalid token while parsing ctrl+x as a shorcut string"}));
}

TEST_F(ShortcutStringsTest, KeyPressTextsMatchNormalizedDeclarations)
{
    // 7 is 1 + 2 + 4, and key 65 is 'A', written in lower case.
    EXPECT_EQ(MakeShortcutString(7, 65), "Ctrl+Shift+Alt+a");
    EXPECT_EQ(MakeShortcutString(0, 49), "1");
    // Bit 64 is none of the three modifiers and leaves no trace in the text.
    EXPECT_EQ(MakeShortcutString(2 | 64, 'S'), "Ctrl+s");
    EXPECT_EQ(Errors(), 0u);
    EXPECT_EQ(MakeShortcutString(1, 0), "");
    EXPECT_EQ(log.Take(),
              (std::vector<std::string>{"common/error: 0 : Invalid key code, cannot create a shortcut string"}));
    EXPECT_EQ(MakeShortcutString(0, -3), "");
    EXPECT_EQ(Errors(), 1u);

    EXPECT_EQ(NormalizeShortcutString("Ctrl+S"), "Ctrl+s");
    EXPECT_EQ(NormalizeShortcutString("Ctrl+S"), MakeShortcutString(2, 'S'));
    // Only the key's case changes; the declared order of modifiers stays, whereas a key press
    // writes Ctrl before Shift.
    EXPECT_EQ(NormalizeShortcutString("Shift+Ctrl+S"), "Shift+Ctrl+s");
    EXPECT_EQ(NormalizeShortcutString(""), "");
}

} // namespace
