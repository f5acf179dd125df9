#pragma once

// The panel that edits the current step: its title, its texts (one row each), up to six signal
// targets with their slots, its zones, its preloaded preset and a spell check of its texts.
// It keeps no step data of its own: every edit goes into the controller's current step, and the
// panel rebuilds itself whenever the controller notifies.
//
// Thread: message thread only.

#include "TELookAndFeel.h"
#include "TutoEditorController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "KeptTextEditor.h"

#include <map>
#include <memory>
#include <vector>

namespace Tarvel::JuceTarvelLib::TutoEditor
{

// True when every byte of the UTF-8 text is one of AllowedNameCharacters.
bool IsAllowedName(const juce::String& text);

// One text of the step: the text, its style and a "Remove" button.
class SubstepComponent : public juce::Component,
                         public juce::Button::Listener,
                         public juce::TextEditor::Listener,
                         public juce::ComboBox::Listener,
                         public TutoCompObserver
{
public:
    SubstepComponent(int index, TutoEditorController& controller);
    ~SubstepComponent() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void Refresh() override {}

    int index;
    TutoEditorController& controller;
    TELookAndFeel lookAndFeel;
    KeptTextEditor textField;
    juce::ComboBox styleBox;
    juce::TextButton removeButton{"Remove"};
    juce::Colour backgroundColour;
};

class TutoStepEditor : public juce::Component,
                       public juce::Button::Listener,
                       public juce::TextEditor::Listener,
                       public juce::ComboBox::Listener,
                       public TutoCompObserver
{
public:
    static constexpr int SignalTargetCount = 6;

    explicit TutoStepEditor(TutoEditorController& controller);
    ~TutoStepEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void Refresh() override;

    void RefreshSignalTargetButtons();
    void CommitZones();
    void UntoggleSignalTargetButtons();

    SubstepComponent* Row(int index) const;
    int RowCount() const { return rowsContainer.getNumChildComponents(); }
    int SpellLineCount() const { return spellContainer.getNumChildComponents(); }

    TutoEditorController& controller;
    TELookAndFeel lookAndFeel;
    juce::Label titleLabel{{}, "Step Title "};
    KeptTextEditor nameField;
    juce::Label presetLabel;
    juce::TextButton presetButton{"Save current state as preloaded preset"};
    juce::Component rowsContainer;
    juce::Viewport rowsViewport;
    juce::TextButton addTextButton{"Add Text"};
    juce::Component spellContainer;
    juce::Viewport spellViewport;
    juce::Label spellCaption{{}, "Spell warnings:"};
    juce::TextButton componentSelectionButton{"Component Selection"};
    juce::TextButton zonesButton{"Zones Editor"};
    juce::TextButton checkSpellButton{"Check Spell"};
    std::map<int, std::unique_ptr<juce::TextButton>> signalTargetButtons;
    std::map<int, std::unique_ptr<juce::ComboBox>> slotBoxes;
    int bottomButtonWidth = 50;
    int bottomButtonHeight = 30;
    int wideControlWidth = 250;
    int topRowHeight = 30;
    int spellLineHeight = 16;
    int rowHeight = 60;
    int rowGap = 5;
    int margin = 10;
    juce::Colour backgroundColour;

private:
    void DeleteRows();
    void DeleteSpellLines();
};

} // namespace Tarvel::JuceTarvelLib::TutoEditor
