// Where the console's file choosers open: the folder last chosen in one of their kind, kept in
// a file of its own under the user's state folder, else the user's XDG folder for the kind.
#pragma once

#include <string>

namespace Tarvel::Baltaro
{

enum class ChooserKind
{
    Firmware, // firmware packages and images: Downloads at first
    Presets,  // whole-unit presets: Documents at first
};

// The folder to open in; empty when none is known (the chooser's own choice then).
std::string ChooserStartFolder(ChooserKind kind);
// Remembers the folder of a chosen file (a missing file's folder too, as for a save).
void RememberChooserFolder(ChooserKind kind, const std::string& chosenPath);

} // namespace Tarvel::Baltaro
