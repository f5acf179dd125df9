// Level meters: the PPM curve, the ballistics of both meter families, their drawing probed
// at pixels, and the clip light and the peak display.
#include "MeterTestSupport.h"

#include <chrono>
#include <filesystem>
#include <fstream>

#include "WaitUntil.h"

#include "core/widgets/meters/ImageVuMeter.h"
#include "core/widgets/meters/SoftVuMeter.h"
#include "core/widgets/meters/VuMeter.h"
#include "core/widgets/meters/VuMeterClip.h"

namespace MeterTest
{

namespace
{
// Builds a meter on parameter 1, attributes first and size second. It keeps a pointer to the
// fixture's generator, so declare the fixture before the meter: locals are destroyed in reverse
// order.
template <class Meter>
std::unique_ptr<Meter> MakeMeter(Fixture& f, int w = 10, int h = 100)
{
    auto meter = std::make_unique<Meter>("meter", &f.generator, 1);
    meter->ReadMeterAttributes(*f.node, f.context);
    meter->setBounds(0, 0, w, h);
    meter->setVisible(true); // a hidden meter rests
    meter->UpdateAfterChildrenLoading();
    return meter;
}

// The value must be stored before the notification, which carries just the id: a listener has to
// find the new value in the registry.
void SetLevel(Fixture& f, float value, int32_t id = 1)
{
    f.registry.At(id).value = value;
    f.registry.Notify(id);
}

// Counts the repaints asked of the component it is set on.
struct RepaintCount final : juce::CachedComponentImage
{
    // Points at the test's own counter, so the test can set it back to zero between two phases.
    int* count;
    explicit RepaintCount(int* c)
        : count(c)
    {
    }
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++*count;
        // True tells JUCE to carry the repaint on as usual, so counting does not swallow it.
        return true;
    }
    bool invalidate(const juce::Rectangle<int>&) override
    {
        ++*count;
        return true;
    }
    void releaseResources() override {}
};

// How many threads of this process carry the name.
int ThreadsNamed(const std::string& name)
{
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::string comm;
        // A thread may end between the listing and this read. The stream then fails to open, comm
        // stays empty and the thread is not counted.
        std::getline(std::ifstream(task.path() / "comm"), comm);
        count += comm == name ? 1 : 0;
    }
    return count;
}
} // namespace

TEST(PpmCurve, MapsDecibelsToPositions)
{
    // Points of the curve, as decibels and position. The steps are uneven: from -20 to -30 dB the
    // position drops by 0.2, from -50 to -60 dB by just 0.025.
    const std::pair<float, float> table[] = {{-20.f, 0.5f},  {-30.f, 0.3f}, {-40.f, 0.15f}, {-50.f, 0.075f},
                                             {-60.f, 0.05f}, {-70.f, 0.0f}, {0.f, 1.0f}};
    // Decibels become an amplitude first, as the curve takes a linear level: -20 dB is 10^(-1) =
    // 0.1, which lands at 0.5.
    for (const auto& [db, position] : table)
        EXPECT_NEAR(ToPpmPosition(std::pow(10.0f, db / 20.0f)), position, 1e-5f) << db << " dB";
    EXPECT_EQ(ToPpmPosition(0.0f), 0.0f);
    EXPECT_EQ(ToPpmPosition(-1.0f), 0.0f);
    // NaN fails every ordered comparison, so it needs a defined result of its own; otherwise it
    // would travel on into the drawing.
    EXPECT_EQ(ToPpmPosition(std::nanf("")), 0.0f);
    // The curve does not clamp at the top: a level over full scale gives a position over 1, and
    // limiting it is left to the caller.
    EXPECT_GT(ToPpmPosition(2.0f), 1.0f);
}

TEST(PpmCurve, TickCountsStayInsideTheIntRange)
{
    // A tick lasts 40 ms and part of a tick is dropped: 400 / 40 = 10, while 39 ms gives 0.
    EXPECT_EQ(MillisecondsToTicks(400.0), 10);
    EXPECT_EQ(MillisecondsToTicks(39.0), 0);
    // Converting a double outside the int range is undefined in C++, so the count has to saturate
    // before the cast. NaN has no nearest end and becomes 0.
    EXPECT_EQ(MillisecondsToTicks(1e300), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(MillisecondsToTicks(-1e300), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(MillisecondsToTicks(std::nan("")), 0);
}

// The tests step the meters themselves: a tick is IVuMeter::TickClock.
TEST(SoftVuMeterTest, FullBarEmptiesInTenStepsAndRisesAtOnce)
{
    // 400 ms are ten ticks, so each tick takes a tenth of the full scale off the bar. With the
    // "param" mapping the value is the position itself, without the PPM curve.
    Fixture f(R"(<softvumeter release-time="400" vu-mapping="param"/>)");
    auto meter = MakeMeter<SoftVuMeter>(f);
    EXPECT_EQ(meter->releaseTicks, 10);
    EXPECT_FALSE(meter->showPeak);
    // A meter joins the clock with its first level, not when it is built.
    EXPECT_FALSE(meter->IsOnClock());
    SetLevel(f, 1.0f);
    EXPECT_FLOAT_EQ(meter->level, 1.0f) << "the first level shows at once";
    EXPECT_TRUE(meter->IsOnClock());
    SetLevel(f, 0.0f);
    EXPECT_FLOAT_EQ(meter->level, 1.0f) << "a meter on the clock takes a new level at its tick";
    for (int tick = 1; tick <= 9; ++tick)
    {
        IVuMeter::TickClock();
        EXPECT_NEAR(meter->level, 1.0f - 0.1f * static_cast<float>(tick), 1e-5f) << tick;
    }
    IVuMeter::TickClock();
    // Compared with a tolerance because ten subtractions of 0.1 in float need not end exactly at
    // zero.
    EXPECT_NEAR(meter->level, 0.0f, 1e-5f);
    // A rise skips the release steps: one tick takes the bar from 0 to 0.7.
    SetLevel(f, 0.7f);
    IVuMeter::TickClock();
    EXPECT_FLOAT_EQ(meter->level, 0.7f);
}

TEST(SoftVuMeterTest, PeakHoldsThenFallsNeverBelowTheTarget)
{
    // In ticks: the peak holds for 120 / 40 = 3 and then falls by 1/10 at each. A release time of
    // 0 leaves the bar itself without a gradual fall.
    Fixture f(R"(<softvumeter release-time="0" peak-hold-time="120" peak-release-time="400"
                  peak-cursor-size="2" vu-mapping="param"/>)");
    auto meter = MakeMeter<SoftVuMeter>(f);
    ASSERT_TRUE(meter->showPeak);
    // The marker size is kept as a share of the meter's length: 2 px of 100 px.
    EXPECT_FLOAT_EQ(meter->peakCursorRatio, 0.02f);
    SetLevel(f, 0.8f);
    EXPECT_FLOAT_EQ(meter->peak, 0.8f);
    SetLevel(f, 0.55f);
    for (int tick = 0; tick < 3; ++tick)
    {
        IVuMeter::TickClock();
        EXPECT_FLOAT_EQ(meter->peak, 0.8f) << "hold " << tick;
    }
    IVuMeter::TickClock();
    EXPECT_NEAR(meter->peak, 0.7f, 1e-5f);
    IVuMeter::TickClock();
    EXPECT_NEAR(meter->peak, 0.6f, 1e-5f);
    // A full step would go from 0.6 to 0.5, below the bar at 0.55, so the peak stops on the bar.
    IVuMeter::TickClock();
    EXPECT_NEAR(meter->peak, 0.55f, 1e-5f);
}

TEST(SoftVuMeterTest, InfinitePeakStaysUntilReached)
{
    Fixture f(R"(<softvumeter release-time="400" peak-cursor-size="2" infinite-peak="1" vu-mapping="param"/>)");
    auto meter = MakeMeter<SoftVuMeter>(f);
    SetLevel(f, 0.9f);
    SetLevel(f, 0.1f);
    // Far more ticks than needed: the bar goes from 0.9 to 0.1 in eight steps of 0.1, so the peak
    // has many ticks left in which it could wrongly fall.
    for (int tick = 0; tick < 40; ++tick)
        IVuMeter::TickClock();
    EXPECT_FLOAT_EQ(meter->peak, 0.9f);
    EXPECT_NEAR(meter->level, 0.1f, 1e-5f);
}

// The clock ticks only while some meter on it moves: a fall, a peak that holds or falls.
// Silence after silence wakes nothing; a new level wakes it, and a peak kept for good rests.
TEST(SoftVuMeterTest, TheClockRestsWhileEveryMeterRestsAndWakesForANewLevel)
{
    // In ticks: the bar falls by a third at each, the peak holds for two and then falls by a third
    // too. From 0.9 the bar is empty at the third tick, the peak at the fifth.
    Fixture f(R"(<softvumeter release-time="120" peak-hold-time="80" peak-release-time="120"
                  peak-cursor-size="2" vu-mapping="param"/>)");
    auto meter = MakeMeter<SoftVuMeter>(f);
    SetLevel(f, 0.9f);
    SetLevel(f, 0.0f);
    ASSERT_TRUE(IVuMeter::ClockRuns());
    int ticks = 0;
    // The limit of 20 turns a clock that does not come to rest into a failed check instead of an
    // endless loop.
    while (IVuMeter::ClockRuns() && ticks < 20)
    {
        IVuMeter::TickClock();
        ++ticks;
    }
    EXPECT_EQ(ticks, 5) << "the peak holds two ticks and falls in three, the level falls meanwhile";
    EXPECT_FLOAT_EQ(meter->level, 0.0f);
    EXPECT_FLOAT_EQ(meter->peak, 0.0f);
    EXPECT_TRUE(meter->IsOnClock()) << "a resting meter stays on the clock";

    SetLevel(f, 0.0f);
    EXPECT_FALSE(IVuMeter::ClockRuns()) << "the same level again";
    SetLevel(f, 0.5f);
    EXPECT_TRUE(IVuMeter::ClockRuns());
    // One tick suffices for a rise: the peak then lies on the bar, so there is nothing to hold or
    // let fall.
    IVuMeter::TickClock();
    EXPECT_FLOAT_EQ(meter->level, 0.5f);
    EXPECT_FALSE(IVuMeter::ClockRuns()) << "a rise is drawn in one tick";

    // The first meter is still alive and at rest, so the check at the end also asks that it does
    // not keep the clock running.
    Fixture kept(R"(<softvumeter release-time="0" peak-cursor-size="2" infinite-peak="1" vu-mapping="param"/>)");
    auto held = std::make_unique<SoftVuMeter>("held", &kept.generator, 1);
    held->ReadMeterAttributes(*kept.node, kept.context);
    held->setBounds(0, 0, 10, 100);
    held->UpdateAfterChildrenLoading();
    SetLevel(kept, 0.8f);
    SetLevel(kept, 0.2f);
    IVuMeter::TickClock();
    EXPECT_FLOAT_EQ(held->peak, 0.8f);
    EXPECT_FALSE(IVuMeter::ClockRuns()) << "a peak kept for good does not move";
}

// One clock for every meter: they step in the same tick, a meter without a fall or a peak
// never joins it, and it stops with the last meter on it, its thread too (which would
// otherwise outlive JUCE's message manager, which it posts to).
TEST(SoftVuMeterTest, MetersShareOneClockThatStopsWithTheLast)
{
    // 120 ms are three ticks, so each takes a third of the scale off the bar: 0.9, then about
    // 0.567, then about 0.233.
    Fixture f(R"(<softvumeter release-time="120" vu-mapping="param"/>)");
    auto slow = MakeMeter<SoftVuMeter>(f);
    // Built by hand because MakeMeter binds to parameter 1; on parameter 2 this meter gets its
    // levels separately.
    auto other = std::make_unique<SoftVuMeter>("other", &f.generator, 2);
    other->ReadMeterAttributes(*f.node, f.context);
    other->setBounds(0, 0, 10, 100);
    other->setVisible(true);
    Fixture plain(R"(<softvumeter release-time="0" vu-mapping="param"/>)");
    auto instant = MakeMeter<SoftVuMeter>(plain);
    EXPECT_FALSE(IVuMeter::ClockRuns());
    // With neither a release time nor a peak, the level is applied inside the notification itself,
    // without waiting for a tick.
    SetLevel(plain, 0.4f);
    EXPECT_FLOAT_EQ(instant->level, 0.4f);
    EXPECT_FALSE(IVuMeter::ClockRuns()) << "a meter without a fall or a peak needs no ticks";
    SetLevel(f, 0.9f);
    SetLevel(f, 0.9f, 2);
    EXPECT_TRUE(IVuMeter::ClockRuns());
    SetLevel(f, 0.0f);
    SetLevel(f, 0.0f, 2);
    IVuMeter::TickClock();
    EXPECT_NEAR(slow->level, 0.9f - 1.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(other->level, slow->level, 1e-6f) << "both step in the same tick";
    other.reset(); // a meter destroyed leaves the clock
    // Ticks once more after the removal: the clock must no longer reach the destroyed meter, and
    // the remaining one must keep its pace.
    IVuMeter::TickClock();
    EXPECT_NEAR(slow->level, 0.9f - 2.0f / 3.0f, 1e-5f);
    EXPECT_TRUE(IVuMeter::ClockRuns());
    // The clock sleeps on the process's shared wait, a thread that names itself once it runs:
    // it has none of its own.
    EXPECT_TRUE(TestSupport::WaitUntil([] { return ThreadsNamed("Shared waits") == 1; }, std::chrono::seconds(30)));
    // The meter without a fall is still alive here, but it is not on the clock and so does not
    // keep it running.
    slow.reset();
    EXPECT_FALSE(IVuMeter::ClockRuns());
    EXPECT_EQ(ThreadsNamed("Shared waits"), 1) << "a thread of the clock's own came or went";
}

TEST(SoftVuMeterTest, InvalidLevelsShowAnEmptyBar)
{
    Fixture f(R"(<softvumeter release-time="0" peak-cursor-size="2" vu-mapping="param"/>)");
    auto meter = MakeMeter<SoftVuMeter>(f);
    // NaN, infinity, a negative level and one far over full scale. The level kept must be finite,
    // as it goes on into the drawing; painting has no check of its own beyond running through.
    for (const float bad : {std::nanf(""), std::numeric_limits<float>::infinity(), -5.0f, 7.0f})
    {
        SetLevel(f, bad);
        EXPECT_TRUE(std::isfinite(meter->level)) << bad;
        Paint(*meter);
    }
}

TEST(SoftVuMeterTest, RepaintsOnlyWhenAPixelChanges)
{
    Fixture f(R"(<softvumeter/>)");
    auto meter = MakeMeter<SoftVuMeter>(f); // 100 px long
    // At 100 px the two levels are 0.4 px apart and fall on the same pixel; the next pair is a
    // whole pixel apart.
    EXPECT_FALSE(meter->NeedsRepaint(0.501f, 0.505f, false));
    EXPECT_TRUE(meter->NeedsRepaint(0.505f, 0.515f, false));
    // 0.004 is less than half a pixel, yet the step to 0 has to be drawn, or a last remnant of the
    // bar could stay on screen.
    EXPECT_TRUE(meter->NeedsRepaint(0.004f, 0.0f, false)); // reaching 0 always repaints
    EXPECT_FALSE(meter->NeedsRepaint(0.0f, 0.0f, false));
}

TEST(SoftVuMeterTest, ZeroLengthMeterHasNoMarkerRatio)
{
    Fixture f(R"(<softvumeter peak-cursor-size="3"/>)");
    // The marker ratio is size over length, so a length of 0 would divide by zero; the ratio is 0
    // instead.
    auto meter = MakeMeter<SoftVuMeter>(f, 10, 0);
    EXPECT_EQ(meter->peakCursorRatio, 0.0f);
}

TEST(SoftVuMeterTest, TwoBandsLeaveGapsAndClippingRecoloursEverySegment)
{
    // On 100 px a position p lies at y = 100 * (1 - p): the bands begin at y = 50 and y = 20, and
    // a level of 0.9 reaches up to y = 10.
    Fixture f(R"(<softvumeter release-time="0" vu-mapping="param" separation-thickness="4">
                   <optionalcolor threshold="0.5" color="#FFFFFF00"/>
                   <optionalcolor threshold="0.8" color="#FFFF8000"/>
                   <optionalclippingcolor threshold="0.95" color="#FFFF0000"/>
                 </softvumeter>)");
    auto meter = MakeMeter<SoftVuMeter>(f);
    meter->GetForeground().SetColour(juce::Colour(0xFF00FF00u));
    SetLevel(f, 0.9f);
    juce::Image image = Paint(*meter);
    // Captures the image by reference, so after the second Paint the same lambda reads the new
    // picture.
    const auto at = [&image](int y) { return image.getPixelAt(5, y).getARGB(); };
    EXPECT_EQ(at(99), 0xFF00FF00u) << "base band reaches the bottom edge";
    EXPECT_EQ(at(60), 0xFF00FF00u);
    EXPECT_EQ(at(40), 0xFFFFFF00u);
    EXPECT_EQ(at(15), 0xFFFF8000u);
    EXPECT_EQ(at(5), 0xFF000000u) << "above the level";
    // The gap between the base band and the first band (at y = 50) shows the background fill,
    // painted transparent here, so the black beneath.
    EXPECT_EQ(at(50), 0xFF000000u);
    // 0.97 passes the clipping threshold of 0.95. The clipping colour then replaces the base
    // colour and both bands, not just the part above the threshold.
    SetLevel(f, 0.97f);
    image = Paint(*meter);
    for (const int y : {90, 40, 15})
        EXPECT_EQ(at(y), 0xFFFF0000u) << y;
}

TEST(SoftVuMeterTest, UnknownMappingIsRejected)
{
    Fixture f(R"(<softvumeter vu-mapping="db"/>)");
    // Built without MakeMeter, which would read the attributes at once and raise the error outside
    // the checked lambda.
    SoftVuMeter meter("m1", &f.generator, 1);
    EXPECT_EQ(SliderErrorOf([&] { meter.ReadMeterAttributes(*f.node, f.context); }),
              "vu-mappingargument for component m1is not a valid vu-meter mapping.");
}

TEST(SoftVuMeterTest, ThresholdSlotsIgnoreIndicesOutsideTheBands)
{
    Fixture f(R"(<softvumeter><optionalcolor threshold="-20" color="red"/></softvumeter>)");
    auto meter = MakeMeter<SoftVuMeter>(f);
    // Without a "param" mapping the threshold is given in decibels and stored as a position on the
    // PPM curve: -20 dB becomes 0.5.
    EXPECT_NEAR(meter->colourBands.at(0).threshold, 0.5f, 1e-5f);
    SignalSlotEntry slot;
    ASSERT_TRUE(meter->GetSlot("SetOptionalColorThresholdDB", slot));
    // any_cast needs the exact type the slot was stored with; another signature, even a
    // convertible one, throws.
    auto call = boost::any_cast<std::function<void(double, int)>>(slot.value);
    call(-40.0, 0);
    EXPECT_NEAR(meter->colourBands[0].threshold, 0.15f, 1e-5f);
    // With one band the valid index is 0. One past the end and a negative index must neither write
    // nor add a band.
    call(-40.0, 1);
    call(-40.0, -1);
    EXPECT_EQ(meter->colourBands.size(), 1u);
}

TEST(VuMeterTest, GoesBackToZeroInSteps)
{
    Fixture f(R"(<vumeter param="1" time-to-zero="400" use-param-mapping="1"/>)");
    std::unique_ptr<VuMeter> meter(VuMeter::Create("vu", *f.node, f.context, &f.generator));
    // The meter's own timer is stopped so that the steps come from the direct calls below and not
    // from elapsed time.
    meter->stopTimer();
    SetLevel(f, 1.0f);
    EXPECT_NEAR(meter->level, 0.9f, 1e-5f) << "the same update removes one step";
    // Stored without a notification, so that the timer callbacks alone move the bar. An update can
    // take off a step itself, as the check above shows, and the count would then be off by one.
    f.registry.At(1).value = 0.0f;
    for (int tick = 1; tick <= 9; ++tick)
    {
        meter->timerCallback();
        EXPECT_NEAR(meter->level, 0.9f - 0.1f * static_cast<float>(tick), 1e-5f) << tick;
    }
    // Nine steps of 0.1 bring 0.9 down to about 0. One more lands on exactly 0 and ends the decay,
    // which a negative countdown marks.
    meter->timerCallback();
    EXPECT_EQ(meter->level, 0.0f);
    EXPECT_LT(meter->decayCountdown, 0) << "idle";
}

TEST(VuMeterTest, PeakHoldsThenGlidesToTheBar)
{
    Fixture f(R"(<vumeter param="1" show-peak="1" time-show-peak="400" use-param-mapping="1"/>)");
    std::unique_ptr<VuMeter> meter(VuMeter::Create("vu", *f.node, f.context, &f.generator));
    meter->stopTimer();
    SetLevel(f, 1.0f);
    const float top = meter->peak;
    EXPECT_NEAR(top, 1.0f, 1e-5f);
    // 400 ms are ten ticks of holding, and the peak must not move in any of them.
    for (int tick = 0; tick < 10; ++tick)
    {
        meter->timerCallback();
        EXPECT_FLOAT_EQ(meter->peak, top) << tick;
    }
    for (int tick = 0; tick < 12; ++tick)
        meter->timerCallback();
    // The glide has no exact end value here: the peak just must not stand above the bar, with a
    // little room for float steps.
    EXPECT_LE(meter->peak, meter->level + 1e-4f);
}

TEST(VuMeterTest, WithoutImageFillsTheBarAndDrawsTheEdge)
{
    // Without the fall back to zero the level stays at exactly 0.5, so the tip is at y = 50 and a
    // 2 px edge covers y = 50 and 51.
    Fixture f(R"(<vumeter param="1" go-back-to-zero="0" use-param-mapping="1" edge-color="#FFFFFFFF" edge-size="2"/>)");
    std::unique_ptr<VuMeter> meter(VuMeter::Create("vu", *f.node, f.context, &f.generator));
    meter->stopTimer();
    meter->GetBackground().SetColour(juce::Colour(0xFF0000FFu));
    meter->setBounds(0, 0, 10, 100);
    SetLevel(f, 0.5f);
    const juce::Image image = Paint(*meter);
    // Without an image the bar is filled with the background colour, while the part above the tip
    // stays unpainted and shows the black beneath.
    EXPECT_EQ(image.getPixelAt(5, 99).getARGB(), 0xFF0000FFu);
    EXPECT_EQ(image.getPixelAt(5, 51).getARGB(), 0xFFFFFFFFu) << "edge at the tip";
    EXPECT_EQ(image.getPixelAt(5, 40).getARGB(), 0xFF000000u);
}

TEST(VuMeterTest, MissingImagesAreReported)
{
    Fixture f(R"(<vumeter param="1" fg-image="nothing_here.png"/>)");
    // Create is expected to throw. The delete frees the meter should it return one after all, so a
    // failing test does not leak.
    EXPECT_EQ(SliderErrorOf([&] { delete VuMeter::Create("vu", *f.node, f.context, &f.generator); }),
              "Can't find image nothing_here.png for vumeter vu");
    Fixture strip(R"(<imagevumeter param="1" fg-image="nothing.tstr" image-nb="4"/>)");
    ImageVuMeter meter("iv", &strip.generator, 1);
    EXPECT_EQ(SliderErrorOf([&] { meter.ReadMeterAttributes(*strip.node, strip.context); }),
              "Can't find image strip nothing.tstr for vumeter iv");
}

TEST(ImageVuMeterTest, PeakShowsWithAHoldTimeAlone)
{
    // No marker size and no release time are given: the hold time by itself has to switch the peak
    // on.
    Fixture f(R"(<imagevumeter peak-hold-time="400"/>)");
    auto meter = MakeMeter<ImageVuMeter>(f);
    EXPECT_TRUE(meter->showPeak);
    EXPECT_TRUE(meter->NeedsRepaint(0.5f, 0.6f, false));
    EXPECT_FALSE(meter->NeedsRepaint(0.5f, 0.500001f, false));
}

// ---- Clip light and peak display --------------------------------------------------------------

TEST(VuMeterClipTest, LightsAtFullScaleOnlyAndResets)
{
    Fixture f(
        R"(<vumeterclip><multiple_params param="1" title="Peak"/><multiple_params param="2" title="Reset Mode"/></vumeterclip>)");
    std::unique_ptr<VuMeterClip> clip(VuMeterClip::Create("clip", *f.node, f.context));
    // The title of each entry decides its role: "Peak" names the level to watch, "Reset Mode" the
    // parameter that chooses the reset time.
    EXPECT_EQ(clip->peakParameterId, 1);
    EXPECT_EQ(clip->resetModeParameterId, 2);
    // The two levels sit on either side of the limit: 0.9989 leaves the light dark, 0.999 already
    // lights it.
    SetLevel(f, 0.9989f);
    EXPECT_FALSE(clip->clipped);
    SetLevel(f, 0.999f);
    EXPECT_TRUE(clip->clipped);
    EXPECT_TRUE(clip->GetToggleState());
    // No reset time: it stays on until reset.
    SetLevel(f, 0.2f);
    EXPECT_TRUE(clip->clipped);
    SignalSlotEntry slot;
    ASSERT_TRUE(clip->GetSlot("ResetClip", slot));
    boost::any_cast<std::function<void()>>(slot.value)();
    EXPECT_FALSE(clip->GetToggleState());
}

TEST(VuMeterClipTest, ALitLightIsNotRepaintedByEachFullScaleReport)
{
    Fixture f(R"(<vumeterclip><multiple_params param="1" title="Peak"/></vumeterclip>)");
    std::unique_ptr<VuMeterClip> clip(VuMeterClip::Create("clip", *f.node, f.context));
    clip->setBounds(0, 0, 20, 10);
    // JUCE drops repaint requests of a hidden component, so without this the counter would stay at
    // 0.
    clip->setVisible(true);
    int repaints = 0;
    // The component takes ownership of the cached image, so it is not deleted here.
    clip->setCachedComponentImage(new RepaintCount(&repaints));
    SetLevel(f, 1.0f);
    ASSERT_TRUE(clip->GetToggleState());
    ASSERT_GT(repaints, 0) << "lighting up is painted";
    repaints = 0;
    // The 0.5 in between matters: without a reset time the light stays lit through it, so the next
    // full-scale report is no new lighting up.
    for (const float level : {1.0f, 1.0f, 0.5f, 1.0f})
        SetLevel(f, level);
    EXPECT_EQ(repaints, 0) << "a light that stays on is left alone";
    SignalSlotEntry slot;
    ASSERT_TRUE(clip->GetSlot("ResetClip", slot));
    boost::any_cast<std::function<void()>>(slot.value)();
    ASSERT_FALSE(clip->GetToggleState());
    // Drops the repaints caused by the reset, so that those counted below come from lighting up
    // again.
    repaints = 0;
    SetLevel(f, 1.0f);
    EXPECT_TRUE(clip->GetToggleState());
    EXPECT_GT(repaints, 0) << "a light reset lights up again at full scale";
}

TEST(VuMeterClipTest, AClickPutsTheLightOutForGood)
{
    Fixture f(R"(<vumeterclip><multiple_params param="1" title="Peak"/></vumeterclip>)");
    std::unique_ptr<VuMeterClip> clip(VuMeterClip::Create("clip", *f.node, f.context));
    clip->setBounds(0, 0, 20, 10);
    const auto click = [&] {
        const juce::MouseEvent e = DeclarativeUI::MakeSyntheticMouseEvent({2.0f, 2.0f}, clip.get(), {2.0f, 2.0f},
                                                                          juce::ModifierKeys::leftButtonModifier);
        // A JUCE button acts on a release while the pointer is over it. No real pointer is there,
        // so the hover is forced for the length of the click.
        clip->SetForcedHover(true);
        clip->mouseDown(e);
        clip->mouseUp(e);
        clip->SetForcedHover(false);
    };
    SetLevel(f, 1.0f);
    // The level drops first, so the light is on just because it was latched, and no full-scale
    // report can light it again after the click.
    SetLevel(f, 0.2f);
    ASSERT_TRUE(clip->GetToggleState());
    click();
    EXPECT_FALSE(clip->clipped);
    EXPECT_FALSE(clip->GetToggleState()) << "the release does not light it again";
    // A plain toggle button would switch on at this second click; the light must not, since no
    // level has reached the limit.
    click();
    EXPECT_FALSE(clip->GetToggleState()) << "a click on the dark light leaves it dark";
}

TEST(VuMeterClipTest, ResetModesChooseTheResetTime)
{
    Fixture f(
        R"(<vumeterclip><multiple_params param="1" title="Peak"/><multiple_params param="2" title="Reset Mode"/></vumeterclip>)");
    f.registry.At(2).items = {"200 ms", "hold", "1.5 s", "3 s"};
    std::unique_ptr<VuMeterClip> clip(VuMeterClip::Create("clip", *f.node, f.context));
    // Four items spread evenly over 0 to 1, so item k sits at k / 3: 2/3 picks "1.5 s", which is
    // 1500 ms. "hold" has no time, gives 0 and turns the automatic reset off.
    const std::pair<float, int32_t> modes[] = {{0.0f, 200}, {1.0f / 3, 0}, {2.0f / 3, 1500}, {1.0f, 3000}};
    for (const auto& [value, ms] : modes)
    {
        SetLevel(f, value, 2);
        EXPECT_EQ(clip->resetTimeMs, ms) << value;
        EXPECT_EQ(clip->autoReset, ms > 0) << value;
    }
    // Stopped first, so a timer found running below was started by the levels that follow. The
    // mode is still the last one, 3 s.
    clip->stopTimer();
    SetLevel(f, 1.0f);
    SetLevel(f, 0.5f);
    EXPECT_TRUE(clip->isTimerRunning()) << "a lit clip waits for its reset";
    // Called directly instead of waiting three seconds. The callback puts the light out and also
    // stops its timer, so the reset happens once.
    clip->timerCallback();
    EXPECT_FALSE(clip->clipped);
    EXPECT_FALSE(clip->isTimerRunning());
}

TEST(VuMeterPeakDisplayTest, TextsForSilenceClipAndLevels)
{
    Fixture f(R"(<vumeterpeak param="1"/>)");
    std::unique_ptr<VuMeterPeakDisplay> display(VuMeterPeakDisplay::Create("peak", *f.node, f.context));
    // Before any report the display already shows silence rather than an empty text.
    EXPECT_EQ(display->GetText(), "-inf");
    SetLevel(f, 1.0f);
    EXPECT_EQ(display->GetText(), "CLIP");
    // 20 * log10(0.9995) is about -0.004 dB. One decimal rounds it to zero but keeps the minus
    // sign, and the text is a level, not "CLIP".
    SetLevel(f, 0.9995f);
    EXPECT_EQ(display->GetText(), "-0.0 dB\n");
    Fixture plain(R"(<vumeterpeak param="1" display-dB="false"/>)");
    std::unique_ptr<VuMeterPeakDisplay> noUnit(VuMeterPeakDisplay::Create("peak", *plain.node, plain.context));
    // Stored without a notification, so the text comes from ShowCurrentMaximum reading the
    // parameter itself. The amplitude is about 0.251, and the newline stays when the unit is left
    // out.
    plain.registry.At(1).value = std::pow(10.0f, -12.0f / 20.0f);
    noUnit->ShowCurrentMaximum();
    EXPECT_EQ(noUnit->GetText(), "-12.0\n");
}

} // namespace MeterTest
