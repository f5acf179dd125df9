/*
 * Keeps the scale table and the note names as constants private to this file and hands out
 * references or pointers into them, so callers own nothing and must not free what they get. Scales
 * copies the presets it needs out of the table by name, and uses the note names to find its
 * buttons. The position in both arrays is the semitone above C, which ties mask bits, weights and
 * names together.
 */
#include "rest/widgets/musical/ScalePresets.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

// The mask of Major, 0xAB5, is 1010 1011 0101 in binary: bits 0, 2, 4, 5, 7, 9 and 11, so C, D, E,
// F, G, A and B. Weights must stay at 1 or more, because Scales subtracts one before it sets a
// bar.
const ScalePresetMap kScalePresets{
    {"Chromatic", {0xFFF, {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6}}},
    {"Major", {0xAB5, {6, 1, 3, 1, 4, 2, 1, 4, 1, 2, 1, 3}}},
    {"Natural Minor", {0x5AD, {6, 1, 3, 4, 1, 2, 1, 4, 3, 1, 3, 1}}},
    {"Harmonic Minor", {0x9AD, {6, 1, 3, 4, 1, 2, 1, 4, 3, 1, 1, 3}}},
    {"Melodic Minor", {0xAAD, {6, 1, 2, 4, 1, 2, 1, 4, 1, 3, 1, 3}}},
    {"Lydian", {0xAD5, {6, 1, 2, 1, 4, 1, 4, 4, 1, 2, 1, 2}}},
    {"Mixolydian", {0x6B5, {6, 1, 2, 1, 4, 3, 1, 4, 1, 2, 4, 1}}},
    {"Dorian", {0x6AD, {6, 1, 2, 4, 1, 2, 1, 4, 1, 4, 3, 1}}},
    {"Phrygian", {0x5AB, {6, 4, 1, 4, 1, 2, 1, 4, 2, 1, 3, 1}}},
    {"Locrian", {0x56B, {6, 4, 1, 4, 1, 2, 4, 1, 2, 1, 3, 1}}},
    {"Major Pentatonic", {0x295, {6, 1, 4, 1, 5, 1, 1, 5, 1, 4, 1, 1}}},
    {"Minor Pentatonic", {0x4A9, {6, 1, 1, 5, 1, 4, 1, 5, 1, 1, 4, 1}}},
    {"Blues", {0x4E9, {6, 1, 1, 5, 1, 4, 3, 5, 1, 1, 4, 3}}},
    {"Fifth", {0x081, {6, 1, 1, 1, 1, 1, 1, 6, 1, 1, 1, 1}}},
    {"Acid Trap Style", {0x5AB, {6, 5, 1, 4, 1, 2, 1, 5, 2, 1, 4, 1}}},
    {"Pentacidic", {0x4A3, {6, 5, 1, 1, 1, 3, 1, 5, 1, 1, 5, 1}}},
    {"All About The Bass", {0x5AB, {6, 3, 1, 3, 1, 2, 1, 3, 2, 1, 3, 1}}},
    {"Fifth Cruiser", {0x5A9, {6, 1, 1, 2, 1, 4, 1, 5, 4, 1, 4, 1}}},
    {"Acid Dreams", {0x6CD, {6, 1, 2, 2, 1, 1, 2, 3, 1, 2, 5, 1}}},
    {"Wonky Acid", {0x209, {6, 1, 1, 5, 1, 1, 1, 1, 1, 5, 1, 1}}},
    {"Diminished", {0x249, {6, 1, 1, 4, 1, 1, 4, 1, 1, 4, 1, 1}}},
    {"Desert", {0x4B3, {6, 4, 1, 1, 5, 4, 1, 2, 1, 1, 4, 1}}},
    {"Maj/Min", {0x499, {6, 1, 1, 5, 4, 1, 1, 3, 1, 1, 4, 1}}},
    {"BlueAcid", {0x6BD, {6, 1, 2, 3, 3, 2, 1, 4, 1, 3, 4, 1}}},
    {"Asian Penta", {0x295, {6, 1, 6, 1, 5, 1, 1, 5, 1, 5, 1, 1}}},
    {"Contrasting Minor", {0x5AD, {6, 1, 2, 5, 1, 2, 1, 5, 2, 1, 3, 1}}},
    {"Oriental", {0x6CD, {6, 1, 4, 2, 1, 1, 2, 4, 1, 4, 2, 1}}},
    {"Japanese Thriller", {0x18D, {6, 1, 4, 3, 1, 1, 1, 4, 3, 1, 1, 1}}},
    {"Swinggity", {0x4E9, {6, 1, 1, 5, 1, 4, 5, 4, 1, 1, 2, 1}}},
};

// Child buttons are looked up by these spellings, so changing one breaks the layouts that use it.
const std::array<std::string, 12> kNoteNames{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

} // namespace

const ScalePresetMap& ScalePresets()
{
    return kScalePresets;
}

const ScalePreset* FindScalePreset(const std::string& name)
{
    // An unknown name adds no entry and gives null, which Scales turns into an exception.
    const auto found = kScalePresets.find(name);
    return found != kScalePresets.end() ? &found->second : nullptr;
}

const std::array<std::string, 12>& NoteNames()
{
    return kNoteNames;
}

} // namespace Tarvel::JuceTarvelLib
