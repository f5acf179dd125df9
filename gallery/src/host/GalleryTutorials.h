#pragma once

// The gallery's tutorials as the tutorial editor edits them: the shipped tours are copied once
// into the gallery's own data folder ($XDG_DATA_HOME/Tarvel/Gallery/Tutorials), where the
// tutorial pages read them and the editor saves them; the resources are never written.
//
// Thread: any; the files alone.

#include <string>

namespace Tarvel::Gallery
{

// The data folder of the tutorials; empty when the machine has no data home.
std::string GalleryTutorialsFolder();

// Copies every ".xml" of the shipped folder (any depth) that the data folder does not hold
// yet; the copies already there, edited or not, stay. False (error says why) when a file
// cannot be copied.
bool CopyShippedTutorials(const std::string& shippedFolder, const std::string& dataFolder, std::string& error);

} // namespace Tarvel::Gallery
