#pragma once

// What the sound-design tools ask of a preset manager that hosts an instrument and allows
// repairs. A manager without it answers as one that hosts none: no repairs offered, no further
// instrument checks, loading succeeds without doing anything, macro ranges cannot be reset and
// the instrument's state is an empty preset.
//
// Thread: the message thread (ValidateInstrumentPreset: the validation's worker).

#include "presets/data/PresetData.h"

#include <cstdint>
#include <optional>

namespace Tarvel::JuceTarvelLib
{
class IPresetManager;
class PresetValidationReport;
} // namespace Tarvel::JuceTarvelLib

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

class ISoundDesignHost
{
public:
    virtual bool IsFixAllowed() const { return false; }
    virtual void ValidateInstrumentPreset(PresetValidationReport& /*errors*/, PresetData& /*preset*/) {}
    virtual bool LoadPresetIntoInstrument(const PresetData& /*preset*/) { return true; }
    virtual bool ResetMacroRanges() { return false; }
    // The hosted instrument's macros of part 1 or 2, or of slot 0 to 2 (all four without an index).
    virtual bool ResetPartMacros(uint32_t /*part*/, std::optional<uint32_t> /*macro*/) { return true; }
    virtual bool ResetSlotMacros(uint32_t /*slot*/, std::optional<uint32_t> /*macro*/) { return true; }
    virtual PresetData GetCurrentPresetData() { return {}; }

    // The manager's own answers when it implements this interface, else the answers above.
    static ISoundDesignHost& Of(IPresetManager* manager);

protected:
    ~ISoundDesignHost() = default;
};

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager
