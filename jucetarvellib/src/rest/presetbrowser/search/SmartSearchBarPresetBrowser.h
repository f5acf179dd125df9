#pragma once

// The preset browser's search field. While the user types, the search result dialog proposes
// matching filter values under the field; Return applies the highlighted one as a filter, or the
// typed text as a name search. The arrow keys move between the text, the active-filter chips
// and the results; Backspace or Delete outside the text asks for the selected chip's removal.
// It keeps the field's screen-reader title up to date.
//
// Thread: the message thread only.

#include <memory>
#include <string>

#include "core/widgets/textbox/SmartSearchBar.h"

namespace Tarvel::JuceTarvelLib
{

class ActiveFiltersComponent;
class IPresetManager;
class PresetBrowserController;
class SearchResultDialog;

class SmartSearchBarPresetBrowser : public SmartSearchBar
{
public:
    // Errors: std::runtime_error "The preset Browser Controller hasn't been created yet".
    SmartSearchBarPresetBrowser(const std::string& name, const TextBoxAttribute& settings,
                                IPresetManager* presetManager, juce::Component* root);
    ~SmartSearchBarPresetBrowser() override;

    // The "smartsearchbarpresetbrowser" element.
    static std::unique_ptr<SmartSearchBarPresetBrowser> Create(const XmlNode& node, const std::string& name,
                                                               IPresetManager* presetManager,
                                                               DeclarativeUI::SShared& context, juce::Component* root);

    void mouseDown(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    bool keyPressed(const juce::KeyPress& key, juce::Component* originator) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;
    // Errors: those of the required component "SearchResultDialog".
    void InitAfterAllGUILoaded() override;
    void SetValidateOnFocusLost(bool on) override;
    void UpdateEditorTitle() override;
    void OnSearchDelayElapsed() override;
    void OnReturnDelayElapsed() override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;

    // Wires the dialog and the strip (InitAfterAllGUILoaded does it from the built interface).
    void Attach(SearchResultDialog* dialog, ActiveFiltersComponent* strip);
    // Applies result index of the dialog; false for no such result.
    bool ApplyResult(int index);
    std::string ActiveFilterDescription() const;

    SearchResultDialog* GetResultDialog() const;

    // The build context the dialog is found in after the interface is built (not owned).
    DeclarativeUI::SShared* context = nullptr;

private:
    bool HandleKey(const juce::KeyPress& key);
    void SearchTextChanged();
    void SearchValidated();
    void PulseValidated();
    void MoveTag(bool forward);

    struct BarSignals;
    std::unique_ptr<BarSignals> m_barSignals;
    juce::Component* m_root;
    juce::Component::SafePointer<ActiveFiltersComponent> m_activeFilters;
    PresetBrowserController* m_controller;
    juce::Component::SafePointer<SearchResultDialog> m_dialog;
};

} // namespace Tarvel::JuceTarvelLib
