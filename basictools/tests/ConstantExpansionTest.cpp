#include <gtest/gtest.h>

#include <string>

#include "CException.h"
#include "ConstantExpansion.h"

namespace
{

struct ExpansionCase
{
    const char* text;
    const char* expected;
};

// Message of the exception without the "(file:line)" that the exception appends.
std::string ErrorText(const std::string& text, const StringConstantMap& constants, bool strict)
{
    try
    {
        if (strict)
        {
            ExpandConstants(text, constants);
        }
        else
        {
            ExpandConstantReferences(text, constants);
        }
    }
    catch (const Tarvel::CException& e)
    {
        const std::string what = e.what();
        return what.substr(0, what.rfind('('));
    }
    return "<no error>";
}

const StringConstantMap kTable{
    {"A", "1"}, {"B", "2"}, {"A1", "ok"}, {"REF", "${A}"}, {"EMPTY", ""}, {"X", "hello world"},
};

TEST(ConstantExpansionTest, StrictAndLenientExpandKnownReferences)
{
    const ExpansionCase cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"x${A}y${B}z", "x1y2z"},
        {"${X}", "hello world"},
        {"${REF}", "${A}"},      // a value is inserted as it is, never expanded again
        {"${REF}${A}", "${A}1"}, // and the search goes on behind it
        {"${A${A}}", "ok"},      // inner reference first: A + 1 -> A1
        {"${EMPTY}x", "x"},
        {"A}", "A}"},
        {"$A {B} $", "$A {B} $"},
        {"$${A}", "$1"},
        {"{${A}}", "{1}"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ExpandConstants(c.text, kTable), c.expected) << c.text;
        EXPECT_EQ(ExpandConstantReferences(c.text, kTable), c.expected) << c.text;
    }
}

TEST(ConstantExpansionTest, UnknownNamesFailStrictAndStayLenient)
{
    const ExpansionCase lenient[] = {
        {"${NOPE}", "${NOPE}"},         {"x${A}${NOPE}${B}", "x1${NOPE}2"},
        {"${NOPE${A}}", "${NOPE1}"}, // the inner reference is still replaced
        {"${A${NOPE}}", "${A${NOPE}}"}, {"${}", "${}"},
    };
    for (const auto& c : lenient)
    {
        EXPECT_EQ(ExpandConstantReferences(c.text, kTable), c.expected) << c.text;
    }

    EXPECT_EQ(ErrorText("a${A}${NOPE}", kTable, true), "In string \"a${A}${NOPE}\", constant not found: NOPE");
    EXPECT_EQ(ErrorText("${NOPE${A}}", kTable, true), "In string \"${NOPE${A}}\", constant not found: NOPE1");
    EXPECT_EQ(ErrorText("${A${NOPE}}", kTable, true), "In string \"${A${NOPE}}\", constant not found: NOPE");
}

TEST(ConstantExpansionTest, ReferenceWithoutEndIsBracketsMismatch)
{
    for (const char* text : {"${A", "x${A}${", "${A${B}", "${A${B", "${${${"})
    {
        EXPECT_EQ(ErrorText(text, kTable, true), std::string("Brackets mismatch in string: ") + text);
        EXPECT_EQ(ErrorText(text, kTable, false), std::string("Brackets mismatch in string: ") + text);
    }
}

// After a nested reference the outer end is looked for behind the inserted value, so an
// empty value or one holding "}" or "${" neither breaks the outer name nor is expanded.
TEST(ConstantExpansionTest, NestedValuesAreNotScannedAgain)
{
    const StringConstantMap table{
        {"E", ""}, {"A", "empty inner"}, {"C", "}"}, {"A}", "brace"}, {"SELF", "x${SELF}"},
    };
    EXPECT_EQ(ExpandConstants("${A${E}}", table), "empty inner");
    EXPECT_EQ(ExpandConstants("${A${C}}", table), "brace");

    // A constant that refers to itself: the expansion ends with an error (strict) or with
    // the outer reference left as written (lenient), instead of growing forever.
    EXPECT_EQ(ErrorText("${A${SELF}}", table, true), "In string \"${A${SELF}}\", constant not found: Ax${SELF}");
    EXPECT_EQ(ExpandConstantReferences("${A${SELF}}", table), "${Ax${SELF}}");
    EXPECT_EQ(ExpandConstants("${SELF}${SELF}", table), "x${SELF}x${SELF}");
}

TEST(ConstantExpansionTest, DeepNestingDoesNotExhaustTheStack)
{
    std::string text;
    for (int i = 0; i < 200000; ++i)
    {
        text += "${";
    }
    EXPECT_EQ(ErrorText(text, kTable, false), "Brackets mismatch in string: " + text);

    // ${${${...${A}...}}}: the innermost becomes 1, every outer level names an unknown
    // constant and stays as written.
    const int levels = 3000;
    std::string nested;
    for (int i = 0; i < levels; ++i)
    {
        nested += "${";
    }
    nested += "${A}" + std::string(levels, '}');
    const std::string result = ExpandConstantReferences(nested, kTable);
    EXPECT_EQ(result.size(), nested.size() - 3);
}

TEST(ConstantExpansionTest, ByName)
{
    const StringConstantMap table{
        {"W", "100"}, {"WIDTH", "5"}, {"A", "B"}, {"B", "7"}, {"", "never"}, {"P", "Q"}, {"Q", "A"},
    };
    const ExpansionCase cases[] = {
        {"WIDTH", "5"},           // the whole text is a name
        {"2*WIDTH", "2*100IDTH"}, // W comes first and breaks WIDTH
        {"A", "B"},
        {"(A)", "(7)"}, // A -> B, then B -> 7
        {"AA", "77"},
        {"P", "Q"},
        {"xP", "xA"}, // P -> Q -> A: no whole-name step since the result is not a name
        {"Pz", "Az"},
        {"none here", "none here"},
        {"", "never"}, // an empty name only ever matches as the whole text
        {"W W", "100 100"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ExpandConstantsByName(c.text, table), c.expected) << c.text;
    }

    // When the replacements give a whole name, that constant's value is the result.
    EXPECT_EQ(ExpandConstantsByName("zA", {{"A", ""}, {"Q", "end"}, {"z", "Q"}}), "end");
}

} // namespace
