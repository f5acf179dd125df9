// The controller's dialogs in real windows: a modal run ends with its button's handler.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/app/ConsoleDialog.h"

namespace
{

using Tarvel::Baltaro::ConsoleDialog;
using Tarvel::Baltaro::ITarvelDialog;

// Looks at the direct children only, not deeper, and gives the first text button whose label
// equals the text, or null when none does.
juce::TextButton* FindButton(juce::Component& content, const juce::String& text)
{
    for (juce::Component* child : content.getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*>(child); button != nullptr && button->getButtonText() == text)
            return button;
    }
    return nullptr;
}

TEST(ConsoleDialog, ModalShowReturnsAfterTheChosenButton)
{
    auto dialog = ConsoleDialog::MakeFactory()("Quillet Initialization", 400, 100, nullptr, true);
    ASSERT_NE(dialog, nullptr);
    // Not owning: the posted click uses this pointer while Show() runs, when the unique pointer
    // still holds the dialog.
    auto* console = static_cast<ConsoleDialog*>(dialog.get());
    std::vector<std::string> clicked;
    dialog->SetMessage("A Quillet has been detected.", -1);
    dialog->AddButton("Ok", [&](ITarvelDialog* which) {
        clicked.push_back("Ok");
        which->Hide();
        return true;
    });
    dialog->AddButton("Cancel", [&](ITarvelDialog*) {
        clicked.push_back("Cancel");
        return true;
    });
    // The click is posted before the modal run starts, as a user's would come during it.
    juce::MessageManager::callAsync([console] {
        juce::TextButton* ok = FindButton(console->GetContent(), "Ok");
        // A failed assertion returns from this lambda only, so no click is sent and the test body
        // goes on.
        ASSERT_NE(ok, nullptr);
        ok->triggerClick();
    });
    dialog->Show();
    // Exactly one entry: a second run of the handler, or a run of Cancel's, would make the lists
    // differ.
    EXPECT_EQ(clicked, std::vector<std::string>{"Ok"});
    EXPECT_FALSE(console->IsShowing());
}

TEST(ConsoleDialog, NonModalShowReturnsAtOnceAndAHandlerMayDeleteIt)
{
    auto dialog = ConsoleDialog::MakeFactory()("New Firmware Available", 600, 130, nullptr, false);
    dialog->SetModal(false);
    bool ran = false;
    dialog->AddButton("Ok", [&](ITarvelDialog*) {
        // Set before the reset, because destroying the dialog may destroy this closure too;
        // nothing after the reset uses a capture.
        ran = true;
        dialog.reset();
        return true;
    });
    dialog->Show();
    auto* console = static_cast<ConsoleDialog*>(dialog.get());
    // Still showing with no button clicked, so Show() did not wait for one.
    EXPECT_TRUE(console->IsShowing());
    juce::TextButton* ok = FindButton(console->GetContent(), "Ok");
    ASSERT_NE(ok, nullptr);
    ok->triggerClick();
    // triggerClick delivers the click through the message loop.
    for (int i = 0; i < 100 && !ran; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    // The loop gives up after 100 rounds of 10 ms, about a second, so a lost click fails here
    // instead of hanging.
    EXPECT_TRUE(ran);
    // The handler's reset emptied this pointer, and console dangles from then on.
    EXPECT_EQ(dialog, nullptr);
}

} // namespace
