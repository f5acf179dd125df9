#pragma once

// The content of the console's window: the base interface ("gui_base.xml": toolbar, "No
// Device" panel, "Device View") and the device interface built into "Device View" for the
// open device. The application controller drives it through IBaltaroView; the view owns the
// window's keyboard shortcuts.
//
// Wiring (the application's start-up):
//   auto controller = std::make_unique<QuilletController>(...);
//   auto view = std::make_unique<QuilletView>();     // loads the skin preferences
//   view->SetController(controller.get());            // the view's and its base builder's
//   controller->SetView(view.get());
//   controller->Init(...);                            // calls LoadBaseGUI, LoadDeviceGUI ...
// At shutdown the controller's view pointer is cleared first; the view is deleted before the
// controller (its widgets' parameter bindings point at the controller).
//
// Thread: message thread only.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "Controller/App/IBaltaroView.h"
#include "core/view/BaseView.h"
#include "core/view/ViewComp.h"
#include "gui/view/BaltaroPresetManager.h"
#include "gui/view/BaltaroUIBuilder.h"
#include "gui/toolbar/IWindowSizes.h"

namespace Tarvel::Baltaro
{

class IBaltaroWindowHost;
class BaltaroToolbar;
class UnitHoldBanner;
class MixerComponent;

// The view's root component: never limited by the screen below it.
class BaltaroViewComp : public JuceTarvelLib::DeclarativeUI::ViewComp
{
public:
    using ViewComp::ViewComp;
    int GetSpaceBelowOnScreen() const override;
};

namespace Detail
{
// The root component is a base of the view rather than a member, so that it outlives the
// BaseView part, which still releases its OpenGL context when it goes.
struct BaltaroViewRoot
{
    BaltaroViewComp viewComp{"Baltaro View"};
};
} // namespace Detail

class BaltaroView : private Detail::BaltaroViewRoot,
                    public JuceTarvelLib::DeclarativeUI::BaseView,
                    public juce::KeyListener,
                    public IBaltaroView,
                    public IWindowSizes
{
public:
    using SmartComponent = JuceTarvelLib::DeclarativeUI::SmartComponent;

    // Asks the user for a file: the full path, empty when cancelled.
    using FileChooserFunction =
        std::function<std::string(const std::string& title, const std::string& wildcard, bool save)>;

    // The characters the Ctrl shortcuts of HandleKey name, for the keyboard layouts' lookup.
    static constexpr std::u32string_view kShortcutCharacters = U"123456,-+=ASTM";

    BaltaroView();
    ~BaltaroView() override;

    // The controller (not owned) of the view and of its base builder; null detaches.
    void SetController(IBaltaroWindowHost* controller);
    IBaltaroWindowHost* GetController() const { return m_controller; }

    // Build a description; false (logged in "gui") when it cannot be built. The window stays
    // usable with whatever was built.
    bool BuildBaseGUI(const std::string& path);
    bool BuildDeviceGUI(const std::string& path);

    // IBaltaroView
    void LoadBaseGUI(const std::string& path) override { BuildBaseGUI(path); }
    void LoadDeviceGUI(const std::string& path) override { BuildDeviceGUI(path); }
    void UnloadDeviceGUI() override;
    void ShowNoDevice(bool show, const std::string& message) override;
    void SetAwayNote(const std::string& text) override;
    void ShowUpgradeStatusBar(bool show) override;
    void UpdateFirmwareButtons(int productState, bool newerAvailable) override;
    void ClickPreferencesButton() override;
    void FlashDeviceCombo() override;
    void DetachController() override
    {
        ++m_controllerGeneration; // what it asked to run after the dialogs is dropped
        SetController(nullptr);
    }
    bool IsDialogOpen() const override;
    void AfterDialogs(std::function<void()> fn) override;
    std::vector<std::string> GetBaseSizes() override;
    std::string GetCurrentBaseSize() override;
    void SetBaseResolution(const std::string& sizeName) override;
    bool HasDeviceBuilder() override { return m_deviceBuilder != nullptr; }
    std::vector<std::string> GetDeviceSkins() override;
    void SetDeviceSkin(const std::string& skin) override;
    void RequestDeviceSelectionItemsUpdate() override;
    bool SetFirmwareWarningLabel(const std::string& text) override;
    // What the console cannot keep (a folder it cannot write): shown in the settings window's
    // "Folder Notice Label" of every device interface built from now on; empty: nothing.
    void SetFolderNotice(const std::string& text);
    std::string ChooseFirmwareFile(const std::string& title, const std::string& wildcard, bool save) override;
    // The same dialog (and the same test chooser) as the firmware file's.
    std::string ChoosePresetFile(const std::string& title, const std::string& wildcard, bool save) override;
    // In the device interface's message popup.
    void ShowFailure(const std::string& title, const std::string& text) override;
    // A banner in the toolbar's row, left of MENU, with the text and the action's button;
    // nothing while the away page shows.
    void ShowUnitHold(const std::string& text, const std::string& action, std::function<void()> onAction) override;
    // The banner while it shows (tests click its button): null otherwise.
    UnitHoldBanner* GetUnitHoldBanner() const;

    // Selects resolution index of the base interface through "BASE_Size" and the controller.
    // Throws std::out_of_range without that parameter.
    void SetWindowSize(int index) override;
    // Whether the window at size index of the base interface, its frame included, fits the
    // usable area of the screen the window is on (the main screen before it shows). The
    // smallest size is always offered, so that there is one.
    bool SizeFitsScreen(size_t index) const override;
    // The window's own rule of which sizes fit where it is, which SizeFitsScreen asks once set.
    void SetSizeFitRule(std::function<bool(size_t)> rule) { m_sizeFits = std::move(rule); }
    // What the window does before a size key takes its step: gives an answer it still owes.
    void SetBeforeSizeStep(std::function<void()> settle) { m_beforeSizeStep = std::move(settle); }
    // The view's size at each of the window's sizes, in its units, in their order (the
    // interface scales as a whole); empty while the current size is not known.
    std::vector<juce::Point<int>> ViewSizes() const;
    // The colour the interface's root is filled with (opaque black without an interface).
    juce::Colour BackgroundColour() const;
    // Places the "No Device" panel below the toolbar over "Device View", and its label.
    void LayoutNoDevice();
    // Tab buttons 1 to 6 (another n clicks nothing).
    void ClickTabButton(int n);
    void ClickAddRemoveTracksButtons();
    void SelectAllMixerChannels();
    void UnselectAllMixerChannels();
    // Slots "OpenShortcuts" (of "Device View") and "ClosePreferences" (of the view).
    void OpenShortcutsPanel();
    void CloseSettingsWindow();
    // Before the window shows (the unit's interface built as the console starts) nothing is
    // attached: the window's first frame is painted in software, and the context comes after it.
    void AttachOpenGLContext()
    {
        if (m_openGLEnabled && m_windowShown)
            viewComp.AttachToParentGLContext();
    }
    // As the window shows.
    void AttachOpenGLContextAfterFirstFrame()
    {
        m_windowShown = true;
        if (m_openGLEnabled)
            viewComp.AttachToParentGLContextAfterFirstFrame();
    }
    // done runs once the window's first frame has brought no driver load off the message thread
    // any more (ViewComp::WhenFirstFrameLoadsEnd); at once without OpenGL.
    void WhenFirstFrameLoadsEnd(std::function<void()> done)
    {
        if (m_openGLEnabled)
            viewComp.WhenFirstFrameLoadsEnd(std::move(done));
        else
            done();
    }
    // shown runs once the window has shown its first frame (ViewComp::WhenFirstFrameShown); at
    // once without OpenGL, whose window is no one's to see (a picture).
    void WhenFirstFrameShown(std::function<void()> shown)
    {
        if (m_openGLEnabled)
            viewComp.WhenFirstFrameShown(std::move(shown));
        else
            shown();
    }
    // The driver's preload after the first frame waits for another start thread's end
    // (ViewComp::HoldDriverLoad).
    void HoldDriverLoad() { viewComp.HoldDriverLoad(); }
    void ReleaseDriverLoad() { viewComp.ReleaseDriverLoad(); }
    // Without OpenGL the tree is painted in software only, as a picture of it is: nothing then
    // keeps its pixels in textures that a picture cannot see.
    void SetOpenGLEnabled(bool enabled) { m_openGLEnabled = enabled; }

    // juce::Component and juce::KeyListener: the shortcuts.
    bool keyPressed(const juce::KeyPress& key) override;
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
    void UpdateChildrenLayout() override;

    BaltaroViewComp& GetBaltaroViewComp() { return viewComp; }
    BaltaroPresetManager& GetPresetManager() { return m_presetManager; }
    BaltaroUIBuilder& GetBaseBuilder() { return m_baseBuilder; }
    BaltaroUIBuilder* GetDeviceBuilder() const { return m_deviceBuilder.get(); }
    SmartComponent* GetNoDevicePanel() const { return m_noDevicePanel; }
    const std::string& GetDeviceGuiFile() const { return m_deviceGuiFile; }
    // Tests choose the file here instead of the system's dialog.
    void SetFileChooser(FileChooserFunction chooser) { m_fileChooser = std::move(chooser); }

protected:
    // The shortcuts of the table; true when the key is consumed.
    virtual bool HandleKey(const juce::KeyPress& key);
    // Tab or Shift + Tab while no control has the keyboard focus: focuses the first (last)
    // control of the unit's page that can take it; false when there is none.
    bool FocusFirstControl(const juce::KeyPress& key);
    // Components whose children the next device interface's build leaves for
    // BuildDeferredDeviceParts (UIBuilder::DeferChildrenOf).
    void DeferChildrenOfNextDeviceBuild(std::set<std::string> titles) { m_deferNextBuild = std::move(titles); }
    // What the device interface's build left: built as the start built the rest (at the full
    // size, unscaled), then laid out at the window's scale. True when there was nothing left;
    // false on a failure, which is logged.
    bool BuildDeferredDeviceParts();
    // Runs build with the images at 100 % and the renderer unscaled, as device interfaces are
    // described at full size, then gives both back; scale is the renderer's scale it gave back.
    bool BuildAtFullSize(const std::function<bool()>& build, float& scale);
    // A component of the device interface, null without one (or without device interface).
    SmartComponent* FindDeviceComponent(const std::string& name) const;
    // mouseDown then mouseExit, from the desktop's main mouse source without modifiers.
    static void SimulateClick(SmartComponent* component);
    // Sets a parameter of the registry without notification, then notifies its views; a
    // missing parameter is ignored.
    void SetParamAndNotify(const std::string& name, const std::function<float(float normalised, float plain)>& next);

    // Declared before the builders so that it goes after them: their widgets still hold the
    // process's MIDI assignment manager, which the last view destroys.
    struct MidiManagerRelease
    {
        MidiManagerRelease();
        ~MidiManagerRelease();
        MidiManagerRelease(const MidiManagerRelease&) = delete;
        MidiManagerRelease& operator=(const MidiManagerRelease&) = delete;
    };

    IBaltaroWindowHost* m_controller = nullptr;
    MidiManagerRelease m_midiManagerRelease;
    BaltaroPresetManager m_presetManager;
    BaltaroUIBuilder m_baseBuilder;
    std::function<bool(size_t)> m_sizeFits;
    std::function<void()> m_beforeSizeStep;
    std::unique_ptr<BaltaroUIBuilder> m_deviceBuilder;
    SmartComponent* m_noDevicePanel = nullptr;
    std::unique_ptr<UnitHoldBanner> m_unitHoldBanner;
    std::string m_deviceGuiFile;
    std::set<std::string> m_deferNextBuild;
    FileChooserFunction m_fileChooser;
    bool m_openGLEnabled = true;
    bool m_windowShown = false;
    uint64_t m_controllerGeneration = 0;
    bool m_baseGuiFailed = false;
    bool m_deviceGuiFailed = false;
    std::string m_folderNotice;
    void ShowFolderNotice();

private:
    BaltaroToolbar* FindToolbar() const;
    // The "No Device" panel's list of the units plugged in: shown with the panel while at least
    // one unit is plugged; null without one in the base description.
    SmartComponent* FindNoDeviceSelection() const;
    void UpdateNoDeviceSelection();
    bool IsNoDeviceShown() const { return m_noDevicePanel != nullptr && m_noDevicePanel->isVisible(); }
    // Ctrl + ",": the settings of the unit shown, or, while no unit is, the list of those
    // plugged in.
    void OpenSettingsOrDeviceSelection();
    // The no-device panel's list of units, once it lists some (asked again so many times).
    void OpenDeviceSelectionWhenListed(int attempts);
    // Takes the device description's error panel away (the base one stays).
    void ClearDeviceGuiError();
    void ForEachShowingMixer(const std::function<void(MixerComponent&)>& action);
    void SizeKey(int step);
    void LayoutUnitHoldBanner();
};

// Who holds the unit, when the kernel's audio driver or the console's taking control stands
// between the unit and the console, and the button that changes it.
class UnitHoldBanner : public juce::Component
{
public:
    UnitHoldBanner();
    void Show(const std::string& text, const std::string& action, std::function<void()> onAction);
    std::string GetText() const { return m_text.getText().toStdString(); }
    juce::TextButton& GetButton() { return m_button; }
    void resized() override;
    void paint(juce::Graphics& g) override;

private:
    juce::Label m_text;
    juce::TextButton m_button;
    std::function<void()> m_onAction;
};

} // namespace Tarvel::Baltaro
