#pragma once

// The colours of the preset tags: a tag's colour from its six hexadecimal digits, and the disc
// or ring that stands for a tag in menus.
//
// Thread: message thread only (the record of logged colours is not locked).

#include <string>

#include <juce_graphics/juce_graphics.h>

namespace Tarvel::JuceTarvelLib
{

// The built-in grey a malformed tag colour is drawn with.
inline constexpr const char* kFallbackTagColour = "888888";

// The colour of the text; for a malformed one (the database may hold anything) the built-in
// grey, with "Attribute color malformed <text>" logged once per text.
juce::Colour ParseTagColour(const std::string& text);

// A 100 by 100 image, transparent but for a filled disc or a ring 10 pixels thick inside
// (15, 15, 70, 70), in the tag's colour.
juce::Image MakeColourSwatchImage(const std::string& colour, bool filled);

} // namespace Tarvel::JuceTarvelLib
