/*
 * Keeps a stored start and length for each scroll bar and passes changes of the visible area on to
 * the listeners. JUCE sets the bars' bounds itself when it lays the viewport out, so the stored
 * placements are applied again after a resize and on each change of the visible area.
 */
#include "core/widgets/layout/TarvelViewport.h"

namespace Tarvel::JuceTarvelLib
{

void TarvelViewport::SetVerticalBarPlacement(std::optional<juce::Range<int>> placement)
{
    m_verticalPlacement = placement;
    ApplyBarPlacement();
}

void TarvelViewport::SetHorizontalBarPlacement(std::optional<juce::Range<int>> placement)
{
    m_horizontalPlacement = placement;
    ApplyBarPlacement();
}

void TarvelViewport::ApplyBarPlacement()
{
    // JUCE lays the bars out along their whole sides; the placement then moves them.
    if (m_verticalPlacement)
    {
        juce::ScrollBar& bar = getVerticalScrollBar();
        // A range from 30 to 200 puts the bar at y 30 with a length of 170.
        bar.setBounds(bar.getX(), m_verticalPlacement->getStart(), bar.getWidth(), m_verticalPlacement->getLength());
    }
    if (m_horizontalPlacement)
    {
        juce::ScrollBar& bar = getHorizontalScrollBar();
        bar.setBounds(m_horizontalPlacement->getStart(), bar.getY(), m_horizontalPlacement->getLength(),
                      bar.getHeight());
    }
}

void TarvelViewport::resized()
{
    juce::Viewport::resized();
    ApplyBarPlacement();
}

void TarvelViewport::visibleAreaChanged(const juce::Rectangle<int>& newVisibleArea)
{
    // The bars are moved first, so listeners find them in place.
    ApplyBarPlacement();
    for (IListener* listener : m_listeners)
        listener->OnVisibleAreaChanged(newVisibleArea);
}

} // namespace Tarvel::JuceTarvelLib
