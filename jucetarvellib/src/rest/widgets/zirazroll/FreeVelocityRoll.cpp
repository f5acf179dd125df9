/*
 * Keeps two copies of a roll's notes, one committed and one being edited, and turns mouse work on
 * the handles into selection and velocity changes. A hover or press copies the committed list into
 * the working one, drags alter the working one, and each step is pushed to the attached roll,
 * which passes it to its other listeners. Releasing or leaving adopts the working list and hands
 * it to the roll's model. Changes from elsewhere arrive through NotesChanged, which ends the local
 * edit. The roll is looked up by name in InitAfterAllGUILoaded; until then edits stay local.
 */
#include "rest/widgets/zirazroll/FreeVelocityRoll.h"

#include <algorithm>
#include <cmath>

#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{

// The order must follow Role, because UpdateViewFromModel switches on a parameter's place in this
// list.
const std::vector<std::string>& FreeVelocityRollRoleNames()
{
    static const std::vector<std::string> names{"IsRunning", "CurentPosition", "TrackLength"};
    return names;
}

// The flags that follow the mouse. Clearing just these, instead of zeroing flags, is what lets a
// hover or a press on a selected handle keep the selection.
constexpr uint8_t kLiveBits = FreeZirazRollNote::kHighlighted | FreeZirazRollNote::kHovered;

// Top of a velocity's handle band, as a fraction of the height.
float HandleTop(uint8_t velocity)
{
    // Velocity 1 gives 0.95, so its band of 0.05 ends at the bottom edge; 64 gives about 0.479 and
    // 127 about 0.007. DrawHandle computes the same top in pixels, and the two must stay in step
    // or clicks miss the drawn handles.
    return 0.95f - (static_cast<float>(velocity) - 1.0f) * 0.95f / 127.0f;
}

} // namespace

template <uint32_t Capacity>
FreeVelocityRoll<Capacity>::FreeVelocityRoll(const std::string& name, IParameterControllerGenerator* generator,
                                             const ParamListSpec& spec, std::string rollName, uint32_t trackMaxLength)
    : SmartComponent(name)
    , IViewControlledWithParamList(generator, this, spec)
    , m_rollName(std::move(rollName))
    , m_trackMax(trackMaxLength)
{
    RegisterSignal("SelectedVelocityRangeChanged", &selectedVelocityRangeChanged);
}

template <uint32_t Capacity>
std::unique_ptr<FreeVelocityRoll<Capacity>>
FreeVelocityRoll<Capacity>::Create(const XmlNode& node, const std::string& name, SShared& context,
                                   IParameterControllerGenerator* generator)
{
    const ParamListSpec spec = ParamListSpec::WithParamNames(
        ParamListSpec(GetParametersAttributes(node, name, context, "param")), FreeVelocityRollRoleNames());
    const XmlNode* style = context.GetNodeStyle(&node);
    const int32_t trackMax = GetIntAttribute("track-max-length", &node, style, 32, 2147483647);
    std::string rollName;
    if (const XmlAttribute* attribute = GetAttribute("free-ziraz-roll", &node, style))
        rollName = context.ExpandConstants(std::string(ValueOf(*attribute)));
    // A negative length becomes 0 before the unsigned cast, which would otherwise turn -1 into
    // over four billion columns. PaintDrawables draws nothing for 0.
    auto roll = std::make_unique<FreeVelocityRoll>(name, generator, spec, std::move(rollName),
                                                   static_cast<uint32_t>(std::max(trackMax, 0)));
    roll->colours.Read(node, style, context);
    // Kept as a plain pointer for InitAfterAllGUILoaded, so the context has to outlive the
    // loading.
    roll->m_context = &context;
    return roll;
}

template <uint32_t Capacity>
juce::Colour FreeVelocityRoll<Capacity>::GetNoteColour(float v) const
{
    // Saturation runs from 30% of the base colour's at v = 0 to all of it at v = 1, so soft notes
    // look paler.
    return colours.NoteColour(v, 0.7f, 0.3f);
}

template <uint32_t Capacity>
void FreeVelocityRoll<Capacity>::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    // The lookup by name waits until here because the roll's element may come later in the
    // description than this one.
    if (m_context != nullptr)
        this->AttachToRoll(*m_context, m_rollName);
}

template <uint32_t Capacity>
void FreeVelocityRoll<Capacity>::UpdateViewFromModel(int32_t id)
{
    const int32_t index = GetParamIdxFromId(id);
    if (index < 0)
        return;
    IParameterController& controller = GetParameterControllerAt(static_cast<size_t>(index));
    // The divisor is at least 1, so a track length of 0 cannot divide by zero.
    const float cw = static_cast<float>(getWidth()) / static_cast<float>(std::max<uint32_t>(m_trackMax, 1));
    const float scale = GetRenderScale();
    // Repaints a strip from 2 to the left of step x to 8 to the right, in scaled pixels, enough
    // for a one-pixel line and its rounding.
    const auto band = [&](float x) {
        repaint(static_cast<int>(cw * x - 2.0f * scale), 0, static_cast<int>(10.0f * scale), getHeight());
    };
    switch (index)
    {
    case IsRunning:
    {
        const bool running = controller.GetNormalizedValue() >= 0.5f;
        if (running != m_running)
        {
            m_running = running;
            band(m_position);
        }
        break;
    }
    case CurentPosition:
    {
        const float position = controller.GetNormalizedValue() * static_cast<float>(m_trackMax);
        if (position != m_position)
        {
            // Both strips are needed: the first erases the line at the old position, the second
            // draws it at the new one.
            band(m_position);
            m_position = position;
            band(m_position);
        }
        break;
    }
    case TrackLength:
    {
        // The value index counts from 0, the length from 1.
        const int32_t length = controller.GetValueIndex() + 1;
        if (length != m_trackLength)
        {
            const auto lo = static_cast<float>(std::min(length, m_trackLength));
            const auto hi = static_cast<float>(std::max(length, m_trackLength));
            m_trackLength = length;
            // Covers both the old and the new marker and the shaded area between them. With cw =
            // 10 and scale 1, going from 8 to 16 repaints x from 78 to 168.
            repaint(static_cast<int>(cw * lo - 2.0f * scale), 0, static_cast<int>(10.0f * scale + cw * (hi - lo)),
                    getHeight());
        }
        break;
    }
    default:
        break;
    }
}

template <uint32_t Capacity>
std::pair<int, int> FreeVelocityRoll<Capacity>::SelectionVelocityRange(const FreeZirazRollNoteList& list)
{
    // The start values lie outside the velocities 1 to 127 on the far side, so the first selected
    // note replaces both.
    int lo = 128;
    int hi = -1;
    for (uint32_t i = 0; i < list.count; ++i)
    {
        if (!list.notes[i].IsSelected())
            continue;
        lo = std::min<int>(lo, list.notes[i].velocity);
        hi = std::max<int>(hi, list.notes[i].velocity);
    }
    return {lo, hi};
}

template <uint32_t Capacity>
void FreeVelocityRoll<Capacity>::NotesChanged(const FreeZirazRollNoteList& list)
{
    // Leaving the edit makes GetShown return the list stored next; an unfinished local change is
    // dropped in favour of the incoming one.
    m_editing = false;
    m_committed = list;
    const auto [lo, hi] = SelectionVelocityRange(m_committed);
    selectedVelocityRangeChanged(lo, hi);
    repaint();
}

template <uint32_t Capacity>
void FreeVelocityRoll<Capacity>::SelectionRangeChanged(const float range[2])
{
    m_range[0] = range[0];
    m_range[1] = range[1];
    repaint();
}

template <uint32_t Capacity>
float FreeVelocityRoll<Capacity>::StepAt(float x) const
{
    return getWidth() > 0 ? x / static_cast<float>(getWidth()) * static_cast<float>(m_trackMax) : 0.0f;
}

template <uint32_t Capacity>
int32_t FreeVelocityRoll<Capacity>::HitTestHandle(float x, float y) const
{
    // Tests the committed notes, so during a drag the answer does not depend on the velocities
    // being tried out.
    const float cw = static_cast<float>(getWidth()) / static_cast<float>(std::max<uint32_t>(m_trackMax, 1));
    const auto h = static_cast<float>(getHeight());
    int32_t best[2]{-1, -1}; // unselected, selected
    float bestDistance[2]{0.0f, 0.0f};
    for (uint32_t i = 0; i < m_committed.count; ++i)
    {
        const FreeZirazRollNote& note = m_committed.notes[i];
        const float t = HandleTop(note.velocity);
        // The whole length of the note counts, not just the circle; the start is included and the
        // end is not.
        if (!(t * h <= y && y <= (t + 0.05f) * h && note.start * cw <= x && x < note.End() * cw))
            continue;
        const float distance = x - note.start * cw;
        const size_t kind = note.IsSelected() ? 1 : 0;
        // The strict comparison keeps the earlier note when two start equally near.
        if (best[kind] < 0 || distance < bestDistance[kind])
        {
            best[kind] = static_cast<int32_t>(i);
            bestDistance[kind] = distance;
        }
    }
    return best[1] >= 0 ? best[1] : best[0];
}

template <uint32_t Capacity>
void FreeVelocityRoll<Capacity>::mouseMove(const juce::MouseEvent& e)
{
    // The old hover is cleared on every note first, since the mouse may have left the handle it
    // was on.
    for (uint32_t i = 0; i < m_committed.count; ++i)
        m_committed.notes[i].flags &= static_cast<uint8_t>(~kLiveBits);
    const int32_t hit = HitTestHandle(e.position.x, e.position.y);
    if (hit >= 0)
        m_committed.notes[static_cast<size_t>(hit)].flags |= kLiveBits;
    m_working = m_committed;
    this->PushNotesToRoll(m_working);
    // From here GetShown returns the working list, and the next Commit adopts it.
    m_editing = true;
    repaint();
}

template <uint32_t Capacity>
void FreeVelocityRoll<Capacity>::mouseDown(const juce::MouseEvent& e)
{
    const int32_t hit = HitTestHandle(e.position.x, e.position.y);
    m_editing = true;
    // The anchor is kept in steps across and as a fraction of the height down, the units of
    // m_rect.
    m_downX = StepAt(e.position.x);
    m_downY = getHeight() > 0 ? e.position.y / static_cast<float>(getHeight()) : 0.0f;
    if (hit < 0)
    {
        for (uint32_t i = 0; i < m_committed.count; ++i)
            m_committed.notes[i].flags = 0;
        m_rubberBand = true;
    }
    else if (m_committed.notes[static_cast<size_t>(hit)].IsSelected())
    {
        for (uint32_t i = 0; i < m_committed.count; ++i)
            m_committed.notes[i].flags &= static_cast<uint8_t>(~kLiveBits);
    }
    else
    {
        for (uint32_t i = 0; i < m_committed.count; ++i)
            m_committed.notes[i].flags = 0;
        // A press on an unselected handle makes it the sole selection, ready to be dragged at
        // once.
        m_committed.notes[static_cast<size_t>(hit)].SetSelected(true);
    }
    m_working = m_committed;
    this->PushNotesToRoll(m_working);
    repaint();
    const auto [lo, hi] = SelectionVelocityRange(m_working);
    selectedVelocityRangeChanged(lo, hi);
}

template <uint32_t Capacity>
void FreeVelocityRoll<Capacity>::mouseDrag(const juce::MouseEvent& e)
{
    const auto h = static_cast<float>(getHeight());
    const float y = h > 0.0f ? e.position.y / h : 0.0f;
    if (m_rubberBand)
    {
        const float x = StepAt(e.position.x);
        // Left, top, width and height; taking the minimum and the absolute difference lets the
        // band be pulled in any direction.
        m_rect[0] = std::min(x, m_downX);
        m_rect[1] = std::min(y, m_downY);
        m_rect[2] = std::abs(m_downX - x);
        m_rect[3] = std::abs(m_downY - y);
        UpdateRubberBandSelection(m_rect);
    }
    else
    {
        // Each drag event starts again from the committed velocities, so the change is the full
        // distance from the press and does not add up from event to event.
        m_working = m_committed;
        const float dy = std::round(e.position.y - m_downY * h);
        // The inverse of HandleTop's slope, with up as positive. In a view 200 high, 30 pixels up
        // gives 30 * 133.68 / 200, cut to 20.
        const int change = h > 0.0f ? static_cast<int>(-dy * (127.0f / 0.95f) / h) : 0;
        for (uint32_t i = 0; i < m_working.count; ++i)
        {
            FreeZirazRollNote& note = m_working.notes[i];
            if (note.IsSelected())
                note.velocity = static_cast<uint8_t>(std::clamp(note.velocity + change, 1, 127));
        }
        const auto [lo, hi] = SelectionVelocityRange(m_working);
        selectedVelocityRangeChanged(lo, hi);
    }
    this->PushNotesToRoll(m_working);
    repaint();
}

template <uint32_t Capacity>
void FreeVelocityRoll<Capacity>::UpdateRubberBandSelection(const float rect[4])
{
    int lo = 128;
    int hi = -1;
    for (uint32_t i = 0; i < m_working.count; ++i)
    {
        FreeZirazRollNote& note = m_working.notes[i];
        const float t = HandleTop(note.velocity);
        // Only the first 0.05 step of the note is tested, so a band across the rest of its stem
        // does not select it. The strict comparison means a band of no width selects nothing.
        const bool inX = std::max(note.start, rect[0]) < std::min(note.start + 0.05f, rect[0] + rect[2]);
        const bool inY = std::max(t, rect[1]) < std::min(t + 0.05f, rect[1] + rect[3]);
        // Set for every note, so one that the band no longer touches is deselected again.
        note.SetSelected(inX && inY);
        if (inX && inY)
        {
            lo = std::min<int>(lo, note.velocity);
            hi = std::max<int>(hi, note.velocity);
        }
    }
    // The time range goes to whole steps: a band from 2.4 to 5.7 gives 2 to 6.
    const float range[2]{std::round(rect[0]), std::round(rect[0] + rect[2])};
    if (this->roll != nullptr)
    {
        this->roll->GetModel().SetSelectionRangeFromCompanion(range[0], range[1]);
        this->roll->TellListenersRange(range, this);
        this->roll->repaint();
    }
    selectedVelocityRangeChanged(lo, hi);
    repaint();
}

template <uint32_t Capacity>
void FreeVelocityRoll<Capacity>::Commit()
{
    // Without an edit under way m_working may be stale, so a second Commit hands over m_committed
    // as it stands.
    if (m_editing)
        m_committed = m_working;
    m_rubberBand = false;
    m_rect[0] = m_rect[1] = m_rect[2] = m_rect[3] = 0.0f;
    if (this->roll != nullptr)
    {
        FreeZirazRollModel& model = this->roll->GetModel();
        model.CommitFromCompanion(m_committed);
        // Leaves this listener out, since it already holds the list.
        this->roll->TellListeners(model.GetCommitted(), this);
        this->roll->repaint();
    }
    m_editing = false;
    repaint();
}

template <uint32_t Capacity>
void FreeVelocityRoll<Capacity>::mouseUp(const juce::MouseEvent&)
{
    Commit();
}

template <uint32_t Capacity>
void FreeVelocityRoll<Capacity>::mouseExit(const juce::MouseEvent&)
{
    // Ends a hover as well, which mouseMove had begun as an edit.
    Commit();
}

template <uint32_t Capacity>
void FreeVelocityRoll<Capacity>::DrawHandle(juce::Graphics& g, const FreeZirazRollNote& note, bool hovered, float cw,
                                            float h) const
{
    const float v = (static_cast<float>(note.velocity) - 1.0f) / 127.0f;
    const float top = (1.0f - v) * h * 0.95f;
    const float x = note.start * cw;
    const float d = 0.05f * h;
    juce::Colour fill = GetNoteColour(v);
    if (hovered)
        fill = fill.withRotatedHue(0.5f);
    g.setColour(fill);
    g.fillEllipse(x, top, d, d);
    juce::Colour outline = juce::Colours::black;
    if (note.IsSelected())
        outline = colours.editedNote;
    else if (hovered)
        outline = fill;
    g.setColour(outline);
    // The stem stops 0.02 step short of the note's end, leaving a gap before a following note. It
    // is left out when the circle is already wider than the note.
    const float l = (note.length - 0.02f) * cw;
    if (d < l)
        g.fillRect(x + d, static_cast<float>(static_cast<int>(0.5f * d + top)), l - d, 1.0f);
    g.drawEllipse(x, top, d, d, 1.0f);
}

template <uint32_t Capacity>
void FreeVelocityRoll<Capacity>::PaintDrawables(juce::Graphics& g)
{
    if (m_trackMax == 0)
        return;
    const auto width = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const float cw = width / static_cast<float>(m_trackMax);
    const float scale = GetRenderScale();
    if (m_trackMax > 3)
    {
        const uint32_t bands = m_trackMax / 4;
        // Whole bands stretched over the full width: 34 columns give 8 bands, each 4.25 columns
        // wide.
        const float bandWidth = width / static_cast<float>(bands);
        for (uint32_t i = 0; i < bands; ++i)
        {
            g.setColour(i % 2 == 0 ? colours.bgDark : colours.bgLight);
            g.fillRect(static_cast<float>(i) * bandWidth, 0.0f, bandWidth, h);
        }
    }
    g.setColour(colours.lines);
    if (getHeight() > 0)
        for (uint32_t i = 0; i < m_trackMax; ++i)
            g.fillRect(static_cast<int>(static_cast<float>(i) * cw + 0.5f), 0, 1, getHeight());

    const FreeZirazRollNoteList& shown = GetShown();
    // Plain handles first, then selected ones, then the hovered one, so that the handle in use is
    // not covered by others.
    for (int pass = 0; pass < 3; ++pass)
    {
        for (uint32_t i = 0; i < shown.count; ++i)
        {
            const FreeZirazRollNote& note = shown.notes[i];
            const bool hovered = (note.flags & FreeZirazRollNote::kHovered) != 0;
            const int notePass = hovered ? 2 : (note.IsSelected() ? 1 : 0);
            if (notePass == pass)
                DrawHandle(g, note, hovered, cw, h);
        }
    }

    float x = static_cast<float>(m_trackLength) * cw;
    // A marker at the right edge would fall just outside the view, so it is moved inside.
    if (x == width)
        x -= 2.0f * scale;
    g.setColour(colours.trackLength);
    if (getHeight() > 0)
        g.fillRect(static_cast<int>(x), 0, 1, getHeight());
    g.setColour(colours.inactive);
    if (width > x + 1.0f)
        g.fillRect(x + 1.0f, 0.0f, width - (x + 1.0f), h);
    if (m_running && getHeight() > 0)
    {
        g.setColour(colours.playbackLine);
        g.fillRect(static_cast<int>(cw * m_position), 0, 1, getHeight());
    }
    if (m_rubberBand)
    {
        g.setColour(juce::Colours::white);
        g.drawRect(juce::Rectangle<float>(m_rect[0] * cw, m_rect[1] * h, m_rect[2] * cw, m_rect[3] * h), 2.0f);
    }
}

// The method bodies are in this source file, so this instance is the one other sources link to; it
// answers the extern declaration in the header.
template class FreeVelocityRoll<1024>;

} // namespace Tarvel::JuceTarvelLib
