#pragma once

namespace Tarvel::JuceTarvelLib
{

// Registers the tags of the selectable and dynamic lists, the draggable slots with their
// container and the file drop target in the widget tag table.
void RegisterListWidgetCreators();

} // namespace Tarvel::JuceTarvelLib
