#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "core/builder/WidgetTagTable.h"

namespace Tarvel::JuceTarvelLib
{

// The creators of "text-input-popup", "sample-missing-popup", "aboutpanel", "cpumeter" and
// "webbrowser".
std::vector<std::pair<std::string_view, DeclarativeUI::WidgetCreator>> PanelWidgetCreators();

} // namespace Tarvel::JuceTarvelLib
