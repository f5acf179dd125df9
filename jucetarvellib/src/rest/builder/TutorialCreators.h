#pragma once

namespace Tarvel::JuceTarvelLib
{

// Registers the guided tutorials' tags: the overlay, the list, the text display and the zone
// selection among the widgets, and "tuto_action" among the actions.
void RegisterTutorialCreators();

} // namespace Tarvel::JuceTarvelLib
