#pragma once

// Names of the earlier taxonomy and their current forms, applied when a preset is converted
// to the current taxonomy. An empty current characteristic means it is dropped.

#include <functional>
#include <map>
#include <string>

namespace Tarvel::JuceTarvelLib::PresetTaxonomy
{

using RenameMap = std::map<std::string, std::string, std::less<>>;

const RenameMap& TypeRenames();
// By current type: former subtype to current subtype.
const std::map<std::string, RenameMap, std::less<>>& SubtypeRenames();
const RenameMap& CharacteristicRenames();

} // namespace Tarvel::JuceTarvelLib::PresetTaxonomy
