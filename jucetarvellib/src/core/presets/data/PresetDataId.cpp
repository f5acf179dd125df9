/*
 * Turns a preset's identity into text, paths and JSON, compares identities, and moves the optional
 * fields between members and the string map mMetadata. WriteMetadataFields removes the key of a
 * field that is unset, and ReadMetadataFields turns a missing key back into the unset value, so
 * the two have to change together. The characteristics travel through the map as a single string,
 * which EncodeCharacteristics joins and DecodeCharacteristics splits again.
 */
#include "core/presets/data/PresetDataId.h"

#include "core/presets/data/PresetMetadataKeys.h"
#include "core/presets/names/PresetConstants.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

#include "language/description/BuilderText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>

namespace Tarvel::JuceTarvelLib
{

// The first value creates its group; later ones are appended in call order, duplicates included.
void AddCharacteristic(PresetCharacteristics& characteristics, const std::string& group, const std::string& value)
{
    characteristics[group].push_back(value);
}

// The pack comes before the name. All four arguments are strings, so swapped ones still compile.
PresetDataId::PresetDataId(std::string pack, std::string name, std::string type, std::string soundDesigner)
    : mName(std::move(name))
    , mPackName(std::move(pack))
    , mSoundDesigner(std::move(soundDesigner))
    , mType(std::move(type))
{
}

std::string PresetDataId::ToString() const
{
    std::ostringstream out;
    out << "p : " << mName << " sd : " << mSoundDesigner << " pk : " << mPackName;
    out << " i : " << PresetTaxonomy::GetInstrumentDisplayName(mInstrumentIdx) << ' ' << mVariationIdx;
    out << " t : " << mType << " st : " << mSubtype;
    // Every mode other than eMode_Single prints as Multi.
    out << " m : " << (mMode != eMode_Single ? "Multi" : "Single");
    out << " c : [";
    for (const auto& [group, values] : mCharacteristics)
    {
        out << " [" << group << ", ";
        for (size_t i = 0; i < values.size(); ++i)
            out << (i == 0 ? "" : ", ") << values[i];
        out << "] ";
    }
    out << "] (" << (mIsFactory ? FactoryFolderName : UserFolderName) << ')';
    return out.str();
}

// No extension is added: the file is called exactly mName. An empty root gives a relative path,
// which GetRelativePath relies on.
std::filesystem::path PresetDataId::GetFilePath(const std::filesystem::path& root, bool factory) const
{
    return root / std::string(factory ? FactoryFolderName : UserFolderName) / mPackName / mName;
}

// A user preset Lead in pack Bells gives the instrument's name followed by User/Bells/Lead.
std::filesystem::path PresetDataId::GetRelativePath() const
{
    return std::filesystem::path(PresetTaxonomy::GetInstrumentName(mInstrumentIdx, true)) / GetFilePath({}, mIsFactory);
}

nlohmann::json PresetDataId::ToJson() const
{
    std::string path = GetRelativePath().generic_string();
    // Where the backslash is an ordinary file name character, generic_string leaves it in place;
    // this makes the text use forward slashes on every platform.
    std::replace(path.begin(), path.end(), '\\', '/');
    nlohmann::json json = nlohmann::json::object();
    json["path"] = path;
    // A factory preset is described by its path alone; the names are added only for user presets.
    if (!mIsFactory)
    {
        json["preset_name"] = mName;
        json["type_name"] = mType;
        json["instrument_name"] = PresetTaxonomy::GetInstrumentDisplayName(mInstrumentIdx);
    }
    return json;
}

// The variation index, the part fields, the playlist, origin and hardware fields and mMetadata
// itself take no part, so identities that differ only there are equal. The order of the values
// within a characteristics group does count.
bool PresetDataId::operator==(const PresetDataId& other) const
{
    return mName == other.mName && mSoundDesigner == other.mSoundDesigner && mPackName == other.mPackName &&
           mArtist == other.mArtist && mType == other.mType && mSubtype == other.mSubtype &&
           mInstrumentIdx == other.mInstrumentIdx && mIsFavorite == other.mIsFavorite &&
           mCharacteristics == other.mCharacteristics && mComment == other.mComment && mIsFactory == other.mIsFactory &&
           mSaveTime == other.mSaveTime && mInstrumentVersion == other.mInstrumentVersion &&
           mArchivedFlag1 == other.mArchivedFlag1 && mArchivedFlag2 == other.mArchivedFlag2 &&
           mArchivedFlag3 == other.mArchivedFlag3 && mMode == other.mMode;
}

// Relies on the part fields being filled already, by ReadMetadataFields or
// PresetData::RefreshPartFields. Instrument 60 in multi mode with parts 3 and 0 does not qualify,
// as both parts must be set.
bool PresetDataId::IsTwoPartMulti() const
{
    return mMode == eMode_Multi && (mInstrumentIdx == 1 || mInstrumentIdx == 60) && mInstrumentPart1 != 0 &&
           mInstrumentPart2 != 0;
}

// ---------------------------------------------------------------------------------------
// Metadata

namespace
{

namespace Keys = PresetMetadataKeys;

// Erasing matters as much as writing: a key left from an earlier read would otherwise bring back a
// value that has since been cleared. The value argument is evaluated by the caller even when the
// key is erased.
void SetOrErase(std::map<std::string, std::string>& map, std::string_view key, bool write, const std::string& value)
{
    if (write)
        map[std::string(key)] = value;
    else
        map.erase(std::string(key));
}

// The pointer leads into the map and holds only as long as that entry stays there; null means that
// the key is absent, while an empty text is found like any other.
const std::string* PresetDataIdFind(const std::map<std::string, std::string>& map, std::string_view key)
{
    const auto found = map.find(std::string(key));
    return found != map.end() ? &found->second : nullptr;
}

// The missing value stands in for an absent key only. A key that is present, even with an empty
// text, goes through the conversion.
int32_t ReadDecimal(const std::map<std::string, std::string>& map, std::string_view key, int32_t missing)
{
    const std::string* value = PresetDataIdFind(map, key);
    return value != nullptr ? DeclarativeUI::StandardStoi(*value) : missing;
}

std::string ReadText(const std::map<std::string, std::string>& map, std::string_view key)
{
    const std::string* value = PresetDataIdFind(map, key);
    return value != nullptr ? *value : std::string();
}

// The reader converts to a signed 32-bit number: a part read from a negative text goes back
// the same way instead of as a number the reader refuses.
std::string Signed(uint32_t value)
{
    // For example, the text "-1" is read into the unsigned field as 4294967295 and written back as
    // "-1".
    return std::to_string(static_cast<int32_t>(value));
}

} // namespace

// Brings mMetadata up to date with the members; it has to run after the last change to them and
// before the map is stored. Keys not named here keep their values.
void PresetDataId::WriteMetadataFields()
{
    auto& map = mMetadata;
    map.erase(std::string(Keys::Tags));
    SetOrErase(map, Keys::PlaylistPreset, mPlaylistPreset > 0, std::to_string(mPlaylistPreset));
    SetOrErase(map, Keys::PlaylistPresetMappingInitialized, mPlaylistPresetMappingInitialized, "1");
    SetOrErase(map, Keys::InstrumentPart1, mInstrumentPart1 != 0, Signed(mInstrumentPart1));
    // The version depends on its part's instrument and not on its own text: a set part writes even
    // an empty version, and a part of 0 drops the version with it.
    SetOrErase(map, Keys::InstVersionPart1, mInstrumentPart1 != 0, mInstVersionPart1);
    SetOrErase(map, Keys::InstrumentPart2, mInstrumentPart2 != 0, Signed(mInstrumentPart2));
    SetOrErase(map, Keys::InstVersionPart2, mInstrumentPart2 != 0, mInstVersionPart2);
    // Unset is -1 here because 0 is a valid variation index and has to be written.
    SetOrErase(map, Keys::InstrumentPart1VariationIdx, mInstrumentPart1VariationIdx != -1,
               std::to_string(mInstrumentPart1VariationIdx));
    SetOrErase(map, Keys::InstrumentPart2VariationIdx, mInstrumentPart2VariationIdx != -1,
               std::to_string(mInstrumentPart2VariationIdx));
    SetOrErase(map, Keys::SVVersionFirst, !mSVVersionFirst.empty(), mSVVersionFirst);
    SetOrErase(map, Keys::SVVersionLast, !mSVVersionLast.empty(), mSVVersionLast);
    SetOrErase(map, Keys::OriginalPackName, !mOriginalPackName.empty(), mOriginalPackName);
    SetOrErase(map, Keys::OriginalPresetName, !mOriginalPresetName.empty(), mOriginalPresetName);
    SetOrErase(map, Keys::OriginalFactory, mOriginalFactory, "1");
    SetOrErase(map, Keys::Artist, !mArtist.empty(), mArtist);
    SetOrErase(map, Keys::Subtype, !mSubtype.empty(), mSubtype);
    SetOrErase(map, Keys::Type, !mType.empty(), mType);
    SetOrErase(map, Keys::Characteristics, !mCharacteristics.empty(),
               mCharacteristics.empty() ? std::string() : Keys::EncodeCharacteristics(mCharacteristics));
    SetOrErase(map, Keys::HardwareVersion, mHardwareVersion != -1, std::to_string(mHardwareVersion));
    SetOrErase(map, Keys::IsInitPreset, mIsInitPreset != -1, std::to_string(mIsInitPreset));
}

// Replaces each of these members, also where the key is absent, so a member changed since the last
// WriteMetadataFields loses that change.
void PresetDataId::ReadMetadataFields()
{
    const auto& map = mMetadata;
    // Decoded into locals first: a value that does not convert leaves the fields as they were.
    const int32_t playlistPreset = ReadDecimal(map, Keys::PlaylistPreset, 0);
    // Compared with 0 so that a stored "0" reads as false, just like an absent key.
    const bool mappingInitialized = ReadDecimal(map, Keys::PlaylistPresetMappingInitialized, 0) > 0;
    const auto part1 = static_cast<uint32_t>(ReadDecimal(map, Keys::InstrumentPart1, 0));
    const auto part2 = static_cast<uint32_t>(ReadDecimal(map, Keys::InstrumentPart2, 0));
    const int32_t part1Variation = ReadDecimal(map, Keys::InstrumentPart1VariationIdx, -1);
    const int32_t part2Variation = ReadDecimal(map, Keys::InstrumentPart2VariationIdx, -1);
    const bool originalFactory = ReadDecimal(map, Keys::OriginalFactory, 0) > 0;
    const int32_t hardwareVersion = ReadDecimal(map, Keys::HardwareVersion, -1);
    const int32_t isInitPreset = ReadDecimal(map, Keys::IsInitPreset, -1);

    // The numbers have all converted by now; the texts read below are taken as they are.
    mPlaylistPreset = playlistPreset;
    mPlaylistPresetMappingInitialized = mappingInitialized;
    mInstrumentPart1 = part1;
    mInstVersionPart1 = ReadText(map, Keys::InstVersionPart1);
    mInstrumentPart2 = part2;
    mInstVersionPart2 = ReadText(map, Keys::InstVersionPart2);
    mInstrumentPart1VariationIdx = part1Variation;
    mInstrumentPart2VariationIdx = part2Variation;
    mSVVersionFirst = ReadText(map, Keys::SVVersionFirst);
    mSVVersionLast = ReadText(map, Keys::SVVersionLast);
    mOriginalPackName = ReadText(map, Keys::OriginalPackName);
    mOriginalPresetName = ReadText(map, Keys::OriginalPresetName);
    mOriginalFactory = originalFactory;
    mArtist = ReadText(map, Keys::Artist);
    mSubtype = ReadText(map, Keys::Subtype);
    mType = ReadText(map, Keys::Type);
    const std::string* characteristics = PresetDataIdFind(map, Keys::Characteristics);
    mCharacteristics =
        characteristics != nullptr ? Keys::DecodeCharacteristics(*characteristics) : PresetCharacteristics();
    mHardwareVersion = hardwareVersion;
    mIsInitPreset = isInitPreset;
}

namespace PresetMetadataKeys
{

// Group Mood with Dark and Warm becomes Mood, NameSeparator, Dark, ValueSeparator, Warm, EntryEnd.
// Nothing is escaped, so names and values read back unchanged only if they contain none of the
// three separators.
std::string EncodeCharacteristics(const PresetCharacteristics& characteristics)
{
    std::string text;
    for (const auto& [name, values] : characteristics)
    {
        text += name;
        text += NameSeparator;
        for (size_t i = 0; i < values.size(); ++i)
        {
            if (i != 0)
                text += ValueSeparator;
            text += values[i];
        }
        // The last entry is closed too, so splitting the text leaves an empty piece at the end,
        // which DecodeCharacteristics skips.
        text += EntryEnd;
    }
    return text;
}

namespace
{

// Every piece between separators, empty ones included (the framework's split drops them).
std::vector<std::string> SplitKeepingEmpty(const std::string& text, char separator)
{
    // With a comma as separator, "a,,b" gives "a", "" and "b", and an empty text gives one empty
    // piece. The result thus has at least one element, which lets DecodeCharacteristics read
    // parts[0] unchecked.
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true)
    {
        const size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return pieces;
        // After a separator at the very end, start equals the text's size; find then fails and
        // substr gives the last, empty piece.
        start = end + 1;
    }
}

} // namespace

PresetCharacteristics DecodeCharacteristics(const std::string& text)
{
    PresetCharacteristics characteristics;
    const std::vector<std::string> entries = SplitKeepingEmpty(text, EntryEnd);
    for (const std::string& entry : entries)
    {
        if (entry.empty())
            continue;
        // An entry without a NameSeparator becomes a group without values; text after a second one
        // is ignored.
        const std::vector<std::string> parts = SplitKeepingEmpty(entry, NameSeparator);
        std::vector<std::string> values;
        // Empty values inside a list stay; an empty list stays empty, so that a group without
        // values reads back as it was written.
        if (parts.size() >= 2 && !parts[1].empty())
            values = SplitKeepingEmpty(parts[1], ValueSeparator);
        // When a group name comes twice, emplace keeps the first entry and drops the later one.
        characteristics.emplace(parts[0], std::move(values));
    }
    return characteristics;
}

} // namespace PresetMetadataKeys

} // namespace Tarvel::JuceTarvelLib
