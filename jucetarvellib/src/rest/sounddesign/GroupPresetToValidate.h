#pragma once

// One code of a validation report on the "Validation" page: a header (expand toggle, the
// code's message with the number of entries, "Fix All" where the code can be repaired) above a
// list with one row per entry ("Fix" where repairable). Clicking a row's text selects it,
// double-clicking opens the preset in the preset browser; hovering "Fix All" shows the code's
// help text in the information bar. Message thread only.

#include "rest/sounddesign/SDLookAndFeel.h"
#include "rest/sounddesign/SoundDesignerModeController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

class GroupPresetToValidate;
class TabPresetValidator;

class CustomLabelListener : public juce::Label
{
public:
    void mouseDown(const juce::MouseEvent& event) override;

    GroupPresetToValidate* group = nullptr;
    int row = 0;
    std::string presetPath;
};

class LinePresetToValidate : public juce::Component, public juce::Button::Listener
{
public:
    LinePresetToValidate(const SoundDesignerModeController::ReportEntry& entry, GroupPresetToValidate* group,
                         bool fixable, int row);
    ~LinePresetToValidate() override;

    void resized() override;
    void buttonClicked(juce::Button* button) override;
    // Takes another entry when the list reuses the row.
    void SetEntry(const SoundDesignerModeController::ReportEntry& entry, int row);

    CustomLabelListener& GetLabel() { return label; }
    juce::TextButton& GetFixButton() { return fixButton; }
    const SoundDesignerModeController::ReportEntry& GetEntry() const { return entry; }

private:
    SDLookAndFeel look;
    SoundDesignerModeController::ReportEntry entry;
    GroupPresetToValidate* group;
    bool fixable;
    CustomLabelListener label;
    juce::TextButton fixButton;
    float fixButtonWidth = 30.0f;
};

class GroupPresetToValidate : public juce::Component, public juce::ListBoxModel, public juce::Button::Listener
{
public:
    GroupPresetToValidate(int code, const std::vector<SoundDesignerModeController::ReportEntry>& entries,
                          bool fixCandidate, SoundDesignerModeController* controller, float width, float height,
                          TabPresetValidator* tab);
    ~GroupPresetToValidate() override;

    void resized() override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    juce::Component* refreshComponentForRow(int row, bool selected, juce::Component* existing) override;
    void buttonClicked(juce::Button* button) override;

    // The help text of the code shown (entered) or taken back; only with a help text and a bar.
    void HoverFixAll(bool entered);
    // A row's "Fix": the entry repaired and stored; the page is rebuilt by the controller.
    void FixEntry(const SoundDesignerModeController::ReportEntry& entry);
    // Double click on a row: the preset opened by the preset browser.
    void OpenPreset(const std::string& path);

    std::function<void()> onLayout;

    juce::ListBox& GetList() { return list; }
    juce::ToggleButton& GetExpandToggle() { return expandToggle; }
    juce::TextButton& GetFixAllButton() { return fixAllButton; }
    juce::Label& GetTitle() { return title; }
    int GetCode() const { return code; }
    bool IsFixable() const { return fixable; }
    const std::string& GetHelpText() const { return helpText; }
    TabPresetValidator* GetTab() const { return tab; }

private:
    SDLookAndFeel look;
    TabPresetValidator* tab;
    bool fixable;
    SoundDesignerModeController* controller;
    std::vector<SoundDesignerModeController::ReportEntry> entries;
    juce::ListBox list;
    int fixAllWidth = 40;
    int headerHeight = 20;
    int bottomMargin = 5;
    int expandedHeight = 0;
    int rowHeight = 25;
    int indent = 12;
    juce::ToggleButton expandToggle;
    juce::TextButton fixAllButton;
    juce::Label title;
    std::string helpText;
    juce::Colour listBackground;
    int code;
};

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager
