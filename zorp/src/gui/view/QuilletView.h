#pragma once

// The main view of Quillet Console: the shared view plus the Tab shortcuts of the small
// interfaces (Ctrl + Tab cycles "Current Mixer", Tab toggles "GUI Mode"), and the panels
// that show the unit's state dimmed and closed to input while that state is not known
// ("IsInit" below 0.5: the unit's state has not been read yet).
//
// Thread: message thread only.

#include <memory>
#include <string>

#include "gui/view/BaltaroView.h"

namespace Tarvel::Baltaro
{
class ChannelNamesView;
class ITarvelDialog;
class IUnitPresetExtras;
} // namespace Tarvel::Baltaro

namespace Tarvel::Baltaro
{

class QuilletView : public BaltaroView
{
public:
    // The panels of the device descriptions that show the unit's state.
    static constexpr const char* kStatePanels[] = {"IO Panel", "IO Settings", "Outputs Panel", "Mixer Area"};
    // Their opacity while the state is not known.
    static constexpr float kUnknownStateAlpha = 0.35f;

    QuilletView();
    ~QuilletView() override;

    // Follows "IsInit" for the device interface just built; nothing without one.
    void WatchUnitState();
    void UnloadDeviceGUI() override;
    // The user's channel names and hidden channels on the device interface just built, kept
    // in the open unit's file; nothing without a device interface or a unit with a serial.
    void ShowChannelNames();
    // The channel names of the unit shown as the extras of its whole-unit presets; a preset
    // loaded for it renames its channels on screen at once. The view must outlive it.
    std::shared_ptr<IUnitPresetExtras> MakeUnitPresetExtras();
    // The same on parts of the device interface built since (under part).
    void ShowChannelNamesOn(SmartComponent& part);
    // Before another device interface replaces this one.
    void ForgetChannelNames();
    // Null while there is none.
    ChannelNamesView* GetChannelNames() const { return m_channelNames.get(); }
    // Whether the state panels show the unit's state as not known.
    bool IsStateShownUnknown() const { return m_stateShownUnknown; }

    // "Current Mixer" 0 → 1 → 2 → 0, and "GUI Mode" on and off; changed in the registry
    // without notification, then their views are told. Never sent to the device; a missing
    // parameter is ignored.
    void CycleCurrentMixer();
    void ToggleGuiMode();

protected:
    bool HandleKey(const juce::KeyPress& key) override;

private:
    class StateWatch;

    void ShowStateKnown(bool known);

    std::unique_ptr<StateWatch> m_stateWatch;
    std::unique_ptr<ITarvelDialog> m_notice;
    std::unique_ptr<ChannelNamesView> m_channelNames;
    bool m_stateShownUnknown = false;
    bool m_stateShownOnce = false; // since the program started
    bool m_paintWhenKnown = true;  // the unit's state is not shown since its interface was built
};

} // namespace Tarvel::Baltaro
