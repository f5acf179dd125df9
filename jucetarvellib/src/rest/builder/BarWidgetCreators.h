#pragma once

// The creators of the row-of-values editors (the step sequencer, the harmonic histogram, the
// drawbar wave drawer and the bit-matrix rows) and of the undo buttons and history list, handed to the widget factory when it fills its
// creator registry.
//
// Thread: message thread only.

#include "core/builder/DisplayWidgets.h"

namespace Tarvel::JuceTarvelLib
{

void AddBarWidgetCreators(const WidgetCreatorSetter& set);

} // namespace Tarvel::JuceTarvelLib
