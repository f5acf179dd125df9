/*
 * Stateless helpers that pick strip frames: a count read from an image name, a value turned into a
 * one-based frame, a breakpoint table parsed from text, and a pixel test for clicks. Frame numbers
 * start at 1, and a table, when present, reshapes the value before it is spread over the frames.
 */
#include "ImageSliderFrames.h"

#include <cctype>
#include <limits>
#include <stdexcept>
#include <vector>

#include "BasicTools.h"
#include "CException.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib::ImageSliderFrames
{

std::optional<int32_t> CountFromName(const std::string& imageName)
{
    std::string stem = imageName;
    const size_t slash = stem.find_last_of("/\\");
    const size_t dot = stem.rfind('.');
    // A dot counts as an extension only after the last slash, so the one in "v1.2/knob" does not
    // cut the path.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        stem.erase(dot);
    const size_t underscore = stem.rfind('_');
    // Without an underscore the whole stem must be a number: "64.png" gives 64, "knob.png" gives
    // nothing. A leading sign is accepted.
    const std::string rest = underscore == std::string::npos ? stem : stem.substr(underscore + 1);
    if (rest.empty())
        return std::nullopt;
    size_t digits = (rest[0] == '-' || rest[0] == '+') ? 1 : 0;
    if (digits == rest.size())
        return std::nullopt;
    for (size_t i = digits; i < rest.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(rest[i])))
            return std::nullopt;
    const long long value = [&] {
        try
        {
            return std::stoll(rest);
        }
        catch (const std::out_of_range&)
        {
            // Rethrown with the text used below, so a number too big for long long and one too big
            // for int32 look alike to the caller.
            throw std::out_of_range("stoi argument out of range");
        }
    }();
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw std::out_of_range("stoi argument out of range");
    return static_cast<int32_t>(value);
}

int32_t RequiredCountFromName(const std::string& imageName, const std::string& attribute,
                              const std::string& componentName)
{
    if (auto count = CountFromName(imageName))
        return *count;
    // No return follows, so this call must not come back.
    ThrowRequiredAttribute(attribute, componentName, TARVEL_SOURCE_FILE_NAME, __LINE__);
}

int32_t ComputeFrame(int32_t count, float value, const MappingTools::TablePotardMapping* table)
{
    if (table)
        value = table->Map(value);
    if (count < 1)
        return 1;
    const float scaled = static_cast<float>(count) * value;
    // Four frames split 0 to 1 into equal bands: 0.2 gives frame 1, 0.5 gives frame 3, and 1 would
    // give index 4, so it is lowered to 3 for frame 4. Comparing before the cast keeps huge values
    // from overflowing, and NaN falls through to frame 1.
    int32_t f = scaled >= static_cast<float>(count) ? count : (scaled > 0.f ? static_cast<int32_t>(scaled) : 0);
    if (f > count - 1)
        f = count - 1;
    return f < 1 ? 1 : f + 1;
}

std::unique_ptr<MappingTools::TablePotardMapping>
ParseMappingTable(const std::string& text, const DeclarativeUI::SShared& context, const std::string& componentName)
{
    std::vector<std::string> pieces;
    SplitString(text, pieces, std::string(","));
    std::vector<float> breakpoints;
    for (const std::string& piece : pieces)
        breakpoints.push_back(static_cast<float>(
            ArithmeticExpression::Evaluate(context.ExpandConstants(piece), context.doubleConstants)));
    auto table = std::make_unique<MappingTools::TablePotardMapping>(breakpoints);
    // The negated form also rejects NaN bounds, for which both comparisons are false.
    if (!(table->GetMinValue() >= 0.f && table->GetMaxValue() <= 1.f))
        THROW_TARVEL_EXCEPTION(
            "Can't read attribute image-mapping-table (must be bounded between 0 and 1) for slider " + componentName);
    return table;
}

bool AlphaHit(const juce::Image& frame, int width, int height, int x, int y)
{
    // With no frame to sample, the whole rectangle stays clickable.
    if (!frame.isValid() || width <= 0 || height <= 0)
        return true;
    const int px =
        static_cast<int>(static_cast<float>(frame.getWidth()) / static_cast<float>(width) * static_cast<float>(x));
    const int py =
        static_cast<int>(static_cast<float>(frame.getHeight()) / static_cast<float>(height) * static_cast<float>(y));
    if (px < 0 || py < 0 || px >= frame.getWidth() || py >= frame.getHeight())
        return false;
    // An alpha of 64 is the lowest that counts as a hit, so faint edges and shadows let the click
    // through.
    return frame.getPixelAt(px, py).getAlpha() > 63;
}

} // namespace Tarvel::JuceTarvelLib::ImageSliderFrames
