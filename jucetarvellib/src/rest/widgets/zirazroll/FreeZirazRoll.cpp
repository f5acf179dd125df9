// The one instance of the roll and of its listener (1024 notes) is built here.
#include "rest/widgets/zirazroll/FreeZirazRoll.h"

#include <algorithm>
#include <cmath>

#include "CException.h"
#include "core/binding/ParametersAttributes.h"
#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/windows/MessagePopup.h"
#include "rest/widgets/zirazroll/FreeZirazRollMidiImport.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{

// UpdateViewFromModel switches on a parameter's place in this list, so a new name has to keep the
// existing places unchanged.
const std::vector<std::string>& FreeZirazRollRoleNames()
{
    // "CurentPosition" is spelled as the descriptions spell it.
    static const std::vector<std::string> names{"IsRunning",   "CurentPosition", "Data",
                                                "TrackLength", "Scale",          "ScaleMode"};
    return names;
}

// Pitch 0 is a C, so the remainders are C sharp, D sharp, F sharp, G sharp and A sharp; pitch 61
// leaves 1 and is black. PaintDrawables passes no negative pitch, for which the remainder would be
// negative and the answer false.
bool IsBlackKey(int32_t pitch)
{
    switch (pitch % 12)
    {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10:
        return true;
    default:
        return false;
    }
}

// Takes each colour channel to five sixths, cut to a whole number (100 becomes 83), and leaves the
// opacity as it was.
juce::Colour Darkened(juce::Colour c)
{
    const auto scale = [](uint8_t v) { return static_cast<uint8_t>(static_cast<float>(v) * 0.8333333f); };
    return juce::Colour(scale(c.getRed()), scale(c.getGreen()), scale(c.getBlue()), c.getAlpha());
}

} // namespace

// ---- colours ----

void FreeZirazRollColours::Read(const XmlNode& node, const XmlNode* style, const SShared& context)
{
    const std::pair<const char*, juce::Colour*> table[]{{"bg-dark", &bgDark},
                                                        {"bg-light", &bgLight},
                                                        {"col-inactive-color", &inactive},
                                                        {"lines-color", &lines},
                                                        {"notes-color", &notes},
                                                        {"edited-note-color", &editedNote},
                                                        {"track-length-color", &trackLength},
                                                        {"playback-line-color", &playbackLine}};
    // A colour whose attribute is absent keeps the value it had, so the defaults survive a partial
    // description.
    for (const auto& [name, colour] : table)
        if (const XmlAttribute* attribute = GetAttribute(name, &node, style))
            *colour = TColour::GetColourAttribute(attribute, context);
}

// Shades the base note colour by v, from 0 to 1, by scaling its saturation and then its
// brightness; the hue and opacity stay. The roll passes a slope of 0.8 and a floor of 0.2, the
// velocity roll 0.7 and 0.3.
juce::Colour FreeZirazRollColours::NoteColour(float v, float saturationSlope, float saturationFloor) const
{
    // With slope 0.8 and floor 0.2, v = 0.5 gives 0.6 of the base saturation. The cap at 1 matters
    // when slope and floor together exceed 1.
    const float s = std::min(1.0f, (saturationSlope * v + saturationFloor) * notes.getSaturation());
    const juce::Colour c1 = juce::Colour::fromHSV(notes.getHue(), s, notes.getBrightness(), notes.getFloatAlpha());
    // Brightness goes from 60% of the base at v = 0 to all of it at v = 1, so even the softest
    // note stays visible on a bright base colour.
    const float b = std::min(1.0f, (0.4f * v + 0.6f) * c1.getBrightness());
    return juce::Colour::fromHSV(c1.getHue(), c1.getSaturation(), b, c1.getFloatAlpha());
}

// ---- listener ----

template <uint32_t Capacity>
void FreeZirazRollListener<Capacity>::PushNotesToRoll(const FreeZirazRollNoteList& list)
{
    // A listener that found no roll still works by itself; its pushes just go nowhere.
    if (roll == nullptr)
        return;
    roll->GetModel().PushWorkingList(list);
    // The model takes the list first, so the other listeners receive the model's own working list.
    // The sender is left out.
    roll->TellListeners(roll->GetModel().GetWorking(), this);
    roll->repaint();
}

template <uint32_t Capacity>
void FreeZirazRollListener<Capacity>::AttachToRoll(SShared& context, const std::string& rollName)
{
    const auto found = context.components.find(rollName);
    // An unknown name is no error: roll stays as it was and the listener runs unattached.
    if (found == context.components.end())
        return;
    // Also rejects a component of another kind, or a roll of another capacity, whose listeners
    // have a different type.
    if (auto* target = dynamic_cast<FreeZirazRoll<Capacity>*>(found->second))
    {
        // Both sides hold plain pointers to each other, and neither owns the other.
        target->AddListener(this);
        roll = target;
    }
}

template class FreeZirazRollListener<1024>;

// ---- roll ----

template <uint32_t Capacity>
FreeZirazRoll<Capacity>::FreeZirazRoll(const std::string& name, IParameterControllerGenerator* generator,
                                       const ParamListSpec& spec, uint32_t rowsCount, uint32_t trackMaxLength)
    : SmartComponent(name)
    , IViewControlledWithParamList(generator, this, spec)
    , m_model(rowsCount, trackMaxLength)
{
    // The notes travel as one block through the Data parameter's text, so its size must match
    // exactly. The Data controller is used here without a check, which makes this parameter a
    // required one, unlike TrackLength in WriteTrackLength.
    if (GetParameterControllerAt(Data).GetMaxTextLength() != static_cast<int32_t>(FreeZirazRollData::kBlockSize))
        throw CException("data param must be size of " + std::to_string(FreeZirazRollData::kBlockSize) +
                             " because you have specified " + std::to_string(Capacity) +
                             " notes, you can change it with the attribute 'nb-notes'.",
                         "FreeZirazRoll", 54);
    m_model.SetHost(this);
    // JUCE sends key presses to a component that has the focus; without this a click would not
    // give it to the roll, and keyPressed would not be reached.
    setWantsKeyboardFocus(true);
}

template <uint32_t Capacity>
FreeZirazRoll<Capacity>::~FreeZirazRoll()
{
    // Stops the ticks before the members go, since timerCallback reads the model.
    stopTimer();
}

template <uint32_t Capacity>
std::unique_ptr<FreeZirazRoll<Capacity>> FreeZirazRoll<Capacity>::Create(const XmlNode& node, const std::string& name,
                                                                         SShared& context,
                                                                         IParameterControllerGenerator* generator)
{
    const ParamListSpec spec = ParamListSpec::WithParamNames(
        ParamListSpec(GetParametersAttributes(node, name, context, "param")), FreeZirazRollRoleNames());
    const XmlNode* style = context.GetNodeStyle(&node);
    const int32_t rows = GetIntAttribute("rows-count", &node, style, 128, 2147483647);
    const int32_t trackMax = GetIntAttribute("track-max-length", &node, style, 32, 2147483647);
    // Negative counts become 0 before the unsigned cast, and PaintDrawables returns early for 0
    // rows or columns.
    auto roll = std::make_unique<FreeZirazRoll>(name, generator, spec, static_cast<uint32_t>(std::max(rows, 0)),
                                                static_cast<uint32_t>(std::max(trackMax, 0)));
    roll->colours.Read(node, style, context);
    roll->SetContext(&context);
    return roll;
}

template <uint32_t Capacity>
juce::Colour FreeZirazRoll<Capacity>::GetNoteColour(float v) const
{
    // A note at v = 0 keeps 20% of the base saturation, one at v = 1 all of it.
    return colours.NoteColour(v, 0.8f, 0.2f);
}

template <uint32_t Capacity>
void FreeZirazRoll<Capacity>::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // 25 ticks a second for the caret. timerCallback moves the phase by 0.05 of 2 each time, so
    // one pulse takes 40 ticks, or 1.6 seconds.
    startTimer(40);
}

template <uint32_t Capacity>
void FreeZirazRoll<Capacity>::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    // Kept for ShowImportError, which searches for the message popup from this component.
    if (m_context != nullptr)
        m_root = m_context->rootComponent;
}

template <uint32_t Capacity>
void FreeZirazRoll<Capacity>::resized()
{
    SmartComponent::resized();
    // The model works in steps and rows, so it needs the size in pixels and the render scale told
    // to it on every resize.
    m_model.SetViewSize(static_cast<float>(getWidth()), static_cast<float>(getHeight()), GetRenderScale());
}

// Turns a pixel position into a fractional step: in a view 640 wide with 32 steps, x = 100 gives
// 5.0. A view without width gives 0 instead of dividing by zero.
template <uint32_t Capacity>
float FreeZirazRoll<Capacity>::StepAt(float x) const
{
    return getWidth() > 0 ? x * static_cast<float>(m_model.GetTrackMaxLength()) / static_cast<float>(getWidth()) : 0.0f;
}

// Turns a pixel position into a fractional row, counted upwards from the bottom edge as pitches
// are. With 128 rows in a height of 1280, y = 1280 gives 0 and y = 5 gives 127.5.
template <uint32_t Capacity>
float FreeZirazRoll<Capacity>::RowAt(float y) const
{
    const auto h = static_cast<float>(getHeight());
    return h > 0.0f ? (h - y) * static_cast<float>(m_model.GetRowsCount()) / h : 0.0f;
}

template <uint32_t Capacity>
FreeZirazRollModel::Modifiers FreeZirazRoll<Capacity>::ModsOf(const juce::MouseEvent& e) const
{
    // isCommandDown is the Command key on macOS and Ctrl on other platforms, so ctrl means the
    // usual shortcut key of each.
    return {.shift = e.mods.isShiftDown(),
            .ctrl = e.mods.isCommandDown(),
            .alt = e.mods.isAltDown(),
            .rightButton = e.mods.isRightButtonDown()};
}

// ---- parameters ----

template <uint32_t Capacity>
void FreeZirazRoll<Capacity>::RepaintBandAt(float x)
{
    // At least one column, so a track length of 0 cannot divide by zero.
    const float columnWidth =
        static_cast<float>(getWidth()) / static_cast<float>(std::max<uint32_t>(m_model.GetTrackMaxLength(), 1));
    const float scale = GetRenderScale();
    // The strip runs from 2 left of x to 8 right of it, in scaled pixels. That holds the caret, 3
    // wide, and the one-pixel playback line without redrawing the whole grid at each tick.
    repaint(static_cast<int>(columnWidth * x - 2.0f * scale), 0, static_cast<int>(10.0f * scale), getHeight());
}

template <uint32_t Capacity>
void FreeZirazRoll<Capacity>::UpdateViewFromModel(int32_t id)
{
    const int32_t index = GetParamIdxFromId(id);
    // The id belongs to none of this roll's parameters.
    if (index < 0)
        return;
    IParameterController& controller = GetParameterControllerAt(static_cast<size_t>(index));
    const float trackMax = static_cast<float>(m_model.GetTrackMaxLength());
    switch (index)
    {
    case IsRunning:
    {
        const bool running = controller.GetNormalizedValue() >= 0.5f;
        // Repaints only on a real change, as the same value may be reported again.
        if (running != m_running)
        {
            m_running = running;
            RepaintBandAt(m_position);
        }
        break;
    }
    case CurentPosition:
    {
        // The parameter runs from 0 to 1 over the whole track: 0.5 of 32 steps is step 16.
        const float position = controller.GetNormalizedValue() * trackMax;
        if (position != m_position)
        {
            // The old strip is repainted to erase the line, the new one to draw it.
            RepaintBandAt(m_position);
            m_position = position;
            RepaintBandAt(m_position);
        }
        break;
    }
    case Data:
        // The whole note list is replaced, so any note may have moved and the full view is
        // repainted.
        m_model.LoadData(controller.GetTextValue());
        repaint();
        break;
    case TrackLength:
    {
        // Read before SetTrackLength, because the repaint below needs both the old and the new
        // length.
        const int32_t old = m_model.GetTrackLength();
        const int32_t length = controller.GetValueIndex() + 1;
        if (length != old)
        {
            m_model.SetTrackLength(length);
            const float columnWidth = static_cast<float>(getWidth()) / std::max(trackMax, 1.0f);
            const float scale = GetRenderScale();
            const auto lo = static_cast<float>(std::min(old, length));
            const auto hi = static_cast<float>(std::max(old, length));
            // One strip spans both markers and the shading between them. From 8 to 16 with columns
            // 10 wide and scale 1, it runs from x = 78 to 168.
            repaint(static_cast<int>(columnWidth * lo - 2.0f * scale), 0,
                    static_cast<int>(10.0f * scale + columnWidth * (hi - lo)), getHeight());
        }
        break;
    }
    case Scale:
        // The scale tints the background rows from top to bottom, so no part of the view can be
        // left out.
        m_model.SetScale(controller.GetValueIndex());
        repaint();
        break;
    case ScaleMode:
        m_model.SetScaleMode(controller.GetValueIndex());
        repaint();
        break;
    default:
        break;
    }
}

template <uint32_t Capacity>
void FreeZirazRoll<Capacity>::WriteData(std::string_view block)
{
    SetParamValueFromText(GetParamIdFromIdx(static_cast<int32_t>(Data)), block, false);
}

template <uint32_t Capacity>
void FreeZirazRoll<Capacity>::WriteTrackLength(float normalized)
{
    // TrackLength may be left out of the description: the list is then too short or holds a
    // negative id, and the write is skipped.
    if (paramList.size() > TrackLength && paramList[TrackLength] >= 0)
        GetParameterControllerAt(TrackLength).SetNormalizedValue(normalized, false);
}

// ---- listeners ----

template <uint32_t Capacity>
void FreeZirazRoll<Capacity>::AddListener(FreeZirazRollListener<Capacity>* listener)
{
    m_listeners.push_back(listener);
}

// Passes the list to each listener but the one named. A sender that got its own list back would be
// disturbed: FreeVelocityRoll would take its half-done drag as the committed state in
// NotesChanged, and its next drag event would add the change to it once more.
template <uint32_t Capacity>
void FreeZirazRoll<Capacity>::TellListeners(const FreeZirazRollNoteList& list,
                                            const FreeZirazRollListener<Capacity>* except)
{
    for (FreeZirazRollListener<Capacity>* listener : m_listeners)
        if (listener != except)
            listener->NotesChanged(list);
}

// Does for the selected time range what TellListeners does for notes; the companion that set the
// range is left out.
template <uint32_t Capacity>
void FreeZirazRoll<Capacity>::TellListenersRange(const float range[2], const FreeZirazRollListener<Capacity>* except)
{
    for (FreeZirazRollListener<Capacity>* listener : m_listeners)
        if (listener != except)
            listener->SelectionRangeChanged(range);
}

// ---- mouse and keys ----

template <uint32_t Capacity>
void FreeZirazRoll<Capacity>::mouseMove(const juce::MouseEvent& e)
{
    SmartComponent::mouseMove(e);
    // The model works out from the position what a press here would do; the cursor is then chosen
    // from that mode, so this call must come first.
    m_model.MouseMove(StepAt(e.position.x), RowAt(e.position.y), ModsOf(e));
    switch (m_model.GetMode())
    {
    case FreeZirazRollModel::kResizeStart:
        setMouseCursor(juce::MouseCursor::LeftEdgeResizeCursor);
        break;
    case FreeZirazRollModel::kResizeEnd:
        setMouseCursor(juce::MouseCursor::RightEdgeResizeCursor);
        break;
    case FreeZirazRollModel::kMove:
        setMouseCursor(juce::MouseCursor::UpDownLeftRightResizeCursor);
        break;
    case FreeZirazRollModel::kVelocity:
        setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
        break;
    default:
        setMouseCursor(juce::MouseCursor::NormalCursor);
        break;
    }
}

template <uint32_t Capacity>
void FreeZirazRoll<Capacity>::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    // Positions go to the model as steps and rows, which keeps pixels out of the editing rules.
    m_model.MouseDown(StepAt(e.position.x), RowAt(e.position.y), ModsOf(e));
    repaint();
}

template <uint32_t Capacity>
void FreeZirazRoll<Capacity>::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    // The model reports whether anything visible changed, so idle mouse travel costs no repaint.
    if (m_model.MouseDrag(StepAt(e.position.x), RowAt(e.position.y), ModsOf(e)))
        repaint();
}

template <uint32_t Capacity>
void FreeZirazRoll<Capacity>::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    if (m_model.MouseUp(StepAt(e.position.x), RowAt(e.position.y), ModsOf(e)))
        repaint();
}

template <uint32_t Capacity>
void FreeZirazRoll<Capacity>::mouseDoubleClick(const juce::MouseEvent& e)
{
    m_model.MouseDoubleClick(StepAt(e.position.x), RowAt(e.position.y), ModsOf(e));
    repaint();
}

// Translates JUCE key codes to the model's own keys and lets the model decide what each does with
// the modifiers held. Keys it has no name for are still passed on, as Other.
template <uint32_t Capacity>
bool FreeZirazRoll<Capacity>::keyPressed(const juce::KeyPress& key)
{
    using Key = FreeZirazRollModel::Key;
    const int code = key.getKeyCode();
    Key which = Key::Other;
    if (code == juce::KeyPress::deleteKey)
        which = Key::Delete;
    else if (code == juce::KeyPress::backspaceKey)
        which = Key::Backspace;
    else if (code == juce::KeyPress::upKey)
        which = Key::Up;
    else if (code == juce::KeyPress::downKey)
        which = Key::Down;
    else if (code == juce::KeyPress::leftKey)
        which = Key::Left;
    else if (code == juce::KeyPress::rightKey)
        which = Key::Right;
    else
    {
        // Letter codes can arrive in either case, so both are brought to upper case before the
        // comparison.
        switch (juce::CharacterFunctions::toUpperCase(static_cast<juce::juce_wchar>(code)))
        {
        case 'A':
            which = Key::A;
            break;
        case 'C':
            which = Key::C;
            break;
        case 'X':
            which = Key::X;
            break;
        case 'V':
            which = Key::V;
            break;
        case 'D':
            which = Key::D;
            break;
        default:
            break;
        }
    }
    const juce::ModifierKeys mods = key.getModifiers();
    const bool handled =
        m_model.KeyPressed(which, {.shift = mods.isShiftDown(), .ctrl = mods.isCommandDown(), .alt = mods.isAltDown()});
    repaint();
    // Returning false lets JUCE offer the key to the parent components, so unhandled keys still
    // reach them.
    return handled;
}

template <uint32_t Capacity>
void FreeZirazRoll<Capacity>::timerCallback()
{
    // A hidden roll skips the work, and its caret resumes from the phase where it stopped.
    if (!isShowing())
        return;
    // The remainder keeps the phase below 2, the length of one full pulse in PaintDrawables.
    m_caretPhase = std::fmod(m_caretPhase + 0.05f, 2.0f);
    RepaintBandAt(m_model.GetShownRange()[0]);
}

// Registers the slot asked for by name and returns true; names that are not this roll's go to the
// base class. Each handler repaints after changing the model, except loadfile, where LoadMidiFile
// does so itself.
template <uint32_t Capacity>
bool FreeZirazRoll<Capacity>::RegisterSlotImpl(const std::string& name)
{
    if (name == "duplicate")
    {
        RegisterSlot<void()>(name, [this] {
            m_model.Duplicate();
            repaint();
        });
        return true;
    }
    if (name == "applyscale")
    {
        RegisterSlot<void()>(name, [this] {
            m_model.ApplyScale();
            repaint();
        });
        return true;
    }
    if (name == "loadfile")
    {
        RegisterSlot<void(const std::string&)>(name, [this](const std::string& path) { LoadMidiFile(path); });
        return true;
    }
    if (name == "transpose")
    {
        RegisterSlot<void(int)>(name, [this](int semitones) {
            m_model.Transpose(semitones);
            repaint();
        });
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

// ---- MIDI import ----

template <uint32_t Capacity>
void FreeZirazRoll<Capacity>::LoadMidiFile(const std::string& path)
{
    JUCE_ASSERT_MESSAGE_THREAD
    FreeZirazRollNoteList imported;
    // Reads into a separate list, so a file that fails leaves the present notes untouched. An
    // empty text means success.
    const std::string error = ReadFreeZirazRollMidiFile(path, m_model.GetTrackMaxLength(), imported);
    if (!error.empty())
    {
        ShowImportError(error);
        return;
    }
    // Reached only after a complete read, so the notes are swapped in one step.
    m_model.ReplaceNotes(imported);
    repaint();
}

template <uint32_t Capacity>
void FreeZirazRoll<Capacity>::ShowImportError(const std::string& text)
{
    // Looked up at the first error and kept for later ones. A search that finds nothing is
    // repeated next time.
    if (m_popup == nullptr && m_root != nullptr)
        m_popup = dynamic_cast<MessagePopup*>(m_root->GetChild("MessagePopup", true));
    // With no popup in the interface the message is not shown, and the import simply ends.
    if (m_popup == nullptr)
        return;
    m_popup->Reset();
    m_popup->SetTitle("Error");
    m_popup->SetMessage(text);
    m_popup->Show();
}

// ---- drawing ----

template <uint32_t Capacity>
void FreeZirazRoll<Capacity>::PaintDrawables(juce::Graphics& g)
{
    // The order of drawing is the stacking order: background, grid, caret, guide line, notes,
    // inactive area, playback line and, on top, the rubber band.
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());
    const uint32_t trackMax = m_model.GetTrackMaxLength();
    const uint32_t rows = m_model.GetRowsCount();
    // Both counts are divisors below.
    if (trackMax == 0 || rows == 0)
        return;
    const float cw = width / static_cast<float>(trackMax);
    const float rh = height / static_cast<float>(rows);
    const float scale = GetRenderScale();
    const int32_t scaleIndex = m_model.GetScaleIndex();
    // A scale with the same notes as scale 0 adds no tint.
    const bool tinted = FreeZirazRollScales::SetOf(scaleIndex) != FreeZirazRollScales::SetOf(0);

    // Background: bands of four columns, rows in the scale tinted, black keys darker.
    if (trackMax >= 4)
    {
        // Whole bands are stretched to fill the width, so with 34 columns there are 8 bands, each
        // 4.25 columns wide.
        const uint32_t bands = trackMax / 4;
        const float bandWidth = width / static_cast<float>(bands);
        for (uint32_t i = 0; i < bands; ++i)
        {
            const juce::Colour band = i % 2 == 0 ? colours.bgDark : colours.bgLight;
            for (uint32_t j = 0; j < rows; ++j)
            {
                // Rows are drawn from the top while pitches rise from the bottom: with 128 rows, j
                // = 0 is pitch 127.
                const auto pitch = static_cast<int32_t>(rows - 1 - j);
                juce::Colour cell = band;
                if (tinted && FreeZirazRollScales::Contains(scaleIndex, pitch))
                    cell = cell.interpolatedWith(colours.notes, 0.25f);
                // Darkened after the tint, so a black key in the scale shows both.
                if (IsBlackKey(pitch))
                    cell = Darkened(cell);
                g.setColour(cell);
                g.fillRect(static_cast<float>(i) * bandWidth, static_cast<float>(j) * rh, bandWidth, rh);
            }
        }
    }

    // Grid.
    g.setColour(colours.lines);
    if (getHeight() > 0)
        for (uint32_t i = 0; i < trackMax; ++i)
            g.fillRect(static_cast<int>(static_cast<float>(i) * cw + 0.5f), 0, 1, getHeight());
    if (getWidth() > 0)
        for (uint32_t j = 0; j < rows; ++j)
            g.fillRect(0, static_cast<int>(static_cast<float>(j) * rh + 0.5f), getWidth(), 1);

    // Caret: pulses between notes-color and half-way to white.
    const float* range = m_model.GetShownRange();
    // An empty range is a caret; a range with width draws none.
    if (range[0] == range[1])
    {
        // Folds the phase into a triangle: 0 to 1 rises, then 1.5 gives 0.5 and 2 is back at 0.
        const float l = m_caretPhase > 1.0f ? 2.0f - m_caretPhase : m_caretPhase;
        // Falls from 1 to 0.5 as l rises to 1. A channel of 100 then goes from 100 to 177,
        // half-way to 255.
        const float m = 1.0f / (l * l + 1.0f);
        const auto lift = [m](uint8_t c) { return static_cast<uint8_t>(255.0f - (255.0f - c) * m); };
        const juce::Colour n = colours.notes;
        g.setColour(juce::Colour(lift(n.getRed()), lift(n.getGreen()), lift(n.getBlue()), n.getAlpha()));
        g.fillRect(range[0] * cw, 0.0f, 3.0f * scale, height);
    }

    // Guide line of the edited edge.
    const FreeZirazRollNoteList& shown = m_model.GetShown();
    const int32_t hovered = m_model.GetHovered();
    // The hovered index refers to the working list, so it is checked against that list's count
    // before use.
    if (m_model.IsEditing() && hovered >= 0 && static_cast<uint32_t>(hovered) < m_model.GetWorking().count)
    {
        const FreeZirazRollNote& note = m_model.GetWorking().notes[static_cast<size_t>(hovered)];
        // The line stands at the note's end while the end is resized, and at its start in other
        // modes.
        const float x = note.start + (m_model.GetMode() == FreeZirazRollModel::kResizeEnd ? note.length : 0.0f);
        g.setColour(juce::Colours::black);
        // Twice as thick while a drag is snapping to the grid, which shows that snapping is on.
        const float w = (m_model.HasDragStarted() && !m_model.IsNoSnap() ? 4.0f : 2.0f) * scale;
        g.fillRect(x * cw, 0.0f, w, height);
    }

    // Notes.
    for (uint32_t i = 0; i < shown.count; ++i)
    {
        const FreeZirazRollNote& note = shown.notes[i];
        juce::Colour fill = GetNoteColour(static_cast<float>(note.velocity) / 127.0f);
        if ((note.flags & FreeZirazRollNote::kHighlighted) != 0)
            fill = fill.withRotatedHue(0.5f);
        // The box sits just inside its row. With 128 rows, pitch 60 spans 67.01 to 67.99 rows from
        // the top, within background row 67. Lengths under 0.1 step are drawn as 0.1 so that they
        // stay visible, and the 0.02 taken off leaves a gap between touching notes.
        const juce::Rectangle<float> box(note.start * cw, (static_cast<float>(rows) - note.pitch - 0.99f) * rh,
                                         (std::max(note.length, 0.1f) - 0.02f) * cw, 0.98f * rh);
        g.setColour(fill);
        g.fillRect(box);
        g.setColour(note.IsSelected() ? colours.editedNote : juce::Colours::black);
        g.drawRect(box, 1.0f);
    }

    // Track length marker and the inactive area right of it.
    float x = static_cast<float>(m_model.GetTrackLength()) * cw;
    // A marker at the full width would lie just outside the view, so it is moved inside.
    if (x == width)
        x -= 2.0f * scale;
    g.setColour(colours.trackLength);
    if (getHeight() > 0)
        g.fillRect(static_cast<int>(x), 0, 1, getHeight());
    g.setColour(colours.inactive);
    // Starts one pixel after the marker and is skipped when no room is left.
    if (width > x + 1.0f)
        g.fillRect(x + 1.0f, 0.0f, width - (x + 1.0f), height);

    // Playback line.
    if (m_running && getHeight() > 0)
    {
        g.setColour(colours.playbackLine);
        g.fillRect(static_cast<int>(cw * m_position), 0, 1, getHeight());
    }

    // Rubber band.
    if (m_model.GetMode() == FreeZirazRollModel::kRubberBand)
    {
        // Left, bottom, width and height in steps and rows, with y upwards, so the top edge on
        // screen is rows - r[1] - r[3]. With 128 rows, a band from row 60 and 4 high starts 64
        // rows from the top.
        const float* r = m_model.GetRubberBand();
        g.setColour(juce::Colours::white);
        g.drawRect(
            juce::Rectangle<float>(r[0] * cw, (static_cast<float>(rows) - r[1] - r[3]) * rh, r[2] * cw, r[3] * rh),
            2.0f);
    }
}

// The method bodies are in this source file, so a roll of another capacity needs its own line
// here, and one for its listener above.
template class FreeZirazRoll<1024>;

} // namespace Tarvel::JuceTarvelLib
