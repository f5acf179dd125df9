#pragma once

namespace Tarvel::JuceTarvelLib
{

// Registers the tags of the preset loader and the multi preset loader in the widget tag table.
void RegisterPresetWidgetCreators();

} // namespace Tarvel::JuceTarvelLib
