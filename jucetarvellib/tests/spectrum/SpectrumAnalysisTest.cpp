// The spectrum's intake and analysis over streams written by the test: levels of sines, the
// decay of silence, what happens before a rate and with unusable samples, that a tick
// allocates nothing, and the slots.

#include <atomic>
#include <cstdlib>
#include <new>

#include "StreamTestSupport.h"
#include "rest/widgets/spectrum/Spectrum.h"

using namespace StreamTest;

// Under a sanitizer the allocator is the sanitizer's: the counting new below would be paired
// with its delete, so the counting is left out there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QC_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QC_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef QC_COUNT_ALLOCATIONS
#define QC_COUNT_ALLOCATIONS 1
#endif

namespace
{
// Counts the allocations of this program while switched on.
std::atomic<bool> g_counting{false};
std::atomic<int> g_allocations{0};
} // namespace

#if QC_COUNT_ALLOCATIONS
void* operator new(size_t size)
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size)
{
    return operator new(size);
}
// The library's operator delete frees with free(), which matches the malloc above.
#endif

namespace
{
constexpr float kRate = 48000.0f;

struct Fixture
{
    explicit Fixture(const std::string& attributes, float rate = kRate, int width = 1000)
        : stream(rate)
        , element("<spectrum param=\"1\" " + attributes + "/>")
    {
        parameters.BindStream(1, stream);
        spectrum = Spectrum::Create(element.Node(), "analyser", element.context, &generator);
        spectrum->setBounds(0, 0, width, 200);
        spectrum->UpdateChildrenLayout();
        spectrum->UpdateAfterChildrenLoading();
        spectrum->stopTimer();
    }
    // The dB of the column that holds frequency f.
    float DbAt(float frequency) const
    {
        const auto& edges = spectrum->GetColumnEdges();
        for (size_t c = 0; c + 1 < edges.size(); ++c)
            if (edges[c] <= frequency && frequency < edges[c + 1])
                return spectrum->GetStreams()[0].db[c];
        ADD_FAILURE() << "no column holds " << frequency;
        return 0.0f;
    }
    size_t ColumnOf(float frequency) const
    {
        const auto& edges = spectrum->GetColumnEdges();
        for (size_t c = 0; c + 1 < edges.size(); ++c)
            if (edges[c] <= frequency && frequency < edges[c + 1])
                return c;
        return 0;
    }
    void Feed(const std::vector<float>& samples)
    {
        stream.Write(samples);
        spectrum->PullAndAnalyse();
    }

    Parameters parameters;
    Generator generator{parameters};
    TestStream stream;
    Element element;
    std::unique_ptr<Spectrum> spectrum;
};

const char* const kAxis = "min-frequency=\"20\" max-frequency=\"20000\"";
} // namespace

TEST(SpectrumAnalysis, FullScaleSinesReadZeroDecibels)
{
    Fixture on(kAxis);
    // Exactly on bin 341 of 16384 at 48 kHz: no scalloping.
    const float onBin = 341.0f * kRate / 16384.0f;
    on.Feed(Sine(onBin, kRate, 16384 * 4));
    EXPECT_NEAR(on.DbAt(onBin), 0.0f, 0.1f);

    // 1 kHz falls a third of a bin off: the Hann window's scalloping costs up to 0.63 dB there.
    Fixture off(kAxis);
    off.Feed(Sine(1000.0f, kRate, 16384 * 4));
    EXPECT_NEAR(off.DbAt(1000.0f), 0.0f, 0.7f);
    EXPECT_LT(off.DbAt(4000.0f), -60.0f) << "far from the sine";

    // A half-scale sine reads 6 dB lower.
    Fixture half(kAxis);
    half.Feed(Sine(onBin, kRate, 16384 * 4, 0.5f));
    EXPECT_NEAR(half.DbAt(onBin), -6.02f, 0.1f);
}

TEST(SpectrumAnalysis, SilenceDecaysByOneMinusAlphaPerFrame)
{
    // Frames do not overlap, so that each one is either sine or silence.
    Fixture f(std::string(kAxis) + " overlap-factor=\"1\" time-avg-ms=\"2000\"");
    ASSERT_EQ(f.spectrum->GetHop(), 16384u);
    const float alpha = f.spectrum->GetAlpha();
    EXPECT_NEAR(alpha, 1.0f - std::exp(-2.2f * (16384.0f / kRate * 1000.0f) / 2000.0f), 1e-5f);
    f.Feed(Sine(1000.0f, kRate, 16384 * 3));
    const size_t c = f.ColumnOf(1000.0f);
    const float before = f.spectrum->GetStreams()[0].smoothed[c];
    ASSERT_GT(before, 0.0f);
    f.Feed(std::vector<float>(16384, 0.0f));
    EXPECT_NEAR(f.spectrum->GetStreams()[0].smoothed[c] / before, 1.0f - alpha, 1e-4f);
    // Samples that are no numbers count as silence too.
    std::vector<float> bad(16384, std::numeric_limits<float>::quiet_NaN());
    bad[5] = std::numeric_limits<float>::infinity();
    const float again = f.spectrum->GetStreams()[0].smoothed[c];
    f.Feed(bad);
    EXPECT_NEAR(f.spectrum->GetStreams()[0].smoothed[c] / again, 1.0f - alpha, 1e-4f);
    EXPECT_TRUE(f.spectrum->GetStreams()[0].hasData);
}

TEST(SpectrumAnalysis, ATickAllocatesNothing)
{
    if (!QC_COUNT_ALLOCATIONS)
        GTEST_SKIP() << "the sanitizer owns the allocator";
    Fixture f(kAxis);
    f.Feed(Sine(1000.0f, kRate, 16384)); // warms up what is sized once
    f.stream.Write(Sine(440.0f, kRate, 16384 * 3));
    g_allocations = 0;
    g_counting = true;
    const bool analysed = f.spectrum->PullAndAnalyse();
    g_counting = false;
    EXPECT_TRUE(analysed);
    EXPECT_EQ(g_allocations.load(), 0);
}

TEST(SpectrumAnalysis, NothingIsPulledBeforeARateNorFromAnUnknownStream)
{
    Parameters parameters;
    Generator generator(parameters);
    TestStream silent(0.0f);
    parameters.BindStream(1, silent);
    Element element("<spectrum param=\"1\"/>");
    auto spectrum = Spectrum::Create(element.Node(), "analyser", element.context, &generator);
    spectrum->setBounds(0, 0, 300, 100);
    spectrum->UpdateChildrenLayout();
    spectrum->UpdateAfterChildrenLoading();
    spectrum->stopTimer();
    silent.Write(std::vector<float>(40000, 0.5f));
    EXPECT_FALSE(spectrum->IsReady());
    EXPECT_FALSE(spectrum->PullAndAnalyse());
    EXPECT_EQ(silent.record->fifo.Available(), 40000u) << "left for when a rate comes";

    // A handle that names no live record is no stream.
    parameters.SetHandle(1, 987654321);
    spectrum->GetStreams()[0].record.reset();
    spectrum->UpdateViewFromModel(1);
    EXPECT_EQ(spectrum->GetStreams()[0].record, nullptr);
}

TEST(SpectrumAnalysis, ARateChangeRebuildsTheAnalysis)
{
    Fixture f(std::string(kAxis) + " window-size-follows-sample-rate=\"1\"");
    EXPECT_EQ(f.spectrum->GetWindowLength(), 16384u);
    f.stream.record->sampleRate = 96000.0f;
    f.spectrum->UpdateViewFromModel(1);
    EXPECT_EQ(f.spectrum->GetSampleRate(), 96000.0f);
    EXPECT_EQ(f.spectrum->GetWindowLength(), 32768u);
    EXPECT_EQ(f.spectrum->GetStreams()[0].frame.size(), 32768u);
    const float onBin = 682.0f * 96000.0f / 32768.0f;
    f.Feed(Sine(onBin, 96000.0f, 32768 * 3));
    EXPECT_NEAR(f.DbAt(onBin), 0.0f, 0.1f);
}

TEST(SpectrumAnalysis, SlotsTakeStreamNumbersFromOneAndIgnoreOthers)
{
    Parameters parameters;
    Generator generator(parameters);
    TestStream a(kRate);
    TestStream b(kRate);
    parameters.BindStream(1, a);
    parameters.BindStream(2, b);
    Element element(R"(<spectrum param="1" spectrum-color-2="#FF00FF00">
        <multiple_params param="1"/><multiple_params param="2"/></spectrum>)");
    auto spectrum = Spectrum::Create(element.Node(), "analyser", element.context, &generator);
    ASSERT_EQ(spectrum->GetStreams().size(), 2u);
    EXPECT_EQ(spectrum->GetStreams()[1].colour, juce::Colour(0xFF00FF00u));
    EXPECT_EQ(spectrum->GetStreams()[0].colour, juce::Colour(0xFFFFE4C4u));

    spectrum->SetSpectrumColourForIndex("FF123456", 2);
    EXPECT_EQ(spectrum->GetStreams()[1].colour, juce::Colour(0xFF123456u));
    for (const int outside : {0, 3, -1})
    {
        spectrum->SetSpectrumColourForIndex("FF000000", outside);
        spectrum->DisplaySpectrum(outside, 0);
    }
    EXPECT_EQ(spectrum->GetStreams()[1].colour, juce::Colour(0xFF123456u));
    EXPECT_TRUE(spectrum->GetStreams()[0].display);

    // Colour texts are AARRGGBB in hexadecimal; what cannot be read is transparent white.
    const std::pair<const char*, uint32_t> texts[] = {{"not a colour", 0x00FFFFFFu},
                                                      {" 0xFF00FF00", 0xFF00FF00u},
                                                      {"80123456;", 0x80123456u},
                                                      {"1FFFFFFFF", 0x00FFFFFFu},
                                                      {"0x", 0x00FFFFFFu}};
    for (const auto& [text, argb] : texts)
    {
        spectrum->SetSpectrumColour(text);
        EXPECT_EQ(spectrum->GetStreams()[0].colour, juce::Colour(argb)) << text;
    }

    // Showing a hidden stream again restarts its average.
    spectrum->setBounds(0, 0, 50, 50);
    spectrum->UpdateChildrenLayout();
    spectrum->DisplaySpectrum(2, 0);
    spectrum->GetStreams()[1].smoothed.assign(50, 0.3f);
    spectrum->DisplaySpectrum(2, 1);
    EXPECT_EQ(spectrum->GetStreams()[1].smoothed[10], 0.0f);

    // A range of no dB has no scale: no curve rather than a division by 0.
    spectrum->SetDbScale(-40, -40);
    EXPECT_FALSE(spectrum->BuildCurve(0));
    spectrum->SetDbScale(-100, 0);
    EXPECT_TRUE(spectrum->BuildCurve(0));
}

#undef QC_COUNT_ALLOCATIONS
