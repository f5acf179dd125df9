#pragma once

// The creators of the equaliser editors and the small parameter screens (the reverb box, the
// modulation curve, the ribbon, the distortion curve, the band blob, the voice lights, the XY pad and its pins), handed to the widget factory when it fills its creator
// registry.
//
// Thread: message thread only.

#include "core/builder/DisplayWidgets.h"

namespace Tarvel::JuceTarvelLib
{

void AddParameterEditorCreators(const WidgetCreatorSetter& set);

} // namespace Tarvel::JuceTarvelLib
