#pragma once

// The named musical scales the scale selector offers, and the twelve note names. Built once
// during static initialisation and never changed, so any thread may read it.

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace Tarvel::JuceTarvelLib
{

struct ScalePreset
{
    // Bit i set when the semitone i above C belongs to the scale (bit 0 C ... bit 11 B).
    uint32_t notes = 0;
    // One weight per semitone from C to B, 1 (least) to 6 (most).
    std::array<uint8_t, 12> weights{};
};

using ScalePresetMap = std::unordered_map<std::string, ScalePreset>;

// The 29 named scales, by exact (case-sensitive) name.
const ScalePresetMap& ScalePresets();
// The scale of that name, or null.
const ScalePreset* FindScalePreset(const std::string& name);
// "C", "C#", ... "B".
const std::array<std::string, 12>& NoteNames();

} // namespace Tarvel::JuceTarvelLib
