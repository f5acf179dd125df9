#include "FeatureSupport.h"

#include <charconv>
#include <optional>

#include "CException.h"
#include "CLog.h"
#include "core/binding/ParametersAttributes.h"

namespace Tarvel::JuceTarvelLib::SliderFeatures
{

int32_t FindParamTitle(const DeclarativeUI::ParametersAttributes& params, std::string_view title)
{
    for (size_t i = 0; i < params.paramNames.size(); ++i)
        if (params.paramNames[i] == title)
            return static_cast<int32_t>(i);
    return -1;
}

bool SetColourFromSlotText(const std::string& text, juce::Colour& colour, std::string_view slot)
{
    // Slots are driven by descriptions and other widgets at run time: a bad text must not
    // escape into the signal that carried it.
    // Read as a hexadecimal number (an optional "0x"), as the colour texts of slots are written.
    std::string_view digits = text;
    while (!digits.empty() && (digits.front() == ' ' || digits.front() == '\t'))
        digits.remove_prefix(1);
    if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits.remove_prefix(2);
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    std::optional<juce::Colour> parsed;
    if (error == std::errc() && end != digits.data() && value <= 0xFFFFFFFFu)
        parsed = juce::Colour(static_cast<uint32_t>(value));
    if (!parsed)
    {
        TLOG("gui", CLog::Error, slot << ": cannot read colour '" << text << "'");
        return false;
    }
    if (*parsed == colour)
        return false;
    colour = *parsed;
    return true;
}

void ThrowFeatureError(const std::string& name, const std::string& rest, const char* file, unsigned line)
{
    throw CException("(" + name + ") " + rest, file, line);
}

} // namespace Tarvel::JuceTarvelLib::SliderFeatures
