#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "core/builder/WidgetTagTable.h"

namespace Tarvel::JuceTarvelLib
{

// The creators of "toplevel", "window", "message-popup", "progressbar-popup",
// "confirmationbutton", the window-size buttons and corners, and the sound-design tips widgets
// ("highlightcontainer", "highlight_overlay", "highlightmenu").
std::vector<std::pair<std::string_view, DeclarativeUI::WidgetCreator>> WindowWidgetCreators();

} // namespace Tarvel::JuceTarvelLib
