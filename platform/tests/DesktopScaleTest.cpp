/*
 * Checks the parsers that find a desktop's scale in an XSETTINGS property, in X resources and in
 * plain text. The binary property is built by hand in either byte order, then parsed whole and cut
 * at each shorter length; the text parsers run over tables where nullopt marks input to be
 * refused.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/DesktopScale.h"

namespace
{

using namespace Tarvel::Platform;

// An XSETTINGS property as a settings daemon writes it: byte order, serial, count, then each
// setting (integers, and a string before them to step over).
std::string XSettingsProperty(bool bigEndian, int scale)
{
    std::string bytes;
    // Appends value in the chosen byte order: 7 in four bytes is 07 00 00 00 with the low byte
    // first, 00 00 00 07 with the high byte first.
    const auto word = [&](uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes += static_cast<char>((value >> (8 * (bigEndian ? size - 1 - i : i))) & 0xFF);
    };
    // The length excludes the padding to a multiple of 4: "Xft/DPI" has 7 bytes and gets one more,
    // "Net/ThemeName" has 13 and gets three. The outer remainder gives 0, not 4, for a name that
    // already fits.
    const auto name = [&](const std::string& text) {
        word(static_cast<uint32_t>(text.size()), 2);
        bytes += text;
        bytes.append((4 - text.size() % 4) % 4, '\0');
        word(0, 4); // last change
    };
    bytes += static_cast<char>(bigEndian ? 1 : 0);
    bytes.append(3, '\0');
    word(7, 4); // serial
    word(3, 4); // settings
    bytes += '\1';
    bytes += '\0';
    name("Net/ThemeName");
    word(7, 4);
    bytes += std::string("Adwaita\0", 8); // padded to 4
    bytes += '\0';
    bytes += '\0';
    name("Xft/DPI");
    word(196608, 4);
    bytes += '\0';
    bytes += '\0';
    // Must stay the last setting: its value is then the final four bytes, so each shorter cut
    // loses part of it and has to give nullopt.
    name("Gdk/WindowScalingFactor");
    word(static_cast<uint32_t>(scale), 4);
    return bytes;
}

TEST(DesktopScaleTest, XSettingsGiveTheWindowScalingFactorInEitherByteOrder)
{
    for (const bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "MSB first" : "LSB first");
        const std::string property = XSettingsProperty(bigEndian, 2);
        EXPECT_EQ(ParseXSettingsInteger(property, "Gdk/WindowScalingFactor"), 2);
        EXPECT_EQ(ParseXSettingsInteger(property, "Xft/DPI"), 196608);
        EXPECT_EQ(ParseXSettingsInteger(property, "Gdk/UnscaledDPI"), std::nullopt);
        // Cut anywhere, the property answers nothing rather than reading past its end.
        for (size_t length = 0; length < property.size(); ++length)
            EXPECT_EQ(ParseXSettingsInteger(property.substr(0, length), "Gdk/WindowScalingFactor"), std::nullopt)
                << length;
    }
}

TEST(DesktopScaleTest, XftDpiAndVariablesGiveAScaleWithinBounds)
{
    // 96 dpi is scale 1, so 192 gives 2.0 and 144 gives 1.5; 2000 would be nearly 21 and is
    // refused as out of bounds.
    const struct
    {
        const char* resources;
        std::optional<double> scale;
    } dpis[] = {
        {"Xft.dpi:\t192\n", 2.0},
        {"Xcursor.size: 48\nXft.dpi: 144\nXft.antialias: 1\n", 1.5},
        {"Xft.dpi:\t96", 1.0},
        {"Xft.dpi: lots\n", std::nullopt},
        {"Xft.dpi: 2000\n", std::nullopt},
        {"Xft.hinting: 1\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& entry : dpis)
        EXPECT_EQ(ParseXftDpiScale(entry.resources), entry.scale) << entry.resources;

    // Spaces around the number are accepted, but trailing text is not, and neither are 0 and 9.
    const struct
    {
        const char* text;
        std::optional<double> scale;
    } texts[] = {{"2", 2.0},          {"1.5", 1.5},         {" 1.25 ", 1.25},  {"0", std::nullopt},
                 {"9", std::nullopt}, {"2x", std::nullopt}, {"", std::nullopt}};
    for (const auto& entry : texts)
        EXPECT_EQ(ParseScaleText(entry.text), entry.scale) << entry.text;
}

} // namespace
