#pragma once

// Creation statements of the preset database (SQLite dialect), one per table, in the order in
// which a new database is set up. The nine store and old-tag tables read plain CREATE TABLE
// and fail on a database that holds them already; the others read CREATE TABLE IF NOT EXISTS.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Tarvel::JuceTarvelLib::PresetDatabase
{

// Defaults of Preset_Id, formatted into its statement.
inline constexpr int32_t DefaultVariationKey = 1;
inline constexpr int32_t DefaultFeaturedIndex = 10000;

extern const std::string_view SqlCreateCharacteristicsTypes;
extern const std::string_view SqlCreateCharacteristics;
extern const std::string_view SqlCreateInstruments;
extern const std::string_view SqlCreatePacks;
extern const std::string_view SqlCreatePresetCharacteristics;
extern const std::string_view SqlCreateSoundDesigners;
extern const std::string_view SqlCreateArtists;
extern const std::string_view SqlCreateTypesV2;
extern const std::string_view SqlCreateSubtypesV2;
extern const std::string SqlCreatePresetId;
extern const std::string_view SqlCreateTypes;
extern const std::string_view SqlCreateStatus;
extern const std::string_view SqlCreateVariations;
extern const std::string_view SqlCreatePlaylists;
extern const std::string_view SqlCreatePresetPlaylists;
extern const std::string_view SqlCreatePresetProductIds;
extern const std::string_view SqlCreatePurchasablePacks;
extern const std::string_view SqlCreatePurchasablePacksPreview;
extern const std::string_view SqlCreatePurchasablePacksPresets;
extern const std::string_view SqlCreateGenres;
extern const std::string_view SqlCreateSubGenres;
extern const std::string_view SqlCreatePurchasablePacksSubGenres;
extern const std::string_view SqlCreateDemoSongs;
extern const std::string_view SqlCreatePurchasablePacksDemoSongs;
extern const std::string_view SqlCreatePresetMetadata;
extern const std::string_view SqlCreateTags;
extern const std::string_view SqlCreatePresetTags;
extern const std::string_view SqlCreateTagsV2;
extern const std::string_view SqlCreatePresetTagsV2;
extern const std::string_view SqlCreatePlaylistsV2;
extern const std::string_view SqlCreatePlaylistSongs;
extern const std::string_view SqlCreatePlaylistPresets;
extern const std::string_view SqlCreateFeatured;
extern const std::string_view SqlCreateDescriptions;
extern const std::string_view SqlCreatePresetRecommendationNames;
extern const std::string_view SqlCreatePresetRecommendationCoords;

// All 36 in order.
inline constexpr size_t TableCount = 36;
extern const std::array<std::string_view, TableCount> SqlCreateTables;

} // namespace Tarvel::JuceTarvelLib::PresetDatabase
