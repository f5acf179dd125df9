#pragma once

#include <memory>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "Controller/App/IBaltaroView.h"
#include "Controller/Interfaces/ITarvelDialog.h"

namespace Tarvel::JuceTarvelLib
{
class TarvelDialog;
}

namespace Tarvel::Baltaro
{

// The controller's dialogs shown with the framework's TarvelDialog: the message and a row of
// text buttons, modal unless told otherwise. A button's handler decides itself whether the
// dialog goes (it calls Hide); its result never ends a modal run. The dialog may be deleted
// from one of its own handlers: the window then goes once the handler has returned.
// Message thread only.
class ConsoleDialog : public ITarvelDialog
{
public:
    // parent: the component the window is centred on; null centres it on the screen.
    ConsoleDialog(const std::string& title, int width, int height, juce::Component* parent, bool alwaysOnTop);
    ~ConsoleDialog() override;

    void SetModal(bool modal) override;
    void SetMessage(const std::string& message, int labelHeight) override;
    void AddButton(const std::string& label, ButtonHandler handler) override;
    void Show() override;
    void Hide() override;

    JuceTarvelLib::TarvelDialog& GetDialog() { return *dialog; }

    // The controller's factory over this class; the parent view, when it is a component,
    // centres the dialog.
    static DialogFactory MakeFactory();

private:
    std::unique_ptr<JuceTarvelLib::TarvelDialog> dialog;
    // Set while one of the dialog's handlers runs.
    bool inHandler = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

} // namespace Tarvel::Baltaro
