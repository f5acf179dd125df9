/*
 * Gives test views a base with no state and no lock, so a derived view that records calls from
 * several threads brings its own mutex. BringToFront and ShowUnitHold are not overridden here, so
 * IBaltaroView's own versions stand until a test view replaces them.
 */
#pragma once

// A view that shows nothing and answers with empty values; test views override what they
// record or answer.

#include <string>
#include <vector>

#include "Controller/App/IBaltaroView.h"

namespace ControllerTest
{

class NullView : public Tarvel::Baltaro::IBaltaroView
{
public:
    void LoadBaseGUI(const std::string&) override {}
    void LoadDeviceGUI(const std::string&) override {}
    void UnloadDeviceGUI() override {}
    void ShowNoDevice(bool, const std::string&) override {}
    void ShowUpgradeStatusBar(bool) override {}
    void UpdateFirmwareButtons(int, bool) override {}
    void ClickPreferencesButton() override {}
    void FlashDeviceCombo() override {}
    void DetachController() override {}
    std::vector<std::string> GetBaseSizes() override { return {}; }
    std::string GetCurrentBaseSize() override { return {}; }
    void SetBaseResolution(const std::string&) override {}
    bool HasDeviceBuilder() override { return false; }
    std::vector<std::string> GetDeviceSkins() override { return {}; }
    void SetDeviceSkin(const std::string&) override {}
    void RequestDeviceSelectionItemsUpdate() override {}
    bool SetFirmwareWarningLabel(const std::string&) override { return false; }
    // The same empty string comes back whatever the arguments, so a test that needs a path has to
    // override this.
    std::string ChooseFirmwareFile(const std::string&, const std::string&, bool) override { return {}; }
};

} // namespace ControllerTest
