/*
 * Derives the identity to save from the edited one, with sound-design mode deciding between
 * factory and user presets.
 */
#include "rest/presetsave/PresetSaveAsHelper.h"

#include <chrono>

#include "CLog.h"
#include "core/presets/manager/IPresetManager.h"

namespace Tarvel::JuceTarvelLib
{

int64_t CurrentSaveTime()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void PresetSaveAsHelper::BuildPresetDataId(PresetDataId& out)
{
    out = m_editedPreset;
    out.mSaveTime = CurrentSaveTime();
    if (m_presetManager != nullptr && m_presetManager->IsSoundDesignMode())
    {
        TLOG("preset", CLog::Notice, "Sound Design Mode : save into Factory");
        out.mIsFactory = true;
        return;
    }
    out.mIsFactory = false;
    if (m_editedPreset.mIsFactory)
    {
        // The origin is read from m_editedPreset because an override may afterwards replace pack
        // and name in out, as PresetSavePopup does.
        out.mOriginalFactory = true;
        out.mOriginalPackName = m_editedPreset.mPackName;
        out.mOriginalPresetName = m_editedPreset.mName;
    }
}

} // namespace Tarvel::JuceTarvelLib
