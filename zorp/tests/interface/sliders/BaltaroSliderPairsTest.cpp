// The console's two feature sets on each of the nine views: every pair builds its own class
// and is destroyed again, and nothing stays bound when a creation fails.
#include <gtest/gtest.h>

#include <filesystem>

#include "BaltaroSliderFixture.h"
#include "gui/sliders/BaltaroSliderCreators.h"
#include "core/widgets/sliders/views/SoftKnob.h"

namespace
{
using namespace BaltaroSliderTest;

class BaltaroSliderPairs : public BaltaroSliderFixture
{
protected:
    void SetUp() override
    {
        BaltaroSliderFixture::SetUp();
        for (int k = 1; k <= 5; ++k)
            GraphicsTest::WriteFile(images.Resources() / ("dial_" + std::to_string(k) + ".png"),
                                    GraphicsTest::Png(4, 4, juce::Colour(static_cast<uint8_t>(k), 0, 0)));
        // The fader's cap image under the strip's own name.
        GraphicsTest::WriteFile(images.Resources() / "dial_.png", GraphicsTest::Png(4, 4));
        registry.At(1).mapping.min = -60.f;
        registry.At(1).mapping.max = 6.f;
    }
    std::unique_ptr<ISlider> Build(SliderCreator create, const std::string& element)
    {
        XmlFixture xml(element);
        xml.context.parameterControllerGenerator = &generator;
        return std::unique_ptr<ISlider>(create(*xml.node, "comp", nullptr, xml.context));
    }
};

// What both sets and every view require.
const std::string kEverything = R"( param="1" image="dial_.png" image-nb="5" center-image="NO_IMAGE">
    <multiple_params param="2" title="limiter"/><zone val="0.5" size="0.1"/>)";

TEST_F(BaltaroSliderPairs, EveryViewWithEachConsoleSetBuildsItsClass)
{
    const auto views = BaltaroSliderViews();
    ASSERT_EQ(views.size(), 9u);
    for (const SliderViewRow& view : views)
    {
        const auto rows = view.creators();
        ASSERT_EQ(rows.size(), 2u) << view.view;
        EXPECT_EQ(rows[0].keyword, "btfader");
        EXPECT_EQ(rows[1].keyword, "limited-knob");
        for (const SliderCreatorRow& row : rows)
        {
            const std::string tag(view.view);
            std::unique_ptr<ISlider> slider;
            ASSERT_NO_THROW(slider = Build(row.create, "<" + tag + kEverything + "</" + tag + ">"))
                << tag << " " << row.keyword;
            EXPECT_EQ(slider->GetViewName(), view.view);
            EXPECT_EQ(slider->GetFeatureSetName(), row.keyword);
            // Painted once at a size, then destroyed with its bindings.
            slider->setBounds(0, 0, 40, 200);
            slider->UpdateAfterChildrenLoading();
            PixelAt(*slider, 0, 0);
            slider.reset();
            EXPECT_TRUE(registry.At(1).views.empty()) << tag << " " << row.keyword;
            EXPECT_TRUE(registry.At(2).views.empty()) << tag << " " << row.keyword;
        }
    }
    // The class of a pair, with the mixins in the set's order.
    auto knob = Build(BaltaroSliderViews()[2].creators()[0].create, "<softknob" + kEverything + "</softknob>");
    using DeviceFaderKnob = SliderComposer<SoftKnob, BTFader, WithMagnetism, WithBaltaroFader>;
    EXPECT_NE(dynamic_cast<DeviceFaderKnob*>(knob.get()), nullptr);
}

TEST_F(BaltaroSliderPairs, FailedCreationLeavesNothingBound)
{
    registry.At(1).mapping.min = 1.f; // no 0 in the range: the fader's check fails after binding
    const SliderCreator fader = BaltaroSliderViews()[1].creators()[0].create;
    EXPECT_EQ(SliderErrorOf([&] { Build(fader, "<softbar" + kEverything + "</softbar>"); }),
              "WithBaltaroFader: mapping attached to parameter doesn't cross 0.");
    EXPECT_TRUE(registry.At(1).views.empty());
    const SliderCreator knob = BaltaroSliderViews()[1].creators()[1].create;
    EXPECT_NE(SliderErrorOf([&] { Build(knob, R"(<softbar param="1"/>)"); }), "<no error>");
    EXPECT_TRUE(registry.At(1).views.empty());
}

} // namespace
