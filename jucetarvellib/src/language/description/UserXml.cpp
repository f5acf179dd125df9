/*
 * Reads a user's XML file into one string, refuses it when a check of its kind, size, opening or
 * syntax fails, and parses that string twice. The first parse only checks; the second builds the
 * JUCE tree that the caller then owns.
 */
#include "language/description/UserXml.h"
#include "JuceText.h"

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include <juce_core/juce_core.h>

#include "CException.h"
#include "CLog.h"
#include "ParsedXmlDocument.h"

namespace Tarvel::JuceTarvelLib
{

std::unique_ptr<juce::XmlElement> ReadUserXmlFile(const std::filesystem::path& file, size_t maxBytes)
{
    const std::string name = file.string();
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
    {
        CLog::Log("xml", CLog::Warning, "Not a regular file, not read: ", name);
        return nullptr;
    }
    const uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size > maxBytes)
    {
        CLog::Log("xml", CLog::Warning, "File too large or unmeasurable, not read: ", name);
        return nullptr;
    }
    std::ifstream stream(file, std::ios::binary);
    std::string text;
    // The cast loses nothing, as size is at most maxBytes, itself a size_t.
    text.reserve(static_cast<size_t>(size));
    text.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    if (!stream.good() && !stream.eof())
    {
        CLog::Log("xml", CLog::Warning, "File cannot be read: ", name);
        return nullptr;
    }
    // The XML tools' own parser checks the nesting without recursion, then the syntax.
    try
    {
        // Built for its exception alone and dropped at once. It gets a copy, so text is intact for
        // JUCE below.
        const ParsedXmlDocument checked(std::string(text), false, name);
    }
    catch (const Tarvel::CException& e)
    {
        CLog::Log("xml", CLog::Warning, e.what());
        return nullptr;
    }
    return juce::parseXML(Tarvel::ToJuceString(text));
}

} // namespace Tarvel::JuceTarvelLib
