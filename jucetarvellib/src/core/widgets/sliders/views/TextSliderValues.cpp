/*
 * Turns text and numbers into what the text views need, without touching any component or keeping
 * state between calls. Typed text goes through ParseTypedNumber, then ResolveTypedValue maps it to
 * a slider position, using the names that DetectNumericNames recognised earlier. Digit rows are
 * built as lists of strip entries, padded at the front to a minimum length. The curve code places
 * three points inside a centred square.
 */
#include "TextSliderValues.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "CException.h"
#include "language/description/SShared.h"

namespace Tarvel::JuceTarvelLib::TextSliderValues
{

std::pair<float, std::string> ParseTextForValue(const std::string& text, const DeclarativeUI::SShared& context,
                                                const std::string& componentName)
{
    // Only the first ';' separates, so "0.5;a;b" gives key 0.5 and text "a;b", and "0.5;" gives an
    // empty text.
    const size_t separator = text.find(';');
    if (separator == std::string::npos)
        THROW_TARVEL_EXCEPTION(std::string("text-for-value") + " attribute malformed in " + componentName +
                               ". Should be 'value_in_float;text'.");
    // Constants are expanded before evaluation, so the key may be an arithmetic expression rather
    // than a literal.
    const float key = static_cast<float>(
        ArithmeticExpression::Evaluate(context.ExpandConstants(text.substr(0, separator)), context.doubleConstants));
    return {key, text.substr(separator + 1)};
}

NumericNames DetectNumericNames(const std::vector<std::string>& names)
{
    NumericNames result;
    if (names.empty())
        return result;
    for (const std::string& name : names)
    {
        // One unusable name rejects the whole list, because numbers must keep the same indices as
        // names. The character check also stops forms strtod would accept, unless all their
        // characters are allowed in the editor.
        if (name.empty() || name.find_first_not_of(EditorCharacters) != std::string::npos)
            return {};
        const auto number = ParseTypedNumber(name);
        if (!number)
            return {};
        result.numbers.push_back(*number);
    }
    result.numeric = true;
    bool increasing = true, decreasing = true;
    for (size_t i = 1; i < result.numbers.size(); ++i)
    {
        // The comparisons are strict, so a repeated number clears both flags and leads to exact
        // matching later.
        increasing = increasing && result.numbers[i] > result.numbers[i - 1];
        decreasing = decreasing && result.numbers[i] < result.numbers[i - 1];
    }
    // 1 is increasing, 2 decreasing, 0 neither. A single name counts as increasing.
    result.order = increasing ? 1 : (decreasing ? 2 : 0);
    return result;
}

std::optional<double> ParseTypedNumber(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    // strtod stops at the first character it can't use, so the end check rejects "12x". The finite
    // check rejects overflow such as "1e999".
    if (end != begin + text.size() || end == begin || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<float> ResolveTypedValue(const std::string& text, int32_t numValues, const NumericNames& names,
                                       const MappingTools::PotardMappingHolder& mapping)
{
    const auto x = ParseTypedNumber(text);
    if (!x)
        return std::nullopt;
    // No steps means a continuous parameter, where the number is in mapped units.
    if (numValues < 1)
        return mapping.ToNormalized(static_cast<float>(*x));
    // Spreads step indices evenly over 0 to 1 and clamps high ones: with 5 values, index 2 gives
    // 0.5 and index 9 gives 1. A single value returns early to avoid dividing by zero.
    const auto position = [numValues](size_t index) {
        if (numValues == 1)
            return 0.f;
        const size_t last = static_cast<size_t>(numValues - 1);
        return static_cast<float>(std::min(index, last)) / static_cast<float>(last);
    };
    if (names.numeric && !names.numbers.empty())
    {
        const auto& numbers = names.numbers;
        size_t index = numbers.size();
        // Picks the first name not below the typed number: among 10, 20, 50, typing 30 selects 50.
        if (names.order == 1)
            index = static_cast<size_t>(std::lower_bound(numbers.begin(), numbers.end(), *x) - numbers.begin());
        else if (names.order == 2)
            index = static_cast<size_t>(
                std::lower_bound(numbers.begin(), numbers.end(), *x, [](double a, double b) { return a > b; }) -
                numbers.begin());
        else
        {
            // Without an order there is no meaningful neighbour, so only an exact match is
            // accepted.
            const auto found = std::find(numbers.begin(), numbers.end(), *x);
            if (found == numbers.end())
                return std::nullopt;
            index = static_cast<size_t>(found - numbers.begin());
        }
        // A number past the last name selects the last name.
        if (index >= numbers.size())
            index = numbers.size() - 1;
        return position(index);
    }
    // Here the number is itself a step index: 2.9 becomes 2 and negatives become 0. Comparing
    // before the cast keeps a huge double from being converted out of range, which is undefined.
    const double whole = std::max(std::trunc(*x), 0.0);
    return position(whole >= static_cast<double>(numValues) ? static_cast<size_t>(numValues)
                                                            : static_cast<size_t>(whole));
}

namespace
{
std::string PrintF(double value)
{
    // Large enough for any finite double, which needs at most 309 integer digits plus sign, point
    // and six decimals.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

// Maps '0' to entry 1 and '9' to entry 10, and drops signs and points, which are handled
// separately.
void AddCharacterEntries(const std::string& text, std::vector<int32_t>& entries)
{
    for (char c : text)
        if (c >= '0' && c <= '9')
            entries.push_back(c - 47);
}

// The minus goes in before the blanks, so it stays next to the first digit.
void PadFront(DigitRow& row, bool negative, const DigitSettings& settings)
{
    if (settings.signedDigits && negative)
        row.entries.insert(row.entries.begin(), DigitSettings::MinusEntry);
    while (static_cast<int32_t>(row.entries.size()) < settings.nbDigits)
        row.entries.insert(row.entries.begin(), DigitSettings::BlankEntry);
}

// Shows zero as one minus among blanks: with 5 digits it sits at index 2.
DigitRow ZeroRow(const DigitSettings& settings)
{
    DigitRow row;
    row.entries.assign(static_cast<size_t>(std::max(settings.nbDigits, 0)), DigitSettings::BlankEntry);
    if (!row.entries.empty())
        row.entries[static_cast<size_t>(settings.nbDigits / 2)] = DigitSettings::MinusEntry;
    return row;
}
} // namespace

// Fits the value to the row by choosing decimals, rounding, then cutting the printed text. For
// -3.14159 with 5 signed digits and no fixed precision, m is 1 and d is 3, giving a minus, the
// digits 3142 and a point position of 2.
DigitRow ComputeDigits(float mapped, const DigitSettings& settings)
{
    double v = settings.signedDigits ? mapped : std::fabs(mapped);
    const bool negative = v < 0.0;
    const std::string first = PrintF(v);
    const size_t dot = first.find('.');
    const int32_t i = dot == std::string::npos ? -1 : static_cast<int32_t>(dot);
    // m counts integer digits, so the printed minus is left out.
    const int32_t m = i < 0 ? 1 : (negative ? i - 1 : i);
    const bool pointShown = i >= 0 && i < settings.nbDigits;
    const int32_t signPosition = settings.signedDigits ? 1 : 0;
    // Without a fixed precision, decimals fill whatever the sign and integer digits leave free.
    int32_t d = settings.floatPrecision >= 1 ? settings.floatPrecision : (settings.nbDigits - signPosition) - m;
    d = std::max(d, 0);
    const double scale = std::pow(10.0, d);
    v = std::round(v * scale) / scale;
    if (v == 0.0 && settings.zeroWithMinus)
        return ZeroRow(settings);

    DigitRow row;
    if (v == 0.0)
        AddCharacterEntries(std::string(static_cast<size_t>(m + d), '0'), row.entries);
    else
    {
        std::string text = PrintF(v);
        if (pointShown)
            text.erase(text.find('.'), 1);
        // The printed minus still takes one character here, so the cut allows for it.
        const size_t keep = static_cast<size_t>(m + d + (v < 0.0 ? 1 : 0));
        AddCharacterEntries(text.substr(0, keep), row.entries);
    }
    // Tests the rounded value, so a small negative that rounds to zero gets no minus.
    PadFront(row, v < 0.0, settings);
    // Counts the entries before the point, which works because padding has already placed the
    // decimals at the row's end.
    if (pointShown && d > 0 && m < settings.nbDigits - signPosition)
        row.pointPosition = static_cast<float>(settings.nbDigits - d);
    return row;
}

// Keeps the name's digits as written, without rounding, and never sets a point position.
DigitRow ComputeDigitsOfName(const std::string& name, const DigitSettings& settings)
{
    if (name == "0" && settings.zeroWithMinus)
        return ZeroRow(settings);
    DigitRow row;
    const bool negative = !name.empty() && name[0] == '-';
    AddCharacterEntries(name, row.entries);
    PadFront(row, negative, settings);
    return row;
}

// Moves the middle point along the diagonal the curve does not join. At p 0.5 it is the square's
// centre and the curve is straight; reverse mirrors the bend.
Curve ComputeCurve(float width, float height, float renderScale, float margin, float p, bool rising, bool reverse)
{
    // The square takes the shorter side: 40 by 20 with margin 4 at scale 1 gives side 12, starting
    // at (14, 4).
    const float e = std::min(width, height) - renderScale * margin * 2.f;
    const float x0 = (width - e) / 2.f, y0 = (height - e) / 2.f;
    if (rising)
    {
        // Y grows downwards, so t is inverted to make a larger p pull the curve up.
        float t = 1.f - p;
        if (reverse)
            t = 1.f - t;
        return {{x0, y0 + e}, {x0 + e * t, y0 + e * t}, {x0 + e, y0}};
    }
    const float t = reverse ? 1.f - p : p;
    return {{x0, y0}, {x0 + e * t, y0 + (1.f - t) * e}, {x0 + e, y0 + e}};
}

} // namespace Tarvel::JuceTarvelLib::TextSliderValues
