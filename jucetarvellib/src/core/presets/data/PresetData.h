#pragma once

// A complete preset: its parameter values, its identity and, for a multi-part preset, the
// identities of its parts. A plain value like its identity; every operation changes only the
// record it is called on. Message thread only unless the caller owns its own copy.

#include "core/presets/data/PresetDataId.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

class PresetValidationReport;

class PresetData
{
public:
    void SetStringParameter(const std::string& name, const std::string& value);

    // Slot n (from 1) is child n - 1; slot 0 is the preset itself.
    std::pair<uint32_t, uint32_t> GetMainInstrumentAndPart() const;
    uint32_t GetEffectiveInstrument() const;
    uint32_t GetInstrumentOfSlot(uint32_t slot) const;
    int32_t GetVariationOfSlot(uint32_t slot) const;
    std::string GetInstrumentVersionOfSlot(uint32_t slot) const;
    // The part fields of a multi player's preset from its slots; false for other instruments.
    bool RefreshPartFields();
    // The variation index from the instrument's selector parameter; false when the parameter
    // is missing (the index is then 0).
    bool UpdateVariationFromParameter();
    // The variation index of the whole preset (0) or of part 1 or 2 from its selector
    // parameter: false when the instrument has a selector the preset lacks; an instrument
    // without variations changes nothing.
    bool UpdateVariationIndexFromParameter(int which);

    // Multi player slots. A false result always leaves the preset unchanged.
    bool ConvertPresetToSorvanelSlot(uint32_t slot, int mode);
    bool SetFxSelectorsFromFirstChild();
    bool ConvertSorvanelSlotToPluginSingle(uint32_t slot, bool keepName);
    bool ReplaceSorvanelSlotWithPluginSingle(const PresetData& source, uint32_t slot);
    bool RemoveSlot(uint32_t slot);
    bool ConvertPresetChildXToChildY(int sourcePart, int destinationPart);
    bool RemoveParameters(const std::vector<std::string>& numericNames, const std::vector<std::string>& textNames);

    // Macros and mappings.
    bool RemoveMacrosParameters(int part, std::optional<uint32_t> macroIndex = std::nullopt);
    bool SetDefaultMacroNames(std::optional<int> macroIndex = std::nullopt);
    bool RemoveReservedStateParameters();
    bool RemoveMacroMappings();
    void RebaseMappedParameters(uint32_t firstId, uint32_t lastId);

    // Brings a preset written by an older instrument up to date. Always true.
    bool Upgrade();
    // The parameter rules of one slot (0, or 1 to the number of children); a larger slot
    // throws std::out_of_range.
    void UpgradeParameters(int slot);

    // Files on disk (root / "Factory" or "User" / pack / name). Malformed files throw
    // PresetArchiveError naming the file; writes replace the file atomically, so a failed write
    // (a full disk, a folder that cannot be made) leaves the old file as it was and throws
    // PresetArchiveError naming the file and the cause.
    enum ReadFlags
    {
        eRead_CheckAgainstFileSystem = 1, // name and pack from where the file lies
        eRead_Upgrade = 2,
    };
    // False when the file cannot be opened (the preset is then untouched).
    static bool ReadPresetFile(const std::filesystem::path& file, PresetData& preset, int flags);
    // The same, also handing back the file's bytes (for checks of the file itself, without a
    // second read); bytes is left empty when the file cannot be opened.
    static bool ReadPresetFile(const std::filesystem::path& file, PresetData& preset, int flags, std::string& bytes);
    static bool ReadPresetId(const std::filesystem::path& file, PresetDataId& id, int flags);
    // The favourite flag of a factory preset from its ".info" side file; false when none was read.
    static bool ReadInfoFile(const std::filesystem::path& file, PresetDataId& id);
    // Where that side file lies: root / "FactoryEdit" / instrument / kind / bank / name ".info"
    // for the preset root / instrument / kind / bank / name ("Vintage Factory" shares the
    // "Factory" bank's side files).
    static std::string InfoFilePath(const std::filesystem::path& file);
    static void CheckPresetDataAgainstFileSystem(const std::filesystem::path& file, PresetDataId& id);
    // True when written and its bytes read back equal to the preset.
    static bool WritePresetFile(const std::filesystem::path& file, PresetData& preset);
    // Refuses a name or pack that is not a plain file name, so the file stays under root.
    bool SaveToFile(const std::string& root);
    bool SaveToFileFromFullPath(const std::string& path);

    // Checks of a pack validation (defined beside the other checks). Whether the variation the
    // identity declares for the whole preset (0) or part 1 or 2 agrees with its selector
    // parameter; and the preset name's length and characters with those of its file name.
    bool CheckInstrumentVariation(int which) const;
    void CheckNameAndFileName(PresetValidationReport& errors, const std::string& fileName) const;

    // Identity, parameters (numbers within 0.00001) and the part identities.
    bool operator==(const PresetData& other) const;
    bool operator!=(const PresetData& other) const { return !(*this == other); }

    std::map<std::string, float> mParameters;
    std::map<std::string, std::string> mStringParameters;
    PresetDataId mId;
    std::vector<PresetDataId> mChildren;
    std::vector<std::vector<PresetDataId>> mChildrenOfParts;
};

// Equal names and values closer than 0.00001; a difference is logged.
bool ComparePresetParameter(const std::pair<const std::string, float>& first,
                            const std::pair<const std::string, float>& second);

} // namespace Tarvel::JuceTarvelLib
