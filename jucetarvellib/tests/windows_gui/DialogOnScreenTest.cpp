// Dialogs in real windows: what ends a modal run and with which result, nested runs, the
// non-modal close, where the window goes, and the OK/Cancel checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OnScreenSupport.h"
#include "core/dialogs/OkCancelDialog.h"
#include "core/dialogs/TarvelDialog.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;
using OnScreen::Post;
using OnScreen::PostAfter;

TEST(DialogOnScreenTest, ModalRunEndsWithTheButtonWhoseCallbackAgrees)
{
    OnScreen::Watchdog watchdog;
    TarvelDialog dialog("Question", 400, 150, nullptr, true);
    dialog.SetMessage("Go on?");
    std::vector<std::string> calls;
    bool openAfterRefusal = false;
    dialog.AddButton("Stay", [&](TarvelDialog*) {
        calls.push_back("Stay");
        return false;
    });
    dialog.AddButton("Go", [&](TarvelDialog*) {
        calls.push_back("Go");
        return true;
    });
    Post([&] { dialog.GetButton(0)->triggerClick(); });
    PostAfter(3, [&] {
        openAfterRefusal = dialog.GetWindow() != nullptr && dialog.GetWindow()->isVisible();
        dialog.GetButton(1)->triggerClick();
    });
    EXPECT_EQ(dialog.RunModal(), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"Stay", "Go"}));
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_EQ(dialog.GetWindow(), nullptr);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(DialogOnScreenTest, CloseButtonEscapeAndHide)
{
    OnScreen::Watchdog watchdog;
    TarvelDialog dialog("Closing", 300, 120, nullptr, true);
    dialog.SetMessage("Close me");
    dialog.AddButton("Ok", [](TarvelDialog*) { return true; });
    // What was emitted, and whether the window still existed then. "IsNotVisible" also comes
    // with every hiding of the dialog itself: the run ends with the one after the window went.
    std::vector<std::string> events;
    OnScreen::OnVoidSignal(dialog, "ButtonClosePressed", [&] {
        events.push_back(dialog.GetWindow() != nullptr ? "closing with window" : "closing without window");
    });
    OnScreen::OnVoidSignal(dialog, "IsNotVisible", [&] {
        if (dialog.GetWindow() == nullptr)
            events.push_back("window gone");
    });

    // The title bar's close button: -1, after "ButtonClosePressed" while the window still exists.
    Post([&] { dialog.GetWindow()->getCloseButton()->triggerClick(); });
    EXPECT_EQ(dialog.RunModal(), -1);
    EXPECT_EQ(events, (std::vector<std::string>{"closing with window", "window gone"}));

    // Escape hides the window itself: the run ends with 0 and no "ButtonClosePressed".
    events.clear();
    Post([&] { OnScreen::PressKey(*dialog.GetWindow(), juce::KeyPress(juce::KeyPress::escapeKey)); });
    EXPECT_EQ(dialog.RunModal(), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"window gone"}));

    // Show on a modal dialog runs it; Hide ends it.
    events.clear();
    Post([&] { dialog.Hide(); });
    dialog.Show();
    EXPECT_EQ(events, (std::vector<std::string>{"closing with window", "window gone"}));
    EXPECT_EQ(dialog.GetWindow(), nullptr);
    EXPECT_FALSE(watchdog.fired);
}

TEST(DialogOnScreenTest, WindowIsCentredAndOnTop)
{
    OnScreen::Watchdog watchdog;
    juce::Component anchor;
    anchor.setBounds(100, 80, 600, 400);
    anchor.addToDesktop(0);
    anchor.setVisible(true);
    TarvelDialog dialog("Centred", 300, 100, &anchor, true);
    dialog.AddButton("Ok", [](TarvelDialog*) { return true; });
    juce::Rectangle<int> windowBounds, contentBounds, windowArea;
    int titleBarHeight = 0;
    bool onTop = false, showing = false;
    Post([&] {
        TarvelDialog::TempDialog* window = dialog.GetWindow();
        windowBounds = window->getScreenBounds();
        contentBounds = dialog.getBoundsInParent();
        windowArea = window->getLocalBounds();
        titleBarHeight = window->getTitleBarHeight();
        onTop = window->isAlwaysOnTop();
        showing = window->isShowing() && window->getPeer() != nullptr;
        EXPECT_EQ(window->getName(), "Centred");
        dialog.GetButton(0)->triggerClick();
    });
    EXPECT_EQ(dialog.RunModal(), 0);
    EXPECT_TRUE(onTop);
    EXPECT_TRUE(showing);
    EXPECT_LE(std::abs(windowBounds.getCentreX() - anchor.getScreenBounds().getCentreX()), 1);
    EXPECT_LE(std::abs(windowBounds.getCentreY() - anchor.getScreenBounds().getCentreY()), 1);
    // The content fills the window below its title bar instead of sliding under it.
    EXPECT_EQ(contentBounds.getHeight(), 100);
    EXPECT_GE(contentBounds.getY(), titleBarHeight);
    EXPECT_TRUE(windowArea.contains(contentBounds));

    // Without a view the window is centred on the screen.
    TarvelDialog onScreen("Screen", 200, 80, nullptr, false);
    onScreen.AddButton("Ok", [](TarvelDialog*) { return true; });
    juce::Point<int> centre;
    Post([&] {
        centre = onScreen.GetWindow()->getScreenBounds().getCentre();
        EXPECT_FALSE(onScreen.GetWindow()->isAlwaysOnTop());
        onScreen.GetButton(0)->triggerClick();
    });
    EXPECT_EQ(onScreen.RunModal(), 0);
    const juce::Point<int> screenCentre =
        juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getCentre();
    EXPECT_LE(centre.getDistanceFrom(screenCentre), 1);
}

TEST(DialogOnScreenTest, NonModalClosesThroughItsPostedMessage)
{
    TarvelDialog dialog("Init", 300, 100, nullptr, false);
    dialog.modal = false;
    dialog.AddTextEditor("name", "Name", "first", 25, 32, [](TarvelDialog*) { return true; });
    int closePressed = 0, notVisible = 0;
    OnScreen::OnVoidSignal(dialog, "ButtonClosePressed", [&] { ++closePressed; });
    OnScreen::OnVoidSignal(dialog, "IsNotVisible", [&] {
        if (dialog.GetWindow() == nullptr)
            ++notVisible;
    });

    dialog.Show();
    ASSERT_NE(dialog.GetWindow(), nullptr);
    EXPECT_TRUE(dialog.GetWindow()->isVisible());
    EXPECT_TRUE(dialog.GetWindow()->isAlwaysOnTop());
    dialog.GetTextField("name")->setText("second");
    dialog.Hide();
    // The window is gone only once the posted message is handled.
    EXPECT_NE(dialog.GetWindow(), nullptr);
    EXPECT_TRUE(OnScreen::PumpUntil([&] { return dialog.GetWindow() == nullptr; }));
    EXPECT_EQ(closePressed, 1);
    EXPECT_EQ(notVisible, 1);
    EXPECT_EQ(dialog.GetAttributeValue("name"), "second");

    // Escape closes it the same way, without "ButtonClosePressed".
    dialog.ShowNonModal();
    juce::Component::unfocusAllComponents(); // Escape in the field would go to the field
    OnScreen::PressKey(*dialog.GetWindow(), juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_TRUE(OnScreen::PumpUntil([&] { return dialog.GetWindow() == nullptr; }));
    EXPECT_EQ(closePressed, 1);
    EXPECT_EQ(notVisible, 2);
}

TEST(DialogOnScreenTest, NestedModalRunEndsCleanly)
{
    OnScreen::Watchdog watchdog;
    TarvelDialog outer("Outer", 400, 150, nullptr, true);
    int innerResult = 99;
    outer.AddButton("Ask", [&](TarvelDialog*) {
        TarvelDialog inner("Inner", 300, 100, nullptr, true);
        inner.AddButton("No", [](TarvelDialog*) { return true; });
        inner.AddButton("Yes", [](TarvelDialog*) { return true; });
        Post([&] { inner.GetButton(1)->triggerClick(); });
        innerResult = inner.RunModal();
        return true;
    });
    Post([&] { outer.GetButton(0)->triggerClick(); });
    EXPECT_EQ(outer.RunModal(), 0);
    EXPECT_EQ(innerResult, 1);
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ(outer.GetWindow(), nullptr);
}

TEST(DialogOnScreenTest, OkCancelChecksItsFieldsBeforeOk)
{
    OnScreen::Watchdog watchdog;
    int okCalls = 0;
    OkCancelDialog dialog("Save", "Save current velocity curve", [&](TarvelDialog*) {
        ++okCalls;
        return true;
    });
    dialog.AddTextField("name", "Name", "");
    juce::TextEditor& field = *dialog.GetTextField("name");
    juce::TextButton& ok = *dialog.GetButton(OkCancelDialog::kOkIndex);
    const auto message = [&] { return dialog.GetDescription().getText().toStdString(); };

    struct Step
    {
        std::string text;
        std::string error; // empty: nothing shown
    };
    const std::string alphanumeric = "Please use alphanumeric characters or any of ' _-.&(){}[]'";
    const std::vector<Step> steps{{"a/b", alphanumeric},
                                  {std::string(33, 'x'), "The name's length cannot exceed 32 characters"}};
    std::vector<std::string> shown;
    std::vector<bool> okEnabled;
    const auto record = [&] {
        shown.push_back(message());
        okEnabled.push_back(ok.isEnabled());
    };
    // Return in the empty field does nothing; each bad text is then confirmed with OK; Escape
    // in the field clicks Cancel. Field notices and clicks are posted: each step waits for them.
    Post([&] {
        field.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        PostAfter(2, [&] {
            record();
            field.setText(steps[0].text);
            ok.triggerClick();
            PostAfter(2, [&] {
                record();
                field.setText(steps[1].text);
                ok.triggerClick();
                PostAfter(2, [&] {
                    record();
                    field.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
                });
            });
        });
    });
    EXPECT_EQ(dialog.RunModal(), OkCancelDialog::kCancelIndex);
    EXPECT_EQ(okCalls, 0);
    EXPECT_EQ(shown, (std::vector<std::string>{"Save current velocity curve", steps[0].error, steps[1].error}));
    EXPECT_EQ(okEnabled, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(dialog.GetDescription().findColour(juce::Label::textColourId), juce::Colour(0xFFFF0000u));

    // A good name typed and confirmed with Return: OK is enabled again and accepted.
    Post([&] {
        field.setText("Curve (2)");
        field.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    });
    EXPECT_EQ(dialog.RunModal(), OkCancelDialog::kOkIndex);
    EXPECT_EQ(okCalls, 1);
    EXPECT_EQ(dialog.GetAttributeValue("name"), "Curve (2)");
}

} // namespace
