#pragma once

// The creators of the synthesizer sections' screens (the filter screens, the LFO, grain and
// dispersion screens) and of the two oscilloscopes, handed to the widget factory when it fills
// its creator registry.
//
// Thread: message thread only.

#include "builder/DisplayWidgets.h"

namespace Tarvel::JuceTarvelLib
{

void AddSynthScreenCreators(const WidgetCreatorSetter& set);

} // namespace Tarvel::JuceTarvelLib
