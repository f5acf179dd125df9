/*
 * Lets the user pick a pack and validate it. The box refills itself from the controller each time
 * it is pressed; a choice loads the pack and, while tab 0 is current, goes on to validate it. The
 * button repeats that validation without loading again.
 */
#include "rest/sounddesign/ToolbarSoundDesigner.h"
#include "JuceText.h"

#include "rest/sounddesign/SoundDesignerModeController.h"

#include <exception>

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

ComboBoxSoundDesigner::ComboBoxSoundDesigner(SoundDesignerModeController* owner)
    : controller(owner)
{
}

// Refilling before the popup opens keeps the list current. On a failure the popup stays closed, so
// no partly filled list is offered.
void ComboBoxSoundDesigner::mouseDown(const juce::MouseEvent&)
{
    try
    {
        RefreshItems();
    }
    catch (const std::exception& error)
    {
        controller->ShowFailure(error);
        return;
    }
    showPopup();
}

void ComboBoxSoundDesigner::RefreshItems()
{
    // Clearing also drops the selection. A notification here would reach comboBoxChanged and try
    // to load a pack with an empty name.
    clear(juce::dontSendNotification);
    const std::vector<std::string> names = controller->GetPackNames();
    int id = 1;
    for (const std::string& name : names)
        addItem(Tarvel::ToJuceString(name), id++);
    addSeparator();
    // With three packs the two fixed entries get ids 4 and 5. The ids can shift between openings,
    // which does no harm because the choice is read by its text.
    addItem(SoundDesignerModeController::kFullResultList, id++);
    addItem(SoundDesignerModeController::kFromSelection, id);
}

ToolbarSoundDesigner::ToolbarSoundDesigner(SoundDesignerModeController* owner)
    : controller(owner)
    , packBox(owner)
{
    packBox.setTextWhenNothingSelected("Select Bank");
    packBox.setJustificationType(juce::Justification::centred);
    validateButton.setButtonText("Refresh Validation");
    validateButton.setColour(juce::TextButton::buttonOnColourId, juce::Colours::blue);
    validateButton.addListener(this);
    addAndMakeVisible(validateButton);
    addAndMakeVisible(packBox);
    packBox.addListener(this);
    validateButton.setColour(juce::TextButton::buttonColourId, juce::Colours::green);
    validateButton.setColour(juce::TextButton::textColourOffId, juce::Colours::white);
    validateButton.setLookAndFeel(&look);
    packBox.setLookAndFeel(&comboLook);
}

// The components hold plain references to the look objects, so these are cleared before any member
// is destroyed.
ToolbarSoundDesigner::~ToolbarSoundDesigner()
{
    validateButton.setLookAndFeel(nullptr);
    packBox.setLookAndFeel(nullptr);
}

void ToolbarSoundDesigner::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::transparentBlack);
}

void ToolbarSoundDesigner::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    packBox.setBounds(0, 0, w / 2, h);
    validateButton.setBounds(w / 2, 0, w / 2, h);
}

void ToolbarSoundDesigner::StartValidation()
{
    SoundDesignerModeController* owner = controller;
    // The task captures the controller, not the toolbar, so it does not depend on this component.
    controller->RunTask([owner] { owner->ValidatePack(); }, true);
}

void ToolbarSoundDesigner::buttonClicked(juce::Button* button)
{
    if (button == &validateButton && controller->currentTab == 0)
        StartValidation();
}

void ToolbarSoundDesigner::comboBoxChanged(juce::ComboBox* box)
{
    if (box != &packBox)
        return;
    // An exception from loading ends the method here, so validation does not start after a failed
    // load.
    try
    {
        (void)controller->LoadPack(packBox.getText().toStdString());
    }
    catch (const std::exception& error)
    {
        controller->ShowFailure(error);
        return;
    }
    if (controller->currentTab == 0)
        StartValidation();
}

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager
