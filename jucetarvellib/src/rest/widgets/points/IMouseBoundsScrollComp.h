#pragma once

// What an envelope editor offers the auto-scroll behaviour: at every drag step of one of its
// points it records where the point went, and it hands out its points by index.

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tarvel::JuceTarvelLib
{

class DraggablePoint;

// Threads: message thread, as every widget.
class IMouseBoundsScrollComp
{
public:
    virtual ~IMouseBoundsScrollComp() = default;

    // The point with that index, or none (editors return none for their first point, which
    // never scrolls the view).
    virtual DraggablePoint* GetDraggedPoint(int pointIndex) = 0;

    void UpdateMousePosition(int x, int index, const juce::MouseEvent& event)
    {
        dragX = x;
        pointIndex = index;
        lastDragEvent = std::make_unique<juce::MouseEvent>(event);
    }

    // x of the dragged point's new position, in the editor's coordinates.
    int dragX = 0;
    int pointIndex = -1;
    std::unique_ptr<juce::MouseEvent> lastDragEvent;
};

} // namespace Tarvel::JuceTarvelLib
