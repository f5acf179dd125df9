#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>

namespace Tarvel
{

// The one way bytes from outside (file names, file contents, typed or pasted text, XML
// attribute text, what a peer sent) become a juce::String. JUCE 7.0.5 writes past its block
// when it converts malformed UTF-8 (juce::String::fromUTF8, String(CharPointer_UTF8), its
// directory iterator): here every invalid sequence becomes U+FFFD first, and the length is
// given, so JUCE only ever sees valid UTF-8.
juce::String ToJuceString(std::string_view bytes);
// Null is the empty string.
juce::String ToJuceString(const char* bytes);

// The bytes as valid UTF-8, each invalid sequence replaced by U+FFFD.
std::string ValidUtf8(std::string_view bytes);
bool IsValidUtf8(std::string_view bytes);

} // namespace Tarvel
