// The device meter built from descriptions: its attributes, the load-threshold and peak-hold
// selectors, what a change repaints in software, and the frame buffer left to the render thread
// after a layout change; and the levels a clip light hears of.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "ViewFixture.h"
#include "gui/meters/BaltaroVuMeter.h"
#include "core/widgets/meters/VuMeterClip.h"
#include "gui/view/BaltaroUIBuilder.h"

namespace
{

using namespace ViewTest;
using Tarvel::Baltaro::BaltaroVuMeter;

const std::vector<std::string> kThresholds{"-1 dB", "-3 dB", "-6 dB", "-9 dB", "-12 dB", "-15 dB", "-18 dB", "-20 dB"};
const std::vector<std::string> kHolds{"0 s", "1 s", "2 s", "Hold"};

class DeviceMeter : public ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        view->setVisible(true); // as its window shows it: a meter hidden rests
        ASSERT_TRUE(BuildBase());
        for (const ParamSpec& spec :
             {ParamSpec{"Meter Level"}, ParamSpec{"Meter Threshold", kThresholds}, ParamSpec{"Meter Hold", kHolds}})
            ids[spec.name] = AddParam(spec).id;
    }

    BaltaroVuMeter* Build(const std::string& attributes, const std::string& children = {})
    {
        if (!BuildDevice(R"(<btvumeter title="M" x="10" y="10" w="30" h="200" param="Meter Level" )" + attributes +
                         ">" + children + "</btvumeter>"))
            return nullptr;
        return dynamic_cast<BaltaroVuMeter*>(view->GetDeviceBuilder()->FindComponent("M"));
    }

    USBParameter& Param(const std::string& name) { return Registry().deviceParams[ids.at(name)]; }

    void Set(const std::string& name, float value, BaltaroVuMeter& meter)
    {
        USBParameter& param = Param(name);
        param.value.SetNumber(value);
        meter.UpdateViewFromModel(static_cast<int32_t>(param.id));
        // The shared meter clock runs the ballistics; a test steps them itself.
        meter.UpdateLevels();
    }

    std::map<std::string, uint32_t> ids;
    static inline const std::string kSelectors = R"(<multiple_params title="threshold" param="Meter Threshold"/>
        <multiple_params title="hold" param="Meter Hold"/>)";
};

TEST_F(DeviceMeter, Defaults)
{
    BaltaroVuMeter* plain = Build("");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->signalColour, juce::Colour(0xFF0000FFu));
    EXPECT_EQ(plain->loadColour, juce::Colour(0xFFFFA500u));
    EXPECT_FALSE(plain->lowLoadZone);
    EXPECT_FLOAT_EQ(plain->glowSize, 0.37f);
    EXPECT_NEAR(plain->GetLoadThreshold(), 0.925f, 1e-4f);
    EXPECT_NEAR(plain->GetLowLoadThreshold(), 0.21f, 1e-4f);
    EXPECT_TRUE(plain->IsOpenGLRendered());
    EXPECT_EQ(plain->GetParamCount(), 1u);
}

TEST_F(DeviceMeter, DescribedAttributes)
{
    BaltaroVuMeter* coloured = Build(R"(glow-size="0" signal-color="#FF102030" load-color="#FF405060"
        low-load-color="#FF708090" peak-cursor-size="4")");
    ASSERT_NE(coloured, nullptr);
    EXPECT_EQ(coloured->signalColour, juce::Colour(0xFF102030u));
    EXPECT_EQ(coloured->loadColour, juce::Colour(0xFF405060u));
    EXPECT_TRUE(coloured->lowLoadZone);
    EXPECT_EQ(coloured->lowLoadColour, juce::Colour(0xFF708090u));
    EXPECT_FLOAT_EQ(coloured->glowSize, 0.0f);
    EXPECT_EQ(coloured->peakCursorSize, 4);
}

TEST_F(DeviceMeter, ThresholdSelectorMovesTheColourChangeWithinItsFiveLevels)
{
    BaltaroVuMeter* meter = Build("", kSelectors);
    ASSERT_NE(meter, nullptr);
    ASSERT_EQ(meter->GetParamCount(), 3u);
    const struct
    {
        int index;
        float position;
    } cases[] = {{0, 0.975f}, {2, 0.85f}, {4, 0.7f}, {7, 0.7f}, {5, 0.7f}, {1, 0.925f}, {3, 0.775f}, {6, 0.775f}};
    for (const auto& c : cases)
    {
        Set("Meter Threshold", static_cast<float>(c.index) / 7.0f, *meter);
        EXPECT_NEAR(meter->GetLoadThreshold(), c.position, 1e-4f) << "index " << c.index;
    }
}

TEST_F(DeviceMeter, PeakHoldSelectorSetsSecondsAndItsLastValueHoldsForEver)
{
    BaltaroVuMeter* meter = Build(R"(peak-cursor-size="4" vu-mapping="param" release-time="0")", kSelectors);
    ASSERT_NE(meter, nullptr);
    Set("Meter Level", 0.8f, *meter);
    EXPECT_FLOAT_EQ(meter->peak, 0.8f);

    Set("Meter Hold", 2.0f / 3.0f, *meter);
    EXPECT_EQ(meter->peakHoldTicks, 50);
    EXPECT_FALSE(meter->infinitePeak);

    // Held: the level falls and the peak stays, tick after tick.
    Set("Meter Hold", 1.0f, *meter);
    EXPECT_TRUE(meter->infinitePeak);
    EXPECT_EQ(meter->peakHoldTicks, 75);
    EXPECT_FLOAT_EQ(meter->peak, 0.8f) << "the peak restarts from the current level";
    Set("Meter Level", 0.2f, *meter);
    for (int i = 0; i < 200; ++i)
        meter->UpdateLevels();
    EXPECT_FLOAT_EQ(meter->level, 0.2f);
    EXPECT_FLOAT_EQ(meter->peak, 0.8f);

    // Out of the held value: the peak starts again from the level.
    Set("Meter Hold", 1.0f / 3.0f, *meter);
    EXPECT_FALSE(meter->infinitePeak);
    EXPECT_FLOAT_EQ(meter->peak, 0.2f);
    EXPECT_EQ(meter->peakHoldTicks, 25);
}

// Hears every repaint the meter asks for, in its own coordinates, on the way to the window.
class RepaintRecorder final : public juce::CachedComponentImage
{
public:
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        whole = true;
        return true;
    }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        areas.push_back(area);
        return true;
    }
    void releaseResources() override {}

    std::vector<juce::Rectangle<int>> areas;
    bool whole = false;
};

// Painted in software, a change repaints the rows between the bar's old and new ends and
// around the marker's old and new places (one area where they overlap), each on its own:
// neither the meter whole nor the box that holds both.
TEST_F(DeviceMeter, SoftwareRepaintCoversOnlyTheChangedRows)
{
    BaltaroVuMeter* meter = Build(R"(peak-cursor-size="4")");
    ASSERT_NE(meter, nullptr);
    ASSERT_FALSE(meter->DrawnWithOpenGL());
    auto* recorder = new RepaintRecorder;
    meter->setCachedComponentImage(recorder);
    const int height = meter->getHeight();
    const auto rowOf = [height](float position) { return static_cast<float>(height) * (1.0f - position); };
    const auto show = [&](float level, float peak) {
        recorder->areas.clear();
        recorder->whole = false;
        meter->level = level;
        meter->peak = peak;
        meter->RepaintLevels();
    };
    show(0.5f, 0.9f); // the first is painted whole
    EXPECT_TRUE(recorder->whole);

    // The bar's end alone: a few rows around 0.5 to 0.55.
    show(0.55f, 0.9f);
    EXPECT_FALSE(recorder->whole);
    ASSERT_EQ(recorder->areas.size(), 1u);
    const juce::Rectangle<int> bar = recorder->areas.front();
    EXPECT_EQ(bar.getWidth(), meter->getWidth());
    EXPECT_GE(static_cast<float>(bar.getY()), rowOf(0.55f) - 12.0f);
    EXPECT_LE(static_cast<float>(bar.getBottom()), rowOf(0.5f) + 12.0f);
    EXPECT_LE(bar.getHeight(), 34) << "of a meter " << height << " rows high";

    // The bar and the marker far apart: two small areas, not the rows between them.
    show(0.5f, 0.85f);
    EXPECT_FALSE(recorder->whole);
    ASSERT_EQ(recorder->areas.size(), 2u) << "the bar's rows, and the marker's old and new rows as one";
    int rows = 0;
    for (const juce::Rectangle<int>& area : recorder->areas)
    {
        rows += area.getHeight();
        const bool nearBar = static_cast<float>(area.getY()) >= rowOf(0.55f) - 12.0f &&
                             static_cast<float>(area.getBottom()) <= rowOf(0.5f) + 12.0f;
        const bool nearMarker = static_cast<float>(area.getY()) >= rowOf(0.9f) - 12.0f &&
                                static_cast<float>(area.getBottom()) <= rowOf(0.85f) + 0.05f * height + 12.0f;
        EXPECT_TRUE(nearBar || nearMarker) << area.toString();
    }
    EXPECT_LT(rows, static_cast<int>(rowOf(0.5f) - rowOf(0.9f))) << "fewer rows than the box around both";

    // Nothing changed: nothing repainted.
    show(0.5f, 0.85f);
    EXPECT_FALSE(recorder->whole);
    EXPECT_TRUE(recorder->areas.empty());
    meter->setCachedComponentImage(nullptr);
}

// A meter on a page hidden hears nothing of its level and is off the meter clock; shown again
// it takes the level as it is at once, so that its first frame is not the one it was hidden
// with: when its page shows, and when it is painted first (shown in some other way).
TEST_F(DeviceMeter, HiddenPageRestsAndShowsTheLevelAsItIsAtOnce)
{
    const auto meterOn = [](const char* page, const char* title) {
        return std::string(R"(<smartcomponent title=")") + page + R"(" x="0" y="0" w="100" h="300">)" +
               R"(<btvumeter title=")" + title + R"(" x="10" y="10" w="30" h="200" param="Meter Level" )" +
               R"(peak-cursor-size="4" glow-size="0"/></smartcomponent>)";
    };
    ASSERT_TRUE(BuildDevice(meterOn("Page A", "A") + meterOn("Page B", "B")));
    auto* builder = view->GetDeviceBuilder();
    auto* pageB = dynamic_cast<Tarvel::JuceTarvelLib::DeclarativeUI::SmartComponent*>(builder->FindComponent("Page B"));
    auto* shown = dynamic_cast<BaltaroVuMeter*>(builder->FindComponent("A"));
    auto* hidden = dynamic_cast<BaltaroVuMeter*>(builder->FindComponent("B"));
    ASSERT_TRUE(pageB != nullptr && shown != nullptr && hidden != nullptr);
    ASSERT_FALSE(hidden->DrawnWithOpenGL());
    const uint32_t id = ids.at("Meter Level");
    const auto report = [&](float value) { Registry().SetParamValue(id, value, true); };
    // Whether a paint of the meter now draws its bar at that height (0 to 1).
    const auto barAt = [](BaltaroVuMeter& meter, float position) {
        const juce::Image image = meter.createComponentSnapshot(meter.getLocalBounds());
        const int row = static_cast<int>(static_cast<float>(meter.getHeight()) * (1.0f - position));
        return image.getPixelAt(meter.getWidth() / 2, row).getAlpha() > 0;
    };
    report(0.05f);
    ASSERT_FALSE(hidden->IsResting());

    // The record's views that hold the meter's level.
    const auto heard = [&](BaltaroVuMeter& meter) {
        const auto* observer =
            dynamic_cast<Tarvel::Baltaro::IParameterObserver*>(meter.GetEntries()[0].controller.get());
        return Param("Meter Level").views.count(const_cast<Tarvel::Baltaro::IParameterObserver*>(observer)) == 1;
    };
    pageB->Hide();
    EXPECT_TRUE(hidden->IsResting());
    EXPECT_FALSE(hidden->IsOnClock());
    EXPECT_FALSE(heard(*hidden)) << "off the record's views";
    EXPECT_FALSE(shown->IsResting());
    EXPECT_TRUE(heard(*shown));
    const float before = hidden->targetLevel;
    report(1.0f);
    EXPECT_GT(shown->targetLevel, 0.9f);
    EXPECT_EQ(hidden->targetLevel, before) << "a hidden meter hears nothing of its level";

    pageB->Show();
    EXPECT_FALSE(hidden->IsResting());
    EXPECT_TRUE(hidden->IsOnClock());
    EXPECT_TRUE(heard(*hidden));
    EXPECT_EQ(hidden->targetLevel, shown->targetLevel);
    EXPECT_EQ(hidden->level, shown->targetLevel) << "the level as it is, before any step of the clock";
    EXPECT_TRUE(barAt(*hidden, 0.6f)) << "its first frame shows the level";

    // Hidden again with an empty bar, and shown by the component alone, which tells the meter
    // nothing: its first paint takes the level.
    pageB->Hide();
    EXPECT_TRUE(hidden->IsResting());
    hidden->level = 0.0f;
    hidden->peak = 0.0f;
    report(0.05f);
    report(1.0f);
    pageB->juce::Component::setVisible(true);
    EXPECT_TRUE(barAt(*hidden, 0.6f)) << "its first frame shows the level";
    EXPECT_FALSE(hidden->IsResting());
    // And the level's changes reach it again.
    report(0.05f);
    EXPECT_LT(hidden->targetLevel, 0.5f);
}

// A clip light waiting for a clip (unlit, or lit until a click) hears of its level only at full
// scale, on a hidden page too, which keeps the clip for when it shows; lit with a reset time it
// hears every level, the first below full scale starting the reset.
TEST_F(DeviceMeter, AClipLightHearsOfItsLevelOnlyWhereItCanChange)
{
    ASSERT_TRUE(BuildDevice(R"(<smartcomponent title="Page" x="0" y="0" w="100" h="100">)"
                            R"(<vumeterclip title="Held" x="0" y="0" w="20" h="10" param="Meter Level"/>)"
                            R"(<vumeterclip title="Timed" x="0" y="20" w="20" h="10" param="Meter Level")"
                            R"( reset-time="200"/></smartcomponent>)"));
    auto* builder = view->GetDeviceBuilder();
    auto* page = dynamic_cast<Tarvel::JuceTarvelLib::DeclarativeUI::SmartComponent*>(builder->FindComponent("Page"));
    auto* held = dynamic_cast<Tarvel::JuceTarvelLib::VuMeterClip*>(builder->FindComponent("Held"));
    auto* timed = dynamic_cast<Tarvel::JuceTarvelLib::VuMeterClip*>(builder->FindComponent("Timed"));
    ASSERT_TRUE(page != nullptr && held != nullptr && timed != nullptr);
    const uint32_t id = ids.at("Meter Level");
    const auto report = [&](float value) { Registry().SetParamValue(id, value, true); };
    // The level from which the light's record tells it of values.
    const auto heardFrom = [&](Tarvel::JuceTarvelLib::VuMeterClip& light) {
        auto* observer = dynamic_cast<Tarvel::Baltaro::IParameterObserver*>(light.GetEntries()[0].controller.get());
        const auto& views = Param("Meter Level").views;
        const auto at = std::find(views.begin(), views.end(), observer);
        return at == views.end() ? std::nanf("") : views.LevelAt(static_cast<size_t>(at - views.begin()));
    };
    constexpr float kEvery = Tarvel::Baltaro::ViewSet::kEveryChange;
    using Tarvel::JuceTarvelLib::kClipLevel;

    report(0.5f);
    EXPECT_FALSE(held->GetToggleState());
    EXPECT_EQ(heardFrom(*held), kClipLevel);
    EXPECT_EQ(heardFrom(*timed), kClipLevel);

    page->Hide();
    report(1.0f);
    EXPECT_TRUE(held->GetToggleState()) << "a clip on a hidden page";
    EXPECT_TRUE(timed->GetToggleState());
    EXPECT_EQ(heardFrom(*held), kClipLevel) << "lit until a click, it waits for nothing else";
    EXPECT_EQ(heardFrom(*timed), kEvery);
    report(0.5f);
    EXPECT_TRUE(timed->isTimerRunning()) << "the level below full scale starts the reset";
    page->Show();
    EXPECT_TRUE(held->GetToggleState()) << "the clip shows with its page";

    held->ResetClip(); // as a click does
    EXPECT_FALSE(held->GetToggleState());
    report(1.0f);
    EXPECT_TRUE(held->GetToggleState()) << "and the next clip lights it again";
    report(0.5f);
    timed->timerCallback(); // the reset time is over
    EXPECT_FALSE(timed->GetToggleState());
    EXPECT_EQ(heardFrom(*timed), kClipLevel);
}

TEST_F(DeviceMeter, BadColourLeavesTheBuilderAndTheWindowUsable)
{
    EXPECT_EQ(Build(R"(signal-color="notacolour")"), nullptr);
}

} // namespace
