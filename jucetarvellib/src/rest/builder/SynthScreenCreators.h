#pragma once

// The creators of the dispersion panel, the oscilloscope drawn with OpenGL, the play cursor, the
// pad's path, the rhythmic pattern, the small file list and the laid-out text, handed to the widget factory when it
// fills its creator registry.
//
// Thread: message thread only.

#include "core/builder/DisplayWidgets.h"

namespace Tarvel::JuceTarvelLib
{

void AddSynthScreenCreators(const WidgetCreatorSetter& set);

} // namespace Tarvel::JuceTarvelLib
