// Message popups built from descriptions: binding and reset, buttons and the check box, growth
// with the message, the details box, the progress popup, the helper that finds them, and the
// confirmation button that asks through the message popup.
#include <gtest/gtest.h>

#include "BuilderTestSupport.h"
#include "core/widgets/windows/IGuiErrorPopup.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/textbox/TextBox.h"
#include "core/widgets/windows/ConfirmationButton.h"
#include "core/widgets/windows/MessagePopup.h"
#include "core/widgets/windows/PopupsHelper.h"
#include "core/widgets/windows/ProgressBarPopup.h"

namespace
{

using namespace BuilderTestSupport;

// The children of a message popup named name, in a 400 x 200 popup.
std::string MessagePopupPopupChildren(const std::string& name, bool checkbox = true, bool message = true)
{
    // Each title starts with the popup's name, for example "MessagePopup Buttons 1", because the
    // popup is expected to bind its parts by these titles. The buttons stand at x = 20, 140 and
    // 260, each 100 wide. Passing false for checkbox or message leaves those parts out, for the
    // tests of an incomplete popup.
    std::string text = R"(<button x="0" y="0" w="400" h="30" title=")" + name + R"( Title"/>)";
    if (message)
        text += R"(<component x="20" y="40" w="360" h="60" title=")" + name +
                R"( Message" text-fontsize="14" text-color="#FFFFFFFF"/>)";
    for (int i = 1; i <= 3; ++i)
        text += R"(<button x=")" + std::to_string(20 + 120 * (i - 1)) + R"(" y="150" w="100" h="30" title=")" + name +
                " Buttons " + std::to_string(i) + R"("/>)";
    if (checkbox)
        text += R"(<button x="20" y="110" w="20" h="20" title=")" + name + R"( Checkbox"/>
                   <component x="50" y="110" w="200" h="20" title=")" +
                name + R"( Checkbox Text"/>)";
    return text;
}

// A parameter controller that counts its writes.
class CountingController : public FakeController
{
public:
    // The counter is held by reference and belongs to the builder, so a controller must not write
    // after its builder is gone.
    CountingController(int32_t id, FakeParameter& parameter, int& writes)
        : FakeController(id, parameter)
        , m_writes(writes)
    {
    }
    // Counts the call before passing it on, so a write that leaves the value unchanged counts too.
    void SetNormalizedValue(float value, bool notify) override
    {
        ++m_writes;
        FakeController::SetNormalizedValue(value, notify);
    }

private:
    int& m_writes;
};

// Replaces the fixture's usual builder so that a test can tell how often the widgets write, not
// just what value they leave behind.
class CountingBuilder : public RecordingBuilder
{
public:
    using RecordingBuilder::RecordingBuilder;
    // An id without an entry in parameters gets nullptr. Otherwise the controller works on the
    // entry itself, which is why a test can read parameters[3].normalized after a click. The new
    // object is handed to the caller and not kept here.
    IParameterController* CreateParameterController(int32_t id, SmartComponent*, IViewControlled*) override
    {
        const auto found = parameters.find(id);
        return found != parameters.end() ? new CountingController(id, found->second, writes) : nullptr;
    }
    int writes = 0;
};

class MessagePopupTest : public BuilderTest
{
protected:
    // The base class sets up first, then its builder is replaced by the counting one over the same
    // presets, midi and root. In the other order the base could put its own builder back, and the
    // cast in Counting would be wrong.
    void SetUp() override
    {
        BuilderTest::SetUp();
        builder = std::make_unique<CountingBuilder>(&presets, &midi, &root);
    }
    // Gives a test a second clean start. The components go first, while the builder their
    // controllers count into still exists. Pointers from an earlier BuildPopup dangle afterwards,
    // the write count is back at 0, and a test that needs a parameter stores it again.
    void Restart()
    {
        root.DeleteAllSmartChildren();
        SetUp();
    }
    // The cast is unchecked and relies on SetUp having put a CountingBuilder into builder.
    CountingBuilder& Counting() { return static_cast<CountingBuilder&>(*builder); }

    // The popup named name with its children (and extra attributes), and more components.
    MessagePopup* BuildPopup(const std::string& name = "MessagePopup", const std::string& attributes = "",
                             const std::string& children = "", const std::string& more = "")
    {
        // An empty children string means the standard set under the same name, so a popup without
        // any children cannot be asked for here. The popup starts hidden, and more is placed
        // beside it as a sibling, not inside it.
        const bool built = Build(R"(<ui><components x="0" y="0" w="1000" h="600">
            <message-popup x="300" y="200" w="400" h="200" title=")" +
                                 name + R"(" hide="1" )" + attributes + ">" +
                                 (children.empty() ? MessagePopupPopupChildren(name) : children) + "</message-popup>" +
                                 more + "</components></ui>");
        EXPECT_TRUE(built);
        // Gives nullptr when the component is missing or of another type, so callers that use the
        // result assert on it first.
        return dynamic_cast<MessagePopup*>(builder->FindComponent(name));
    }
};

TEST_F(MessagePopupTest, BindingAndReset)
{
    // The name carries a prefix to show that the parts are looked up under the whole title, "Main
    // MessagePopup Message", and not under the bare "MessagePopup Message".
    MessagePopup* popup = BuildPopup("Main MessagePopup");
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup->titleButton, nullptr);
    EXPECT_EQ(popup->title->GetText(), "Info");
    EXPECT_EQ(popup->titleButton->GetIcon().text, IMessagePopup::kInfoGlyph);
    EXPECT_TRUE(popup->titleButton->GetIcon().enabled);
    EXPECT_EQ(popup->message->getName(), "Main MessagePopup Message");
    // The markup holds no separator; that part is optional and stays null instead of failing the
    // build.
    EXPECT_EQ(popup->separator, nullptr);
    EXPECT_EQ(popup->buttons[0].button->GetText(), "Ok");
    EXPECT_TRUE(popup->buttons[0].button->isVisible());
    EXPECT_FALSE(popup->buttons[1].button->isVisible());
    EXPECT_FALSE(popup->buttons[2].button->isVisible());
    EXPECT_FALSE(popup->checkbox->isVisible());
    EXPECT_FALSE(popup->checkboxText->isVisible());
    EXPECT_EQ(popup->GetTransparentPanel().getName(), "Main MessagePopup_TransparentPanel");

    // Used, then reset: a plain information message again.
    popup->IMessagePopup::SetTitle("Warning");
    // Indices count from 0 while the titles count from 1, so index 1 is the part titled "Main
    // MessagePopup Buttons 2".
    popup->SetButton(
        1, "Cancel", [] { return true; }, true, true);
    // The closing list holds the button indices the check box counts for, here just the first
    // button.
    popup->SetCheckbox("Don't show this again", [] { return true; }, {0});
    EXPECT_TRUE(popup->buttons[1].button->isVisible());
    EXPECT_TRUE(popup->checkbox->isVisible());
    // Reset has to undo both calls, including the text and the button list of the check box, or
    // the next message would inherit them.
    popup->Reset();
    EXPECT_EQ(popup->title->GetText(), "Info");
    EXPECT_FALSE(popup->buttons[1].button->isVisible());
    EXPECT_FALSE(popup->checkboxActive);
    EXPECT_EQ(popup->checkboxText->GetText(), "");
    EXPECT_TRUE(popup->checkboxButtons.empty());
}

TEST_F(MessagePopupTest, BindingErrors)
{
    const std::string children = MessagePopupPopupChildren("Other");
    EXPECT_EQ(
        BuildError(
            R"(<ui><components x="0" y="0" w="1000" h="600"><message-popup x="0" y="0" w="400" h="200" title="Other">)" +
            children + "</message-popup></components></ui>"),
        "Popup title must have the format \"<some optional string> MessagePopup\"");
    // Each failed build is followed by a restart, so the next description meets an empty root and
    // a new builder instead of leftovers.
    Restart();
    // Both the check box and the message are left out, but the error comes from the message: the
    // last part of this test shows that a missing check box alone still builds.
    EXPECT_EQ(
        BuildError(
            R"(<ui><components x="0" y="0" w="1000" h="600"><message-popup x="0" y="0" w="400" h="200" title="MessagePopup">)" +
            MessagePopupPopupChildren("MessagePopup", false, false) + "</message-popup></components></ui>"),
        "Missing mandatory component in IMessagePopup");
    Restart();
    // The children are complete for a message popup, so the one thing left to complain about is
    // the progress bar.
    EXPECT_EQ(
        BuildError(
            R"(<ui><components x="0" y="0" w="1000" h="600"><progressbar-popup x="0" y="0" w="400" h="200" title="ProgressBarPopup">)" +
            MessagePopupPopupChildren("ProgressBarPopup") + "</progressbar-popup></components></ui>"),
        "Missing mandatory ProgressBar in ProgressBarPopup");

    // A popup without a check box warns and goes on without one.
    Restart();
    MessagePopup* popup = BuildPopup("MessagePopup", "", MessagePopupPopupChildren("MessagePopup", false));
    ASSERT_NE(popup, nullptr);
    // Asking for a check box that was not built must be harmless: the call returns and
    // checkboxActive stays false.
    popup->SetCheckbox("Don't show this again", [] { return true; }, {0});
    EXPECT_FALSE(popup->checkboxActive);
}

TEST_F(MessagePopupTest, ButtonsAndTheCheckBox)
{
    MessagePopup* popup = BuildPopup();
    ASSERT_NE(popup, nullptr);
    // The callbacks append to this list by reference and note whether the popup is still visible,
    // so one comparison at the end checks both the order of the calls and the moment of closing.
    std::vector<std::string> calls;
    popup->SetButton(
        0, "Keep",
        [&] {
            calls.push_back("button 1");
            return false;
        },
        true, true);
    popup->SetButton(
        1, "Go",
        [&] {
            calls.push_back(popup->isVisible() ? "button 2 while open" : "button 2 after closing");
            return true;
        },
        true, true);
    popup->SetCheckbox("Don't show this again",
                       [&] {
                           calls.push_back(popup->isVisible() ? "check box while open" : "check box after closing");
                           return true;
                       },
                       {0});
    popup->Show();
    // Ticked once, after the popup is shown. The tick outlasts the hiding and showing below, since
    // the last click still runs the check box's callback.
    popup->checkbox->SetToggleState(true);

    // A callback returning false keeps the popup open, even for a button that closes.
    Click(*popup->buttons[0].button);
    EXPECT_TRUE(popup->isVisible());
    // The check box counts for button 1 only, and runs before the popup closes.
    popup->SetButton(
        0, "Yes",
        [&] {
            calls.push_back("button 1");
            return true;
        },
        true, true);
    // Index 1 is not in the check box's list {0}, so this click adds "button 2 while open" and no
    // check box entry, although the box is ticked.
    Click(*popup->buttons[1].button);
    EXPECT_FALSE(popup->isVisible());
    popup->Show();
    Click(*popup->buttons[0].button);
    EXPECT_FALSE(popup->isVisible());
    // (The refused click on button 1 ran the check box's callback too: it does not depend on
    // the popup closing.)
    EXPECT_EQ(calls, (std::vector<std::string>{"button 1", "check box while open", "button 2 while open", "button 1",
                                               "check box while open"}));

    // A click on the darkened panel closes nothing; "close-on-click" does not apply to popups.
    popup->SetTopLevelFlags(static_cast<uint8_t>(popup->GetTopLevelFlags() | TTopLevelComponent::CloseOnClick));
    popup->Show();
    popup->GetTransparentPanel().mouseDown(At(popup->GetTransparentPanel()));
    EXPECT_TRUE(popup->isVisible());
    popup->Hide();
}

TEST_F(MessagePopupTest, GrowsWithItsMessage)
{
    MessagePopup* popup = BuildPopup();
    ASSERT_NE(popup, nullptr);
    // The part of the height that is not message: 200 - 60 = 140. It must stay the same however
    // tall the message becomes.
    const int extra = popup->getHeight() - popup->message->getHeight();
    // Measured from the bottom edge, 200 - 150 = 50 for each button, because the buttons should
    // move down with that edge while their y changes.
    const auto fromBottom = [&](int i) { return popup->getHeight() - popup->buttons[size_t(i)].button->getY(); };
    const int buttonFromBottom = fromBottom(0);

    std::string longText;
    for (int i = 1; i <= 20; ++i)
        longText += "Line " + std::to_string(i) + "\n";
    popup->IMessagePopup::SetMessage(longText);
    EXPECT_EQ(popup->message->GetTextDrawable().GetLayoutMode(), TextDrawable::MultiLine);
    // Twenty lines at font size 14 need more than 280 pixels, so the popup must end up taller than
    // 280 + 140 = 420.
    EXPECT_GT(popup->message->getHeight(), 20 * 14);
    EXPECT_EQ(popup->getHeight(), popup->message->getHeight() + extra);
    EXPECT_EQ(fromBottom(0), buttonFromBottom);
    EXPECT_EQ(fromBottom(2), buttonFromBottom);
    // The parent's record keeps the new size for later layouts.
    const auto* record = root.GetChildRecord(popup);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(static_cast<int>(record->absH), popup->getHeight());

    Restart();
    MessagePopup* fixed = BuildPopup("MessagePopup", R"(auto-resize="0")");
    ASSERT_NE(fixed, nullptr);
    // The same long text as above, so the attribute alone accounts for the popup staying at 200
    // and the message at 60.
    fixed->IMessagePopup::SetMessage(longText);
    EXPECT_EQ(fixed->getHeight(), 200);
    EXPECT_EQ(fixed->message->getHeight(), 60);
}

TEST_F(MessagePopupTest, DetailsOpenBelowAndResetClosesThem)
{
    // Laid out proportionally (the default): opening the details moves the buttons once.
    MessagePopup* popup =
        BuildPopup("MessagePopup", R"(auto-resize="0")",
                   MessagePopupPopupChildren("MessagePopup") +
                       R"(<textbox x="20" y="100" w="360" h="1" title="MessagePopup_Message_Details"/>)");
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup->GetDetails(), nullptr);
    // Reset first, so that height and buttonY are taken in the closed state that the second Reset
    // must bring back.
    popup->Reset();
    const int height = popup->getHeight();
    const int buttonY = popup->buttons[0].button->getY();

    popup->ShowDetails(true);
    EXPECT_TRUE(popup->GetDetails()->isVisible());
    // The popup goes from 200 to 400 and the buttons from 150 to 350. If the proportional layout
    // also moved them, a button would first be scaled to 300 and then shifted, and the next checks
    // would fail.
    EXPECT_EQ(popup->getHeight(), height + 200);
    EXPECT_EQ(popup->GetDetails()->getHeight(), 200);
    EXPECT_EQ(popup->buttons[0].button->getY(), buttonY + 200);
    EXPECT_EQ(popup->buttons[2].button->getY(), buttonY + 200);
    popup->ShowDetails(true); // a second opening changes nothing
    EXPECT_EQ(popup->getHeight(), height + 200);

    // One Reset is enough after two openings, because the second opening added no height.
    popup->Reset();
    EXPECT_FALSE(popup->GetDetails()->isVisible());
    EXPECT_EQ(popup->getHeight(), height);
    EXPECT_EQ(popup->GetDetails()->getHeight(), 1);
    EXPECT_EQ(popup->buttons[0].button->getY(), buttonY);
}

TEST_F(MessagePopupTest, HelperProgressPopupAndLoadingErrors)
{
    // The progress popup is passed as a sibling of the message popup and has the same standard
    // children under its own name, plus the progress bar it requires.
    MessagePopup* popup = BuildPopup(
        "MessagePopup", "", "",
        R"(<progressbar-popup x="300" y="200" w="400" h="200" title="ProgressBarPopup" hide="1">)" +
            MessagePopupPopupChildren("ProgressBarPopup") +
            R"(<progressbar x="20" y="120" w="360" h="10" title="ProgressBarPopup ProgressBar"/></progressbar-popup>)");
    ASSERT_NE(popup, nullptr);
    PopupsHelper helper;
    // Must run after the build, since it searches the finished components. A popup the markup
    // lacks, here the text input, leaves its pointer null.
    helper.FindPopups(*builder);
    EXPECT_EQ(helper.messagePopup, popup);
    ASSERT_NE(helper.progressBarPopup, nullptr);
    EXPECT_EQ(helper.textInputPopup, nullptr);
    EXPECT_NE(helper.progressBarPopup->GetProgressBar(), nullptr);

    helper.ShowMessage("Saved", "The preset was saved.");
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->title->GetText(), "Saved");
    EXPECT_EQ(popup->message->GetText(), "The preset was saved.");
    Click(*popup->buttons[0].button);
    EXPECT_FALSE(popup->isVisible());

    // The progress popup's first button cancels: it closes the popup itself.
    ProgressBarPopup& progress = *helper.progressBarPopup;
    EXPECT_EQ(progress.buttons[0].button->GetText(), "Cancel");
    // The click does not close this popup by the general rule, so the hiding checked below must
    // come from the button's own callback.
    EXPECT_FALSE(progress.buttons[0].closesOnClick);
    progress.Show();
    Click(*progress.buttons[0].button);
    EXPECT_FALSE(progress.isVisible());

    // The view's loading-error display goes through the same popup.
    auto* errors = dynamic_cast<DeclarativeUI::IGuiErrorPopup*>(root.GetChild("MessagePopup", true));
    // Comparing the interface pointer with popup converts popup to that interface, so equality
    // means the same object and not just the same title.
    ASSERT_EQ(errors, popup);
    int reinstalls = 0;
    errors->SetTitle("Error on GUI loading");
    errors->SetButton(1, "Reinstall", [&] { ++reinstalls; });
    // The second button is hidden by default, so giving it a text and a callback is not enough.
    // Its callback returns nothing here, and the click closes the popup all the same.
    errors->ShowButton(1, true);
    errors->ShowPopup();
    Click(*popup->buttons[1].button);
    EXPECT_EQ(reinstalls, 1);
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(MessagePopupTest, ConfirmationButtonAsksFirst)
{
    // Stored before the build, because the builder creates no controller for an id it cannot find.
    builder->parameters[3] = {"Reboot", {}, 0, 0.0f};
    BuildPopup("MessagePopup", "", "",
               R"(<confirmationbutton x="10" y="10" w="80" h="30" title="reboot" param="3" info-text="REBOOT_TEXT"/>)");
    auto* button = dynamic_cast<ConfirmationButton*>(builder->FindComponent("reboot"));
    ASSERT_NE(button, nullptr);
    MessagePopup* popup = button->GetPopup();
    ASSERT_NE(popup, nullptr);
    // Building may already write the parameter, so the checks below count from here and not from
    // 0.
    const int writesBefore = Counting().writes;

    // Press, then Cancel: nothing changes.
    button->mouseDown(At(*button));
    button->mouseUp(At(*button));
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->title->GetText(), "Warning");
    EXPECT_EQ(popup->message->GetText(), "REBOOT_TEXT") << "the raw text, no constant";
    EXPECT_EQ(popup->buttons[0].button->GetText(), "Ok");
    EXPECT_EQ(popup->buttons[1].button->GetText(), "Cancel");
    Click(*popup->buttons[1].button);
    EXPECT_FALSE(popup->isVisible());
    // Cancelling must leave both the parameter and the button's own toggle state alone; either one
    // changing would mean that the press got through before the answer.
    EXPECT_EQ(Counting().writes, writesBefore);
    EXPECT_FALSE(button->GetToggleState());

    // Press, then Ok: the press is replayed and writes once.
    button->mouseDown(At(*button));
    button->mouseUp(At(*button));
    Click(*popup->buttons[0].button);
    EXPECT_FALSE(popup->isVisible());
    // The press and its replay together add exactly one write, and the value goes from 0 to 1. A
    // write on the first press as well would give two.
    EXPECT_EQ(Counting().writes, writesBefore + 1);
    EXPECT_FLOAT_EQ(builder->parameters[3].normalized, 1.0f);
    EXPECT_TRUE(button->GetToggleState());

    // A disabled button opens nothing.
    button->setEnabled(false);
    // The test calls the handler directly, so it is the button's own check of its enabled state
    // that keeps the popup closed.
    button->mouseDown(At(*button));
    EXPECT_FALSE(popup->isVisible());

    Restart();
    // The parameter is present again, so the error can only be about the missing popup.
    builder->parameters[3] = {"Reboot", {}, 0, 0.0f};
    EXPECT_EQ(BuildError(R"(<ui><components x="0" y="0" w="400" h="300">
        <confirmationbutton x="10" y="10" w="80" h="30" title="reboot" param="3"/></components></ui>)"),
              "Mandatory component MessagePopup not found.");
}

} // namespace
