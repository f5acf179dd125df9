#pragma once

// The creators of the preset browser's filter panels, handed to the widget factory when it fills
// its creator registry.
//
// Thread: message thread only.

#include "core/builder/DisplayWidgets.h"

namespace Tarvel::JuceTarvelLib
{

void AddFilterPanelCreators(const WidgetCreatorSetter& set);

} // namespace Tarvel::JuceTarvelLib
