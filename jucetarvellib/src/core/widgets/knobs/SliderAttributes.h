#pragma once

// The settings a description gives a plain knob or fader ("knob", "fader", and the double and
// hoverable knobs), read from the element or its predefined style before the widget is built.

#include <cstdint>
#include <string>

#include <rapidxml.hpp>

#include "math/mapping/PotardMappingHolder.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

// The looks of a plain slider; the values are the ones descriptions and stored files use.
enum SliderStyle : int32_t
{
    kRotaryKnob = 0,
    kVerticalFader = 1,
    kVerticalBar = 2,
    kVerticalFaderAndBar = 3,
    kHorizontalFader = 4,
    kHorizontalBar = 5,
    kHorizontalFaderAndBar = 6,
    kDraggableText = 7,
    kDraggableIcon = 8,
};

// The style of a "style" text; none for a text that names no style.
bool SliderStyleFromName(const std::string& name, int32_t& style);
bool IsHorizontalStyle(int32_t style);
bool IsVerticalFaderStyle(int32_t style);

// Threads: message thread, where the builder reads them into a slider.
struct SliderAttributes
{
    std::string imageName;
    int32_t imageCount = 0;
    int32_t style = kRotaryKnob;
    MappingTools::PotardMappingHolder mapping;
    int32_t displayPrecision = -1;
    int32_t finePrecision = -1;
    int32_t resetTimeMs = -1;
    int32_t faderCursorSize = 0;
    bool styleReverse = false;
    bool mappingGiven = false;
    int32_t discreteValueOffset = 0;
    float origin = 0.0f;
    bool fineTune = true;
    bool followMouse = false;
    bool unboundedDrag = true;
    bool circular = false;
    bool showGhost = false;
    float innerWidth = 1.0f;
    int32_t shiftPx = 0;
    int32_t croppingMin = 0;
    int32_t croppingMax = 0;
    // Whether the element gave "mapping-precision" and "automatic-reset-ms".
    bool displayPrecisionGiven = false;
    bool resetTimeGiven = false;
};

// Reads the record; errors are Tarvel::CException (the integer parse of "image-nb" raises the
// standard exceptions with the texts of StandardStoi).
SliderAttributes ReadSliderAttributes(const rapidxml::xml_node<>& node, const DeclarativeUI::SShared& context);

// The frame count a strip name carries after its last "_" (its extension dropped first); none
// when that part is no whole integer.
bool ImageCountFromName(const std::string& imageName, int32_t& count);

// The leading decimal number of a text, 0 without one; the leading decimal integer likewise.
float LeadingFloat(const std::string& text);
int32_t LeadingInt(const std::string& text);

} // namespace Tarvel::JuceTarvelLib
