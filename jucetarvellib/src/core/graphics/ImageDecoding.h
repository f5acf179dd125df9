#pragma once

#include <cstdint>

#include <juce_graphics/juce_graphics.h>

namespace Tarvel::JuceTarvelLib
{

// Decodes the PNG, JPEG or GIF image that starts at the stream's position; the null image
// when the data is none of these or is damaged.
//
// Decoded here with libpng, libjpeg and giflib directly rather than through JUCE's image
// formats: JUCE, built against the system's libraries, lets their error handlers return
// where they must jump, and its own GIF decoder writes past its code table on a bad code
// size; a damaged file would bring the program down.
juce::Image DecodeImage(juce::InputStream& stream);

// Images larger than this are refused before any pixel memory is taken: no interface image
// comes near it, and a damaged header must not claim gigabytes.
constexpr int64_t MaxDecodedPixels = int64_t{1} << 24;

} // namespace Tarvel::JuceTarvelLib
