#pragma once

// The main view of Quillet Console: the shared view plus the Tab shortcuts of the small
// interfaces (Ctrl + Tab cycles "Current Mixer", Tab toggles "GUI Mode").
//
// Thread: message thread only.

#include "gui/view/BaltaroView.h"

namespace Tarvel::Baltaro
{

class QuilletView : public BaltaroView
{
public:
    using BaltaroView::BaltaroView;

    // "Current Mixer" 0 → 1 → 2 → 0, and "GUI Mode" on and off; changed in the registry
    // without notification, then their views are told. Never sent to the device; a missing
    // parameter is ignored.
    void CycleCurrentMixer();
    void ToggleGuiMode();

protected:
    bool HandleKey(const juce::KeyPress& key) override;
};

} // namespace Tarvel::Baltaro
