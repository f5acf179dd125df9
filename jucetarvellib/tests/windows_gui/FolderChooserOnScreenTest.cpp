// The console's own file chooser box in a real window: the keys a user types as it opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include <unistd.h>

#include "OnScreenSupport.h"
#include "core/dialogs/FolderChooserBox.h"

namespace
{

namespace fs = std::filesystem;
using namespace Tarvel::JuceTarvelLib;

juce::TextEditor* NameBox(juce::Component& box)
{
    return OnScreen::FirstOf<juce::TextEditor>(box);
}

juce::TextButton* ButtonOf(juce::Component& box, const juce::String& text)
{
    return OnScreen::FirstOf<juce::TextButton>(
        box, [&](juce::TextButton& button) { return button.getButtonText() == text; });
}

// Runs `act` on the open box and its name once the name has the keys (the box is opened after
// this is called, by the test's own ChooseInFolderBox).
void OnceTheNameHasTheKeys(std::function<void(juce::DialogWindow&, juce::TextEditor&)> act)
{
    auto box = dynamic_cast<juce::DialogWindow*>(juce::Component::getCurrentlyModalComponent());
    juce::TextEditor* name = box != nullptr ? NameBox(*box) : nullptr;
    if (name == nullptr || !name->hasKeyboardFocus(false) || box->getPeer() == nullptr)
    {
        juce::Timer::callAfterDelay(20, [act = std::move(act)]() mutable { OnceTheNameHasTheKeys(std::move(act)); });
        return;
    }
    act(*box, *name);
}

void Type(juce::Component& box, const std::string& text)
{
    for (const char c : text)
        OnScreen::PressKey(box, juce::KeyPress(c, juce::ModifierKeys(), static_cast<juce::juce_wchar>(c)));
}

// Whatever has the keyboard as the box takes the focus, each key typed goes into the name: the
// name itself, nothing (between a focus that went and its return, as JUCE hands the keys of an
// X focus out and back in), or the box's window (which takes the focus when it first gets it,
// the name having had it already from a click). The start's name is replaced by what is typed.
TEST(FolderChooserOnScreenTest, EveryKeyTypedAsTheBoxTakesTheFocusGoesIntoTheName)
{
    OnScreen::Watchdog watchdog(20000);
    const fs::path folder = fs::temp_directory_path() / ("qc-chooser-keys-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::string typed;
    OnceTheNameHasTheKeys([&](juce::DialogWindow& box, juce::TextEditor& name) {
        juce::ComponentPeer& peer = *box.getPeer();
        Type(box, "a");
        peer.handleFocusLoss();
        Type(box, "b");
        peer.handleFocusGain();
        box.grabKeyboardFocus();
        Type(box, "c.ql4");
        typed = name.getText().toStdString();
        box.exitModalState(0);
    });
    ChooseInFolderBox("Keys", folder.string(), "start.ql4", "*.ql4", FolderBoxMode::Save, nullptr);
    EXPECT_EQ(typed, "abc.ql4");
    EXPECT_FALSE(watchdog.fired);
    fs::remove_all(folder);
}

// When the name loses the keyboard, JUCE reads it into its text value a message later and sets it
// back to that value a message after that. On a slow machine keys wait in the queue as the box
// takes the focus, and are typed between the two: each key stays.
TEST(FolderChooserOnScreenTest, KeysTypedWhileAFocusLossIsStillOnTheQueueStay)
{
    OnScreen::Watchdog watchdog(20000);
    const fs::path folder = fs::temp_directory_path() / ("qc-chooser-queue-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::string typed;
    juce::DialogWindow* box = nullptr;
    juce::TextEditor* name = nullptr;
    // Each step is one message on the queue, behind those the step before has posted.
    const auto typeThen = [&](const std::string& text, std::function<void()> next) {
        return [&, text, next] {
            Type(*box, text);
            juce::MessageManager::callAsync(next);
        };
    };
    const std::function<void()> end = [&] {
        typed = name->getText().toStdString();
        box->exitModalState(0);
    };
    // The focus goes and comes back: JUCE's reading of the name waits behind this message,
    // its setting back behind the next one.
    const std::function<void()> afterTheRead = typeThen("c.ql4", end);
    const std::function<void()> afterTheLoss = typeThen("b", afterTheRead);
    OnceTheNameHasTheKeys([&](juce::DialogWindow& open, juce::TextEditor& openName) {
        box = &open;
        name = &openName;
        Type(open, "a");
        open.getPeer()->handleFocusLoss();
        open.getPeer()->handleFocusGain();
        juce::MessageManager::callAsync(afterTheLoss);
    });
    ChooseInFolderBox("Keys", folder.string(), "", "*.ql4", FolderBoxMode::Save, nullptr);
    EXPECT_EQ(typed, "abc.ql4");
    EXPECT_FALSE(watchdog.fired);
    fs::remove_all(folder);
}

// A folder's name typed, and the button clicked in the same turn of the loop (a slow machine
// reads both at once): the box enters the folder and empties the name, which stays empty once
// the messages the keys have left behind have come.
TEST(FolderChooserOnScreenTest, AFolderNameTypedEntersItAndTheNameStaysEmpty)
{
    OnScreen::Watchdog watchdog(20000);
    const fs::path folder = fs::temp_directory_path() / ("qc-chooser-enter-" + std::to_string(::getpid()));
    fs::create_directories(folder / "sub");
    std::string left = "not read";
    juce::DialogWindow* box = nullptr;
    juce::TextEditor* name = nullptr;
    const std::function<void()> end = [&] {
        left = name->getText().toStdString();
        box->exitModalState(0);
    };
    const std::function<void()> afterOne = [&] { juce::MessageManager::callAsync(end); };
    OnceTheNameHasTheKeys([&](juce::DialogWindow& open, juce::TextEditor& openName) {
        box = &open;
        name = &openName;
        Type(open, "sub");
        juce::TextButton* save = ButtonOf(open, "Save");
        ASSERT_NE(save, nullptr);
        save->onClick();
        juce::MessageManager::callAsync(afterOne);
    });
    ChooseInFolderBox("Keys", folder.string(), "", "*.ql4", FolderBoxMode::Save, nullptr);
    EXPECT_EQ(left, "");
    EXPECT_FALSE(watchdog.fired);
    fs::remove_all(folder);
}

} // namespace
