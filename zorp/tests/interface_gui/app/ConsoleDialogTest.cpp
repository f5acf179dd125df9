// The controller's dialogs in real windows: a modal run ends when a handler hides the dialog,
// and a handler may delete it.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/dialogs/TarvelDialog.h"
#include "gui/app/ConsoleDialog.h"
#include "MessagePump.h"

namespace
{

using Tarvel::Baltaro::ConsoleDialog;
using Tarvel::Baltaro::ITarvelDialog;

void PumpUntil(const std::function<bool()>& done)
{
    TestSupport::PumpMessagesUntil(done, std::chrono::seconds(2));
}

TEST(ConsoleDialog, ModalShowReturnsOnceAHandlerHidesIt)
{
    auto dialog = ConsoleDialog::MakeFactory()("Quillet Initialization", 400, 100, nullptr, true);
    ASSERT_NE(dialog, nullptr);
    auto& framework = static_cast<ConsoleDialog*>(dialog.get())->GetDialog();
    std::vector<std::string> clicked;
    dialog->SetMessage("A Quillet has been detected.", -1);
    dialog->AddButton("Later", [&](ITarvelDialog*) {
        clicked.push_back("Later");
        return true; // a result alone does not end the run
    });
    dialog->AddButton("Ok", [&](ITarvelDialog* which) {
        clicked.push_back("Ok");
        which->Hide();
        return true;
    });
    EXPECT_EQ(framework.GetWindow(), nullptr);
    // The clicks are posted before the modal run starts, as a user's would come during it.
    juce::MessageManager::callAsync([&framework] { framework.GetButton(0)->triggerClick(); });
    juce::MessageManager::callAsync([&framework] { framework.GetButton(1)->triggerClick(); });
    dialog->Show();
    EXPECT_EQ(clicked, (std::vector<std::string>{"Later", "Ok"}));
}

TEST(ConsoleDialog, NonModalShowReturnsAtOnceAndAHandlerMayDeleteIt)
{
    auto dialog = ConsoleDialog::MakeFactory()("New Firmware Available", 600, 130, nullptr, false);
    dialog->SetModal(false);
    bool ran = false;
    dialog->AddButton("Ok", [&](ITarvelDialog*) {
        ran = true;
        dialog.reset();
        return true;
    });
    dialog->Show();
    auto& framework = static_cast<ConsoleDialog*>(dialog.get())->GetDialog();
    ASSERT_NE(framework.GetWindow(), nullptr);
    EXPECT_TRUE(framework.GetWindow()->isVisible());
    framework.GetButton(0)->triggerClick();
    PumpUntil([&] { return ran; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(dialog, nullptr);
    // The window goes once the handler has returned.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
}

} // namespace
