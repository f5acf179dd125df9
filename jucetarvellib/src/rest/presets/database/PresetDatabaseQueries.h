#pragma once

// Pieces from which the preset browser and the sound store build their statements on the
// preset database. The pieces carry no values: a piece ending in "= ", "IN " or "IN (" is
// followed by parameter placeholders, and the reader binds every key, count and text.

#include <string>
#include <string_view>

namespace Tarvel::JuceTarvelLib::PresetDatabase
{

inline constexpr std::string_view SqlPresetColumns =
    " pi.name AS pName, t.name AS typeName, p.name AS pkName, pi.key_id AS pKey, pi.file_path AS pPath, "
    "sd.name AS sdName, p.name AS packName, st.name AS subtypeName, i.name AS iName, pi.key_id AS pID, "
    "pi.instrument_key, pi.favorite, p.factory, pi.mode, f.featured_idx, v.variation_idx, pi.instrument_key_part1, "
    "pi.instrument_key_part2, v1.variation_idx, v2.variation_idx, pi.instrument_version, "
    "pi.instrument_version_part1, pi.instrument_version_part2, pi.sorvanel_factory, a.name AS artistName";
inline constexpr std::string_view SqlSelectInstrumentParts =
    "SELECT v.instrument_id, pi.instrument_key_part1, pi.instrument_key_part2";
inline constexpr std::string_view SqlFromPresetId = " FROM Preset_Id pi ";
inline constexpr std::string_view SqlJoinTypes = "INNER JOIN Types_V2 t ON t.key_id = pi.type_v2 ";
inline constexpr std::string_view SqlJoinSubtypes = "LEFT OUTER JOIN Subtypes_V2 st ON st.key_id = pi.subtype_v2 ";
inline constexpr std::string_view SqlJoinInstruments = "INNER JOIN Instruments i ON i.key_id = pi.instrument_key ";
inline constexpr std::string_view SqlJoinPacks = "INNER JOIN Packs p ON p.key_id = pi.pack ";
inline constexpr std::string_view SqlJoinVariations =
    "INNER JOIN Variations v ON v.key_id = pi.instrument_variation_key_id LEFT OUTER JOIN Variations v1 ON "
    "v1.key_id = pi.instrument_variation_part1_key_id LEFT OUTER JOIN Variations v2 ON "
    "v2.key_id = pi.instrument_variation_part2_key_id ";
inline constexpr std::string_view SqlJoinSoundDesigners =
    "INNER JOIN Sound_Designers sd ON sd.key_id = pi.sound_designer ";
inline constexpr std::string_view SqlJoinArtists = "LEFT JOIN Artists a ON a.key_id = pi.artist ";
// Ends open: the instrument key follows.
inline constexpr std::string_view SqlJoinFeatured =
    "LEFT OUTER JOIN Featured f ON f.preset_key = pi.key_id AND f.instrument_key = ";
inline constexpr std::string_view SqlJoinTags = " LEFT JOIN Preset_Tags_V2 pt ON pt.preset_key = pi.key_id LEFT "
                                                "JOIN Tags_V2 tags ON tags.key_id = pt.tag_key ";
inline constexpr std::string_view SqlJoinMetadata =
    " LEFT OUTER JOIN Preset_Metadata metadata ON metadata.preset_key = pi.key_id ";
inline constexpr std::string_view SqlJoinCharacteristics =
    " JOIN Preset_Characteristics pc ON pi.key_id = pc.preset_key JOIN Characteristics c ON "
    "pc.characteristic_key = c.key_id ";
inline constexpr std::string_view SqlPresetDetailsColumns =
    "SELECT pi.key_id, pi.name AS presetName, i.key_id AS instruID, i.version AS instruVers, sd.name AS sdName, "
    "t.name AS typeName, p.name AS pkName, pi.favorite AS pFav, p.factory as pkFactory, pi.comment, pi.mode, "
    "pi.time_last_save, pi.instrument_variation_key_id,pi.hide_in_browser, st.name AS subtypeName, "
    "COALESCE(a.name, '') AS artistName";
inline constexpr std::string_view SqlPresetDetailsJoins =
    "INNER JOIN Instruments i ON i.key_id = pi.instrument_key INNER JOIN Types_V2 t ON t.key_id = pi.type_v2 "
    "INNER JOIN Subtypes_V2 st ON st.key_id = pi.subtype_v2 INNER JOIN Sound_Designers sd ON "
    "sd.key_id = pi.sound_designer INNER JOIN Packs p ON p.key_id = pi.pack LEFT JOIN Artists a ON "
    "a.key_id = pi.artist ";
inline constexpr std::string_view SqlCountStorePacks = "SELECT COUNT(DISTINCT pp.product_id) FROM Purchasable_Packs pp";
inline constexpr std::string_view SqlCountNewStorePacks =
    "SELECT COUNT(DISTINCT pp.product_id) FROM Purchasable_Packs pp WHERE pp.is_new=1";
inline constexpr std::string_view SqlCharacteristicsOfPresets =
    "SELECT DISTINCT c.name, ct.name FROM Characteristics c INNER JOIN Characteristics_Types ct ON "
    "ct.key_id = c.type_key INNER JOIN Preset_Characteristics pc ON pc.characteristic_key = c.key_id WHERE "
    "pc.preset_key IN ";
inline constexpr std::string_view SqlPresetsByKeys =
    "SELECT pi.key_id AS pID, pi.comment, pi.name AS pName, pack AS pack_id, i.key_id AS iName, sd.name AS sdName, "
    "COALESCE(a.name, '') AS artist, pi.type_v2 AS type_id, t.name AS typeName, p.name AS pkName, pi.favorite AS "
    "pFav, pi.file_path AS pPath, pi.subtype_v2 AS subtype_id, st.name AS subtype_name, p.factory FROM Preset_Id pi "
    "INNER JOIN Types_V2 t ON t.key_id = pi.type_v2 INNER JOIN Subtypes_V2 st ON st.key_id = pi.subtype_v2 INNER "
    "JOIN Instruments i ON i.key_id = pi.instrument_key INNER JOIN Sound_Designers sd ON sd.key_id = "
    "pi.sound_designer LEFT JOIN Artists a ON a.key_id = pi.artist INNER JOIN Packs p ON p.key_id = pi.pack WHERE "
    "pi.key_id IN (";

// Name of the Status row that counts the updates of the database.
inline constexpr std::string_view StatusUpdateCounter = "UpdateCounter";

// Built once from the pieces above.
extern const std::string SqlSelectDistinctPresets;
// The featured join comes last because it ends open: the instrument key follows directly.
extern const std::string SqlPresetJoins;
extern const std::string SqlPresetDetails;

// The search-match expression, placed after the select list. The search text is never pasted
// into the statement: the reader binds SearchPattern(text) to ":search" (once; SQLite reuses a
// named parameter wherever it appears).
inline constexpr std::string_view SqlSearchParameter = ":search";
inline constexpr std::string_view SqlSearchMatch =
    ", CASE WHEN LOWER(pi.name) LIKE :search ESCAPE '\\' THEN 1 WHEN LOWER(pi.comment) LIKE :search ESCAPE '\\' "
    "THEN 2 END search_found ";
// "%" + text + "%", lower-cased as SQL's LOWER does (ASCII letters only), with "%", "_" and
// the escape character itself escaped so that every typed character matches only itself.
std::string SearchPattern(std::string_view text);

// The update counter, read and written with bound values (name; name, value, timestamp).
inline constexpr std::string_view SqlSelectStatus = "SELECT value,timestamp FROM Status WHERE name = ?";
inline constexpr std::string_view SqlWriteStatus =
    "INSERT OR REPLACE INTO Status (name, value, timestamp) VALUES (?, ?, ?)";
// The value to write after a successful read: the stored value plus one, or "0" when it is
// empty (no row), not an unsigned decimal number, or would not fit in 64 bits.
std::string NextUpdateCounterValue(std::string_view stored);

} // namespace Tarvel::JuceTarvelLib::PresetDatabase
