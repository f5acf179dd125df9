#pragma once

// Reading and writing a bound view's parameters by their place in its list, for the editors
// whose roles are positions: a place the list does not bind reads 0 and takes no write (never a
// write through id -1).

#include <cstddef>

#include "core/binding/IParameterController.h"
#include "core/binding/IViewControlled.h"

namespace Tarvel::JuceTarvelLib
{

inline float ReadListedParam(const DeclarativeUI::IViewControlled& view, size_t position)
{
    const auto& entries = view.GetEntries();
    if (position >= entries.size() || entries[position].controller == nullptr || entries[position].paramId == -1)
        return 0.0f;
    return entries[position].controller->GetNormalizedValue();
}

inline void WriteListedParam(DeclarativeUI::IViewControlled& view, size_t position, float value)
{
    const auto& entries = view.GetEntries();
    if (position >= entries.size() || entries[position].controller == nullptr || entries[position].paramId == -1)
        return;
    view.SetParamValue(entries[position].paramId, value, false);
}

} // namespace Tarvel::JuceTarvelLib
