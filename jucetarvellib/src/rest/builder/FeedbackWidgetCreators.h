#pragma once

// The creators of the live feedback displays (the value tracer, the clock face and the OpenGL
// animated image), handed to the widget factory when it fills its creator registry.
//
// Thread: message thread only.

#include "core/builder/DisplayWidgets.h"

namespace Tarvel::JuceTarvelLib
{

void AddFeedbackWidgetCreators(const WidgetCreatorSetter& set);

} // namespace Tarvel::JuceTarvelLib
