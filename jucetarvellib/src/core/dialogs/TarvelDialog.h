#pragma once

// The framework's dialog box: a message, a right-aligned row of text buttons and optional
// labelled one-line text fields, shown in a native dialog window made for each showing.
//
// A modal showing (RunModal) blocks in a nested message loop and returns the index of the
// button whose callback returned true, -1 when the dialog was hidden (close button or Hide),
// or 0 when the window hid itself (Escape). A non-modal showing (ShowNonModal) returns at
// once; the window is torn down later through a message the dialog posts to itself, never
// from inside the window's own callbacks. When a showing ends, the field texts are copied
// into a map read with GetAttributeValue.
//
// Thread: the message thread only.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_gui_basics/juce_gui_basics.h>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class UIBuilder;
}

class TarvelDialog : public DeclarativeUI::SmartComponent,
                     public juce::TextEditor::Listener,
                     public juce::Button::Listener,
                     public juce::ComponentListener,
                     public juce::MessageListener
{
public:
    // True from a button callback ends a modal run with that button's index.
    using Callback = std::function<bool(TarvelDialog*)>;

    // The native window of one showing. Closing it through its title bar hides the dialog.
    class TempDialog : public juce::DialogWindow
    {
    public:
        TempDialog(TarvelDialog& dialog, juce::Colour background);
        void paint(juce::Graphics& g) override;
        void closeButtonPressed() override;

    private:
        TarvelDialog& m_dialog;
    };

    // Marks the posted request to tear down a closed non-modal window.
    class CloseNonModalMessage : public juce::Message
    {
    };

    // view: the component the window is centred on; null centres it on the screen.
    TarvelDialog(const std::string& name, int width, int height, juce::Component* view, bool keepOnTop);
    ~TarvelDialog() override;

    // height -1: the height the button row leaves.
    virtual void SetMessage(const juce::String& text, int height = -1);
    // The text in bold red; okEnabled is for dialogs that have an OK button.
    virtual void ShowErrorMessage(const juce::String& text, bool okEnabled);
    // Runs the callback of the field (its result is not used).
    virtual void OnTextEditorEvent(juce::TextEditor& editor);

    void AddButton(const juce::String& text, Callback callback);
    void AddTextEditor(const std::string& name, const std::string& labelText, const std::string& initialText,
                       int height, int maxLength, Callback callback);

    int RunModal();
    void ShowNonModal();
    // Show runs the dialog modally (RunModal) or not, as `modal` says.
    void Show() override;
    // Emits "ButtonClosePressed" and ends the showing (a modal run returns -1).
    void Hide() override;
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenLayout() override;
    void visibilityChanged() override;

    void CollectFieldValues();
    // The collected text of a field; "" with an error logged for a name never collected.
    std::string GetAttributeValue(const std::string& name) const;

    // juce listeners
    void buttonClicked(juce::Button* button) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor&) override {}
    void componentVisibilityChanged(juce::Component& component) override;
    void handleMessage(const juce::Message& message) override;

    // For callers and tests.
    TempDialog* GetWindow() const { return m_window.get(); }
    juce::Label& GetDescription() { return m_description; }
    int GetNumButtons() const { return static_cast<int>(m_buttons.size()); }
    juce::TextButton* GetButton(int index) const;
    juce::TextEditor* GetTextField(const std::string& name) const;
    DeclarativeUI::SmartComponent& GetPanel() { return m_panel; }

    // Creators of the "dialog" and "okcanceldialog" tags for the widget tag table.
    static DeclarativeUI::SmartComponent* Create(DeclarativeUI::UIBuilder& builder, const rapidxml::xml_node<>& node,
                                                 const std::string& title);

    std::string title;
    juce::Component* view = nullptr;
    bool keepOnTop = true;
    bool modal = true;

    int marginX = 10;
    int buttonGap = 20;
    int fieldPadding = 100;
    int margin = 5;
    int buttonRowHeight = 32;
    int maxTextLength = 128;

protected:
    struct ButtonRecord
    {
        std::unique_ptr<juce::TextButton> button;
        Callback callback;
    };
    struct FieldRecord
    {
        std::unique_ptr<juce::TextEditor> editor;
        Callback callback;
    };

    // -1 when the button is not one of the dialog's.
    int IndexOfButton(const juce::Button* button) const;
    // Runs the callback of button `index`; true ends a modal run with the index.
    void RunButton(int index);

    std::vector<ButtonRecord> m_buttons;
    std::vector<FieldRecord> m_fields;

private:
    // The window of the showing, its content and the panel over the parent.
    void OpenWindow(juce::Colour background);
    void CentreWindow();
    void CloseWindow(bool notify);
    void EmitVisibility(bool visible);

    juce::Label m_description{"DialogDescription", {}};
    std::vector<std::unique_ptr<juce::Label>> m_fieldLabels;
    std::map<std::string, std::string> m_values;
    std::unique_ptr<TempDialog> m_window;
    DeclarativeUI::SmartComponent* m_parentPanel = nullptr;
    DeclarativeUI::SmartComponent m_panel;
    boost::signals2::signal<void()> m_buttonClosePressed;
};

} // namespace Tarvel::JuceTarvelLib
