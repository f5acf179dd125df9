// Editing a highlighted region with the mouse, the "HasHighlight" signal, and the random
// fader painted headless.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "core/binding/IParameterData.h"
#include "FeatureTestSupport.h"
#include "core/widgets/sliders/features/WithHighlightedRegion.h"
#include "core/widgets/sliders/views/SoftBar.h"

namespace
{
using namespace SliderTest;

using Highlighted = SliderComposer<SoftBar, TestSet<WithHighlightedRegion>, WithHighlightedRegion>;

class RegionEditing : public FeatureFixture
{
protected:
    std::unique_ptr<Highlighted> MakeRegion(const std::string& children)
    {
        XmlFixture xml(R"(<softbar param="1"><multiple_params param="5" title="highlighted-region"/>)" + children +
                       "</softbar>");
        xml.context.parameterControllerGenerator = &regions;
        auto slider = Highlighted::Create(*xml.node, "comp", nullptr, xml.context);
        slider->setBounds(0, 0, 20, 100);
        registry.Notify(5); // the region as the parameter holds it
        return slider;
    }
    void ExpectRegion(float min, float max)
    {
        const auto [a, b] = regions.Read();
        EXPECT_NEAR(a, min, 1e-5);
        EXPECT_NEAR(b, max, 1e-5);
    }
    juce::MouseEvent At(juce::Component& c, float y, juce::ModifierKeys mods = {})
    {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {10.f, y}, mods, 0.f, 0.f, 0.f, 0.f,
                                0.f, &c, &c, juce::Time(0), {10.f, y}, juce::Time(0), 1, false);
    }

    RegionGenerator regions{registry};
};

TEST_F(RegionEditing, DraggingAnEndKeepsTheMinimumWidthAndDoubleClickMakesOne)
{
    regions.Write(0.2f, 0.6f);
    registry.At(6).value = 1.f; // editable
    auto slider = MakeRegion(R"(<multiple_params param="6" title="highlight-edit"/>)");
    std::vector<int> emitted;
    slider->mHasHighlightSignal.connect([&](int v) { emitted.push_back(v); });

    int32_t id = 1;
    ASSERT_TRUE(slider->HandleMouseEvent(ISlider::ButtonDown, At(*slider, 0.f), id));
    ASSERT_TRUE(slider->HandleMouseEvent(ISlider::Drag, At(*slider, 95.f), id)); // the maximum down by 0.38
    ExpectRegion(0.17f, 0.22f);
    ASSERT_TRUE(slider->HandleMouseEvent(ISlider::Drag, At(*slider, 142.5f), id)); // down to 0.03
    ExpectRegion(0.f, 0.05f);
    // A release hands the region's gesture back to the slider.
    EXPECT_FALSE(slider->HandleMouseEvent(ISlider::ButtonUp, At(*slider, 142.5f), id));
    EXPECT_EQ(id, 5);

    id = 1;
    registry.At(1).value = 0.9f;
    EXPECT_TRUE(slider->HandleMouseEvent(ISlider::DoubleClick, At(*slider, 10.f), id));
    ExpectRegion(0.95f, 1.f);

    // The slot removes it: no region, no highlight.
    CallSlot<void()>(*slider, "RemoveHighlight");
    ExpectRegion(-1.f, -1.f);
    EXPECT_FALSE(slider->HandleMouseEvent(ISlider::ButtonDown, At(*slider, 0.f), id));
    slider->CreateDefaultRegion();
    ExpectRegion(0.9f, 1.f);
    EXPECT_EQ(emitted, (std::vector<int>{0, 1}));
}

TEST_F(RegionEditing, WithoutAnEditEntryOnlyHoverHighlights)
{
    regions.Write(0.2f, 0.6f);
    auto slider = MakeRegion(R"(<multiple_params param="7" title="highlight-hover"/>)");
    std::vector<int> emitted;
    slider->mHasHighlightSignal.connect([&](int v) { emitted.push_back(v); });
    int32_t id = 1;
    EXPECT_FALSE(slider->HandleMouseEvent(ISlider::ButtonDown, At(*slider, 0.f), id));
    Set(7, 1.f);
    Set(7, 0.f);
    EXPECT_EQ(emitted, (std::vector<int>{1, 0}));
}

TEST_F(FeatureFixture, RandomFaderPaintsRangeAndMarkerUntilLocked)
{
    registry.At(1).value = 0.5f;
    auto fader = Make<SoftBar, WithFaderRandom>(
        R"(<softbar param="1" fader-size="4" fader-color="0xFF0000FF" rand-color="0xFFFF0000"
                    rand-fader-color="0xFF00FF00"><multiple_params param="2" title="rand-amount"/>
           <multiple_params param="3" title="deviation"/><multiple_params param="4" title="rand-lock"/></softbar>)");
    // A vertical 20 x 100 bar: value v sits at y = 100 (1 - v). Range 0.3..0.7, marker at 0.6.
    // The dominant channel, so that edge smoothing does not matter.
    const auto is = [](juce::Colour c, uint32_t argb) {
        const juce::Colour want(argb);
        return std::abs(c.getRed() - want.getRed()) < 8 && std::abs(c.getGreen() - want.getGreen()) < 8 &&
               std::abs(c.getBlue() - want.getBlue()) < 8 && c.getAlpha() > 247;
    };
    Set(2, 0.2f); // the random state follows its parameters' notifications
    Set(3, 0.75f);
    EXPECT_TRUE(is(PixelAt(*fader, 10, 35), 0xFFFF0000u));  // inside the range, above the marker
    EXPECT_TRUE(is(PixelAt(*fader, 10, 40), 0xFF00FF00u));  // the marker
    EXPECT_TRUE(is(PixelAt(*fader, 10, 50), 0xFF0000FFu));  // the cap at the value
    EXPECT_FALSE(is(PixelAt(*fader, 10, 20), 0xFFFF0000u)); // beyond 0.7
    Set(4, 1.f);                                            // locked: the cap alone
    EXPECT_FALSE(is(PixelAt(*fader, 10, 35), 0xFFFF0000u));
    EXPECT_FALSE(is(PixelAt(*fader, 10, 40), 0xFF00FF00u));
    EXPECT_TRUE(is(PixelAt(*fader, 10, 50), 0xFF0000FFu));
}

} // namespace
