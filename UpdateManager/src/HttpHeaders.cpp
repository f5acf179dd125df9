/*
 * Reads numbers and extensions out of answer headers, and trims URLs and names for logs and
 * messages. The functions share no state and do not call one another. The numeric readers leave
 * the digits to Detail::ParseUnsigned and add their own checks of range and order. A malformed
 * value comes back as false, an enum value or an empty string, so the caller decides how to react.
 */
#include "HttpHeaders.h"

#include "CatalogueText.h"

#include <limits>
#include <vector>

namespace Tarvel::UpdateManager
{

bool ParseContentLength(const std::string& value, int64_t& out)
{
    uint64_t parsed = 0;
    // The bound is checked before the cast: 9223372036854775808 fits 64 unsigned bits but would
    // turn negative as int64_t. On failure out keeps its old value.
    if (!Detail::ParseUnsigned(value, parsed) || parsed > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return false;
    out = static_cast<int64_t>(parsed);
    return true;
}

ContentRangeTotal ParseContentRangeTotal(const std::string& value, uint64_t& total)
{
    const size_t slash = value.rfind('/');
    if (slash == std::string::npos)
        return ContentRangeTotal::NoSlash;
    return Detail::ParseUnsigned(value.substr(slash + 1), total) ? ContentRangeTotal::Read
                                                                 : ContentRangeTotal::Malformed;
}

bool ParseContentRange(const std::string& value, uint64_t& first, uint64_t& last)
{
    static constexpr std::string_view kUnit = "bytes ";
    if (value.compare(0, kUnit.size(), kUnit) != 0)
        return false;
    const size_t dash = value.find('-', kUnit.size());
    const size_t slash = value.find('/', kUnit.size());
    // A dash after the slash must be refused here, because the length slash - dash - 1 below would
    // wrap around.
    if (dash == std::string::npos || slash == std::string::npos || dash > slash)
        return false;
    uint64_t total = 0;
    const std::string totalText = value.substr(slash + 1);
    // "bytes 100-199/200" passes because last, counted from 0, stays below the total. On false,
    // first and last may already have been overwritten.
    if (!Detail::ParseUnsigned(value.substr(kUnit.size(), dash - kUnit.size()), first) ||
        !Detail::ParseUnsigned(value.substr(dash + 1, slash - dash - 1), last) || last < first ||
        (totalText != "*" && (!Detail::ParseUnsigned(totalText, total) || last >= total)))
        return false;
    return true;
}

std::string ExtensionFromContentDisposition(const std::string& value)
{
    static constexpr std::string_view kKey = "filename=";
    size_t start = 0;
    while (start <= value.size())
    {
        const size_t end = value.find_first_of("; ", start);
        // The value is split at each semicolon or space, and the first piece starting with the key
        // decides: attachment; filename="a.tar.gz" gives ".gz".
        const std::string piece = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (piece.compare(0, kKey.size(), kKey) == 0)
        {
            std::string fileName = piece.substr(kKey.size());
            const size_t first = fileName.find_first_not_of('"');
            const size_t last = fileName.find_last_not_of('"');
            fileName = first == std::string::npos ? std::string() : fileName.substr(first, last - first + 1);
            const size_t dot = fileName.rfind('.');
            return dot == std::string::npos ? std::string() : fileName.substr(dot);
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return std::string();
}

std::string UrlForLog(const std::string& url)
{
    std::string text = url.substr(0, url.find_first_of("?#"));
    const size_t scheme = text.find("://");
    const size_t authorityStart = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t authorityEnd = text.find('/', authorityStart);
    const size_t at = text.rfind('@', authorityEnd == std::string::npos ? std::string::npos : authorityEnd);
    if (at != std::string::npos && at >= authorityStart)
        text.erase(authorityStart, at + 1 - authorityStart);
    return text;
}

std::string NameForMessage(const std::string& name)
{
    constexpr size_t kShown = 120;
    if (name.size() <= kShown + 40)
        return name;
    // Names up to 160 bytes stay whole. Beyond that the cut moves back from 120 while the first
    // dropped byte is a UTF-8 continuation byte, so no character is split.
    size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut) + "... (" + std::to_string(name.size()) + " bytes)";
}

} // namespace Tarvel::UpdateManager
