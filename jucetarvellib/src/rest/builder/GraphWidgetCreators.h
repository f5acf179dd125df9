#pragma once

// The creators of the graph widgets: the point-curve editors and the time and zoom rulers,
// handed to the widget factory when it fills its creator registry.
//
// Thread: message thread only.

#include <string_view>
#include <utility>
#include <vector>

#include "core/builder/WidgetTagTable.h"

namespace Tarvel::JuceTarvelLib
{

std::vector<std::pair<std::string_view, DeclarativeUI::WidgetCreator>> GraphWidgetCreators();

} // namespace Tarvel::JuceTarvelLib
