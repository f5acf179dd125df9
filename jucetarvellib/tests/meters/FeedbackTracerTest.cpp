// The feedback tracer: sample intake into its compressed history, trimming, repaint decisions,
// its slots and attributes, the trace geometry and the painted grid and graduations.

#include <cstring>
#include <numeric>

#include "MeterTestSupport.h"
#include "rest/widgets/displays/FeedbackTracer.h"

using namespace MeterTest;

namespace
{
// A parameter whose value is a block of bytes.
class DataController : public SliderTest::FakeSliderController
{
public:
    // Keeps a reference to the text, not a copy, so new data is visible without creating a new
    // controller. The string has to outlive the controller.
    DataController(FakeRegistry& registry, int32_t id, IViewControlled* view, const std::string& data)
        : FakeSliderController(registry, id, view)
        , m_data(data)
    {
    }
    // The view carries the string's length, so zero bytes inside the block do not end it.
    std::string_view GetTextValue() const override { return m_data; }
    int32_t GetMaxTextLength() const override { return 1 << 20; }

private:
    const std::string& m_data;
};

class DataGenerator : public IParameterControllerGenerator
{
public:
    explicit DataGenerator(FakeRegistry& registry)
        : m_registry(registry)
    {
    }
    IParameterController* CreateParameterController(int32_t id, SmartComponent*, IViewControlled* view) override
    {
        // Passes the generator's own data member, so controllers made by one generator read the
        // same block, and assigning to data changes what they return.
        return new DataController(m_registry, id, view, data);
    }
    void ReleaseParameterController(IParameterController*, int32_t) override {}
    std::string data;

private:
    FakeRegistry& m_registry;
};

struct Scene
{
    explicit Scene(const std::string& element = R"(<feedbacktracer param="1"/>)")
        : fixture(element)
        , generator(fixture.registry)
    {
        // The context now holds the address of this Scene's generator. A copied or moved Scene
        // would still point to the old one, so a Scene has to stay where it was created.
        fixture.context.parameterControllerGenerator = &generator;
    }
    std::unique_ptr<FeedbackTracer> Make(uint64_t historySize = 100)
    {
        auto tracer = FeedbackTracer::Create(*fixture.node, "trace", fixture.context, &generator);
        // Replaces the size that Create took from the attribute or the data block, which is why
        // the test of those sources calls Create directly.
        tracer->SetHistorySize(historySize);
        tracer->setBounds(0, 0, 200, 100);
        return tracer;
    }
    void Feed(const std::vector<float>& samples)
    {
        // Copies the floats as raw bytes, then notifies parameter 1, the id named by the element's
        // param attribute. The tracer takes the samples in during Notify, so tests can check the
        // history right after Feed.
        generator.data.assign(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(float));
        fixture.registry.Notify(1);
    }
    // Declared before the generator, which is built from this fixture's registry.
    Fixture fixture;
    DataGenerator generator;
};

// A vertex's length is its distance in samples from the vertex before it, so the sum is the number
// of samples the history covers. The tests compare it with GetSampleCount to see that merging and
// trimming lose nothing.
float LengthSum(const FeedbackTracer& tracer)
{
    float sum = 0.0f;
    for (const auto& v : tracer.GetHistory())
        sum += v.length;
    return sum;
}

std::vector<float> Ramp(size_t n, float from, float step)
{
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = from + step * static_cast<float>(i);
    return out;
}

// Sig has to be the exact signature the slot was stored with, such as void(const std::string&) for
// the colour, because any_cast throws on any other type. The function returns void because
// ASSERT_TRUE needs that; a failed lookup leaves only this helper, not the calling test.
template <class Sig, class... Args>
void CallSlot(SmartComponent& c, const std::string& name, Args&&... args)
{
    SignalSlotEntry entry;
    ASSERT_TRUE(c.GetSlot(name, entry)) << name;
    boost::any_cast<std::function<Sig>>(entry.value)(std::forward<Args>(args)...);
}
} // namespace

TEST(FeedbackTracerTest, FirstBlockStartsTheHistoryAndTheTraceRightOfTheLeftEdge)
{
    Scene scene;
    auto tracer = scene.Make(100);
    const std::vector<float> samples = Ramp(10, 0.2f, 0.03f);
    scene.Feed(samples);
    const auto& history = tracer->GetHistory();
    ASSERT_GE(history.size(), 2u);
    // The first sample makes two vertices of the same value, one of length 0 and one of length 1,
    // so that even a single sample spans a segment. The other nine samples bring the sum to 10.
    EXPECT_EQ(history[0].length, 0.0f);
    EXPECT_EQ(history[0].value, 0.2f);
    EXPECT_EQ(history[1].length, 1.0f);
    EXPECT_EQ(history[1].value, 0.2f);
    EXPECT_EQ(LengthSum(*tracer), 10.0f);
    EXPECT_EQ(tracer->GetSampleCount(), 10u);
    EXPECT_EQ(history.back().value, samples.back());
    const auto points = tracer->ComputeTracePoints(200.0f, 100.0f);
    ASSERT_FALSE(points.empty());
    // A history of 100 samples over 200 pixels gives 2 pixels a sample, so ten samples start at
    // 200 - 10 * 2 = 180.
    EXPECT_FLOAT_EQ(points.front().x, 180.0f);
    EXPECT_FLOAT_EQ(points.back().x, 200.0f) << "the newest sample sits at the right edge";
}

TEST(FeedbackTracerTest, SteadyRunsMakeSegmentsOfAtMostEightSamples)
{
    Scene scene;
    auto tracer = scene.Make(100);
    scene.Feed(Ramp(20, 0.0f, 0.01f));
    scene.Feed(std::vector<float>(20, 0.4f));
    float longest = 0.0f;
    for (const auto& v : tracer->GetHistory())
        longest = std::max(longest, v.length);
    // Samples on one line are merged into a longer segment, but a segment ends after eight. The
    // flat run of 20 therefore needs at least three segments, while all 40 samples still fit in 12
    // vertices.
    EXPECT_EQ(longest, 8.0f);
    EXPECT_EQ(LengthSum(*tracer), 40.0f);
    EXPECT_LE(tracer->GetHistory().size(), 12u) << "runs share vertices";
}

TEST(FeedbackTracerTest, BytesMapToTheUnitRangeAndOddFloatBlocksUseWholeFloatsOnly)
{
    Scene bytes(R"(<feedbacktracer param="1" feedback-data-type="byte"/>)");
    auto tracer = bytes.Make(100);
    // The explicit length matters: built from the pointer alone, the string would end at its
    // leading zero byte. Byte 0 maps to 0 and byte 255 to 1.
    bytes.generator.data = std::string("\x00\xff", 2);
    bytes.fixture.registry.Notify(1);
    ASSERT_EQ(tracer->GetSampleCount(), 2u);
    EXPECT_NEAR(tracer->GetHistory().front().value, 0.0f, 1e-6f);
    EXPECT_NEAR(tracer->GetHistory().back().value, 1.0f, 1e-6f);

    Scene floats;
    auto other = floats.Make(100);
    const float two[] = {0.25f, 0.5f};
    floats.generator.data.assign(reinterpret_cast<const char*>(two), sizeof(two));
    // Makes the block 9 bytes long: two whole floats and one byte over, which is dropped and not
    // read as part of a third sample.
    floats.generator.data += '\x7f';
    floats.fixture.registry.Notify(1);
    EXPECT_EQ(other->GetSampleCount(), 2u);
    EXPECT_EQ(other->GetHistory().back().value, 0.5f);
}

TEST(FeedbackTracerTest, AFullHistoryTrimsItsFrontAndInterpolatesTheCut)
{
    Scene scene;
    auto tracer = scene.Make(8);
    scene.Feed(Ramp(8, 0.0f, 0.1f)); // {0,0} {1,0} {7,0.7}
    // Ten samples in a history of eight cut two from the front. The first is the segment of length
    // 1; the second reaches one seventh into the segment from 0 to 0.7, so the new first vertex
    // gets 0.1. The new samples continue the same slope and join that segment, which leaves two
    // vertices.
    scene.Feed({0.8f, 0.9f});
    const auto& history = tracer->GetHistory();
    EXPECT_EQ(tracer->GetSampleCount(), 8u);
    EXPECT_EQ(LengthSum(*tracer), 8.0f);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].length, 0.0f);
    EXPECT_NEAR(history[0].value, 0.1f, 1e-5f) << "the cut lies on the first segment";
    EXPECT_NEAR(history[1].value, 0.9f, 1e-5f);
}

TEST(FeedbackTracerTest, ABlockLongerThanTheHistoryKeepsItsNewestSamples)
{
    Scene scene;
    auto tracer = scene.Make(8);
    scene.Feed({0.9f, 0.9f, 0.9f});
    scene.Feed(Ramp(20, 0.0f, 0.05f));
    EXPECT_EQ(tracer->GetSampleCount(), 8u);
    EXPECT_EQ(LengthSum(*tracer), 8.0f);
    // Of the twenty samples the last eight remain, indices 12 to 19, so the oldest is 12 * 0.05 =
    // 0.6. Nothing is left of the three earlier samples at 0.9.
    EXPECT_NEAR(tracer->GetHistory().front().value, 0.6f, 1e-5f);
    const auto points = tracer->ComputeTracePoints(200.0f, 100.0f);
    EXPECT_FLOAT_EQ(points.back().x, 200.0f) << "nothing lies beyond the right edge";
}

TEST(FeedbackTracerTest, NoHistorySizeTakesNoSamplesAndDrawsNoTrace)
{
    Scene scene;
    auto tracer = scene.Make(0);
    scene.Feed({0.1f, 0.2f});
    EXPECT_TRUE(tracer->GetHistory().empty());
    EXPECT_TRUE(tracer->ComputeTracePoints(200.0f, 100.0f).empty());
}

TEST(FeedbackTracerTest, AFullFlatHistoryAtTheSameValueAsksForNoFrame)
{
    Scene scene;
    auto tracer = scene.Make(16);
    scene.Feed(std::vector<float>(16, 0.5f));
    const int afterFirst = tracer->GetTraceRequestCount();
    EXPECT_GT(afterFirst, 0);
    // The history is full and flat, so pushing in 16 equal samples leaves the same picture and
    // needs no frame. A history only partly filled would show a longer trace instead.
    scene.Feed(std::vector<float>(16, 0.5f));
    EXPECT_EQ(tracer->GetTraceRequestCount(), afterFirst);
    scene.Feed(std::vector<float>(16, 0.6f));
    EXPECT_GT(tracer->GetTraceRequestCount(), afterFirst);
}

TEST(FeedbackTracerTest, ShowFeedbackClearsAndStopsTheIntakeUntilShownAgain)
{
    Scene scene;
    auto tracer = scene.Make(100);
    scene.Feed({0.1f, 0.2f});
    CallSlot<void(int)>(*tracer, "ShowFeedback", 1);
    EXPECT_EQ(tracer->GetSampleCount(), 2u) << "showing while shown changes nothing";
    CallSlot<void(int)>(*tracer, "ShowFeedback", 0);
    EXPECT_EQ(tracer->GetSampleCount(), 0u);
    EXPECT_TRUE(tracer->GetHistory().empty());
    scene.Feed({0.3f});
    EXPECT_TRUE(tracer->GetHistory().empty());
    CallSlot<void(int)>(*tracer, "ShowFeedback", 1);
    scene.Feed({0.3f});
    // One sample, not two: the 0.3 fed while hidden was dropped, not kept for later.
    EXPECT_EQ(tracer->GetSampleCount(), 1u);
}

TEST(FeedbackTracerTest, SlotsSetColourAndPolarity)
{
    Scene scene;
    auto tracer = scene.Make(100);
    // A colour needs exactly eight hex digits, alpha first. A name, nine digits, an empty text or
    // a sign gives transparent white; the colour set before is not kept.
    const std::pair<std::string, uint32_t> colours[] = {{"FF00FF00", 0xFF00FF00u}, {"80123456", 0x80123456u},
                                                        {"green", 0x00FFFFFFu},    {"1FF00FF00", 0x00FFFFFFu},
                                                        {"", 0x00FFFFFFu},         {"-1", 0x00FFFFFFu}};
    for (const auto& [text, argb] : colours)
    {
        CallSlot<void(const std::string&)>(*tracer, "SetFeedbackColor", text);
        EXPECT_EQ(tracer->feedbackColour.getARGB(), argb) << text;
    }
    // Both slots write the same flag: SetBipolar with a non-zero value sets it and SetUnipolar
    // clears it.
    CallSlot<void(int)>(*tracer, "SetBipolar", 2);
    EXPECT_TRUE(tracer->bipolar);
    CallSlot<void(int)>(*tracer, "SetUnipolar", 1);
    EXPECT_FALSE(tracer->bipolar);
}

TEST(FeedbackTracerTest, AttributesAreReadAndAnUnknownDataTypeIsRefused)
{
    Scene scene(R"(<feedbacktracer param="1" feedback-color="#FF00FF00" graduation-color="#FF0000FF"
        horizontal-grid="32" vertical-grid="4" bipolar="1" line-thickness="2"
        line-thickness-relative-to-width="0" feedback-history-size="48"/>)");
    auto tracer = FeedbackTracer::Create(*scene.fixture.node, "trace", scene.fixture.context, &scene.generator);
    EXPECT_EQ(tracer->feedbackColour.getARGB(), 0xFF00FF00u);
    EXPECT_EQ(tracer->gridColour.getARGB(), 0xFF0000FFu) << "the grid takes the graduation colour";
    EXPECT_EQ(tracer->horizontalGrid, 32u);
    EXPECT_EQ(tracer->verticalGrid, 4u);
    EXPECT_TRUE(tracer->bipolar);
    EXPECT_FALSE(tracer->thicknessRelativeToWidth);
    EXPECT_EQ(tracer->GetHistorySize(), 48u);

    Scene fromData;
    // Filled before Create, which reads the block to find a size when the element gives none. The
    // size counts bytes even for float data: 24, not 24 / 4 = 6.
    fromData.generator.data = std::string(24, '\0');
    auto sized = FeedbackTracer::Create(*fromData.fixture.node, "trace", fromData.fixture.context, &fromData.generator);
    EXPECT_EQ(sized->GetHistorySize(), 24u) << "the data block's size in bytes";

    // Type names are case-sensitive, so "Float" is refused, and the message starts with the
    // tracer's name.
    Scene bad(R"(<feedbacktracer param="1" feedback-data-type="Float"/>)");
    EXPECT_EQ(
        SliderErrorOf([&] { FeedbackTracer::Create(*bad.fixture.node, "trace", bad.fixture.context, &bad.generator); }),
        "trace: feedback-data-type unknown: Float");
}

TEST(FeedbackTracerTest, GridLinesOfThirtyTwoDivisionsFadeBetweenBeats)
{
    const juce::Colour grid(0xC8FFFFFFu); // alpha 200
    const std::pair<uint64_t, int> alphas[] = {{0, 200}, {8, 200}, {4, 135}, {12, 135}, {1, 70}, {6, 70}};
    for (const auto& [i, alpha] : alphas)
        EXPECT_EQ(FeedbackTracer::GridLineColour(grid, 32, i).getAlpha(), alpha) << i;
    EXPECT_EQ(FeedbackTracer::GridLineColour(grid, 12, 3).getAlpha(), 200);
    EXPECT_EQ(FeedbackTracer::GridLineColour(grid, 12, 4).getAlpha(), 70);
    EXPECT_EQ(FeedbackTracer::GridLineColour(grid, 11, 5).getAlpha(), 200);
    EXPECT_EQ(FeedbackTracer::GridLineColour(grid, 20, 16).getAlpha(), 200);
}

TEST(FeedbackTracerTest, GraduationsNeedTheirColourAndTheBaselineFallsBackToIt)
{
    // W 200, H 100, J = 4: unipolar graduation at p = 0.75 is at y = round(4 + 0.5 * 92 - 1) = 49,
    // the baseline at round(4 + 92 - 1) = 95, both 2 pixels high.
    Scene plain(R"(<feedbacktracer param="1" line-thickness="4" center-color="#FF00FF00"/>)");
    auto tracer = plain.Make(100);
    tracer->UpdateAfterChildrenLoading();
    const juce::Image none = Paint(*tracer);
    EXPECT_EQ(none.getPixelAt(100, 50).getARGB(), 0xFF000000u) << "no graduation colour, no graduations";
    EXPECT_EQ(none.getPixelAt(100, 96).getARGB(), 0xFF00FF00u) << "the baseline in the centre colour";

    Scene marked(R"(<feedbacktracer param="1" line-thickness="4" graduation-color="#FF0000FF"/>)");
    auto other = marked.Make(100);
    // The grid takes the graduation colour when it has none of its own. Making it transparent
    // ensures that the blue pixels checked below come from the graduations and the baseline, not
    // from a grid line.
    other->gridColour = juce::Colour(0x00FFFFFFu);
    other->UpdateAfterChildrenLoading();
    const juce::Image with = Paint(*other);
    EXPECT_EQ(with.getPixelAt(100, 50).getARGB(), 0xFF0000FFu);
    EXPECT_EQ(with.getPixelAt(100, 96).getARGB(), 0xFF0000FFu) << "no centre colour: the graduation colour";
    EXPECT_EQ(with.getPixelAt(100, 30).getARGB(), 0xFF000000u);
}

TEST(FeedbackTracerTest, AWideGridPaintsAndReturns)
{
    // 300 lines on 200 pixels lie less than a pixel apart, and 300 is more than an 8-bit counter
    // can hold: a loop counting lines in one would never end.
    Scene scene(R"(<feedbacktracer param="1" horizontal-grid="300" vertical-grid="0" grid-color="#FFFFFFFF"/>)");
    auto tracer = scene.Make(100);
    const juce::Image image = Paint(*tracer);
    EXPECT_EQ(image.getPixelAt(1, 50).getARGB(), 0xFFFFFFFFu) << "the first vertical line";
}
