#pragma once

#include <cstdint>
#include <string>

// Readers of the answer headers the update client relies on. None throws: the client
// decides what a malformed header means.
namespace Tarvel::UpdateManager
{

// "Content-Length": decimal digits only, within 63 bits.
bool ParseContentLength(const std::string& value, int64_t& out);

enum class ContentRangeTotal
{
    Read,
    NoSlash,   // no "/": nothing to read
    Malformed, // the text after the last "/" is not an unsigned decimal number
};
// The resource's total length: the text after the last "/" of "Content-Range".
ContentRangeTotal ParseContentRangeTotal(const std::string& value, uint64_t& total);

// "bytes first-last/total" of a 206 answer (total may be "*"); false when malformed.
bool ParseContentRange(const std::string& value, uint64_t& first, uint64_t& last);

// The extension ("." included) of the "filename=" piece of "Content-Disposition"; empty
// when there is no such piece or its name has no ".".
std::string ExtensionFromContentDisposition(const std::string& value);

// A URL as it may be logged: without user information, query and fragment.
std::string UrlForLog(const std::string& url);

// A name from outside (a file, a product, a program) as a message says it: whole when short,
// otherwise its start, cut at a character's first byte, and its length, so that a huge name
// cannot flood a terminal or a log.
std::string NameForMessage(const std::string& name);

} // namespace Tarvel::UpdateManager
