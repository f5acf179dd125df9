#pragma once

// The fixed vocabulary presets are classified with: types, the subtypes of each type and
// characteristics in three categories, one set for instruments and one for effects; the
// earlier taxonomy's maps; the names a preset may have and the factory banks. Constants,
// read from any thread without locking.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tarvel::JuceTarvelLib::PresetTaxonomy
{

using TextList = std::vector<std::string>;
// Keys in byte order, so upper-case letters come before lower-case ones ("EQ", "Experimental").
using TextTable = std::map<std::string, TextList, std::less<>>;
using LegacySubtypeMap = std::map<std::string, std::string, std::less<>>;

const TextTable& InstrumentTypes();
const TextTable& EffectTypes();
const TextTable& InstrumentCharacteristics();
const TextTable& EffectCharacteristics();

// An earlier characteristic to the subtype it stands for, per earlier type.
const LegacySubtypeMap& LegacyBassSubtypes();
const LegacySubtypeMap& LegacyLeadSubtypes();
const LegacySubtypeMap& LegacyPadSubtypes();
const LegacySubtypeMap& LegacySfxSubtypes();
const LegacySubtypeMap& LegacyStringsSubtypes();
// The map of an earlier type ("Bass", "Lead", "Pad", "SFX", "Strings"), or null.
const LegacySubtypeMap* LegacySubtypesOf(std::string_view earlierType);

// A presentation order of the instrument types, and the earlier taxonomy's vocabulary.
const TextList& InstrumentTypeOrder();
const TextList& LegacyTypes();
const TextList& LegacyKinds();
const TextList& LegacyCharacteristics();
const std::array<TextList, 10>& LegacyTypesByCategory();
const std::array<TextList, 10>& LegacyCharacteristicsByCategory();

// The vocabulary of a product's presets: the effect tables for an effect of the catalogue,
// the instrument tables otherwise (105 and above included).
const TextTable& TypesOf(uint32_t product);
const TextTable& CharacteristicsOf(uint32_t product);

// The first type, in key order, whose list holds the subtype.
std::optional<std::string> GetTypeOfSubtype(const TextTable& types, std::string_view subtype);
std::optional<std::string> GetTypeOfSubtype(uint32_t product, std::string_view subtype);
// The subtypes of a type in list order; null for a text that is no type.
const TextList* GetSubtypesOfType(const TextTable& types, std::string_view type);
std::vector<std::string> GetTypeNames(const TextTable& types);

// The validator's checks. An empty subtype passes only under "Template".
bool IsValidType(const TextTable& types, std::string_view type);
bool IsValidSubtype(const TextTable& types, std::string_view type, std::string_view subtype);
bool IsAllowedCharacteristic(const TextTable& characteristics, std::string_view category, std::string_view word);
// Where a flat earlier characteristic is filed: the first category in key order whose list
// holds it, else "Characteristics".
std::string GetCategoryOfCharacteristic(const TextTable& characteristics, std::string_view word);

// Characters of names, and those free texts admit besides.
std::string_view PresetNameCharacters();
std::string_view PresetTextExtraCharacters();
// Every byte is one of the name characters (a non-ASCII letter fails).
bool IsValidPresetName(std::string_view name);

inline constexpr std::string_view FactoryBankName = "Factory";
inline constexpr std::string_view VintageFactoryBankName = "Vintage Factory";
const std::vector<std::string_view>& InstrumentFactoryBanks();
const std::vector<std::string_view>& EffectFactoryBanks();
// A bank of the current product's factory list, or the multi player's own factory bank.
bool IsFactoryBank(std::string_view bank);

} // namespace Tarvel::JuceTarvelLib::PresetTaxonomy
