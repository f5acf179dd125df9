/*
 * Passes valid bytes straight to juce::String and sends others through ValidUtf8 first.
 */
#include "JuceText.h"

#include <utf8.h>

#include <iterator>
#include <limits>

namespace Tarvel
{

bool IsValidUtf8(std::string_view bytes)
{
    return utf8::is_valid(bytes.begin(), bytes.end());
}

std::string ValidUtf8(std::string_view bytes)
{
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    std::string valid;
    // U+FFFD takes three bytes, so one bad byte adds two; the spare 8 cover a few without growing.
    valid.reserve(bytes.size() + 8);
    utf8::replace_invalid(bytes.begin(), bytes.end(), std::back_inserter(valid), 0xFFFDu);
    return valid;
}

juce::String ToJuceString(std::string_view bytes)
{
    // No juce::String is longer than an int counts.
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max() / 2))
        bytes = bytes.substr(0, static_cast<size_t>(std::numeric_limits<int>::max() / 2));
    // Checked after the cut, which may split a character: such a tail fails here and goes through
    // ValidUtf8.
    if (IsValidUtf8(bytes))
        return juce::String::fromUTF8(bytes.data(), static_cast<int>(bytes.size()));
    const std::string valid = ValidUtf8(bytes);
    return juce::String::fromUTF8(valid.data(), static_cast<int>(valid.size()));
}

juce::String ToJuceString(const char* bytes)
{
    return bytes == nullptr ? juce::String() : ToJuceString(std::string_view(bytes));
}

} // namespace Tarvel
