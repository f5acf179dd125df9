#pragma once

// Names the preset validator accepts: sound designers, tribute artists and extra pack names of a
// few instruments. Product data from "taxonomy/taxonomy_sets.json" in the resources, read once;
// without the file every set is empty (and that is logged). Read from any thread afterwards.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace Tarvel::JuceTarvelLib::TaxonomySets
{

using NameSet = std::set<std::string, std::less<>>;

const NameSet& SoundDesignerNames();
const NameSet& TributeArtistNames();
const std::map<uint32_t, NameSet>& ExtraPackNamesByInstrument();

bool IsKnownSoundDesigner(std::string_view name);
bool IsKnownTributeArtist(std::string_view name);
// False for an instrument without an extra set.
bool IsExtraPackName(uint32_t instrument, std::string_view pack);

struct Sets
{
    NameSet soundDesigners;
    NameSet tributeArtists;
    std::map<uint32_t, NameSet> extraPacks;
};
// The sets from a JSON text; a malformed text or an entry of the wrong shape throws
// std::runtime_error naming it.
Sets ParseTaxonomySets(const std::string& json);
// The sets read from the resources (empty without the file).
const Sets& LoadedSets();

} // namespace Tarvel::JuceTarvelLib::TaxonomySets
