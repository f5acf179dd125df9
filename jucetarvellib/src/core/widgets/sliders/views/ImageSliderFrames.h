#pragma once

// The image slider's arithmetic: frame counts taken from image names, the frame of a value
// (through an optional breakpoint table) and the alpha hit test of a frame.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "math/mapping/TablePotardMapping.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

namespace ImageSliderFrames
{
// The count a name such as "fader_64.png" or "64.png" carries after its last "_"; none when
// it carries no integer. Throws std::out_of_range beyond 32 bits.
std::optional<int32_t> CountFromName(const std::string& imageName);
// As above, or "<name>: Attribute (<attribute>) required not defined" (CException).
int32_t RequiredCountFromName(const std::string& imageName, const std::string& attribute,
                              const std::string& componentName);
// Frame 1..count for a value in 0..1: count equal parts, the last one closed.
int32_t ComputeFrame(int32_t count, float value, const MappingTools::TablePotardMapping* table);
// "image-mapping-table": expressions separated by ",", bounded by 0 and 1.
std::unique_ptr<MappingTools::TablePotardMapping>
ParseMappingTable(const std::string& text, const DeclarativeUI::SShared& context, const std::string& componentName);
// Whether a point of a component of that size hits an opaque pixel (alpha above 63) of the
// frame stretched over it; a missing frame hits everywhere.
bool AlphaHit(const juce::Image& frame, int width, int height, int x, int y);
} // namespace ImageSliderFrames

} // namespace Tarvel::JuceTarvelLib
