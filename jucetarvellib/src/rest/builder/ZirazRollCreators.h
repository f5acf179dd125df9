#pragma once

// The creators of the free ziraz roll and its two companions (the velocity roll and the range
// display), handed to the widget factory when it fills its creator registry.
//
// Thread: message thread only.

#include "core/builder/DisplayWidgets.h"

namespace Tarvel::JuceTarvelLib
{

void AddZirazRollCreators(const WidgetCreatorSetter& set);

} // namespace Tarvel::JuceTarvelLib
