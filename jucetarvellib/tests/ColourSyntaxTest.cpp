// The colour syntax of interface descriptions and the table of named interface colours.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "CException.h"
#include "language/description/BasicShared.h"
#include "XmlTools.h"
#include "core/graphics/TColour.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;

// Returns the message without the location that the exception appends in parentheses. The cut is
// at the last opening parenthesis, so those inside a message, as in "mix(red", are kept. Only
// CException is caught; standard exceptions reach the caller.
std::string ErrorOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const Tarvel::CException& e)
    {
        const std::string what = e.what();
        return what.substr(0, what.rfind('('));
    }
    return "<no error>";
}

// Each test gets a newly built context, so constants added by one test can't affect another.
class ColourSyntaxTest : public ::testing::Test
{
protected:
    ColourSyntaxTest()
    {
        // Makes ${NAME} the constant syntax; the test of bare names uses a context of its own
        // without this setting.
        m_context.dollarSyntax = true;
        m_context.AddColourConstant("accent", 0xFF336699u, false);
        // A valid constant whose name begins with "mix", used to show that the prefix wins: the
        // text is read as a broken mix and the constant is not found.
        m_context.AddColourConstant("mixed", 0xFF000000u, false);
        m_context.AddStringConstant("c", "#102030", false);
        // Holds the name of a colour constant rather than a colour, so "${name}" needs two
        // lookups: name gives accent, and accent gives the colour.
        m_context.AddStringConstant("name", "accent", false);
    }

    uint32_t Parse(const std::string& text) const { return TColour::ParseColour(m_context, text).getARGB(); }
    std::string Error(const std::string& text) const
    {
        return ErrorOf([&] { Parse(text); });
    }

    BasicShared m_context;
};

TEST_F(ColourSyntaxTest, TextsGiveTheirColours)
{
    const juce::Colour red = juce::Colours::red;
    const juce::Colour blue = juce::Colours::blue;
    // Six hex digits get full alpha, while eight carry their own alpha in front. Out-of-range
    // amounts are clamped: a mix amount of 2 gives all of blue and -1 all of red, and an alpha of
    // 150 gives FF and -3 gives 00. A percentage replaces only the alpha, so the red, green and
    // blue of accent stay 336699.
    const struct
    {
        const char* text;
        uint32_t argb;
    } cases[] = {
        {"#FF8800", 0xFFFF8800u},
        {"0xff8800", 0xFFFF8800u},
        {"ff8800", 0xFFFF8800u},
        {"#80FF8800", 0x80FF8800u},
        {"red", red.getARGB()},
        {" Red ", red.getARGB()},
        {"RED", red.getARGB()},
        {"white", 0xFFFFFFFFu},
        {"mix(red,blue,0.25)", red.interpolatedWith(blue, 0.25f).getARGB()},
        {"mix(red,blue,2)", blue.getARGB()},
        {"mix(red,blue,-1)", red.getARGB()},
        {"mix(red,blue,+.5)", red.interpolatedWith(blue, 0.5f).getARGB()},
        {"mix(mix(red,blue,0.5),white,0.5)",
         red.interpolatedWith(blue, 0.5f).interpolatedWith(juce::Colours::white, 0.5f).getARGB()},
        {"mix(accent,${c},1)", 0xFF102030u},
        {"accent", 0xFF336699u},
        {"{accent}", 0xFF336699u},
        {"${accent}", 0xFF336699u},
        {"${name}", 0xFF336699u},
        {"accent/50", 0x80336699u}, // 255 * 50 % = 127.5, rounded to 128
        {"accent/150", 0xFF336699u},
        {"accent/-3", 0x00336699u},
        {"accent/nan", 0x00336699u}, // no percentage at all rather than an undefined alpha
        {"${accent}/50", 0x80336699u},
        {"{accent}/50", 0x80336699u},
        {"${name}/50", 0x80336699u},
        {"accent//50", 0x80336699u},
        {"accent/ 50abc", 0x80336699u}, // the number is read as far as it goes
        {"${c}", 0xFF102030u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.text), c.argb) << c.text;
}

TEST_F(ColourSyntaxTest, MalformedTextsGiveTheirMessages)
{
    // The two endings tell which form the parser took the text for, so they also check the choice
    // between mix and alpha.
    const std::string mixForm = ". Expecting color formated as mix(colorA,colorB,amountOfB).";
    const std::string alphaForm = ". Expecting color formated as COLOR_NAME/alpha_value.";
    // For the nested mix in B, the split gives A as "red,mix(blue,white" and B as "0.5)", and the
    // message quotes A. "red/50" fails although "red" alone is valid, since the name before the
    // slash must be a colour constant. "White" fails while "white" is accepted, so letter case can
    // matter.
    const struct
    {
        const char* text;
        std::string message;
    } cases[] = {
        {"", "Attribute color empty"},
        {"#FFF", "Attribute color malformed #FFF"},
        {"#FF88001", "Attribute color malformed #FF88001"},
        {"#GG8800", "Attribute color malformed #GG8800"},
        {"White", "Attribute color malformed White"},
        {"mix(red,blue,x)", "Attribute color malformed mix(red,blue,x)" + mixForm},
        {"mix(red,blue)", "Attribute color malformed mix(red,blue)" + mixForm},
        {"mix(red,blue,1.)", "Attribute color malformed mix(red,blue,1.)" + mixForm},
        {"mix(red,blue,0.5) ", "Attribute color malformed mix(red,blue,0.5) " + mixForm},
        {"mix(red,\nblue,0.5)", "Attribute color malformed mix(red,\nblue,0.5)" + mixForm},
        // The groups split at the last two commas, so a nested mix in B cannot be read.
        {"mix(red,mix(blue,white,0.5),0.5)", "Attribute color malformed red,mix(blue,white" + mixForm},
        {"mix(,blue,0.5)", "Attribute color empty"},
        {"mixed", "Attribute color malformed mixed" + mixForm},
        {"accent/50/2", "Attribute color malformed accent/50/2" + alphaForm},
        {"accent/", "Attribute color malformed accent/" + alphaForm},
        {"red/50", "red is not a valid color constant name."},
        {"${nope}", "In string \"${nope}\", constant not found: nope"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Error(c.text), c.message) << c.text;

    // These two failures are standard exceptions, not CException, so Error can't be used on them.
    // The first amount has no leading number, and the second, sixty nines, is too large for a
    // float.
    EXPECT_THROW(Parse("accent/abc"), std::invalid_argument);
    EXPECT_THROW(Parse("mix(red,blue," + std::string(60, '9') + ")"), std::out_of_range);
}

TEST_F(ColourSyntaxTest, NameSyntaxFindsColourConstantsThroughTextConstants)
{
    // Without dollarSyntax, bare names are looked up as constants and "${NOPE}" is merely
    // malformed text, not a missing constant.
    BasicShared context;
    context.AddColourConstant("accent", 0xFF336699u, false);
    context.AddStringConstant("BG", "accent", false);
    context.AddStringConstant("HEX", "#445566", false);
    EXPECT_EQ(TColour::ParseColour(context, "BG").getARGB(), 0xFF336699u);
    // BG leads to accent and the percentage is applied to that colour, so zero clears the alpha
    // but keeps 336699.
    EXPECT_EQ(TColour::ParseColour(context, "BG/0").getARGB(), 0x00336699u);
    EXPECT_EQ(TColour::ParseColour(context, "HEX").getARGB(), 0xFF445566u);
    EXPECT_EQ(ErrorOf([&] { TColour::ParseColour(context, "${NOPE}"); }), "Attribute color malformed ${NOPE}");
}

TEST_F(ColourSyntaxTest, TextsOfAnyLengthAndNestingAreParsedWithoutRecursion)
{
    // Deep enough that a parser using one call per level would be likely to exhaust the stack.
    const int depth = 200000;
    std::string nested;
    for (int i = 0; i < depth; ++i)
        nested += "mix(";
    // Mixing red with red gives red at each level, so the expected result doesn't depend on the
    // depth.
    nested += "red";
    for (int i = 0; i < depth; ++i)
        nested += ",red,0.5)";
    EXPECT_EQ(Parse(nested), juce::Colours::red.getARGB());

    // The same nesting with one bad amount deep inside fails with the message of its level.
    std::string broken;
    for (int i = 0; i < depth; ++i)
        broken += "mix(";
    broken += "red";
    // Here i counts from the innermost level outward, so the bad amount closes level 100001 from
    // the inside. "0.x" is as long as "0.5", which keeps all levels the same length.
    for (int i = 0; i < depth; ++i)
        broken += i == depth / 2 ? ",red,0.x)" : ",red,0.5)";
    const std::string error = Error(broken);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(error.rfind("Attribute color malformed mix(", 0), 0u);
    // The message quotes just the failing level: 100001 levels of 13 characters, "mix(" plus
    // ",red,0.5)", and 3 for the inner "red", 1300016 in total.
    EXPECT_EQ(error.size(), std::string("Attribute color malformed ").size() + (depth / 2 + 1) * 13 + 3 +
                                std::string(". Expecting color formated as mix(colorA,colorB,amountOfB).").size());

    EXPECT_EQ(Error(std::string(1000000, '#')), "Attribute color malformed " + std::string(1000000, '#'));
    // The first 30 characters are the 26 of the fixed text and the 4 of "mix(", which avoids
    // comparing a message of a million characters.
    EXPECT_EQ(Error("mix(" + std::string(1000000, ',')).substr(0, 30), "Attribute color malformed mix(");
}

TEST_F(ColourSyntaxTest, HexParsingNeverThrows)
{
    EXPECT_FALSE(TColour::ParseHexColour("").has_value());
    EXPECT_FALSE(TColour::ParseHexColour("#").has_value());
    EXPECT_FALSE(TColour::ParseHexColour("0x").has_value());
    // A two-byte UTF-8 letter. Its bytes are negative where char is signed, and must be refused
    // like any other non-digit.
    EXPECT_FALSE(TColour::ParseHexColour("\xC3\xA9").has_value());
    // With eight digits the leading 00 is a real alpha and must not be replaced by full opacity.
    EXPECT_EQ(TColour::ParseHexColour("0X00112233")->getARGB(), 0x00112233u);
    EXPECT_EQ(ErrorOf([] { TColour::ParseHexColourOrThrow("nope"); }), "Attribute color malformed nope");
}

TEST_F(ColourSyntaxTest, AttributeReaders)
{
    // The document has to stay in scope while node is used, because the node belongs to it.
    auto document = ParseXmlString(R"(<n color="accent/50" empty=""/>)", false);
    const rapidxml::xml_node<>* node = document->GetRootNode();
    EXPECT_EQ(TColour::GetColourAttribute(node->first_attribute("color"), m_context).getARGB(), 0x80336699u);
    // An absent attribute and one with an empty value are separate errors with separate messages.
    EXPECT_EQ(ErrorOf([&] { TColour::GetColourAttribute(nullptr, m_context); }),
              "Attribute color empty - should be tested before calling function");
    EXPECT_EQ(ErrorOf([&] { TColour::GetColourAttribute(node->first_attribute("empty"), m_context); }),
              "Attribute color empty");
    EXPECT_EQ(TColour::GetRequiredColourAttribute("color", node, nullptr, m_context, "").getARGB(), 0x80336699u);
    // The last argument is put before the message as "Knob: "; when it is empty, the separator is
    // left out too.
    EXPECT_EQ(ErrorOf([&] { TColour::GetRequiredColourAttribute("bg", node, nullptr, m_context, "Knob"); }),
              "Knob: Attribute (bg) required not defined");
    EXPECT_EQ(ErrorOf([&] { TColour::GetRequiredColourAttribute("bg", node, nullptr, m_context, ""); }),
              "Attribute (bg) required not defined");
    EXPECT_EQ(TColour::GetColourAttributeOrDefault("bg", node, nullptr, UnsetColour, m_context), UnsetColour);
}

TEST(ColourTable, HoldsTheInterfaceColoursAndNeverGrows)
{
    // The table is one shared instance, so the change made below would be visible to other tests
    // until the instance is destroyed.
    TColour* table = TColour::GetInstance();
    EXPECT_EQ(table->GetColour("popupmenu-bg").getARGB(), 0xFF2E3033u);
    EXPECT_EQ(table->GetColour("scrollbar-bg"), UnsetColour);
    // Reading an unknown name gives opaque red instead of an error, and names are case-sensitive.
    // Writing an unknown name throws, so a misspelt name can't add an entry.
    EXPECT_EQ(table->GetColour("nope").getARGB(), 0xFFFF0000u);
    EXPECT_EQ(table->GetColour("Window-bg").getARGB(), 0xFFFF0000u);

    table->SetColour("window-bg", juce::Colour(0xFF010203u));
    EXPECT_EQ(table->GetColour("window-bg").getARGB(), 0xFF010203u);
    try
    {
        table->SetColour("nope", juce::Colours::red);
        FAIL() << "no exception";
    }
    catch (const Tarvel::CException& e)
    {
        // The exception names the operation where others name their source file.
        EXPECT_EQ(std::string(e.what()).rfind("Colour nope not defined.(Tarvel::JuceTarvelLib::TColour::SetColour:", 0),
                  0u);
    }

    // A fresh table starts from the initial colours again.
    TColour::DestroyInstance();
    // Asks for the instance again, since the pointer in table refers to the destroyed one.
    EXPECT_EQ(TColour::GetInstance()->GetColour("window-bg").getARGB(), 0xFF27272Du);
}

} // namespace
