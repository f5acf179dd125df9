#pragma once

// The one way XML from the user's folders (profiles, folder lists, images) reaches JUCE's
// parser, which descends one call per element and has no depth limit of its own.

#include <cstddef>
#include <filesystem>
#include <memory>

namespace juce
{
class XmlElement;
}

namespace Tarvel::JuceTarvelLib
{

// The default size limit of a user's XML file.
inline constexpr size_t kMaxUserXmlBytes = size_t{32} << 20;

// The file's root element; null, with the reason logged as a warning (the caller reports the
// failure in its own words), when the path names no regular file
// (a FIFO would block the caller), the file is larger than maxBytes or cannot be read, or its
// text is not well formed or nests elements more deeply than the XML tools accept.
std::unique_ptr<juce::XmlElement> ReadUserXmlFile(const std::filesystem::path& file,
                                                  size_t maxBytes = kMaxUserXmlBytes);

} // namespace Tarvel::JuceTarvelLib
