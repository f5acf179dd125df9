// The table of named scales.
#include <gtest/gtest.h>

#include "rest/widgets/musical/ScalePresets.h"

namespace
{
using namespace Tarvel::JuceTarvelLib;

// Checks the scale table as data: bit i of a scale's note mask and entry i of its weights describe
// the same note, counted from C. The first test walks the whole table for these rules, and the
// second pins the lookup by name.
TEST(ScalePresetsTest, EveryScaleHoldsCAtFullWeight)
{
    ASSERT_EQ(ScalePresets().size(), 29u);
    for (const auto& [name, scale] : ScalePresets())
    {
        EXPECT_EQ(scale.weights[0], 6) << name;
        EXPECT_EQ(scale.notes & 1u, 1u) << name;
        EXPECT_EQ(scale.notes >> 12, 0u) << name;
        for (size_t i = 0; i < 12; ++i)
        {
            const bool in = ((scale.notes >> i) & 1u) != 0;
            // Notes outside weigh 1, except the blue B.
            if (!in && !(name == "Blues" && i == 11))
            {
                EXPECT_EQ(scale.weights[i], 1) << name << " " << NoteNames()[i];
            }
        }
    }
}

TEST(ScalePresetsTest, LookUpIsExact)
{
    const ScalePreset* fifth = FindScalePreset("Fifth");
    ASSERT_NE(fifth, nullptr);
    // 0x081 has bits 0 and 7 set, which are C and G.
    EXPECT_EQ(fifth->notes, 0x081u);
    EXPECT_EQ(fifth->weights[7], 6) << "G";
    // The lookup is case-sensitive, and a name outside the table gives null rather than a default
    // scale.
    EXPECT_EQ(FindScalePreset("major"), nullptr);
    EXPECT_EQ(FindScalePreset("Custom"), nullptr);
    EXPECT_EQ(NoteNames()[7], "G");
    EXPECT_EQ(NoteNames()[10], "A#");
}

} // namespace
