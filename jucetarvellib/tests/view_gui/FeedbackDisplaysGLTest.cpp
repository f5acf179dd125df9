// The live displays drawn through OpenGL under Xvfb: the tracer's shader draws the trace, and
// the animated image uploads each distinct frame once per flush.

#include <gtest/gtest.h>

#include "FakeParameters.h"
#include "ViewGLSupport.h"
#include "rest/widgets/displays/FeedbackTracer.h"
#include "rest/widgets/displays/GLAnimatedImage.h"

using namespace ViewGL;

namespace
{
// Two widgets are drawn through OpenGL and checked by reading pixels back. AddWidget hands a
// widget to the view, which deletes it, and attaches it to the OpenGL context; the raw pointer it
// returns is good only while the view lives. Each test attaches the view, reads pixels inside
// RunAfterFrame once a frame is drawn, and makes its checks after that call returns.
template <class Widget>
Widget* AddWidget(ViewComp& comp, std::unique_ptr<Widget> owned, juce::Rectangle<int> bounds)
{
    Widget* widget = owned.release();
    widget->setBounds(bounds);
    comp.addAndMakeVisible(widget);
    comp.AddSmartChild(widget);
    widget->AttachToParentGLContext();
    return widget;
}

juce::Image Filled(juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, 16, 16, true);
    image.clear(image.getBounds(), colour);
    return image;
}
} // namespace

TEST(FeedbackDisplaysGL, TheTracerShaderDrawsTheTraceColourAtTheRightEdge)
{
    // The parameters outlive the view, which deletes the tracer and its controller.
    SliderTest::FakeRegistry registry;
    SliderTest::FakeGenerator generator(registry);
    GLView gl(200, 100);
    auto* tracer = AddWidget(gl.comp, std::make_unique<FeedbackTracer>("trace", &generator, 1), {0, 0, 200, 100});
    tracer->thicknessRelativeToWidth = false;
    tracer->lineThickness = 4.0f;
    tracer->pretty = false;
    tracer->feedbackColour = juce::Colour(0xFFFF0000u);
    // The history and the sample count are both 100, so the one level fills the whole trace.
    tracer->SetHistorySize(100);
    const std::vector<float> samples(100, 0.75f); // y = 4 + 0.5 * 92 = 50, from the bottom
    tracer->AddSamples(samples.data(), samples.size());
    ASSERT_TRUE(gl.Attach());

    juce::Colour onTrace, offTrace;
    bool compiled = false;
    ASSERT_TRUE(gl.comp.RunAfterFrame([&] {
        onTrace = ReadPixel(195, 50);
        offTrace = ReadPixel(195, 80);
        // Without a render context compiled stays false and the test fails. The program's name in
        // the map shows that the shader was built.
        if (auto* context = gl.comp.GetRenderContext())
            compiled = context->programs.count("common/FeedbackTracer") != 0;
    }));
    EXPECT_TRUE(compiled);
    EXPECT_TRUE(Near(onTrace, juce::Colours::red, 40)) << onTrace.toDisplayString(true);
    EXPECT_FALSE(Near(offTrace, juce::Colours::red, 40)) << offTrace.toDisplayString(true);
}

TEST(FeedbackDisplaysGL, TheAnimatedImageUploadsEachFrameOnceUntilAResize)
{
    GLView gl(200, 100);
    auto* image = AddWidget(gl.comp, std::make_unique<GLAnimatedImage>("frames"), {0, 0, 100, 100});
    ASSERT_TRUE(gl.Attach());
    EXPECT_EQ(image->GetUploadCount(), 0) << "no image, nothing drawn";
    const juce::Image frames[] = {Filled(juce::Colours::red), Filled(juce::Colours::lime), Filled(juce::Colours::blue)};
    juce::Colour shown;
    for (int round = 0; round < 2; ++round)
        for (const juce::Image& frame : frames)
        {
            // Copies of a juce::Image share their pixels, so the second round shows the same three
            // images and must find them in the cache: six frames shown, three uploads.
            image->SetOverrideImage(frame);
            ASSERT_TRUE(gl.comp.RunAfterFrame([&] { shown = ReadPixel(50, 50); }));
            EXPECT_TRUE(Near(shown, frame.getPixelAt(0, 0), 40)) << shown.toDisplayString(true);
        }
    EXPECT_EQ(image->GetUploadCount(), 3);
    EXPECT_EQ(image->GetCachedTextureCount(), 3u);

    image->setBounds(0, 0, 120, 100);
    // The empty call just waits for a frame after the resize. Only the blue image, the last one
    // set, is drawn again, which makes 3 + 1 = 4 uploads and one cached texture.
    ASSERT_TRUE(gl.comp.RunAfterFrame([] {}));
    EXPECT_EQ(image->GetUploadCount(), 4) << "a resize flushes the cache";
    EXPECT_EQ(image->GetCachedTextureCount(), 1u);
}
