#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <rapidxml.hpp>

// Helpers shared by the XML tools' source files; not part of their interface.
namespace XmlToolsDetail
{

// rapidxml descends one call level per open element; deeper documents are refused
// before parsing so that a hostile file cannot exhaust the stack.
constexpr size_t MaxXmlNestingDepth = 1000;

// Follows rapidxml's own reading of text (in full or default mode) far enough to find the
// "<" of the first element nested deeper than maxDepth. Null when there is none, or when
// the text has a syntax error before it (the parser then reports that error).
const char* FindExcessiveNesting(const char* text, bool fullMode, size_t maxDepth = MaxXmlNestingDepth);

// Parses text in place into document, in full or default mode. A syntax error, or nesting
// deeper than MaxXmlNestingDepth, throws the report of ReportXmlParseError naming name.
void ParseInPlace(rapidxml::xml_document<>& document, std::string& text, bool fullMode, std::string_view name);

// Paths may come from XML written on Windows: "\\" is read as "/".
std::string ToFileSystemPath(std::string_view path);

// Writes content to a temporary file in the folder of path, flushes it to disk and renames
// it over path. On failure the temporary file is removed and the old file stays.
bool WriteFileReplacing(const std::string& path, std::string_view content, std::string* error = nullptr);

} // namespace XmlToolsDetail
