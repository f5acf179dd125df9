#include "app/GalleryPages.h"

namespace Tarvel::Gallery
{

namespace
{

constexpr GalleryPage kGalleryPages[] = {
    {"controls", "Controls and panels"},
    {"sliders", "Sliders, knobs and faders"},
    {"meters", "Meters"},
    {"curves", "Curves, envelopes and the ziraz roll"},
    {"curves2", "Multi-segment envelopes", false, false, false, false, "curves"},
    {"curves3", "Envelope and curve editors", false, false, false, false, "curves2"},
    {"curves4", "Pads, bars and sequencers", false, false, false, false, "curves3"},
    {"curves5", "Rulers, keyboards and patterns", false, false, false, false, "curves4"},
    {"behaviours", "Behaviours and actions"},
    {"samples", "Samples and the sample browsers"},
    {"eq", "EQ editors and the spectrum"},
    {"eq2", "Synth screens", false, false, false, false, "eq"},
    {"eq3", "Live stream displays", false, false, false, false, "eq2"},
    {"eq4", "Filter screens", false, false, false, false, "eq3"},
    {"eq5", "Source screens", false, false, false, false, "eq4"},
    {"instruments", "Instruments"},
    {"modulation", "Modulation by drag and drop"},
    {"presets", "Preset browser", true},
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

const GalleryPage* FindGalleryPage(std::string_view id)
{
    for (const GalleryPage& page : kGalleryPages)
        if (page.id == id)
            return &page;
    return nullptr;
}

} // namespace Tarvel::Gallery
