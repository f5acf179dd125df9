/*
 * Builds the editing panel for the current step and writes each change back through the
 * controller. Refresh makes one row per text, and a row finds its text again by index, so any
 * change in the number of texts must be followed by a rebuild. Typing and style choices are stored
 * without notifying, because a rebuild would delete the field in use. The signal target, component
 * selection and zone buttons share the controller's single mode, so switching one on switches the
 * others off and stores the zones in the step.
 */
#include "TutoStepEditor.h"
#include "JuceText.h"

#include "NameCharacterSets.h"
#include "rest/tutorials/TutoZoneSelection.h"

#include <cmath>
#include <cstring>

namespace Tarvel::JuceTarvelLib::TutoEditor
{

namespace
{

// The position plus one is the combo box id, since JUCE keeps 0 for no selection: "header" is 1
// and "above-header" is 10. That id is stored as the text's style, so reordering the names would
// relabel existing texts.
const char* const StyleBoxNames[] = {"header", "body", "header2", "body2",     "header3",
                                     "body3",  "tips", "image",   "maintitle", "above-header"};

void WriteTitleAttribute(TutoEditorController& controller, StepController& step)
{
    if (step.node == nullptr || controller.document == nullptr)
        return;
    // rapidxml keeps pointers rather than copies, so the title is copied into the document's own
    // memory and stays valid when step.title changes. For "Intro" 6 bytes are copied with the
    // terminator, but the value's length is given as 5.
    const char* value = controller.document->allocate_string(step.title.c_str(), step.title.size() + 1);
    if (auto* attribute = step.node->first_attribute("title"))
        attribute->value(value, step.title.size());
    else
        step.node->append_attribute(controller.document->allocate_attribute("title", value, 5, step.title.size()));
}

} // namespace

bool IsAllowedName(const juce::String& text)
{
    const std::string utf8 = text.toStdString();
    // strchr also finds the terminator of the set, so a zero byte has to be refused separately.
    // Bytes are checked one by one, which means a multi-byte character passes only if all its
    // bytes are in the set. An empty text is allowed.
    for (const char byte : utf8)
        if (byte == '\0' || std::strchr(AllowedNameCharacters, byte) == nullptr)
            return false;
    return true;
}

// ---- SubstepComponent ---------------------------------------------------------------------------

SubstepComponent::SubstepComponent(int rowIndex, TutoEditorController& owner)
    : index(rowIndex)
    , controller(owner)
    , backgroundColour(juce::Colour::fromString("FF27272d"))
{
    textField.setMultiLine(true, true);
    textField.setReturnKeyStartsNewLine(true);
    textField.addListener(this);
    for (int id = 1; id <= 10; ++id)
        styleBox.addItem(StyleBoxNames[id - 1], id);
    // The notification is asynchronous, so it reaches the listener added on the next line. By then
    // Refresh has selected the text's own style in this box, and the callback writes that style
    // back rather than the default.
    styleBox.setSelectedId(1, juce::sendNotificationAsync);
    styleBox.addListener(this);
    removeButton.setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF8B0000));
    removeButton.setLookAndFeel(&lookAndFeel);
    removeButton.addListener(this);
    addAndMakeVisible(textField);
    addAndMakeVisible(styleBox);
    addAndMakeVisible(removeButton);
}

SubstepComponent::~SubstepComponent()
{
    removeButton.setLookAndFeel(nullptr);
}

void SubstepComponent::paint(juce::Graphics& g)
{
    g.setColour(juce::Colours::white);
}

void SubstepComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // A row 800 wide and 60 high gives the text 700, and the style box and button 50 each, 30 high
    // and starting at y 15.
    textField.setBounds(0, 0, w * 7 / 8, h);
    styleBox.setBounds(w * 7 / 8, h / 4, w / 16, h / 2);
    removeButton.setBounds(w * 15 / 16, h / 4, w / 16, h / 2);
}

void SubstepComponent::buttonClicked(juce::Button* button)
{
    if (button != &removeButton || !controller.HasCurrentStep())
        return;
    auto& texts = controller.CurrentStep()->texts;
    // The index dates from the last Refresh. Removing text 1 of 4 turns texts 2 and 3 into 1 and
    // 2, so the rows after this one would point at the wrong text until they are rebuilt.
    if (index >= 0 && static_cast<size_t>(index) < texts.size())
        texts.erase(texts.begin() + index);
    // The editor's refresh deletes this row: nothing may touch it afterwards.
    TutoEditorController& owner = controller;
    // The local reference lets the second call run without reading a member of the row, which the
    // first one may have deleted.
    owner.Notify();
    owner.RefreshSelection();
}

void SubstepComponent::comboBoxChanged(juce::ComboBox* box)
{
    if (box != &styleBox || !controller.HasCurrentStep())
        return;
    auto& texts = controller.CurrentStep()->texts;
    if (index >= 0 && static_cast<size_t>(index) < texts.size())
        texts[static_cast<size_t>(index)].style = styleBox.getSelectedId();
}

void SubstepComponent::textEditorTextChanged(juce::TextEditor& editor)
{
    if (&editor != &textField || !controller.HasCurrentStep())
        return;
    auto& texts = controller.CurrentStep()->texts;
    // Stored without Notify: a rebuild would delete this editor while the user is typing in it.
    // The style change above stays silent in the same way.
    if (index >= 0 && static_cast<size_t>(index) < texts.size())
        texts[static_cast<size_t>(index)].text = textField.getText().toStdString();
}

// ---- TutoStepEditor ----------------------------------------------------------------------------

TutoStepEditor::TutoStepEditor(TutoEditorController& owner)
    : controller(owner)
    , backgroundColour(juce::Colour::fromString("FF27272d"))
{
    nameField.addListener(this);
    presetButton.addListener(this);
    rowsViewport.setViewedComponent(&rowsContainer, false);
    rowsViewport.setScrollBarThickness(5);
    addTextButton.setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF008000));
    addTextButton.setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xFF008000));
    addTextButton.setLookAndFeel(&lookAndFeel);
    addTextButton.addListener(this);
    spellViewport.setViewedComponent(&spellContainer, false);
    spellViewport.setScrollBarThickness(4);
    spellViewport.setScrollBarsShown(true, false);
    for (auto* button : {&componentSelectionButton, &zonesButton})
    {
        button->setClickingTogglesState(true);
        button->setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF00008B));
        button->setLookAndFeel(&lookAndFeel);
        button->addListener(this);
    }
    checkSpellButton.addListener(this);
    for (auto* child : std::initializer_list<juce::Component*>{
             &titleLabel, &nameField, &presetLabel, &presetButton, &rowsViewport, &addTextButton, &spellViewport,
             &spellCaption, &componentSelectionButton, &zonesButton, &checkSpellButton})
        addAndMakeVisible(child);
    for (int i = 0; i < SignalTargetCount; ++i)
    {
        auto button = std::make_unique<juce::TextButton>("Select Component");
        button->setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF006400));
        button->setClickingTogglesState(true);
        button->setLookAndFeel(&lookAndFeel);
        button->addListener(this);
        addAndMakeVisible(*button);
        signalTargetButtons[i] = std::move(button);
        auto box = std::make_unique<juce::ComboBox>();
        box->addItem("SwitchOn", SwitchOn);
        box->addItem("SwitchOff", SwitchOff);
        // The delayed callback finds no component for a target that is not set and returns, so
        // this default creates no signal by itself.
        box->setSelectedId(1, juce::sendNotificationAsync);
        box->addListener(this);
        addChildComponent(*box);
        slotBoxes[i] = std::move(box);
    }
    controller.AddObserver(this);
}

TutoStepEditor::~TutoStepEditor()
{
    // Rows and spell lines are created with new and held only by their containers, which do not
    // delete children on their own. The target buttons and slot boxes belong to the maps.
    DeleteRows();
    DeleteSpellLines();
    for (auto* button : {&addTextButton, &componentSelectionButton, &zonesButton})
        button->setLookAndFeel(nullptr);
    for (auto& [index, button] : signalTargetButtons)
        button->setLookAndFeel(nullptr);
}

void TutoStepEditor::DeleteRows()
{
    rowsContainer.deleteAllChildren();
}

void TutoStepEditor::DeleteSpellLines()
{
    spellContainer.deleteAllChildren();
}

SubstepComponent* TutoStepEditor::Row(int index) const
{
    return dynamic_cast<SubstepComponent*>(rowsContainer.getChildComponent(index));
}

void TutoStepEditor::paint(juce::Graphics& g)
{
    g.fillAll(backgroundColour);
    g.setColour(juce::Colours::white);
}

void TutoStepEditor::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    bottomButtonWidth = w / 6;
    const int b = bottomButtonWidth;
    const int titleWidth =
        static_cast<int>(std::ceil(titleLabel.getFont().getStringWidthFloat(titleLabel.getText()))) + 10;
    titleLabel.setBounds(10, 0, titleWidth, topRowHeight);
    nameField.setBounds(titleWidth + 20, 0, wideControlWidth, topRowHeight);
    presetLabel.setBounds((w - wideControlWidth) / 2, 0, wideControlWidth, topRowHeight);
    presetButton.setBounds(w - wideControlWidth, 0, wideControlWidth, topRowHeight);
    for (int i = 0; i < SignalTargetCount; ++i)
    {
        signalTargetButtons[i]->setBounds(20 + i * (w / 8 + 10), 50, w / 8, 30);
        slotBoxes[i]->setBounds(20 + i * (w / 8 + 10), 80, w / 8, 30);
    }
    const int rowsTop = rowGap + 30 + 80;
    // The rows end 50 above five sixths of the height. For h = 700 the product is cut to 583, so v
    // = 583 - 20 - 30 - 115 = 418 and the rows end at 533. The spell caption then starts at 543
    // and the warnings fill 563 to 660, just above the bottom buttons at 670.
    const int v = -static_cast<int>(static_cast<float>(h) * -0.8333333f) - 2 * margin - bottomButtonHeight - rowsTop;
    rowsViewport.setBounds(20, rowsTop, w - 30, v);
    const int rows = rowsContainer.getNumChildComponents();
    // Each row takes 60 plus a gap of 5, so three rows make the container 195 high; the viewport
    // scrolls what does not fit.
    rowsContainer.setSize(w - 40, (rowHeight + rowGap) * rows);
    for (int k = 0; k < rows; ++k)
        rowsContainer.getChildComponent(k)->setBounds(0, (rowHeight + rowGap) * k, w - 40, rowHeight);
    const int captionWidth =
        static_cast<int>(std::ceil(spellCaption.getFont().getStringWidthFloat(spellCaption.getText())));
    const int spellTop = rowsTop + v + margin;
    spellCaption.setBounds(0, spellTop, captionWidth, 20);
    checkSpellButton.setBounds(captionWidth + 10, spellTop, captionWidth, 20);
    spellViewport.setBounds(0, spellTop + 20, w - 20, h - 20 - 30 - (rowsTop + v) - 20);
    const int lines = spellContainer.getNumChildComponents();
    spellContainer.setSize(w, spellLineHeight * lines);
    for (int j = 0; j < lines; ++j)
        spellContainer.getChildComponent(j)->setBounds(0, spellLineHeight * j, w - 40, spellLineHeight);
    addTextButton.setBounds(0, h - bottomButtonHeight, b, bottomButtonHeight);
    componentSelectionButton.setBounds(w - 2 * b, h - bottomButtonHeight, b, bottomButtonHeight);
    zonesButton.setBounds(w - b, h - bottomButtonHeight, b, bottomButtonHeight);
}

void TutoStepEditor::Refresh()
{
    DeleteRows();
    StepController* step = controller.CurrentStep();
    if (step != nullptr)
    {
        for (size_t k = 0; k < step->texts.size(); ++k)
        {
            // The container holds the row until DeleteRows. The index passed here is what ties the
            // row's edits to texts[k].
            auto* row = new SubstepComponent(static_cast<int>(k), controller);
            row->textField.setText(Tarvel::ToJuceString(step->texts[k].text), true);
            row->styleBox.setSelectedId(step->texts[k].style, juce::sendNotificationAsync);
            row->setSize(getWidth(), rowHeight);
            row->setName("Substep " + juce::String(static_cast<int>(k)));
            rowsContainer.addAndMakeVisible(row);
        }
    }
    resized();
    std::string title = step != nullptr && !controller.steps.empty() ? step->title : std::string();
    // The name field holds one line, so line breaks are taken out of a copy and step->title is not
    // altered here.
    title.erase(std::remove_if(title.begin(), title.end(), [](char c) { return c == '\r' || c == '\n'; }), title.end());
    nameField.setText(Tarvel::ToJuceString(title), true);
    // Positions are shown from 1, so 0 tells that no step is current.
    const int position = controller.HasCurrentStep() ? static_cast<int>(controller.currentStep) + 1 : 0;
    titleLabel.setText("Step " + juce::String(position) + " title ", juce::dontSendNotification);
    presetLabel.setText(step != nullptr && !step->preset.empty()
                            ? "Preload preset: " + Tarvel::ToJuceString(step->preset)
                            : juce::String(),
                        juce::dontSendNotification);
    RefreshSignalTargetButtons();
}

void TutoStepEditor::RefreshSignalTargetButtons()
{
    for (int i = 0; i < SignalTargetCount; ++i)
    {
        auto* component = controller.GetSignalTargetComponent(i);
        if (component != nullptr)
        {
            const auto target = controller.signalTargets.find(i);
            // A component without an entry in signalTargets shows SwitchOn as its slot.
            const int slot = target != controller.signalTargets.end() ? target->second->slot : SwitchOn;
            signalTargetButtons[i]->setButtonText(component->getName());
            slotBoxes[i]->setVisible(true);
            slotBoxes[i]->setSelectedId(slot, juce::sendNotificationAsync);
        }
        else
        {
            signalTargetButtons[i]->setButtonText("Select Component");
            slotBoxes[i]->setVisible(false);
        }
    }
}

void TutoStepEditor::UntoggleSignalTargetButtons()
{
    // Sending no notification matters: a notified toggle counts as a click and would run
    // buttonClicked again, changing the mode.
    for (auto& [index, button] : signalTargetButtons)
        button->setToggleState(false, juce::dontSendNotification);
}

void TutoStepEditor::CommitZones()
{
    // Replaces the step's whole zone list with the selection's. The target and component selection
    // buttons call this too, so leaving zone editing through one of them keeps the zones just as
    // "Save Zones" does.
    if (controller.HasCurrentStep() && controller.zoneSelection != nullptr)
        controller.CurrentStep()->zones = controller.zoneSelection->zones;
    zonesButton.setButtonText("Zones Selection");
    zonesButton.setToggleState(false, juce::dontSendNotification);
}

void TutoStepEditor::buttonClicked(juce::Button* button)
{
    for (auto& [i, targetButton] : signalTargetButtons)
    {
        if (targetButton.get() != button)
            continue;
        // The buttons toggle independently, so the others are released by hand to leave at most
        // one pressed.
        for (auto& [j, other] : signalTargetButtons)
            if (other.get() != button)
                other->setToggleState(false, juce::dontSendNotification);
        // Clicking target 2, then 4, then 4 again enters the mode for 2, stays in it while the
        // index moves to 4, and then leaves it. The comparison needs the old index, so
        // signalTargetIndex is assigned only afterwards.
        if (controller.mode != ModeSignalTarget)
            controller.mode = ModeSignalTarget;
        else if (controller.signalTargetIndex == i)
            controller.mode = ModeNone;
        controller.signalTargetIndex = i;
        controller.ApplyMode();
        componentSelectionButton.setToggleState(false, juce::dontSendNotification);
        CommitZones();
        RefreshSignalTargetButtons();
        return;
    }
    if (button == &addTextButton)
    {
        if (controller.HasCurrentStep())
        {
            controller.CurrentStep()->texts.push_back({"", StyleHeader});
            controller.Notify();
            controller.RefreshSelection();
        }
        Refresh();
    }
    else if (button == &componentSelectionButton)
    {
        controller.mode = controller.mode == ModeComponentSelection ? ModeNone : ModeComponentSelection;
        controller.signalTargetIndex = 0;
        controller.ApplyMode();
        UntoggleSignalTargetButtons();
        RefreshSignalTargetButtons();
        CommitZones();
    }
    else if (button == &presetButton)
    {
        controller.SaveStepPreset();
        Refresh();
    }
    else if (button == &zonesButton)
    {
        controller.mode = controller.mode == ModeZoneEditing ? ModeNone : ModeZoneEditing;
        controller.signalTargetIndex = 0;
        controller.ApplyMode();
        // The click has already flipped the toggle, so true means editing has just begun and false
        // means the zones are to be saved.
        if (zonesButton.getToggleState())
        {
            zonesButton.setButtonText("Save Zones");
            componentSelectionButton.setToggleState(false, juce::dontSendNotification);
            UntoggleSignalTargetButtons();
            RefreshSignalTargetButtons();
        }
        else
        {
            CommitZones();
        }
    }
    else if (button == &checkSpellButton)
    {
        // Warnings from all rows gather in one list, so the previous run's are cleared first. The
        // check reads the fields on screen, one row at a time.
        controller.spellWarnings.clear();
        for (int k = 0; k < RowCount(); ++k)
            if (auto* row = Row(k))
                controller.CheckSpelling(row->textField.getText().toStdString());
        DeleteSpellLines();
        for (const auto& warning : controller.spellWarnings)
        {
            auto* label = new juce::Label({}, Tarvel::ToJuceString(warning));
            label->setFont(juce::Font(16.0f, juce::Font::plain));
            spellContainer.addAndMakeVisible(label);
        }
        // New labels have no bounds yet; the layout pass places them and sizes the container so
        // that it can scroll.
        resized();
        repaint();
    }
}

void TutoStepEditor::comboBoxChanged(juce::ComboBox* box)
{
    for (auto& [i, slotBox] : slotBoxes)
    {
        if (slotBox.get() != box)
            continue;
        // The notification comes late, so the target may have been cleared since the box was set.
        auto* component = controller.GetSignalTargetComponent(i);
        if (component == nullptr)
            return;
        if (box->getSelectedId() != 0 && box->getText().isNotEmpty())
        {
            const std::string name = component->getName().toStdString();
            // Signals are keyed by component name. The old entry goes first so that a new choice
            // replaces it; a slot name that is not recognised therefore leaves the component
            // without a signal in this step.
            if (controller.HasCurrentStep())
                controller.CurrentStep()->signals.erase(name);
            if (const auto slot = StepTables::SlotFromName(box->getText().toStdString()))
                controller.SetSignalSlot(name, *slot);
        }
        return;
    }
}

void TutoStepEditor::textEditorTextChanged(juce::TextEditor& editor)
{
    if (&editor != &nameField)
        return;
    if (!IsAllowedName(nameField.getText()))
    {
        // The message replaces everything typed, while the step keeps its last accepted title. The
        // false suppresses the change notification, so the message is not itself handled as a
        // name.
        nameField.setText("Wrong character in step name !", false);
        return;
    }
    if (StepController* step = controller.CurrentStep())
    {
        // The list entry and the XML attribute are updated together to keep them equal. There is
        // no Notify, since Refresh would reset this field during typing, so the step list shows
        // the new title only after its next rebuild.
        step->title = nameField.getText().toStdString();
        WriteTitleAttribute(controller, *step);
    }
}

} // namespace Tarvel::JuceTarvelLib::TutoEditor
