#pragma once

// The families the gallery shows, in the order of its start page: each built family has a
// page, described in resources/gallery/<id>.xml and opened by the start page's button
// "Open <id>". A family with more than one page fits in carries the rest on pages that follow
// it: a page's own button "Open <id>" opens the page of that id, and the start page lists only
// the first.

#include <span>
#include <string_view>

namespace Tarvel::Gallery
{

// Threads: a constant table; any thread reads it.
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
    // The page this one follows, whose "Open <id>" button opens it; empty for a family's first.
    std::string_view follows = {};
};

std::span<const GalleryPage> GalleryPages();
// The page of that id; null when there is none.
const GalleryPage* FindGalleryPage(std::string_view id);

} // namespace Tarvel::Gallery
