#include "gui/app/ConsoleDialog.h"
#include "JuceText.h"

#include "core/dialogs/TarvelDialog.h"

namespace Tarvel::Baltaro
{

using JuceTarvelLib::TarvelDialog;

ConsoleDialog::ConsoleDialog(const std::string& title, int width, int height, juce::Component* parent, bool alwaysOnTop)
    : dialog(std::make_unique<TarvelDialog>(title, width, height, parent, alwaysOnTop)){JUCE_ASSERT_MESSAGE_THREAD}

    ConsoleDialog::~ConsoleDialog()
{
    JUCE_ASSERT_MESSAGE_THREAD
    *alive = false;
    if (!inHandler)
        return;
    // Deleted from one of its handlers: the framework is still inside the dialog's button
    // code, so the dialog goes once that has returned.
    dialog->Hide();
    juce::MessageManager::callAsync([gone = std::shared_ptr<TarvelDialog>(dialog.release())] {});
}

void ConsoleDialog::SetModal(bool modal)
{
    dialog->modal = modal;
}

void ConsoleDialog::SetMessage(const std::string& message, int labelHeight)
{
    dialog->SetMessage(Tarvel::ToJuceString(message), labelHeight);
}

void ConsoleDialog::AddButton(const std::string& label, ButtonHandler handler)
{
    dialog->AddButton(Tarvel::ToJuceString(label), [this, handler](TarvelDialog*) {
        // The handler may delete this object: it runs from copies and nothing of this
        // object is touched afterwards unless it is still alive.
        const ButtonHandler run = handler;
        const std::shared_ptr<bool> stillAlive = alive;
        inHandler = true;
        if (run)
            run(this);
        if (*stillAlive)
            inHandler = false;
        return false;
    });
}

void ConsoleDialog::Show()
{
    JUCE_ASSERT_MESSAGE_THREAD
    dialog->Show();
}

void ConsoleDialog::Hide()
{
    JUCE_ASSERT_MESSAGE_THREAD
    dialog->Hide();
}

DialogFactory ConsoleDialog::MakeFactory()
{
    return [](const std::string& title, int width, int height, IBaltaroView* parent, bool alwaysOnTop) {
        return std::make_unique<ConsoleDialog>(title, width, height, dynamic_cast<juce::Component*>(parent),
                                               alwaysOnTop);
    };
}

} // namespace Tarvel::Baltaro
