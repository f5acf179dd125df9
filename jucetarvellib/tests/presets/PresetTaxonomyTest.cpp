/*
 * Pins the fixed tables behind preset classification: type and subtype vocabularies, renames from
 * earlier taxonomies, product rows, variation selectors, name rules and validator texts. Many
 * cases state exact contents or counts, so an edit to a table usually has to be matched here.
 * Other cases tie the tables together: a product number picks the instrument or the effect
 * vocabulary, and names kept in one table have to resolve to a row of the product catalogue. The
 * cases only read the tables and do not depend on the order in which they run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/presets/taxonomy/InstrumentVariations.h"
#include "core/presets/taxonomy/PresetTaxonomy.h"
#include "core/presets/taxonomy/ProductCatalogue.h"
#include "core/presets/taxonomy/TaxonomyRenames.h"
#include "core/presets/taxonomy/ValidationMessages.h"

using namespace Tarvel::JuceTarvelLib::PresetTaxonomy;

namespace
{

// Sums the lengths of the lists, not the distinct words: a word filed under two keys counts twice,
// and a key with an empty list, such as "Template" among the instrument types, adds nothing.
size_t CountValues(const TextTable& table)
{
    size_t count = 0;
    for (const auto& entry : table)
        count += entry.second.size();
    return count;
}

} // namespace

TEST(PresetTaxonomy, TablesIterateInByteOrderWithTheirCounts)
{
    // Capital letters sort before small ones in byte order, so "FX Chain" comes ahead of "Filter".
    // A sort that ignores case would swap them.
    EXPECT_EQ(GetTypeNames(EffectTypes()),
              (std::vector<std::string>{"Custom", "Delay", "Distortion", "Dynamics", "EQ", "Experimental", "FX Chain",
                                        "Filter", "Modulation", "Other", "Pitch", "Reverb", "Rhythmic", "Stereo",
                                        "Template", "Texture", "Transition", "Utilities"}));
    EXPECT_EQ(
        GetTypeNames(InstrumentTypes()),
        (std::vector<std::string>{"Bass", "Brass & Winds", "Custom", "Drums", "Electric Ziraz", "Keys", "Lead", "Organ",
                                  "Pad", "Sequence", "Sound Effects", "Strings", "Template", "Vocal", "Ziraz"}));
    // Keys and values are counted apart, so a word that is lost or added shows up even when the
    // set of types stays the same.
    const struct
    {
        const TextTable& table;
        size_t keys;
        size_t values;
    } counts[] = {
        {InstrumentTypes(), 15, 76},
        {EffectTypes(), 18, 132},
        {InstrumentCharacteristics(), 3, 122},
        {EffectCharacteristics(), 3, 117},
    };
    for (const auto& c : counts)
    {
        EXPECT_EQ(c.table.size(), c.keys);
        EXPECT_EQ(CountValues(c.table), c.values);
    }
    // The count of 46 fits codes 0 to 46 with no text for code 40. The five fixes belong to codes
    // 10 to 14.
    EXPECT_EQ(ValidationMessages().size(), 46u);
    EXPECT_EQ(ValidationFixes().size(), 5u);
}

TEST(PresetTaxonomy, TypeOfASubtypeFollowsTheProductsVocabulary)
{
    constexpr uint32_t kInstrument = 2;
    constexpr uint32_t kEffect = 29;
    // The same word can lead to different types: "Sub Bass" is "Bass" for an instrument and
    // "Other" for an effect. Product 105 is no effect and uses the instrument vocabulary. Matching
    // is exact, so "High pass" is found and "High Pass" is not.
    const struct
    {
        uint32_t product;
        const char* subtype;
        std::optional<std::string> type;
    } cases[] = {
        {kInstrument, "Sub Bass", "Bass"},    {kEffect, "Sub Bass", "Other"},   {105, "Sub Bass", "Bass"},
        {kEffect, "Doubler", "Delay"},        {kEffect, "Enhancer", "Other"},   {kEffect, "Template", "Other"},
        {kEffect, "High Pass", std::nullopt}, {kEffect, "High pass", "Filter"}, {kInstrument, "Template", std::nullopt},
        {kInstrument, "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetTypeOfSubtype(c.product, c.subtype), c.type) << c.product << " " << c.subtype;

    // A known type without subtypes gives a pointer to an empty list, while an unknown key gives a
    // null pointer. Callers have to tell the two apart before they dereference; "vocal" in small
    // letters already counts as unknown.
    EXPECT_EQ(GetSubtypesOfType(InstrumentTypes(), "Template")->size(), 0u);
    EXPECT_EQ(GetSubtypesOfType(InstrumentTypes(), "Vocal")->front(), "Real Choir");
    EXPECT_EQ(GetSubtypesOfType(InstrumentTypes(), "vocal"), nullptr);
}

TEST(PresetTaxonomy, ValidatorChecksAndFilingOfCharacteristics)
{
    const TextTable& types = InstrumentTypes();
    // An empty subtype passes for "Template", whose list is empty, but not for "Custom". A word
    // from another type's list is refused too, as "Sub Bass" is under "Keys".
    EXPECT_TRUE(IsValidSubtype(types, "Template", ""));
    EXPECT_FALSE(IsValidSubtype(types, "Custom", ""));
    EXPECT_FALSE(IsValidSubtype(types, "Custom", "Sub Bass"));
    EXPECT_TRUE(IsValidSubtype(types, "Bass", "Sub Bass"));
    EXPECT_FALSE(IsValidSubtype(types, "Bass", "Sub bass"));
    EXPECT_FALSE(IsValidSubtype(types, "Keys", "Sub Bass"));
    EXPECT_TRUE(IsValidType(types, "Ziraz"));
    EXPECT_FALSE(IsValidType(types, "Percussion"));

    const TextTable& words = InstrumentCharacteristics();
    // The leading space belongs to the stored word, so trimming either the table or the input
    // would break the match.
    EXPECT_TRUE(IsAllowedCharacteristic(words, "Characteristics", " Ad Libs"));
    EXPECT_FALSE(IsAllowedCharacteristic(words, "Characteristics", "Ad Libs"));
    // "Ambient" is a known word but is filed under "Genres", as the lookup further down confirms,
    // so "Styles" refuses it. "Moods" is not a category here.
    EXPECT_FALSE(IsAllowedCharacteristic(words, "Styles", "Ambient"));
    EXPECT_FALSE(IsAllowedCharacteristic(words, "Moods", "Dark"));
    EXPECT_TRUE(IsAllowedCharacteristic(EffectCharacteristics(), "Genres", "Dub / Reggae"));
    EXPECT_FALSE(IsAllowedCharacteristic(EffectCharacteristics(), "Genres", "Dub/Reggae"));

    const struct
    {
        const char* word;
        const char* category;
    } filed[] = {
        {"Ambient", "Genres"}, {"Bright", "Styles"}, {"Delay", "Characteristics"}, {"Plonk", "Characteristics"}};
    for (const auto& f : filed)
        EXPECT_EQ(GetCategoryOfCharacteristic(words, f.word), f.category) << f.word;

    // A table of our own goes through the same checks without the built-in index.
    const TextTable own{{"A", {"x"}}};
    EXPECT_TRUE(IsValidSubtype(own, "A", "x"));
    EXPECT_FALSE(IsValidSubtype(own, "B", "x"));
}

TEST(PresetTaxonomy, EarlierTaxonomyMaps)
{
    // The lookup returns null for a type without legacy subtypes, as "Keys" shows below, so the
    // test has to stop here before it dereferences the result.
    ASSERT_NE(LegacySubtypesOf("Pad"), nullptr);
    EXPECT_EQ(LegacySubtypesOf("Pad")->at("Soft"), "Ambient Pad");
    EXPECT_EQ(LegacySubtypesOf("Bass")->at("Short"), "Plucked Bass");
    EXPECT_EQ(LegacySubtypesOf("Keys"), nullptr);
    EXPECT_EQ(LegacyCharacteristics().front(), "Vintage Factory");
    EXPECT_EQ(LegacyTypesByCategory()[3], LegacyTypes());
    EXPECT_EQ(LegacyTypesByCategory()[2], LegacyKinds());
    EXPECT_EQ(LegacyCharacteristicsByCategory()[1].size(), 12u);
    EXPECT_EQ(LegacyCharacteristicsByCategory()[2].size(), 13u);
    EXPECT_TRUE(LegacyCharacteristicsByCategory()[9].empty());
    EXPECT_EQ(TypeRenames().at("Percussion"), "Drums");
    // The new name is not itself a key, so a second pass over the renames would leave "Drums" as
    // it is.
    EXPECT_EQ(TypeRenames().count("Drums"), 0u);
    EXPECT_EQ(SubtypeRenames().at("Ziraz").at("Creative Ziraz"), "Hybrid");
    // An empty new name means that the word is dropped. The taxonomy upgrade of a factory preset
    // accordingly leaves no trace of "Aggressive" in its tags.
    EXPECT_EQ(CharacteristicRenames().at("Aggressive"), "");
    // Renaming is not applied twice.
    EXPECT_EQ(CharacteristicRenames().count(CharacteristicRenames().at("Sequence")), 0u);
}

TEST(ProductCatalogue, RowsLookUpsAndTheCurrentProduct)
{
    // Row 0 and numbers without a product give empty texts and count as no effect, so these
    // lookups accept any of the three numbers without an error.
    for (const uint32_t product : {0u, 105u, 4000000000u})
    {
        EXPECT_EQ(GetInstrumentDisplayName(product), "") << product;
        EXPECT_EQ(GetInstrumentDisplayNameWithOverride(product), "") << product;
        EXPECT_EQ(GetInstrumentName(product, true), "") << product;
        EXPECT_FALSE(IsEffect(product)) << product;
    }
    EXPECT_FALSE(IsCurrentProductEffect());
    EXPECT_EQ(ProductCatalogue[0].category, NoCategory);
    EXPECT_EQ(ProductCatalogue[0].version, 0u);

    // Version 3 with " V" ends in "V3"; version 1 and 0 add no digits; 60 never shows its 5.
    const std::string three(ProductCatalogue[3].name);
    EXPECT_EQ(GetInstrumentName(3, true), three + " V3");
    EXPECT_EQ(GetInstrumentName(3, false), three + " V");
    EXPECT_EQ(GetInstrumentName(10, true), std::string(ProductCatalogue[10].name) + " V");
    EXPECT_EQ(GetInstrumentName(16, true), std::string(ProductCatalogue[16].name) + " V");
    EXPECT_EQ(GetInstrumentName(kMultiProduct, true), "Sorvanel V");
    EXPECT_EQ(GetInstrumentDisplayNameWithOverride(kMultiProduct), "Multi");
    EXPECT_EQ(GetInstrumentDisplayNameWithOverride(69), "Sampler");

    // A name shared by versions gives the oldest row; full names tell the versions apart.
    EXPECT_EQ(FindInstrumentByDisplayName(ProductCatalogue[73].name), 16);
    EXPECT_EQ(GetInstrumentIndex(GetInstrumentName(73, true)), 73);
    // The result 0 means "not found". It is also the answer for an empty text, and row 0 itself
    // has no category and version 0.
    EXPECT_EQ(FindInstrumentByDisplayName("No Such Product"), 0);
    EXPECT_EQ(FindInstrumentByDisplayName(""), 0);
    EXPECT_EQ(GetInstrumentIndex(""), 0);

    // Rows 16 and 73 share a display name. Row 16 is superseded and 73 is not, yet the lookup by
    // display name above still answers 16.
    EXPECT_TRUE(IsSuperseded(16));
    EXPECT_TRUE(IsSuperseded(28));
    EXPECT_FALSE(IsSuperseded(73));
    EXPECT_EQ(ProductCategoryNames().at(Effects), "Effects");

    // Product 0 gives a pair of zeros, whereas the out-of-the-way number 200 gives 5 and 7.
    EXPECT_EQ(GetMultiEffectDefaults(0), std::make_pair(0, 0));
    EXPECT_EQ(GetMultiEffectDefaults(200), std::make_pair(5, 7));
    // The defaults are keyed by display name, so a name that no longer matches a row would lose
    // its pair. Each name is turned into a product number, and the lookup by that number has to
    // return the same pair.
    for (const auto& [name, pair] : MultiEffectDefaults())
    {
        const int32_t product = FindInstrumentByDisplayName(name);
        ASSERT_NE(product, 0) << name;
        EXPECT_FALSE(IsEffect(static_cast<uint32_t>(product))) << name;
        EXPECT_EQ(GetMultiEffectDefaults(static_cast<uint32_t>(product)), pair);
    }
    // Only the current name has to resolve to a row; the former one is just the label of a
    // failure.
    for (const auto& [former, current] : FormerProductNames())
        EXPECT_NE(FindInstrumentByDisplayName(current), 0) << former;
}

// The rows the rest of the system gives roles to.
TEST(ProductCatalogue, RowsKeepTheirRoles)
{
    std::set<uint32_t> effects;
    // Starts at 1 because row 0 has an empty name. The sizes are upper limits in bytes, so a
    // longer text needs a new limit here. The effects are collected on the way for the check of
    // the variations below.
    for (uint32_t product = 1; product < kProductCount; ++product)
    {
        const ProductInfo& row = ProductCatalogue[product];
        EXPECT_FALSE(row.name.empty()) << product;
        EXPECT_LE(row.name.size(), 21u) << product;
        EXPECT_LE(row.identifier.size(), 19u) << product;
        EXPECT_LE(row.slug.size(), 21u) << product;
        if (row.category == Effects)
            effects.insert(product);
    }
    EXPECT_EQ(effects.size(), 37u);
    for (const auto& [product, info] : InstrumentVariations())
    {
        // Reads as an implication: a product whose selector is called "Variations" has to be an
        // effect, and a product with another selector name passes either way.
        EXPECT_TRUE(info.paramName != "Variations" || effects.count(product) != 0) << product;
    }
    // A successor stays in the category of the product it replaces, so moving to it does not
    // switch between instrument and effect.
    for (const auto& [old, newer] : ProductSuccessors())
        EXPECT_EQ(ProductCatalogue[old].category, ProductCatalogue[newer].category) << old;
}

TEST(InstrumentVariations, IndexFromTheSelectingParameter)
{
    // C++ leaves the conversion of NaN or of an out-of-range float to an integer undefined, so
    // such values have to be dealt with before the conversion. NaN is expected to give 0, and huge
    // values the nearest end of the range.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float huge = std::numeric_limits<float>::max();
    // Product 29 has two variations and 79 has three. The value times that number, cut to a whole
    // number, gives the index: 0.49 * 2 = 0.98 gives 0, and 0.7 * 3 = 2.1 gives 2. Rounding over
    // the steps between variations would give 1 for the latter.
    const struct
    {
        uint32_t product;
        float value;
        int32_t index;
    } cases[] = {
        {29, 0.49f, 0}, {29, 0.5f, 1}, {29, 1.0f, 1},  {29, 7.0f, 1}, {29, -0.1f, 0},
        {29, nan, 0},   {29, huge, 1}, {29, -huge, 0}, {79, 0.5f, 1}, {79, 0.7f, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetVariationIndex(c.product, {{"Variations", c.value}}), c.index) << c.product << " " << c.value;

    // A missing selector gives no index for product 29, while product 2 needs no selector and
    // gives 0.
    EXPECT_EQ(GetVariationIndex(29, {}), std::nullopt);
    EXPECT_EQ(GetVariationIndex(2, {}), 0);
    EXPECT_EQ(VariationParamName(95, 1), "_Slot1_Variations");
    EXPECT_EQ(GetVariationIndex(95, {{"_Slot1_Variations", 0.9f}}, 1), 1);
    // Within slot 1 the name without the slot prefix does not stand in for the prefixed one.
    EXPECT_EQ(GetVariationIndex(95, {{"Variations", 0.9f}}, 1), std::nullopt);

    // Only a product with a list of variations limits the index: 57 passes for product 2 and -1
    // for product 0, while product 29 accepts just 0 and 1.
    EXPECT_TRUE(IsValidVariationIndex(2, 57));
    EXPECT_TRUE(IsValidVariationIndex(0, -1));
    EXPECT_TRUE(IsValidVariationIndex(29, 1));
    for (const int32_t index : {-2, -1, 2})
        EXPECT_FALSE(IsValidVariationIndex(29, index)) << index;
    EXPECT_EQ(InstrumentVariations().size(), 24u);
}

TEST(PresetTaxonomy, NamesAndFactoryBanks)
{
    for (const char* name : {"My Preset (2) [x] {y} & 'z'", "A_b-c.d"})
        EXPECT_TRUE(IsValidPresetName(name)) << name;
    for (const char* name : {"A+B", "A:B", "Caf\xC3\xA9"})
        EXPECT_FALSE(IsValidPresetName(name)) << name;
    // 74 is 52 letters, ten digits and the 12 other characters that occur in the two accepted
    // names above, the space among them.
    EXPECT_EQ(PresetNameCharacters().size(), 74u);
    EXPECT_EQ(PresetTaxonomy::PresetTextExtraCharacters().size(), 13u);

    EXPECT_TRUE(IsFactoryBank("Factory"));
    EXPECT_TRUE(IsFactoryBank("Vintage Factory"));
    EXPECT_TRUE(IsFactoryBank("Sorvanel Factory"));
    EXPECT_FALSE(IsFactoryBank("factory"));
    EXPECT_FALSE(IsFactoryBank("Mono"));
}

TEST(ValidationMessages, TextsAndFixes)
{
    // Texts are compared byte for byte, including the space at the end of message 0. Messages 35
    // and 36 differ by a single space, so mixing up the two codes is easy to miss by eye.
    EXPECT_EQ(GetValidationMessage(0), "Comment shoud start with a capital letter ");
    EXPECT_EQ(GetValidationMessage(35), "Invalid PresetData Version for file");
    EXPECT_EQ(GetValidationMessage(36), "Invalid PresetDataVersion for file");
    EXPECT_EQ(GetValidationMessage(28), "The preset name shouldn't contain the word \"Dravik\"");
    // The gap at 40 and the codes just outside either end give an empty text instead of an error.
    for (const int32_t code : {40, -1, 47})
        EXPECT_EQ(GetValidationMessage(code), "") << code;
    for (int32_t code = 0; code <= 46; ++code)
        EXPECT_EQ(GetValidationFix(code).empty(), code < 10 || code > 14) << code;
}
