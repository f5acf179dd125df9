#pragma once

// The creators of the dispersion panel and of the oscilloscope drawn with OpenGL, handed to the
// widget factory when it fills its creator registry.
//
// Thread: message thread only.

#include "builder/DisplayWidgets.h"

namespace Tarvel::JuceTarvelLib
{

void AddSynthScreenCreators(const WidgetCreatorSetter& set);

} // namespace Tarvel::JuceTarvelLib
