// A time ruler chained to the waveform viewer and the trim overlay in a real window (Xvfb, Mesa's
// software OpenGL): a zoom drag on the ruler gives all three one window, and the frame shows the
// curve in its colour and the shade before the sample start.

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include "BindingTestSupport.h"
#include "BasicToolsTestSupport.h"
#include "ViewGLSupport.h"
#include "language/signals/Signals.h"
#include "rest/widgets/rulers/TimeRuler.h"
#include "rest/sampleviews/SampleMarker.h"
#include "rest/sampleviews/SampleWaveformViewer.h"

using namespace ViewGL;

namespace
{
// A mono float WAV file of that many frames at one level.
void WriteLevel(const std::string& path, int frames, float level)
{
    juce::WavAudioFormat format;
    auto stream = std::make_unique<juce::FileOutputStream>(juce::File(path));
    std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(stream.get(), 48000.0, 1, 32, {}, 0));
    ASSERT_NE(writer, nullptr);
    stream.release();
    juce::AudioBuffer<float> buffer(1, frames);
    for (int i = 0; i < frames; ++i)
        buffer.setSample(0, i, level);
    writer->writeFromAudioSampleBuffer(buffer, 0, frames);
}

void Send(juce::Component& window, juce::Point<float> position, juce::ModifierKeys mods = {})
{
    juce::ComponentPeer* peer = window.getPeer();
    ASSERT_NE(peer, nullptr);
    juce::Desktop::setMousePosition(window.localPointToGlobal(position).roundToInt());
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position, mods,
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                           juce::Time::currentTimeMillis());
    TestSupport::PumpMessagesUntil([] { return true; }, std::chrono::milliseconds(20));
}

// The reddest pixel of a short column around (x, y) in component rows.
juce::Colour ReddestAround(int x, int y, int height)
{
    juce::Colour best;
    for (int dy = -3; dy <= 3; ++dy)
    {
        const juce::Colour c = ReadPixel(x, height - 1 - (y + dy));
        if (c.getRed() - c.getGreen() > best.getRed() - best.getGreen())
            best = c;
    }
    return best;
}
} // namespace

TEST(SampleViewsGL, AZoomDragOnTheRulerGivesTheViewsOneWindow)
{
    TestSupport::TempFolder folder("qc-sample-views");
    const std::string path = (folder.Path() / "level.wav").string();
    WriteLevel(path, 48000, 0.5f);

    // The parameters outlive the view, which deletes the widgets and their controllers.
    BindingTest::FakeRegistry registry;
    BindingTest::FakeGenerator generator(registry);
    registry.At(1).maxTextLength = 512;
    const char* const titles[] = {"Sample Start", "Sample End", "Loop Start", "Loop End"};
    const float values[] = {0.5f, 1.0f, 0.5f, 1.0f};
    std::vector<int32_t> ids;
    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i)
    {
        registry.At(i + 2).value = values[i];
        ids.push_back(i + 2);
        names.emplace_back(titles[i]);
    }

    GLView gl(400, 200);
    auto* box = new DeclarativeUI::SmartComponent("ruler box");
    box->setBounds(0, 0, 400, 40);
    gl.comp.addAndMakeVisible(box);
    gl.comp.AddSmartChild(box);
    auto* ruler = new TimeRuler("ruler", 1.0f, 20, 1.0f);
    ruler->setBounds(0, 0, 400, 40);
    box->addAndMakeVisible(ruler);
    box->AddSmartChild(ruler);
    ruler->UpdateAfterChildrenLoading();

    auto* viewer = new SampleWaveformViewer("wave", &generator, 1);
    viewer->curveColour = juce::Colour(0xFFFF0000u);
    auto* marker = new SampleMarker("marker", &generator, ids, names);
    for (DeclarativeUI::SmartComponent* widget :
         {static_cast<DeclarativeUI::SmartComponent*>(viewer), static_cast<DeclarativeUI::SmartComponent*>(marker)})
    {
        widget->setBounds(0, 40, 400, 160);
        gl.comp.addAndMakeVisible(widget);
        gl.comp.AddSmartChild(widget);
        widget->AttachToParentGLContext();
        widget->UpdateChildrenLayout();
    }
    marker->setInterceptsMouseClicks(false, false);
    for (int32_t id : ids)
        registry.Notify(id);

    std::vector<std::pair<double, double>> rulerZooms;
    DeclarativeUI::Slots sink;
    sink.RegisterSlot<void(double, double)>("Zoom", [&](double w, double s) { rulerZooms.emplace_back(w, s); });
    DeclarativeUI::SignalConnector(ruler, &sink).ConnectSignalToSlot("ZoomChanged", "Zoom");
    ASSERT_TRUE(DeclarativeUI::SignalConnector(ruler, viewer).ConnectSignalToSlot("ZoomChanged", "NewZoom"));
    ASSERT_TRUE(DeclarativeUI::SignalConnector(ruler, marker).ConnectSignalToSlot("ZoomChanged", "NewZoom"));

    registry.At(1).text = path;
    registry.Notify(1);
    ASSERT_TRUE(PumpUntil([&] { return viewer->GetLength() == 48000.0; }));
    // The waveform has appeared once its animation timer stops.
    ASSERT_TRUE(PumpUntil([&] { return !viewer->isTimerRunning(SampleWaveformViewer::kAppearTimer); }));
    ASSERT_TRUE(gl.Attach());

    // A downward drag on the ruler from its middle zooms in around the press.
    ASSERT_TRUE(PumpUntil([&] {
        Send(gl.view, {200.0f, 10.0f});
        return ruler->isMouseOver(false);
    }));
    Send(gl.view, {200.0f, 10.0f}, juce::ModifierKeys::leftButtonModifier);
    for (int y = 20; y <= 120; y += 10)
        Send(gl.view, {200.0f, static_cast<float>(y)}, juce::ModifierKeys::leftButtonModifier);
    Send(gl.view, {200.0f, 120.0f});
    ASSERT_GT(ruler->GetZoom(), 1.5f);
    ASSERT_FALSE(rulerZooms.empty());
    const auto [width, start] = rulerZooms.back();
    EXPECT_LT(width, 0.7);
    EXPECT_DOUBLE_EQ(viewer->GetZoomEnd() - viewer->GetZoomStart(), width);
    EXPECT_DOUBLE_EQ(viewer->GetZoomStart(), start);
    EXPECT_FLOAT_EQ(marker->GetViewWidth(), static_cast<float>(width));
    EXPECT_FLOAT_EQ(marker->GetViewStart(), static_cast<float>(start));

    // The sample start (0.5) sits near the middle of the zoomed window: shade on its left, the
    // waveform (a level of 0.5, drawn 0.4 x 160 x 0.5 px above the middle) on its right.
    const auto startX = static_cast<int>(marker->XOf(0.5f));
    ASSERT_GT(startX, 40);
    ASSERT_LT(startX, 360);
    juce::Colour curve, shade, clear;
    ASSERT_TRUE(gl.comp.RunAfterFrame([&] {
        curve = ReddestAround(startX + 30, 40 + 80 - 32, 200);
        shade = ReadPixel(startX - 30, 200 - 1 - 180);
        clear = ReadPixel(startX + 30, 200 - 1 - 180);
    }));
    EXPECT_TRUE(Near(curve, juce::Colours::red, 60)) << curve.toDisplayString(true);
    EXPECT_GT(shade.getGreen(), clear.getGreen() + 20)
        << shade.toDisplayString(true) << " against " << clear.toDisplayString(true);
}
