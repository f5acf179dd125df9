/*
 * Shows the CC bindings of one MIDI configuration as rows with live widgets: the current
 * configuration, or the fallback one in controller edit mode. A widget does not change its row; it
 * writes to the manager, whose notices come back to the list and update the rows. Because such a
 * notice can arrive while the widget's own handler is still running, a row that must be replaced
 * is noted in m_replacement and swapped by a timer. A parameter chosen for MIDI learn that has no
 * binding gets a pending row without a slot until an assignment arrives.
 */
#include "core/midi/MidiAssignmentResultList.h"
#include "JuceText.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "CException.h"
#include "CLog.h"
#include "core/binding/IParameterController.h"
#include "core/binding/IParameterControllerGenerator.h"
#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "core/widgets/windows/ModalMenu.h"
#include "language/description/XMLUtils.h"
#include "math/mapping/ValueFormatting.h"
#include "core/midi/BasicMidiAssignmentManager.h"
#include "core/widgets/buttons/Button.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// The column order is shared by Columns, CellText, CellBounds and the header; a new column has to
// be added to each of them.
constexpr int kColumns = 5;
constexpr int kChannels = 16;
// Equals the controllers per channel of MidiAssignmentConfig, and is the stride of the lookup
// table in RebuildRows.
constexpr int kControllers = 130;
// White with alpha 0x16, 22 of 255 or about 9 percent, so what the list paints beneath a widget
// shows through.
const juce::Colour kWidgetBackground{0x16FFFFFFu};

// Ids are printed unsigned, so widget names carry no minus sign: -1 becomes 4294967295.
std::string IdText(int32_t paramId)
{
    return std::to_string(static_cast<uint32_t>(paramId));
}
} // namespace

int ShowMidiMenu(const juce::PopupMenu& menu, juce::Component* target)
{
    return ShowMenuModally(menu, target, 200);
}

// ---- Row widgets -----------------------------------------------------------------------------

std::pair<float, float> MidiSlotEditor::Range() const
{
    if (editMode)
    {
        const MidiAssignmentConfig& config = manager->GetCurrentMidiConfig(true);
        // The negative test comes first, since the casts would turn -1 into a huge controller or
        // channel number. A slot without a binding shows the full range.
        if (cc < 0 || channel < 0 || !config.IsCCAssigned(static_cast<uint32_t>(cc), static_cast<uint32_t>(channel)))
            return {0.0f, 1.0f};
        return {config.GetCCMin(static_cast<uint32_t>(cc), static_cast<uint32_t>(channel)),
                config.GetCCMax(static_cast<uint32_t>(cc), static_cast<uint32_t>(channel))};
    }
    const MidiAssignmentInfo info = manager->GetMidiAssignmentInfo(cc, channel, false);
    return {info.min, info.max};
}

// Moves the binding to another slot and frees whatever parameter held that slot. With parameter 5
// on CC 7 and parameter 9 on CC 10, a move to CC 10 reads 5, its range and 9 first, then frees 9,
// frees 5, binds 5 to CC 10 and writes the range back. The arguments are copies, so they survive
// the listener setting the widget's own cc to -1 on the way.
void MidiSlotEditor::MoveBinding(int32_t newCc, int32_t newChannel)
{
    if (newCc == cc && newChannel == channel)
        return;
    // Everything is read before the first manager call, because releasing the slot loses the
    // binding's parameter and range.
    int32_t moved = -1;
    float min = 0.0f;
    float max = 1.0f;
    int32_t target = -1;
    if (editMode)
    {
        const MidiAssignmentConfig& config = manager->GetCurrentMidiConfig(true);
        const auto c = static_cast<uint32_t>(cc);
        const auto h = static_cast<uint32_t>(channel);
        if (config.IsCCAssigned(c, h))
        {
            moved = config.GetCCParam(c, h);
            min = config.GetCCMin(c, h);
            max = config.GetCCMax(c, h);
        }
        const auto tc = static_cast<uint32_t>(newCc);
        const auto th = static_cast<uint32_t>(newChannel);
        if (config.IsCCAssigned(tc, th))
            target = config.GetCCParam(tc, th);
    }
    else
    {
        const MidiAssignmentInfo info = manager->GetMidiAssignmentInfo(cc, channel, false);
        if (info.assigned)
        {
            moved = info.paramId;
            min = info.min;
            max = info.max;
        }
        const MidiAssignmentInfo onTarget = manager->GetMidiAssignmentInfo(newCc, newChannel, false);
        if (onTarget.assigned)
            target = onTarget.paramId;
    }
    // While this is set, OnMidiAssignmentChanged leaves the row's channel selector and CC box
    // alive; without it the release below could destroy the widget whose handler is running.
    busy = true;
    if (target != -1)
        manager->SetMIDICCAssigned(target, -1, -1, editMode);
    manager->SetMIDICCAssigned(moved, -1, -1, editMode);
    manager->SetMIDICCAssigned(moved, newCc, newChannel, editMode);
    // Must follow the assignment, as assigning a CC resets its range to 0 to 127.
    manager->SetMIDICCRange(min, max, newCc, newChannel, editMode);
    // Set after the notices, one of which may have put -1 in cc. From then on a second request for
    // the same slot ends at the first test.
    cc = newCc;
    channel = newChannel;
    busy = false;
}

MidiAssignementChannel::MidiAssignementChannel(const std::string& name, MidiConfigManager* configManager,
                                               int32_t slotCc, int32_t slotChannel, bool fallback)
    : SmartComponent(name)
{
    manager = configManager;
    cc = slotCc;
    channel = slotChannel;
    editMode = fallback;
}

// Item ids run from 1 to 16 because JUCE menus report 0 when dismissed; mouseUp subtracts 1 to get
// the stored channel.
juce::PopupMenu MidiAssignementChannel::BuildMenu()
{
    juce::PopupMenu menu;
    for (int i = 1; i <= kChannels; ++i)
        menu.addItem(i, juce::String(i));
    return menu;
}

void MidiAssignementChannel::mouseUp(const juce::MouseEvent&)
{
    if (!isEnabled() || (getParentComponent() != nullptr && !getParentComponent()->isEnabled()))
        return;
    // Without a menu runner the result is 0, the same as a dismissed menu, and nothing changes.
    const int chosen = runMenu ? runMenu(BuildMenu(), this) : 0;
    if (chosen >= 1 && chosen <= kChannels)
        ChangeChannel(chosen - 1);
}

void MidiAssignementChannel::ChangeChannel(int32_t newChannel)
{
    MoveBinding(cc, newChannel);
}

void MidiAssignementChannel::PaintDrawables(juce::Graphics& g)
{
    // Paints the background alone. The channel number under it is drawn by the list from column 0
    // of CellText and shows through the translucent fill.
    g.fillAll(backgroundColour);
}

MidiAssignementCC::MidiAssignementCC(const std::string& name, MidiConfigManager* configManager, int32_t slotCc,
                                     int32_t slotChannel, bool fallback)
    : TextBox(name, TextBoxAttribute{})
{
    manager = configManager;
    cc = slotCc;
    channel = slotChannel;
    editMode = fallback;
    // The last accepted text: Escape restores it, and IsAsMade compares it with the slot number.
    m_lastText = std::to_string(slotCc);
    SetInputRestrictions(0, "0123456789");
    SetText(m_lastText);
}

// Reads leading digits and stops at the first other character, so "12a" gives 12 and an empty text
// gives 0. Capping at 1000 in each round keeps a long number from overflowing without changing the
// result: "300" and "99999" both end at 127. Controllers 128 and 129, which the tables can hold,
// cannot be typed.
int32_t MidiAssignementCC::ParseCC(const std::string& text)
{
    int64_t value = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
            break;
        value = std::min<int64_t>(value * 10 + (c - '0'), 1000);
    }
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, 127));
}

// Keeps the text as typed and not the number read from it. Return and a later loss of focus may
// both lead here; the second time the number equals cc and MoveBinding returns at once.
void MidiAssignementCC::Accept()
{
    m_lastText = GetEditor().getText().toStdString();
    ChangeCC(ParseCC(m_lastText));
}

void MidiAssignementCC::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    TextBox::textEditorReturnKeyPressed(editor);
    Accept();
}

void MidiAssignementCC::textEditorFocusLost(juce::TextEditor& editor)
{
    TextBox::textEditorFocusLost(editor);
    Accept();
}

// Once touched by typing or by focus, the box no longer counts as unchanged, and RebuildRows makes
// a new row instead of reusing this one.
void MidiAssignementCC::textEditorTextChanged(juce::TextEditor& editor)
{
    m_touched = true;
    TextBox::textEditorTextChanged(editor);
}

void MidiAssignementCC::focusGained(FocusChangeType cause)
{
    m_touched = true;
    TextBox::focusGained(cause);
}

void MidiAssignementCC::focusOfChildComponentChanged(FocusChangeType cause)
{
    m_touched = true;
    TextBox::focusOfChildComponentChanged(cause);
}

// True while the box still shows the plain slot number and the user has not been in it. The stored
// text, the box and the inner editor are compared separately, as text being typed may have reached
// one and not the others.
bool MidiAssignementCC::IsAsMade() const
{
    const std::string number = std::to_string(cc);
    return !m_touched && !IsCurrentlyEditing() && m_lastText == number && GetText() == number &&
           GetEditor().getText() == juce::String(number);
}

// The text is put back after the base handler has run; the binding is not touched, since Accept is
// not called.
void MidiAssignementCC::textEditorEscapeKeyPressed(juce::TextEditor& editor)
{
    TextBox::textEditorEscapeKeyPressed(editor);
    SetText(m_lastText);
}

void MidiAssignementCC::ChangeCC(int32_t newCc)
{
    MoveBinding(newCc, channel);
}

// End 0 edits the lower limit and any other value the upper one. Refresh comes last because Range
// needs the manager, the slot and the mode set. The controller pointer is borrowed: the row owns
// the controller.
MidiMinMaxSlider::MidiMinMaxSlider(const std::string& name, MidiConfigManager* configManager, int32_t slotCc,
                                   int32_t slotChannel, bool fallback, IParameterController* controller, int end)
    : IUncontrolledSlider(name)
    , m_controller(controller)
    , m_end(end)
{
    manager = configManager;
    cc = slotCc;
    channel = slotChannel;
    editMode = fallback;
    mColour = juce::Colour(0x00FFFFFFu);
    Refresh();
}

void MidiMinMaxSlider::SetValue(float value)
{
    auto [min, max] = Range();
    // Snaps to the steps a CC range is stored in: 0.5 gives 63.5, rounds to 64 and becomes about
    // 0.504. The slider thus shows the value that the configuration will hold. For values from 0
    // to 1 the step lies between 0 and 127 and the mask changes nothing.
    const auto step = static_cast<int64_t>(std::round(static_cast<double>(value) * 127.0)) & 0xFF;
    const float stored = static_cast<float>(step) / 127.0f;
    (m_end == 0 ? min : max) = stored;
    // The manager takes both ends at once, so the end that was not dragged goes back as Range read
    // it.
    manager->SetMIDICCRange(min, max, cc, channel, editMode);
    m_value = stored;
    repaint();
}

// Reads the range and writes nothing back, so a listener can call it in answer to a range notice
// without causing another one.
void MidiMinMaxSlider::Refresh()
{
    const auto [min, max] = Range();
    m_value = m_end == 0 ? min : max;
    repaint();
}

// The position from 0 to 1 is converted by the parameter's own mapping, so the label shows a
// parameter value with its unit and not a MIDI step. Without a controller the label is empty.
std::string MidiMinMaxSlider::GetText() const
{
    if (m_controller == nullptr)
        return {};
    const MappingTools::PotardMappingHolder& mapping = m_controller->GetMapping();
    return MappingTools::FormatHolderValueText(mapping, mapping.FromNormalized(m_value)) + m_controller->GetUnit();
}

void MidiMinMaxSlider::PaintDrawables(juce::Graphics& g)
{
    // The base class paints first so that the text lies on top of the slider.
    IUncontrolledSlider::PaintDrawables(g);
    g.setColour(textColour);
    g.setFont(juce::Font(fontHeight));
    g.drawText(Tarvel::ToJuceString(GetText()), getLocalBounds(), juce::Justification::centred, false);
}

// ---- Rows and attributes ---------------------------------------------------------------------

std::string CellText(const MidiAssignmentRow& row, int column)
{
    // Channels are stored from 0 and shown from 1. A slot's CC number comes from the text box over
    // the cell and the limits from the sliders, so those cells return no text. A row without a
    // slot has no box, hence the dash.
    switch (column)
    {
    case 0:
        return row.channel >= 0 ? std::to_string(row.channel + 1) : "-";
    case 1:
        return row.cc < 0 ? "-" : std::string();
    case 2:
        return row.controller != nullptr ? row.controller->GetDisplayName() : std::string();
    case 3:
    case 4:
        return {};
    default:
        throw CException("Out of bound column index in MidiAssignmentResultList", "MidiAssignmentResultList", 88);
    }
}

// Values come from the node or its style. A missing colour throws through the lambda, while
// controller-edit-mode may be left out and is then false.
MidiAssignmentListAttributes MidiAssignmentListAttributes::Read(const rapidxml::xml_node<>& node, SShared& context)
{
    const rapidxml::xml_node<>* style = context.GetNodeStyle(&node);
    const DoubleConstantMap& constants = context.doubleConstants;
    const auto colour = [&](const char* name) {
        const XmlAttribute* a = GetAttribute(name, &node, style);
        if (a == nullptr)
            ThrowRequiredAttribute(name, {}, TARVEL_SOURCE_FILE_NAME, __LINE__);
        return TColour::GetColourAttribute(a, context);
    };
    MidiAssignmentListAttributes a;
    a.sliderMargin =
        GetRequiredIntAttribute("slider-margin", &node, style, constants, {}, std::numeric_limits<int32_t>::max());
    a.sliderEmptyColour = colour("slider-empty-color");
    a.sliderFillColour = colour("slider-fill-color");
    a.sliderBorderColour = colour("slider-border-color");
    a.sliderTextColour = colour("slider-text-color");
    a.sliderBackgroundTransparency = GetRequiredFloatAttribute("slider-background-transparency", &node, style,
                                                               constants, {}, std::numeric_limits<float>::max());
    a.sliderBorderThickness = GetRequiredFloatAttribute("slider-border-thickness", &node, style, constants, {},
                                                        std::numeric_limits<float>::max());
    a.controllerEditMode = GetBoolAttributeOrDefault("controller-edit-mode", &node, style, false, constants);
    return a;
}

// ---- The list --------------------------------------------------------------------------------

std::vector<ResultListColumn> MidiAssignmentResultList::Columns()
{
    const char* const titles[kColumns] = {"Ch", "CC", "Control", "Min", "Max"};
    // Shares of the list width, which add up to 1. The header starts from the same table, so its
    // titles stay above their columns.
    const float ratios[kColumns] = {0.10f, 0.15f, 0.35f, 0.20f, 0.20f};
    const int cellJustification[kColumns] = {juce::Justification::centred, juce::Justification::centred,
                                             juce::Justification::centredLeft, juce::Justification::centred,
                                             juce::Justification::centred};
    std::vector<ResultListColumn> columns(kColumns);
    for (int i = 0; i < kColumns; ++i)
    {
        columns[static_cast<size_t>(i)].title = titles[i];
        columns[static_cast<size_t>(i)].widthRatio = ratios[i];
        columns[static_cast<size_t>(i)].justification = cellJustification[i];
    }
    return columns;
}

// Registers with the manager and the preset manager but makes no rows: they appear when a
// configuration notice reaches RebuildRows or an assignment notice adds one. If a parameter is
// already chosen for learning, its id goes to IViewControlled; otherwise that list is empty.
MidiAssignmentResultList::MidiAssignmentResultList(const std::string& name, const ResultListStyle& style,
                                                   IPresetManager* presets, MidiConfigManager* manager,
                                                   IMidiAssignmentManager* learn,
                                                   IParameterControllerGenerator* generator,
                                                   const MidiAssignmentListAttributes& attributes)
    : ResultList(name, style, this)
    , IViewControlled(generator,
                      learn != nullptr && learn->GetMidiAssignmentParamId() >= 0
                          ? std::vector<int32_t>{learn->GetMidiAssignmentParamId()}
                          : std::vector<int32_t>{},
                      this)
    , ISmartComponentListener(name + "_Listener")
    , m_presets(presets)
    , m_manager(manager)
    , m_learn(learn)
    , m_generator(generator)
    , m_attributes(attributes)
{
    if (m_manager != nullptr)
        m_manager->AddListener(this);
    if (m_presets != nullptr)
        m_presets->AddListener(this);
    GetColumns() = Columns();
    SetDeleteKeyEnabled(!m_attributes.controllerEditMode);
    SetExtraRows(0);
    // Looks for a waiting row replacement every 50 ms. The delay lets a widget's handler finish
    // before its row is replaced.
    StartTimerMs(kReplaceTimer, 50);
}

MidiAssignmentResultList::~MidiAssignmentResultList()
{
    // Null if the button was never looked up or has been deleted before the list;
    // onSmartComponentDeleted clears it.
    if (m_assignButton != nullptr)
        DeclarativeUI::RemoveListener(m_assignButton, this);
    if (m_presets != nullptr)
        m_presets->RemoveListener(this);
    if (m_manager != nullptr)
        m_manager->RemoveListener(this);
    StopTimerId(kReplaceTimer);
    // The row widgets are child components, and a JUCE component takes itself out of its parent
    // when destroyed, so they go while the list is still whole.
    rows.clear();
}

// The caller owns the result and must expect null, which comes back at least when the list has no
// generator.
std::unique_ptr<IParameterController> MidiAssignmentResultList::MakeController(int32_t paramId) const
{
    if (m_generator == nullptr)
        return nullptr;
    return std::unique_ptr<IParameterController>(m_generator->CreateParameterController(paramId, nullptr, nullptr));
}

juce::Rectangle<int> MidiAssignmentResultList::CellBounds(int column, int rowIndex) const
{
    // The cast is there because GetColumns is not const; the column is just read.
    const ResultListColumn& c = const_cast<MidiAssignmentResultList*>(this)->GetColumns()[static_cast<size_t>(column)];
    return {c.x, rowIndex * RowPx(), c.width, RowPx()};
}

// Positions follow from the row's index, so this has to run again after rows are added, erased or
// reordered. With a margin of 4, a cell at x 200 and 100 wide holds a slider at x 204 that is 92
// wide. Widgets that a released row has given up are skipped.
void MidiAssignmentResultList::PlaceRowWidgets(MidiAssignmentRow& row, int rowIndex)
{
    const int margin = m_attributes.sliderMargin;
    for (MidiMinMaxSlider* slider : {row.minSlider.get(), row.maxSlider.get()})
    {
        if (slider == nullptr)
            continue;
        const juce::Rectangle<int> cell = CellBounds(slider->GetEnd() == 0 ? 3 : 4, rowIndex);
        slider->setBounds(cell.getX() + margin, cell.getY(), cell.getWidth() - 2 * margin, cell.getHeight() - 1);
    }
    if (row.channelSelector != nullptr)
        row.channelSelector->setBounds(CellBounds(0, rowIndex).withTrimmedBottom(1));
    if (row.ccEditor != nullptr)
        row.ccEditor->setBounds(CellBounds(1, rowIndex));
}

// Needs all four widgets present. It runs for new and for kept rows, so a reused widget follows
// the list's present font, colours and menu runner. In controller edit mode the slot is fixed:
// channel and CC are disabled while the range sliders still work.
void MidiAssignmentResultList::ApplyRowWidgetSettings(MidiAssignmentRow& row)
{
    const bool mode = m_attributes.controllerEditMode;
    const float fontHeight = static_cast<float>(RowPx()) / 2.0f;
    for (MidiMinMaxSlider* slider : {row.minSlider.get(), row.maxSlider.get()})
    {
        slider->setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
        slider->textColour = m_attributes.sliderTextColour;
        slider->fontHeight = fontHeight;
        addAndMakeVisible(*slider);
    }
    row.channelSelector->backgroundColour = kWidgetBackground;
    row.channelSelector->runMenu = runMenu;
    row.channelSelector->setEnabled(!mode);
    addAndMakeVisible(*row.channelSelector);
    row.ccEditor->SetFont(RowFont(), false);
    row.ccEditor->SetTextColour(GetTextDrawable().GetColour());
    row.ccEditor->GetEditor().setColour(juce::TextEditor::backgroundColourId, kWidgetBackground);
    row.ccEditor->SetEditable(!mode);
    row.ccEditor->setEnabled(!mode);
    if (!mode)
        row.ccEditor->setMouseCursor(juce::MouseCursor::IBeamCursor);
    addAndMakeVisible(*row.ccEditor);
}

// The list must have a manager when this runs. A null controller gives a row with parameter id -1,
// whose sliders show no text.
MidiAssignmentRow MidiAssignmentResultList::MakeAssignedRow(std::unique_ptr<IParameterController> controller,
                                                            int32_t channel, int32_t cc)
{
    MidiAssignmentRow row;
    row.paramId = controller != nullptr ? controller->GetParamId() : -1;
    const bool mode = m_attributes.controllerEditMode;
    const std::string id = IdText(row.paramId);
    // The sliders borrow the raw controller pointer. It stays good when the row takes ownership
    // below and when the row itself is moved, because moving a unique_ptr does not move the
    // object.
    for (int end = 0; end < 2; ++end)
        (end == 0 ? row.minSlider : row.maxSlider) =
            std::make_unique<MidiMinMaxSlider>("Param_" + id + (end == 0 ? "_Min_Slider" : "_Max_Slider"), m_manager,
                                               cc, channel, mode, controller.get(), end);
    row.channelSelector =
        std::make_unique<MidiAssignementChannel>("Channel_Selector_" + id, m_manager, cc, channel, mode);
    row.ccEditor = std::make_unique<MidiAssignementCC>("CC_Selector_" + id, m_manager, cc, channel, mode);
    ApplyRowWidgetSettings(row);
    const MidiAssignmentConfig& config = m_manager->GetCurrentMidiConfig(mode);
    row.channel = channel;
    row.cc = cc;
    row.min = config.GetCCMin(static_cast<uint32_t>(cc), static_cast<uint32_t>(channel));
    row.max = config.GetCCMax(static_cast<uint32_t>(cc), static_cast<uint32_t>(channel));
    row.controller = std::move(controller);
    return row;
}

// A row can be reused if it has a slot, its four widgets exist and agree on that slot, none is in
// the middle of a change or held by the mouse, and the CC box is untouched. The null tests must
// come first, as the loop dereferences the widgets.
bool MidiAssignmentResultList::CanKeepRow(const MidiAssignmentRow& row)
{
    if (row.unassigned || row.cc < 0 || row.channel < 0 || row.minSlider == nullptr || row.maxSlider == nullptr ||
        row.channelSelector == nullptr || row.ccEditor == nullptr)
        return false;
    const MidiSlotEditor* editors[] = {row.minSlider.get(), row.maxSlider.get(), row.channelSelector.get(),
                                       row.ccEditor.get()};
    const juce::Component* widgets[] = {row.minSlider.get(), row.maxSlider.get(), row.channelSelector.get(),
                                        row.ccEditor.get()};
    for (size_t i = 0; i < 4; ++i)
        if (editors[i]->busy || editors[i]->cc != row.cc || editors[i]->channel != row.channel ||
            widgets[i]->isMouseButtonDown(true))
            return false;
    return row.ccEditor->IsAsMade();
}

void MidiAssignmentResultList::RefreshKeptRow(MidiAssignmentRow& row, std::unique_ptr<IParameterController> controller)
{
    // The sliders get the new controller before the row drops the old one; the other way round
    // they would point at a destroyed object for a moment.
    row.minSlider->SetController(controller.get());
    row.maxSlider->SetController(controller.get());
    row.controller = std::move(controller);
    ApplyRowWidgetSettings(row);
    row.minSlider->Refresh();
    row.maxSlider->Refresh();
    const MidiAssignmentConfig& config = m_manager->GetCurrentMidiConfig(m_attributes.controllerEditMode);
    row.min = config.GetCCMin(static_cast<uint32_t>(row.cc), static_cast<uint32_t>(row.channel));
    row.max = config.GetCCMax(static_cast<uint32_t>(row.cc), static_cast<uint32_t>(row.channel));
}

// Lists the bindings by channel and then by controller; controller edit mode shows just the
// editable ones. Rows without a slot are not carried over, so pending and released rows vanish.
void MidiAssignmentResultList::RebuildRows()
{
    const bool mode = m_attributes.controllerEditMode;
    const MidiAssignmentConfig& config = m_manager->GetCurrentMidiConfig(mode);
    // A row whose binding is found again keeps its widgets: a text box made and dropped costs
    // four pointer queries to the display server (its editor and its viewport register with
    // the desktop's mouse listeners and leave them), which a rebuild would pay per row.
    std::vector<int> kept(static_cast<size_t>(kChannels * kControllers), -1);
    // Indexed by slot: channel 2, CC 7 is entry 267. CanKeepRow has already ruled out negative
    // numbers when the index is formed. A disabled list keeps no row and builds them all anew.
    if (isEnabled())
        for (size_t i = 0; i < rows.size(); ++i)
            if (CanKeepRow(rows[i]))
                kept[static_cast<size_t>(rows[i].channel * kControllers + rows[i].cc)] = static_cast<int>(i);
    std::vector<MidiAssignmentRow> made;
    for (uint32_t channel = 0; channel < kChannels; ++channel)
        for (uint32_t cc = 0; cc < kControllers; ++cc)
        {
            if (!config.IsCCAssigned(cc, channel) || (mode && !config.IsCCEditable(cc, channel)))
                continue;
            const int32_t paramId = config.GetCCParam(cc, channel);
            const int old = kept[channel * kControllers + cc];
            if (old >= 0 && rows[static_cast<size_t>(old)].paramId == paramId)
            {
                MidiAssignmentRow& row = rows[static_cast<size_t>(old)];
                std::unique_ptr<IParameterController> controller = MakeController(paramId);
                // A new controller is made even for a kept row. If it does not give the id the row
                // was built with, for example because none could be made, the row is built anew.
                if ((controller != nullptr ? controller->GetParamId() : -1) == row.paramId)
                {
                    RefreshKeptRow(row, std::move(controller));
                    // Leaves an emptied row behind in the old list. It is not read again, because
                    // each slot is visited once.
                    made.push_back(std::move(row));
                    continue;
                }
                made.push_back(
                    MakeAssignedRow(std::move(controller), static_cast<int32_t>(channel), static_cast<int32_t>(cc)));
                continue;
            }
            made.push_back(
                MakeAssignedRow(MakeController(paramId), static_cast<int32_t>(channel), static_cast<int32_t>(cc)));
        }
    // Destroys the old rows that were not carried over, and their widgets with them.
    rows = std::move(made);
    RowsChanged();
    UpdateChildrenLayout();
}

void MidiAssignmentResultList::RowsChanged()
{
    repaint();
}

void MidiAssignmentResultList::UpdateChildrenLayout()
{
    // The base class lays out the list first, since CellBounds depends on its columns and row
    // height.
    ResultList::UpdateChildrenLayout();
    for (size_t i = 0; i < rows.size(); ++i)
        PlaceRowWidgets(rows[i], static_cast<int>(i));
    repaint();
}

// The button is looked up by name, which is possible once the whole interface exists. The layout
// runs with automatic scrolling off, and a replacement noted before this point is dropped.
void MidiAssignmentResultList::InitAfterAllGUILoaded()
{
    ResultList::InitAfterAllGUILoaded();
    if (context != nullptr)
    {
        m_assignButton = context->GetRequiredComponentAs<Button>("Midi Assign From List", getName().toStdString());
        DeclarativeUI::AddListener(m_assignButton, this);
    }
    SetNoAutoScroll(true);
    UpdateChildrenLayout();
    SetNoAutoScroll(false);
    m_replacement = {};
    EmitListChanged();
}

// Lays out and repaints the existing rows; bindings are not read again, as they belong to the MIDI
// configuration and not to the preset.
void MidiAssignmentResultList::CurrentPresetChanged()
{
    SetNoAutoScroll(true);
    UpdateChildrenLayout();
    SetNoAutoScroll(false);
    EmitListChanged();
}

void MidiAssignmentResultList::OnMidiConfigChanged()
{
    RebuildRows();
}

// Outside controller edit mode the rows show the current configuration, so a change of the
// fallback one does not concern them.
void MidiAssignmentResultList::OnFallbackMidiConfigChanged()
{
    if (m_attributes.controllerEditMode)
        RebuildRows();
}

// Handles a released slot (paramId -1) and a new binding; notices about the configuration not on
// show are ignored. A released row stays in the list with its parameter id, so when a binding
// moves, the second notice finds the row by parameter and fills it again in the same place.
void MidiAssignmentResultList::OnMidiAssignmentChanged(int32_t paramId, int32_t cc, int32_t channel, float, float,
                                                       bool fallback)
{
    if (fallback != m_attributes.controllerEditMode)
        return;
    if (paramId == -1)
    {
        const auto found = std::find_if(rows.begin(), rows.end(), [&](const MidiAssignmentRow& row) {
            return row.cc == cc && row.channel == channel;
        });
        if (found != rows.end())
        {
            const int index = static_cast<int>(found - rows.begin());
            // The row leaves the selection before it loses its slot, so that the selection does
            // not name a row without one.
            if (std::find(GetSelection().begin(), GetSelection().end(), index) != GetSelection().end())
                RemoveFromSelection(index);
            found->channel = -1;
            found->cc = -1;
            found->minSlider.reset();
            found->maxSlider.reset();
            const bool changing = found->channelSelector != nullptr && found->ccEditor != nullptr &&
                                  (found->channelSelector->busy || found->ccEditor->busy);
            if (changing)
            {
                // The change comes from one of them: they stay until their handler returns.
                found->channelSelector->cc = -1;
                // The row itself no longer has a slot; the surviving widgets are marked the same
                // way and go when the row is replaced or removed.
                found->ccEditor->cc = -1;
            }
            else
            {
                found->channelSelector.reset();
                found->ccEditor.reset();
            }
            found->unassigned = true;
        }
    }
    else
    {
        // Matches by parameter or by slot: a moved binding is found by its parameter, a slot given
        // to another parameter by its controller and channel.
        const auto found = std::find_if(rows.begin(), rows.end(), [&](const MidiAssignmentRow& row) {
            return row.paramId == paramId || (row.cc == cc && row.channel == channel);
        });
        std::unique_ptr<IParameterController> controller = MakeController(paramId);
        if (found == rows.end())
        {
            rows.push_back(MakeAssignedRow(std::move(controller), channel, cc));
            const int index = static_cast<int>(rows.size()) - 1;
            // The base layout takes in the longer list before the new last row is selected; the
            // full layout at the end then places its widgets.
            ResultList::UpdateChildrenLayout();
            SetSelectedRows({index}, true);
        }
        else
        {
            // The widget that made the change may belong to that row: it is replaced later.
            m_replacement.row = static_cast<int>(found - rows.begin());
            // One replacement waits at a time; a later notice within the same interval takes its
            // place.
            m_replacement.controller = std::move(controller);
            m_replacement.channel = channel;
            m_replacement.cc = cc;
        }
    }
    UpdateChildrenLayout();
}

// Applies the waiting replacement once the handler that caused it has returned. Other timer ids
// belong to the base class and are passed on.
void MidiAssignmentResultList::timerCallback(int timerId)
{
    if (timerId != kReplaceTimer)
    {
        ResultList::timerCallback(timerId);
        return;
    }
    if (m_replacement.row < 0)
        return;
    Replacement replacement = std::move(m_replacement);
    // Moving the struct leaves its row number set, so this reset is what keeps the next tick from
    // repeating the work.
    m_replacement = {};
    // The list may have become shorter between the notice and this tick.
    if (replacement.row >= static_cast<int>(rows.size()))
        return;
    rows[static_cast<size_t>(replacement.row)] =
        MakeAssignedRow(std::move(replacement.controller), replacement.channel, replacement.cc);
    // A selection the user already has is left alone.
    if (GetSelection().empty())
        SetSelectedRows({replacement.row}, false);
    UpdateChildrenLayout();
}

void MidiAssignmentResultList::OnMidiRangeChanged(int32_t cc, int32_t channel, float min, float max, bool fallback)
{
    if (fallback != m_attributes.controllerEditMode)
        return;
    const auto found = std::find_if(
        rows.begin(), rows.end(), [&](const MidiAssignmentRow& row) { return row.cc == cc && row.channel == channel; });
    if (found == rows.end())
        return;
    found->min = min;
    found->max = max;
    // One step is 1/127, about 0.0079, and stays below the tolerance; a difference of two steps,
    // about 0.0157, refreshes the slider. The row's own min and max take the new values in any
    // case.
    if (found->minSlider != nullptr && std::abs(found->minSlider->GetValue() - min) > 0.01f)
        found->minSlider->Refresh();
    if (found->maxSlider != nullptr && std::abs(found->maxSlider->GetValue() - max) > 0.01f)
        found->maxSlider->Refresh();
    RowsChanged();
}

// Drops the rows without a slot. With keepUnassigned, those that lost theirs through a release
// stay and just the pending ones go. Indices shift, so both callers clear the selection first.
void MidiAssignmentResultList::RemoveRowsWithoutController(bool keepUnassigned)
{
    std::erase_if(rows, [keepUnassigned](const MidiAssignmentRow& row) {
        return row.cc == -1 && !(keepUnassigned && row.unassigned);
    });
}

// Selects the row of the parameter being learned, adding a pending row if it has none. A selection
// of two or more rows is kept with the learned row moved to its end: rows 1, 3 and 4 with the
// parameter on row 3 become 1, 4, 3. A single selected row is simply replaced, and -1 just clears.
void MidiAssignmentResultList::OnMidiLearnParamSelected(int32_t paramId, bool fallback)
{
    if (fallback != m_attributes.controllerEditMode)
        return;
    // A copy, because the selection is emptied two lines further down.
    const std::vector<int> remembered = GetSelection();
    SetHighlightedRow(-1);
    SetSelectedRows({}, false);
    // The selection's indices name rows by their place: pending rows go last, so the rows
    // before them keep their indices.
    RemoveRowsWithoutController(true);
    if (paramId != -1)
    {
        std::vector<int> selection;
        if (remembered.size() >= 2)
            for (const int r : remembered)
                if (r >= 0 && r < static_cast<int>(rows.size()) && rows[static_cast<size_t>(r)].paramId != paramId)
                    selection.push_back(r);
        const auto found = std::find_if(rows.begin(), rows.end(),
                                        [paramId](const MidiAssignmentRow& row) { return row.paramId == paramId; });
        if (found == rows.end())
        {
            MidiAssignmentRow pending;
            pending.controller = MakeController(paramId);
            pending.paramId = paramId;
            rows.push_back(std::move(pending));
            selection.push_back(static_cast<int>(rows.size()) - 1);
        }
        else
            selection.push_back(static_cast<int>(found - rows.begin()));
        ResultList::UpdateChildrenLayout();
        SetSelectedRows(selection, false);
        // The learned row is last in the selection, so back() is the one to show. During a row
        // click the list does not scroll, which would move the rows under the pointer.
        if (!m_handlingRowClick)
            ScrollToRow(selection.back());
    }
    UpdateChildrenLayout();
}

// The flag covers the base handler too, as the selection it makes can lead back to
// OnMidiLearnParamSelected. The row is tested after that call, since the click may have changed
// the list.
void MidiAssignmentResultList::HandleRowClick(int clickType, int row, int x, const juce::ModifierKeys& mods)
{
    m_handlingRowClick = true;
    ResultList::HandleRowClick(clickType, row, x, mods);
    if (clickType == kRightClick && row >= 0 && row < static_cast<int>(rows.size()))
        RunRowMenu(row);
    m_handlingRowClick = false;
}

juce::PopupMenu MidiAssignmentResultList::BuildRowMenu(int row) const
{
    const MidiAssignmentRow& r = rows[static_cast<size_t>(row)];
    const bool mode = m_attributes.controllerEditMode;
    // A row without a slot counts as absolute; testing cc first keeps -1 from being used as a
    // controller number.
    const bool relative = r.cc != -1 && m_manager->GetCurrentMidiConfig(mode).IsCCRelative(
                                            static_cast<uint32_t>(r.cc), static_cast<uint32_t>(r.channel));
    juce::PopupMenu menu;
    menu.addItem(1, "Absolute", true, !relative);
    menu.addItem(2, "Relative", true, relative);
    menu.addItem(3, "Delete", !mode, false);
    // Changing the parameter acts on one bound row, so the item is left out for a multiple
    // selection or a row without a slot.
    if (GetSelection().size() == 1 && r.cc != -1 && r.channel != -1)
        menu.addItem(4, "Change Parameter", true, false);
    return menu;
}

void MidiAssignmentResultList::RunRowMenu(int row)
{
    MidiAssignmentRow& r = rows[static_cast<size_t>(row)];
    juce::Component* target = r.minSlider != nullptr ? static_cast<juce::Component*>(r.minSlider.get()) : nullptr;
    const int chosen = runMenu ? runMenu(BuildRowMenu(row), target) : 0;
    const bool mode = m_attributes.controllerEditMode;
    if (chosen == 1 || chosen == 2)
    {
        TLOG("gui", CLog::Info, "Right-Click - Set Absolute/Relative");
        // The choice applies to the whole selection and not just to the clicked row. The copy and
        // the index test guard against notices that change the selection or the list during the
        // loop.
        const std::vector<int> selection = GetSelection();
        for (const int index : selection)
            if (index >= 0 && index < static_cast<int>(rows.size()))
                m_manager->SetMIDICCRelative(chosen == 2, rows[static_cast<size_t>(index)].cc,
                                             rows[static_cast<size_t>(index)].channel, mode);
    }
    else if (chosen == 3 && !mode)
    {
        DeleteSelectedRows();
    }
    else if (chosen == 4)
        ChangeParameter(row);
}

void MidiAssignmentResultList::ChangeParameter(int row)
{
    const std::optional<int32_t> chosen = ChooseParameter(rows[static_cast<size_t>(row)].minSlider.get());
    // The menu may have stayed open for a while, so the row number is tested again.
    if (!chosen || row >= static_cast<int>(rows.size()))
        return;
    const int32_t w = *chosen;
    const bool mode = m_attributes.controllerEditMode;
    // Slot and old parameter are read now because the erase below shifts rows and the release
    // clears the slot.
    const int32_t t = rows[static_cast<size_t>(row)].cc;
    const int32_t u = rows[static_cast<size_t>(row)].channel;
    const int32_t v = rows[static_cast<size_t>(row)].paramId;
    const auto holder =
        std::find_if(rows.begin(), rows.end(), [w](const MidiAssignmentRow& r) { return r.paramId == w; });
    if (holder != rows.end())
    {
        m_manager->SetMIDICCAssigned(w, -1, u, mode);
        // The clicked row may follow the erased one; the listener calls find it again by slot.
        rows.erase(holder);
    }
    else
        rows[static_cast<size_t>(row)].paramId = w;
    m_manager->SetMIDICCAssigned(v, -1, u, mode);
    m_manager->SetMIDICCAssigned(w, t, u, mode);
    UpdateChildrenLayout();
}

// Menu item n stands for ids[n - 1]. Parameters that refuse MIDI assignment get no item and no id:
// of 3, 8 and 9 with 8 refusing, ids holds 3 and 9, and item 2 means 9.
juce::PopupMenu MidiAssignmentResultList::BuildParameterMenu(std::vector<int32_t>& ids) const
{
    juce::PopupMenu menu;
    ids.clear();
    if (m_presets == nullptr)
        return menu;
    for (const uint32_t id : m_presets->GetParameterIds(0))
    {
        const std::unique_ptr<IParameterController> controller = MakeController(static_cast<int32_t>(id));
        if (controller == nullptr || !controller->AcceptsMidiAssignment())
            continue;
        ids.push_back(static_cast<int32_t>(id));
        menu.addItem(static_cast<int>(ids.size()), Tarvel::ToJuceString(controller->GetDisplayName()));
    }
    return menu;
}

// Gives nothing back when the menu is dismissed, has no items or has no runner.
std::optional<int32_t> MidiAssignmentResultList::ChooseParameter(juce::Component* target)
{
    std::vector<int32_t> ids;
    const juce::PopupMenu menu = BuildParameterMenu(ids);
    const int chosen = runMenu ? runMenu(menu, target) : 0;
    if (chosen < 1 || chosen > static_cast<int>(ids.size()))
        return std::nullopt;
    return ids[static_cast<size_t>(chosen - 1)];
}

void MidiAssignmentResultList::DeleteSelectedRows()
{
    if (m_attributes.controllerEditMode)
        return;
    std::vector<int> selection = GetSelection();
    // Going from the highest index down keeps the remaining ones valid: for 1, 4, 2 the rows go in
    // the order 4, 2, 1. Sorting also brings duplicates together for unique.
    std::sort(selection.begin(), selection.end(), std::greater<>());
    selection.erase(std::unique(selection.begin(), selection.end()), selection.end());
    for (const int index : selection)
    {
        if (index < 0 || index >= static_cast<int>(rows.size()))
            continue;
        const MidiAssignmentRow& row = rows[static_cast<size_t>(index)];
        m_manager->SetMIDICCAssigned(row.paramId, -1, row.channel, false);
        // The manager's notice may have changed the list: the row is looked up again.
        if (index < static_cast<int>(rows.size()))
            rows.erase(rows.begin() + index);
    }
    SetSelectedRows({}, false);
    UpdateChildrenLayout();
}

// Starts learning for a parameter picked from the menu; without m_learn the choice has no effect.
void MidiAssignmentResultList::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (component == nullptr || component != m_assignButton)
        return;
    if (const std::optional<int32_t> chosen = ChooseParameter(component); chosen && m_learn != nullptr)
        m_learn->SetMidiLearnParam(*chosen, m_attributes.controllerEditMode);
    // The exit event is built by hand and delivered straight to the button, without waiting for
    // the pointer to move.
    if (component != nullptr)
        component->mouseExit(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f,
                                              0.0f, 0.0f, 0.0f, component, component, juce::Time::getCurrentTime(), {},
                                              juce::Time::getCurrentTime(), 0, false));
}

// Without this the destructor would unregister from a button that no longer exists.
void MidiAssignmentResultList::onSmartComponentDeleted(SmartComponent* component)
{
    if (component == m_assignButton)
        m_assignButton = nullptr;
}

bool MidiAssignmentResultList::keyPressed(const juce::KeyPress& key)
{
    const bool ctrlA = key.getModifiers().isCtrlDown() && (key.getKeyCode() == 'A' || key.getKeyCode() == 'a');
    if (ctrlA)
    {
        std::vector<int> all(rows.size());
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = static_cast<int>(i);
        std::vector<int> selected = GetSelection();
        std::sort(selected.begin(), selected.end());
        // Ctrl+A works as a switch: with every row already selected it clears the selection. Both
        // lists are in ascending order, so a plain comparison is enough.
        SetSelectedRows(selected == all ? std::vector<int>{} : all, false);
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::deleteKey || key.getKeyCode() == juce::KeyPress::backspaceKey)
    {
        // In controller edit mode the key is used up without deleting; with an empty list it is
        // reported as unused, so JUCE can offer it to the parent.
        if (m_attributes.controllerEditMode)
            return true;
        if (rows.empty())
            return false;
        DeleteSelectedRows();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        // Does not return: the base class gets the Escape key as well.
        SetSelectedRows({}, false);
        repaint();
    }
    return ResultList::keyPressed(key);
}

void MidiAssignmentResultList::mouseUp(const juce::MouseEvent& e)
{
    // Found before the base handler runs, as that handler may change the selection this is
    // compared with.
    const int row = RowAt(e.y);
    const bool keep = e.mods.isRightButtonDown() && row >= 0 &&
                      std::find(GetSelection().begin(), GetSelection().end(), row) != GetSelection().end();
    // A right click on the selection keeps it, so that the menu acts on every selected row.
    if (keep)
        SetSelectionLocked(true);
    ResultList::mouseUp(e);
    if (keep)
        SetSelectionLocked(false);
}

// When the list is hidden outside controller edit mode, learning ends and rows without a slot go,
// released ones included. The selection is cleared before the rows are removed, because its
// indices would no longer fit.
void MidiAssignmentResultList::NotifyVisibilityChanged(bool showing)
{
    ResultList::NotifyVisibilityChanged(showing);
    if (showing || m_attributes.controllerEditMode)
        return;
    if (m_learn != nullptr)
    {
        m_learn->SetMidiLearnMode(false);
        m_learn->SetMidiLearnParam(-1, false);
    }
    SetHighlightedRow(-1);
    SetSelectedRows({}, false);
    RemoveRowsWithoutController(false);
    UpdateChildrenLayout();
}

// Takes titles and widths from the list's own columns and changes the justification: Min and Max
// are left-aligned in the header but centred in the cells.
MidiAssignmentResultListHeader::MidiAssignmentResultListHeader(const std::string& name, const ResultListStyle& style)
    : ResultListHeader(name, style)
{
    SetDisplayTitle(false);
    const int headerJustification[kColumns] = {juce::Justification::centred, juce::Justification::centred,
                                               juce::Justification::centredLeft, juce::Justification::centredLeft,
                                               juce::Justification::centredLeft};
    std::vector<ResultListColumn> columns = MidiAssignmentResultList::Columns();
    for (int i = 0; i < kColumns; ++i)
        columns[static_cast<size_t>(i)].justification = headerJustification[i];
    GetColumns() = columns;
}

} // namespace Tarvel::JuceTarvelLib
