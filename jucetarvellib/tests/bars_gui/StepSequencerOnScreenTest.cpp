// The step sequencer in a real window under Xvfb: a line drawn across the steps with the X
// server's pointer, seen in the parameters and on the screen.
#include "OnScreenFixture.h"

#include "rest/widgets/bars/StepSequencer.h"

namespace
{
using namespace BehaviourTest;
using TestSupport::Settle;
using TestSupport::WaitFor;

// Each move is followed by a short pause, so that a drag reaches the widget as a series of
// separate moves.
class StepSequencerOnScreen : public OnScreenFixture
{
protected:
    void MoveTo(juce::Point<int> p)
    {
        pointer.Move(p);
        Settle(30);
    }
};

TEST_F(StepSequencerOnScreen, ALineDraggedAcrossTheStepsSetsThemOnScreen)
{
    constexpr int n = 8;
    // Parameters 1 to 18 go to the sequencer itself, with only the first at 1. The steps have
    // their own, 101 to 108, set to 0 below.
    for (int id = 1; id <= 2 * n + 2; ++id)
        registry.At(id).value = id == 1 ? 1.0f : 0.0f;
    std::string steps;
    for (int i = 0; i < n; ++i)
    {
        registry.At(101 + i).value = 0.0f;
        // All the bars are declared at x 0; the automatic layout puts them side by side, 320 / 8 =
        // 40 pixels each.
        steps += "<softbar title=\"Step" + std::to_string(i) + "\" param=\"" + std::to_string(101 + i) +
                 "\" x=\"0\" y=\"0\" w=\"40\" h=\"200\" bg-color=\"#FF202020\" fg-color=\"#FF00FF00\"/>";
    }
    std::string params;
    for (int id = 1; id <= 2 * n + 2; ++id)
        params += "<multiple_params param=\"" + std::to_string(id) + "\"/>";
    ASSERT_TRUE(Build(R"(<box title="Back" x="0" y="0" w="800" h="600" bg-color="#FF000000"/>
        <step-sequencer title="Seq" x="100" y="100" w="320" h="200" max-step="8" min-step="2" auto-layout="true"
            step-margin="0" draw-gradient="false">)" +
                          params + steps + "</step-sequencer>",
                      ""));
    auto* seq = dynamic_cast<Tarvel::JuceTarvelLib::StepSequencer*>(Component("Seq"));
    ASSERT_NE(seq, nullptr);
    Call<void(int)>(*seq, "SelectCurrentTool", 1);
    Show();
    const juce::Point<int> origin = seq->getScreenPosition();
    // Every step is empty before the drag.
    const auto probe = [&](int step, float value) {
        // Gives the middle of a step at the height of a value: step 6 at 0.6 is x 260 and y 80
        // from the corner.
        return origin + juce::Point<int>(step * 40 + 20, static_cast<int>((1.0f - value) * 200.0f));
    };
    EXPECT_NE(pointer.PixelAt(probe(6, 0.6f)), 0x00FF00u);

    MoveTo(origin + juce::Point<int>(1 * 40 + 20, 160)); // step 1 at 0.2
    pointer.Press(true);
    Settle(40);
    // Two moves for each step, on a line from y 160 at x 60 to y 40 at x 260, so step 6 ends at
    // 0.8.
    for (int x = 60; x <= 6 * 40 + 20; x += 20)
        MoveTo(origin + juce::Point<int>(x, 160 - (x - 60) * 120 / 200));
    pointer.Press(false);
    ASSERT_TRUE(WaitFor([&] { return registry.At(107).value > 0.7f; })) << registry.At(107).value;
    // One step is 40 pixels across and so 24 of the 200 up, which is 0.12. Step 4, for example,
    // gets 0.2 + 3 * 0.12 = 0.56.
    for (int i = 1; i <= 6; ++i)
        EXPECT_NEAR(registry.At(101 + i).value, 0.2f + 0.12f * static_cast<float>(i - 1), 0.02f) << i;
    // Steps 0 and 7 lie on either side of the drag and must keep their 0.
    EXPECT_FLOAT_EQ(registry.At(101).value, 0.0f);
    EXPECT_FLOAT_EQ(registry.At(108).value, 0.0f);
    EXPECT_TRUE(WaitFor([&] { return seq->GetTouchedCount() == 0u; })) << "the release closed the gestures";
    // Writes a picture of the window only when the variable names a file; the checks do not depend
    // on it.
    if (const char* shot = std::getenv("BARS_SNAPSHOT"))
    {
        juce::File file(shot);
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(root->createComponentSnapshot(root->getLocalBounds()), out);
    }
    // On screen: step 6 now shows its value at the probe, step 7 still does not.
    ASSERT_TRUE(WaitFor([&] { return pointer.PixelAt(probe(6, 0.6f)) == 0x00FF00u; }))
        << std::hex << pointer.PixelAt(probe(6, 0.6f));
    EXPECT_EQ(pointer.PixelAt(probe(6, 0.9f)), 0x202020u) << "above the drawn value";
    EXPECT_EQ(pointer.PixelAt(probe(7, 0.1f)), 0x202020u) << "step 7 was not touched";
    // Step 1 has the value 0.2, so its bar covers the height of 0.1.
    EXPECT_EQ(pointer.PixelAt(probe(1, 0.1f)), 0x00FF00u);
}

} // namespace
