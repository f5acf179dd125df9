#pragma once

// The creators of the curve views ("curve-small-view", "curve-editor") and of the vocal filter's
// XY view, handed to the widget factory with the rest's families.
//
// Thread: message thread only.

#include "core/builder/DisplayWidgets.h"

namespace Tarvel::JuceTarvelLib
{

void AddCurveWidgetCreators(const WidgetCreatorSetter& set);

} // namespace Tarvel::JuceTarvelLib
