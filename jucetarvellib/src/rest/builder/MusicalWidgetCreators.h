#pragma once

// Registers the creators of the scale selector and the trance-gate step editor with the widget
// tag table, and of the click-and-drag selector with the action tag table.

namespace Tarvel::JuceTarvelLib
{

void RegisterMusicalWidgetCreators();

} // namespace Tarvel::JuceTarvelLib
