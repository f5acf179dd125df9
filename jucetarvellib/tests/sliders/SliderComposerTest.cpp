// The composition rules of a view with two features, and the bar view painted headless.
#include <gtest/gtest.h>

#include <memory>

#include "FakeParameters.h"
#include "SliderTestSupport.h"
#include "midi/MidiAssignable.h"
#include "widgets/sliders/SliderComposer.h"
#include "widgets/sliders/views/SoftBar.h"

namespace
{
using namespace SliderTest;

// Two test features recording what the composer asks them.
struct Log
{
    std::vector<std::string> calls;
};
Log* g_log = nullptr;

class WithFirst : public SliderFeature
{
public:
    void Paint(juce::Graphics&) { g_log->calls.push_back("paint first"); }
    bool HitTest(int x, int) { return x < 15; }
    bool HandleMouseEvent(int32_t kind, const juce::MouseEvent&, int32_t& id)
    {
        g_log->calls.push_back("mouse first " + std::to_string(kind));
        id = 7; // redirects, does not consume
        return false;
    }
    float GetSensitivity(const juce::MouseEvent&, int32_t) { return sensitivity; }
    DragValue ComputeDragValue(float, float, int32_t) { return {dragValue, false}; }
    juce::Point<int> GetPopupAnchor() const override { return anchor; }
    void OnParamValueChanged(int32_t id) { g_log->calls.push_back("changed first " + std::to_string(id)); }
    static void AddAttributeDescriptors(AttributeTable& t) { t.AddConstant("first", AttributeValue(1)); }

    float sensitivity = 1000.f;
    float dragValue = -1.f;
    juce::Point<int> anchor = SmartComponent::NoPopupAnchor;
};

class WithSecond : public SliderFeature
{
public:
    void Paint(juce::Graphics&) { g_log->calls.push_back("paint second"); }
    bool HandleMouseEvent(int32_t kind, const juce::MouseEvent&, int32_t& id)
    {
        g_log->calls.push_back("mouse second " + std::to_string(kind) + " id " + std::to_string(id));
        return consume;
    }
    float GetSensitivity(const juce::MouseEvent&, int32_t) { return 0.5f; }
    DragValue ComputeDragValue(float base, float, int32_t) { return {base / 2.f, true}; }
    juce::Point<int> GetPopupAnchor() const override { return anchor; }

    bool consume = false;
    juce::Point<int> anchor = SmartComponent::NoPopupAnchor;
};

struct TwoFeatures
{
    static constexpr std::string_view Name = "two";
};
using Composed = SliderComposer<SoftBar, TwoFeatures, WithFirst, WithSecond>;

class ComposerTest : public ::testing::Test
{
protected:
    ComposerTest()
    {
        g_log = &log;
        slider = std::make_unique<Composed>("bar", ISliderAttribute{}, &generator, std::vector<int32_t>{1});
        slider->setBounds(0, 0, 20, 100);
    }
    ~ComposerTest() override { g_log = nullptr; }

    Log log;
    FakeRegistry registry;
    FakeGenerator generator{registry};
    std::unique_ptr<Composed> slider;
};

TEST_F(ComposerTest, PaintOrderAndHitTest)
{
    juce::Image image(juce::Image::ARGB, 20, 100, true);
    juce::Graphics g(image);
    slider->PaintDrawables(g);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"paint first", "paint second"}));
    EXPECT_TRUE(slider->hitTest(10, 50));
    EXPECT_FALSE(slider->hitTest(16, 50));
    EXPECT_EQ(slider->GetViewName(), "softbar");
    EXPECT_EQ(slider->GetFeatureSetName(), "two");
    const AttributeTable& table = slider->GetAttributeDescriptors();
    EXPECT_EQ(table.typeName, "softbar");
    EXPECT_NE(table.descriptors.find("type"), table.descriptors.end());
    EXPECT_NE(table.descriptors.find("first"), table.descriptors.end());
    EXPECT_NE(table.descriptors.find("bipolar"), table.descriptors.end());
}

TEST_F(ComposerTest, MouseEventsPassTheRedirectedIdUntilOneConsumes)
{
    const juce::MouseEvent e = MakeSyntheticMouseEvent({5.f, 5.f}, slider.get(), {}, {});
    int32_t id = 1;
    EXPECT_FALSE(slider->HandleMouseEvent(ISlider::Drag, e, id));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"mouse first 2", "mouse second 2 id 7"}));
    EXPECT_EQ(id, 7);
    static_cast<WithSecond&>(*slider).consume = true;
    EXPECT_TRUE(slider->HandleMouseEvent(ISlider::Drag, e, id));
}

TEST_F(ComposerTest, FirstOpinionWinsAndLastAnchorWins)
{
    const juce::MouseEvent e = MakeSyntheticMouseEvent({5.f, 5.f}, slider.get(), {}, {});
    auto& first = static_cast<WithFirst&>(*slider);
    auto& second = static_cast<WithSecond&>(*slider);
    EXPECT_EQ(slider->GetSensitivity(e, 1), 0.5f); // the first declines with 1000
    first.sensitivity = -1000.f;
    EXPECT_EQ(slider->GetSensitivity(e, 1), -1000.f);

    const DragValue passed = slider->ComputeDragValue(0.8f, 0.1f, 1);
    EXPECT_EQ(passed.value, 0.4f);
    EXPECT_TRUE(passed.handled);
    first.dragValue = 0.3f;
    EXPECT_EQ(slider->ComputeDragValue(0.8f, 0.1f, 1).value, 0.3f);

    EXPECT_EQ(slider->GetPopupAnchor(), SmartComponent::NoPopupAnchor);
    first.anchor = {3, 4};
    EXPECT_EQ(slider->GetPopupAnchor(), juce::Point<int>(3, 4));
    second.anchor = {5, 6};
    EXPECT_EQ(slider->GetPopupAnchor(), juce::Point<int>(5, 6));
}

TEST_F(ComposerTest, ModelChangesReachTheFeaturesAfterTheView)
{
    registry.At(1).value = 0.4f;
    registry.Notify(1);
    EXPECT_FLOAT_EQ(slider->mLastShownValue, 0.4f);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"changed first 1"}));
}

// The bar painted headless: probes inside and outside the value bar.
class BarPaint : public ::testing::Test
{
protected:
    std::unique_ptr<SliderComposer<SoftBar, NoFeature, WithNoFeature>> Make(const std::string& element, int w, int h)
    {
        XmlFixture xml(element);
        ISliderAttribute a;
        ReadSliderAttributes(*xml.node, xml.context, "bar", a);
        auto bar = std::make_unique<SliderComposer<SoftBar, NoFeature, WithNoFeature>>("bar", a, &generator,
                                                                                       std::vector<int32_t>{1});
        bar->setBounds(0, 0, w, h);
        bar->TDrawable::InitFromXML(*xml.node, xml.context.GetNodeStyle(xml.node), xml.context, "", false);
        bar->LoadViewAttributes(*xml.node, xml.context);
        MidiAssignable::Init(*bar, nullptr, bar.get());
        bar->UpdateAfterChildrenLoading();
        return bar;
    }
    juce::Image Paint(ISlider& slider)
    {
        juce::Image image(juce::Image::ARGB, slider.getWidth(), slider.getHeight(), true);
        juce::Graphics g(image);
        slider.PaintDrawables(g);
        return image;
    }

    FakeRegistry registry;
    FakeGenerator generator{registry};
};

TEST_F(BarPaint, MarginBipolarAndReversedBarsWithPixelProbes)
{
    registry.At(1).value = 0.75f;
    auto bipolar = Make(R"(<softbar horizontal="true" bipolar="true" margin-width="10" bg-color="0xff000000"
                                    fg-color="0xffff0000"/>)",
                        100, 20);
    ExpectRect(bipolar->GetGeometry().Bar(), {5.f, 0.f, 90.f, 20.f});
    const juce::Image image = Paint(*bipolar);
    EXPECT_EQ(image.getPixelAt(60, 10).getARGB(), 0xffff0000u); // from the centre towards 0.75
    EXPECT_EQ(image.getPixelAt(40, 10).getARGB(), 0xff000000u); // the other half: background
    EXPECT_EQ(image.getPixelAt(2, 10).getAlpha(), 0);           // inside the margin

    registry.At(1).value = 0.3f;
    auto reversed = Make(R"(<softbar horizontal="true" inner-width="60" reverse-bar-drawing="true"
                                     fg-color="0xff00ff00"/>)",
                         100, 20);
    const juce::Image second = Paint(*reversed);
    EXPECT_EQ(second.getPixelAt(20 + 20, 10).getARGB(), 0xff00ff00u); // 0.3 of 60 starts at x 38
    EXPECT_EQ(second.getPixelAt(20 + 15, 10).getAlpha(), 0);
    EXPECT_EQ(second.getPixelAt(85, 10).getAlpha(), 0); // outside the 60-pixel bar
}

TEST_F(BarPaint, LoadErrorsNameTheSlider)
{
    EXPECT_EQ(ErrorOf([&] { Make(R"(<softbar inner-width="10" margin-width="2"/>)", 100, 20); }),
              "Can't have both margin-width and inner-width for slider bar");
    EXPECT_EQ(ErrorOf([&] { Make(R"(<softbar bar-drop-shadow-position="sides"/>)", 100, 20); }),
              "bar: unknown shadow position : 'sides'");
}

} // namespace

namespace
{
TEST(ComposerCreate, BuildsBindsAndShowsTheFirstParameter)
{
    FakeRegistry registry;
    FakeGenerator generator{registry};
    registry.At(3).value = 0.25f;
    XmlFixture xml(R"(<softbar param="3" horizontal="true" bipolar="true"/>)");
    xml.context.parameterControllerGenerator = &generator;
    auto slider = SliderComposer<SoftBar, NoFeature, WithNoFeature>::Create(*xml.node, "fader", nullptr, xml.context);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetActiveParamId(), 3);
    EXPECT_TRUE(slider->IsHorizontal());
    EXPECT_TRUE(slider->mBipolar);
    EXPECT_FLOAT_EQ(slider->mLastShownValue, 0.25f);

    XmlFixture bad(R"(<softbar param="3" drag-release-pos="left"/>)");
    bad.context.parameterControllerGenerator = &generator;
    EXPECT_EQ(ErrorOf([&] {
                  SliderComposer<SoftBar, NoFeature, WithNoFeature>::Create(*bad.node, "fader", nullptr, bad.context);
              }),
              "fader: unknown drag-release-pos : 'left'");
}
} // namespace
