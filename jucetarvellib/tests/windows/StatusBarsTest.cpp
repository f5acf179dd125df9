// Status and progress bars: labels, when they poll, the bound variants' hiding, the shapes
// they paint and their creation from descriptions.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "BuilderTestSupport.h"
#include "core/widgets/status/StatusBarControlled.h"
#include "core/widgets/status/StatusBars.h"
#include "MessagePump.h"

namespace
{

using namespace BuilderTestSupport;

// Timers are delivered by the message loop, so a plain sleep would not let them fire. The limit, 5
// seconds unless given, keeps a condition that is never met from hanging the test run.
bool PumpUntil(const std::function<bool()>& condition, int limitMs = 5000)
{
    return TestSupport::PumpMessagesUntil(condition, std::chrono::milliseconds(limitMs));
}

// A number or data parameter held by the test.
class Param : public IParameterController
{
public:
    // The two kinds differ to the outside in GetMaxTextLength alone: 16 for data and 0 for a
    // number. The other answers don't depend on isData.
    Param(int32_t id, bool data)
        : IParameterController(id)
        , isData(data)
    {
    }
    float GetNormalizedValue() const override { return normalized; }
    // The view points into text and is good only until text is changed.
    std::string_view GetTextValue() const override { return text; }
    bool IsDiscrete() const override { return false; }
    int32_t GetNumValues() const override { return 0; }
    int32_t GetValueIndex() const override { return 0; }
    float GetDefaultNormalizedValue() const override { return 0.0f; }
    const std::string& GetParameterName() const override { return name; }
    const std::string& GetDisplayName() const override { return name; }
    void GetValueText(std::string& out) const override { out = text; }
    const std::string& GetInfoText() const override { return name; }
    const std::vector<std::string>& GetValueNames() const override { return names; }
    int32_t GetMaxTextLength() const override { return isData ? 16 : 0; }
    // Stores the value as it is, without a range check, and ignores the flag. No view is told,
    // which is why the tests call UpdateViewFromModel after a change.
    void SetNormalizedValue(float value, bool) override { normalized = value; }
    void SetValueText(std::string_view value, bool) override { text = value; }

    bool isData;
    float normalized = 0.0f;
    std::string text;
    std::string name = "p";
    std::vector<std::string> names;
};

// Parameter 1 is a number, 2 a data parameter.
class Generator : public IParameterControllerGenerator
{
public:
    // Keeps the new controller under its id so that a test can write values into it directly. When
    // an id is asked for twice, as with {1, 1}, made holds the later one.
    IParameterController* CreateParameterController(int32_t id, SmartComponent*, IViewControlled*) override
    {
        auto* param = new Param(id, id == 2);
        made[id] = param;
        return param;
    }
    void ReleaseParameterController(IParameterController*, int32_t) override {}
    std::map<int32_t, Param*> made;
};

// Reads the text from the drawable, that is, what the bar would paint.
std::string Label(SmartComponent& widget)
{
    return widget.GetCurrentDrawable().GetTextDrawable().GetText();
}

TEST(StatusBarsTest, PercentLabels)
{
    // One bar serves all the cases, which is why the concatenate option is set again for each.
    // Percentages are rounded: 12.5 becomes 13, 99.4 becomes 99 and 99.5 becomes 100. A value
    // outside 0 to 1, or one that is not a number, has no percentage; with concatenation the
    // status and its colon still remain.
    ProgressBar bar("bar");
    const struct
    {
        double value;
        bool concatenate;
        const char* status;
        const char* label;
    } cases[] = {
        {0.125, false, "", "13%"},
        {0.994, false, "", "99%"},
        {0.995, false, "", "100%"},
        {1.0, false, "", "100%"},
        {0.42, true, "Writing", "Writing: 42%"},
        {0.42, true, "", "42%"},
        {0.42, false, "Writing", "42%"},
        {1.5, true, "Writing", "Writing: "},
        {std::nan(""), false, "", ""},
    };
    for (const auto& c : cases)
    {
        bar.SetConcatenatePercentAndStatus(c.concatenate);
        EXPECT_EQ(bar.PercentLabel(c.value, c.status), c.label) << c.value << " " << c.status;
    }
}

TEST(StatusBarsTest, PushedValuesDoNotPollUnknownOnesDo)
{
    ProgressBar bar("bar");
    bar.setBounds(0, 0, 100, 10);
    bar.setVisible(true);
    // A pushed value within 0 to 1 is shown at once and needs no timer. 1.5 counts as unknown
    // progress, and for that the poll timer runs every 100 ms.
    bar.SetProgress(0.5, true);
    EXPECT_TRUE(bar.IsRunning());
    EXPECT_EQ(Label(bar), "50%");
    EXPECT_FALSE(bar.isTimerRunning(IStatusBar::kPollTimer));
    bar.SetProgress(1.5, true);
    EXPECT_TRUE(bar.isTimerRunning(IStatusBar::kPollTimer));
    EXPECT_EQ(bar.getTimerInterval(IStatusBar::kPollTimer), 100);

    // An outside source written from another thread: the poll picks the new value up.
    ProgressSource source{0.1};
    // The bar reads this source again at every poll, so the source must stay alive until Stop. It
    // is declared after the bar and would be destroyed first.
    bar.Start(&source, true, {});
    EXPECT_EQ(Label(bar), "10%");
    std::thread writer([&] { source.store(0.7); });
    // Joining first makes sure the value is written, so the wait below covers only the poll that
    // has to pick it up.
    writer.join();
    ASSERT_TRUE(PumpUntil([&] { return Label(bar) == "70%"; }));

    // Hiding pauses the poll and showing resumes it without a new Start. Only Stop ends the run
    // itself.
    bar.setVisible(false);
    EXPECT_FALSE(bar.isTimerRunning(IStatusBar::kPollTimer));
    bar.setVisible(true);
    EXPECT_TRUE(bar.isTimerRunning(IStatusBar::kPollTimer));
    bar.Stop();
    EXPECT_FALSE(bar.IsRunning());
    EXPECT_FALSE(bar.isTimerRunning(IStatusBar::kPollTimer));
}

TEST(StatusBarsTest, LitSegmentAndFullHide)
{
    // A known value lights the bar from the left: 0.25 of 200 is 50, whatever the time.
    EXPECT_EQ(ProgressBar::LitSegment(0.25, 200.0f, 0), juce::Range<float>(0.0f, 50.0f));
    // 1.5, NaN and -1 all count as unknown, and a lit part travels across instead, placed by the
    // time in milliseconds. One pass takes 2000 ms: halfway, the part runs from 60 to 140, centred
    // in the width of 200. At 2000 the next pass begins with nothing lit.
    EXPECT_EQ(ProgressBar::LitSegment(1.5, 200.0f, 1000).getEnd(), 140.0f);
    EXPECT_NEAR(ProgressBar::LitSegment(1.5, 200.0f, 1000).getStart(), 60.0f, 1e-3);
    EXPECT_EQ(ProgressBar::LitSegment(std::nan(""), 200.0f, 1999).getEnd(), 200.0f) << "leaves at the right edge";
    EXPECT_EQ(ProgressBar::LitSegment(-1.0, 200.0f, 2000).getLength(), 0.0f) << "restarts every two seconds";

    // The bar was never started. With full hide it must then paint nothing, not even its red
    // background; without it the background shows at the middle pixel.
    for (bool fullHide : {true, false})
    {
        ProgressBar bar("bar");
        bar.setBounds(0, 0, 40, 10);
        bar.GetCurrentDrawable().SetBackgroundColour(juce::Colours::red);
        bar.SetFullHide(fullHide);
        juce::Image image(juce::Image::ARGB, 40, 10, true);
        juce::Graphics g(image);
        bar.PaintDrawables(g);
        EXPECT_EQ(image.getPixelAt(20, 5).getAlpha() == 0, fullHide) << fullHide;
    }
}

TEST(StatusBarsTest, CircularArc)
{
    struct Scaled : CircularStatusBar
    {
        using CircularStatusBar::CircularStatusBar;
        // A fixed render scale keeps the numbers independent of the display: thickness 2 becomes
        // 3, and radius 10 becomes 15.
        float GetRenderScale() const override { return 1.5f; }
    } bar("c", 10.0f, 2.0f);
    bar.setBounds(0, 0, 60, 60);
    EXPECT_FLOAT_EQ(bar.StrokeThickness(), 3.0f);
    const juce::Rectangle<float> bounds = bar.ArcPath(0.25).getBounds();
    // From twelve to three o'clock on a circle of radius 15 around (30, 30).
    EXPECT_NEAR(bounds.getX(), 30.0f, 0.01);
    EXPECT_NEAR(bounds.getY(), 15.0f, 0.01);
    EXPECT_NEAR(bounds.getRight(), 45.0f, 0.01);
    EXPECT_NEAR(bounds.getBottom(), 30.0f, 0.01);
}

TEST(StatusBarsTest, BoundBarHidesAfterTheRun)
{
    Generator generator;
    StatusBarControlled<ProgressBar> bar(&generator, {1, 2}, 20, "bar");
    bar.Bind({1, 2});
    bar.SetCloseOnHide(true);
    bar.setBounds(0, 0, 100, 10);
    // The bar must be visible before the first update, because an update to a hidden bar starts
    // nothing, as the end of this test shows.
    bar.setVisible(true);

    generator.made[1]->normalized = 0.5f;
    bar.UpdateViewFromModel(1);
    EXPECT_TRUE(bar.IsRunning());
    EXPECT_EQ(Label(bar), "50%");

    // The length of 9 is given so that the string really holds the zero byte and the text behind
    // it. Built from the literal alone it would end at "Done", and the cut would go untested.
    generator.made[2]->text = std::string("Done\0junk", 9);
    bar.UpdateViewFromModel(2);
    // Reaching 1 ends the run: the label changes from the percentage to the status text received
    // before, and the hide timer starts. The bar goes away when that timer fires, not at once, so
    // messages are pumped below.
    generator.made[1]->normalized = 1.0f;
    bar.UpdateViewFromModel(1);
    EXPECT_EQ(Label(bar), "Done") << "the status text, cut at its terminator";
    EXPECT_TRUE(bar.isTimerRunning(IStatusBar::kHideTimer));
    ASSERT_TRUE(PumpUntil([&] { return !bar.IsRunning(); }));
    EXPECT_FALSE(bar.isVisible()) << "close-on-hide";

    // Hidden: the value is kept, nothing starts.
    generator.made[1]->normalized = 0.3f;
    bar.UpdateViewFromModel(1);
    EXPECT_FALSE(bar.IsRunning());
    EXPECT_FALSE(bar.isTimerRunning(IStatusBar::kHideTimer));
}

TEST(StatusBarsTest, StatusBarInnerBar)
{
    StatusBar bar("s");
    bar.setBounds(0, 0, 100, 20);
    // Setting a progress creates the inner bar. In a status bar of 100 x 20 it leaves one pixel
    // free at the top, at the bottom and on the right, and none on the left.
    bar.SetProgress(0.3, false);
    ASSERT_NE(bar.GetInnerBar(), nullptr);
    EXPECT_EQ(bar.GetInnerBar()->getBounds(), juce::Rectangle<int>(0, 1, 99, 18));
    bar.SetCloseOnHide(true);
    // Shown first, so that being hidden after Stop can be put down to close-on-hide. Stop also
    // removes the inner bar, so a pointer from GetInnerBar must not be kept across it.
    bar.setVisible(true);
    bar.Stop();
    EXPECT_EQ(bar.GetInnerBar(), nullptr);
    EXPECT_FALSE(bar.isVisible());
}

class StatusBarBuildTest : public BuilderTest
{
};

TEST_F(StatusBarBuildTest, CreationAndBindingErrors)
{
    EXPECT_EQ(
        BuildError(
            R"(<ui><components x="0" y="0" w="400" h="300"><circularstatusbar x="0" y="0" w="100" h="20" title="c" thickness="2"/></components></ui>)"),
        "c: Attribute (radius) required not defined");
    ASSERT_TRUE(Build(R"(<ui><components x="0" y="0" w="400" h="300">
        <progressbar x="0" y="0" w="100" h="20" title="p" full-hide="1" concatenate-percent-and-status="1"/>
        <statusbar x="0" y="0" w="100" h="20" title="s"/>
        <circularstatusbar x="0" y="0" w="100" h="20" title="c" radius="10" thickness="2"/></components></ui>)"));
    // The casts check that each tag creates its own class and not merely some component.
    EXPECT_NE(dynamic_cast<ProgressBar*>(builder->FindComponent("p")), nullptr);
    EXPECT_NE(dynamic_cast<StatusBar*>(builder->FindComponent("s")), nullptr);
    EXPECT_NE(dynamic_cast<CircularStatusBar*>(builder->FindComponent("c")), nullptr);

    Generator generator;
    // Creating a bar with unsuitable parameters raises no error; Bind is what checks them, so only
    // Bind is wrapped. Id 2 is a data parameter and can't stand first, where the progress belongs.
    StatusBarControlled<StatusBar> textFirst(&generator, {2}, 1000, "s");
    EXPECT_EQ(ErrorOf([&] { textFirst.Bind({2}); }), "StatusBar first param should be a float (Progress)");
    // With two ids the second has to be a data parameter for the status, and id 1 is a number.
    StatusBarControlled<StatusBar> numberSecond(&generator, {1, 1}, 1000, "s");
    EXPECT_EQ(ErrorOf([&] { numberSecond.Bind({1, 1}); }), "StatusBar first param should be data (Status)");
    StatusBarControlled<StatusBar> three(&generator, {1, 1, 1}, 1000, "s");
    // Three ids are accepted without an error, but none of them becomes the status parameter,
    // which stays at -1.
    three.Bind({1, 1, 1});
    EXPECT_EQ(three.GetStatusParamId(), -1) << "only the first of three is used";
}

} // namespace
