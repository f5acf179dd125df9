#pragma once

// How the preset save popup reports to the widget that opened it, and what such a widget asks
// of the popup. The popup found under the name "PresetSavePopup" implements IPresetSavePopup.
//
// Thread: message thread only.

#include "core/presets/data/PresetDataId.h"

namespace Tarvel::JuceTarvelLib
{

class SavePopupListener
{
public:
    virtual ~SavePopupListener() = default;
    // The user confirmed a save under the identity chosen in the popup.
    virtual void PopupSaveOk(const PresetDataId& chosen, int option) = 0;
    virtual void PopupSaveClosed() {}
};

class IPresetSavePopup
{
public:
    virtual ~IPresetSavePopup() = default;
    // Prepares the popup for saving that preset (a part of a multi when child is not 0); the
    // number tells the user which one (1 for the first single).
    virtual void PrepareSave(const PresetDataId& preset, int child, SavePopupListener* listener, int number) = 0;
    virtual void ShowSavePopup() = 0;
};

} // namespace Tarvel::JuceTarvelLib
