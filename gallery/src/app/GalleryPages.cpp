/*
 * Holds the fixed list of pages and looks one up by id. The view walks the list to register a slot
 * for each page and to connect the buttons, and finds a single entry when a page opens. Nothing
 * writes to the table, so views and pointers into it stay valid for the whole run.
 */
#include "app/GalleryPages.h"

namespace Tarvel::Gallery
{

namespace
{

// After the title come presetLibrary, midiInput, soundStore, soundDesign and follows, in that
// order; trailing fields left out keep their defaults. So "samples2" opens the preset library and
// follows "samples", while "midi" sets only midiInput. An id is used in three places that must
// agree: the file gallery/<id>.xml, the button "Open <id>" and the slot "Open_<id>". An entry with
// an empty follows is expected to have a button on the start page.
constexpr GalleryPage kGalleryPages[] = {
    {"controls", "Controls and panels"},
    {"controls2", "More controls", false, false, false, false, "controls"},
    {"controls3", "Panels, popups and windows", false, false, false, false, "controls2"},
    {"controls4", "Lists, files and status", false, false, false, false, "controls3"},
    {"sliders", "Sliders, knobs and faders"},
    {"sliders2", "Knobs and pads from images", false, false, false, false, "sliders"},
    {"sliders3", "Glowing knobs and copied blocks", false, false, false, false, "sliders2"},
    {"meters", "Meters"},
    {"meters2", "Meters from images", false, false, false, false, "meters"},
    {"curves", "Curves, envelopes and the ziraz roll"},
    {"curves2", "Multi-segment envelopes", false, false, false, false, "curves"},
    {"curves3", "Envelope and curve editors", false, false, false, false, "curves2"},
    {"curves4", "Pads, bars and sequencers", false, false, false, false, "curves3"},
    {"curves5", "Rulers, keyboards and patterns", false, false, false, false, "curves4"},
    {"curves6", "A step roll and a function", false, false, false, false, "curves5"},
    {"behaviours", "Behaviours and actions"},
    {"behaviours2", "Blocks and comparison", false, false, false, false, "behaviours"},
    {"behaviours3", "Links and groups", false, false, false, false, "behaviours2"},
    {"behaviours4", "Dispatchers and placement", false, false, false, false, "behaviours3"},
    {"behaviours5", "Animations and small presets", false, false, false, false, "behaviours4"},
    {"samples", "Samples and the sample browsers"},
    {"samples2", "More sample browsers", true, false, false, false, "samples"},
    {"samples3", "A small file list", false, false, false, false, "samples2"},
    {"eq", "EQ editors and the spectrum"},
    {"eq2", "Synth screens", false, false, false, false, "eq"},
    {"eq3", "Live stream displays", false, false, false, false, "eq2"},
    {"eq4", "Filter screens", false, false, false, false, "eq3"},
    {"eq5", "Source screens", false, false, false, false, "eq4"},
    {"displays", "More live displays", false, false, false, false, "eq5"},
    {"instruments", "Instruments"},
    {"instruments2", "More instruments", false, false, false, false, "instruments"},
    {"modulation", "Modulation by drag and drop"},
    {"modulation2", "The modulation matrix", false, false, false, false, "modulation"},
    {"presets", "Preset browser", true},
    {"presets2", "Preset views and filter panels", true, false, false, false, "presets"},
    {"presets3", "Playlists", true, false, false, false, "presets2"},
    {"midi", "MIDI learn", false, true},
    {"tutorial", "Guided tutorial"},
    {"store", "Sound store", false, false, true},
    {"sounddesign", "Sound design", true, false, false, true},
    {"tools", "Debug tools and the widget editor"},
};

} // namespace

std::span<const GalleryPage> GalleryPages()
{
    return kGalleryPages;
}

// Compares whole ids, case included, in table order, so a duplicated id would always give its
// first entry. The pointer refers to the table itself and is not to be deleted.
const GalleryPage* FindGalleryPage(std::string_view id)
{
    for (const GalleryPage& page : kGalleryPages)
        if (page.id == id)
            return &page;
    return nullptr;
}

} // namespace Tarvel::Gallery
