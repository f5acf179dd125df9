// Text boxes bound to text and discrete parameters: what they show and what they write.
#include "BasicToolsTestSupport.h"
#include "JuceText.h"
#include "TextTestSupport.h"
#include "core/widgets/textbox/TextBoxControlled.h"

namespace TextTest
{
namespace
{

// Gives editable settings that differ only in data type and discrete offset. The offset is added
// to the item index when the box shows a discrete value and taken off again when a typed number is
// written.
TextBoxAttribute Box(TextBoxDataType type, int32_t offset = 0)
{
    TextBoxAttribute a;
    a.dataType = type;
    a.editable = true;
    a.discreteOffset = offset;
    return a;
}

// Each test gets a fresh fixture, so parameter ids can be reused freely between tests. The
// registry has to stay declared before the generator, which is constructed from it, because
// members are initialised in declaration order.
class BoundBox : public ::testing::Test
{
protected:
    FakeRegistry registry;
    FakeGenerator generator{registry};

    // Makes a parameter with count choices. The value is normalised, index / (count - 1), so with
    // 5 items 0.5 stands for index 2. The item labels are all alike because these boxes show the
    // number and not the label.
    void Discrete(int32_t id, int count, float value)
    {
        FakeParameter& p = registry.At(id);
        p.items.assign(static_cast<size_t>(count), "v");
        p.value = value;
    }
    // The declared length and the bytes are set separately. Callers pass exactly as many bytes as
    // the length, padding with zeros where the text is shorter.
    void Text(int32_t id, int32_t length, const std::string& bytes)
    {
        FakeParameter& p = registry.At(id);
        p.textLength = length;
        p.text = bytes;
    }
    // Commits a text as the user's edit does, then ends the edit.
    static void Type(TextBoxControlled& box, const std::string& text)
    {
        // The false keeps the editor from announcing the change, so the return key on the next
        // line is what commits the text.
        box.GetEditor().setText(Tarvel::ToJuceString(text), false);
        box.textEditorReturnKeyPressed(box.GetEditor());
    }
};

TEST_F(BoundBox, DiscreteValueWithOffsetClampsAndNotifies)
{
    // Five items with offset 1 are shown as 1 to 5: value 0 is index 0 and shows "1", value 1 is
    // index 4 and shows "5".
    Discrete(1, 5, 0.f);
    TextBoxControlled box("box", Box(TextBoxDataType::Dec, 1), 1, &generator);
    EXPECT_EQ(box.GetText(), "1");
    registry.At(1).value = 1.f;
    registry.Notify(1);
    EXPECT_EQ(box.GetText(), "5");

    // Typed "3" is index 2 and writes 2 / 4 = 0.5. Typed "7" is index 6, clamped to 4, and "0" is
    // index -1, clamped to 0. The write is expected to notify only in those clamped cases, where
    // the shown text must differ from the typed one. The cases share one box, so each starts from
    // the value the one before it left.
    const struct
    {
        const char* typed;
        float written;
        bool notified;
        const char* shown;
    } cases[] = {
        {"3", 0.5f, false, "3"},
        {"7", 1.f, true, "5"},
        {"0", 0.f, true, "1"},
        {"2", 0.25f, false, "2"},
    };
    for (const auto& c : cases)
    {
        // The log is checked by position below, so entries of the preceding case must be gone.
        registry.log.clear();
        Type(box, c.typed);
        EXPECT_FLOAT_EQ(registry.At(1).value, c.written) << c.typed;
        // Ends the test before front() and log[1] could read past a short log.
        ASSERT_GE(registry.log.size(), 3u) << c.typed;
        EXPECT_EQ(registry.log.front(), "begin") << c.typed;
        EXPECT_EQ(registry.log[1].find(" notify") != std::string::npos, c.notified) << c.typed;
        EXPECT_EQ(registry.log.back(), "end") << c.typed;
        EXPECT_EQ(box.GetText(), c.shown) << c.typed;
    }
}

TEST_F(BoundBox, SingleValueParameterAlwaysWritesZero)
{
    // With one item the divisor count - 1 is zero, so this is the edge case of the index
    // conversion: the result must be plain 0.
    Discrete(1, 1, 0.f);
    TextBoxControlled box("box", Box(TextBoxDataType::Dec), 1, &generator);
    Type(box, "4");
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.f);
}

TEST_F(BoundBox, HexDiscreteBoxRewritesAndRefusesLongTexts)
{
    // With 300 items the divisor is 299, so typed 2 is written as 2 / 299. "0x00000003" is as long
    // as the refused text further down, yet it is accepted since it shrinks to "0x3" before its
    // length counts.
    Discrete(1, 300, 0.f);
    TextBoxControlled box("box", Box(TextBoxDataType::Hex), 1, &generator);
    Type(box, "0x2");
    EXPECT_FLOAT_EQ(registry.At(1).value, 2.f / 299.f);
    EXPECT_EQ(box.GetText(), "0x2");
    Type(box, "0x00000003");
    EXPECT_FLOAT_EQ(registry.At(1).value, 3.f / 299.f);
    EXPECT_EQ(box.GetText(), "0x3");

    // 0x10000000 keeps ten characters once rewritten: nothing is written, the value comes back.
    registry.log.clear();
    Type(box, "0x10000000");
    EXPECT_FLOAT_EQ(registry.At(1).value, 3.f / 299.f);
    EXPECT_EQ(box.GetText(), "0x3");
    // Counts entries that begin with "value", as rfind at position 0 is a prefix test. Other
    // entries, such as those of the gesture, may still be in the log.
    EXPECT_EQ(std::count_if(registry.log.begin(), registry.log.end(),
                            [](const std::string& l) { return l.rfind("value", 0) == 0; }),
              0);
}

TEST_F(BoundBox, TextParameterBytes)
{
    // Integers are stored low byte first: 305419896 is 0x12345678 and becomes 78 56 34 12. For
    // 70000, which is 0x11170, the two low bytes alone would read 4464, so 65535 is expected
    // instead. The byte strings carry explicit lengths because a plain literal would stop at its
    // first zero.
    const struct
    {
        TextBoxDataType type;
        int32_t length;
        const char* typed;
        std::string bytes;
        const char* shown;
        bool warns;
    } cases[] = {
        {TextBoxDataType::Hex, 2, "0x1234", std::string("\x34\x12", 2), "0x1234", false},
        {TextBoxDataType::String, 6, "abc", std::string("abc\0\0\0", 6), "abc", false},
        {TextBoxDataType::Dec, 4, "305419896", std::string("\x78\x56\x34\x12", 4), "305419896", false},
        {TextBoxDataType::String, 2, "abcd", std::string("ab", 2), "ab", false},
        // Wider than the parameter: the largest value it holds, never the low bytes alone.
        {TextBoxDataType::Dec, 2, "70000", std::string("\xff\xff", 2), "65535", true},
        {TextBoxDataType::Hex, 1, "0x1ff", std::string("\xff", 1), "0xff", true},
    };
    for (const auto& c : cases)
    {
        // A new capture for each case, so that a warning from one case can't satisfy or spoil the
        // check of another.
        TestSupport::LogCapture log;
        Text(1, c.length, std::string(static_cast<size_t>(c.length), '\0'));
        TextBoxControlled box("box", Box(c.type), 1, &generator);
        Type(box, c.typed);
        EXPECT_EQ(registry.At(1).text, c.bytes) << c.typed;
        EXPECT_EQ(box.GetText(), c.shown) << c.typed;
        EXPECT_EQ(log.Contains("gui", CLog::Warning, "the integer entered in textbox is too big : "), c.warns)
            << c.typed;
    }

    // A value of bytes FF 00 shows 0xff; fewer than four bytes count as zeros above.
    Text(2, 2, std::string("\xff\x00", 2));
    TextBoxControlled hex("hex", Box(TextBoxDataType::Hex), 2, &generator);
    EXPECT_EQ(hex.GetText(), "0xff");
}

TEST_F(BoundBox, ConversionsRoundTrip)
{
    // The "0x" prefix is optional on input. An integer encodes to four bytes, but an empty text
    // encodes to no bytes at all, not to four zeros. Decoding uses at most the first four bytes:
    // the fifth, 05, leaves no trace in "0x4030201".
    EXPECT_EQ(TextBoxControlled::EncodeText("1F", TextBoxDataType::Hex), std::string("\x1f\0\0\0", 4));
    EXPECT_EQ(TextBoxControlled::EncodeText("", TextBoxDataType::Dec), "");
    EXPECT_EQ(TextBoxControlled::EncodeText("x y", TextBoxDataType::String), "x y");
    EXPECT_EQ(TextBoxControlled::DecodeText(std::string("\x01\x02\x03\x04\x05", 5), TextBoxDataType::Hex), "0x4030201");
    EXPECT_EQ(TextBoxControlled::DecodeText(std::string("\x0a", 1), TextBoxDataType::Dec), "10");
}

TEST_F(BoundBox, EscapeWritesTheShownTextAgainAndEndsTheGesture)
{
    Text(1, 4, std::string("abc\0", 4));
    TextBoxControlled box("box", Box(TextBoxDataType::String), 1, &generator);
    box.SetEditMode(true);
    box.GetEditor().setText("xyz", false);
    // Cleared after edit mode is entered, so the "begin" expected below comes from the escape key
    // itself. What is written is the shown "abc", padded back to four bytes, and not the abandoned
    // "xyz".
    registry.log.clear();
    box.textEditorEscapeKeyPressed(box.GetEditor());
    EXPECT_EQ(registry.log, (std::vector<std::string>{"begin", "text 1", "end"}));
    EXPECT_EQ(registry.At(1).text, std::string("abc\0", 4));
    EXPECT_FALSE(box.IsGestureOpen());
}

TEST_F(BoundBox, TextUpdatedFollowsEveryRefresh)
{
    Discrete(1, 3, 0.f);
    TextBoxControlled box("box", Box(TextBoxDataType::Dec), 1, &generator);
    SignalRecorder signals;
    signals.ListenString(box, "TextUpdated");
    // The value hasn't changed yet, but the signal is still expected: it follows each refresh and
    // not each change. The recorder was attached after construction, so the box's first refresh
    // isn't in the list.
    registry.Notify(1);
    registry.At(1).value = 0.5f;
    registry.Notify(1);
    EXPECT_EQ(signals.Of("TextUpdated"), (std::vector<std::string>{"0", "1"}));
}

TEST_F(BoundBox, CreationErrors)
{
    registry.At(1); // neither text nor discrete
    EXPECT_EQ(ErrorOf([&] { TextBoxControlled box("box", Box(TextBoxDataType::Dec), 1, &generator); }),
              "box: TextBox parameter must be data or discrete.");
    // A discrete parameter needs a numeric data type. Both errors are thrown by the constructor,
    // so no half-bound box is left behind.
    Discrete(2, 4, 0.f);
    EXPECT_EQ(ErrorOf([&] { TextBoxControlled box("box", Box(TextBoxDataType::String), 2, &generator); }),
              "box: TextBox with discrete param must have data-type=\"dec\" or data-type=\"hex\".");
}

} // namespace
} // namespace TextTest
