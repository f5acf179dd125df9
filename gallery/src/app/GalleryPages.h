#pragma once

// The families the gallery shows, in the order of its start page: each built family has a
// page, described in resources/gallery/<id>.xml and opened by the start page's button
// "Open <id>".

#include <span>
#include <string_view>

namespace Tarvel::Gallery
{

struct GalleryPage
{
    std::string_view id;
    std::string_view title;
    // The page shows the preset library, which its first opening opens.
    bool presetLibrary = false;
    // The page learns from MIDI: opening it opens the machine's MIDI input when it has one.
    bool midiInput = false;
    // The page shows the sound store, over the library: its builder's preset manager is the
    // store's.
    bool soundStore = false;
    // The page opens the sound-design window over the library from its button.
    bool soundDesign = false;
};

std::span<const GalleryPage> GalleryPages();
// The page of that id; null when there is none.
const GalleryPage* FindGalleryPage(std::string_view id);

} // namespace Tarvel::Gallery
