#pragma once

namespace Tarvel::JuceTarvelLib
{

// Registers "browser_toolbar_preset" and "simple_browser_toolbar_preset" in the widget tag table.
void RegisterPresetToolbarCreators();

} // namespace Tarvel::JuceTarvelLib
