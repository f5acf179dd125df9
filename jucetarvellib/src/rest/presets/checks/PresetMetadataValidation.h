#pragma once

// The checks a factory pack's presets go through before release that look at a preset's
// identity and metadata: flags, mode, variations, taxonomy, authors, pack membership,
// reserved data, the comment, the writing rules of pack and preset names, macro ranges and
// leftover macro mappings. The name and file-name rules are PresetData::CheckNameAndFileName.
// Run on the sound-design tools' worker, one preset at a time; the tables are constants.

#include "core/presets/data/TaxonomySets.h"
#include "core/presets/taxonomy/PresetTaxonomy.h"

#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

class PresetData;
class PresetValidationReport;

// "<instrument name>/Factory|User/<pack>/<preset name>": how the findings name a preset.
std::string GetPresetFileLabel(const PresetData& preset);

// Reports every finding to errors or warnings. Trims the comment of the preset; sets modified
// (never clears it) for a user or favourite preset and for a pack outside acceptedPacks.
// Without names, the sound designers, artists and extra packs of the resources are used.
void ValidatePresetMetadata(PresetValidationReport& errors, PresetValidationReport& warnings, PresetData& preset,
                            const PresetTaxonomy::TextTable& types, const PresetTaxonomy::TextTable& characteristics,
                            const std::vector<std::string>& acceptedPacks, bool& modified);
void ValidatePresetMetadata(PresetValidationReport& errors, PresetValidationReport& warnings, PresetData& preset,
                            const PresetTaxonomy::TextTable& types, const PresetTaxonomy::TextTable& characteristics,
                            const std::vector<std::string>& acceptedPacks, bool& modified,
                            const TaxonomySets::Sets& names);

} // namespace Tarvel::JuceTarvelLib
