#pragma once

// Registers the creators of the keyboard and range selectors, the file navigator and the log
// view with the widget tag table.

namespace Tarvel::JuceTarvelLib
{

void RegisterSelectorWidgetCreators();

} // namespace Tarvel::JuceTarvelLib
