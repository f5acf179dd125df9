#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "core/builder/WidgetTagTable.h"

namespace Tarvel::JuceTarvelLib
{

// The creators of the "dialog" and "okcanceldialog" tags.
std::vector<std::pair<std::string_view, DeclarativeUI::WidgetCreator>> DialogWidgetCreators();

} // namespace Tarvel::JuceTarvelLib
