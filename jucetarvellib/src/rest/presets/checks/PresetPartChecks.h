#pragma once

// Checks of a preset's parts and macros that the metadata validation runs: the variation a
// preset declares (PresetData::CheckInstrumentVariation), the ranges of mapped macros, and the
// part switches of the multi player. They only read the preset.

#include <string>

namespace Tarvel::JuceTarvelLib
{

class PresetData;
class PresetValidationReport;

// Slot 0 (the preset itself), 1 or 2: every min and max of a mapped macro lies within 0..1
// (0 and 1 give or take 0.00001). Findings name the parameter, its value and the label.
void CheckMacroRanges(PresetValidationReport& report, const PresetData& preset, const std::string& label, int slot);
// Part 1 or 2 of the multi player is switched on (its switch above 0.5, or no switch at all).
void CheckPartActive(PresetValidationReport& report, const PresetData& preset, const std::string& label, int part);

} // namespace Tarvel::JuceTarvelLib
