// The waveform viewer over a data parameter naming a file written by the test: the load on its
// timer and what it reports, the column and polyline forms for a zoom, the files it refuses,
// and the appear animation.
#include <gtest/gtest.h>

#include <cmath>

#include <sys/stat.h>

#include "SamplesTestSupport.h"
#include "rest/sampleviews/SampleWaveformViewer.h"

namespace
{

using namespace SamplesTestSupport;

// Drives a waveform viewer through its parameter, its timers and its zoom slot, and checks both
// the data it prepares and the signals it sends. The slots here append each reported value to a
// vector or count clicks, so a test can tell a repeated report from a single one. Setting
// parameter 1 only names a file; the load timer's callback reads it, and Rebuild then turns the
// samples into columns or points. The tests call those steps by hand, in that order, instead of
// waiting for a message loop.
class SampleWaveformViewerReports : public DeclarativeUI::Slots
{
public:
    SampleWaveformViewerReports()
    {
        RegisterSlot<void(double)>("Seconds", [this](double v) { seconds.push_back(v); });
        RegisterSlot<void(int)>("Frames", [this](int v) { frames.push_back(v); });
        RegisterSlot<void(double, double)>("Zoom", [this](double w, double s) { zooms.emplace_back(w, s); });
        RegisterSlot<void(int)>("Empty", [this](int v) { empties.push_back(v); });
        RegisterSlot<void()>("Click", [this] { ++clicks; });
    }
    std::vector<double> seconds;
    std::vector<int> frames;
    std::vector<std::pair<double, double>> zooms;
    std::vector<int> empties;
    int clicks = 0;
};

// A sine rather than a straight ramp: it starts at 0, advances 0.05 radians a frame and repeats
// about every 126 frames. With the default scale it stays within -1 to 1, so nothing is clipped
// unless a test changes a sample.
std::vector<float> Ramp(size_t n, float scale = 1.0f)
{
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = scale * std::sin(0.05f * static_cast<float>(i));
    return v;
}

class SampleWaveformViewerTest : public SamplesTest
{
protected:
    void SetUp() override
    {
        SamplesTest::SetUp();
        Param(1);
        ASSERT_TRUE(BuildWith(R"(<samplewaveformviewer title="W" x="0" y="0" w="200" h="100" param="1"
                                   curve-color="FFFF0000" glow-color="FF00FF00"/>)"));
        viewer = Find<SampleWaveformViewer>("W");
        ASSERT_NE(viewer, nullptr);
        DeclarativeUI::SignalConnector connect(viewer, &reports);
        ASSERT_TRUE(connect.ConnectSignalToSlot("LengthChanged", "Seconds"));
        ASSERT_TRUE(connect.ConnectSignalToSlot("SampleLength", "Frames"));
        ASSERT_TRUE(connect.ConnectSignalToSlot("ZoomChanged", "Zoom"));
        ASSERT_TRUE(connect.ConnectSignalToSlot("EmptySample", "Empty"));
        ASSERT_TRUE(connect.ConnectSignalToSlot("ClickOnEmptyWaveform", "Click"));
    }

    // The parameter names the file; the load runs on the viewer's next timer tick.
    void Show(const std::string& path)
    {
        SetText(1, path);
        viewer->timerCallback(SampleWaveformViewer::kLoadTimer);
    }
    // Writes one inner vector per channel and returns the full path. It does not touch the
    // parameter, so a test chooses when the viewer learns of the file.
    std::string File(const std::string& name, const std::vector<std::vector<float>>& channels)
    {
        const fs::path path = sampleRoot.Path() / name;
        WriteWavData(path, channels);
        return path.string();
    }

    SampleWaveformViewer* viewer = nullptr;
    SampleWaveformViewerReports reports;
};

TEST_F(SampleWaveformViewerTest, AFileLoadsOnTheTimerAndReportsItsLength)
{
    EXPECT_EQ(viewer->curveColour, juce::Colour(0xFFFF0000u));
    EXPECT_EQ(viewer->glowColour, juce::Colour(0xFF00FF00u));
    const std::string path = File("ramp.wav", {Ramp(1000)});
    SetText(1, path);
    // Naming a file reports 0 at once, before anything is read; clearing the path reports 1.
    EXPECT_EQ(reports.empties, std::vector<int>{0});
    EXPECT_TRUE(viewer->GetSamples().empty()) << "read only on the timer";
    viewer->timerCallback(SampleWaveformViewer::kLoadTimer);
    // Exact equality, so the samples must pass through the file and the load without rounding.
    EXPECT_EQ(viewer->GetSamples(), Ramp(1000));
    EXPECT_EQ(reports.frames, std::vector<int>{1000});
    ASSERT_EQ(reports.seconds.size(), 1u);
    EXPECT_DOUBLE_EQ(reports.seconds[0], 1000.0 / 48000.0);
    EXPECT_EQ(reports.zooms, (std::vector<std::pair<double, double>>{{1.0, 0.0}}));

    // The same path again is not read again.
    SetText(1, path);
    viewer->timerCallback(SampleWaveformViewer::kLoadTimer);
    // A second read would have added another frame count, so a size still at 1 shows that the load
    // was skipped.
    EXPECT_EQ(reports.frames.size(), 1u);
}

TEST_F(SampleWaveformViewerTest, OverviewColumnsHoldTheNegatedMinimumAndMaximum)
{
    std::vector<float> samples = Ramp(1000);
    // At 5 frames a column, frame 500 is the first of column 100, the one checked at the end for
    // the limit of -1.
    samples[500] = 1.5f; // beyond full scale: drawn at the edge
    Show(File("ramp.wav", {samples}));
    viewer->Rebuild();
    ASSERT_FALSE(viewer->IsPointsMode());
    // One column fewer than the 200 pixels of width.
    ASSERT_EQ(viewer->GetLows().size(), 199u);
    // 1000 frames over 200 px: column 0 covers frames 0 to 4.
    const auto [low, high] = std::minmax_element(samples.begin(), samples.begin() + 5);
    // The sign is flipped because y grows downwards on screen. Frames 0 to 4 run from 0 to
    // sin(0.2), about 0.199, so the high of column 0 is about -0.199.
    EXPECT_FLOAT_EQ(viewer->GetLows()[0], -*low);
    EXPECT_FLOAT_EQ(viewer->GetHighs()[0], -*high);
    EXPECT_FLOAT_EQ(viewer->GetHighs()[100], -1.0f);
}

TEST_F(SampleWaveformViewerTest, ZoomedInItDrawsOnePointPerFrame)
{
    viewer->setSize(400, 100);
    const std::vector<float> samples = Ramp(1000);
    Show(File("ramp.wav", {samples}));

    // 100 visible frames of a longer file: a point every 4 px, from 0 to 400.
    CallSlot<void(double, double)>(*viewer, "NewZoom", 0.1, 0.2);
    // The slot takes the visible width and the start as fractions of the file: 0.1 * 1000 = 100
    // frames, from frame 0.2 * 1000 = 200.
    viewer->Rebuild();
    ASSERT_TRUE(viewer->IsPointsMode());
    const auto& points = viewer->GetPoints();
    // 100 intervals of 400 / 100 = 4 px need 101 points, the last one on the right edge.
    ASSERT_EQ(points.size(), 101u);
    EXPECT_FLOAT_EQ(points[1].first, 4.0f);
    EXPECT_FLOAT_EQ(points.back().first, 400.0f);
    EXPECT_FLOAT_EQ(points[0].second, -samples[200]);

    // Below one visible frame: the flat line.
    CallSlot<void(double, double)>(*viewer, "NewZoom", 0.0005, 0.5);
    // 0.0005 * 1000 is half a frame, too little to draw a curve from.
    viewer->Rebuild();
    EXPECT_EQ(viewer->GetPoints(), (std::vector<std::pair<float, float>>{{0.0f, 0.0f}, {400.0f, 0.0f}}));

    // A file that ends inside the window: its last point goes past the edge.
    Show(File("short.wav", {Ramp(100)}));
    viewer->Rebuild();
    ASSERT_EQ(viewer->GetPoints().size(), 100u);
    // The new file is shown whole again, 100 frames over 400 px. Point 98 keeps its place at 98 *
    // 4 = 392, but point 99 is moved from 396 to 401, one pixel beyond the width, so the line does
    // not stop short of the edge.
    EXPECT_FLOAT_EQ(viewer->GetPoints()[99].first, 401.0f);
    EXPECT_FLOAT_EQ(viewer->GetPoints()[98].first, 392.0f);
}

TEST_F(SampleWaveformViewerTest, AStereoFileShowsItsRightChannel)
{
    Show(File("stereo.wav", {std::vector<float>(300, 0.5f), std::vector<float>(300, -0.25f)}));
    // The channels differ, so the left one (0.5), a sum (0.25) or an average (0.125) would each
    // fail here.
    EXPECT_EQ(viewer->GetSamples(), std::vector<float>(300, -0.25f));
}

TEST_F(SampleWaveformViewerTest, AClearedPathEmptiesTheViewAndClicksReportIt)
{
    Show(File("ramp.wav", {Ramp(1000)}));
    viewer->mouseDown(DeclarativeUI::MakeSyntheticMouseEvent({10, 10}, viewer, {10, 10}, {}));
    // With a sample loaded, a click is not reported as one on an empty waveform.
    EXPECT_EQ(reports.clicks, 0);
    SetText(1, "");
    // Reported when the path is cleared, before the timer tick that drops the samples.
    EXPECT_EQ(reports.empties.back(), 1);
    viewer->timerCallback(SampleWaveformViewer::kLoadTimer);
    EXPECT_TRUE(viewer->GetSamples().empty());
    viewer->Rebuild();
    EXPECT_TRUE(viewer->GetLows().empty());
    viewer->mouseDown(DeclarativeUI::MakeSyntheticMouseEvent({10, 10}, viewer, {10, 10}, {}));
    EXPECT_EQ(reports.clicks, 1);
}

TEST_F(SampleWaveformViewerTest, RefusedFilesLeaveNoSamplesAndNoOpenFile)
{
    const fs::path fifo = sampleRoot.Path() / "fifo.wav";
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here: a
    // plain open would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<float> frames(100, 0.25f);
    struct Case
    {
        std::string label;
        std::string path;
    };
    const std::vector<Case> cases{
        {"four channels", File("four.wav", {frames, frames, frames, frames})},
        {"a FIFO, refused without blocking", fifo.string()},
        {"missing", (sampleRoot.Path() / "none.wav").string()},
    };
    for (const Case& c : cases)
    {
        // A good file is loaded before each refused one, so the empty view afterwards comes from
        // the refusal and not from the previous case.
        Show(File("ramp.wav", {Ramp(1000)}));
        ASSERT_FALSE(viewer->GetSamples().empty());
        // Counted after the good load, so that a refused file must add no length report at all.
        const size_t frameReports = reports.frames.size();
        Show(c.path);
        EXPECT_TRUE(viewer->GetSamples().empty()) << c.label;
        EXPECT_FALSE(viewer->IsFileOpen()) << c.label;
        EXPECT_EQ(reports.frames.size(), frameReports) << c.label;
    }
    // A file of no frames loads, with a length of 0.
    Show(File("empty.wav", {std::vector<float>()}));
    // Unlike a refused file, an empty one does report its length.
    EXPECT_EQ(reports.frames.back(), 0);
    EXPECT_EQ(viewer->GetLength(), 0.0);
}

TEST_F(SampleWaveformViewerTest, TheWaveformAppearsOverElevenTicks)
{
    Show(File("ramp.wav", {Ramp(1000)}));
    EXPECT_TRUE(viewer->isTimerRunning(SampleWaveformViewer::kAppearTimer));
    // Stopped so that a real tick cannot slip in between the ones made by hand; the animation
    // state stays as it is.
    viewer->stopTimer(SampleWaveformViewer::kAppearTimer);
    // The curve overshoots: ticks 8 to 10 lie slightly above 1 before the last tick settles it.
    const std::vector<float> expected{0.0f, 0.317f, 0.566f, 0.751f, 0.879f, 0.958f, 0.999f, 1.013f, 1.012f, 1.004f};
    for (size_t tick = 0; tick < expected.size(); ++tick)
    {
        viewer->timerCallback(SampleWaveformViewer::kAppearTimer);
        EXPECT_NEAR(viewer->GetAnimValue(), expected[tick], 0.002f) << "tick " << tick + 1;
    }
    // Started again so that the check below means something: the eleventh tick itself must stop
    // the timer and set the value to exactly 1.
    viewer->startTimer(SampleWaveformViewer::kAppearTimer, 33);
    viewer->timerCallback(SampleWaveformViewer::kAppearTimer);
    EXPECT_EQ(viewer->GetAnimValue(), 1.0f);
    EXPECT_FALSE(viewer->isTimerRunning(SampleWaveformViewer::kAppearTimer));
}

} // namespace
