// Text box settings read from descriptions, the data types' input filters and the
// normalisation of committed texts.
#include "BasicToolsTestSupport.h"
#include "JuceText.h"
#include "TextTestSupport.h"
#include "core/widgets/textbox/TextBox.h"

namespace TextTest
{
namespace
{

TEST(TextBoxSettings, NodeWithoutAttributesGivesDefaults)
{
    XmlFixture f(R"(<textbox name="t"/>)");
    const TextBoxAttribute a = TextBoxAttribute::FromXML(*f.node, f.context);
    EXPECT_EQ(a.dataType, TextBoxDataType::String);
    EXPECT_FALSE(a.editable);
    EXPECT_TRUE(a.immediateTextUpdate);
    EXPECT_EQ(a.scrollbarWidth, -1);
    EXPECT_EQ(a.passwordChar, 0u);
    EXPECT_EQ(a.maxLength, 0);
    // Transparent white marks a colour as not set, which is why a description may not give that
    // colour explicitly.
    EXPECT_EQ(a.highlightColour.getARGB(), 0x00FFFFFFu);
    EXPECT_EQ(a.highlightedTextColour.getARGB(), 0x00FFFFFFu);
    EXPECT_EQ(a.focusedBorderColour.getARGB(), 0x00FFFFFFu);
}

TEST(TextBoxSettings, ReadsNodeThenStyleWithConstants)
{
    // The node wins over its style: editable stays true although the style says false, while the
    // highlight colour, given only in the style, is taken from there. Constants are resolved on
    // the way, so "TWO*3" gives 6 and "${HELLO} you" gives "hello you".
    XmlFixture f(R"(<textbox predefined-style="style" data-type="hex" editable="true" use-ibeam-cursor="1"
                        max-length="TWO*3" empty-text="${HELLO} you" multiline="true" return-starts-new-line="1"
                        password-char="é" discrete-offset="4"/>)",
                 R"(<style highlight-color="#FF112233" hide-editor-if-not-focused="true" editable="false"/>)");
    const TextBoxAttribute a = TextBoxAttribute::FromXML(*f.node, f.context);
    EXPECT_EQ(a.dataType, TextBoxDataType::Hex);
    EXPECT_TRUE(a.editable);
    EXPECT_TRUE(a.useIBeamCursor);
    EXPECT_EQ(a.maxLength, 6);
    EXPECT_EQ(a.emptyText, "hello you");
    EXPECT_TRUE(a.returnStartsNewLine);
    EXPECT_EQ(a.passwordChar, 0xE9u);
    EXPECT_EQ(a.discreteOffset, 4);
    EXPECT_EQ(a.highlightColour.getARGB(), 0xFF112233u);
    EXPECT_TRUE(a.hideEditorIfNotFocused);

    // Without "multiline" the new-line switch is not read, and the cursor only for editable boxes.
    XmlFixture g(R"(<textbox return-starts-new-line="1" use-ibeam-cursor="1"/>)");
    const TextBoxAttribute b = TextBoxAttribute::FromXML(*g.node, g.context);
    EXPECT_FALSE(b.returnStartsNewLine);
    EXPECT_FALSE(b.useIBeamCursor);
}

TEST(TextBoxSettings, BadValuesThrowTheirTexts)
{
    // Data type names are case sensitive, so "Hex" is refused, and the message starts with the tag
    // of the element at fault. The emoji is a single code point but is refused like "ab", whereas
    // "é" is accepted in the test above. Transparent white is refused in both the # and the 0x
    // notation.
    const struct
    {
        const char* element;
        const char* error;
    } cases[] = {
        {R"(<textbox data-type="number"/>)", "textbox: unknown data type 'number'"},
        {R"(<codebox data-type="Hex"/>)", "codebox: unknown data type 'Hex'"},
        {R"(<textbox password-char="ab"/>)", "textbox: password-char: must be only one unicode character."},
        {R"(<textbox password-char="😀"/>)", "textbox: password-char: must be only one unicode character."},
        {R"(<textbox highlight-color="#00FFFFFF"/>)",
         "Cannot use transparentwhite colour for attribute highlight-color on component textbox as it is the "
         "default value"},
        {R"(<textbox focused-border-color="0x00ffffff"/>)",
         "Cannot use transparentwhite colour for attribute focused-border-color on component textbox as it is the "
         "default value"},
        {R"(<textbox editable="yes"/>)", "Invalid argument for attribute editable"},
    };
    for (const auto& c : cases)
    {
        XmlFixture f(c.element);
        const std::string error = ErrorOf([&] { TextBoxAttribute::FromXML(*f.node, f.context); });
        // Compares only the beginning, so a message may go on after the expected text.
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.element;
    }
    // An empty password character is no error. It gives 0, the same as leaving the attribute out,
    // which means no masking.
    XmlFixture empty(R"(<textbox password-char=""/>)");
    EXPECT_EQ(TextBoxAttribute::FromXML(*empty.node, empty.context).passwordChar, 0u);
}

// Editable settings for the filter tests; a maxLength of 0 means no limit.
TextBoxAttribute Settings(TextBoxDataType type, int32_t maxLength = 0)
{
    TextBoxAttribute a;
    a.dataType = type;
    a.maxLength = maxLength;
    a.editable = true;
    return a;
}

TEST(TextBoxFilter, CommittedTextsAreNormalisedByDataType)
{
    TestSupport::LogCapture log;
    // Numbers are parsed and rewritten, so "1F" gains its prefix and "0x00000002" loses its zeros.
    // Parsing skips leading blanks and stops at the first foreign character, hence "  42abc" gives
    // 42. A text without digits becomes empty, one above 32 bits becomes the largest value, and
    // "-1" wraps to 4294967295 without a log entry. Forbidden characters go before the length
    // limit applies: "a*b?c|d" with limit 4 keeps "abcd", where cutting first would leave "ab".
    const struct
    {
        TextBoxDataType type;
        int32_t maxLength;
        const char* text;
        const char* shown;
        const char* logged;
    } cases[] = {
        {TextBoxDataType::Hex, 0, "1F", "0x1f", nullptr},
        {TextBoxDataType::Hex, 0, "0x00000002", "0x2", nullptr},
        {TextBoxDataType::Hex, 0, "ZZ", "", "the text entered in textbox is non hexadecimal : ZZ"},
        {TextBoxDataType::Hex, 0, "123456789AB", "0xffffffff",
         "the integer entered in textbox is too big : 123456789AB."},
        {TextBoxDataType::Dec, 0, "4294967296", "4294967295",
         "the integer entered in textbox is too big : 4294967296."},
        {TextBoxDataType::Dec, 0, "abc", "", "the text entered in textbox is non decimal : abc"},
        {TextBoxDataType::Dec, 0, "  42abc", "42", nullptr},
        {TextBoxDataType::Dec, 0, "-1", "4294967295", nullptr},
        {TextBoxDataType::Filename, 0, "a/b:c", "abc", nullptr},
        {TextBoxDataType::Filename, 4, "a*b?c|d", "abcd", nullptr},
        {TextBoxDataType::LimitedString, 0, "Ab~c#1", "Abc1", nullptr},
        {TextBoxDataType::String, 3, "abcdef", "abc", nullptr},
        {TextBoxDataType::String, 0, "", "", nullptr},
    };
    for (const auto& c : cases)
    {
        // One capture serves the whole loop, so it must be emptied for each case or the check for
        // silence would see older messages.
        log.lines.clear();
        TextBox box("box", Settings(c.type, c.maxLength));
        box.SetText(c.text);
        EXPECT_EQ(box.GetText(), c.shown) << c.text;
        // Not being edited: the editor shows the normalised text too.
        EXPECT_EQ(box.GetEditor().getText().toStdString(), c.shown) << c.text;
        if (c.logged != nullptr)
        {
            // A number that is too big is still usable after clamping and logs a warning; a text
            // that is no number at all logs an error.
            const bool tooBig = std::string(c.logged).find("too big") != std::string::npos;
            EXPECT_TRUE(log.Contains("gui", tooBig ? CLog::Warning : CLog::Error, c.logged)) << c.text;
        }
        else
            EXPECT_FALSE(log.Contains("textbox")) << c.text;
    }
}

TEST(TextBoxFilter, EditorFiltersTypedAndPastedInput)
{
    // The editor's filter only looks at characters and length, not at the form of the number. It
    // keeps "x" in a hex box because the "0x" prefix needs it, so "1fx9" can stand in the editor
    // until a commit parses it.
    const struct
    {
        TextBoxDataType type;
        int32_t maxLength;
        const char* pasted;
        const char* kept;
    } cases[] = {
        {TextBoxDataType::Dec, 3, "12345", "123"},
        {TextBoxDataType::Hex, 0, "1fZx9G", "1fx9"},
        {TextBoxDataType::Filename, 0, "a\\b/c:d*e?f\"g<h>i|j", "abcdefghij"},
        {TextBoxDataType::LimitedString, 0, "a_b;c", "a_bc"},
    };
    for (const auto& c : cases)
    {
        TextBox box("box", Settings(c.type, c.maxLength));
        // Inserting at the caret passes through the editor's input filter, as typing and pasting
        // do; setText would bypass it.
        box.GetEditor().insertTextAtCaret(c.pasted);
        EXPECT_EQ(box.GetEditor().getText().toStdString(), c.kept) << c.pasted;
    }
}

// A text given to a box keeps what the same text typed into the box's empty editor keeps, for
// every text rule and with and without a length limit, restrictions set later included.
TEST(TextBoxFilter, GivenTextsKeepWhatTypingIntoTheEmptyEditorKeeps)
{
    // The loops add the boxes type by type, three limits for each, so a failure can be traced from
    // its index: box 4 is Filename with limit 1. Boxes 9 and 10 have their restrictions replaced
    // after construction.
    std::vector<std::unique_ptr<TextBox>> boxes;
    for (const TextBoxDataType type :
         {TextBoxDataType::String, TextBoxDataType::Filename, TextBoxDataType::LimitedString})
        for (const int32_t maxLength : {0, 1, 4})
            boxes.push_back(std::make_unique<TextBox>("box", Settings(type, maxLength)));
    boxes.push_back(std::make_unique<TextBox>("box", Settings(TextBoxDataType::String)));
    boxes.back()->SetInputRestrictions(5, "abc1");
    boxes.push_back(std::make_unique<TextBox>("box", Settings(TextBoxDataType::Filename, 3)));
    boxes.back()->SetInputRestrictions(0, "");
    // The multi-byte inputs matter together with the limits: if one path counted bytes and the
    // other characters, the limit of 1 would cut inside the first "é" and the results would
    // differ.
    const char* const inputs[] = {
        "",
        "a",
        "plain name",
        "a/b\\c:d*e?f\"g<h>i|j",
        "Ab~c#1 (x)[y]{z}&'",
        "caba1caba1",
        "\xC3\xA9t\xC3\xA9",
        "\xF0\x9F\x98\x80 smile",
        "  ",
    };
    for (size_t b = 0; b < boxes.size(); ++b)
        for (const char* input : inputs)
        {
            TextBox& box = *boxes[b];
            // The room left by a length limit depends on what the editor already holds, so it has
            // to be empty before each input.
            box.GetEditor().clear();
            box.GetEditor().insertTextAtCaret(Tarvel::ToJuceString(input));
            const std::string typed = box.GetEditor().getText().toStdString();
            EXPECT_EQ(box.FilterInputText(input, box.GetDataType()), typed) << "box " << b << ": " << input;
        }
}

TEST(TextBoxFilter, RemoveCharactersFilterKeepsRoomOfTheSelection)
{
    juce::TextEditor editor;
    editor.setText("abcd", false);
    editor.setHighlightedRegion({1, 3});
    // The colon is removed before the limit is applied: "x:yzw" becomes "xyzw" and is cut to
    // "xyz". Counting the colon would have left only "xy".
    RemoveCharactersFilter filter(":", 5);
    // 4 characters, 2 of them selected and replaced: room for 3.
    EXPECT_EQ(filter.filterNewText(editor, "x:yzw").toStdString(), "xyz");
}

TEST(TextBoxFilter, ParseUnsigned32FollowsTheUnsignedConversionRules)
{
    // In "0xg" no hex digit follows the prefix, so only the leading 0 is read: there are digits
    // and the value is 0. "-2" wraps to 2^32 - 2 and doesn't count as overflow, while "100000000"
    // in base 16 is 2^32, one too many, and gives the largest value with the overflow flag set.
    // Without any digit the value is 0 and hasDigits tells it apart from a real zero.
    const struct
    {
        const char* text;
        int base;
        bool digits;
        bool overflow;
        uint32_t value;
    } cases[] = {
        {"0x1f", 16, true, false, 0x1f},
        {"0xg", 16, true, false, 0},
        {" +7", 10, true, false, 7},
        {"-2", 10, true, false, 0xFFFFFFFEu},
        {"ffffffff", 16, true, false, 0xFFFFFFFFu},
        {"100000000", 16, true, true, 0xFFFFFFFFu},
        {"", 10, false, false, 0},
        {"x1", 16, false, false, 0},
    };
    for (const auto& c : cases)
    {
        const ParsedUnsigned p = ParseUnsigned32(c.text, c.base);
        EXPECT_EQ(p.hasDigits, c.digits) << c.text;
        EXPECT_EQ(p.overflow, c.overflow) << c.text;
        EXPECT_EQ(p.value, c.value) << c.text;
    }
}

} // namespace
} // namespace TextTest
