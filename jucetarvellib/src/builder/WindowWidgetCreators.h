#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "builder/WidgetTagTable.h"

namespace Tarvel::JuceTarvelLib
{

// The creators of "toplevel", "window", "message-popup", "progressbar-popup" and
// "confirmationbutton".
std::vector<std::pair<std::string_view, DeclarativeUI::WidgetCreator>> WindowWidgetCreators();

} // namespace Tarvel::JuceTarvelLib
