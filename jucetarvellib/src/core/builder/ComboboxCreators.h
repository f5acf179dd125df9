#pragma once

// The creators of the combo boxes for the widget factory's tag table.

#include <string_view>
#include <utility>
#include <vector>

#include "core/builder/WidgetTagTable.h"

namespace Tarvel::JuceTarvelLib
{

// (tag, creator) for "combobox" and "combobox-custom".
std::vector<std::pair<std::string_view, DeclarativeUI::WidgetCreator>> ComboboxWidgetCreators();

} // namespace Tarvel::JuceTarvelLib
