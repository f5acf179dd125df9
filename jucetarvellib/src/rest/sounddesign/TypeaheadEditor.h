#pragma once

// The parameter-name field of the "Utilities" page: a one-line field that offers, in a small
// list window under it, the preset parameter names containing what has been typed (any case).
// Names are read once the selected presets are known to share one instrument ("Check"); before
// that the field offers a reminder instead. It also keeps the preset manager's current preset
// in step with the browser's selection. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include "KeptTextEditor.h"

#include "rest/sounddesign/SoundDesignerModeController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

// The names whose lower-cased form (given beside them) holds the lower-cased text, in order.
void FilterNames(const std::vector<std::string>& names, const std::vector<std::string>& lowered,
                 const std::string& typed, std::vector<std::string>& matches);

class TypeaheadPopupMenu : public juce::Component, public juce::ListBoxModel
{
public:
    explicit TypeaheadPopupMenu(const std::string& ignoredText);

    void paint(juce::Graphics& g) override;
    void resized() override;
    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent& event) override;
    void returnKeyPressed(int lastRowSelected) override;

    std::function<void(const std::string&)> onSelect;
    juce::ListBox& GetListBox() { return listBox; }
    std::vector<std::string> items;

private:
    juce::ListBox listBox;
    std::string ignoredText;
};

class TypeaheadEditor : public juce::Component,
                        public juce::TextEditor::Listener,
                        public juce::KeyListener,
                        public juce::Timer,
                        public ObserverSoundDesigner
{
public:
    static constexpr int kMaxRows = 15;
    static constexpr const char* kReminder = "Press Check ! The instrument must be the same for all presets";

    // Puts the list window on the screen (by default a temporary desktop window).
    using PopupHost = std::function<void(juce::Component& popup)>;
    // Whether a window of another process has the keyboard focus.
    using ForegroundProbe = std::function<bool()>;

    explicit TypeaheadEditor(SoundDesignerModeController* controller);
    ~TypeaheadEditor() override;

    void resized() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
    using juce::Component::keyPressed;
    void focusLost(FocusChangeType cause) override;
    void timerCallback() override;
    void OnPackLoaded() override {}
    void OnTaskFinished(const int& currentTab) override;

    void UpdateSuggestions();
    void ApplySuggestion(const std::string& text);
    void ClosePopup();

    PopupHost showPopup;
    ForegroundProbe otherProcessInForeground;

    juce::TextEditor& GetTextField() { return textField; }
    const juce::TextEditor& GetTextField() const { return textField; }
    TypeaheadPopupMenu* GetPopup() const { return popup.get(); }
    const std::vector<std::string>& GetNames() const { return names; }
    const std::vector<std::string>& GetMatches() const { return matches; }

private:
    // Names and their lower-cased forms stay side by side.
    void AddName(const std::string& name);

    std::unique_ptr<TypeaheadPopupMenu> popup;
    std::vector<std::string> matches;
    std::vector<std::string> names;
    std::vector<std::string> loweredNames;
    KeptTextEditor textField;
    SoundDesignerModeController* controller;
    std::string reminder;
    uint32_t parameterSelector = 1;
};

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager
