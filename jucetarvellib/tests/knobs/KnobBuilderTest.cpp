// The six tags of the plain knobs built from a description by the UI builder.
#include <gtest/gtest.h>

#include "BuilderTestSupport.h"
#include "ImageFixtures.h"
#include "core/graphics/TarvelImageManager.h"
#include "core/widgets/knobs/DoubleSlider.h"
#include "core/widgets/knobs/HoverableSlider.h"
#include "core/widgets/knobs/Joystick.h"

namespace
{
using namespace BuilderTestSupport;

// Builds whole descriptions through the builder and checks the concrete widget type and the state
// each tag ends up with. SetUp writes small images into the builder's folder, the tests set
// parameter values before building, and the widgets are then looked up by title. The image manager
// is a singleton, so it is dropped before and after each test to keep images from leaking between
// them.
class KnobBuilder : public BuilderTest
{
protected:
    void SetUp() override
    {
        BuilderTest::SetUp();
        TarvelImageManager::DestroyInstance();
        for (int k = 1; k <= 4; ++k)
        {
            // A strip is named by its frame count, and its files append the frame number to that
            // name: "dial_4.png" stands for four frames, dial_41.png to dial_44.png. No file
            // called dial_4.png is written.
            GraphicsTest::WriteFile(folder.Path() / ("dial_4" + std::to_string(k) + ".png"), GraphicsTest::Png(8, 8));
            GraphicsTest::WriteFile(folder.Path() / ("pad_4" + std::to_string(k) + ".png"), GraphicsTest::Png(8, 8));
        }
        GraphicsTest::WriteFile(folder.Path() / "cap.png", GraphicsTest::Png(8, 4));
    }
    void TearDown() override { TarvelImageManager::DestroyInstance(); }
};

TEST_F(KnobBuilder, EveryTagBuildsItsWidget)
{
    // Values are set before Build because the frame checks below read the widgets straight after
    // it.
    builder->parameters[3] = {"gain", {}, 0, 0.75f};
    builder->parameters[4] = {"pan", {}, 0, 0.75f};
    ASSERT_TRUE(Build(R"(<rootnode><components x="0" y="0" w="800" h="600">
        <knob title="a" param="3" image="dial_4.png" x="0" y="0"/>
        <fader title="b" param="3" style="kVerticalFader" image="cap.png" x="0" y="0" w="8" h="40"/>
        <double_knob title="c" param="3" image="dial_4.png" x="0" y="0"><multiple_params param="4"/></double_knob>
        <double_fader title="d" param="3" style="kVerticalBar" x="0" y="0" w="8" h="40"><multiple_params param="4"/></double_fader>
        <hoverable_knob title="e" param="3" image="dial_4.png" hover-image="dial_4.png" x="0" y="0"/>
        <joystick title="f" param="3" image="pad_4.png" x="0" y="0"><multiple_params param="4"/></joystick>
        </components></rootnode>)"));
    auto* knob = dynamic_cast<Slider*>(builder->FindComponent("a"));
    ASSERT_NE(knob, nullptr);
    // 0.75 is where the last quarter of the range begins, which selects frame 4 of 4.
    EXPECT_EQ(knob->GetImageIndex(), 4);
    EXPECT_EQ(knob->getWidth(), 8); // sized from the first frame
    EXPECT_EQ(knob->GetEntries().front().assignable.GetManager(), &midi);
    auto* fader = dynamic_cast<Slider*>(builder->FindComponent("b"));
    ASSERT_NE(fader, nullptr);
    EXPECT_EQ(fader->GetStyle(), Tarvel::JuceTarvelLib::kVerticalFader);
    // The knob and the fader form of the paired tag both yield a DoubleSlider; its second
    // parameter comes from the multiple_params child.
    for (const char* name : {"c", "d"})
    {
        auto* paired = dynamic_cast<DoubleSlider*>(builder->FindComponent(name));
        ASSERT_NE(paired, nullptr) << name;
        EXPECT_EQ(paired->GetParamCount(), 2u) << name;
    }
    EXPECT_NE(dynamic_cast<HoverableSlider*>(builder->FindComponent("e")), nullptr);
    auto* pad = dynamic_cast<Joystick*>(builder->FindComponent("f"));
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->GetImageCount(), 4);
    EXPECT_EQ(pad->GetParamCount(), 2u);
    EXPECT_EQ(pad->GetCurrentFrame(), 2); // X 0.75, Y 0.75: top row, right column
}

TEST_F(KnobBuilder, ErrorsNameTheElement)
{
    // cap.png has no number in its name, so a knob cannot derive a frame count and needs image-nb.
    // The error starts with the element's title, "broken".
    builder->parameters[3] = {"gain", {}, 0, 0.25f};
    const std::string error = FullErrorOf([&] {
        Build(R"(<rootnode><components x="0" y="0" w="800" h="600">
        <knob title="broken" param="3" image="cap.png" x="0" y="0"/></components></rootnode>)");
    });
    EXPECT_EQ(Text(error), "broken: Attribute (image-nb) required not defined") << error;
    // The integer parse's own errors are reported the same way.
    EXPECT_EQ(BuildError(R"(<rootnode><components x="0" y="0" w="800" h="600">
        <knob title="nb" param="3" image="cap.png" image-nb="many" x="0" y="0"/></components></rootnode>)"),
              "nb: invalid stoi argument");
}

} // namespace
