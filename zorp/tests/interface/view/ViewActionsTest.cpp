// What the main view does in a device interface: firmware buttons by update state, simulated
// clicks, the mixers' selection shortcuts, and the panels opened and closed by slots.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "core/component/SmartComponent.h"
#include "language/signals/Signals.h"
#include "FakeStrip.h"
#include "ViewFixture.h"
#include "gui/mixer/MixerComponent.h"
#include "gui/toolbar/BaltaroToolbar.h"
#include "core/widgets/combobox/Combobox.h"

namespace
{

using namespace ViewTest;
using Tarvel::Baltaro::BaltaroToolbar;
using Tarvel::JuceTarvelLib::DeclarativeUI::ISmartComponentListener;
using Tarvel::JuceTarvelLib::DeclarativeUI::SmartComponent;

// Counts the mouse events each component receives.
class MouseRecorder : public ISmartComponentListener
{
public:
    MouseRecorder()
        : ISmartComponentListener("recorder")
    {
    }
    // Entries are keyed by the component's title, and operator[] creates a missing one at zero, so
    // the first press of a button leaves its count at 1. A component that was never pressed has no
    // entry in this map.
    void onSmartComponentMouseDown(SmartComponent* c, const juce::MouseEvent&) override { ++downs[Name(c)]; }
    void onSmartComponentMouseExit(SmartComponent* c, const juce::MouseEvent&) override { ++exits[Name(c)]; }
    static std::string Name(SmartComponent* c) { return c->getName().toStdString(); }
    std::map<std::string, int> downs;
    std::map<std::string, int> exits;
};

// Every title here is one that a test or SetUp looks up, so renaming one makes that lookup fail.
// Both mixers have the same bounds. Neither the status bar nor the panels carry a hide attribute,
// so tests that need one hidden must hide it themselves.
const char* const kDevice = R"(
  <button title="Upgrade Latest Button" x="0" y="0" w="20" h="20"/>
  <button title="Firmware Upgrade Button" x="20" y="0" w="20" h="20"/>
  <smartcomponent title="Preferences Button" x="40" y="0" w="20" h="20"/>
  <smartcomponent title="Presets_Save" x="60" y="0" w="20" h="20"/>
  <smartcomponent title="MIDI Learn Button" x="80" y="0" w="20" h="20"/>
  <smartcomponent title="IO Button" x="100" y="0" w="20" h="20"/>
  <smartcomponent title="Immersive Button" x="120" y="0" w="20" h="20"/>
  <smartcomponent title="Add/Remove Tracks Button" x="140" y="0" w="20" h="20"/>
  <smartcomponent title="Cue Mixer Add/Remove Tracks Button" x="160" y="0" w="20" h="20"/>
  <smartcomponent title="Upgrade Status Bar" x="0" y="580" w="1000" h="20"/>
  <smartcomponent title="ShortcutsPanel" x="200" y="100" w="200" h="200"/>
  <smartcomponent title="Settings Window" x="400" y="100" w="200" h="200"/>
  <mixer title="Main Mixer Channels" x="0" y="300" w="640" h="200"/>
  <mixer title="Cue Mixer Channels" x="0" y="300" w="640" h="200"/>)";

class ViewActions : public ViewFixture
{
protected:
    void SetUp() override
    {
        // The order matters: the base fixture comes first, then the base interface, whose "Device
        // View" is the parent of the device interface's components, then the device interface. The
        // listeners come last because the buttons they watch exist only after BuildDevice.
        ViewFixture::SetUp();
        ASSERT_TRUE(BuildBase(BaseDescription(kBaseResolutions, "baltaro-toolbar")));
        ASSERT_TRUE(BuildDevice(kDevice));
        // A unit is shown: its shortcuts reach its interface, not the "No Device" panel.
        view->ShowNoDevice(false, std::string());
        // Only these seven components report to the recorder. A click on any other leaves no trace
        // in the counts, such as one on "Add/Remove Tracks Button".
        for (const char* name : {"Upgrade Latest Button", "Firmware Upgrade Button", "Preferences Button",
                                 "Presets_Save", "MIDI Learn Button", "IO Button", "Immersive Button"})
            Tarvel::JuceTarvelLib::DeclarativeUI::AddListener(Device(name), &recorder);
    }
    // Usable only while a device interface is loaded. The pointers it returns belong to that
    // interface, so they must be fetched again after UnloadDeviceGUI or another BuildDevice.
    SmartComponent* Device(const std::string& name) { return view->GetDeviceBuilder()->FindComponent(name); }
    // Sends a key with Ctrl alone and returns whether the view consumed it, which does not say
    // whether any component was reached.
    bool Ctrl(int code) { return view->keyPressed(juce::KeyPress(code, juce::ModifierKeys::ctrlModifier, 0)); }

    MouseRecorder recorder;
};

TEST_F(ViewActions, FirmwareButtonsFollowTheUpdateState)
{
    // The rows run in order on the same two buttons, so each row must also undo what the one
    // before it set: state 4 has to disable both after state 5 enabled both. State 8 appears twice
    // because there the result depends on the newer flag: both buttons on with it, both off
    // without it. In state 9 only the latest button is enabled.
    const struct
    {
        int state;
        bool newer;
        bool latest;
        bool upgrade;
    } cases[] = {
        {2, false, true, true},   {5, false, true, true}, {4, true, false, false},   {8, true, true, true},
        {8, false, false, false}, {9, true, true, false}, {10, false, false, false}, {1, true, true, true},
        {0, false, true, true},   {7, false, true, true},
    };
    for (const auto& c : cases)
    {
        view->UpdateFirmwareButtons(c.state, c.newer);
        EXPECT_EQ(Device("Upgrade Latest Button")->isEnabled(), c.latest) << c.state << " " << c.newer;
        EXPECT_EQ(Device("Firmware Upgrade Button")->isEnabled(), c.upgrade) << c.state << " " << c.newer;
    }
    view->ShowUpgradeStatusBar(false);
    EXPECT_FALSE(Device("Upgrade Status Bar")->isVisible());
    view->ShowUpgradeStatusBar(true);
    EXPECT_TRUE(Device("Upgrade Status Bar")->isVisible());
}

TEST_F(ViewActions, ShortcutsDeliverTheirClicks)
{
    EXPECT_TRUE(Ctrl(','));
    EXPECT_TRUE(Ctrl('1'));
    EXPECT_TRUE(Ctrl('6'));
    EXPECT_TRUE(Ctrl('S'));
    EXPECT_TRUE(Ctrl('M'));
    EXPECT_EQ(recorder.downs["Preferences Button"], 1);
    // The simulated clicks differ by button. Preferences receives a press and then an exit,
    // Presets_Save two presses and one exit, and MIDI Learn a press with no exit.
    EXPECT_EQ(recorder.exits["Preferences Button"], 1);
    EXPECT_EQ(recorder.downs["IO Button"], 1);
    EXPECT_EQ(recorder.downs["Immersive Button"], 1);
    EXPECT_EQ(recorder.downs["Presets_Save"], 2) << "two presses, then one exit";
    EXPECT_EQ(recorder.exits["Presets_Save"], 1);
    EXPECT_EQ(recorder.downs["MIDI Learn Button"], 1);
    EXPECT_EQ(recorder.exits["MIDI Learn Button"], 0);

    // The size counts distinct components pressed, not presses: Preferences, IO, Immersive,
    // Presets_Save and MIDI Learn make five. Neither tab index may add a sixth name, such as one
    // of the firmware buttons.
    view->ClickTabButton(0);
    view->ClickTabButton(7);
    EXPECT_EQ(recorder.downs.size(), 5u);

    // Without a device interface the clicks find nothing and the keys are still consumed.
    view->UnloadDeviceGUI();
    EXPECT_TRUE(Ctrl('S'));
    // Nothing is asserted after this call: it is enough that it returns with no interface loaded.
    view->ClickPreferencesButton();
}

TEST_F(ViewActions, SelectionShortcutsReachTheShowingMixers)
{
    // The casts check that a mixer tag creates a MixerComponent, and the assertions stop the test
    // before a null pointer is used.
    auto* main = dynamic_cast<MixerComponent*>(Device("Main Mixer Channels"));
    auto* cue = dynamic_cast<MixerComponent*>(Device("Cue Mixer Channels"));
    ASSERT_NE(main, nullptr);
    ASSERT_NE(cue, nullptr);
    bool clicks = false;
    bool childClicks = false;
    main->getInterceptsMouseClicks(clicks, childClicks);
    EXPECT_TRUE(clicks && childClicks);
    FakeStrip m1(*main, "m1", true);

    // Headless nothing is showing: the shortcuts are consumed but reach no mixer (the window
    // tests cover showing mixers).
    EXPECT_TRUE(Ctrl('A'));
    EXPECT_FALSE(m1.selected[0]);
    // The strip is a local while the mixer lives on with the view, so it is taken out before it
    // goes out of scope. Otherwise the mixer would keep a pointer to a destroyed strip.
    main->RemoveStrip(&m1);
}

TEST_F(ViewActions, PanelsOpenAndCloseThroughTheirSlots)
{
    // Hidden first, so that finding it visible later can only come from the toolbar's signal.
    Device("ShortcutsPanel")->setVisible(false);
    auto* toolbar = dynamic_cast<BaltaroToolbar*>(view->GetBaseBuilder().FindComponent("Baltaro Toolbar"));
    ASSERT_NE(toolbar, nullptr);
    toolbar->openShortcuts();
    EXPECT_TRUE(Device("ShortcutsPanel")->isVisible()) << "the toolbar's signal reaches the device view's slot";

    view->CloseSettingsWindow();
    EXPECT_FALSE(Device("Settings Window")->isVisible());

    // A device interface loaded again is connected once, and an unloaded one not at all.
    SmartComponent* deviceView = view->GetBaseBuilder().FindComponent("Device View");
    // The toolbar and "Device View" belong to the base interface, so both pointers outlive the
    // unload and can still be asked about their connection.
    view->UnloadDeviceGUI();
    EXPECT_FALSE(Tarvel::JuceTarvelLib::DeclarativeUI::SignalConnector(toolbar, deviceView)
                     .IsConnected("OpenShortcuts", "OpenShortcuts"));
    // The new build creates a new ShortcutsPanel, which is why it is looked up and hidden again,
    // while the toolbar pointer from before is still good.
    ASSERT_TRUE(BuildDevice(kDevice));
    Device("ShortcutsPanel")->setVisible(false);
    toolbar->openShortcuts();
    EXPECT_TRUE(Device("ShortcutsPanel")->isVisible());
}

TEST_F(ViewActions, DeviceSelectionItemsFollowTheirParameter)
{
    // The parameter must exist before the build, since a description naming an unknown parameter
    // fails. The reference is kept so that its items can be changed under the finished combobox.
    USBParameter& choice = AddParam({"Device Choice", {"No device"}});
    ASSERT_TRUE(
        BuildDevice(R"(<combobox title="Device Selection" x="0" y="0" w="100" h="20" param="Device Choice"/>)"));
    auto* combo = dynamic_cast<Tarvel::JuceTarvelLib::Combobox*>(Device("Device Selection"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetDisplayToParam().size(), 1u);
    // The list grows from one entry to three, and the request then makes the combobox take its
    // entries from the parameter again without a rebuild.
    choice.items = {"QL4 (1234)", "QL1 (77)", "No device"};
    view->RequestDeviceSelectionItemsUpdate();
    EXPECT_EQ(combo->GetDisplayToParam().size(), 3u);
}

} // namespace
