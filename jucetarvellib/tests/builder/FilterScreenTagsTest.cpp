// The filter screens built from their tags, and the responses they draw.
#include "BuilderTestSupport.h"

#include <string>

#include "rest/widgets/displays/FilterScreens.h"

namespace
{

using namespace BuilderTestSupport;
using Tarvel::JuceTarvelLib::FilterResponseScreen;
using FilterKind = FilterResponseScreen::Kind;

// One description is assembled from a table of tag and kind pairs and built once, then each screen
// is looked up by its title and checked for its kind, its three settings and its line colour. The
// response curves are checked without a builder, through static functions of the screen class that
// take the kind, a frequency and the settings as plain numbers. Those checks mostly compare levels
// in decibels with wide margins, so a curve may change in detail as long as its shape holds. A new
// kind needs its own row in the table to be covered by the build test.
TEST_F(BuilderTest, FilterScreenTagsBuildTheirKindOverTheirParameters)
{
    // The three values differ, so a screen that took its parameters in another order would fail
    // the settings checks.
    builder->parameters[1] = FakeParameter{"Cutoff", {}, 0, 0.25f};
    builder->parameters[2] = FakeParameter{"Resonance", {}, 0, 0.75f};
    builder->parameters[3] = FakeParameter{"Spread", {}, 0, 0.1f};
    const struct
    {
        const char* tag;
        FilterKind kind;
    } cases[] = {{"filterscreen_multimode", FilterKind::MultiMode},
                 {"filterscreen_kelva", FilterKind::Kelva},
                 {"filterscreen_trinel", FilterKind::Trinel},
                 {"filterscreen_vostra", FilterKind::Vostra},
                 {"filterscreen_comb", FilterKind::Comb},
                 {"filterscreen_phaser", FilterKind::Phaser},
                 {"filterscreen_formant", FilterKind::Formant},
                 {"filterscreen_cluster", FilterKind::Cluster},
                 {"filterscreen_lofi", FilterKind::LoFi}};
    std::string description = R"(<rootnode><components x="0" y="0" w="900" h="100">)";
    int x = 0;
    for (const auto& [tag, kind] : cases)
    {
        // The tag serves as the title too, which lets the second loop find each screen by its tag.
        // With x going up by 100, the nine screens start at 0 to 800 and fill the width of 900
        // exactly.
        description += std::string("<") + tag + " title=\"" + tag + "\" x=\"" + std::to_string(x) +
                       "\" y=\"0\" w=\"100\" h=\"100\" line-color=\"#FF00FF00\">" +
                       "<multiple_params param=\"1\"/><multiple_params param=\"2\"/><multiple_params param=\"3\"/>" +
                       "</" + tag + ">";
        x += 100;
    }
    ASSERT_TRUE(Build(description + "</components></rootnode>"));
    for (const auto& [tag, kind] : cases)
    {
        auto* screen = dynamic_cast<FilterResponseScreen*>(builder->FindComponent(tag));
        ASSERT_NE(screen, nullptr) << tag;
        EXPECT_EQ(screen->GetKind(), kind) << tag;
        EXPECT_FLOAT_EQ(screen->GetSettings()[0], 0.25f) << tag;
        EXPECT_FLOAT_EQ(screen->GetSettings()[1], 0.75f) << tag;
        EXPECT_FLOAT_EQ(screen->GetSettings()[2], 0.1f) << tag;
        // The attribute's eight digits put alpha first, as juce::Colour does, so this is opaque
        // green.
        EXPECT_EQ(screen->lineColour, juce::Colour(0xFF00FF00u)) << tag;
    }
}

TEST(FilterScreenResponse, EachKindHasItsShape)
{
    EXPECT_FLOAT_EQ(FilterResponseScreen::FrequencyOf(0.0f), 20.0f);
    EXPECT_NEAR(FilterResponseScreen::FrequencyOf(1.0f), 20000.0f, 0.5f);
    const auto db = [](FilterKind kind, float frequency, float extra = 0.5f) {
        return FilterResponseScreen::ResponseDb(kind, frequency, 1000.0f, 0.3f, extra);
    };
    // The low-passes pass the bass and cut the treble, the steeper ones more.
    for (const FilterKind kind : {FilterKind::MultiMode, FilterKind::Kelva, FilterKind::Trinel, FilterKind::LoFi})
    {
        EXPECT_NEAR(db(kind, 30.0f), 0.0f, 1.6f) << static_cast<int>(kind);
        EXPECT_LT(db(kind, 16000.0f), -30.0f) << static_cast<int>(kind);
    }
    // 8000 Hz lies three octaves above the 1000 Hz cutoff, far enough for a steeper slope to open
    // a gap of 20 dB.
    EXPECT_LT(db(FilterKind::Kelva, 8000.0f), db(FilterKind::MultiMode, 8000.0f) - 20.0f);
    // The band-pass peaks at its cutoff.
    EXPECT_GT(db(FilterKind::Vostra, 1000.0f), db(FilterKind::Vostra, 125.0f) + 15.0f);
    // 125 Hz and 8000 Hz are both three octaves from the cutoff, so the two checks test the fall
    // on either side at equal distance.
    EXPECT_GT(db(FilterKind::Vostra, 1000.0f), db(FilterKind::Vostra, 8000.0f) + 15.0f);
    // The comb peaks at its delay's multiples and dips between them.
    EXPECT_GT(db(FilterKind::Comb, 2000.0f), db(FilterKind::Comb, 1500.0f) + 3.0f);
    // The phaser's chain leaves a notch somewhere over the audible range.
    float deepest = 0.0f;
    // The step is a ratio, not a fixed number of hertz, so low and high notches are sampled
    // equally finely: about 350 points from 20 Hz to 20 kHz.
    for (float f = 20.0f; f < 20000.0f; f *= 1.02f)
        deepest = std::min(deepest, db(FilterKind::Phaser, f));
    EXPECT_LT(deepest, -10.0f);
    // The lo-fi's response lands on its steps (3 dB at the finest).
    const float stepped = FilterResponseScreen::ResponseDb(FilterKind::LoFi, 3000.0f, 1000.0f, 0.3f, 0.0f);
    // Rounding to the nearest multiple of 3 must give the value back: -18 stays -18, while -17
    // would become -18 and fail.
    EXPECT_FLOAT_EQ(stepped, 3.0f * std::round(stepped / 3.0f));
}

} // namespace
