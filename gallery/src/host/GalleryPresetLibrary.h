#pragma once

// The gallery's generated preset library: a few dozen presets of the instrument in two factory
// banks and one user bank, of several types and designers, each with its own filter, wave,
// envelope and volume settings; one of them is named against the naming rules, for the
// sound-design window's validation to find. Written once into an empty presets folder as the framework's
// preset files ("<folder>/Factory|User/<bank>/<name>"); the browser controller's scan makes the
// database rows from the files.
//
// Thread: any, on a folder no other thread writes.

#include <filesystem>
#include <span>
#include <string_view>

namespace Tarvel::Gallery
{

class InstrumentParameters;

struct GalleryLibraryPreset
{
    std::string_view name, bank;
    bool factory;
    std::string_view type, subtype, designer;
    // The settings that tell the presets apart, in the parameters' units.
    float cutoffHz, resonancePercent;
    std::string_view wave;
    float attackSeconds, volumeDb;
};

// The presets the library holds, in the order they are written.
std::span<const GalleryLibraryPreset> GalleryLibraryPresets();

// Writes every preset the folder lacks; false when one cannot be written.
bool WriteGalleryPresetLibrary(const std::filesystem::path& folder, InstrumentParameters& parameters);

} // namespace Tarvel::Gallery
