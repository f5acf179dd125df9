#pragma once

// The identity of a preset (name, pack, instrument, author, taxonomy, versions and flags) with
// its free metadata. A plain value: copies are deep, nothing is shared. Message thread only,
// like every preset record, unless a caller owns its own copy.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

// Stored as a 32-bit number; a slot conversion may store 2 on its caller's request, which the
// dump counts as multi.
enum PresetMode : int32_t
{
    eMode_Single = 0,
    eMode_Multi = 1,
};

// Characteristic group name to the group's values, in key order.
using PresetCharacteristics = std::map<std::string, std::vector<std::string>>;

// Appends value to the group's list, creating the group; a value already there is appended again.
void AddCharacteristic(PresetCharacteristics& characteristics, const std::string& group, const std::string& value);

class PresetDataId
{
public:
    PresetDataId() = default;
    PresetDataId(std::string pack, std::string name, std::string type, std::string soundDesigner);

    // One line for the logs: name, author, pack, instrument, taxonomy, mode and kind.
    std::string ToString() const;

    // root / "Factory" or "User" / pack / name.
    std::filesystem::path GetFilePath(const std::filesystem::path& root, bool factory) const;
    // The instrument's folder name, then GetFilePath under an empty root.
    std::filesystem::path GetRelativePath() const;
    // "path" (forward slashes); a user preset adds "preset_name", "type_name" and
    // "instrument_name".
    nlohmann::json ToJson() const;

    // Name, authors, taxonomy, instrument, flags, comment, save time, version and mode; the
    // legacy taxonomy, the variation, the part fields and the metadata take no part.
    bool operator==(const PresetDataId& other) const;
    bool operator!=(const PresetDataId& other) const { return !(*this == other); }

    // A multi of the multi player (1 or 60) with both part instruments known.
    bool IsTwoPartMulti() const;

    // Fills type, subtype and characteristics from the legacy taxonomy. Always true.
    bool UpgradeTaxonomy();
    // Keeps only the values the characteristics table allows for the groups it knows. Always true.
    bool FilterCharacteristics();
    // Moves the type to the first type that owns the subtype; true when the type changed.
    bool FixTypeFromSubtype();

    // The fields the archive carries as metadata: WriteMetadataFields sets or erases their keys
    // in mMetadata (and drops "Tags") before the map is stored; ReadMetadataFields decodes them
    // after the map is loaded, leaving the keys in the map. A numeric value that does not start
    // with a number throws std::invalid_argument ("invalid stoi argument"), one beyond 32 bits
    // std::out_of_range ("stoi argument out of range").
    void WriteMetadataFields();
    void ReadMetadataFields();

    std::string mName;
    std::string mPackName;
    uint32_t mInstrumentIdx = 0;
    std::string mSoundDesigner;
    std::string mLegacyType = "Unknown";
    std::string mLegacyCategory = "Custom";
    std::vector<std::string> mLegacyTags;
    bool mIsFactory = false;
    bool mIsFavorite = false;
    std::string mComment;
    int64_t mSaveTime = 0; // seconds since 1970-01-01 UTC
    std::string mInstrumentVersion;
    int32_t mVariationIdx = -1;
    bool mArchivedFlag1 = false;
    bool mArchivedFlag2 = false;
    bool mArchivedFlag3 = false;
    PresetMode mMode = eMode_Single;
    bool mTransientFlag = false;
    std::string mTransientText;
    bool mConvertedToMulti = false;
    bool mConvertedWithParts = false;
    std::vector<uint32_t> mProductIds;
    std::string mExtraText;
    std::map<std::string, std::string> mMetadata;
    int32_t mPlaylistPreset = 0;
    bool mPlaylistPresetMappingInitialized = false;
    int32_t mHardwareVersion = -1;
    int32_t mIsInitPreset = -1;
    std::string mOriginalPackName;
    std::string mOriginalPresetName;
    bool mOriginalFactory = false;
    uint32_t mInstrumentPart1 = 0;
    uint32_t mInstrumentPart2 = 0;
    int32_t mInstrumentPart1VariationIdx = -1;
    int32_t mInstrumentPart2VariationIdx = -1;
    std::string mSVVersionFirst;
    std::string mSVVersionLast;
    std::string mInstVersionPart1;
    std::string mInstVersionPart2;
    std::string mArtist;
    std::string mSubtype;
    std::string mType;
    PresetCharacteristics mCharacteristics;
};

} // namespace Tarvel::JuceTarvelLib
