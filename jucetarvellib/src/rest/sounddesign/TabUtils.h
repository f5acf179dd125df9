#pragma once

// The "Utilities" page: batch edits of the presets chosen in the toolbar (name affixes, name
// format, instrument, macros, a parameter's value, variations) and filters of the browser's
// result list. Each control reads its inputs when clicked and hands them to one method of the
// controller, most of them as a task on its worker. Message thread only.

#include "rest/sounddesign/SDLookAndFeel.h"
#include "rest/sounddesign/SoundDesignerModeController.h"
#include "rest/sounddesign/TypeaheadEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "KeptTextEditor.h"

#include <array>
#include <optional>
#include <string>

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

// What a click asks of the controller, read from the widgets at click time.
struct UtilityRequest
{
    enum class Call
    {
        None,
        SetAffix,
        FormatNames,
        ResetMacros,
        RenameMacros,
        ConvertToVariation,
        SetInstrumentId,
        CheckSameInstrument,
        ResetResults,
        SetParameterForAll,
        FilterByParameter,
        WrongValue,
        FilterBySoundDesigner,
    };
    Call call = Call::None;
    // The parameter row and "Reset RL" re-run the browser's query first.
    bool refreshResults = false;
    std::string text; // affix, variation, parameter, instrument or designer name
    std::string value;
    bool isPrefix = true;
    bool isAdd = true;
    bool createIfMissing = false;
    std::optional<uint32_t> macro;
    uint32_t instrument = 0;
    ParameterComparison comparison = ParameterComparison::Equal;
    float number = 0.0f;
};

class TabUtils : public juce::Component,
                 public juce::Button::Listener,
                 public juce::ComboBox::Listener,
                 public ObserverSoundDesigner
{
public:
    explicit TabUtils(SoundDesignerModeController* controller);
    ~TabUtils() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void OnPackLoaded() override;
    void OnTaskFinished(const int&) override {}

    UtilityRequest CaptureClick(const juce::Button* button) const;
    UtilityRequest CaptureDesigner() const;
    void Run(const UtilityRequest& request);

    KeptTextEditor affixText;
    juce::ComboBox positionCombo;
    juce::ComboBox actionCombo;
    juce::TextButton affixButton{"OK"};
    juce::TextButton formatButton{"AAA -> Aaa"};
    juce::TextButton checkButton{"Check"};
    TypeaheadEditor parameterField;
    juce::ComboBox operatorCombo;
    KeptTextEditor valueText;
    juce::TextButton getSetButton{"GET"};
    juce::TextButton resetResultsButton{"Reset RL"};
    juce::ComboBox instrumentCombo;
    juce::TextButton instrumentButton{"SET"};
    juce::TextButton convertToMultiButton;
    std::array<juce::TextButton, 5> resetMacroButtons;
    std::array<juce::TextButton, 5> renameMacroButtons;
    juce::Label duplicateFxLabel;
    juce::ComboBox duplicateFxCombo;
    juce::TextButton duplicateFxButton;
    juce::Label variationLabel{{}, "Target variation : "};
    juce::ComboBox variationCombo;
    juce::TextButton variationButton{"Convert to variation"};
    juce::ComboBox designersCombo;
    bool HasVariationRow() const { return variationRowShown; }

private:
    void RestrictValue(bool setOperator);

    SoundDesignerModeController* controller;
    SDLookAndFeel look;
    juce::Colour background;
    int lineThickness = 2;
    juce::Label affixLabel{{}, "Add/Remove affix"};
    juce::Label formatLabel{{}, "Format Name"};
    juce::Label parameterLabel{{}, "Get/Set Parameter"};
    juce::Label instrumentLabel{{}, "Set Instrument ID"};
    juce::Label resetMacrosLabel{{}, "Reset Macros"};
    juce::Label renameMacrosLabel{{}, "Rename Macros"};
    juce::Label designersLabel{{}, "Designers"};
    bool variationRowShown = false;
};

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager
