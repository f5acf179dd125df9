// Sweeps with the X server's pointer (Xvfb): across a row of faders joined by a click-and-drag
// selector, and around the ring of the trance-gate step editor.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "MusicalTestSupport.h"
#include "MessagePump.h"
#include "XServerPointer.h"
#include "core/actions/selection/ClickAndDragSelector.h"
#include "core/widgets/knobs/Slider.h"
#include "rest/widgets/musical/TranceGateSequencerEditor.h"

namespace
{
using namespace MusicalTest;
using namespace std::chrono_literals;
using Tarvel::JuceTarvelLib::ClickAndDragSelector;
using Tarvel::JuceTarvelLib::Slider;
using Tarvel::JuceTarvelLib::TranceGateSequencerEditor;

// Drags the X server's pointer over widgets in a desktop window and checks the parameters or steps
// it leaves behind. Each test builds its own content, passes it to Show, and only then converts
// local points to screen points, which depend on the window's position. Pauses between moves let
// the message loop handle the intermediate positions, and the final state is polled after the
// release.
class SweepsOnScreen : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(pointer.IsOpen()) << "no X server (run under xvfb-run)"; }
    void TearDown() override
    {
        window.removeAllChildren();
        window.removeFromDesktop();
    }
    void Show(juce::Component& content)
    {
        window.setBounds(60, 60, content.getWidth(), content.getHeight());
        window.addAndMakeVisible(content);
        window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        window.setVisible(true);
        ASSERT_TRUE(TestSupport::PumpMessagesUntil([&] { return content.isShowing(); }, 10s));
        TestSupport::Settle(100);
    }
    // Moves the pressed pointer from one screen point to another in small steps, each given
    // time to land.
    void Drag(juce::Point<int> from, juce::Point<int> to, int steps = 40)
    {
        for (int step = 1; step <= steps; ++step)
        {
            // Multiplying before dividing keeps the integer path exact. For an offset of (150,
            // -70) in 40 steps, dividing first would give (3, -1) per step and end at (120, -40).
            pointer.Move(from + (to - from) * step / steps);
            TestSupport::Settle(15);
        }
    }

    BytesRegistry registry;
    BytesGenerator generator{registry};
    juce::Component window{"window"};
    TestSupport::XServerPointer pointer;
};

TEST_F(SweepsOnScreen, SweepOverFourFadersDrawsARamp)
{
    SmartComponent panel("panel");
    panel.setBounds(0, 0, 200, 120);
    std::vector<Slider*> faders;
    for (int i = 0; i < 4; ++i)
    {
        // The pieces join to an element such as <fader param="1" style="kVerticalFader"/>;
        // parameter ids start at 1, fader names at f0.
        XmlFixture xml(R"(<fader param=")" + std::to_string(i + 1) + R"(" style="kVerticalFader"/>)");
        xml.context.parameterControllerGenerator = &generator;
        auto fader = Slider::Create(*xml.node, "f" + std::to_string(i), xml.context, nullptr);
        fader->setBounds(i * 50, 10, 40, 100);
        fader->UpdateAfterChildrenLoading();
        registry.At(i + 1).value = 0.5f;
        // The raw pointer is kept before release() empties the unique_ptr; it stays valid as long
        // as the panel keeps the fader.
        faders.push_back(fader.get());
        panel.addAndMakeVisible(fader.get());
        panel.AddSmartChild(fader.release());
    }
    XmlFixture xml(R"(<click_and_drag_selector parent-name="panel"><children component="f0"/>
        <children component="f1"/><children component="f2"/><children component="f3"/></click_and_drag_selector>)");
    // The selector's parent-name is looked up by this key, and its children entries use the names
    // given to the faders above.
    xml.context.components["panel"] = &panel;
    auto selector = ClickAndDragSelector::Create(*xml.node, "sweep", xml.context);
    Show(panel);

    const juce::Point<int> from = faders[0]->localPointToGlobal(juce::Point<int>(20, 80));
    // The straight path crosses the middles of faders 1, 2 and 3 at local heights of about 57, 33
    // and 10, hence the rising values expected below.
    const juce::Point<int> to = faders[3]->localPointToGlobal(juce::Point<int>(20, 10));
    pointer.Move(from);
    TestSupport::Settle(50);
    pointer.Press(true);
    TestSupport::Settle(50);
    Drag(from, to);
    pointer.Press(false);
    // A negative drag value marks the end of the drag, so the values are read only after the
    // release has been handled.
    ASSERT_TRUE(TestSupport::PumpMessagesUntil([&] { return selector->GetDragValue() < 0.0f; }, 10s));
    const float v1 = registry.At(2).value, v2 = registry.At(3).value, v3 = registry.At(4).value;
    EXPECT_LT(v1, v2);
    EXPECT_LT(v2, v3);
    EXPECT_GT(v3, 0.8f) << v1 << " " << v2 << " " << v3;
    for (Slider* fader : faders)
        EXPECT_FALSE(fader->IsSelectorDriven()) << fader->getName();
}

TEST_F(SweepsOnScreen, DragAroundTheRingPaintsSteps)
{
    // The count constructor is needed: a "\0" literal would convert to an empty string, not 32
    // zero bytes.
    registry.bytes[1] = std::string(32, '\0');
    registry.bytes[2] = std::string(32, '\0');
    MakeDiscrete(registry.At(3), 31);
    registry.At(3).value = 14.0f / 30.0f; // 16 steps
    XmlFixture xml(R"(<trance-gate-sequencer-editor><multiple_params title="steps" param="1"/>
        <multiple_params title="ties" param="2"/><multiple_params title="nb-steps" param="3"/>
        </trance-gate-sequencer-editor>)");
    xml.context.parameterControllerGenerator = &generator;
    auto gate = TranceGateSequencerEditor::Create(*xml.node, "gate", xml.context);
    gate->setBounds(0, 0, 200, 200);
    // Announces the step count before the layout and before the ring is touched.
    registry.Notify(3);
    gate->UpdateChildrenLayout();
    Show(*gate);

    // Along the ring, from the middle of step 0 to the middle of step 3.
    const auto onRing = [&](float step) {
        // Angles run clockwise from the top. Step 0 gives about (117, 14) and step 3 about (186,
        // 83) in the 200 by 200 editor.
        const float a = (step + 0.5f) * juce::MathConstants<float>::twoPi / 16.0f;
        return gate->localPointToGlobal(
            juce::Point<float>(100.0f + 88.0f * std::sin(a), 100.0f - 88.0f * std::cos(a)).roundToInt());
    };
    pointer.Move(onRing(0.0f));
    TestSupport::Settle(50);
    pointer.Press(true);
    TestSupport::Settle(50);
    // Ten moves per step, each about 3.5 pixels, keep the pointer on the ring instead of cutting
    // across it; k = 30 ends at the middle of step 3.
    for (int k = 1; k <= 30; ++k)
    {
        pointer.Move(onRing(static_cast<float>(k) * 0.1f));
        TestSupport::Settle(15);
    }
    pointer.Press(false);
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return gate->GetDragMode() == 0 && gate->IsOn(3); }, 10s));
    for (int step = 0; step < 4; ++step)
        EXPECT_TRUE(gate->IsOn(step)) << step;
    // The path stops half a step before step 4, so that step must stay off.
    EXPECT_FALSE(gate->IsOn(4));
}

} // namespace
