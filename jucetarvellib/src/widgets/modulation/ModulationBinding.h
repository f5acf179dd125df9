#pragma once

// Re-binding one entry of a bound view to another parameter, as the modulation widgets do
// when they show another modulation: the entry's id, the view told, then refreshed from the
// model; an entry already bound to the id is left as it is. Message thread only.

#include <cstddef>
#include <cstdint>

#include "binding/IViewControlled.h"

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

} // namespace Tarvel::JuceTarvelLib
