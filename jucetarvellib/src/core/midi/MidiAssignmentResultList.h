#pragma once

// The table of the current MIDI configuration's bindings ("midiassignmentresultlist"): one row
// per bound controller slot with its channel, CC number, parameter and range, the channel, CC
// and range edited in place by small widgets over the cells, a right-click menu (absolute or
// relative, delete, change parameter) and Ctrl+A / Delete keys. In controller-edit mode it
// shows the fallback configuration's editable entries and edits only their range. Every edit
// goes through the assignment manager; the rows follow the manager as its listener. Its header
// is "midiassignmentresultlistheader".
//
// Thread: the message thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <rapidxml.hpp>

#include "core/binding/IViewControlled.h"
#include "core/midi/MidiConfigManager.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/lists/ResultList.h"
#include "core/lists/ResultListHeader.h"
#include "core/widgets/sliders/IUncontrolledSlider.h"
#include "core/widgets/textbox/TextBox.h"

namespace Tarvel::JuceTarvelLib
{

class IMidiAssignmentManager;
class MidiAssignmentResultList;

// Shows a menu at a component and answers the chosen item id (0 when dismissed).
using MidiMenuRunner = std::function<int(const juce::PopupMenu& menu, juce::Component* target)>;
// The modal menu of the desktop.
int ShowMidiMenu(const juce::PopupMenu& menu, juce::Component* target);

// What a row widget edits: one controller slot of the configuration the list shows.
struct MidiSlotEditor
{
    MidiConfigManager* manager = nullptr;
    int32_t cc = -1;
    int32_t channel = -1;
    bool busy = false; // set while the widget itself changes the binding
    bool editMode = false;

    // The binding moved from (cc, channel) to (newCc, newChannel), clearing the parameter that
    // held the target slot first.
    void MoveBinding(int32_t newCc, int32_t newChannel);
    // The slot's current range.
    std::pair<float, float> Range() const;
};

class MidiAssignementChannel : public DeclarativeUI::SmartComponent, public MidiSlotEditor
{
public:
    MidiAssignementChannel(const std::string& name, MidiConfigManager* manager, int32_t cc, int32_t channel,
                           bool editMode);
    void mouseUp(const juce::MouseEvent& e) override;
    void PaintDrawables(juce::Graphics& g) override;
    // The channel menu "1" to "16".
    static juce::PopupMenu BuildMenu();
    void ChangeChannel(int32_t channel);

    juce::Colour backgroundColour{0x16FFFFFFu};
    MidiMenuRunner runMenu = &ShowMidiMenu;
};

class MidiAssignementCC : public TextBox, public MidiSlotEditor
{
public:
    MidiAssignementCC(const std::string& name, MidiConfigManager* manager, int32_t cc, int32_t channel, bool editMode);
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void focusGained(FocusChangeType cause) override;
    void focusOfChildComponentChanged(FocusChangeType cause) override;
    // Leading digits, 0 when none, kept to 0..127.
    static int32_t ParseCC(const std::string& text);
    void ChangeCC(int32_t cc);
    // Whether the box is still as it was made for its slot: never focused, never edited,
    // showing the slot's number. Only such a box may stand in for a new one.
    bool IsAsMade() const;

private:
    void Accept();
    std::string m_lastText;
    bool m_touched = false;
};

class MidiMinMaxSlider : public IUncontrolledSlider, public MidiSlotEditor
{
public:
    MidiMinMaxSlider(const std::string& name, MidiConfigManager* manager, int32_t cc, int32_t channel, bool editMode,
                     IParameterController* controller, int end);
    float GetValue() const override { return m_value; }
    // A drag's value: stored as a step of 1/127 at the edited end of the slot's range.
    void SetValue(float value) override;
    void Refresh();
    void PaintDrawables(juce::Graphics& g) override;
    std::string GetText() const override;
    int GetEnd() const { return m_end; }
    void SetController(IParameterController* controller) { m_controller = controller; }

    juce::Colour textColour{0xFFFFFFFFu};
    float fontHeight = 10.0f;

private:
    IParameterController* m_controller;
    int m_end; // 0 minimum, 1 maximum
    float m_value = 0.0f;
};

struct MidiAssignmentRow
{
    std::unique_ptr<IParameterController> controller;
    int32_t paramId = -1;
    int32_t channel = -1;
    int32_t cc = -1;
    float min = -1.0f;
    float max = -1.0f;
    bool unassigned = false;
    std::unique_ptr<MidiMinMaxSlider> minSlider;
    std::unique_ptr<MidiMinMaxSlider> maxSlider;
    std::unique_ptr<MidiAssignementChannel> channelSelector;
    std::unique_ptr<MidiAssignementCC> ccEditor;
};

std::string CellText(const MidiAssignmentRow& row, int column);

// The list's own attributes.
struct MidiAssignmentListAttributes
{
    int32_t sliderMargin = 0;
    juce::Colour sliderEmptyColour;
    juce::Colour sliderFillColour;
    juce::Colour sliderBorderColour;
    juce::Colour sliderTextColour;
    float sliderBackgroundTransparency = 0.0f;
    float sliderBorderThickness = 0.0f;
    bool controllerEditMode = false;

    // Errors are Tarvel::CException.
    static MidiAssignmentListAttributes Read(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context);
};

class MidiAssignmentResultList : public ResultList,
                                 public SRows<MidiAssignmentRow>,
                                 public DeclarativeUI::IViewControlled,
                                 public MidiConfigManager::IListener,
                                 public DeclarativeUI::ISmartComponentListener,
                                 public IPresetManager::IListener
{
public:
    enum
    {
        kReplaceTimer = 2
    };

    MidiAssignmentResultList(const std::string& name, const ResultListStyle& style, IPresetManager* presets,
                             MidiConfigManager* manager, IMidiAssignmentManager* learn,
                             DeclarativeUI::IParameterControllerGenerator* generator,
                             const MidiAssignmentListAttributes& attributes);
    ~MidiAssignmentResultList() override;

    // The five columns of the list and of its header.
    static std::vector<ResultListColumn> Columns();

    void mouseUp(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void InitAfterAllGUILoaded() override;
    void UpdateChildrenLayout() override;
    void NotifyVisibilityChanged(bool showing) override;
    void HandleRowClick(int clickType, int row, int x, const juce::ModifierKeys& mods) override;
    void timerCallback(int timerId) override;
    void RowsChanged() override;
    void UpdateViewFromModel(int32_t) override {}

    // MidiConfigManager::IListener
    void OnMidiConfigChanged() override;
    void OnMidiLearnParamSelected(int32_t paramId, bool fallback) override;
    void OnMidiAssignmentChanged(int32_t paramId, int32_t cc, int32_t channel, float min, float max,
                                 bool fallback) override;
    void OnMidiRangeChanged(int32_t cc, int32_t channel, float min, float max, bool fallback) override;
    void OnMidiRelativeChanged(int32_t, bool) override {}
    void OnMidiReserved() override {}
    void OnFallbackMidiConfigChanged() override;

    // ISmartComponentListener: the "Midi Assign From List" button.
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    // IPresetManager::IListener
    void PresetManagerChanged() override {}
    void CurrentPresetChanged() override;

    // The right-click menu of a row, as shown.
    juce::PopupMenu BuildRowMenu(int row) const;
    // The parameters a binding may take, with the ids of the items (item n is ids[n - 1]).
    juce::PopupMenu BuildParameterMenu(std::vector<int32_t>& ids) const;
    // The parameter menu shown; none when dismissed.
    std::optional<int32_t> ChooseParameter(juce::Component* target);
    void DeleteSelectedRows();
    bool IsControllerEditMode() const { return m_attributes.controllerEditMode; }
    const MidiAssignmentListAttributes& GetAttributes() const { return m_attributes; }

    MidiMenuRunner runMenu = &ShowMidiMenu;
    // The build context the "Midi Assign From List" button is found in (not owned).
    DeclarativeUI::SShared* context = nullptr;

private:
    struct Replacement
    {
        int row = -1;
        std::unique_ptr<IParameterController> controller;
        int32_t channel = -1;
        int32_t cc = -1;
    };

    std::unique_ptr<IParameterController> MakeController(int32_t paramId) const;
    MidiAssignmentRow MakeAssignedRow(std::unique_ptr<IParameterController> controller, int32_t channel, int32_t cc);
    // Whether a row's widgets are idle and as made, so that the row may stay over a rebuild
    // that finds its binding again.
    static bool CanKeepRow(const MidiAssignmentRow& row);
    // Brings a kept row to what MakeAssignedRow makes for its slot.
    void RefreshKeptRow(MidiAssignmentRow& row, std::unique_ptr<IParameterController> controller);
    // The settings MakeAssignedRow and RefreshKeptRow give a row's widgets.
    void ApplyRowWidgetSettings(MidiAssignmentRow& row);
    void PlaceRowWidgets(MidiAssignmentRow& row, int rowIndex);
    juce::Rectangle<int> CellBounds(int column, int rowIndex) const;
    void RebuildRows();
    void RemoveRowsWithoutController(bool keepUnassigned);
    void RunRowMenu(int row);
    void ChangeParameter(int row);

    IPresetManager* m_presets;
    MidiConfigManager* m_manager;
    IMidiAssignmentManager* m_learn;
    DeclarativeUI::SmartComponent* m_assignButton = nullptr;
    DeclarativeUI::IParameterControllerGenerator* m_generator;
    MidiAssignmentListAttributes m_attributes;
    Replacement m_replacement;
    bool m_handlingRowClick = false;
    bool m_keepSelectionOnRightClick = false;
};

class MidiAssignmentResultListHeader : public ResultListHeader
{
public:
    MidiAssignmentResultListHeader(const std::string& name, const ResultListStyle& style);
};

} // namespace Tarvel::JuceTarvelLib
