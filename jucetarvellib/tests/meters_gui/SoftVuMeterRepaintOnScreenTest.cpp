// The coloured meter in a window repaints only the rows a step changed: what those repaints
// draw over the picture of the step before must be what a whole paint of the meter draws, for
// bars that rise, fall, cross their colour bands, clip and carry a held peak. And only the meters
// that show repaint.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "MeterTestSupport.h"
#include "core/widgets/meters/SoftVuMeter.h"

using namespace MeterTest;

namespace
{

// The window's cached image in name only: it keeps the areas the meter asks to repaint and lets
// nothing reach the window.
struct RepaintLog final : juce::CachedComponentImage
{
    std::vector<juce::Rectangle<int>>* areas;
    juce::Rectangle<int> whole;
    RepaintLog(std::vector<juce::Rectangle<int>>* a, juce::Rectangle<int> w)
        : areas(a)
        , whole(w)
    {
    }
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas->push_back(whole);
        return false;
    }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        areas->push_back(area);
        return false;
    }
    void releaseResources() override {}
};

void ReportLevel(Fixture& f, float value)
{
    f.registry.At(1).value = value;
    f.registry.Notify(1);
}

struct Case
{
    const char* what;
    std::string element;
    int w;
    int h;
};

TEST(SoftVuMeterRepaintOnScreen, RepaintedRowsDrawWhatAWholePaintDraws)
{
    const Case cases[] = {
        {"vertical, bands, clipping, held peak",
         R"(<softvumeter release-time="400" peak-hold-time="120" peak-cursor-size="3" vu-mapping="param"
                         separation-thickness="4" bg-color="#FF101010">
              <optionalcolor threshold="0.5" color="#FFFFFF00"/>
              <optionalcolor threshold="0.8" color="#FFFF8000"/>
              <optionalclippingcolor threshold="0.95" color="#FFFF0000"/>
            </softvumeter>)",
         12, 100},
        {"horizontal, glow and backlight",
         R"(<softvumeter horizontal="true" release-time="400" peak-hold-time="80" peak-cursor-size="4"
                         vu-mapping="param" glow="0.2" backlight="0.5">
              <optionalcolor threshold="0.6" color="#FF00A0FF"/>
            </softvumeter>)",
         120, 14},
        {"inverted, ppm mapping",
         R"(<softvumeter invert="true" release-time="200" peak-hold-time="40" peak-cursor-size="2">
              <optionalcolor threshold="0.7" color="#FFFF00FF"/>
            </softvumeter>)",
         10, 90},
    };
    const float levels[] = {0.3f,  0.9f,  0.97f, 0.6f,  -1.0f, -1.0f, -1.0f, 0.0f,  -1.0f, -1.0f, -1.0f, -1.0f,
                            -1.0f, 0.55f, 0.52f, -1.0f, 0.1f,  -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Fixture f(c.element);
        juce::Component window;
        window.setBounds(0, 0, c.w, c.h);
        auto meter = std::make_unique<SoftVuMeter>("meter", &f.generator, 1);
        meter->ReadMeterAttributes(*f.node, f.context);
        meter->GetForeground().SetColour(juce::Colour(0xFF00FF00u));
        meter->setBounds(0, 0, c.w, c.h);
        meter->UpdateAfterChildrenLoading();
        window.addAndMakeVisible(*meter);
        window.addToDesktop(0);
        window.setVisible(true);
        std::vector<juce::Rectangle<int>> areas;
        window.setCachedComponentImage(new RepaintLog(&areas, window.getLocalBounds()));

        juce::Image shown = Paint(*meter);
        int partial = 0;
        for (size_t step = 0; step < std::size(levels); ++step)
        {
            areas.clear();
            if (levels[step] >= 0.0f)
                ReportLevel(f, levels[step]);
            // Each report sets the target; the clock steps the meter.
            IVuMeter::TickClock();
            ASSERT_LE(areas.size(), 1u) << "one repaint per step, at step " << step;
            for (const juce::Rectangle<int>& area : areas)
            {
                partial += area != window.getLocalBounds() ? 1 : 0;
                juce::Graphics g(shown);
                g.reduceClipRegion(area);
                g.fillAll(juce::Colours::black);
                meter->paintEntireComponent(g, false);
            }
            const juce::Image whole = Paint(*meter);
            int wrong = 0;
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x)
                    wrong += shown.getPixelAt(x, y) != whole.getPixelAt(x, y) ? 1 : 0;
            ASSERT_EQ(wrong, 0) << "pixels that differ from a whole paint after step " << step << " (level "
                                << meter->level << ", peak " << meter->peak << ")";
        }
        EXPECT_GT(partial, 5) << "most steps repaint less than the meter";
        window.setCachedComponentImage(nullptr);
        window.removeFromDesktop();
    }
}

// Counts what each step of the clock asks of the meter's drawing.
class CountingMeter final : public SoftVuMeter
{
public:
    using SoftVuMeter::SoftVuMeter;
    void RepaintLevels() override
    {
        ++repaints;
        SoftVuMeter::RepaintLevels();
    }
    void ChangedWhileNotShown() override
    {
        ++unshown;
        SoftVuMeter::ChangedWhileNotShown();
    }
    int repaints = 0;
    int unshown = 0;
};

// A tick repaints the meters of the page shown and none of those of a page hidden beside it,
// whichever was stepped first, and the answers follow the pages when they swap.
TEST(SoftVuMeterRepaintOnScreen, OnlyTheMetersOfAShownParentRepaintInATick)
{
    Fixture f(R"(<softvumeter release-time="400" peak-hold-time="120" peak-cursor-size="3" vu-mapping="param"/>)");
    juce::Component window;
    window.setBounds(0, 0, 100, 100);
    juce::Component pages[2];
    std::vector<std::unique_ptr<CountingMeter>> meters;
    for (int page = 0; page < 2; ++page)
    {
        pages[page].setBounds(0, 0, 100, 100);
        window.addChildComponent(pages[page]);
        for (int i = 0; i < 2; ++i)
        {
            auto meter = std::make_unique<CountingMeter>("meter", &f.generator, 1);
            meter->ReadMeterAttributes(*f.node, f.context);
            meter->setBounds(10 + 20 * i, 0, 10, 100);
            meter->UpdateAfterChildrenLoading();
            pages[page].addAndMakeVisible(*meter);
            meters.push_back(std::move(meter));
        }
    }
    window.addToDesktop(0);
    window.setVisible(true);
    const auto step = [&](int shownPage, float level) {
        pages[shownPage].setVisible(true);
        pages[1 - shownPage].setVisible(false);
        for (auto& meter : meters)
            meter->repaints = meter->unshown = 0;
        ReportLevel(f, level);
        IVuMeter::TickClock();
        for (size_t i = 0; i < meters.size(); ++i)
        {
            const bool shown = static_cast<int>(i / 2) == shownPage;
            EXPECT_EQ(meters[i]->repaints, shown ? 1 : 0) << "meter " << i << ", page " << shownPage << " shown";
            EXPECT_EQ(meters[i]->unshown, shown ? 0 : 1) << "meter " << i << ", page " << shownPage << " shown";
        }
    };
    step(0, 0.5f);
    step(1, 0.8f);
    step(0, 0.9f);
    step(1, 0.95f);
    meters.clear();
    window.removeFromDesktop();
}

} // namespace
