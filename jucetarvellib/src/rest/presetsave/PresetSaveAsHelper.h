#pragma once

// The base of a save dialog: it keeps the identity being edited and builds the identity to save
// from it. The four checks answer true when they stopped the save (they told the user why, or
// asked a question whose answer continues the save later); a dialog runs them in this order and
// stops at the first true.
//
// Thread: message thread only.

#include "core/presets/data/PresetDataId.h"

namespace Tarvel::JuceTarvelLib
{

class IPresetManager;

class PresetSaveAsHelper
{
public:
    explicit PresetSaveAsHelper(IPresetManager* presetManager)
        : m_presetManager(presetManager)
    {
    }
    virtual ~PresetSaveAsHelper() = default;

    // A copy of the edited identity stamped with the current time; in sound-design mode it goes
    // to the factory presets, otherwise to the user's, remembering a factory original.
    virtual void BuildPresetDataId(PresetDataId& out);
    virtual bool CheckBeforeSave(const PresetDataId& id) = 0;
    virtual bool CheckCaseSensitiveOverwrite(const PresetDataId& id) = 0;
    virtual bool ConfirmFactoryOverwrite(const PresetDataId& id) = 0;
    virtual bool ConfirmOverwrite(const PresetDataId& id) = 0;

    IPresetManager* GetPresetManager() const { return m_presetManager; }
    const PresetDataId& GetEditedPreset() const { return m_editedPreset; }

protected:
    IPresetManager* m_presetManager;
    PresetDataId m_editedPreset;
};

// Seconds since 1970-01-01 UTC, now.
int64_t CurrentSaveTime();

} // namespace Tarvel::JuceTarvelLib
