#pragma once

// The creators of the live signal displays (the spectrum, the EQ curve over it, the stream
// tracers), handed to the widget factory when it fills its creator registry.
//
// Thread: message thread only.

#include "core/builder/DisplayWidgets.h"

namespace Tarvel::JuceTarvelLib
{

void AddSignalWidgetCreators(const WidgetCreatorSetter& set);

} // namespace Tarvel::JuceTarvelLib
