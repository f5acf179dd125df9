#pragma once

namespace Tarvel::JuceTarvelLib
{

// Registers the tags of the multi-column browser family: its items, columns, separators, the
// file browser and the dispatcher.
void RegisterMultiColumnBrowserCreators();

} // namespace Tarvel::JuceTarvelLib
