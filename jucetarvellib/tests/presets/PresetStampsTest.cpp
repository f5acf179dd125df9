// The player version stamps, variation indexes from selector parameters, and version order.

#include "core/presets/data/PresetData.h"
#include "core/presets/data/PresetStamps.h"

#include <gtest/gtest.h>

namespace
{

using namespace Tarvel::JuceTarvelLib;

// For product 60 two separate conditions decide what is written. A true third argument writes
// mSVVersionLast, and the factory flag fills mSVVersionFirst if that is still empty. The user
// preset gets only the first of these, the factory preset only the second.
TEST(PresetStamps, StampsOnlyThePlayersPresets)
{
    PresetDataId user;
    user.mSVVersionLast = "1.0.0";
    StampSorvanelVersion(60, user, false);
    EXPECT_TRUE(user.mSVVersionFirst.empty());
    EXPECT_EQ(user.mSVVersionLast, "1.0.0");
    StampSorvanelVersion(60, user, true);
    EXPECT_EQ(user.mSVVersionLast, "1.3.1.1122");
    EXPECT_TRUE(user.mSVVersionFirst.empty());

    PresetDataId factory;
    factory.mIsFactory = true;
    factory.mSVVersionLast = "1.0.0";
    StampSorvanelVersion(60, factory, false);
    EXPECT_EQ(factory.mSVVersionFirst, "1.3.1.1122");
    EXPECT_EQ(factory.mSVVersionLast, "1.0.0");
    // A first version that is already set survives another stamp: "1.2.0" stays and does not
    // become "1.3.1.1122".
    factory.mSVVersionFirst = "1.2.0";
    StampSorvanelVersion(60, factory, false);
    EXPECT_EQ(factory.mSVVersionFirst, "1.2.0");

    // Product 3 is left without stamps, although it meets both conditions that fill a field for
    // product 60.
    PresetDataId other;
    other.mIsFactory = true;
    StampSorvanelVersion(3, other, true);
    EXPECT_TRUE(other.mSVVersionFirst.empty());
    EXPECT_TRUE(other.mSVVersionLast.empty());
}

TEST(PresetStamps, VariationIndexFromTheSelector)
{
    // Instrument 79 has three variations under "Variations".
    const struct
    {
        // The expected indexes fit the value times three, cut to a whole number and held within 0
        // to 2: 0.99 gives 2.97 and so 2, while 1.0 gives 3 and is held at 2.
        float value;
        int32_t index;
    } cases[] = {{0.5f, 1}, {1.0f, 2}, {-0.2f, 0}, {0.99f, 2}, {0.0f, 0}};
    for (const auto& c : cases)
    {
        PresetData preset;
        preset.mId.mInstrumentIdx = 79;
        preset.mParameters["Variations"] = c.value;
        EXPECT_TRUE(preset.UpdateVariationIndexFromParameter(0));
        EXPECT_EQ(preset.mId.mVariationIdx, c.index) << c.value;
    }

    PresetData multi;
    multi.mId.mInstrumentIdx = 60;
    multi.mId.mInstrumentPart1 = 79;
    multi.mId.mInstrumentPart2 = 3; // no variations
    multi.mChildren.resize(1);
    EXPECT_FALSE(multi.UpdateVariationIndexFromParameter(1)); // "_Slot1_Variations" missing
    // A failed update leaves the index at -1.
    EXPECT_EQ(multi.mId.mInstrumentPart1VariationIdx, -1);
    multi.mParameters["_Slot1_Variations"] = 0.5f;
    EXPECT_TRUE(multi.UpdateVariationIndexFromParameter(1));
    EXPECT_EQ(multi.mId.mInstrumentPart1VariationIdx, 1);
    EXPECT_EQ(multi.mChildren[0].mVariationIdx, 1);
    // Product 3 has no variations, so slot 2 succeeds without a parameter and its index stays -1.
    EXPECT_TRUE(multi.UpdateVariationIndexFromParameter(2));
    EXPECT_EQ(multi.mId.mInstrumentPart2VariationIdx, -1);
    multi.mId.mInstrumentPart2 = 79;
    multi.mParameters["_Slot2_Variations"] = 1.0f;
    EXPECT_TRUE(multi.UpdateVariationIndexFromParameter(2)); // no second child to update
    EXPECT_EQ(multi.mId.mInstrumentPart2VariationIdx, 2);
    EXPECT_TRUE(multi.UpdateVariationIndexFromParameter(5));
}

TEST(PresetStamps, VersionOrder)
{
    // Parts compare as numbers, so 10 is above 9, and missing parts count as zero. A pair with
    // false and true is equal, which shows that the fourth part of "1.3.1.1122" is ignored and
    // that "x" reads as 0.
    const struct
    {
        const char* a;
        const char* b;
        bool lower;
        bool lowerOrEqual;
    } cases[] = {
        {"1.10.0", "1.9.5", false, false},
        {"1.9.5", "1.10.0", true, true},
        {"2", "2.0.0", false, true},
        {"1.3.1.1122", "1.3.1", false, true},
        {"0.90.1.B", "0.90.5.B", true, true},
        {"", "0.0.1", true, true},
        {"1.2x.3", "1.2.4", true, true},
        {"1.x.9", "1.0.9", false, true},
        {"99999999999999999999999.0", "1.0", false, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(IsVersionLower(c.a, c.b), c.lower) << c.a << " < " << c.b;
        EXPECT_EQ(IsVersionLowerOrEqual(c.a, c.b), c.lowerOrEqual) << c.a << " <= " << c.b;
    }
}

} // namespace
