// The ADSR envelope with a feedback type, drawn by its function-tracer shader under Xvfb: the
// frame raises no OpenGL error and shows the curve in its colour.

#include <gtest/gtest.h>

#include "FakeParameters.h"
#include "ViewGLSupport.h"
#include "core/graphics/gl/GLHelpers.h"
#include "rest/widgets/envelopes/ADSREnvelope.h"

using namespace ViewGL;

TEST(EnvelopeGL, AFeedbackEnvelopeDrawsItsCurveThroughTheShader)
{
    // The parameters outlive the view, which deletes the envelope and its controllers.
    SliderTest::FakeRegistry registry;
    SliderTest::FakeGenerator generator(registry);
    const std::vector<std::string> roles{"attack", "decay", "sustain", "release"};
    for (int32_t id = 1; id <= 4; ++id)
    {
        registry.At(id).name = roles[static_cast<size_t>(id - 1)];
        registry.At(id).value = 0.5f;
    }
    ParamListSpec spec;
    spec.paramIds = {1, 2, 3, 4};
    spec.paramNames = roles;
    GLView gl(300, 100);
    auto* envelope = new ADSREnvelope("adsr", spec, &generator, false);
    envelope->settings.feedbackType = 0;
    envelope->settings.drawGlow = false;
    envelope->settings.linearTime = false;
    envelope->GetForeground().SetColour(juce::Colour(0xFFFF0000u));
    envelope->setBounds(0, 0, 300, 100);
    gl.comp.addAndMakeVisible(envelope);
    gl.comp.AddSmartChild(envelope);
    envelope->AttachToParentGLContext();
    envelope->UpdateAfterChildrenLoading();
    ASSERT_TRUE(envelope->IsOpenGLRendered());
    ASSERT_TRUE(gl.Attach());

    // The sustain point's vertex: the decay ends there, half a line to the right of its centre.
    const juce::Point<int> sustain = envelope->GetPoint(3).GetCentre();
    juce::Colour onCurve, above;
    bool compiled = false;
    int errors = -1;
    ASSERT_TRUE(gl.comp.RunAfterFrame([&] {
        onCurve = ReadPixel(sustain.x + 2, 100 - sustain.y);
        above = ReadPixel(sustain.x + 2, 100 - sustain.y + 20);
        if (auto* context = gl.comp.GetRenderContext())
            compiled = context->programs.count("common/FunctionTracer") != 0;
        errors = CheckOpenGLError();
    }));
    EXPECT_TRUE(compiled);
    EXPECT_EQ(errors, 0);
    EXPECT_TRUE(Near(onCurve, juce::Colours::red, 60)) << onCurve.toDisplayString(true);
    EXPECT_FALSE(Near(above, juce::Colours::red, 60)) << above.toDisplayString(true);
}
