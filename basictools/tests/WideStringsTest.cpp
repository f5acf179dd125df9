/*
 * Converts two-, three- and four-byte UTF-8 characters to wide text and back, and expects a range
 * error for a cut-off sequence or a lone surrogate.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "WideStrings.h"

TEST(WideStrings, RoundTripAndInvalidInput)
{
    const std::string text = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB9";
    const std::wstring wide = Utf8ToWide(text);
    EXPECT_EQ(wide, std::wstring(L"caf\u00E9 \u20AC \U0001F3B9"));
    EXPECT_EQ(WideToUtf8(wide), text);
    EXPECT_EQ(ToForwardSlashes(L"C:\\Images\\caf\u00E9.png"), "C:/Images/caf\xC3\xA9.png");

    EXPECT_THROW(Utf8ToWide("bad \xC3"), std::range_error);
    EXPECT_THROW(WideToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), std::range_error);
}
