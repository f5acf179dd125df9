#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Tarvel::Baltaro
{

// What the application controller asks of the main view and of its two UI builders (the
// base interface and the device interface). The real view implements it over its widgets;
// tests use a fake. Every call is made on the message thread.
class IBaltaroView
{
public:
    virtual ~IBaltaroView() = default;

    // Builds the base interface from "gui_base.xml" (an empty path when it was not found).
    virtual void LoadBaseGUI(const std::string& path) = 0;
    // Builds a device interface description inside the device view, at 100 % zoom.
    virtual void LoadDeviceGUI(const std::string& path) = 0;
    // Deletes the device builder and every child of the device view.
    virtual void UnloadDeviceGUI() = 0;
    // Shows or hides the no-device panel with its message.
    virtual void ShowNoDevice(bool show, const std::string& message) = 0;
    virtual void ShowUpgradeStatusBar(bool show) = 0;
    // The firmware product's state (update manager numbering) and whether a newer one exists.
    virtual void UpdateFirmwareButtons(int productState, bool newerAvailable) = 0;
    // Simulates a click on the preferences button, which opens the settings.
    virtual void ClickPreferencesButton() = 0;
    // Opens the settings once the next unit's interface is built (a switch to another unit is
    // asked, whose interface would close settings opened now).
    virtual void OpenSettingsWithNextInterface() { ClickPreferencesButton(); }
    // Makes the "Flash Device Combo OnChange" listener flash, when the view has one.
    virtual void FlashDeviceCombo() = 0;
    // Clears the view's references to the controller; the controller is going away.
    virtual void DetachController() = 0;

    // Window sizes of the base builder.
    virtual std::vector<std::string> GetBaseSizes() = 0;
    virtual std::string GetCurrentBaseSize() = 0;
    virtual void SetBaseResolution(const std::string& sizeName) = 0;

    // Skins of the device builder; false / empty when there is no device builder.
    virtual bool HasDeviceBuilder() = 0;
    virtual std::vector<std::string> GetDeviceSkins() = 0;
    virtual void SetDeviceSkin(const std::string& skin) = 0;

    // Sets the item-update flag of the "Device Selection" combo box of the device builder,
    // so that it rebuilds its items from its parameter; nothing without that combo box.
    virtual void RequestDeviceSelectionItemsUpdate() = 0;
    // Makes the "Firmware Warning Label" of the device builder multi-line and sets its
    // text; false when the label does not exist.
    virtual bool SetFirmwareWarningLabel(const std::string& text) = 0;

    // Asks the user for a firmware file with the system's file dialog: the full path, empty
    // when cancelled. save: a file to write (the image read back), otherwise one to open.
    virtual std::string ChooseFirmwareFile(const std::string& title, const std::string& wildcard, bool save) = 0;
    // Says who holds the unit when that is not the console (the kernel's audio driver, or the
    // console having taken the unit from it), with the one action that changes it; an empty
    // text hides the notice. A view without it says nothing.
    virtual void ShowUnitHold(const std::string& text, const std::string& action, std::function<void()> onAction)
    {
        (void)text;
        (void)action;
        (void)onAction;
    }
    // Asks the user for a whole-unit preset file in the same way; a view without a file
    // dialog answers none.
    virtual std::string ChoosePresetFile(const std::string& title, const std::string& wildcard, bool save)
    {
        (void)title;
        (void)wildcard;
        (void)save;
        return std::string();
    }
    // Says in the window why something the user asked for failed (a whole-unit preset that was
    // not loaded or saved), with an "Ok" to close it; a view without one says nothing.
    virtual void ShowFailure(const std::string& title, const std::string& text)
    {
        (void)title;
        (void)text;
    }
    // Brings the window to the front: restored when minimised, raised and focused, as a
    // second start of the program asks.
    virtual void BringToFront() {}
    // A line under the no-device panel's message about what the unit's leaving stopped (an
    // update, an action asked for in a dialog); empty clears it. It goes when a unit shows.
    virtual void SetAwayNote(const std::string& text) { (void)text; }
    // Whether a dialog, a file chooser or a menu of the window runs its own message loop now,
    // under the handler that opened it: an interface replaced meanwhile would be freed under
    // that handler. A view without such loops never has one.
    virtual bool IsDialogOpen() const { return false; }
    // Runs fn once no such loop runs, after the handler that opened the last one has returned;
    // dropped when the controller is detached. A view without such loops runs it at once.
    virtual void AfterDialogs(std::function<void()> fn) { fn(); }
};

} // namespace Tarvel::Baltaro
