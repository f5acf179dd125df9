#pragma once

// The text views' arithmetic: "text-for-value" entries, numeric value names and what a
// typed number selects, the digit images of the image text slider and the curve of the
// curve slope slider.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "math/mapping/PotardMappingHolder.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

namespace TextSliderValues
{
// "value_in_float;text": the key is an expression over the constants.
std::pair<float, std::string> ParseTextForValue(const std::string& text, const DeclarativeUI::SShared& context,
                                                const std::string& componentName);

// The characters a typed value may use, and how many.
constexpr const char* EditorCharacters = "-0.123456789";
constexpr int EditorMaxLength = 6;

// Threads: values free of shared state; the text sliders use them on the message thread.
struct NumericNames
{
    bool numeric = false;
    int32_t order = 0; // 1 increasing (or one name), 2 decreasing, 0 neither
    std::vector<double> numbers;
};
NumericNames DetectNumericNames(const std::vector<std::string>& names);

// The whole text as a number; none for "", "-", "." or anything with trailing characters.
std::optional<double> ParseTypedNumber(const std::string& text);

// The parameter value a typed text selects: a discrete parameter of numValues values (with
// its names' numbers when they are numeric) or a continuous one through the mapping. None
// when the text is no number or no name matches: the editor then stays open.
std::optional<float> ResolveTypedValue(const std::string& text, int32_t numValues, const NumericNames& names,
                                       const MappingTools::PotardMappingHolder& mapping);

// The image text slider's row: strip entries left to right and where the point goes.
struct DigitRow
{
    std::vector<int32_t> entries;
    std::optional<float> pointPosition; // in positions from the left
};
struct DigitSettings
{
    int32_t nbDigits = 3;
    int32_t floatPrecision = 0;
    bool signedDigits = true;
    bool zeroWithMinus = true;
    static constexpr int32_t MinusEntry = 11;
    static constexpr int32_t BlankEntry = 12;
    static constexpr int32_t PointEntry = 13;
};
DigitRow ComputeDigits(float value, const DigitSettings& settings);
// The row of a discrete value's name (its digits, "0" counting as zero).
DigitRow ComputeDigitsOfName(const std::string& name, const DigitSettings& settings);

// The curve slope slider's quadratic: from start through control to end inside a square.
struct Curve
{
    juce::Point<float> start, control, end;
};
Curve ComputeCurve(float width, float height, float renderScale, float margin, float p, bool rising, bool reverse);
} // namespace TextSliderValues

} // namespace Tarvel::JuceTarvelLib
