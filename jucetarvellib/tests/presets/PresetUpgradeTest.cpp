// The taxonomy and parameter upgrades of presets written by older instruments, and the
// taxonomy sets the validator checks names against.

#include "core/presets/data/PresetData.h"
#include "core/presets/data/TaxonomySets.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

#include "BasicToolsTestSupport.h"

#include <gtest/gtest.h>

#include "PresetIdTestSupport.h"

#include <fstream>
#include <sstream>

namespace
{

using namespace Tarvel::JuceTarvelLib;

using namespace PresetIdTestSupport;

// A synthesizer without a rule of its own.
PresetDataId Legacy(const std::string& name, const std::string& legacyType, std::vector<std::string> tags)
{
    // Leaves mType and mSubtype empty, so the upgrade has to work both out from the legacy type,
    // the tags and the name. Tests that need a different starting point overwrite single fields
    // afterwards.
    PresetDataId id;
    id.mName = name;
    id.mInstrumentIdx = 2;
    id.mLegacyType = legacyType;
    id.mLegacyTags = std::move(tags);
    return id;
}

TEST(PresetTaxonomyUpgrade, LegacyTypesGiveSubtypes)
{
    // Effects have a vocabulary of their own, so the expected types below only make sense while
    // product 2 is an instrument.
    ASSERT_FALSE(PresetTaxonomy::IsEffect(2));
    struct Case
    {
        PresetDataId id;
        const char* type;
        const char* subtype;
    };
    // Tags are weighed together: "Soft" with "Funky" gives "Plucked Keys", "Soft" alone gives
    // "Classic Synth Keys". Without a match the subtype stays empty, and the legacy type is
    // carried over even when it is "Unknown".
    const std::vector<Case> cases{
        {Legacy("Default", "Keys", {"Funky"}), "Keys", ""},
        {Legacy("Soft One", "Keys", {"Soft", "Funky"}), "Keys", "Plucked Keys"},
        {Legacy("Soft Two", "Keys", {"Soft"}), "Keys", "Classic Synth Keys"},
        {Legacy("Keys Without Tags", "Keys", {}), "Keys", ""},
        {Legacy("My ARP 1", "Sequence", {"Dark"}), "Sequence", "Arpeggio"},
        {Legacy("Rumble", "Sequence", {"Noise"}), "Sequence", "Noise Sequence"},
        {Legacy("Plain", "Unknown", {}), "Unknown", ""},
    };
    // Takes a copy of each case, because the upgrade changes the preset data and the list is
    // const.
    for (Case test : cases)
    {
        EXPECT_TRUE(test.id.UpgradeTaxonomy());
        EXPECT_EQ(test.id.mType, test.type) << test.id.mName;
        EXPECT_EQ(test.id.mSubtype, test.subtype) << test.id.mName;
    }

    // A word already in mType is treated differently from a legacy type. "Weird" is not in the
    // vocabulary, so it moves to the subtype and the type becomes "Custom", whereas the legacy
    // type "Unknown" was kept above.
    PresetDataId typed = Legacy("Typed", "Unknown", {});
    typed.mType = "Weird";
    typed.UpgradeTaxonomy();
    EXPECT_EQ(typed.mType, "Custom");
    EXPECT_EQ(typed.mSubtype, "Weird");

    // For product 17 a subtype that is already set wins over the derived one. Once it is cleared,
    // the next upgrade fills in "Classic EP", and the type is "Electric Ziraz" in spite of the
    // legacy type "Keys".
    PresetDataId electric = Legacy("EP", "Keys", {});
    electric.mInstrumentIdx = 17;
    electric.mSubtype = "Mine";
    electric.UpgradeTaxonomy();
    EXPECT_EQ(electric.mSubtype, "Mine");
    electric.mSubtype.clear();
    electric.UpgradeTaxonomy();
    EXPECT_EQ(electric.mType, "Electric Ziraz");
    EXPECT_EQ(electric.mSubtype, "Classic EP");
}

TEST(PresetTaxonomyUpgrade, AVariationBeyondTheListGivesNoSubtype)
{
    // Index 40 lies past the variations listed for product 28, so it has to be checked before the
    // list is read. The type does not depend on it and is still set.
    PresetDataId id = Legacy("Grand", "Keys", {});
    id.mInstrumentIdx = 28;
    id.mVariationIdx = 40;
    EXPECT_NO_THROW(id.UpgradeTaxonomy());
    EXPECT_EQ(id.mType, "Ziraz");
    EXPECT_EQ(id.mSubtype, "");
}

TEST(PresetTaxonomyUpgrade, UserTagsStayWhileFactoryTagsAreRenamed)
{
    PresetDataId user = Legacy("Gritty", "Lead", {"Overdrive", "Aggressive"});
    user.UpgradeTaxonomy();
    EXPECT_EQ(user.mLegacyTags, (std::vector<std::string>{"Overdrive", "Aggressive"}));
    // Counts over all categories, since what matters here is that both tags arrive, not where they
    // are filed.
    size_t values = 0;
    for (const auto& [category, list] : user.mCharacteristics)
        values += list.size();
    EXPECT_EQ(values, 2u);

    // For a factory preset "Overdrive" becomes "Distorted", "Aggressive" is dropped and the
    // repeated tag is merged, so three tags end as one.
    PresetDataId factory = Legacy("Gritty", "Lead", {"Overdrive", "Aggressive", "Overdrive"});
    factory.mIsFactory = true;
    factory.UpgradeTaxonomy();
    EXPECT_EQ(factory.mLegacyTags, (std::vector<std::string>{"Distorted"}));

    PresetDataId vintage = Legacy("Old", "Pad", {});
    vintage.mIsFactory = true;
    vintage.mSubtype = "Ambient Pad";
    vintage.mLegacyTags = {"Soundtrack"};
    // "Long Release" is renamed to "Long" and the duplicate goes. The result is in alphabetical
    // order, not in the order of the input.
    vintage.mCharacteristics = {{"Characteristics", {"Vintage Factory", "Long Release", "Vintage Factory"}}};
    vintage.UpgradeTaxonomy();
    EXPECT_EQ(vintage.mSubtype, "Atmosphere");
    EXPECT_EQ(vintage.mCharacteristics["Characteristics"], (std::vector<std::string>{"Long", "Vintage Factory"}));
}

TEST(PresetTaxonomyUpgrade, FilterAndFixTheType)
{
    PresetDataId id = Legacy("X", "Keys", {});
    id.mType = "Keys";
    id.mSubtype = "Plucked Keys";
    // The result tells whether the type was changed: "Keys" already lists "Plucked Keys", so the
    // first call returns false. "Lead" does not, and the type is then corrected to match the
    // subtype.
    EXPECT_FALSE(id.FixTypeFromSubtype());
    id.mType = "Lead";
    EXPECT_TRUE(id.FixTypeFromSubtype());
    EXPECT_EQ(id.mType, "Keys");

    // Only categories the vocabulary knows are filtered. "Not A Word" is removed from
    // "Characteristics", while the unknown category "Mine" keeps its content.
    id.mCharacteristics = {{"Characteristics", {"Not A Word", "Short"}}, {"Mine", {"Anything"}}};
    EXPECT_TRUE(id.FilterCharacteristics());
    EXPECT_EQ(id.mCharacteristics["Characteristics"], (std::vector<std::string>{"Short"}));
    EXPECT_EQ(id.mCharacteristics["Mine"], (std::vector<std::string>{"Anything"}));
}

// ---------------------------------------------------------------------------------------
// Parameters

PresetData PresetUpgradePreset(uint32_t instrument, const std::string& version, bool factory = false)
{
    // The parameters start empty, so a test adds just what its rule reads. The instrument, the
    // version text and the factory flag are what select the rules.
    PresetData preset;
    preset.mId.mName = "P";
    preset.mId.mInstrumentIdx = instrument;
    preset.mId.mInstrumentVersion = version;
    preset.mId.mIsFactory = factory;
    return preset;
}

TEST(PresetParameterUpgrade, AlgorithmRescale)
{
    // Values on a grid of 32 steps move to one of 31, so 3/32 becomes 3/31. A value already on the
    // new grid, such as 5/31, stays, and so does 0.3, which lies on neither grid. 1.0 is 32/32 but
    // has to stay too, since 32/31 would exceed the range.
    const std::vector<std::pair<float, float>> cases{
        {3.0f / 32.0f, 3.0f / 31.0f}, {1.0f, 1.0f}, {5.0f / 31.0f, 5.0f / 31.0f}, {0.3f, 0.3f}};
    for (const auto& [before, after] : cases)
    {
        PresetData preset = PresetUpgradePreset(25, "2.0.0");
        preset.mParameters["Algorithm"] = before;
        preset.Upgrade();
        EXPECT_FLOAT_EQ(preset.mParameters.at("Algorithm"), after) << before;
    }
    // The rescale must not create the parameter when the preset does not have it.
    PresetData missing = PresetUpgradePreset(25, "2.0.0");
    EXPECT_NO_THROW(missing.Upgrade());
    EXPECT_EQ(missing.mParameters.count("Algorithm"), 0u);
}

TEST(PresetParameterUpgrade, VersionRulesOfCompressorVibratoAndMacros)
{
    PresetData early = PresetUpgradePreset(51, "0.90.1");
    early.mParameters = {{"FX1_Compressor_InputGain", 0.6f}, {"Vibrato_Depth", 0.5f}};
    early.Upgrade();
    EXPECT_FLOAT_EQ(early.mParameters.at("FX1_Compressor_InputGain"), 0.7f);
    EXPECT_NEAR(early.mParameters.at("Vibrato_Depth"), 0.89359f, 1e-4);

    // The two rules have different version limits. The input gain is raised at 0.90.1 and left
    // alone at 0.90.2, while the vibrato depth is converted for both versions.
    PresetData later = PresetUpgradePreset(51, "0.90.2");
    later.mParameters = {{"FX1_Compressor_InputGain", 0.6f}, {"Vibrato_Depth", 0.5f}};
    later.Upgrade();
    EXPECT_FLOAT_EQ(later.mParameters.at("FX1_Compressor_InputGain"), 0.6f);
    EXPECT_NEAR(later.mParameters.at("Vibrato_Depth"), 0.89359f, 1e-4);

    // These versions lie on either side of the limit: below 4.90.0 the macro moves to the "__"
    // name, from 4.90.0 on it stays. The value and its name text have to move together, and the
    // old parameter key must not remain beside the new one.
    for (const char* version : {"4.89.9", "4.90.0"})
    {
        PresetData multi = PresetUpgradePreset(60, version);
        multi.mParameters["Macro2"] = 0.3f;
        multi.mStringParameters["Macro2_Name"] = "Bright";
        multi.Upgrade();
        const bool moved = std::string(version) == "4.89.9";
        EXPECT_EQ(multi.mParameters.count("__Macro2"), moved ? 1u : 0u) << version;
        EXPECT_EQ(multi.mParameters.count("Macro2"), moved ? 0u : 1u) << version;
        EXPECT_EQ(multi.mStringParameters.count("__Macro2_Name"), moved ? 1u : 0u) << version;
        if (moved)
        {
            EXPECT_FLOAT_EQ(multi.mParameters.at("__Macro2"), 0.3f);
            EXPECT_EQ(multi.mStringParameters.at("__Macro2_Name"), "Bright");
        }
    }
}

TEST(PresetParameterUpgrade, FactoryFixUpsAndUserRebases)
{
    PresetData factory = PresetUpgradePreset(28, "1.0.0", true);
    factory.Upgrade();
    EXPECT_EQ(factory.mParameters.at("Equalizer Low Shelf Active"), 1.0f);
    EXPECT_EQ(factory.mParameters.at("Equalizer Low Shelf Gain"), 0.5f);
    // The same product and version without the factory flag: the fix-up must not add parameters to
    // a user preset.
    PresetData user = PresetUpgradePreset(28, "1.0.0");
    user.Upgrade();
    EXPECT_EQ(user.mParameters.count("Equalizer Low Shelf Active"), 0u);

    // In multi mode the instrument of a part triggers the fix-up. Child 0 is product 28, and the
    // parameter is added to the multi preset itself.
    PresetData multi = PresetUpgradePreset(60, "5.0.0", true);
    multi.mId.mMode = eMode_Multi;
    multi.mChildren.resize(2);
    multi.mChildrenOfParts.resize(2);
    multi.mChildren[0].mInstrumentIdx = 28;
    multi.Upgrade();
    EXPECT_EQ(multi.mParameters.at("Equalizer High Shelf Active"), 1.0f);

    PresetData userMappings = PresetUpgradePreset(11, "2.5.0");
    userMappings.mStringParameters["__Mapped__0"] = Id(120);
    // Copied before either upgrade runs, as Upgrade changes the mapping text in place. From the
    // same id 120 the user preset ends with 12 plus the kRelative flag, and the factory preset
    // keeps 120.
    PresetData factoryMappings = userMappings;
    factoryMappings.mId.mIsFactory = true;
    userMappings.Upgrade();
    factoryMappings.Upgrade();
    EXPECT_EQ(IdOf(userMappings.mStringParameters.at("__Mapped__0")), 12u | kRelative);
    EXPECT_EQ(IdOf(factoryMappings.mStringParameters.at("__Mapped__0")), 120u);
}

TEST(PresetParameterUpgrade, PartsOfSingleInstrument58AreDropped)
{
    PresetData single = PresetUpgradePreset(58, "1.0.0");
    // The mode is not set to multi here, so the upgrade of product 58 empties both lists.
    single.mChildren.resize(2);
    single.mChildrenOfParts.resize(2);
    single.Upgrade();
    EXPECT_TRUE(single.mChildren.empty());
    EXPECT_TRUE(single.mChildrenOfParts.empty());
    // Slot 1 has no child left after that, and upgrading it directly has to throw instead of
    // reading past the end of the list.
    EXPECT_THROW(single.UpgradeParameters(1), std::out_of_range);
}

TEST(PresetParameterUpgrade, EffectMixDoublesOncePerUpgrade)
{
    PresetData multi = PresetUpgradePreset(60, "5.4.2");
    multi.mId.mMode = eMode_Multi;
    multi.mChildren.resize(2);
    multi.mChildrenOfParts.resize(2);
    // Both children fall under the rule, so a doubling done once per child would give 0.8 instead
    // of 0.4.
    for (PresetDataId& child : multi.mChildren)
    {
        child.mInstrumentIdx = 28;
        child.mInstrumentVersion = "5.4.3";
    }
    // The selector decides which effect is affected: FX1 at 0.7 has its mix doubled from 0.2 to
    // 0.4, while FX2 at 0.1 keeps 0.2.
    multi.mParameters = {{"FX1_SELECTOR", 0.7f}, {"FX1_Dry_Wet", 0.2f}, {"FX2_SELECTOR", 0.1f}, {"FX2_Dry_Wet", 0.2f}};
    multi.Upgrade();
    EXPECT_FLOAT_EQ(multi.mParameters.at("FX1_Dry_Wet"), 0.4f);
    EXPECT_FLOAT_EQ(multi.mParameters.at("FX2_Dry_Wet"), 0.2f);
    // The doubling is not idempotent. A direct call for slot 1 applies it again, from 0.4 to 0.8,
    // so a caller must not run it on top of a finished upgrade.
    multi.UpgradeParameters(1);
    EXPECT_FLOAT_EQ(multi.mParameters.at("FX1_Dry_Wet"), 0.8f);

    // Starts from the doubled 0.8. With the preset and both children at 5.4.4 the rule no longer
    // applies and the value stays.
    PresetData newer = multi;
    newer.mId.mInstrumentVersion = "5.4.4";
    for (PresetDataId& child : newer.mChildren)
        child.mInstrumentVersion = "5.4.4";
    newer.Upgrade();
    EXPECT_FLOAT_EQ(newer.mParameters.at("FX1_Dry_Wet"), 0.8f);
}

// ---------------------------------------------------------------------------------------
// Taxonomy sets

TEST(PresetTaxonomySets, ParsesTheShippedFileAndRefusesOtherShapes)
{
    // Reads the JSON file from the source tree, so the test needs that tree at run time.
    std::ifstream file(std::string(QC_DEFAULT_SOURCE_DIR) + "/resources/taxonomy/taxonomy_sets.json");
    ASSERT_TRUE(file.good());
    std::ostringstream text;
    text << file.rdbuf();
    const TaxonomySets::Sets sets = TaxonomySets::ParseTaxonomySets(text.str());
    EXPECT_FALSE(sets.soundDesigners.empty());
    // Stops on an empty list, because the loop below would otherwise pass without checking a name.
    ASSERT_FALSE(sets.tributeArtists.empty());
    // The suffix " Tribute" is eight characters long with its space. Requiring more than eight
    // keeps the start position from wrapping below zero and demands a name in front of the suffix.
    for (const std::string& artist : sets.tributeArtists)
        EXPECT_TRUE(artist.size() > 8 && artist.compare(artist.size() - 8, 8, " Tribute") == 0) << artist;
    for (const uint32_t instrument : {22u, 26u, 66u})
        EXPECT_EQ(sets.extraPacks.count(instrument), 1u) << instrument;
    // Finding no character outside the set means that the pack name consists of capital letters
    // and digits only.
    for (const std::string& pack : sets.extraPacks.at(26))
        EXPECT_EQ(pack.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"), std::string::npos) << pack;

    // In turn: a list at the top level, cut-off text, a number where a text belongs, a product key
    // that is not a number, and a text where a list belongs. Each has to end in the same exception
    // type.
    for (const char* bad : {"[1]", "{", R"({"soundDesigners": [1]})", R"({"extraPackNames": {"x": []}})",
                            R"({"tributeArtists": "A Tribute"})"})
        EXPECT_THROW(TaxonomySets::ParseTaxonomySets(bad), std::runtime_error) << bad;
    // Sections may be missing; an empty object parses to empty sets.
    EXPECT_TRUE(TaxonomySets::ParseTaxonomySets("{}").soundDesigners.empty());
}

} // namespace
