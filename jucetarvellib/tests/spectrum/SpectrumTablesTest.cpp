// The spectrum's creation checks, window and hop sizes, its frequency grids and its columns.

#include <limits>

#include "StreamTestSupport.h"
#include "rest/widgets/spectrum/Spectrum.h"

using namespace StreamTest;

namespace
{
// Holds a laid-out spectrum over one stream of a chosen rate, from which the tests read sizes,
// grids and column edges. The timer is stopped so that samples are analysed only when a test calls
// PullAndAnalyse. The spectrum is declared last and so is destroyed first, while the stream,
// parameters and generator it was made with still exist.
struct Built
{
    Built(const std::string& attributes, float rate, int width = 1000)
        : stream(rate)
        , element("<spectrum param=\"1\" " + attributes + "/>")
    {
        // Must come before Create, which refuses a parameter that has no stream behind it.
        parameters.BindStream(1, stream);
        spectrum = Spectrum::Create(element.Node(), "analyser", element.context, &generator);
        spectrum->setBounds(0, 0, width, 200);
        spectrum->UpdateChildrenLayout();
        spectrum->UpdateAfterChildrenLoading();
        spectrum->stopTimer();
    }
    Parameters parameters;
    Generator generator{parameters};
    TestStream stream;
    Element element;
    std::unique_ptr<Spectrum> spectrum;
};

// Gives the message that Create throws for this xml, or "(no exception)" when it succeeds. With
// stream false, parameter 1 exists but has no stream bound.
std::string CreationError(const std::string& xml, bool stream = true)
{
    Parameters parameters;
    Generator generator(parameters);
    TestStream live(48000.0f);
    if (stream)
        parameters.BindStream(1, live);
    // The name shows up in the message about a parameter that is no stream: "Spectrum : Level
    // param must be a stream data."
    parameters.At(1).name = "Level";
    Element element(xml);
    return ErrorOf([&] { Spectrum::Create(element.Node(), "analyser", element.context, &generator); });
}
} // namespace

// A window size of 0 is tried besides 1000, because the common test n & (n - 1) == 0 would let 0
// through as a power of two.
TEST(SpectrumTables, CreationChecks)
{
    const struct
    {
        const char* xml;
        bool stream;
        const char* error;
    } cases[] = {
        {R"(<spectrum window-size-samples="1024"/>)", true, "analyser: Stream parameter ID is mandatory."},
        {R"(<spectrum param="1"/>)", false, "Spectrum : Level param must be a stream data."},
        {R"(<spectrum param="1" alpha-mapping-order="0"/>)", true,
         "analyser: Exponential mapping can't have 0 order (not defined)"},
        {R"(<spectrum param="1" window-size-samples="1000"/>)", true,
         "analyser: Parameter window-size-samples must be a power of two."},
        {R"(<spectrum param="1" window-size-samples="0"/>)", true,
         "analyser: Parameter window-size-samples must be a power of two."},
        {R"(<spectrum param="1" window-size-samples="1024"/>)", true, "(no exception)"},
        {R"(<spectrum param="1" frequency-axis="mel"/>)", true,
         "analyser: Parameter frequency-axis has unknown value: mel. Can only be log or lin"},
        {R"(<spectrum param="1" overlap-factor="2" hop-size-ms="10"/>)", true,
         "analyser: hop-size and overlap-factor are exclusive."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CreationError(c.xml, c.stream), c.error) << c.xml;
    // For these two only the offending value or attribute name has to appear in the message; its
    // wording is left open.
    EXPECT_NE(CreationError(R"(<spectrum param="1" display-mode="dots"/>)").find("dots"), std::string::npos);
    EXPECT_NE(CreationError(R"(<spectrum param="1" db-lines-interval="0"/>)").find("db-lines-interval"),
              std::string::npos);
}

// The default window has 16384 samples, so an overlap of 4 gives 16384 / 4 = 4096 and the default
// hop is half a window. At 48 kHz, 10 ms are 480 samples, while 1000 ms would be 48000 and are cut
// to the window length.
TEST(SpectrumTables, HopSizes)
{
    const struct
    {
        const char* attributes;
        size_t hop;
    } cases[] = {
        {"overlap-factor=\"4\"", 4096},
        {"", 8192},
        {"hop-size-ms=\"10\"", 480},
        {"hop-size-ms=\"1000\"", 16384},
        // Under a sample, or more frames than samples: one sample, never 0.
        {"hop-size-ms=\"0.001\"", 1},
        {"overlap-factor=\"100000\"", 1},
    };
    for (const auto& c : cases)
    {
        Built built(c.attributes, 48000.0f);
        EXPECT_EQ(built.spectrum->GetHop(), c.hop) << c.attributes;
    }
    // A hop of one sample still ends the tick.
    Built tiny("hop-size-ms=\"0.001\" window-size-samples=\"64\"", 48000.0f);
    // With a hop of 0 the intake would never advance. With a hop of 1, the 512 samples are used up
    // within one call and the fifo ends empty.
    tiny.stream.Write(std::vector<float>(512, 0.25f));
    EXPECT_TRUE(tiny.spectrum->PullAndAnalyse());
    EXPECT_EQ(tiny.stream.record->fifo.Available(), 0u);
    // With a hop time, no averaging when the averaging time is 0.
    EXPECT_EQ(Built("hop-size-ms=\"10\" time-avg-ms=\"0\"", 48000.0f).spectrum->GetAlpha(), 1.0f);
}

// The length given holds up to 48 kHz and grows with the rate above it: 4096 doubles at 96 kHz and
// quadruples at 192 kHz. Lower rates do not shrink it.
TEST(SpectrumTables, WindowFollowsTheSampleRate)
{
    const struct
    {
        float rate;
        size_t n;
    } cases[] = {{22050.0f, 4096}, {44100.0f, 4096}, {48000.0f, 4096}, {96000.0f, 8192}, {192000.0f, 16384}};
    for (const auto& c : cases)
        EXPECT_EQ(Built("window-size-samples=\"4096\" window-size-follows-sample-rate=\"1\"", c.rate)
                      .spectrum->GetWindowLength(),
                  c.n)
            << c.rate;
}

TEST(SpectrumTables, LogGridFromTwentyHertzToTwentyKilohertz)
{
    Built built("min-frequency=\"20\" max-frequency=\"20000\"", 48000.0f);
    const auto& minors = built.spectrum->GetMinorLines();
    ASSERT_EQ(minors.size(), 27u);
    // The minors start at 30 Hz and leave out 100 Hz, 1 kHz and 10 kHz, which are majors. 30 to 90
    // Hz take indices 0 to 6, 200 to 900 Hz take 7 to 14, 2 to 9 kHz take 15 to 22, and 20 kHz is
    // 23.
    const std::vector<size_t> shorts{5, 6, 13, 14, 21, 22}; // 80, 90, 800, 900, 8000, 9000 Hz
    for (size_t i = 0; i < minors.size(); ++i)
        EXPECT_EQ(minors[i].isShort, std::count(shorts.begin(), shorts.end(), i) == 1) << i;
    EXPECT_NEAR(minors[0].x, built.spectrum->FrequencyToX(30.0f), 1.0f);
    EXPECT_NEAR(minors[23].x, 999.0f, 1.0f) << "20 kHz at the right edge";
    EXPECT_GT(minors[26].x, 1000.0f) << "lines beyond the right edge";
    const auto& majors = built.spectrum->GetMajorLines();
    ASSERT_EQ(majors.size(), 3u);
    EXPECT_EQ(majors[0].label, "100Hz");
    EXPECT_EQ(majors[1].label, "1kHz");
    EXPECT_EQ(majors[2].label, "10kHz");
    // 20 Hz to 20 kHz is three decades over 999 pixels, the last pixel of a width of 1000. So 1
    // kHz lies at log10(50) * 333, about 565.8.
    EXPECT_NEAR(majors[1].x, std::log10(1000.0f / 20.0f) * 999.0f / 3.0f, 0.5f);
}

TEST(SpectrumTables, LinearGridUpToTheRateLimit)
{
    // At 44.1 kHz with 16384 samples the top is 22050 - 3 = 22047 Hz.
    Built built("frequency-axis=\"lin\"", 44100.0f);
    const auto& majors = built.spectrum->GetMajorLines();
    ASSERT_EQ(majors.size(), 4u);
    EXPECT_EQ(majors[0].label, "5kHz");
    EXPECT_EQ(majors[3].label, "20kHz");
    // The axis starts at 1 Hz, and here the full width of 1000 is used, not 999 as on the log
    // axis. 10 kHz falls at 9999 * 1000 / 22046, about 453.5.
    const float scale = 1000.0f / (22047.0f - 1.0f);
    EXPECT_NEAR(majors[1].x, (10000.0f - 1.0f) * scale, 0.01f);
    // Lines every 1 kHz up to 22 kHz make 22, less the majors at 5, 10, 15 and 20 kHz. Index 4 is
    // therefore 6 kHz, after 1, 2, 3 and 4 kHz.
    ASSERT_EQ(built.spectrum->GetMinorLines().size(), 18u);
    EXPECT_NEAR(built.spectrum->GetMinorLines()[4].x, (6000.0f - 1.0f) * scale, 0.01f) << "5 kHz is a major";
    // Column edges run from the bottom to the top without a negative edge.
    const auto& edges = built.spectrum->GetColumnEdges();
    EXPECT_GE(edges.front(), 0.0f);
    EXPECT_LE(edges.back(), 22047.0f);
    EXPECT_TRUE(std::is_sorted(edges.begin(), edges.end()));
}

// A column takes the largest of the magnitudes interpolated at its edges and of every bin
// between them, whatever the count of bins and wherever the peak lies; a NaN bin is passed over.
TEST(SpectrumTables, AColumnTakesTheLargestMagnitudeBetweenItsEdges)
{
    constexpr size_t bins = 64;
    constexpr size_t low = 10; // the column starts a quarter of a bin after bin 10
    // Every run length is tried with the peak at every place in it, so that a first, last or
    // leftover bin that gets skipped shows up.
    for (size_t count = 1; count <= 24; ++count)
        for (size_t peak = 0; peak < count; ++peak)
        {
            SCOPED_TRACE(testing::Message() << count << " bins, the peak at " << peak);
            std::vector<float> magnitudes(bins + 1);
            for (size_t k = 0; k <= bins; ++k)
                magnitudes[k] = 0.1f + 0.01f * static_cast<float>(k % 7);
            // The edges 10.25 and 10.25 + count enclose the bins 11 to 10 + count, and the peak is
            // one of them. Interpolation at an edge mixes in a neighbour near 0.1 and stays below
            // 3, so an exact 3 can only come from the bin itself.
            magnitudes[low + 1 + peak] = 3.0f;
            // Inside the run, away from the edges (an edge interpolated from NaN is NaN).
            const size_t nan = 1 + (peak + 1) % count;
            // Offsets 1 and count are left alone, since the two edges interpolate from those bins
            // and would turn NaN themselves.
            if (nan > 1 && nan < count && nan != peak + 1)
                magnitudes[low + nan] = std::numeric_limits<float>::quiet_NaN();
            const float edges[] = {static_cast<float>(low) + 0.25f, static_cast<float>(low + count) + 0.25f};
            float column = 0.0f;
            // With a factor of 1 the edges are counted in bins. One column needs two edges.
            ReduceBinsToColumns(magnitudes.data(), bins, 1.0f, edges, 1, &column);
            EXPECT_EQ(column, 3.0f);
        }
}
