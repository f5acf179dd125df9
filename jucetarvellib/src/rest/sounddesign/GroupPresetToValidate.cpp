/*
 * Shows the findings of one validation code as a collapsible list and passes repairs and preset
 * openings on to SoundDesignerModeController. The group is its ListBox's model: the list asks it
 * for row components, and each row keeps a copy of its entry plus a raw pointer back to the group.
 * Clicks travel from the label or button in a row to the group, and from there to the controller.
 * A repair can end with the page being rebuilt and the group deleted, so the handlers that start
 * one work on local copies. Rows therefore must not outlive the group, which is why its destructor
 * detaches the model first.
 */
#include "rest/sounddesign/GroupPresetToValidate.h"
#include "JuceText.h"

#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/presets/taxonomy/ValidationMessages.h"
#include "rest/sounddesign/BottomInfoBar.h"
#include "rest/sounddesign/TabPresetValidator.h"

#include <exception>

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

// The label covers the whole row and receives the clicks the list would otherwise handle, so the
// selection is passed on by hand. The first press of a double click selects the row and the
// second, with a click count of 2, opens the preset; a third press reports 3 and does not open it
// again.
void CustomLabelListener::mouseDown(const juce::MouseEvent& event)
{
    if (group == nullptr)
        return;
    group->GetList().selectRowsBasedOnModifierKeys(row, event.mods, false);
    if (event.getNumberOfClicks() == 2)
        group->OpenPreset(presetPath);
}

LinePresetToValidate::LinePresetToValidate(const SoundDesignerModeController::ReportEntry& shown,
                                           GroupPresetToValidate* owner, bool canFix, int row)
    : entry(shown)
    , group(owner)
    , fixable(canFix)
{
    label.setEditable(false);
    label.group = group;
    label.row = row;
    label.presetPath = entry.displayPath;
    label.setText(Tarvel::ToJuceString(entry.text), juce::dontSendNotification);
    label.setColour(juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible(label);
    // Without a repair the button gets neither listener nor parent, so it stays hidden. Its
    // colours and look are set either way, and the destructor can reset the look without a test.
    if (fixable)
    {
        fixButton.setButtonText("Fix");
        fixButton.addListener(this);
        addAndMakeVisible(fixButton);
    }
    fixButton.setColour(juce::TextButton::buttonColourId, juce::Colour(0xff47464d));
    fixButton.setColour(juce::TextButton::textColourOffId, juce::Colours::white);
    fixButton.setLookAndFeel(&look);
}

LinePresetToValidate::~LinePresetToValidate()
{
    // The button holds only a pointer to look, so it is detached before the members go, whatever
    // order they are declared in.
    fixButton.setLookAndFeel(nullptr);
}

// Only what depends on the entry changes here. The group pointer and the fixable flag stay,
// because a row is reused within one group and both are the same for all its rows.
void LinePresetToValidate::SetEntry(const SoundDesignerModeController::ReportEntry& shown, int row)
{
    entry = shown;
    label.setText(Tarvel::ToJuceString(entry.text), juce::dontSendNotification);
    label.row = row;
    label.presetPath = entry.displayPath;
}

void LinePresetToValidate::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The label takes the full width and the button, added after it, lies on top of its right end.
    // With a height of 24 the button starts at 1 and is 21 high.
    label.setBounds(0, 0, w, h);
    if (fixable)
        fixButton.setBounds(w - static_cast<int>(fixButtonWidth), h / 16, static_cast<int>(fixButtonWidth), h - h / 8);
}

void LinePresetToValidate::buttonClicked(juce::Button* button)
{
    // Passes a reference to this row's own member; FixEntry makes its copy before it starts the
    // repair that may delete the row.
    if (button == &fixButton)
        group->FixEntry(entry);
}

// Builds header and list, then picks the starting height. The width stays what the component
// already has, so whoever lays out the page has to set it.
GroupPresetToValidate::GroupPresetToValidate(int entryCode,
                                             const std::vector<SoundDesignerModeController::ReportEntry>& shown,
                                             bool fixCandidate, SoundDesignerModeController* owner, float, float height,
                                             TabPresetValidator* page)
    : tab(page)
    , fixable(false)
    , controller(owner)
    , entries(shown)
    , list({}, this)
    , listBackground(juce::Colour::fromString("FF27272d"))
    , code(entryCode)
{
    const std::string help = PresetTaxonomy::GetValidationFix(entryCode);
    if (!help.empty())
        helpText = "[HELP] " + help;
    // The order matters: the manager is tested for null before it is asked, and it is asked only
    // for codes that are candidates. The rows take their "Fix" button from the same flag.
    fixable = fixCandidate && controller->presetManager != nullptr && controller->presetManager->IsFixAllowed();
    const std::string message = PresetTaxonomy::GetValidationMessage(entryCode);
    if (fixable && !entries.empty())
    {
        fixAllButton.addListener(this);
        // Makes the button's enter and exit events reach mouseEnter and mouseExit of the group,
        // which show and hide the help text.
        fixAllButton.addMouseListener(this, false);
        fixAllButton.setName(Tarvel::ToJuceString(message));
        fixAllButton.setButtonText("Fix All");
        fixAllButton.setColour(juce::TextButton::buttonColourId, juce::Colour(0xff008000));
        fixAllButton.setColour(juce::TextButton::textColourOffId, juce::Colours::white);
        fixAllButton.setLookAndFeel(&look);
        addAndMakeVisible(fixAllButton);
    }
    expandToggle.setLookAndFeel(&look);
    expandToggle.addListener(this);
    addAndMakeVisible(expandToggle);
    title.setFont(juce::Font(20.0f, juce::Font::plain));
    title.setColour(juce::Label::textColourId, juce::Colours::white);
    title.setText(Tarvel::ToJuceString((message + " (" + std::to_string(entries.size()) + ") ")),
                  juce::dontSendNotification);
    addAndMakeVisible(title);
    addAndMakeVisible(list);
    list.setColour(juce::ListBox::outlineColourId, juce::Colour(0xff808080));
    list.setColour(juce::ListBox::backgroundColourId, listBackground);
    list.setOutlineThickness(1);
    list.setMultipleSelectionEnabled(false);
    list.setRowHeight(juce::jmax(1, rowHeight));
    list.getViewport()->setScrollBarThickness(10);
    const int rows = static_cast<int>(entries.size()) * rowHeight;
    // Short lists get their full height, long ones half of the given height and a scroll bar. With
    // a height of 600, 4 entries need 100 and give 100 + 20 + 5 = 125; 40 entries need 1000 and
    // give 5 + 300 = 305.
    const int first = static_cast<float>(rows) >= height ? bottomMargin + static_cast<int>(height * 0.5f)
                                                         : rows + headerHeight + bottomMargin;
    setSize(getWidth(), first);
}

GroupPresetToValidate::~GroupPresetToValidate()
{
    // The rows go with the list's model.
    list.setModel(nullptr);
    // Does nothing when the button was not set up in the constructor, so no test of fixable is
    // needed.
    fixAllButton.removeMouseListener(this);
    fixAllButton.setLookAndFeel(nullptr);
    expandToggle.setLookAndFeel(nullptr);
}

void GroupPresetToValidate::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    expandToggle.setBounds(0, 4, indent, indent);
    fixAllButton.setBounds(w - fixAllWidth, 0, fixAllWidth, headerHeight);
    title.setBounds(indent, 0, w - 80, headerHeight);
    const int rows = static_cast<int>(entries.size()) * rowHeight;
    // The 2 extra pixels hold the outline of 1 at top and bottom, so a list that fits does not
    // scroll. With 4 entries and a height of 125, 100 is less than 105 and the list becomes 102
    // high.
    list.setBounds(indent, headerHeight, w - indent, rows < h - headerHeight ? rows + 2 : h - headerHeight);
}

int GroupPresetToValidate::getNumRows()
{
    return static_cast<int>(entries.size());
}

// Paints just the background; the text belongs to the row component above it, whose label turns
// black on the white selection.
void GroupPresetToValidate::paintListBoxItem(int, juce::Graphics& g, int, int, bool selected)
{
    if (selected)
        g.fillAll(juce::Colours::white);
}

// The list hands over ownership of the existing component and takes ownership of the one returned.
// Whatever is not returned must be deleted here, or it leaks.
juce::Component* GroupPresetToValidate::refreshComponentForRow(int row, bool selected, juce::Component* existing)
{
    if (row < 0 || row >= static_cast<int>(entries.size()))
    {
        delete existing;
        return nullptr;
    }
    // The cast gives null both for a missing component and for one of another type; deleting null
    // is harmless, so one branch serves both.
    auto* line = dynamic_cast<LinePresetToValidate*>(existing);
    if (line != nullptr)
        line->SetEntry(entries[static_cast<size_t>(row)], row);
    else
    {
        delete existing;
        line = new LinePresetToValidate(entries[static_cast<size_t>(row)], this, fixable, row);
    }
    line->GetLabel().setColour(juce::Label::textColourId, selected ? juce::Colours::black : juce::Colours::white);
    // Runs on every refresh of a selected row, not just when the selection changes, so the tab's
    // handler must cope with repeated calls.
    if (selected && tab != nullptr)
        tab->DeselectOtherGroups(this);
    return line;
}

void GroupPresetToValidate::buttonClicked(juce::Button* button)
{
    if (button == &expandToggle)
    {
        // The height is remembered only while the list is open. Saving it when collapsed would
        // store the header height, and the group could not open again to its former size.
        if (list.isVisible())
            expandedHeight = getHeight();
        list.setVisible(!list.isVisible());
        setSize(getWidth(), list.isVisible() ? expandedHeight : headerHeight);
        if (onLayout)
            onLayout();
        repaint();
        return;
    }
    if (button == &fixAllButton)
    {
        // The controller's notification rebuilds the page, which deletes this group: only
        // locals are used from here on.
        SoundDesignerModeController* owner = controller;
        const std::vector<SoundDesignerModeController::ReportEntry> copies = entries;
        (void)owner->FixPresets(copies);
    }
}

// The controller pointer is taken into a local first, because this group may be gone once
// FixPreset has run, and the catch block still needs it.
void GroupPresetToValidate::FixEntry(const SoundDesignerModeController::ReportEntry& shown)
{
    SoundDesignerModeController* owner = controller;
    // A repair must not race a worker's task over the same presets.
    if (owner->RefuseWhileBusy())
        return;
    SoundDesignerModeController::ReportEntry entry = shown;
    try
    {
        // A finding the code cannot repair stays, its preset untouched.
        if (!owner->FixPresetData(entry))
        {
            owner->SetStatus(0, "Not fixed: " + shown.preset->mId.mName);
            owner->RefreshInfoBar();
            return;
        }
        (void)owner->FixPreset(entry, true);
    }
    catch (const std::exception& error)
    {
        owner->ShowFailure(error);
    }
}

void GroupPresetToValidate::OpenPreset(const std::string& path)
{
    try
    {
        // Thrown and caught in the same method, so a missing manager and a failed load are both
        // reported through ShowFailure.
        if (controller->presetManager == nullptr)
            throw std::runtime_error("The preset Browser Controller hasn't been created yet");
        controller->presetManager->GetPresetBrowserController().LoadPresetFile(false, 0, path, 3, false);
    }
    catch (const std::exception& error)
    {
        controller->ShowFailure(error);
    }
}

void GroupPresetToValidate::HoverFixAll(bool entered)
{
    BottomInfoBar* bar = controller->infoBar;
    if (helpText.empty() || bar == nullptr)
        return;
    if (entered)
        bar->ShowHelp(helpText);
    else
        bar->HideHelp();
}

void GroupPresetToValidate::mouseEnter(const juce::MouseEvent& event)
{
    // A component also gets mouse events of its own, so the source is checked; entering the header
    // elsewhere must not show the help.
    if (event.eventComponent == &fixAllButton)
        HoverFixAll(true);
}

void GroupPresetToValidate::mouseExit(const juce::MouseEvent& event)
{
    if (event.eventComponent == &fixAllButton)
        HoverFixAll(false);
}

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager
