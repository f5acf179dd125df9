#pragma once

// Guideline rules for presets meant to be played inside the multi-instrument player, one check
// per instrument. Where a rule knows the fix it changes the preset in memory and sets
// modified; nothing is saved here. A float parameter the preset lacks reads as 0; only a
// repair adds one. Run on the sound-design tools' worker, one preset at a time.

#include <string>

namespace Tarvel::JuceTarvelLib
{

class PresetData;
class PresetValidationReport;

// Runs every instrument's check; at most one acts on a given preset.
void CheckSorvanelIntegration(PresetValidationReport& errors, PresetValidationReport& warnings, PresetData& preset,
                              bool& modified);

void CheckComboOrganPreset(PresetValidationReport& errors, PresetValidationReport& warnings, PresetData& preset,
                           bool& modified);
void CheckStringEnsemblePreset(PresetValidationReport& warnings, PresetData& preset, bool& modified);
void CheckMonoSynthPreset(PresetValidationReport& warnings, PresetData& preset, bool& modified);
void CheckExpanderSynthPreset(PresetValidationReport& errors, PresetValidationReport& warnings, PresetData& preset,
                              bool& modified);
void CheckHybridPolySynthPreset(PresetValidationReport& warnings, PresetData& preset, bool& modified);
void CheckLayeredPolySynthPreset(PresetValidationReport& warnings, PresetData& preset, bool& modified);
void CheckSemiModularPreset(PresetValidationReport& warnings, const PresetData& preset);
void CheckModMatrixPolySynthPreset(PresetValidationReport& errors, PresetValidationReport& warnings, PresetData& preset,
                                   bool& modified);
void CheckSamplingWorkstationPreset(PresetValidationReport& warnings, const PresetData& preset);
void CheckFmSynthPreset(PresetValidationReport& warnings, const PresetData& preset);
void CheckZirazPreset(PresetValidationReport& warnings, PresetData& preset, bool& modified);
void CheckSorvanelMultiPreset(PresetValidationReport& warnings, const PresetData& preset);
void CheckWavetableSynthPreset(PresetValidationReport& errors, PresetValidationReport& warnings,
                               const PresetData& preset);
void CheckUnisonPolySynthPreset(PresetValidationReport& errors, PresetValidationReport& warnings,
                                const PresetData& preset);

// "[<instrument>] <preset> - <text>." as a guideline finding (code 16), also logged.
void ReportGuideline(PresetValidationReport& report, const PresetData& preset, const std::string& text);
// "[<instrument>] <preset> (failed). <text>." likewise.
void ReportGuidelineFailure(PresetValidationReport& report, const PresetData& preset, const std::string& text);

// The text parameter's bytes up to the first NUL; empty when absent.
std::string GetTextParameter(const PresetData& preset, const std::string& name);

// A mapping text names a parameter id in its first four bytes, -1 for none; a shorter text
// cannot say "none" and counts as mapped.
bool IsMappedText(const std::string& value);

} // namespace Tarvel::JuceTarvelLib
