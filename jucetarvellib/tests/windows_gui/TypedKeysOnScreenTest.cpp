// The framework's text fields in real windows: keys typed while a loss of the keyboard focus is
// still on the message queue stay in the field.
//
// JUCE reads a field's text into its text value a message after the field loses the keyboard,
// and the value's notice, a message later, may set the text back to that value. On a slow
// machine the keys typed as a window comes back wait in the queue and land between the two.
// Each field gets the same keys in the same order of messages (no timing): "a", the window's
// focus lost and given back, "b" behind JUCE's reading, "c" behind its setting back.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

#include "OnScreenSupport.h"
#include "core/dialogs/FolderChooserBox.h"
#include "core/dialogs/TarvelDialog.h"
#include "core/widgets/textbox/TextBox.h"

namespace
{
// Apart from the helpers of the other files built with it.
namespace TypedKeys
{

namespace fs = std::filesystem;
using namespace Tarvel::JuceTarvelLib;
using OnScreen::Post;

void Type(juce::Component& window, const std::string& text)
{
    for (const char c : text)
        OnScreen::PressKey(window, juce::KeyPress(c, juce::ModifierKeys(), static_cast<juce::juce_wchar>(c)));
}

juce::TextEditor* EditorIn(juce::Component& component)
{
    return OnScreen::FirstOf<juce::TextEditor>(component);
}

// A field once it has the keyboard: its window, its editor, and how the field takes the keyboard
// back when its window gets it again.
struct Ready
{
    juce::Component* window = nullptr;
    juce::TextEditor* editor = nullptr;
    std::function<void()> giveBack;
};

// Types across the focus loss, each step a message behind those the step before has posted, and
// hands the field's text to `end` once the last key's own messages have come.
void TypeAcrossAFocusLoss(const Ready& field, std::function<void(const std::string&)> end)
{
    Type(*field.window, "a");
    field.window->getPeer()->handleFocusLoss();
    field.window->getPeer()->handleFocusGain();
    field.giveBack();
    Post([field, end] {
        Type(*field.window, "b");
        Post([field, end] {
            Type(*field.window, "c");
            Post([field, end] { end(field.editor->getText().toStdString()); });
        });
    });
}

// A field shown in a window of its own, or as its owner shows it; `run` returns once the keys
// have been typed (the field gone or not).
struct Case
{
    const char* name;
    std::function<std::string()> run;
};

// Shows a non-modal field, types once `ready` gives it, and pumps until the text is read.
std::string TypeIntoShown(const std::function<Ready()>& ready)
{
    Ready field;
    EXPECT_TRUE(OnScreen::PumpUntil([&] {
        field = ready();
        return field.editor != nullptr && field.editor->hasKeyboardFocus(false) && field.window->getPeer() != nullptr;
    })) << "the field never had the keyboard";
    if (field.editor == nullptr)
        return "<no field>";
    std::string typed = "<not read>";
    bool read = false;
    TypeAcrossAFocusLoss(field, [&](const std::string& text) {
        typed = text;
        read = true;
    });
    EXPECT_TRUE(OnScreen::PumpUntil([&] { return read; }));
    return typed;
}

std::string TypeIntoTextBox()
{
    TextBoxAttribute settings;
    settings.editable = true;
    TextBox box("keys", settings);
    juce::Component window;
    window.setBounds(60, 60, 300, 80);
    box.setBounds(10, 20, 280, 30);
    window.addAndMakeVisible(box);
    window.addToDesktop(0);
    window.setVisible(true);
    window.toFront(true);
    box.StartEditing();
    // The window's own return of the keyboard goes to a component that asks for it, which the
    // box's editor does not: the box gives it the keyboard again as a click on it does.
    const auto giveBack = [&box] {
        box.StartEditing();
        box.MoveCaretToEnd();
    };
    const std::string typed = TypeIntoShown([&] {
        if (!box.GetEditor().hasKeyboardFocus(false))
            box.StartEditing();
        return Ready{&window, &box.GetEditor(), giveBack};
    });
    window.removeFromDesktop();
    return typed;
}

std::string TypeIntoDialogField()
{
    TarvelDialog dialog("Keys", 300, 100, nullptr, false);
    dialog.modal = false;
    dialog.AddTextEditor("name", "Name", "", 25, 32, [](TarvelDialog*) { return true; });
    dialog.Show();
    juce::TextEditor* field = dialog.GetTextField("name");
    // Otherwise the field selects all of itself as it gets the keyboard back and the next key
    // replaces the text: the keys are to add up here.
    field->setSelectAllWhenFocused(false);
    const auto giveBack = [] {};
    const std::string typed = TypeIntoShown([&] {
        if (dialog.GetWindow() == nullptr)
            return Ready{};
        if (!field->hasKeyboardFocus(false))
            field->grabKeyboardFocus();
        return Ready{dialog.GetWindow(), field, giveBack};
    });
    dialog.Hide();
    OnScreen::PumpUntil([&] { return dialog.GetWindow() == nullptr; });
    return typed;
}

// The chooser's name, in the box's own modal run.
std::string TypeIntoChooserName()
{
    const fs::path folder = fs::temp_directory_path() / ("qc-typed-keys-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::string typed = "<not read>";
    std::function<void()> start;
    start = [&] {
        auto* box = dynamic_cast<juce::DialogWindow*>(juce::Component::getCurrentlyModalComponent());
        juce::TextEditor* name = box != nullptr ? EditorIn(*box) : nullptr;
        if (name == nullptr || !name->hasKeyboardFocus(false) || box->getPeer() == nullptr)
        {
            juce::Timer::callAfterDelay(20, start);
            return;
        }
        TypeAcrossAFocusLoss(Ready{box, name, [] {}}, [&typed, box](const std::string& text) {
            typed = text;
            box->exitModalState(0);
        });
    };
    juce::Timer::callAfterDelay(20, start);
    ChooseInFolderBox("Keys", folder.string(), "", "*", FolderBoxMode::Save, nullptr);
    fs::remove_all(folder);
    return typed;
}

TEST(TypedKeysOnScreenTest, KeysTypedWhileAFocusLossIsStillOnTheQueueStayInEachField)
{
    OnScreen::Watchdog watchdog(30000);
    for (const Case& c : {Case{"text box", TypeIntoTextBox}, Case{"dialog field", TypeIntoDialogField},
                          Case{"chooser name", TypeIntoChooserName}})
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.run(), "abc");
    }
    EXPECT_FALSE(watchdog.fired);
}

} // namespace TypedKeys
} // namespace
