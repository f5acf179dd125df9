// The scale selector over twelve note buttons and optional weight bars, headless.
#include <gtest/gtest.h>

#include "MusicalTestSupport.h"
#include "core/widgets/buttons/Button.h"
#include "rest/widgets/musical/Scales.h"
#include "core/widgets/sliders/composed/SliderComposer.h"
#include "core/widgets/sliders/views/SoftBar.h"

namespace
{
using namespace MusicalTest;
using Tarvel::JuceTarvelLib::Button;
using Tarvel::JuceTarvelLib::NoteNames;
using Tarvel::JuceTarvelLib::Scales;
using Bar = SliderComposer<SoftBar, NoFeature, WithNoFeature>;

// Runs the scale selector on fake parameters: 1 holds the user's notes as a 12-bit mask, 2 the
// chosen preset, and those from 20 up the weight bars. Make() builds the selector from a
// description, adds buttons and bars as children, and only then lets it take them over. Tests then
// act either as the user, through mouse calls, or as the host, by setting a value and notifying.
// They read back the mask, the writes and the button states.
constexpr const char* kUser = R"(<multiple_params title="user-scale-data" param="1"/>)";
constexpr const char* kPreset = R"(<multiple_params title="scale-preset" param="2"/>)";

class ScalesFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A mask m is held as m / 4095, so the 4096 values cover every combination of twelve
        // notes.
        MakeDiscrete(registry.At(1), 4096);
        // Three items sit at 0, 0.5 and 1, so the starting value of 1 is "Custom", the last one,
        // which shows the user's own notes.
        registry.At(2).items = {"Major", "Fifth", "Custom"};
        registry.At(2).value = 1.0f;
    }
    // A selector with its twelve buttons in a row of 20 px and the bars below them.
    std::unique_ptr<Scales> Make(const std::string& attributes, const std::string& params, int bars = 0,
                                 int barValues = 6, bool reversed = false)
    {
        // The attributes are joined directly to the tag name, so a non-empty string must begin
        // with a space.
        XmlFixture xml("<scales" + attributes + ">" + params + "</scales>");
        xml.context.parameterControllerGenerator = &generator;
        auto scales = Scales::Create(*xml.node, "sc", xml.context);
        scales->setBounds(0, 0, 240, 100);
        scales->setVisible(true);
        // A test may call Make() twice. The pointers of the earlier selector must go, or Shown()
        // would read both rows.
        buttons.clear();
        for (size_t i = 0; i < 12; ++i)
        {
            auto* button = new Button("sc_" + NoteNames()[i], true);
            button->setBounds(static_cast<int>(i) * 20, 0, 20, 20);
            button->SetAlphaHitTestOff(true);
            scales->addAndMakeVisible(button);
            scales->AddSmartChild(button);
            buttons.push_back(button);
        }
        for (int j = 0; j < bars; ++j)
        {
            // Bar j edits parameter 20 + j and belongs to note j, so 21 is C# and 22 is D.
            MakeDiscrete(registry.At(20 + j), barValues);
            ISliderAttribute a;
            a.mReverse = reversed;
            auto* bar = new Bar("bar" + std::to_string(j), a, &generator, std::vector<int32_t>{20 + j});
            bar->setBounds(j * 20, 30, 20, 60);
            scales->addAndMakeVisible(bar);
            scales->AddSmartChild(bar);
        }
        // Has to come after both loops: the selector takes its buttons and bars from the children
        // present at this point. The errors about the number and size of bars need them in place
        // too.
        scales->UpdateAfterChildrenLoading();
        return scales;
    }
    void Click(Button& button)
    {
        // There is no real pointer in a headless run, so hover is forced for the length of the
        // click.
        button.SetForcedHover(true);
        button.mouseDown(At(button, 5, 5));
        button.mouseUp(At(button, 5, 5));
        button.SetForcedHover(false);
    }
    // The user scale's mask as the parameter holds it.
    int Mask() { return static_cast<int>(registry.At(1).value * 4095.0f + 0.5f); }
    void SetMask(int mask)
    {
        registry.At(1).value = static_cast<float>(mask) / 4095.0f;
        // Setting the value alone tells nobody; the notification makes the selector take it over,
        // as a change from the host would.
        registry.Notify(1);
    }
    void SetPreset(float value)
    {
        registry.At(2).value = value;
        registry.Notify(2);
    }
    // One character per note with C at the left, so the string runs opposite to the hexadecimal
    // mask: 0x085 reads "101000010000".
    std::string Shown() const
    {
        std::string on;
        for (Button* button : buttons)
            on += button->GetToggleState() ? '1' : '0';
        return on;
    }

    BytesRegistry registry;
    BytesGenerator generator{registry};
    std::vector<Button*> buttons;
};

TEST_F(ScalesFixture, WithoutPresetClicksAndSweepsWriteTheMask)
{
    auto scales = Make({}, kUser);
    EXPECT_EQ(Shown(), "100000000000");
    Click(*buttons[2]);
    // C is bit 0 and D is bit 2, which makes 0x005.
    EXPECT_EQ(Mask(), 0x005);
    // A sweep from D over E and F copies D's state to them.
    for (const float x : {50.0f, 70.0f, 70.0f})
        scales->onSmartComponentMouseDrag(buttons[2], At(*buttons[2], x, 10));
    // Positions are relative to D's button, which starts at 40: 50 lands at 90 on E, and 70 at 110
    // on F. That adds bits 4 and 5 to 0x005. The repeated 70 changes nothing, so a sweep copies a
    // state and doesn't toggle.
    EXPECT_EQ(Mask(), 0x035);
    EXPECT_EQ(Shown(), "101011000000");
}

TEST_F(ScalesFixture, WithPresetAHandEditLeavesTheLibrary)
{
    auto scales = Make({}, std::string(kUser) + kPreset);
    // "Custom" is an item of the parameter but not a library scale, so it isn't listed.
    EXPECT_EQ(scales->GetScaleNames(), (std::vector<std::string>{"Major", "Fifth"}));
    SetPreset(0.5f); // "Fifth"
    EXPECT_EQ(Shown(), "100000010000");
    Click(*buttons[2]);
    EXPECT_FLOAT_EQ(registry.At(2).value, 1.0f) << "the preset goes to its last value first";
    // Fifth is 0x081, and the clicked D adds 0x004. The edit therefore starts from the scale
    // shown, not from the earlier user mask.
    EXPECT_EQ(Mask(), 0x085) << "then every button's state is written";
    const int writes = registry.writes;
    scales->onSmartComponentMouseDrag(buttons[2], At(*buttons[2], 50, 10));
    EXPECT_EQ(registry.writes, writes) << "no sweeps with a preset";
}

TEST_F(ScalesFixture, UserValueAndLibraryScale)
{
    auto scales = Make({}, std::string(kUser) + kPreset);
    // Only C# is in this mask; the selector adds C by itself.
    SetMask(0x002);
    EXPECT_EQ(scales->GetNoteOn()[0], 1) << "C always belongs to the scale";
    EXPECT_EQ(Shown(), "110000000000");
    SetPreset(0.0f); // "Major"
    EXPECT_EQ(Shown(), "101011010101");
    SetMask(0x00C);
    EXPECT_EQ(Shown(), "101011010101") << "the library scale stays shown";
    // D# isn't in Major, yet its state is 1: GetNoteOn() follows the user's notes even while the
    // buttons show a library scale.
    EXPECT_EQ(scales->GetNoteOn()[3], 1);
    SetPreset(1.0f);
    EXPECT_EQ(Shown(), "101100000000") << "the user's own notes come back";
}

TEST_F(ScalesFixture, WeightsFollowTheBars)
{
    auto scales = Make({}, std::string(kUser) + kPreset, 12);
    SetPreset(0.0f); // "Major": C 6, D 3
    // A table weight w from 1 to 6 goes to its bar as (w - 1) / 5, so 6 gives 1.0 and 3 gives 0.4.
    EXPECT_NEAR(registry.At(20).value, 1.0f, 1e-4);
    EXPECT_NEAR(registry.At(22).value, 0.4f, 1e-4);
    const auto& bars = scales->GetWeightSliders();
    ASSERT_EQ(bars.size(), 12u);
    // Read back, the weight is the value times 5, rounded: 0.5 gives 2.5 and so 3.
    for (const auto& [value, weight] : {std::pair{1.0f, 5}, {0.5f, 3}, {0.0f, 0}})
    {
        registry.At(21).value = value;
        // The mouse position is the same in each pass while the weight changes, so the handler
        // reads the bar's parameter and not the position.
        scales->onSmartComponentMouseDrag(bars[1], At(*bars[1], 5, 5));
        EXPECT_EQ(scales->GetNoteWeight()[1], weight) << value;
    }
    auto reversed = Make({}, kUser, 12, 6, true);
    registry.At(21).value = 0.0f;
    reversed->onSmartComponentMouseDrag(reversed->GetWeightSliders()[1], At(*reversed->GetWeightSliders()[1], 5, 5));
    // A reversed bar counts from the other end, so value 0 means the highest weight, 5.
    EXPECT_EQ(reversed->GetNoteWeight()[1], 5);
}

TEST_F(ScalesFixture, DescriptionErrors)
{
    // Bars are optional, as the tests without them show, but a partial set of 11 is refused.
    EXPECT_EQ(SliderErrorOf([&] { Make({}, kUser, 11); }),
              "[Scales] : if using weights, 12 weight sliders must be defined");
    EXPECT_EQ(SliderErrorOf([&] { Make({}, kUser, 12, 5); }),
              "[Scales] : weights sliders must use a discrete parameter with 6 values");
    // Each listed name must be in the library. Major is, so the error names only the second.
    EXPECT_EQ(SliderErrorOf([&] { Make(R"( scales-to-use="Major,Nope")", std::string(kUser) + kPreset); }),
              "[Scales] : Scale Nope does not exist");
    // Left to the end because it changes the shared registry: a later Make() would hit this error
    // first.
    MakeDiscrete(registry.At(1), 100);
    EXPECT_EQ(SliderErrorOf([&] { Make({}, kUser); }), "[Scales] : ScaleData parameter has not a valid size.");
}

TEST_F(ScalesFixture, ForgottenButtonsAreSkipped)
{
    auto scales = Make({}, kUser);
    // Only reports C's button as deleted; the button object itself still exists.
    scales->onSmartComponentDeleted(buttons[0]);
    SetMask(0x011);
    EXPECT_EQ(scales->GetNoteOn()[4], 1);
    // E's button is no longer available either, although only C's was reported, while the note
    // states still follow the parameter.
    EXPECT_EQ(scales->GetNoteButton(4), nullptr);
}

} // namespace
