#pragma once

// Keys under which the preset archive keeps an identity's later-added fields in its metadata
// map, and the text form of the characteristics.

#include "core/presets/data/PresetDataId.h"

#include <string>
#include <string_view>

namespace Tarvel::JuceTarvelLib::PresetMetadataKeys
{

inline constexpr std::string_view PlaylistPreset = "PlaylistPreset";
inline constexpr std::string_view PlaylistPresetMappingInitialized = "PlaylistPresetMappingInitialized";
inline constexpr std::string_view InstrumentPart1 = "InstrumentPart1";
inline constexpr std::string_view InstVersionPart1 = "InstVersionPart1";
inline constexpr std::string_view InstrumentPart2 = "InstrumentPart2";
inline constexpr std::string_view InstVersionPart2 = "InstVersionPart2";
inline constexpr std::string_view InstrumentPart1VariationIdx = "InstrumentPart1VariationIdx";
inline constexpr std::string_view InstrumentPart2VariationIdx = "InstrumentPart2VariationIdx";
inline constexpr std::string_view SVVersionFirst = "SVVersionFirst";
inline constexpr std::string_view SVVersionLast = "SVVersionLast";
inline constexpr std::string_view OriginalPackName = "OriginalPackName";
inline constexpr std::string_view OriginalPresetName = "OriginalPresetName";
inline constexpr std::string_view OriginalFactory = "OriginalFactory";
inline constexpr std::string_view Artist = "Artist";
inline constexpr std::string_view Subtype = "Subtype";
inline constexpr std::string_view Type = "Type";
inline constexpr std::string_view Characteristics = "Characteristics";
inline constexpr std::string_view HardwareVersion = "HardwareVersion";
inline constexpr std::string_view IsInitPreset = "IsInitPreset";
// Tags live in the tag files: never stored in an archive.
inline constexpr std::string_view Tags = "Tags";
// Only from older archives, which held a sample duration of their own.
inline constexpr std::string_view SampleDuration = "SampleDuration";

inline constexpr char EntryEnd = ';';
inline constexpr char NameSeparator = ',';
inline constexpr char ValueSeparator = '|';

// name "," values joined by "|" ";" for every group, in key order.
std::string EncodeCharacteristics(const PresetCharacteristics& characteristics);
// Empty pieces between ";" are skipped; a piece without "," (or with nothing after it) has no
// values; a repeated name keeps its first list; parts after the second "," are ignored.
PresetCharacteristics DecodeCharacteristics(const std::string& text);

} // namespace Tarvel::JuceTarvelLib::PresetMetadataKeys
