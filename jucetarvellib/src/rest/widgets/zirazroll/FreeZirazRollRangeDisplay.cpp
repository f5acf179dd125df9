/*
 * Keeps its own copy of a roll's notes and selection range and paints them as one bar over column
 * lines. Create reads the attributes and remembers the context, and InitAfterAllGUILoaded uses
 * that context to attach to the roll by name. From then on the two change callbacks refresh the
 * copies and ask for a repaint, and PaintDrawables gets the bar from GetBar.
 */
#include "rest/widgets/zirazroll/FreeZirazRollRangeDisplay.h"

#include <algorithm>

#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

template <uint32_t Capacity>
FreeZirazRollRangeDisplay<Capacity>::FreeZirazRollRangeDisplay(const std::string& name, std::string rollName,
                                                               uint32_t trackMaxLength)
    : SmartComponent(name)
    , m_rollName(std::move(rollName))
    , m_trackMax(trackMaxLength)
{
}

template <uint32_t Capacity>
std::unique_ptr<FreeZirazRollRangeDisplay<Capacity>>
FreeZirazRollRangeDisplay<Capacity>::Create(const XmlNode& node, const std::string& name, SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const int32_t trackMax = GetIntAttribute("track-max-length", &node, style, 32, 2147483647);
    // Every "nb-notes" gives the same 1024-note display; it is still read so that a bad value is
    // reported like for the other widgets.
    GetIntAttribute("nb-notes", &node, style, 1024, 2147483647);
    std::string rollName;
    if (const XmlAttribute* attribute = GetAttribute("free-ziraz-roll", &node, style))
        rollName = context.ExpandConstants(std::string(ValueOf(*attribute)));
    // A negative length becomes 0 before the unsigned cast, and PaintDrawables then draws nothing.
    auto display = std::make_unique<FreeZirazRollRangeDisplay>(name, std::move(rollName),
                                                               static_cast<uint32_t>(std::max(trackMax, 0)));
    // Held as a plain pointer, so the context must still exist when InitAfterAllGUILoaded runs. A
    // display made by the constructor alone has none and skips attaching there.
    display->m_context = &context;
    return display;
}

template <uint32_t Capacity>
void FreeZirazRollRangeDisplay<Capacity>::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    if (m_context != nullptr)
        this->AttachToRoll(*m_context, m_rollName);
}

template <uint32_t Capacity>
void FreeZirazRollRangeDisplay<Capacity>::NotesChanged(const FreeZirazRollNoteList& list)
{
    m_notes = list;
    repaint();
}

template <uint32_t Capacity>
void FreeZirazRollRangeDisplay<Capacity>::SelectionRangeChanged(const float range[2])
{
    m_range[0] = range[0];
    m_range[1] = range[1];
    repaint();
}

// Merges the range with the selected notes into one span, gaps included: range 8 to 12 and a
// selected note from 4 to 6 give 4 to 12. Both outputs are written even when the result is false.
template <uint32_t Capacity>
bool FreeZirazRollRangeDisplay<Capacity>::GetBar(float& lo, float& hi) const
{
    lo = m_range[0];
    hi = m_range[1];
    if (lo >= hi)
    {
        // An empty range gives way to inverted bounds, so the first selected note replaces both.
        // With 32 steps, lo 33 and hi -1 become 4 and 6 for a note from 4 to 6; with no selected
        // note they stay inverted and the result is false.
        lo = static_cast<float>(m_trackMax) + 1.0f;
        hi = -1.0f;
    }
    for (uint32_t i = 0; i < m_notes.count; ++i)
    {
        const FreeZirazRollNote& note = m_notes.notes[i];
        if (!note.IsSelected())
            continue;
        lo = std::min(lo, note.start);
        hi = std::max(hi, note.End());
    }
    return hi > lo;
}

template <uint32_t Capacity>
void FreeZirazRollRangeDisplay<Capacity>::PaintDrawables(juce::Graphics& g)
{
    if (m_trackMax == 0)
        return;
    const float cw = static_cast<float>(getWidth()) / static_cast<float>(m_trackMax);
    TDrawable& drawable = GetCurrentDrawable();
    g.setColour(drawable.GetBackground().GetColour());
    g.fillRect(getLocalBounds());
    g.setColour(drawable.GetBorder().GetColour());
    if (getHeight() > 0)
        for (uint32_t i = 0; i < m_trackMax; ++i)
            g.fillRect(static_cast<int>(static_cast<float>(i) * cw + 0.5f), 0, 1, getHeight());
    float lo = 0.0f;
    float hi = 0.0f;
    if (GetBar(lo, hi))
    {
        g.setColour(drawable.GetForeground().GetColour());
        g.fillRect(lo * cw, 0.0f, (hi - lo) * cw, static_cast<float>(getHeight()));
    }
}

template class FreeZirazRollRangeDisplay<1024>;

} // namespace Tarvel::JuceTarvelLib
