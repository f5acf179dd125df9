#pragma once

#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "Controller/App/ITarvelDialog.h"

namespace Tarvel::Baltaro
{

// The controller's dialogs as plain JUCE windows: a title bar, the message and a row of text
// buttons. Modal unless told otherwise: Show then runs a modal loop until Hide. Message thread.
class ConsoleDialog : public ITarvelDialog
{
public:
    ConsoleDialog(const std::string& title, int width, int height, bool alwaysOnTop);
    ~ConsoleDialog() override;

    void SetModal(bool isModal) override { modal = isModal; }
    void SetMessage(const std::string& message, int labelHeight) override;
    void AddButton(const std::string& label, ButtonHandler handler) override;
    void Show() override;
    void Hide() override;

    // What the window shows (tests).
    juce::Component& GetContent();
    bool IsShowing() const;

    // The controller's factory over this class; parent views are not used (JUCE centres the
    // dialog on the screen).
    static DialogFactory MakeFactory();

private:
    class Window;
    class Content;

    std::unique_ptr<Window> window;
    Content* content = nullptr;
    bool modal = true;
};

} // namespace Tarvel::Baltaro
