/*
 * Tests the editor window's content, its list of steps, its step editor and its button drawing,
 * without opening a window. ContentFixture loads a tutorial from text through the controller; the
 * tests then click buttons or call text handlers and compare the rows shown with the controller's
 * steps and the saved file. Button clicks are posted, so the message loop runs before their
 * results are read, while box changes are sent synchronously and can be checked at once.
 */
#include "TutoEditorTestSupport.h"
#include "JuceText.h"

#include "BasicToolsTestSupport.h"
#include "XmlTools.h"
#include "language/description/SShared.h"
#include "rest/tutoeditor/TutoEditorWindow.h"
#include "rest/tutorials/TutorialAction.h"
#include "core/widgets/buttons/Button.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::TutoEditor;
namespace fs = std::filesystem;

namespace
{

// Counts refreshes so that a test can show that an action notified nobody: it compares the count
// before and after.
struct CountingObserver : TutoCompObserver
{
    void Refresh() override { ++count; }
    int count = 0;
};

// An editor window's content over a tutorials folder, without a window.
struct ContentFixture : ::testing::Test
{
    ContentFixture()
        : folder("tutocontent")
    {
        tutorials = (folder.Path() / "tutorials").string();
        fs::create_directories(tutorials);
        action.tutosFolder = tutorials;
        context.rootComponent = &rootComponent;
        // At 900 wide the left strip gets 300 and the step editor 600, which the layout test
        // relies on.
        content.setSize(900, 600);
        controller.AddObserver(&observer);
    }

    // Enters the tutorial in the action's list by hand instead of rescanning the folder. The file
    // is written and closed first, because the controller then loads it by name.
    void Load(const std::string& name, const std::string& text)
    {
        std::ofstream(tutorials + "/" + name + ".xml", std::ios::binary) << text;
        action.tutorials.push_back({name, "", tutorials + "/" + name + ".xml", "", {}, {}});
        controller.LoadTutoFromName(name);
    }

    // Reads the titles in the order of the row components and marks the current step with a star,
    // so one comparison covers both order and selection: "b", "a*", "c" means that a is second and
    // current.
    std::vector<std::string> RowTitles() const
    {
        std::vector<std::string> titles;
        for (int i = 0; i < content.stepsContainer.getNumChildComponents(); ++i)
            titles.push_back(content.Row(i)->titleLabel.getText().toStdString() + (content.Row(i)->current ? "*" : ""));
        return titles;
    }

    TestSupport::TempFolder folder;
    std::string tutorials;
    TutorialAction action;
    DeclarativeUI::SShared context;
    DeclarativeUI::SmartComponent rootComponent{"root"};
    TutoEditorTest::ScaledZoneSelection zones;
    TutoEditorController controller{nullptr, &action, &zones, &context, false};
    ContentWindow content{controller};
    CountingObserver observer;
};

// After loading, the first screen is the current one, which the moving and removing tests start
// from.
const char* const ThreeScreens = "<rootnode><screen title=\"a\"/><screen title=\"b\"/><screen title=\"c\"/></rootnode>";

} // namespace

TEST_F(ContentFixture, LayoutAndVisibilityFollowTheTutorial)
{
    EXPECT_FALSE(content.stepEditor.isVisible());
    EXPECT_FALSE(content.newStepButton.isVisible());
    Load("Three", ThreeScreens);
    EXPECT_TRUE(content.stepEditor.isVisible());
    // The three buttons sit in the bottom 30 pixels (600 - 30 = 570), each 80 wide and starting
    // where the one before ends: 20, 100, 180.
    EXPECT_EQ(content.newStepButton.getBounds(), juce::Rectangle<int>(20, 570, 80, 30));
    EXPECT_EQ(content.moveUpButton.getBounds(), juce::Rectangle<int>(100, 570, 80, 30));
    EXPECT_EQ(content.moveDownButton.getBounds(), juce::Rectangle<int>(180, 570, 80, 30));
    EXPECT_EQ(content.toolbar.getBounds(), juce::Rectangle<int>(0, 0, 300, 30));
    EXPECT_EQ(content.stepEditor.getBounds(), juce::Rectangle<int>(300, 0, 600, 600));
    ASSERT_EQ(content.stepsContainer.getNumChildComponents(), 3);
    // Bounds are relative to the container: rows are 35 high, so the row at index 1 starts at 35.
    // The button text counts from 1, so index 2 reads "Step 3".
    EXPECT_EQ(content.Row(1)->getBounds(), juce::Rectangle<int>(20, 35, 240, 35));
    EXPECT_EQ(content.Row(2)->getButtonText(), "Step 3");

    // A shown title is cut to 50 characters, and a line break is dropped without a blank in its
    // place.
    EXPECT_EQ(TutoStepItem::ShownTitle(std::string(60, 'x')).length(), 50);
    EXPECT_EQ(TutoStepItem::ShownTitle("two\nlines"), "twolines");
}

TEST_F(ContentFixture, MovingStepsReordersTheScreens)
{
    Load("Three", ThreeScreens);
    // Taken after loading, which may itself have refreshed the observer.
    const int before = observer.count;
    content.moveUpButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(observer.count, before); // the first step cannot go up
    content.moveDownButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    // The selection follows the moved step and does not stay at its old position.
    EXPECT_EQ(RowTitles(), (std::vector<std::string>{"b", "a*", "c"}));
    ASSERT_TRUE(controller.SaveTuto());
    const std::string saved = ReadFileToString(tutorials + "/Three.xml");
    // Positions in the saved text stand for the order of the screens; the quotes are searched too,
    // so that a bare letter in a tag name cannot match.
    EXPECT_LT(saved.find("\"b\""), saved.find("\"a\""));
    EXPECT_LT(saved.find("\"a\""), saved.find("\"c\""));
    controller.SelectStep(2);
    content.moveDownButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    // The last step cannot go down, so both order and selection stay.
    EXPECT_EQ(RowTitles(), (std::vector<std::string>{"b", "a", "c*"}));
}

// A tutorial whose words are no UTF-8 (a Latin-1 title) cannot be printed: the save says so,
// and the file stays as it was.
TEST_F(ContentFixture, AnUnprintableTutorialIsNotSavedAndSaysWhy)
{
    // In UTF-8 the byte E9 opens a sequence of three bytes, but a quote follows it here, so the
    // title is malformed.
    const std::string text = "<rootnode><screen title=\"caf\xE9\"/></rootnode>";
    Load("Latin", text);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_FALSE(controller.SaveTuto());
    // A search from the end limited to position 0 is a test for the prefix; the rest of the
    // message is left open.
    EXPECT_EQ(controller.lastError.rfind("Not saved: ", 0), 0u) << controller.lastError;
    // The file must be byte for byte the same, so a failed print may not have emptied or partly
    // written it.
    EXPECT_EQ(ReadFileToString(tutorials + "/Latin.xml"), text);
}

TEST_F(ContentFixture, RowsSelectAndRemoveTheirStep)
{
    Load("Three", ThreeScreens);
    content.Row(2)->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(RowTitles(), (std::vector<std::string>{"a", "b", "c*"}));
    // Removes a step in front of the current one: c moves from index 2 to 1 and has to stay
    // current.
    content.Row(0)->removeButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(RowTitles(), (std::vector<std::string>{"b", "c*"}));
    content.newStepButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    // The new step comes last, becomes current and, having no title yet, is shown as "No Title".
    EXPECT_EQ(RowTitles(), (std::vector<std::string>{"b", "c", "No Title*"}));
}

TEST_F(ContentFixture, StepEditorEditsTheCurrentStep)
{
    Load("Texts", R"(<rootnode><screen title="t"><body text="one" style="header"/><body text="two" style="title"/>)"
                  R"(<body text="three" style="tips"/></screen></rootnode>)");
    TutoStepEditor& editor = content.stepEditor;
    ASSERT_EQ(editor.RowCount(), 3);
    EXPECT_EQ(editor.Row(1)->styleBox.getSelectedId(), 0); // "title" is not offered

    // What is typed, the step's title afterwards and the text left in the field.
    struct NameCase
    {
        const char* typed;
        const char* title;
        const char* field;
    };
    // The order matters, as the cases share one step: the first sets the title, the next two are
    // refused and must leave it alone, and the empty name is accepted and clears it.
    for (const NameCase& c :
         {NameCase{"Intro (2) done", "Intro (2) done", "Intro (2) done"},
          NameCase{"Caf\xc3\xa9", "Intro (2) done", "Wrong character in step name !"},
          NameCase{"Stop!", "Intro (2) done", "Wrong character in step name !"}, NameCase{"", "", ""}})
    {
        editor.nameField.setText(Tarvel::ToJuceString(c.typed), false);
        // The text was set without a notification, so the handler is called directly, as typing
        // would do.
        editor.textEditorTextChanged(editor.nameField);
        EXPECT_EQ(controller.CurrentStep()->title, c.title) << c.typed;
        EXPECT_EQ(editor.nameField.getText().toStdString(), c.field) << c.typed;
    }

    editor.addTextButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    ASSERT_EQ(editor.RowCount(), 4);
    // A new text starts empty and with the header style.
    EXPECT_EQ(editor.Row(3)->styleBox.getText(), "header");
    EXPECT_TRUE(editor.Row(3)->textField.isEmpty());

    editor.Row(1)->removeButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    ASSERT_EQ(editor.RowCount(), 3);
    // With "two" gone, "three" moves up to index 1 and its row is named after that index, counted
    // from 0.
    EXPECT_EQ(editor.Row(1)->getName(), "Substep 1");
    EXPECT_EQ(editor.Row(1)->textField.getText(), "three");
    EXPECT_EQ(controller.CurrentStep()->texts[0].text, "one");

    // Signal-target buttons share one mode.
    editor.signalTargetButtons[2]->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(controller.mode, ModeSignalTarget);
    editor.signalTargetButtons[2]->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    // A second click on the same button leaves the mode again.
    EXPECT_EQ(controller.mode, ModeNone);
    editor.signalTargetButtons[2]->triggerClick();
    // Both clicks are handled in one run of the loop. The second button takes over the target
    // while the mode stays on, and the first has to lose its toggle.
    editor.signalTargetButtons[4]->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(controller.mode, ModeSignalTarget);
    EXPECT_EQ(controller.signalTargetIndex, 4);
    EXPECT_TRUE(editor.signalTargetButtons[4]->getToggleState());
    EXPECT_FALSE(editor.signalTargetButtons[2]->getToggleState());

    // Zones: editing, then committed into the step.
    editor.zonesButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(editor.zonesButton.getButtonText(), "Save Zones");
    EXPECT_EQ(controller.mode, ModeZoneEditing);
    // A zone put straight into the overlay takes the place of one drawn by the user; the second
    // click on the button copies it into the step.
    zones.zones.push_back({});
    zones.zones.back().id = "7";
    editor.zonesButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(editor.zonesButton.getButtonText(), "Zones Selection");
    ASSERT_EQ(controller.CurrentStep()->zones.size(), 1u);
    EXPECT_EQ(controller.CurrentStep()->zones[0].id, "7");

    // Spell check without a dictionary and with no rows: an empty list.
    editor.checkSpellButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(editor.SpellLineCount(), 0);
}

TEST_F(ContentFixture, StepEditorWithoutATutorialChangesNothing)
{
    TutoStepEditor& editor = content.stepEditor;
    // The casts give the list a single element type, without which the braces could not be deduced
    // as a list.
    for (juce::Button* button : {static_cast<juce::Button*>(&editor.addTextButton),
                                 static_cast<juce::Button*>(&editor.componentSelectionButton),
                                 static_cast<juce::Button*>(&editor.zonesButton)})
        button->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(editor.RowCount(), 0);
    EXPECT_TRUE(controller.steps.empty());
}

TEST(TELookAndFeel, ButtonJoinedOnTheLeftHasSquareLeftCorners)
{
    TELookAndFeel look;
    juce::TextButton button("x");
    button.setSize(100, 40);
    button.setConnectedEdges(juce::Button::ConnectedOnLeft);
    // The image starts out cleared to transparent, so a low alpha at a corner means that nothing
    // was drawn there.
    juce::Image image(juce::Image::ARGB, 100, 40, true);
    juce::Graphics g(image);
    look.drawButtonBackground(g, button, juce::Colours::red, false, false);
    EXPECT_GT(image.getPixelAt(2, 2).getRed(), 100);   // square corner: filled
    EXPECT_LT(image.getPixelAt(98, 1).getAlpha(), 40); // rounded corner: outside the shape
    EXPECT_GT(image.getPixelAt(50, 20).getRed(), 100);
}

TEST_F(ContentFixture, SlotAndStyleBoxesWriteIntoTheStep)
{
    Button target("b", false);
    // Registered under the signal's dest before loading, so that the name can be matched to a
    // component.
    context.components["b"] = &target;
    Load("Slots",
         R"(<rootnode><screen><body text="t" style="body"/><signal dest="b" slot="SwitchOn"/></screen></rootnode>)");
    TutoStepEditor& editor = content.stepEditor;
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(editor.signalTargetButtons[0]->getButtonText(), "b");
    EXPECT_TRUE(editor.slotBoxes[0]->isVisible());
    // The step has one signal, so only the first slot box is shown.
    EXPECT_FALSE(editor.slotBoxes[1]->isVisible());

    // The synchronous notification runs the handler inside this call. The choice has to reach both
    // the step's signal map and the controller's own target entry.
    editor.slotBoxes[0]->setSelectedId(SwitchOff, juce::sendNotificationSync);
    EXPECT_EQ(controller.CurrentStep()->signals.at("b"), SwitchOff);
    EXPECT_EQ(controller.signalTargets.at(0)->slot, SwitchOff);

    editor.Row(0)->styleBox.setSelectedId(StyleTips, juce::sendNotificationSync);
    EXPECT_EQ(controller.CurrentStep()->texts[0].style, StyleTips);
    editor.Row(0)->textField.setText("changed", false);
    editor.Row(0)->textEditorTextChanged(editor.Row(0)->textField);
    EXPECT_EQ(controller.CurrentStep()->texts[0].text, "changed");
    // The target is a local and is destroyed before the fixture's controller, so its entry is
    // removed and the selection refreshed while it still exists.
    context.components.clear();
    controller.RefreshSelection();
}
