#pragma once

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
class ConsoleView : public QuilletView
{
public:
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

protected:
    // Escape closes an open settings or shortcuts window even when it has not got the
    // keyboard focus (opened before the window had it, by "--settings"), rather than reaching
    // the mixers behind it.
    bool HandleKey(const juce::KeyPress& key) override;

private:
    bool deviceGuiFailed = false;
    bool settingsPending = false;
    std::string lastMessage;
};

} // namespace Tarvel::Baltaro
