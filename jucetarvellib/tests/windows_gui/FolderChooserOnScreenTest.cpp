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
    if (auto* editor = dynamic_cast<juce::TextEditor*>(&box))
        return editor;
    for (juce::Component* child : box.getChildren())
        if (juce::TextEditor* editor = NameBox(*child))
            return editor;
    return nullptr;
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
    std::function<void()> typeOnceTheNameHasTheKeys;
    typeOnceTheNameHasTheKeys = [&] {
        auto* box = dynamic_cast<juce::DialogWindow*>(juce::Component::getCurrentlyModalComponent());
        juce::TextEditor* name = box != nullptr ? NameBox(*box) : nullptr;
        if (name == nullptr || !name->hasKeyboardFocus(false) || box->getPeer() == nullptr)
        {
            juce::Timer::callAfterDelay(20, typeOnceTheNameHasTheKeys);
            return;
        }
        juce::ComponentPeer& peer = *box->getPeer();
        Type(*box, "a");
        peer.handleFocusLoss();
        Type(*box, "b");
        peer.handleFocusGain();
        box->grabKeyboardFocus();
        Type(*box, "c.ql4");
        typed = name->getText().toStdString();
        box->exitModalState(0);
    };
    juce::Timer::callAfterDelay(20, typeOnceTheNameHasTheKeys);
    ChooseInFolderBox("Keys", folder.string(), "start.ql4", "*.ql4", FolderBoxMode::Save, nullptr);
    EXPECT_EQ(typed, "abc.ql4");
    EXPECT_FALSE(watchdog.fired);
    fs::remove_all(folder);
}

} // namespace
