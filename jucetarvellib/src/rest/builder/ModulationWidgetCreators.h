#pragma once

// Registers the creators of the modulation widgets: the source and destination editors of both
// parameter models, the drag sources and their display, the drop destinations, the drag
// targets and the drag container.

namespace Tarvel::JuceTarvelLib
{

void RegisterModulationWidgetCreators();

} // namespace Tarvel::JuceTarvelLib
