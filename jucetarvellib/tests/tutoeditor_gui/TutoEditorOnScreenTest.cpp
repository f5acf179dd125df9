// The tutorial editor beside a live interface on a real X server (Xvfb): real clicks on the
// step editor's "Component Selection", on a button of the interface and on the toolbar's
// "Save"; the button's red highlight is read back from the screen and its name from the file.
#include "BasicToolsTestSupport.h"
#include "MessagePump.h"
#include "XServerPointer.h"
#include "XmlTools.h"
#include "core/dialogs/TarvelDialog.h"
#include "language/description/SShared.h"
#include "rest/tutoeditor/TutoEditorWindow.h"
#include "rest/tutorials/TutorialAction.h"
#include "core/widgets/buttons/Button.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::TutoEditor;
using TestSupport::Settle;
namespace fs = std::filesystem;

namespace
{

// The running interface: a dark panel holding one framework button.
struct LiveInterface : juce::Component
{
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xFF202020)); }
};

// Each test gets a fresh temporary tutorial folder, a live panel at the left of the screen and an
// editor window to its right. Tests drive both through the X pointer and then check three places:
// the controller's state, the widgets and the pixels or files that result. Members are destroyed
// in reverse order, so the button goes before the panel that holds it and the folder goes last.
class TutoEditorOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp at once, so the window is never created; TearDown
        // still runs and has to cope with that.
        ASSERT_TRUE(pointer.IsOpen()) << "no X server (run under xvfb-run)";
        tutorials = (folder.Path() / "tutorials").string();
        fs::create_directories(tutorials);
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete on disk before the editor loads it.
        std::ofstream(tutorials + "/Pick.xml") << R"(<rootnode><screen cond="next" title="Pick it"/></rootnode>)";
        action.tutosFolder = tutorials;
        // The list entry is filled by hand, without scanning the folder, so its name and path must
        // agree with the file just written.
        action.tutorials.push_back({"Pick", "", tutorials + "/Pick.xml", "", {}, {}});

        // The panel covers x from 0 to 300 and the editor starts at x = 320, so neither hides the
        // other and clicks and pixel reads reach the intended window.
        live.setBounds(0, 0, 300, 200);
        live.setOpaque(true);
        button.setBounds(50, 50, 120, 60);
        // Equal red, green and blue (0x80 each) let a red tint show up as a plain difference
        // between channels.
        button.SetBackgroundColour(juce::Colour(0xFF808080));
        live.addAndMakeVisible(button);
        live.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        live.setVisible(true);
        context.rootComponent = nullptr;
        // The key equals the button's component name; that string is what the tests later expect
        // in the step's components, in its signals and in the saved XML.
        context.components["LiveButton"] = &button;

        window = std::make_unique<TutoEditorWindow>("Tutorial Editor", juce::Colour(0xFFF0F0F0),
                                                    juce::DocumentWindow::allButtons, nullptr, &action, nullptr,
                                                    &context, false);
        window->setUsingNativeTitleBar(false);
        window->setBounds(320, 0, 1200, 700);
        window->setVisible(true);
        // What the interface's builder does for its tutorial editor.
        DeclarativeUI::AddListener(&button, &window->controller);
        Settle(200);
    }
    void TearDown() override
    {
        // The controller is a part of the window, so it has to be unregistered from the button
        // before the window is destroyed; otherwise the button would keep a pointer to a dead
        // listener. The window is null when SetUp stopped early.
        if (window)
            DeclarativeUI::RemoveListener(&button, &window->controller);
        window.reset();
        live.removeFromDesktop();
    }
    // Clicks the centre of the component through the X server. The pauses let the move, the press
    // and the release each be delivered and handled before the next step, so the caller can check
    // results straight after. The component must be on the screen and not covered at its centre.
    void Click(juce::Component& component)
    {
        pointer.Move(component.getScreenBounds().getCentre());
        Settle(60);
        pointer.Button(1, true);
        Settle(60);
        pointer.Button(1, false);
        Settle(120);
    }
    // Reads one pixel of what is really displayed; x and y count from the component's own top-left
    // corner. Painting may lag behind a click, so callers that expect a change wrap this in
    // WaitFor.
    uint32_t Pixel(juce::Component& component, int x, int y) const
    {
        return pointer.PixelAt(component.getScreenPosition() + juce::Point<int>(x, y));
    }

    TestSupport::TempFolder folder{"qc-tutoeditor-gui"};
    TestSupport::XServerPointer pointer;
    std::string tutorials;
    TutorialAction action;
    DeclarativeUI::SShared context;
    LiveInterface live;
    Button button{"LiveButton", false};
    std::unique_ptr<TutoEditorWindow> window;
};

// Takes bits 16 to 23 of an 0xRRGGBB value: 0x007491 gives 0x00 here and 0x74 from Green().
int Red(uint32_t rgb)
{
    return static_cast<int>((rgb >> 16) & 0xFF);
}
int Green(uint32_t rgb)
{
    return static_cast<int>((rgb >> 8) & 0xFF);
}

} // namespace

// Follows one pick through the whole chain: selection mode, click on the live button, highlight on
// screen, name in the step, name in the saved file, then the same click again to undo it.
TEST_F(TutoEditorOnScreen, PickingALiveButtonHighlightsItAndSavesItsName)
{
    ContentWindow& content = window->content;
    // The menu answers "Load" > "Pick" (its first tutorial); the click on "Menu" is real.
    content.toolbar.showMenu = [](juce::PopupMenu&, juce::Component&) { return 8; };
    Click(content.toolbar.menuButton);
    ASSERT_TRUE(window->controller.loaded);
    EXPECT_EQ(content.toolbar.titleLabel.getText(), "Pick");
    ASSERT_TRUE(content.stepEditor.isShowing());
    // Waits for the plain grey first, so that the red found later must come from the pick. The
    // point (60, 30) is the centre of the 120 x 60 button.
    ASSERT_TRUE(TestSupport::WaitFor([&] {
        return TestSupport::XServerPointer::Near(Pixel(button, 60, 30), 0x808080, 24);
    })) << std::hex
        << Pixel(button, 60, 30);

    Click(content.stepEditor.componentSelectionButton);
    EXPECT_EQ(window->controller.mode, ModeComponentSelection);
    EXPECT_TRUE(content.stepEditor.componentSelectionButton.getToggleState());

    Click(button);
    // The untouched grey has red equal to green, a difference of 0, so this holds only once the
    // tint has been painted.
    ASSERT_TRUE(TestSupport::WaitFor([&] {
        const uint32_t middle = Pixel(button, 60, 30);
        return Red(middle) > Green(middle) + 30;
    })) << std::hex
        << Pixel(button, 60, 30);
    // One pixel in from the left side the red must be nearly pure, while the middle only has to be
    // tinted.
    const uint32_t edge = Pixel(button, 1, 30);
    EXPECT_GT(Red(edge), 200) << std::hex << edge;
    EXPECT_LT(Green(edge), 60) << std::hex << edge;
    EXPECT_EQ(window->controller.CurrentStep()->components, (std::vector<std::string>{"LiveButton"}));

    ASSERT_TRUE(content.toolbar.saveButton.isShowing());
    Click(content.toolbar.saveButton);
    // The file is read directly after the click, so saving has to finish within the click's own
    // handling and settling time.
    const std::string saved = ReadFileToString(tutorials + "/Pick.xml");
    EXPECT_NE(saved.find(R"(components="LiveButton")"), std::string::npos) << saved;

    // A second click on the button takes it back out, and the highlight goes.
    Click(button);
    // Selection mode is still on after the save, which is why this click toggles the component and
    // needs no new press on "Component Selection".
    EXPECT_TRUE(window->controller.CurrentStep()->components.empty());
    EXPECT_TRUE(TestSupport::WaitFor([&] {
        return TestSupport::XServerPointer::Near(Pixel(button, 60, 30), 0x808080, 24);
    })) << std::hex
        << Pixel(button, 60, 30);

    // "New Step" adds a row to the list on the screen.
    Click(content.newStepButton);
    // One row comes from the single screen in Pick.xml and one from the new step, which also
    // becomes the current step.
    EXPECT_EQ(content.stepsContainer.getNumChildComponents(), 2);
    EXPECT_EQ(window->controller.CurrentStep()->title, "No Title");
}

TEST_F(TutoEditorOnScreen, StepListStepEditorAndToolbarByPointer)
{
    ContentWindow& content = window->content;
    TutoEditorToolbar& toolbar = content.toolbar;
    TutoStepEditor& editor = content.stepEditor;
    TutoEditorController& controller = window->controller;
    // Captured by reference, so changing this variable alters what the next menu click answers
    // without installing another function.
    int menuAnswer = 8;
    toolbar.showMenu = [&menuAnswer](juce::PopupMenu&, juce::Component&) { return menuAnswer; };
    Click(toolbar.menuButton);
    ASSERT_TRUE(controller.loaded);

    // The list: a new step, a click on the first row, then "Move Down".
    Click(content.newStepButton);
    ASSERT_EQ(content.stepsContainer.getNumChildComponents(), 2);
    // Adding a step made the new one current, so this click has to move the selection back to the
    // first row.
    Click(*content.Row(0));
    EXPECT_EQ(controller.CurrentStep()->title, "Pick it");
    ASSERT_TRUE(TestSupport::WaitFor([&] {
        // Column 0 at height 17 lies on the row's left edge, where the current row shows its
        // marker colour.
        return TestSupport::XServerPointer::Near(Pixel(*content.Row(0), 0, 17), 0x007491, 30);
    })) << std::hex
        << Pixel(*content.Row(0), 0, 17);
    EXPECT_EQ(editor.nameField.getText(), "Pick it");
    Click(content.moveDownButton);
    EXPECT_EQ(controller.steps[1].title, "Pick it");
    // The selection follows the moved step: "Pick it" goes from index 0 to 1 and stays current.
    EXPECT_EQ(controller.currentStep, 1u);
    EXPECT_TRUE(content.Row(1)->current);

    // A text row: added, typed into, removed.
    Click(editor.addTextButton);
    ASSERT_EQ(editor.RowCount(), 1);
    // The click gives the field the keyboard focus; without it the typed keys would go elsewhere.
    Click(editor.Row(0)->textField);
    pointer.TypeKey("h");
    pointer.TypeKey("i");
    // Keys arrive through the X server, so the text is polled. It reaches the step while typing,
    // with no save needed.
    ASSERT_TRUE(TestSupport::WaitFor([&] { return controller.CurrentStep()->texts[0].text == "hi"; }))
        << controller.CurrentStep()->texts[0].text;
    Click(editor.Row(0)->removeButton);
    EXPECT_EQ(editor.RowCount(), 0);
    EXPECT_TRUE(controller.CurrentStep()->texts.empty());

    // Zones: editing on, then committed.
    Click(editor.zonesButton);
    EXPECT_EQ(controller.mode, ModeZoneEditing);
    EXPECT_EQ(editor.zonesButton.getButtonText(), "Save Zones");
    Click(editor.zonesButton);
    EXPECT_EQ(controller.mode, ModeNone);
    EXPECT_EQ(editor.zonesButton.getButtonText(), "Zones Selection");

    // A signal target: its button, then the live button; the caption names it.
    Click(*editor.signalTargetButtons[0]);
    EXPECT_EQ(controller.mode, ModeSignalTarget);
    // In this mode the click sets the signal's target, whereas in component selection the same
    // click would add the button to the step's components.
    Click(button);
    EXPECT_EQ(controller.GetSignalTargetComponent(0), &button);
    EXPECT_EQ(editor.signalTargetButtons[0]->getButtonText(), "LiveButton");
    EXPECT_TRUE(editor.slotBoxes[0]->isShowing());
    // Signals are stored under the component's name, and the value is already SwitchOn although
    // the slot box was never touched.
    EXPECT_EQ(controller.CurrentStep()->signals.at("LiveButton"), SwitchOn);
    Click(editor.checkSpellButton);
    EXPECT_EQ(editor.SpellLineCount(), 0);

    // The toolbar: a new tutorial named in the strip, then deleted after a "No".
    menuAnswer = TutoEditorToolbar::MenuNew;
    Click(toolbar.menuButton);
    ASSERT_TRUE(toolbar.cancelButton.isShowing());
    Click(toolbar.nameField);
    pointer.TypeKey("z");
    ASSERT_TRUE(TestSupport::WaitFor([&] { return toolbar.nameField.getText() == "z"; }));
    Click(toolbar.nameSaveButton);
    // Saving the name creates the file at once, named after the typed text plus ".xml", and the
    // new tutorial is opened.
    EXPECT_TRUE(fs::exists(tutorials + "/z.xml"));
    EXPECT_EQ(toolbar.titleLabel.getText(), "z");
    EXPECT_TRUE(editor.isShowing());
    menuAnswer = TutoEditorToolbar::MenuDelete;
    Click(toolbar.menuButton);
    ASSERT_TRUE(toolbar.noButton.isShowing());
    // Choosing Delete only asks; the file survives "No" and is removed by "Yes", which also
    // empties the title.
    Click(toolbar.noButton);
    EXPECT_TRUE(fs::exists(tutorials + "/z.xml"));
    Click(toolbar.menuButton);
    Click(toolbar.yesButton);
    EXPECT_FALSE(fs::exists(tutorials + "/z.xml"));
    EXPECT_TRUE(toolbar.titleLabel.getText().isEmpty());
}

// Puts a small shell script in place of the parser and runs the import dialog against it, checking
// the message shown and what the tutorial folder holds afterwards.
TEST_F(TutoEditorOnScreen, ImportDialogRunsTheParserOnAClick)
{
    // A parser of the project's own that writes one tutorial named after the id.
    const fs::path parser = folder.Path() / "parse_tuto";
    fs::create_directories(parser);
    fs::permissions(parser, fs::perms::owner_all, fs::perm_options::replace);
    // The script writes a one-screen tutorial to "$4/$2.xml": the fourth argument is the target
    // folder and the second the id, so the id "Parsed" gives Parsed.xml. The stream must be closed
    // before the script is run, as Linux refuses to execute a file that is open for writing.
    std::ofstream(parser / "parse_tuto")
        << "#!/bin/sh\nprintf '<rootnode><screen cond=\"next\" title=\"x\"/></rootnode>' > \"$4/$2.xml\"\n";
    fs::permissions(parser / "parse_tuto", fs::perms::owner_all, fs::perm_options::replace);
    TutoEditorToolbar& toolbar = window->content.toolbar;
    toolbar.import.parserFolder = parser.string() + "/";
    toolbar.showMenu = [](juce::PopupMenu&, juce::Component&) { return TutoEditorToolbar::MenuParseGoogleDocs; };

    // The dialog runs modally: the pointer's click on "Parse" and the close are queued first.
    std::string message;
    // The timer has to be started before the menu click, because that click does not return until
    // the dialog is hidden. The callbacks run inside the dialog's own message loop.
    juce::Timer::callAfterDelay(400, [&] {
        ASSERT_NE(toolbar.parseDialog, nullptr);
        toolbar.parseDialog->GetTextField("tuto_id")->setText("Parsed", false);
        pointer.Move(toolbar.parseDialog->GetButton(0)->getScreenBounds().getCentre());
        pointer.Button(1, true);
        pointer.Button(1, false);
        // The delay leaves time for the script to finish. The text is copied out before Hide(),
        // and a non-empty message later tells the test that this callback has run.
        juce::Timer::callAfterDelay(1500, [&] {
            message = toolbar.parseDialog->GetDescription().getText().toStdString();
            toolbar.parseDialog->Hide();
        });
    });
    Click(toolbar.menuButton);
    ASSERT_TRUE(TestSupport::WaitFor([&] { return !message.empty(); }));
    EXPECT_EQ(message, "Tutorials successfully parsed");
    EXPECT_TRUE(fs::exists(tutorials + "/Parsed.xml"));
    // The tutorial written in SetUp is gone, so a successful import replaces the earlier tutorial
    // and does not just add to it.
    EXPECT_FALSE(fs::exists(tutorials + "/Pick.xml"));
}
