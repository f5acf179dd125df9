#pragma once

namespace Tarvel::JuceTarvelLib
{

// Registers the tags of the decoration and status widgets in the widget tag table.
void RegisterStatusWidgetCreators();

} // namespace Tarvel::JuceTarvelLib
