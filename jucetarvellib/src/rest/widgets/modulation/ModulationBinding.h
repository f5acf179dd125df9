#pragma once

// Small helpers of the modulation widgets: re-binding one entry of a bound view to another
// parameter (the entry's id, the view told, then refreshed from the model; an entry already
// bound to the id is left as it is), the descendants of a class, and the modulation source of
// a drag. Message thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/binding/IViewControlled.h"
#include "rest/widgets/modulation/IDragSource.h"

namespace Tarvel::JuceTarvelLib
{

inline void RebindParam(DeclarativeUI::IViewControlled& view, size_t index, int32_t id)
{
    // Already bound: the view follows that parameter's notifications.
    if (index >= view.GetParamCount() || view.GetEntries()[index].paramId == id)
        return;
    view.SetParamId(index, id);
    if (id == -1)
        return;
    view.SetParamIdForIndex(static_cast<int32_t>(index), id);
    view.UpdateViewFromModel(id);
}

// Every descendant of component (not itself) that is a T, depth first.
template <class T>
void CollectDescendants(juce::Component& component, std::vector<T*>& found)
{
    for (juce::Component* child : component.getChildren())
    {
        if (auto* typed = dynamic_cast<T*>(child))
            found.push_back(typed);
        CollectDescendants(*child, found);
    }
}

// The dragged modulation source, or null for any other drag.
inline IDragSource* DragSourceOf(const juce::DragAndDropTarget::SourceDetails& details)
{
    return dynamic_cast<IDragSource*>(details.sourceComponent.get());
}

} // namespace Tarvel::JuceTarvelLib
