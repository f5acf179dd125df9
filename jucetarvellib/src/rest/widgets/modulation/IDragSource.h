#pragma once

// What every target of a modulation drag asks of the dragged component: the targets recognise
// a modulation drag by its source component implementing this interface, and ask it for the
// source index instead of reading the drag description.
//
// Thread: message thread only.

#include <cstdint>

namespace juce
{
class Component;
}

namespace Tarvel::JuceTarvelLib
{

class IDragSource
{
public:
    // The drag operation is over.
    virtual void EndDrag() = 0;
    virtual uint8_t GetSourceIndex() const = 0;
    // Whether the pointer of the drag in progress lies inside component.
    virtual bool IsDragOver(const juce::Component& component) const = 0;
    virtual ~IDragSource() = default;
};

} // namespace Tarvel::JuceTarvelLib
