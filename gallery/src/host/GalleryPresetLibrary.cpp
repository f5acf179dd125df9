/*
 * Holds a fixed table of presets and writes each of them as a preset file below a given folder.
 * For every entry it builds an identity, fills in the parameter defaults, lays the entry's own
 * five settings over them and derives the file's path from the identity. Files that exist are left
 * alone, so writing again adds only what is missing.
 */
#include "host/GalleryPresetLibrary.h"

#include <array>
#include <string>
#include <system_error>

#include "host/InstrumentParameters.h"
#include "core/presets/data/PresetData.h"

namespace Tarvel::Gallery
{

namespace
{

constexpr std::string_view kGalleryLibraryFactory = "Gallery Factory";
constexpr std::string_view kGalleryLibraryExtras = "Gallery Extras";
constexpr std::string_view kGalleryLibraryUser = "My Sounds";

// Each row gives name, bank, factory flag, type, subtype, designer, cutoff in Hz, resonance in
// percent, oscillator wave, attack in seconds and volume in dB. "Warm Pad" is thus 1200 Hz, 10
// percent, "Saw", 1.5 s and -10 dB. The size must follow the rows: too small does not compile, too
// large adds empty presets.
constexpr std::array<GalleryLibraryPreset, 25> kGalleryLibraryPresets{{
    {"Deep Sub Bass", kGalleryLibraryFactory, true, "Bass", "Sub Bass", "Ann", 120, 10, "Sine", 0.01f, -3},
    {"Acid Line", kGalleryLibraryFactory, true, "Bass", "Acid", "Bob", 900, 80, "Saw", 0.005f, -6},
    {"Rubber Bass", kGalleryLibraryFactory, true, "Bass", "Synth Bass", "Cleo", 400, 40, "Square", 0.02f, -4},
    {"Round Bass", kGalleryLibraryExtras, true, "Bass", "Synth Bass", "Ann", 250, 20, "Triangle", 0.01f, -2},
    {"Electric Piano", kGalleryLibraryFactory, true, "Keys", "Electric Piano", "Bob", 3000, 15, "Triangle", 0.002f, -5},
    {"Glass Bells", kGalleryLibraryFactory, true, "Keys", "Bells", "Cleo", 8000, 35, "Sine", 0.001f, -8},
    {"Soft Keys", kGalleryLibraryExtras, true, "Keys", "Electric Piano", "Ann", 1500, 5, "Sine", 0.01f, -6},
    {"Toy Piano", kGalleryLibraryExtras, true, "Keys", "Bells", "Bob", 5000, 25, "Square", 0.001f, -9},
    {"Warm Pad", kGalleryLibraryFactory, true, "Pad", "Warm", "Ann", 1200, 10, "Saw", 1.5f, -10},
    {"Evolving Pad", kGalleryLibraryFactory, true, "Pad", "Evolving", "Cleo", 2500, 45, "Saw", 3.0f, -12},
    {"Choir Pad", kGalleryLibraryExtras, true, "Pad", "Warm", "Bob", 1800, 20, "Triangle", 2.0f, -9},
    {"Frozen Pad", kGalleryLibraryExtras, true, "Pad", "Evolving", "Ann", 6000, 60, "Noise", 4.0f, -14},
    {"Mono Lead", kGalleryLibraryFactory, true, "Lead", "Mono", "Bob", 4000, 30, "Saw", 0.01f, -4},
    {"Saw Lead", kGalleryLibraryFactory, true, "Lead", "Poly", "Cleo", 5000, 20, "Saw", 0.005f, -5},
    {"Square Lead", kGalleryLibraryExtras, true, "Lead", "Mono", "Ann", 2200, 50, "Square", 0.01f, -6},
    {"Harp Pluck", kGalleryLibraryFactory, true, "Pluck", "Harp", "Ann", 3500, 15, "Triangle", 0.001f, -7},
    {"Marimba Pluck", kGalleryLibraryExtras, true, "Pluck", "Mallet", "Bob", 2000, 25, "Sine", 0.001f, -6},
    {"Noise Sweep", kGalleryLibraryFactory, true, "FX", "Sweep", "Cleo", 10000, 70, "Noise", 2.5f, -15},
    {"Riser", kGalleryLibraryExtras, true, "FX", "Sweep", "Bob", 7000, 65, "Noise", 5.0f, -12},
    {"Laser Zap", kGalleryLibraryExtras, true, "FX", "Hit", "Ann", 12000, 90, "Square", 0.001f, -10},
    // Named against the naming rules (an underscore), for the sound-design page to find and fix.
    {"Night_Bells", kGalleryLibraryExtras, true, "Keys", "Bells", "Bob", 7500, 30, "Sine", 0.002f, -7},
    {"My Bass", kGalleryLibraryUser, false, "Bass", "Synth Bass", "Me", 600, 30, "Saw", 0.01f, -3},
    {"My Pad", kGalleryLibraryUser, false, "Pad", "Warm", "Me", 1600, 15, "Triangle", 1.0f, -8},
    {"My Lead", kGalleryLibraryUser, false, "Lead", "Poly", "Me", 3200, 35, "Square", 0.02f, -5},
    {"My Bells", kGalleryLibraryUser, false, "Keys", "Bells", "Me", 9000, 40, "Sine", 0.001f, -9},
}};

// The position of a value of the named parameter; a discrete parameter's value is its item.
void GalleryLibrarySet(InstrumentParameters& parameters, JuceTarvelLib::PresetData& preset, const std::string& name,
                       float value, std::string_view item = {})
{
    // A name the instrument does not have is skipped, and the preset goes without that setting.
    InstrumentParameter* parameter = parameters.At(parameters.Find(name));
    if (parameter == nullptr)
        return;
    // Presets store normalized positions, so real units such as Hz or dB go through the
    // parameter's own mapping.
    float position = parameter->mapping.ToNormalized(value);
    const int32_t count = static_cast<int32_t>(parameter->items.size());
    // For a parameter with items, the position of the item whose text matches replaces the mapped
    // value. Without a match the mapped value stays.
    for (int32_t i = 0; i < count; ++i)
        if (parameter->items[static_cast<size_t>(i)] == item)
            position = GalleryIndexPosition(i, count);
    // Replaces the default that the caller stored under the same name.
    preset.mParameters[name] = position;
}

} // namespace

// The span views a constant table with static lifetime, so callers may keep it.
std::span<const GalleryLibraryPreset> GalleryLibraryPresets()
{
    return kGalleryLibraryPresets;
}

// Returns true when no write failed, which includes the case that every file was there already.
// One failure does not stop the entries after it.
bool WriteGalleryPresetLibrary(const std::filesystem::path& folder, InstrumentParameters& parameters)
{
    using JuceTarvelLib::PresetData;
    bool written = true;
    for (const GalleryLibraryPreset& entry : kGalleryLibraryPresets)
    {
        PresetData preset;
        preset.mId.mName = std::string(entry.name);
        preset.mId.mPackName = std::string(entry.bank);
        preset.mId.mIsFactory = entry.factory;
        preset.mId.mInstrumentIdx = 0;
        preset.mId.mType = std::string(entry.type);
        preset.mId.mSubtype = std::string(entry.subtype);
        preset.mId.mSoundDesigner = std::string(entry.designer);
        preset.mId.mComment = "A preset of the gallery's library.";
        // Every preset holds every stored parameter: the defaults, then its own settings.
        for (size_t id = 0; id < parameters.Count(); ++id)
        {
            const InstrumentParameter& parameter = *parameters.At(static_cast<int32_t>(id));
            // Outputs, parameters that carry data and those tied to a note are left out of the
            // preset.
            if (!parameter.output && parameter.dataSize == 0 && parameter.note < 0)
                preset.mParameters[parameter.name] = parameter.defaultNormalized;
        }
        // These have to come after the defaults, which would otherwise overwrite them.
        GalleryLibrarySet(parameters, preset, "Filter 1 Cutoff", entry.cutoffHz);
        GalleryLibrarySet(parameters, preset, "Filter 1 Resonance", entry.resonancePercent);
        // The wave is chosen by its item's text, so the number passed along matters only if no
        // item has that text.
        GalleryLibrarySet(parameters, preset, "Osc 1 Wave", 0.0f, entry.wave);
        GalleryLibrarySet(parameters, preset, "Env 1 Attack", entry.attackSeconds);
        GalleryLibrarySet(parameters, preset, "Master Volume", entry.volumeDb);
        // Depends on the identity filled in above, so changing an entry's identity can move its
        // file, and the file at the old path stays.
        const std::filesystem::path file = preset.mId.GetFilePath(folder, entry.factory);
        std::error_code error;
        // An existing file is kept as it is, including changes made to it since; an entry edited
        // in the table therefore does not reach it.
        if (std::filesystem::exists(file, error))
            continue;
        // The error is not looked at here: without the folder the write below cannot succeed, and
        // that is what the result reports.
        std::filesystem::create_directories(file.parent_path(), error);
        try
        {
            // The write stands to the left of the && so that it still runs after an earlier entry
            // has failed; the other way round, the first failure would skip all later files.
            written = PresetData::WritePresetFile(file, preset) && written;
        }
        catch (const std::exception&)
        {
            // An exception counts as a failed write of this entry alone, and the loop goes on.
            written = false;
        }
    }
    return written;
}

} // namespace Tarvel::Gallery
