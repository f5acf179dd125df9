#pragma once

// The creators of the button tags of interface descriptions, for the widget tag table.

#include <string_view>
#include <utility>
#include <vector>

#include "core/builder/WidgetTagTable.h"

namespace Tarvel::JuceTarvelLib
{

std::vector<std::pair<std::string_view, DeclarativeUI::WidgetCreator>> ButtonWidgetCreators();

} // namespace Tarvel::JuceTarvelLib
