#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "gui/view/QuilletView.h"

namespace Tarvel::Baltaro
{

// The console window's view. A device interface whose description cannot be built leaves
// the "No Device" panel over it (with the controller's message) instead of a half-built
// interface, until another device interface is loaded. "Device View" keeps the place the
// base interface gives it at the current size when a device interface is built into it. The
// settings asked for on the command line open with the first unit's interface that has them.
// Message thread only.
//
// The mix pages that "Current Mixer" does not show are built after the window's first frame
// (or at once when one is shown, or a key comes first): their parts, then the unit's current
// values, the channel names and the state watch over them.
class ConsoleView : public QuilletView
{
public:
    ConsoleView();
    ~ConsoleView() override;

    void LoadDeviceGUI(const std::string& path) override;
    void UnloadDeviceGUI() override;
    void ShowNoDevice(bool show, const std::string& message) override;

    bool DeviceGUIFailed() const { return deviceGuiFailed; }

    // "--settings": clicks the settings button, or, while no unit's interface with one is
    // built yet (the unit opens after the window shows), once the first such one is.
    void OpenSettingsWhenShown();
    void OpenSettingsWithNextInterface() override { settingsPending = true; }

    // Restores, raises and activates the console's window (a second start asked for it).
    void BringToFront() override;

    // The mix pages of the device interface, in the order of "Current Mixer".
    static constexpr const char* kMixPages[] = {"Main Mixer Channels", "Cue Mixer Channels", "Cue 2 Mixer Channels"};
    // Whether parts of the device interface wait to be built.
    bool HasDeferredParts() const;
    // Builds them now, with what the start did for the rest; nothing when none wait.
    void BuildDeferredParts();

protected:
    // Escape closes an open settings or shortcuts window even when it has not got the
    // keyboard focus (opened before the window had it, by "--settings"), rather than reaching
    // the mixers behind it.
    bool HandleKey(const juce::KeyPress& key) override;

private:
    class PageWatch;

    // The pages to build later: those "Current Mixer" does not show.
    std::set<std::string> HiddenMixPages() const;
    void StopWatchingPages();

    std::unique_ptr<PageWatch> pageWatch;
    uint64_t deviceBuilds = 0; // a later build belongs to the interface of its count
    bool deviceGuiFailed = false;
    bool settingsPending = false;
    std::string lastMessage;
};

} // namespace Tarvel::Baltaro
