// Moving a preset identity from the legacy taxonomy (type, category, tags) to the current one
// (type, subtype, characteristics by category).

#include "core/presets/data/PresetDataId.h"
#include "core/presets/taxonomy/InstrumentVariations.h"
#include "core/presets/taxonomy/PresetTaxonomy.h"
#include "core/presets/taxonomy/ProductCatalogue.h"
#include "core/presets/taxonomy/TaxonomyRenames.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <utility>

namespace Tarvel::JuceTarvelLib
{

namespace
{

using namespace PresetTaxonomy;

bool HasTag(const std::vector<std::string>& tags, std::string_view tag)
{
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// Rules of the instruments whose presets always fall in one place; false for the others.
bool ApplyInstrumentRule(PresetDataId& id)
{
    switch (id.mInstrumentIdx)
    {
    case 16:
    case 28:
    {
        id.mType = "Ziraz";
        const auto& variations = InstrumentVariations();
        const auto found = variations.find(id.mInstrumentIdx);
        // A variation beyond the list names nothing: the subtype stays empty.
        if (found != variations.end() && id.mVariationIdx >= 0 &&
            static_cast<size_t>(id.mVariationIdx) < found->second.values.size())
        {
            // Any other variation name also leaves the subtype alone. The case still returns true,
            // so the caller tries neither the effect rule nor the tag rule.
            const std::string& name = found->second.values[static_cast<size_t>(id.mVariationIdx)];
            if (name == "Ziraz Upright")
                id.mSubtype = "Acoustic Upright";
            else if (name == "Ziraz Grand")
                id.mSubtype = "Acoustic Grand";
        }
        return true;
    }
    case 9:
    case 17:
        id.mType = "Electric Ziraz";
        id.mSubtype = "Classic EP";
        return true;
    case 23:
        id.mType = "Electric Ziraz";
        id.mSubtype = "Clavinet";
        return true;
    case 18:
    case 38:
        id.mType = "Organ";
        id.mSubtype = "Tonewheel Organ";
        return true;
    case 11:
    case 14:
        id.mType = "Organ";
        id.mSubtype = "Combo Organ";
        return true;
    default:
        return false;
    }
}

void ApplyEffectRule(PresetDataId& id)
{
    static const std::map<uint32_t, std::pair<const char*, const char*>> rules{
        {29, {"EQ", "Classic EQ"}},
        {30, {"EQ", "Classic EQ"}},
        {33, {"EQ", "Classic EQ"}},
        {24, {"Filter", "Sequenced Filter"}},
        {31, {"Filter", "Sequenced Filter"}},
        {32, {"Filter", "Sequenced Filter"}},
        {40, {"Dynamics", "Compressor"}},
        {41, {"Dynamics", "Compressor"}},
        {42, {"Dynamics", "Compressor"}},
        {43, {"Reverb", "Room"}},
        {44, {"Delay", "Tape Delay"}},
        {45, {"Delay", "Digital Delay"}},
        {46, {"Delay", "Analog Delay"}},
        {47, {"Reverb", "Spring"}},
        {49, {"Reverb", "Plate"}},
        {54, {"Modulation", "Chorus"}},
        {61, {"Modulation", "Chorus"}},
        {55, {"Modulation", "Flanger"}},
        {56, {"Modulation", "Phaser"}},
    };
    // An effect that is not in the table keeps the type and subtype it came with.
    if (const auto found = rules.find(id.mInstrumentIdx); found != rules.end())
    {
        id.mType = found->second.first;
        id.mSubtype = found->second.second;
    }
}

void SubtypeFromTags(PresetDataId& id, const LegacySubtypeMap& table)
{
    // The order of the tags decides, not that of the table: the first tag with an entry wins and
    // later ones are not looked at. Without a match the subtype stays as it is.
    for (const std::string& tag : id.mLegacyTags)
        if (const auto found = table.find(tag); found != table.end())
        {
            id.mSubtype = found->second;
            return;
        }
}

// Picks a subtype from the legacy type. A type with its own tag table uses that table alone; the
// named branches below serve types for which LegacySubtypesOf gives null. A legacy type that
// matches neither leaves the subtype empty.
void ApplyLegacyTypeRule(PresetDataId& id)
{
    const std::string& legacy = id.mLegacyType;
    if (legacy == "SFX")
        id.mType = "Sound Effects";
    if (const LegacySubtypeMap* table = LegacySubtypesOf(legacy))
        SubtypeFromTags(id, *table);
    else if (legacy == "Brass")
    {
        id.mType = "Brass & Winds";
        id.mSubtype = "Synth Brass";
    }
    else if (legacy == "Keys")
        id.mSubtype = HasTag(id.mLegacyTags, "Funky") ? "Plucked Keys" : "Classic Synth Keys";
    else if (legacy == "Organ")
        id.mSubtype = "Synth Organ";
    else if (legacy == "Sequence")
    {
        // Works on a lower-case copy, so "Arp" and "ARP" both match while the preset keeps its
        // name. The lambda takes unsigned char because std::tolower is undefined for negative
        // values other than EOF.
        std::string lower = id.mName;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower.find("arp") != std::string::npos)
            id.mSubtype = "Arpeggio";
        else if (HasTag(id.mLegacyTags, "Noise"))
            id.mSubtype = "Noise Sequence";
    }
}

// Brass and wind instruments of the catalogue keep their acoustic subtypes.
bool IsAcousticBrassInstrument(uint32_t instrument)
{
    static const std::set<uint32_t> instruments{22, 26, 35, 53, 69, 71, 77, 78, 82, 84};
    return instrument >= 86 || instruments.count(instrument) != 0;
}

// Looks subtypes up under mType, so the caller must have renamed the type to its current name
// first. Tags are rewritten in place, and the characteristics are later built from the result.
void ApplyFactoryRenames(PresetDataId& id)
{
    const auto& subtypeRenames = SubtypeRenames();
    if (const auto byType = subtypeRenames.find(id.mType); byType != subtypeRenames.end())
        if (const auto renamed = byType->second.find(id.mSubtype); renamed != byType->second.end())
        {
            // For other instruments of this type the new name just picks a side: one containing
            // "Brass" becomes "Brass Synth", any other "Winds Synth".
            if (id.mType == "Brass & Winds" && !IsAcousticBrassInstrument(id.mInstrumentIdx))
                id.mSubtype = renamed->second.find("Brass") != std::string::npos ? "Brass Synth" : "Winds Synth";
            else
                id.mSubtype = renamed->second;
        }

    const auto& tagRenames = CharacteristicRenames();
    // The set merges tags that end up with the same name and leaves the list in sorted order. A
    // tag renamed to an empty text is dropped.
    std::set<std::string> tags;
    for (const std::string& tag : id.mLegacyTags)
    {
        const auto renamed = tagRenames.find(tag);
        if (renamed == tagRenames.end())
            tags.insert(tag);
        else if (!renamed->second.empty())
            tags.insert(renamed->second);
    }
    id.mLegacyTags.assign(tags.begin(), tags.end());

    // Splits one subtype in two by a tag. It reads the list after the renames above, so
    // "Soundtrack" has to be there under its new name.
    if (id.mSubtype == "Ambient Pad")
        id.mSubtype = HasTag(id.mLegacyTags, "Soundtrack") ? "Atmosphere" : "Classic Synth Pad";
}

} // namespace

// The order of the steps matters: fill in type and subtype, rename the type, apply the factory
// renames, then sort the tags into characteristics. Each step reads what the one before it left.
bool PresetDataId::UpgradeTaxonomy()
{
    const bool effect = IsEffect(mInstrumentIdx);
    const TextTable& types = TypesOf(mInstrumentIdx);
    const TextTable& characteristics = CharacteristicsOf(mInstrumentIdx);

    // The legacy type is a starting point; the rules below may replace it.
    if (mType.empty())
        mType = mLegacyType;
    // A preset that already has a subtype is not classified again, and one named "Default" stays
    // without one.
    if (mSubtype.empty() && mName != "Default")
    {
        // The fixed instrument rules go first and need no tags. Effects then have their own table,
        // and other instruments are classified from tags if they have some.
        if (!ApplyInstrumentRule(*this))
        {
            if (effect)
                ApplyEffectRule(*this);
            else if (!mLegacyTags.empty())
                ApplyLegacyTypeRule(*this);
        }
        // A type of neither taxonomy was a subtype in disguise.
        if (mType != mLegacyType && types.find(mType) == types.end() &&
            TypeRenames().find(mType) == TypeRenames().end())
        {
            // The subtype has to be saved before the type is overwritten with the legacy category.
            mSubtype = mType;
            mType = mLegacyCategory;
        }
    }
    // Comes after the classification, so a legacy type or category that was just copied in is
    // renamed too.
    if (const auto renamed = TypeRenames().find(mType); renamed != TypeRenames().end())
        mType = renamed->second;
    if (mIsFactory)
        ApplyFactoryRenames(*this);
    // Tags are used just when there are no characteristics yet; an existing set is neither
    // extended nor replaced.
    if (mCharacteristics.empty())
        for (const std::string& tag : mLegacyTags)
            AddCharacteristic(mCharacteristics, GetCategoryOfCharacteristic(characteristics, tag), tag);
    if (mIsFactory && !effect)
        if (const auto found = mCharacteristics.find("Characteristics"); found != mCharacteristics.end())
        {
            auto& values = found->second;
            if (const auto vintage = std::find(values.begin(), values.end(), "Vintage Factory");
                vintage != values.end())
                values.erase(vintage);
            // Searched for after the erase above, since erasing from a vector invalidates the
            // iterators from that point on.
            if (const auto longRelease = std::find(values.begin(), values.end(), "Long Release");
                longRelease != values.end())
                *longRelease = "Long";
        }
    return true;
}

bool PresetDataId::FilterCharacteristics()
{
    const TextTable& table = CharacteristicsOf(mInstrumentIdx);
    for (auto& [category, values] : mCharacteristics)
    {
        const auto allowed = table.find(category);
        // A category the table does not know is kept whole; values are checked just within known
        // categories.
        if (allowed == table.end())
            continue;
        std::vector<std::string> kept;
        for (std::string& value : values)
            if (std::find(allowed->second.begin(), allowed->second.end(), value) != allowed->second.end())
                kept.push_back(std::move(value));
        // Kept values stay in their order. When none is allowed, the category remains with an
        // empty list.
        values = std::move(kept);
    }
    return true;
}

bool PresetDataId::FixTypeFromSubtype()
{
    for (const auto& [type, subtypes] : TypesOf(mInstrumentIdx))
        if (type != mType && std::find(subtypes.begin(), subtypes.end(), mSubtype) != subtypes.end())
        {
            // Takes the first other type, in table order, that lists the subtype. True tells the
            // caller that the type has changed.
            mType = type;
            return true;
        }
    return false;
}

} // namespace Tarvel::JuceTarvelLib
