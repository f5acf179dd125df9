/*
 * Turns a tag's stored colour text into something drawable, with grey standing in for unreadable
 * text, and builds the menu swatch from it.
 */
#include "rest/presetbrowser/tags/TagColours.h"

#include <set>

#include "CLog.h"
#include "core/graphics/TColour.h"

namespace Tarvel::JuceTarvelLib
{

juce::Colour ParseTagColour(const std::string& text)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (const auto colour = TColour::ParseHexColour(text))
        return *colour;
    // Painting and menu builds must not end the program over a bad row.
    static std::set<std::string> logged;
    if (logged.insert(text).second)
        TLOG("gui", CLog::Error, "Attribute color malformed " << text);
    return juce::Colour(0xFF888888u);
}

juce::Image MakeColourSwatchImage(const std::string& colour, bool filled)
{
    juce::Image image(juce::Image::ARGB, 100, 100, true);
    juce::Graphics g(image);
    g.setColour(ParseTagColour(colour));
    // The stroke is centred on the ellipse's edge, so the 70-wide ring at 15 covers 10 to 90 and
    // isn't clipped.
    if (filled)
        g.fillEllipse(0.0f, 0.0f, 100.0f, 100.0f);
    else
        g.drawEllipse(15.0f, 15.0f, 70.0f, 70.0f, 10.0f);
    return image;
}

} // namespace Tarvel::JuceTarvelLib
