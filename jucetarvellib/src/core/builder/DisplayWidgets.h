#pragma once

// The creators of the display widgets (meters, layout containers, shapes, zoomable views,
// labels, tooltips), handed to the widget factory when it fills its creator registry.
//
// Thread: message thread only.

#include <functional>
#include <string_view>

#include "core/builder/WidgetTagTable.h"

namespace Tarvel::JuceTarvelLib
{

using WidgetCreatorSetter = std::function<void(std::string_view, DeclarativeUI::WidgetCreator)>;

void AddDisplayWidgetCreators(const WidgetCreatorSetter& set);

} // namespace Tarvel::JuceTarvelLib
