/*
 * Classifies presets against fixed word tables, each built on first use and constant from then on.
 * A caller picks a product's tables with TypesOf and CharacteristicsOf, then passes them by
 * reference to the lookups and checks. The checks recognise the four built-in tables by address
 * and answer from a hashed index; another table, even an equal copy, gets the same answer by a
 * slower search. Maps for the earlier taxonomy turn an old characteristic into a subtype, and the
 * last functions deal with preset names and factory banks. Words match byte for byte, letter case
 * included.
 */
#include "core/presets/taxonomy/PresetTaxonomy.h"

#include "NameCharacterSets.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace Tarvel::JuceTarvelLib::PresetTaxonomy
{

const TextTable& InstrumentTypes()
{
    // The order of the rows here has no effect, since the map sorts by key: "Ziraz", written after
    // "Pad", comes last in iteration. The subtypes inside a row do keep their written order. A
    // type with an empty list still counts as a type.
    static const TextTable table{
        {"Bass", {"Bass Line", "Hard Bass", "Plucked Bass", "Soft Bass", "Sub Bass"}},
        {"Brass & Winds",
         {"Brass Acoustic", "Brass Hybrid", "Brass Synth", "Winds Acoustic", "Winds Hybrid", "Winds Synth"}},
        {"Custom", {}},
        {"Drums",
         {"Clap", "Cowbell", "Cymbal", "High Hat", "Kick", "Drum Kit", "Snare", "Tom", "Percussion", "Creative Drums",
          "Drum Loop"}},
        {"Electric Ziraz", {"Clavinet", "Classic EP", "Creative EP", "Digital Ziraz"}},
        {"Keys",
         {"Classic Synth Keys", "Lofi Keys", "Evolving Keys", "Percussive Keys", "Plucked Keys", "Bells", "Mallets"}},
        {"Lead",
         {"Solo Lead", "Poly Lead", "Big Lead", "Hard Lead", "Soft Lead", "Percussive Lead", "Plucked Lead",
          "Dirty Lead", "Synced Lead"}},
        {"Organ", {"Combo Organ", "Synth Organ", "Tonewheel Organ", "Pipe Organ"}},
        {"Pad", {"Choir", "Atmosphere", "Classic Synth Pad", "Evolving Pad", "Bright Pad", "Strings Pad"}},
        {"Ziraz", {"Acoustic Grand", "Acoustic Upright", "Hybrid", "Percussive"}},
        {"Sequence", {"Arpeggio", "Rhythmic Sequence", "Noise Sequence", "Melodic Sequence"}},
        {"Sound Effects",
         {"Ambient SFX", "Nature Sounds", "Soundtrack", "Noise", "Creative SFX", "Machines", "Hit", "Sweeps", "Drone"}},
        {"Strings", {"Bowed Strings", "Plucked Strings", "String Ensemble", "Guitar"}},
        {"Template", {}},
        {"Vocal", {"Real Choir", "Synth Choir", "Vocoder"}},
    };
    return table;
}

// Some subtypes stand under two types: "Doubler" under "Delay" and "Pitch", "Enhancer" under
// "Other" and "Stereo". A subtype alone therefore does not settle its type, and GetTypeOfSubtype
// returns the one whose key sorts first. IsValidSubtype accepts the word under either type.
const TextTable& EffectTypes()
{
    static const TextTable table{
        {"Custom", {}},
        {"Delay",
         {"Analog Delay", "Creative Delay", "Digital Delay", "Doubler", "Looper", "M/S Delay", "Modulated Delay",
          "Multi-tap Delay", "Ping-Pong Delay", "Slap Delay", "Tape Delay"}},
        {"Distortion",
         {"Bass Amp", "Bitcrusher", "Cabinet & Speaker", "Feedback", "Fuzz", "Guitar Amp", "Multiband Distortion",
          "Overdrive", "Preamp", "Saturation", "Tube Distortion", "Waveshaper"}},
        {"Dynamics",
         {"Clipper", "Compressor", "De-Esser", "Ducker", "Expander", "Gate", "Glue Comp", "Limiter", "Multiband Comp",
          "Levelling", "Transient Shaper", "Wobble"}},
        {"EQ",
         {"Classic EQ", "Dynamic EQ", "Graphical EQ", "Loudness Curve", "M/S EQ", "Resonant EQ", "Telephone FX", "Tilt",
          "Vocal Presence"}},
        {"Experimental", {"Glitches", "Sci-Fi"}},
        {"FX Chain", {"Bus Processing", "Channel Strip", "Mastering", "Mixing", "Multi FX"}},
        {"Filter",
         {"Bandpass", "Comb Filter", "Envelope Filter", "Formant", "High pass", "Low pass", "Modulated Filter",
          "Multimode Filter", "Notch Filter", "Sequenced Filter", "Static Filter", "Wah FX"}},
        {"Modulation",
         {"Chorus", "Flanger", "Rotator", "Panner", "Phaser", "Ring Mod", "Sequenced Modulation", "Tremolo", "Vibrato",
          "Frequency Shifter"}},
        {"Other",
         {"Enhancer", "Exciter", "Imaging", "Mechanical", "Phase Shifter", "Spectral FX", "Sub Bass", "Surround",
          "Tape", "Template", "Time Stretch", "Vinyl"}},
        {"Pitch",
         {"Arpeggiator", "Pitch Shifter", "Doubler", "Granular", "Harmonizer", "MicroShift", "Pitch Correction",
          "Octaver", "Unison/Spread", "Vocoder", "Tape Stop"}},
        {"Reverb",
         {"Ambience Reverb", "Chamber", "Church Reverb", "Early Reflections", "FX Reverb", "Gated Reverb", "Hall",
          "IR Reverb", "Non Linear", "Plate", "Reverse Reverb", "Room", "Spring", "Studio Reverb"}},
        {"Rhythmic", {"Gated Rhythm", "Stutter", "Beat Repeat", "Groove & Swing", "Sequenced"}},
        {"Stereo", {"Enhancer", "Modulated Stereo"}},
        {"Template", {}},
        {"Texture", {"Crackles", "Ambiance", "Slow Movement", "Reverse"}},
        {"Transition", {"Sweeps", "Risers"}},
        {"Utilities",
         {"Audio Repair", "Dithering", "Gain", "Metering", "Noise Reduction", "Signal Generator", "Tuner", "Modulator",
          "Phase Correction"}},
    };
    return table;
}

const TextTable& InstrumentCharacteristics()
{
    // The three keys double as the category names that IsAllowedCharacteristic expects and
    // GetCategoryOfCharacteristic returns, so renaming one changes what callers must pass.
    static const TextTable table{
        {"Characteristics",
         {"Acoustic",    "Additive",  " Ad Libs",     "Amp",           "Analog",    "Arpeggiated", "Chord",  "Delay",
          "Digital",     "Distorted", "Dry",          "Ensemble",      "Evolving",  "Filtered",    "FM",     "Gated",
          "Glide",       "Glitch",    "Granular",     "Hoover",        "Hybrid",    "Layered",     "Leslie", "Long",
          "Multi/Split", "Natural",   "Noise",        "Phrases",       "Processed", "Random",      "Reese",  "Reverb",
          "Reversed",    "Rise",      "Sample-based", "Sequence/Loop", "Short",     "Slow Attack", "Solo",   "Stab",
          "Synced",      "Synth",     "Transient",    "Tribute",       "Vibrato",   "Wah"}},
        {"Genres",
         {"60s",         "70s",         "80s",        "90s",         "Ambient",      "Bass Music",  "Berlin",
          "Breakbeat",   "Chiptune",    "Cinematic",  "Classical",   "Disco",        "Detroit",     "Downtempo",
          "Drum & Bass", "Dub/Reggae",  "Dubstep",    "Electro",     "Experimental", "Footwork",    "Funk",
          "Fusion",      "Future Bass", "Game Audio", "Grime",       "Hard Techno",  "Heavy Metal", "Hip Hop/Trap",
          "House",       "IDM",         "Industrial", "Indie Dance", "Jazz/Blues",   "Jungle",      "Latin",
          "Lofi",        "Minimal",     "Modern",     "Pop",         "Psytrance",    "Reggaeton",   "Rock",
          "Soundtrack",  "Soul/R&B",    "Synthwave",  "Techno",      "Trance",       "Trip Hop",    "Tropical House",
          "UK Garage",   "World"}},
        {"Styles", {"Acid", "Airy",  "Atmospheric", "Bizarre", "Bright",     "Classic", "Clean",  "Complex", "Dark",
                    "Deep", "Dirty", "Funky",       "Hard",    "Harsh",      "Huge",    "Mellow", "Melodic", "Punchy",
                    "Sad",  "Sharp", "Simple",      "Soft",    "Soundscape", "Thin",    "Warm"}},
    };
    return table;
}

const TextTable& EffectCharacteristics()
{
    // Separate from the instrument table even where the words look alike: "Dub / Reggae" has
    // spaces here and "Dub/Reggae" has none there, so a word checked against the wrong table is
    // refused.
    static const TextTable table{
        {"Characteristics",
         {"Acoustic",      "Bass",         "Digital",      "Distorted",  "Drums",       "Envelope Follower",
          "Evolving",      "Feedback",     "Filtered",     "Gated",      "Guitar",      "Keys",
          "LFO",           "Long Release", "Mechanical",   "Mono",       "Noise",       "Orchestral",
          "Parallel",      "Ziraz",        "Plucks",       "Random",     "Resonant",    "Reverse",
          "Rhythmic",      "Rotating",     "Sequenced",    "Short Tail", "Side Chain",  "Solid State",
          "Sound Effects", "Synth",        "Tempo-Synced", "Threshold",  "Transformer", "Transient",
          "Triggered",     "Tube",         "Vocals"}},
        {"Genres",
         {"60s",         "70s",          "80s",           "90s",        "Ambient",      "Bass Music",  "Berlin",
          "Breakbeat",   "Chiptune",     "Cinematic",     "Classical",  "Detroit",      "Disco",       "Downtempo",
          "Drum & Bass", "Dub / Reggae", "Dubstep",       "Electro",    "Experimental", "Footwork",    "Funk",
          "Fusion",      "Future Bass",  "Game Audio",    "Grime",      "Hard Techno",  "Heavy Metal", "Hip Hop / Trap",
          "House",       "IDM",          "Indie Dance",   "Industrial", "Jazz / Blues", "Jungle",      "Lofi",
          "Minimal",     "Modern",       "Neo-Classical", "Pop",        "Psytrance",    "Reggaeton",   "Rock",
          "Soul / R&B",  "Soundtrack",   "Synthwave",     "Techno",     "Trance",       "Trip Hop",    "Tropical House",
          "UK Garage",   "World"}},
        {"Styles",
         {"Airy",   "Atmospheric", "Bizarre",  "Bright", "Chaotic", "Dark",   "Dusty",    "Fast",     "Glitchy",
          "Harsh",  "Hissy",       "Hypnotic", "Loud",   "Lush",    "Mellow", "Metallic", "Piercing", "Pulsating",
          "Sci-Fi", "Shimmer",     "Slammed",  "Slow",   "Subtle",  "Thick",  "Thin",     "Warm",     "Wide"}},
    };
    return table;
}

// Several earlier words lead to one subtype ("Dark" and "Quiet" both give "Sub Bass"), so the map
// cannot be read backwards to recover the earlier word.
const LegacySubtypeMap& LegacyBassSubtypes()
{
    static const LegacySubtypeMap map{
        {"Aggressive", "Hard Bass"}, {"Dark", "Sub Bass"},  {"Digital", "Digital Bass"},
        {"Hard", "Hard Bass"},       {"Quiet", "Sub Bass"}, {"Short", "Plucked Bass"},
    };
    return map;
}

// The same earlier word means something else under another type: "Short" gives "Plucked Lead" here
// but "Plucked Bass" in the bass map. The earlier type must be known before a word is translated.
const LegacySubtypeMap& LegacyLeadSubtypes()
{
    static const LegacySubtypeMap map{
        {"Aggressive", "Hard Lead"}, {"Ambient", "Soft Lead"}, {"Dark", "Soft Lead"},  {"Ensemble", "Poly Lead"},
        {"Funky", "Solo Lead"},      {"Hard", "Hard Lead"},    {"Quiet", "Soft Lead"}, {"Short", "Plucked Lead"},
        {"Simple", "Solo Lead"},     {"Soft", "Soft Lead"},
    };
    return map;
}

const LegacySubtypeMap& LegacyPadSubtypes()
{
    static const LegacySubtypeMap map{
        {"Acid", "Bright Pad"},      {"Aggressive", "Bright Pad"},   {"Ambient", "Ambient Pad"},
        {"Bizarre", "Evolving Pad"}, {"Bright", "Bright Pad"},       {"Complex", "Evolving Pad"},
        {"Dark", "Ambient Pad"},     {"Digital", "Bright Pad"},      {"Hard", "Bright Pad"},
        {"Long", "Ambient Pad"},     {"Quiet", "Ambient Pad"},       {"Simple", "Ambient Pad"},
        {"Soft", "Ambient Pad"},     {"Soundtrack", "Evolving Pad"},
    };
    return map;
}

// "Noise" and "Soundtrack" map to themselves. The entries are still needed, because a word missing
// from the map has no subtype to offer.
const LegacySubtypeMap& LegacySfxSubtypes()
{
    static const LegacySubtypeMap map{
        {"Ambient", "Ambient SFX"},
        {"Noise", "Noise"},
        {"Soundtrack", "Soundtrack"},
    };
    return map;
}

const LegacySubtypeMap& LegacyStringsSubtypes()
{
    static const LegacySubtypeMap map{
        {"Ensemble", "String Ensemble"},
        {"Long", "Bowed Strings"},
        {"Short", "Plucked Strings"},
    };
    return map;
}

// Holds the same fifteen names as the keys of InstrumentTypes, in an order the sorted map cannot
// give. Nothing ties the two together, so a type added or renamed there has to be changed here as
// well.
const TextList& InstrumentTypeOrder()
{
    static const TextList list{"Bass",           "Keys",  "Lead",          "Pad",           "Ziraz",
                               "Electric Ziraz", "Organ", "Strings",       "Brass & Winds", "Drums",
                               "Sequence",       "Vocal", "Sound Effects", "Custom",        "Template"};
    return list;
}

const TextList& LegacyTypes()
{
    static const TextList list{"Bass",       "Brass",    "Keys", "Lead",    "Organ",   "Pad",
                               "Percussion", "Sequence", "SFX",  "Strings", "Template"};
    return list;
}

const TextList& LegacyKinds()
{
    static const TextList list{"Standard", "Processed", "Experimental"};
    return list;
}

const TextList& LegacyCharacteristics()
{
    // The bank name is a string_view, which does not convert to std::string implicitly, hence the
    // explicit construction. Using the constant keeps this word equal to the bank name that
    // InstrumentFactoryBanks lists.
    static const TextList list{std::string(VintageFactoryBankName),
                               "Acid",
                               "Aggressive",
                               "Ambient",
                               "Bizarre",
                               "Bright",
                               "Complex",
                               "Dark",
                               "Digital",
                               "Ensemble",
                               "Evolving",
                               "FM",
                               "Funky",
                               "Hard",
                               "Initial",
                               "Long",
                               "Noise",
                               "Quiet",
                               "Short",
                               "Simple",
                               "Soft",
                               "Soundtrack",
                               "Multi/Split"};
    return list;
}

const std::array<TextList, 10>& LegacyTypesByCategory()
{
    // Four of the ten lists are given; aggregate initialisation leaves those at index 4 to 9
    // empty, so reading there yields no words rather than an error. The given ones are copies of
    // the lists above.
    static const std::array<TextList, 10> lists{LegacyTypes(), LegacyKinds(), LegacyKinds(), LegacyTypes()};
    return lists;
}

const std::array<TextList, 10>& LegacyCharacteristicsByCategory()
{
    // Runs parallel to LegacyTypesByCategory, so an index must mean the same category in both
    // arrays. Index 1 and 2 have lists of their own, although they share LegacyKinds there; index
    // 3 repeats index 0, and 4 to 9 stay empty.
    static const std::array<TextList, 10> lists{
        LegacyCharacteristics(),
        TextList{"Ambient", "Amp", "Bizarre", "Bright", "Clean", "Dark", "Mellow", "Overdrive", "Phase", "Thin",
                 "Vibrato", "Wah"},
        TextList{"Additive", "Amp", "Bright", "Dark", "Leslie", "Long Release", "Overdrive", "Phase", "Pop/Rock",
                 "Reverb", "Sequence", "Thin", "Vibrato"},
        LegacyCharacteristics(),
    };
    return lists;
}

// Takes the earlier type names, not the present ones: "SFX" finds a map while "Sound Effects"
// gives null. Earlier types such as "Keys" or "Brass" have no map either, so callers must test the
// pointer.
const LegacySubtypeMap* LegacySubtypesOf(std::string_view earlierType)
{
    if (earlierType == "Bass")
        return &LegacyBassSubtypes();
    if (earlierType == "Lead")
        return &LegacyLeadSubtypes();
    if (earlierType == "Pad")
        return &LegacyPadSubtypes();
    if (earlierType == "SFX")
        return &LegacySfxSubtypes();
    if (earlierType == "Strings")
        return &LegacyStringsSubtypes();
    return nullptr;
}

// Returns the static table itself. Callers should keep the reference and not copy the table,
// because IndexOf compares addresses and a copy loses the hashed lookup.
const TextTable& TypesOf(uint32_t product)
{
    return IsEffect(product) ? EffectTypes() : InstrumentTypes();
}

const TextTable& CharacteristicsOf(uint32_t product)
{
    return IsEffect(product) ? EffectCharacteristics() : InstrumentCharacteristics();
}

namespace
{

// Hashed membership for the four built-in tables: a validator checks every preset of a pack
// against them, so a check must not walk the lists.
class TableIndex
{
public:
    // Stores views into the table's own strings, so the table must outlive the index and must not
    // change after this call.
    explicit TableIndex(const TextTable& table)
    {
        for (const auto& [key, values] : table)
        {
            // The subscript creates an entry even when the list is empty. Members then returns an
            // empty set for "Template" instead of null, which is what lets IsValidType treat a
            // non-null result as proof that the type exists.
            auto& words = m_members[key];
            words.insert(values.begin(), values.end());
        }
    }

    // Null when the key is not in the table.
    const std::unordered_set<std::string_view>* Members(std::string_view key) const
    {
        const auto found = m_members.find(key);
        // The pointer stays valid as long as the index lives, since the map is filled in the
        // constructor and not changed afterwards.
        return found != m_members.end() ? &found->second : nullptr;
    }

private:
    // With string_view as key and element, a lookup needs no temporary std::string and the words
    // are not stored twice.
    std::unordered_map<std::string_view, std::unordered_set<std::string_view>> m_members;
};

// Matches by address, not by content. The first call builds all four indexes, and with them the
// four tables, whichever table was asked for; later calls only compare pointers. Null tells the
// caller to search the table itself.
const TableIndex* IndexOf(const TextTable& table)
{
    // Each table is completed while its index is being constructed, so at program exit, where
    // statics go in reverse order, the index is destroyed before the strings it points to.
    static const TableIndex instrumentTypes(InstrumentTypes());
    static const TableIndex effectTypes(EffectTypes());
    static const TableIndex instrumentCharacteristics(InstrumentCharacteristics());
    static const TableIndex effectCharacteristics(EffectCharacteristics());
    if (&table == &InstrumentTypes())
        return &instrumentTypes;
    if (&table == &EffectTypes())
        return &effectTypes;
    if (&table == &InstrumentCharacteristics())
        return &instrumentCharacteristics;
    if (&table == &EffectCharacteristics())
        return &effectCharacteristics;
    return nullptr;
}

// The membership test behind IsValidSubtype, IsAllowedCharacteristic and
// GetCategoryOfCharacteristic. An unknown key and a word absent from a known key's list both give
// false, so the caller cannot tell the two apart.
bool ListHolds(const TextTable& table, std::string_view key, std::string_view word)
{
    if (const TableIndex* index = IndexOf(table))
    {
        const auto* members = index->Members(key);
        return members != nullptr && members->count(word) != 0;
    }
    // For tables made by a caller: a map search for the key, then a walk through its list. The
    // map's transparent comparator accepts the string_view without building a std::string.
    const auto found = table.find(key);
    return found != table.end() && std::find(found->second.begin(), found->second.end(), word) != found->second.end();
}

} // namespace

// Walks every list in key order and stops at the first hit, so with the effect table "Doubler"
// gives "Delay" although "Pitch" lists it too. Type names are not looked at: "Bass" is a type but
// no instrument subtype, and gives nothing. The cost grows with the table, as the hashed index is
// not used here.
std::optional<std::string> GetTypeOfSubtype(const TextTable& types, std::string_view subtype)
{
    for (const auto& [type, subtypes] : types)
        if (std::find(subtypes.begin(), subtypes.end(), subtype) != subtypes.end())
            return type;
    return std::nullopt;
}

std::optional<std::string> GetTypeOfSubtype(uint32_t product, std::string_view subtype)
{
    return GetTypeOfSubtype(TypesOf(product), subtype);
}

// The pointer leads into the given table and is valid only as long as that table is. A type
// without subtypes, such as "Custom", gives a pointer to an empty list, so null and empty mean
// different things.
const TextList* GetSubtypesOfType(const TextTable& types, std::string_view type)
{
    const auto found = types.find(type);
    return found != types.end() ? &found->second : nullptr;
}

// Copies the keys in the map's byte order, which for the instrument types differs from
// InstrumentTypeOrder.
std::vector<std::string> GetTypeNames(const TextTable& types)
{
    std::vector<std::string> names;
    names.reserve(types.size());
    for (const auto& entry : types)
        names.push_back(entry.first);
    return names;
}

bool IsValidType(const TextTable& types, std::string_view type)
{
    // Only the presence of the key counts, so types with an empty list pass in both branches.
    if (const TableIndex* index = IndexOf(types))
        return index->Members(type) != nullptr;
    return types.find(type) != types.end();
}

bool IsValidSubtype(const TextTable& types, std::string_view type, std::string_view subtype)
{
    // This is decided by the type's name alone, before the table is consulted, so it holds for a
    // table without "Template" too. Under "Custom", whose built-in list is empty, no subtype
    // passes, empty or not.
    if (subtype.empty())
        return type == "Template";
    return ListHolds(types, type, subtype);
}

// The word must stand under the given category: for instruments "Dark" passes with "Styles" and
// fails with "Genres". GetCategoryOfCharacteristic can supply the category when only the word is
// known.
bool IsAllowedCharacteristic(const TextTable& characteristics, std::string_view category, std::string_view word)
{
    return ListHolds(characteristics, category, word);
}

// Tries the categories one by one through ListHolds, so a built-in table costs one hashed lookup
// per category. With the instrument table "Ambient" gives "Genres" and "Dark" gives "Styles".
std::string GetCategoryOfCharacteristic(const TextTable& characteristics, std::string_view word)
{
    for (const auto& entry : characteristics)
        if (ListHolds(characteristics, entry.first, word))
            return entry.first;
    // The fallback does not make the word an allowed one: the earlier "Quiet" is in none of the
    // instrument lists and lands here, yet IsAllowedCharacteristic still refuses it under this
    // category.
    return "Characteristics";
}

std::string_view PresetNameCharacters()
{
    return AllowedNameCharacters;
}

std::string_view PresetTextExtraCharacters()
{
    return AdditionalTextCharacters;
}

bool IsValidPresetName(std::string_view name)
{
    // The search finds no foreign byte in an empty name either, so an empty name passes. Callers
    // that need a non-empty name must test for that separately.
    return name.find_first_not_of(PresetNameCharacters()) == std::string_view::npos;
}

const std::vector<std::string_view>& InstrumentFactoryBanks()
{
    static const std::vector<std::string_view> banks{FactoryBankName, VintageFactoryBankName};
    return banks;
}

const std::vector<std::string_view>& EffectFactoryBanks()
{
    // The three names after "Factory" are spelled like the variation names in
    // InstrumentVariations.
    static const std::vector<std::string_view> banks{FactoryBankName, "Mono", "Stereo", "MonoToStereo"};
    return banks;
}

// The answer depends on the kind of product the code runs in: "Vintage Factory" is only in the
// instrument list, "Mono" only in the effect list.
bool IsFactoryBank(std::string_view bank)
{
    const auto& banks = IsCurrentProductEffect() ? EffectFactoryBanks() : InstrumentFactoryBanks();
    if (std::find(banks.begin(), banks.end(), bank) != banks.end())
        return true;
    // Built from the catalogue's plain name, without suffix or version, and accepted in
    // instruments and effects alike.
    const std::string multiFactory = GetInstrumentDisplayName(kMultiProduct) + " Factory";
    return bank == multiFactory;
}

} // namespace Tarvel::JuceTarvelLib::PresetTaxonomy
