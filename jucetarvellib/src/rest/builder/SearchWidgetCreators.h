#pragma once

// The creators of the preset search's widgets: "smartsearchbarpresetbrowser",
// "search-result-dialog", "activefilterscomponent", "browsercombobox" and "combobox-popup",
// handed to the widget factory when it fills its creator registry.
//
// Thread: message thread only.

#include "core/builder/DisplayWidgets.h"

namespace Tarvel::JuceTarvelLib
{

void AddSearchWidgetCreators(const WidgetCreatorSetter& set);

} // namespace Tarvel::JuceTarvelLib
