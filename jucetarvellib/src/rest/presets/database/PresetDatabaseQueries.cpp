#include "PresetDatabaseQueries.h"

#include <charconv>
#include <cstdint>

namespace Tarvel::JuceTarvelLib::PresetDatabase
{

namespace
{

std::string Join(std::initializer_list<std::string_view> parts)
{
    std::string joined;
    for (std::string_view part : parts)
        joined += part;
    return joined;
}

} // namespace

const std::string SqlSelectDistinctPresets = Join({"SELECT DISTINCT(pi.key_id),", SqlPresetColumns});
const std::string SqlPresetJoins = Join({SqlJoinTypes, SqlJoinSubtypes, SqlJoinInstruments, SqlJoinPacks,
                                         SqlJoinVariations, SqlJoinArtists, SqlJoinSoundDesigners, SqlJoinFeatured});
const std::string SqlPresetDetails = Join({SqlPresetDetailsColumns, SqlFromPresetId, SqlPresetDetailsJoins});

std::string SearchPattern(std::string_view text)
{
    std::string pattern = "%";
    pattern.reserve(text.size() + 2);
    for (char c : text)
    {
        // SQLite reads a LIKE pattern only up to a NUL, which would leave a search for what comes
        // before it. No name holds a NUL, so such a text matches nothing: an escape character
        // that ends the pattern never matches.
        if (c == '\0')
        {
            pattern += '\\';
            return pattern;
        }
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    pattern += '%';
    return pattern;
}

std::string NextUpdateCounterValue(std::string_view stored)
{
    if (stored.empty())
        return "0";
    uint64_t value = 0;
    const char* end = stored.data() + stored.size();
    const auto [stop, error] = std::from_chars(stored.data(), end, value);
    // from_chars takes no sign and no blank, so only plain decimal digits get through.
    if (error != std::errc() || stop != end || value == UINT64_MAX)
        return "0";
    return std::to_string(value + 1);
}

} // namespace Tarvel::JuceTarvelLib::PresetDatabase
