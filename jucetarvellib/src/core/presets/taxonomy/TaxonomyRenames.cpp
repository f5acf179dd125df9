/*
 * Three constant tables, each built on the first call of its function and handed out by const
 * reference, so callers share one copy and must not change it. The subtype table is keyed by the
 * current type name, so a conversion has to rename the type before it looks up the subtype. A name
 * without an entry has no rename here.
 */
#include "core/presets/taxonomy/TaxonomyRenames.h"

namespace Tarvel::JuceTarvelLib::PresetTaxonomy
{

const RenameMap& TypeRenames()
{
    static const RenameMap renames{
        {"Percussive", "Drums"}, {"Percussion", "Drums"},  {"Brass", "Brass & Winds"},
        {"Synth Lead", "Lead"},  {"SFX", "Sound Effects"}, {"Guitar", "Keys"},
    };
    return renames;
}

const std::map<std::string, RenameMap, std::less<>>& SubtypeRenames()
{
    // "Brass" first becomes "Brass & Winds" through TypeRenames; under that key "Synth Brass"
    // gives "Brass Synth". Under "Brass" nothing would be found.
    static const std::map<std::string, RenameMap, std::less<>> renames{
        {"Ziraz",
         {
             {"Grand Ziraz", "Acoustic Grand"},
             {"Upright Ziraz", "Acoustic Upright"},
             {"Cinematic Ziraz", "Hybrid"},
             {"Creative Ziraz", "Hybrid"},
         }},
        {"Brass & Winds",
         {
             {"Orchestral Brass", "Brass Acoustic"},
             {"Creative Brass", "Brass Hybrid"},
             {"Wind Ensemble", "Winds Hybrid"},
             {"Woodwind", "Winds Acoustic"},
             {"Synth Brass", "Brass Synth"},
         }},
    };
    return renames;
}

const RenameMap& CharacteristicRenames()
{
    // Keys match exactly, blanks included: "Hip Hop / Trap" needs its own entry to become "Hip
    // Hop/Trap".
    static const RenameMap renames{
        {"Soundscapes", "Soundscape"},
        {"Sequence", "Sequence/Loop"},
        {"Overdrive", "Distorted"},
        {"Pop/Rock", "Pop"},
        {"Hip Hop / Trap", "Hip Hop/Trap"},
        {"Aggressive", ""},
        {"Arpeggio", ""},
        {"Kick", ""},
        {"Synth Choir", ""},
        {"Woodwind", ""},
        {"Initial", ""},
        {"Long", ""},
        {"Phase", ""},
        {"Quiet", ""},
    };
    return renames;
}

} // namespace Tarvel::JuceTarvelLib::PresetTaxonomy
