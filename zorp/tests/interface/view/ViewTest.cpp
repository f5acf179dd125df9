// The main view headless: base and device interfaces built over a recording controller, the
// window scaling of the application's builder, and the keyboard shortcut table.
#include <gtest/gtest.h>

#include <chrono>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/builder/UIBuilder.h"
#include "core/component/SmartComponent.h"
#include "ViewFixture.h"
#include "core/graphics/TLookAndFeel.h"
#include "core/widgets/windows/MessagePopup.h"
#include "Controller/Names/ChannelNames.h"
#include "Controller/Presets/IUnitPresetExtras.h"

namespace
{

using namespace ViewTest;
using Tarvel::Baltaro::BaltaroPresetManager;
using Tarvel::Baltaro::BaltaroUIBuilder;
using Tarvel::JuceTarvelLib::TLookAndFeel;
using Tarvel::JuceTarvelLib::DeclarativeUI::SmartComponent;

class MainView : public ViewFixture
{
protected:
    // A choice reads as its index divided by the number of items less one: "Cue", index 1 of
    // three, is 0.5.
    float Value(const std::string& name) { return Registry().GetParamByName(name).value.GetNumber(); }
};

TEST_F(MainView, BuildsTheBaseAndADeviceInterfaceAndUnloadsIt)
{
    // The base alone gives a usable view with its "No Device" panel, and a device builder exists
    // only between BuildDevice and UnloadDeviceGUI.
    ASSERT_TRUE(BuildBase());
    ASSERT_NE(view->GetNoDevicePanel(), nullptr);
    EXPECT_FALSE(view->HasDeviceBuilder());
    EXPECT_EQ(view->GetBaseSizes(), (std::vector<std::string>{"100%", "125%", "150%", "175%", "200%"}));

    const std::string device = R"(<smartcomponent title="Preferences Button" x="10" y="10" w="40" h="20"/>
        <label title="Firmware Warning Label" x="10" y="40" w="200" h="20"/>)";
    ASSERT_TRUE(BuildDevice(device));
    ASSERT_TRUE(view->HasDeviceBuilder());
    SmartComponent* deviceView = view->GetBaseBuilder().FindComponent("Device View");
    ASSERT_NE(deviceView, nullptr);
    // The two top-level elements of the description become direct children of "Device View", so
    // the count shows both that they were attached and, after the unload, that they were removed.
    EXPECT_EQ(deviceView->getNumChildComponents(), 2);
    EXPECT_NE(view->GetDeviceGuiFile().find("devices/Test/gui.xml"), std::string::npos);
    // The result says whether the label was there to be set: true with this description, false
    // once the device interface is unloaded.
    EXPECT_TRUE(view->SetFirmwareWarningLabel("Update the firmware"));
    EXPECT_EQ(view->GetDeviceBuilder()->FindComponent("Firmware Warning Label")->GetTextDrawable().GetText(),
              "Update the firmware");

    // deviceView was found through the base builder, so it stays valid here and can be asked for
    // its children after the device's components are gone.
    view->UnloadDeviceGUI();
    EXPECT_FALSE(view->HasDeviceBuilder());
    EXPECT_EQ(deviceView->getNumChildComponents(), 0);
    EXPECT_FALSE(view->SetFirmwareWarningLabel("x"));
    view->UnloadDeviceGUI(); // twice is harmless
    EXPECT_EQ(deviceView->getNumChildComponents(), 0);
}

TEST_F(MainView, AFailedBuildIsLoggedAndLeavesTheWindowUsable)
{
    // The capture has to exist before the calls below, because it is what their messages are read
    // from afterwards.
    ControllerTest::LogCapture log({"gui"});
    view->ShowNoDevice(true, "before any interface"); // nothing to show yet
    EXPECT_FALSE(view->BuildBaseGUI(""));
    EXPECT_FALSE(view->BuildDeviceGUI(Write("d.xml", "<rootnode>")));
    const std::string errors = log.Messages("error");
    // The expected text stops at the colon after the file name, so the number that follows it in
    // the message is not compared. The condition's name, the file name and the line break are, and
    // changing one of them in the view breaks this check.
    EXPECT_NE(errors.find("Condition failed  => isGuiValid\nin file : BaltaroView.cpp:"), std::string::npos) << errors;
    EXPECT_NE(errors.find("Build ui failed for file "), std::string::npos);

    ASSERT_TRUE(BuildBase());
    // A description that does not parse, and one naming an unknown parameter.
    EXPECT_FALSE(BuildDevice("<smartcomponent title=\"x\""));
    EXPECT_FALSE(BuildDevice(R"(<softbar title="f" x="0" y="0" w="20" h="100" param="No Such Parameter"/>)"));
    // Drops the errors of the two failed builds, so the last check sees only what the good build
    // logs. That build must succeed without an error, which shows that a failed one leaves nothing
    // behind that disturbs the next.
    log.Clear();
    ASSERT_TRUE(BuildDevice(R"(<smartcomponent title="ok" x="0" y="0" w="20" h="20"/>)"));
    EXPECT_TRUE(log.Messages("error").empty()) << log.Messages("error");
}

// A broken description never leaves a black window or "connect your unit": the view's error
// panel says what failed and in which file.
TEST_F(MainView, BrokenDescriptionsShowTheErrorPanelNamingTheFile)
{
    // Draws the view into an image at scale 1, so the coordinates passed are the view's own pixels
    // and no window on a screen is needed.
    const auto pixel = [this](int x, int y) {
        return view->createComponentSnapshot(view->getLocalBounds(), true, 1.0f).getPixelAt(x, y);
    };
    // Two kinds of broken text are tried: a valid description cut off at half its length, and 1100
    // nested elements that are never closed.
    std::string deep = R"(<rootnode><components x="0" y="0" w="100" h="100">)";
    for (int i = 0; i < 1100; ++i)
        deep += "<smartcomponent>";
    const std::string cases[] = {BaseDescription().substr(0, BaseDescription().size() / 2), deep};
    for (const std::string& text : cases)
    {
        // The size fixes where the panel lies: its middle half spans x 200 to 600 and y 100 to
        // 300. So x 200 falls on the left outline and x 210 inside it, both at y 290, near the
        // lower edge.
        view->setSize(800, 400);
        const std::string path = Write("gui_base.xml", text);
        EXPECT_FALSE(view->BuildBaseGUI(path));
        EXPECT_FALSE(view->IsGuiLoaded());
        // The full path returned by Write must appear in the panel's text, not just the file's
        // name.
        EXPECT_NE(view->GetPanelErrorText().find(path), std::string::npos) << view->GetPanelErrorText();
        // The panel (the middle half of the view): opaque black inside, outlined in white.
        EXPECT_EQ(pixel(210, 290), juce::Colours::black);
        EXPECT_EQ(pixel(200, 290), juce::Colours::white);
    }

    // IsGuiLoaded follows the outcome of the latest build, not whether something is on screen: a
    // good base sets it, a failed device build clears it although the base still stands, and a
    // good device build sets it again.
    ASSERT_TRUE(BuildBase());
    EXPECT_TRUE(view->IsGuiLoaded());
    EXPECT_FALSE(BuildDevice("<smartcomponent title=\"x\""));
    EXPECT_FALSE(view->IsGuiLoaded());
    EXPECT_NE(view->GetPanelErrorText().find("devices/Test/gui.xml"), std::string::npos) << view->GetPanelErrorText();
    ASSERT_TRUE(BuildDevice(R"(<smartcomponent title="ok" x="0" y="0" w="20" h="20"/>)"));
    EXPECT_TRUE(view->IsGuiLoaded());
    EXPECT_FALSE(BuildDevice("<smartcomponent title=\"x\""));
    // Unloading also withdraws the failure of the last device build, so the view counts as loaded
    // again with the base alone.
    view->UnloadDeviceGUI();
    EXPECT_TRUE(view->IsGuiLoaded());
}

// The console links no store (the framework's rest): a description naming the store's widgets
// fails, naming the tag that has no creator.
TEST_F(MainView, StoreTagsFailWithoutAStoreController)
{
    ASSERT_TRUE(BuildBase());
    // Each pair holds an element and the message expected for it, which gives the tag as written
    // in the description and, in parentheses, the widget's type name.
    const std::pair<const char*, const char*> cases[] = {
        {R"(<soundstore title="s" x="0" y="0" w="10" h="10"/>)",
         "Widget tag soundstore (SoundStore) has no creator in this program"},
        {R"(<purchasablepacksfilter title="p" x="0" y="0" w="10" h="10" item-h="10"/>)",
         "Widget tag purchasablepacksfilter (PurchasablePacksFilter) has no creator in this program"},
        {R"(<pack-info-viewer title="v" x="0" y="0" w="10" h="10"/>)",
         "Widget tag pack-info-viewer (PackInfoViewer) has no creator in this program"}};
    for (const auto& [element, message] : cases)
    {
        // A new capture for each element keeps one tag's message from satisfying the check of the
        // next.
        ControllerTest::LogCapture log({"gui", "description"});
        const std::string constants = R"(<constants><string name="STORE_FONT" value="Inter"/>
            <string name="STORE_BOLD_FONT" value="Inter"/><color name="STORE_TEXT_COLOR" value="#FFFFFFFF"/>
            <color name="STORE_BRIGHT_TEXT_COLOR" value="#FFFFFFFF"/></constants>)";
        EXPECT_FALSE(BuildDevice(element, constants)) << element;
        // The message may arrive in the log or in the error panel, so the two texts are joined and
        // searched together.
        EXPECT_NE((log.Messages("error") + view->GetPanelErrorText()).find(message), std::string::npos)
            << log.Messages("error") << view->GetPanelErrorText();
    }
}

TEST_F(MainView, NoDevicePanelCoversTheDeviceViewBelowTheToolbar)
{
    ASSERT_TRUE(BuildBase());
    SmartComponent* panel = view->GetNoDevicePanel();
    view->ShowNoDevice(false, "");
    EXPECT_FALSE(panel->isVisible());
    const std::string message = "Please connect your Quillet or select another device.";
    view->ShowNoDevice(true, message);
    EXPECT_TRUE(panel->isVisible());
    // The toolbar takes the top 40 pixels of the 1000 wide base, so the panel starts at y 40 and
    // covers the 600 below it.
    EXPECT_EQ(panel->getBounds(), juce::Rectangle<int>(0, 40, 1000, 600));
    SmartComponent* label = panel->GetChild("No Device Label", false);
    ASSERT_NE(label, nullptr);
    // The text is measured with the label's own font, so the expected width holds for whichever
    // font is in use. It is rounded up before 20 is added: a text 300.2 wide gives 301 + 20 = 321.
    const float width = label->GetTextDrawable().GetFont().getStringWidthFloat(message);
    EXPECT_EQ(label->getWidth(), static_cast<int>(std::ceil(width)) + 20);
    // The centre is in the panel's coordinates, half of 1000 by 600. A longer message must
    // therefore widen the label evenly to both sides.
    EXPECT_EQ(label->getBounds().getCentre(), juce::Point<int>(500, 300));
}

// The unit's holder in the toolbar's row, left of MENU, so that nothing of the unit's page is
// covered: the text, the one action's button (its click runs the action after the click's
// handling), and nothing once the text is empty or the unit is away.
TEST_F(MainView, TheUnitHoldBannerSaysWhoHoldsTheUnitAndItsButtonActs)
{
    std::string base = BaseDescription();
    const std::string toolbar = R"(title="Baltaro Toolbar" x="0" y="0" w="1000" h="40"/>)";
    // Guards the replace below: if the toolbar's text were not found, find would return npos and
    // replace would throw instead of giving a clear test failure.
    ASSERT_NE(base.find(toolbar), std::string::npos);
    // Turns the self-closed toolbar element into one with a child, the settings button, whose left
    // edge at 900 sets where the banner has to end.
    base.replace(base.find(toolbar), toolbar.size(),
                 R"(title="Baltaro Toolbar" x="0" y="0" w="1000" h="40">
                      <button title="Toolbar_Settings_Button" x="900" y="4" w="80" h="32"/></smartcomponent>)");
    ASSERT_TRUE(BuildBase(base));
    // A banner is shown only while a unit is, so the away page is taken down first.
    view->ShowNoDevice(false, std::string());
    EXPECT_EQ(view->GetUnitHoldBanner(), nullptr);
    int clicks = 0;
    view->ShowUnitHold("The kernel's audio driver (snd-usb-audio) holds this unit.", "Take control",
                       [&clicks] { ++clicks; });
    Tarvel::Baltaro::UnitHoldBanner* banner = view->GetUnitHoldBanner();
    ASSERT_NE(banner, nullptr);
    // Without a window on the desktop isShowing is false even for a visible component, so the
    // component's own visible flag is accepted too.
    EXPECT_TRUE(banner->isShowing() || banner->isVisible());
    EXPECT_EQ(banner->GetText(), "The kernel's audio driver (snd-usb-audio) holds this unit.");
    // The banner fills the toolbar's height of 40 and runs from x 6 to 894, which leaves a gap of
    // 6 at its left and another before the button at 900.
    EXPECT_EQ(banner->getBounds(), juce::Rectangle<int>(6, 0, 888, 40));
    EXPECT_TRUE(banner->GetButton().isVisible());
    EXPECT_EQ(banner->GetButton().getButtonText(), "Take control");
    // triggerClick only posts a message, so the action cannot have run when it returns. The loop
    // below dispatches messages in steps of 10 ms until the action has counted, and gives up after
    // 20 seconds so that a lost click fails the test instead of hanging it.
    banner->GetButton().triggerClick();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (clicks == 0 && std::chrono::steady_clock::now() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    EXPECT_EQ(clicks, 1);

    // With no button text and no action the banner stays and only its button goes. The earlier
    // banner pointer is used again below, so this relies on the call changing the existing banner
    // and not replacing it.
    view->ShowUnitHold("Another program has this unit open.", std::string(), nullptr);
    ASSERT_NE(view->GetUnitHoldBanner(), nullptr);
    EXPECT_FALSE(banner->GetButton().isVisible());
    // An empty text removes the banner, after which the banner pointer must not be used any more.
    view->ShowUnitHold(std::string(), std::string(), nullptr);
    EXPECT_EQ(view->GetUnitHoldBanner(), nullptr);

    // The unit held is unplugged: its banner goes with it, and none comes over the away page.
    view->ShowUnitHold("The kernel's audio driver (snd-usb-audio) holds this unit.", "Take control", [] {});
    ASSERT_NE(view->GetUnitHoldBanner(), nullptr);
    view->ShowNoDevice(true, "Please connect your Quillet 4");
    EXPECT_EQ(view->GetUnitHoldBanner(), nullptr);
    // Asking again while the unit is away must not bring the banner back: the away state wins over
    // a hold reported late.
    view->ShowUnitHold("The kernel's audio driver (snd-usb-audio) holds this unit.", "Take control", [] {});
    EXPECT_EQ(view->GetUnitHoldBanner(), nullptr);
}

// A failure the window is told of shows in the device interface's message popup, with an
// "Ok" that closes it.
TEST_F(MainView, AFailureShowsInTheMessagePopupUntilOk)
{
    ASSERT_TRUE(BuildBase());
    view->ShowFailure("Load Preset", "nowhere to say it"); // no device interface: nothing, no crash
    // The popup starts hidden through its hide attribute, which is asserted before ShowFailure is
    // called, so its being visible afterwards is the work of that call.
    const std::string device = R"(<message-popup title="MessagePopup" x="100" y="100" w="600" h="300" hide="1">
          <button title="MessagePopup Title" x="0" y="0" w="600" h="48"/>
          <component title="MessagePopup Message" x="24" y="64" w="552" h="130"/>
          <button title="MessagePopup Checkbox" x="24" y="206" w="20" h="20"/>
          <component title="MessagePopup Checkbox Text" x="52" y="206" w="400" h="20"/>
          <button title="MessagePopup Buttons 1" x="24" y="240" w="176" h="44"/>
          <button title="MessagePopup Buttons 2" x="212" y="240" w="176" h="44"/>
          <button title="MessagePopup Buttons 3" x="400" y="240" w="176" h="44"/>
        </message-popup>)";
    ASSERT_TRUE(BuildDevice(device));
    auto* popup =
        dynamic_cast<Tarvel::JuceTarvelLib::MessagePopup*>(view->GetDeviceBuilder()->FindComponent("MessagePopup"));
    ASSERT_NE(popup, nullptr);
    ASSERT_FALSE(popup->isVisible());
    view->ShowFailure("Load Preset", "the preset file is empty");
    EXPECT_TRUE(popup->isVisible());
    // The two arguments go to different parts: the first becomes the popup's title, the second its
    // message.
    EXPECT_EQ(view->GetDeviceBuilder()->FindComponent("MessagePopup Title")->GetTextDrawable().GetText(),
              "Load Preset");
    EXPECT_EQ(view->GetDeviceBuilder()->FindComponent("MessagePopup Message")->GetTextDrawable().GetText(),
              "the preset file is empty");
    ASSERT_NE(popup->buttons[0].button, nullptr);
    EXPECT_EQ(popup->buttons[0].button->GetTextDrawable().GetText(), "Ok");
    // The handler is called directly with the first button, so the popup has closed by the time it
    // returns and no message loop is needed.
    popup->OnComponentClicked(popup->buttons[0].button);
    EXPECT_FALSE(popup->isVisible());
}

// Without the unit's names shown (an interface that did not load), a whole-unit preset's side
// file is the open unit's names all the same, as for the command line's own run: a save keeps
// them, and a load refuses another model's side file.
TEST_F(MainView, WithoutTheNamesShownThePresetSideFileIsTheOpenUnits)
{
    ASSERT_TRUE(BuildBase());
    // These two fields say which unit is open. The extras below are judged against them: the
    // serial decides whose names may be saved, the model whose side file may be loaded.
    controller->unitSerial = "QL4X240117";
    controller->unitModel = "QL4";
    // This object is never handed to the view. "Kick" can reach the extras only through what Save
    // stored, so the save has to succeed before they are asked.
    Tarvel::Baltaro::ChannelNames names("QL4", "QL4X240117");
    names.SetName(names.Channels().front().id, "Kick");
    ASSERT_TRUE(names.Save());

    const std::shared_ptr<Tarvel::Baltaro::IUnitPresetExtras> extras = view->MakeUnitPresetExtras();
    const std::string saved = extras->SaveUnitPresetExtras("QL4X240117");
    EXPECT_NE(saved.find("\"Kick\""), std::string::npos) << saved;
    // The check answers with the reason for a refusal. Here the side file names model QL1 while
    // the open unit is a QL4.
    EXPECT_EQ(extras->CheckUnitPresetExtras("QL4X240117",
                                            R"({"version": 1, "model": "QL1", "serial": "QL1X240001", "names": {}})"),
              "its names file is for a QL1, not this QL4");
    // For a serial other than the open unit's the result is empty, so the names of one unit are
    // not saved under another.
    EXPECT_TRUE(extras->SaveUnitPresetExtras("QL1X240001").empty()) << "not the open unit";
}

TEST_F(MainView, ShortcutTable)
{
    ASSERT_TRUE(BuildBase());
    // Added after the base is built: the Tab shortcuts need these parameters only when the key is
    // pressed.
    AddParam({"Current Mixer", {"Main", "Cue", "Third"}});
    AddParam({"GUI Mode", {"Simple", "Advanced"}});
    const juce::ModifierKeys none;
    const juce::ModifierKeys ctrl(juce::ModifierKeys::ctrlModifier);
    const juce::ModifierKeys ctrlShift(juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier);
    // Returns whether the view consumed the key. Several shortcuts below are consumed without
    // changing anything, so the effect is checked apart from this result.
    const auto press = [&](int code, juce::ModifierKeys modifiers) {
        return view->keyPressed(juce::KeyPress(code, modifiers, 0));
    };
    const auto size = [&] { return view->GetCurrentBaseSize(); };

    // The index counts from zero in the list 100%, 125%, 150%, 175%, 200%, so 3 is 175% and one
    // step is left above it.
    view->SetWindowSize(3);
    EXPECT_EQ(size(), "175%");
    EXPECT_TRUE(press('+', ctrl));
    EXPECT_EQ(size(), "200%");
    EXPECT_TRUE(press('+', ctrl)) << "consumed at the largest size";
    EXPECT_EQ(size(), "200%");
    // "+" is Shift + "=" on many layouts: with Shift it is the same shortcut.
    EXPECT_TRUE(press('+', ctrlShift));
    EXPECT_EQ(size(), "200%");
    EXPECT_TRUE(press(juce::KeyPress::numberPadSubtract, ctrl));
    EXPECT_EQ(size(), "175%");
    // Three presses go from 175% to 100%, and the other two stay there. All five must be consumed,
    // as at the largest size.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(press('-', ctrl));
    EXPECT_EQ(size(), "100%");
    EXPECT_TRUE(press(juce::KeyPress::numberPadAdd, ctrl));
    EXPECT_EQ(size(), "125%");
    // "=" is the key of "+" without Shift.
    EXPECT_TRUE(press('=', ctrl));
    EXPECT_EQ(size(), "150%");
    EXPECT_TRUE(press('=', ctrlShift));
    EXPECT_EQ(size(), "175%");
    // Shift is accepted with plus and equals but not with minus, so this press is refused and the
    // size stays at 175% until the next one.
    EXPECT_FALSE(press('-', ctrlShift));
    EXPECT_TRUE(press('-', ctrl));

    EXPECT_TRUE(press('A', ctrl));
    // The letter shortcuts need Ctrl and nothing else: adding Shift or leaving Ctrl out makes the
    // key pass through unconsumed.
    EXPECT_FALSE(press('A', ctrlShift));
    EXPECT_FALSE(press('A', none));
    EXPECT_TRUE(press('6', ctrl));
    // The digit shortcuts end at 6, so 7 is left for others to handle.
    EXPECT_FALSE(press('7', ctrl));
    EXPECT_TRUE(press('S', ctrl)) << "consumed without the component";
    EXPECT_TRUE(press('M', ctrl));
    EXPECT_FALSE(press('Q', ctrl));
    // Escape is consumed whichever of these modifiers is held, unlike the other keys here.
    for (const juce::ModifierKeys modifiers : {none, ctrl, ctrlShift})
        EXPECT_TRUE(press(juce::KeyPress::escapeKey, modifiers));

    // Ctrl + Tab cycles the mixer 0 → 1 → 2 → 0; Tab toggles the mode; neither is sent.
    const size_t sent = controller->sent.size();
    // The three mixers sit at 0, 0.5 and 1. Starting from 0, the presses give 1/2, 2/2, back to 0,
    // and 1/2 again, which shows that the cycle goes on after wrapping.
    for (const float expected : {0.5f, 1.0f, 0.0f, 0.5f})
    {
        EXPECT_TRUE(press(juce::KeyPress::tabKey, ctrl));
        EXPECT_FLOAT_EQ(Value("Current Mixer"), expected);
    }
    for (const float expected : {1.0f, 0.0f})
    {
        EXPECT_TRUE(press(juce::KeyPress::tabKey, none));
        EXPECT_FLOAT_EQ(Value("GUI Mode"), expected);
    }
    EXPECT_FALSE(press(juce::KeyPress::tabKey, ctrlShift));
    EXPECT_EQ(controller->sent.size(), sent);
}

TEST_F(MainView, ShortcutsWithoutTheirParameters)
{
    ASSERT_TRUE(BuildBase());
    // Tab shortcuts without their parameters are still consumed.
    EXPECT_TRUE(view->keyPressed(juce::KeyPress(juce::KeyPress::tabKey, juce::ModifierKeys(), 0)));
    // Without "BASE_Size" a size key is logged and not handled.
    Registry().baseParams.erase(Registry().GetParamByName("BASE_Size").id);
    // Names are looked up through an index of their own, so it has to be rebuilt after the
    // parameter is erased or the name could still resolve to the erased entry.
    Registry().RebuildNameIndex();
    ControllerTest::LogCapture log({"gui"});
    EXPECT_FALSE(view->keyPressed(juce::KeyPress('+', juce::ModifierKeys(juce::ModifierKeys::ctrlModifier), 0)));
    EXPECT_NE(log.Messages("error").find("no parameter with name BASE_Size"), std::string::npos);
}

// The application builder's scaling on a root of its own.
class Scaling : public ControllerFixture
{
protected:
    // The root has the same 1000 by 640 as the components area that Build writes. The builder
    // receives plain pointers to the root and the preset manager, so both have to exist first and
    // outlive it.
    void SetUp() override
    {
        ControllerFixture::SetUp();
        root = std::make_unique<SmartComponent>("root");
        root->setSize(1000, 640);
        builder = std::make_unique<BaltaroUIBuilder>(root.get(), &presets);
        builder->SetController(controller.get());
    }
    // Writes the description to the same path on each call, so a later build replaces the earlier
    // file. Without the device view the components area is left empty.
    bool Build(const std::string& resolutions, bool withDeviceView = true)
    {
        const std::string path = env.folder.Write(
            "resources/scaling.xml",
            R"(<rootnode syntax_version="2"><resolutions>)" + resolutions +
                R"(</resolutions><components x="0" y="0" w="1000" h="640">)" +
                (withDeviceView ? R"(<smartcomponent title="Device View" x="0" y="40" w="1000" h="600"/>)" : "") +
                "</components></rootnode>");
        return builder->BuildUI(path);
    }
    // The look and feel is shared by the whole process, so a test compares this height with one it
    // measured itself and not with a fixed number.
    float FontHeight() { return TLookAndFeel::GetInstance()->getPopupMenuFont().getHeight(); }

    // The order of these members matters: they are destroyed from last to first, so the builder
    // goes before the root and the preset manager it points to.
    BaltaroPresetManager presets;
    std::unique_ptr<SmartComponent> root;
    std::unique_ptr<BaltaroUIBuilder> builder;
};

TEST_F(Scaling, DeviceViewEntriesAndFontFollowTheResolutionWithoutDrift)
{
    // The sizes of 1 by 1 are not kept: the builder works out each entry from the device view, so
    // 50% of 1000 by 600 becomes 500 by 300.
    ASSERT_TRUE(Build(R"(<r name="50%" w="1" h="1"/><r name="75%" w="1" h="1"/><r name="100%" w="1" h="1"/>)"));
    builder->SetResolution("100%");
    const float fullFont = FontHeight();
    SmartComponent* deviceView = builder->GetDeviceView();
    ASSERT_NE(deviceView, nullptr);

    // The second round repeats the same changes to catch drift. If scaling added up from step to
    // step, the sizes or the font would no longer return to their starting values.
    for (int round = 0; round < 2; ++round)
    {
        builder->SetResolution("75%");
        EXPECT_EQ(deviceView->getWidth(), 750);
        EXPECT_EQ(deviceView->getHeight(), 450);
        EXPECT_FLOAT_EQ(builder->GetContext().renderScale, 0.75f);
        EXPECT_NEAR(FontHeight(), fullFont * 0.75f, 0.01f);
        const auto& entries = builder->GetContext().resolutions;
        // The entries refer to the full size, not the current one. With the view at 750 by 450,
        // the 50% entry is still 500 by 300 and the 100% entry still 600 high.
        EXPECT_EQ(entries[0].width, 500);
        EXPECT_EQ(entries[0].height, 300);
        EXPECT_EQ(entries[1].width, 750);
        EXPECT_EQ(entries[2].height, 600);

        builder->SetResolution("100%");
        EXPECT_EQ(deviceView->getWidth(), 1000);
        EXPECT_EQ(deviceView->getHeight(), 600);
        EXPECT_FLOAT_EQ(FontHeight(), fullFont);
    }
}

TEST_F(Scaling, OneResolutionOrNoDeviceViewStillScales)
{
    ASSERT_TRUE(Build(R"(<r name="90%" w="1" h="1"/>)", false));
    builder->SetResolution("90%");
    // With this single entry the render scale is 1 and not 0.9, and the missing device view is no
    // obstacle to setting the resolution.
    EXPECT_FLOAT_EQ(builder->GetContext().renderScale, 1.0f);
    EXPECT_EQ(builder->GetDeviceView(), nullptr);
}

TEST_F(Scaling, UnsettledResolutionsRescaleNothing)
{
    // The rows cover a percentage of zero, a name that is no percentage, a current resolution that
    // is not a number, and one that is not in the list. In the first two the current 50% is fine
    // by itself: one bad entry elsewhere in the list is enough to stop the rescaling.
    const struct
    {
        const char* resolutions;
        const char* current;
        const char* logged;
    } cases[] = {
        {R"(<r name="50%" w="1" h="1"/><r name="0%" w="1" h="1"/>)", "50%", "Resolution 0% "},
        {R"(<r name="50%" w="1" h="1"/><r name="full" w="1" h="1"/>)", "50%", "Resolution full "},
        {R"(<r name="x%" w="1" h="1"/><r name="100%" w="1" h="1"/>)", "x%", "Resolution x% "},
        {R"(<r name="50%" w="1" h="1"/><r name="100%" w="1" h="1"/>)", "80%", "Resolution 80% "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.resolutions);
        // The build itself succeeds with such names. They are reported only when the sizes are
        // worked out.
        ASSERT_TRUE(Build(c.resolutions));
        SmartComponent* deviceView = builder->GetDeviceView();
        ASSERT_NE(deviceView, nullptr);
        builder->GetContext().renderScale = 1.0f;
        ControllerTest::LogCapture log({"gui"});
        // The current resolution is written straight into the context and the update called by
        // hand, so that the error in the capture comes from UpdateRootCompSize alone.
        builder->GetContext().currentResolution = c.current;
        builder->UpdateRootCompSize();
        EXPECT_EQ(deviceView->getWidth(), 1000);
        EXPECT_FLOAT_EQ(builder->GetContext().renderScale, 1.0f);
        EXPECT_NE(log.Messages("error").find(c.logged), std::string::npos) << log.Messages("error");
        // The builder is released first because it points to the root. A new root and builder then
        // give the next row an unscaled device view of 1000 wide and an empty context.
        builder.reset();
        root->removeAllChildren();
        root = std::make_unique<SmartComponent>("root");
        root->setSize(1000, 640);
        builder = std::make_unique<BaltaroUIBuilder>(root.get(), &presets);
        builder->SetController(controller.get());
    }
    // No resolution at all.
    ControllerTest::LogCapture log({"gui"});
    // The loop ends with a new builder that has built nothing, so its list of resolutions is empty
    // here.
    builder->UpdateRootCompSize();
    EXPECT_NE(log.Messages("error").find("No resolution listed"), std::string::npos);
}

TEST_F(Scaling, ParameterNamesAndTags)
{
    bool found = false;
    EXPECT_EQ(builder->GetParameterId("c", "BASE_Size", found), 1);
    EXPECT_TRUE(found);
    // With a controller attached an unknown name throws, whereas the builder without one below
    // returns -1 for a name that exists and leaves the flag false.
    EXPECT_THROW(builder->GetParameterId("c", "No Such", found), std::out_of_range);
    BaltaroUIBuilder detached(root.get(), &presets);
    // Reset because the first lookup set it, so that the detached builder's answer is not mistaken
    // for that one.
    found = false;
    EXPECT_EQ(detached.GetParameterId("c", "BASE_Size", found), -1);
    EXPECT_FALSE(found);
    EXPECT_EQ(detached.CreateParameterController(1, nullptr, nullptr), nullptr);
}

} // namespace
