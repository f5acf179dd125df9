#pragma once

// The creators of the text and selector widgets for the widget factory's tag table.

#include <string_view>
#include <utility>
#include <vector>

#include "core/builder/WidgetTagTable.h"

namespace Tarvel::JuceTarvelLib
{

// (tag, creator) for "textbox", "textboxcontrolled", "codebox" and "smartsearchbar".
std::vector<std::pair<std::string_view, DeclarativeUI::WidgetCreator>> TextBoxWidgetCreators();

} // namespace Tarvel::JuceTarvelLib
