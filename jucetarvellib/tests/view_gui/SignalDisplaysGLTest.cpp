// The live signal displays drawn through OpenGL under Xvfb: the spectrum's curve and grid, the
// stream tracer's trace, and an EQ handle dragged with real pointer events.

#include <gtest/gtest.h>

#include <type_traits>

#include "StreamTestSupport.h"
#include "PeerWindow.h"
#include "ViewGLSupport.h"
#include "XServerPointer.h"
#include "rest/widgets/displays/CircularBandsViewer.h"
#include "rest/widgets/spectrum/EQSpectrum.h"
#include "rest/widgets/spectrum/Spectrum.h"
#include "rest/widgets/streams/StreamFeedbackTracer.h"

using namespace ViewGL;
using namespace StreamTest;

namespace
{
// Spectrum, tracer, equaliser and circular band displays are drawn in an OpenGL view from streams
// and parameters that the tests fill. SignalDisplaysGLAddWidget gives a widget to the view,
// finishes its loading and stops its timer. The spectrum and tracer tests then write to a stream,
// pull it, attach the view and read pixels in RunAfterFrame, while the bands test has just
// parameters to set. The equaliser test drags a handle with the X server's pointer and reads the
// parameters instead.
template <class Widget>
Widget* SignalDisplaysGLAddWidget(ViewComp& comp, std::unique_ptr<Widget> owned, juce::Rectangle<int> bounds)
{
    Widget* widget = owned.release();
    widget->setBounds(bounds);
    comp.addAndMakeVisible(widget);
    comp.AddSmartChild(widget);
    widget->AttachToParentGLContext();
    widget->UpdateChildrenLayout();
    widget->UpdateAfterChildrenLoading();
    // This comes last so that a timer started by the calls above is stopped too, and the test
    // alone decides when a stream is pulled. For a widget without a timer the call is left out at
    // compile time.
    if constexpr (std::is_base_of_v<juce::Timer, Widget>)
        widget->stopTimer();
    return widget;
}

// The column of a frequency.
int ColumnOf(const Spectrum& spectrum, float frequency)
{
    // upper_bound finds the first edge above the frequency, and the column starts one edge
    // earlier: with edges 20, 200 and 2000, 1000 Hz gives 2 - 1 = 1. The edges must ascend, and a
    // frequency below the first one gives -1.
    const auto& edges = spectrum.GetColumnEdges();
    return static_cast<int>(std::upper_bound(edges.begin(), edges.end(), frequency) - edges.begin()) - 1;
}

// The parameters and streams outlive the view, which deletes the widgets and their controllers.
struct Streams
{
    Parameters parameters;
    Generator generator{parameters};
    TestStream stream{48000.0f};
    Streams() { parameters.BindStream(1, stream); }
};
} // namespace

TEST(SignalDisplaysGL, TheSpectrumCurveCrossesItsPeakAndTheGridLiesOnItsDbLines)
{
    Streams s;
    GLView gl(200, 100);
    Element element(R"(<spectrum param="1" spectrum-color="#FFFF0000" grid-color="#FF00FF00" min-db="-100" max-db="20"
        min-frequency="20" max-frequency="20000" display-vertical-lines="0" display-amplitude-labels="0"
        spectrum-curve-thickness="4"/>)");
    auto* spectrum = SignalDisplaysGLAddWidget(
        gl.comp, Spectrum::Create(element.Node(), "analyser", element.context, &s.generator), {0, 0, 200, 100});
    s.stream.Write(Sine(1000.0f, 48000.0f, 16384 * 3));
    ASSERT_TRUE(spectrum->PullAndAnalyse());
    ASSERT_TRUE(gl.Attach());

    const int x = ColumnOf(*spectrum, 1000.0f);
    // 0 dB (less the scalloping) in a range of -100..20 over 100 pixels: about 83 from the bottom.
    const float y = (spectrum->GetStreams()[0].db[static_cast<size_t>(x)] + 100.0f) / 120.0f * 100.0f;
    juce::Colour onCurve, onGrid, offGrid;
    ASSERT_TRUE(gl.comp.RunAfterFrame([&] {
        onCurve = ReadPixel(x, static_cast<int>(y));
        // -48 dB at (52 / 120) * 100 = 43.3 from the bottom, one pixel thick.
        onGrid = ReadPixel(190, 43);
        // Row 47 is about -43.6 dB, four pixels above the grid line and clear of its one pixel.
        offGrid = ReadPixel(190, 47);
    }));
    EXPECT_TRUE(Near(onCurve, juce::Colours::red, 40)) << onCurve.toDisplayString(true);
    EXPECT_TRUE(Near(onGrid, juce::Colour(0xFF00FF00u), 40)) << onGrid.toDisplayString(true);
    EXPECT_FALSE(Near(offGrid, juce::Colour(0xFF00FF00u), 40)) << offGrid.toDisplayString(true);
}

TEST(SignalDisplaysGL, TheTracerDrawsTheNewestValuesAtTheRightEdge)
{
    Streams s;
    TestStream values(100.0f);
    s.parameters.BindStream(11, values);
    GLView gl(200, 100);
    Element element(R"(<streamfeedbacktracer nb-val-streams="1" nb-seconds-shown="2" y-relative-padding="0"
        ValStream0-color="#FFFF0000" ValStream0-line-thickness="4">
        <multiple_params param="11" title="ValStream0"/></streamfeedbacktracer>)");
    auto* tracer = SignalDisplaysGLAddWidget(
        gl.comp, StreamFeedbackTracer::Create(element.Node(), "trace", element.context, &s.generator),
        {0, 0, 200, 100});
    // At 100 values a second, 50 values are 0.5 s of the 2 s shown, a quarter of the 200 px:
    // columns 150 to 199. Column 196 lies in that stretch, while column 20 stands for about 1.8 s
    // ago.
    values.Write(std::vector<float>(50, 0.5f)); // the last half second
    ASSERT_TRUE(tracer->PullStreams());
    ASSERT_TRUE(gl.Attach());
    juce::Colour newest, older;
    ASSERT_TRUE(gl.comp.RunAfterFrame([&] {
        newest = ReadPixel(196, 50);
        older = ReadPixel(20, 50);
    }));
    EXPECT_TRUE(Near(newest, juce::Colours::red, 40)) << newest.toDisplayString(true);
    EXPECT_FALSE(Near(older, juce::Colours::red, 40)) << "the rest is still at its default 0";
}

TEST(SignalDisplaysGL, ARealDragOfAnEqHandleWritesFrequencyAndGain)
{
    Streams s;
    for (const int id : {10, 13, 16})
    {
        s.parameters.At(id).mapping.min = 20.0f;
        s.parameters.At(id).mapping.max = 20000.0f;
    }
    s.parameters.At(13).value = s.parameters.At(13).mapping.ToNormalized(1000.0f);
    s.parameters.At(14).value = 0.5f;
    std::string xml = R"(<eq_spectrum param="1" nb-spectrum-streams="1" filter-curve-type="force-eq">
        <multiple_params param="1" title="Spectrum Stream 1"/>)";
    const char* roles[] = {"Low Shelf Frequency",  "Low Shelf Gain",  "Low Shelf Curve",
                           "Bell Frequency",       "Bell Gain",       "Bell Q",
                           "High Shelf Frequency", "High Shelf Gain", "High Shelf Curve"};
    // Roles follow the ids from 10 up, so the bell has 13 for its frequency, 14 for its gain and
    // 15 for its Q.
    for (int r = 0; r < 9; ++r)
        xml += "<multiple_params param=\"" + std::to_string(10 + r) + "\" title=\"" + roles[r] + "\"/>";
    Element element(xml + "</eq_spectrum>");
    GLView gl(400, 200);
    auto* eq = SignalDisplaysGLAddWidget(
        gl.comp, EQSpectrum::Create(element.Node(), "eq", element.context, &s.generator), {0, 0, 400, 200});
    ASSERT_TRUE(gl.Attach());

    // Through the X server, as a hand moves the mouse: the pointer's own motion events are the
    // drag's, so none of them can end it half-way.
    TestSupport::XServerPointer pointer;
    ASSERT_TRUE(pointer.IsOpen());
    const auto moveTo = [&](juce::Point<float> local) {
        const juce::Point<int> screen = eq->localPointToGlobal(local).roundToInt();
        pointer.Move(screen);
        pointer.Sync();
        // Waiting until JUCE reports the new position keeps the next press, move or release from
        // overtaking this one.
        ASSERT_TRUE(TestSupport::PumpMessagesUntil([&] { return juce::Desktop::getMousePosition() == screen; },
                                                   std::chrono::seconds(20)));
    };
    const juce::Point<float> handle = eq->GetHandlePosition(1);
    // The handle's y is measured from the bottom and a component's from the top, hence the flip.
    const juce::Point<float> start{handle.x, 200.0f - handle.y};
    // A y of 50 is a quarter of the way down, so the gain should end at 1 - 50 / 200 = 0.75.
    const juce::Point<float> end{start.x + 80.0f, 50.0f};
    moveTo(start);
    pointer.Press(true);
    moveTo({start.x + 40.0f, 100.0f});
    moveTo(end);
    pointer.Press(false);
    pointer.Sync();
    // The press, moves and release reach the widget as X events, later than the calls that make
    // them, so the values are read only once the gesture on 15 has ended. The check for an empty
    // list comes first because back() needs an element.
    ASSERT_TRUE(TestSupport::PumpMessagesUntil(
        [&] { return !s.parameters.registry.gestures.empty() && s.parameters.registry.gestures.back() == "end 15"; },
        std::chrono::seconds(20)));

    const float frequency = s.parameters.At(13).mapping.FromNormalized(s.parameters.At(13).value);
    EXPECT_NEAR(frequency, eq->GetColumnEdges()[static_cast<size_t>(end.x)], 1.0f);
    EXPECT_NEAR(s.parameters.At(14).value, 0.75f, 0.02f) << "50 px from the top of 200";
    EXPECT_EQ(s.parameters.registry.gestures.front(), "begin 13");
    EXPECT_EQ(s.parameters.registry.gestures.back(), "end 15");
}

TEST(SignalDisplaysGL, BandsAtTheirTopFillTheBlobFromFaintCentreToStrongRim)
{
    Streams s;
    std::string xml = R"(<circular-bands-view nb-bands="4" curve-color="#FFFF0000">)";
    for (int j = 0; j < 4; ++j)
    {
        xml += "<multiple_params param=\"" + std::to_string(40 + j) + "\" title=\"Band" + std::to_string(j) + "\"/>";
        s.parameters.At(40 + j).value = 1.0f;
    }
    Element element(xml + "</circular-bands-view>");
    GLView gl(200, 200);
    SignalDisplaysGLAddWidget(
        gl.comp, CircularBandsViewer::Create(element.Node(), "bands", element.context, &s.generator), {0, 0, 200, 200});
    ASSERT_TRUE(gl.Attach());
    juce::Colour centre, nearRim, outside;
    ASSERT_TRUE(gl.comp.RunAfterFrame([&] {
        centre = ReadPixel(100, 100);
        nearRim = ReadPixel(100, 100 + 88); // 0.88 of the disc's radius, inside the curve (0.92)
        // The corner is about 137 px from the centre, beyond the radius of 100, so it gives the
        // plain background that the blend below works from.
        outside = ReadPixel(3, 3);
    }));
    // Blended over the view's grey: red = alpha + grey * (1 - alpha / 255).
    const auto red = [&](double alpha) { return alpha + outside.getRed() * (1.0 - alpha / 255.0); };
    // Alpha is 26 at the centre and grows towards 204 at the full radius. Over a grey of 39, for
    // example, the centre would read 26 + 39 * (1 - 26 / 255), about 61.
    EXPECT_NEAR(centre.getRed(), red(26), 6) << centre.toDisplayString(true);
    // Here alpha is 26 + 178 * 0.88, about 183, which over the same grey of 39 gives a red near
    // 194.
    EXPECT_NEAR(nearRim.getRed(), red(26 + (204 - 26) * 0.88), 8) << nearRim.toDisplayString(true);
    EXPECT_EQ(outside.getRed(), outside.getGreen()) << "nothing drawn outside the curve";
}
