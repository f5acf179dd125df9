// Outside bytes become JUCE strings only valid: each malformed sequence one U+FFFD, the rest
// kept.
#include <gtest/gtest.h>

#include "JuceText.h"

#include <string>

TEST(JuceText, MalformedBytesBecomeReplacementCharacters)
{
    const std::string fffd = "\xef\xbf\xbd";
    // E0 and C2 each start a sequence that the next byte does not continue, so each becomes its
    // own U+FFFD and the '=' survives. ED A0 80 gives one replacement for three bytes, and E2 82
    // cut off by the end of the input gives one for two.
    const struct
    {
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"plain", "plain"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9"},
        {"\xe0\xc2=====BEL}.ql4p", fffd + fffd + "=====BEL}.ql4p"},
        {"\xc0\xc2=========.ql4p", fffd + fffd + "=========.ql4p"},
        {"\xed\xa0\x80 surrogate", fffd + " surrogate"},
        {"cut \xe2\x82", "cut " + fffd},
        {"\xff\xfe", fffd + fffd},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(Tarvel::ValidUtf8(c.bytes), c.expected);
        const juce::String text = Tarvel::ToJuceString(c.bytes);
        // The length is counted in bytes, since one character can take up to four.
        EXPECT_TRUE(
            juce::CharPointer_UTF8::isValidString(text.toRawUTF8(), static_cast<int>(text.getNumBytesAsUTF8())));
        EXPECT_EQ(text.toStdString(), c.expected);
    }
}
