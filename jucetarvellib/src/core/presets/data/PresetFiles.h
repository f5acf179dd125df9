#pragma once

// Where presets live on disk, and the name rule that keeps a preset's file inside its folder.

#include <string>
#include <string_view>

namespace Tarvel::JuceTarvelLib
{

// The presets root: the "preset" folder beside the resources when it exists, else
// ProgramData/Tarvel/Presets (created when missing), never inside the installed tree.
std::string GetPresetsFolder();
// $XDG_CONFIG_HOME/Tarvel/<product>/tmp/defaultpreset<suffix>.pref; the suffix is used only
// when the product the framework is built into is an effect.
std::string GetDefaultPresetFilePath(const std::string& suffix);

// A pack or preset name that can be one path component: not empty, no "/", "\" or NUL, and
// neither "." nor "..".
bool IsPlainFileName(std::string_view name);

} // namespace Tarvel::JuceTarvelLib
