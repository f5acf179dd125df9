// The range selector over its keyboard child: grabbing, crossing, split parameters, creation
// errors and the shading, headless.
#include <gtest/gtest.h>

#include "FakeParameters.h"
#include "SliderTestSupport.h"
#include "core/component/IDrawableComponent.h"
#include "rest/widgets/selectors/RangeSelector.h"

namespace
{
using namespace SliderTest;
using Tarvel::JuceTarvelLib::RangeSelector;

// The point is relative to `c`, so an event on the keyboard child counts from the child's own left
// edge.
juce::MouseEvent RangeSelectorAt(juce::Component& c, float x, float y)
{
    return MakeSyntheticMouseEvent({x, y}, &c, {x, y}, juce::ModifierKeys::leftButtonModifier);
}

// A keyboard child the user draws into.
class DrawnKeyboard : public SmartComponent, public IDrawableComponent
{
public:
    using SmartComponent::SmartComponent;
};

// Holds a start parameter 1 and a stop parameter 2, with a keyboard child made by hand in place of
// one from XML. `keyboard` points to the child of the selector that Make built last.
class RangeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before a selector is made, since creation refuses values outside 0 to 1 and a start
        // above the stop. With 100 px of travel the markers stand at x 20 and 80.
        registry.At(1).value = 0.2f;
        registry.At(2).value = 0.8f;
    }
    // A selector 200 x 50 over a keyboard child 101 px wide at x (its travel is 100 px).
    std::unique_ptr<RangeSelector> Make(const std::string& attributes = {}, int keyboardX = 0, int keyboardWidth = 101)
    {
        XmlFixture xml(R"(<rangeselector param-id-start="1" param-id-stop="2" selector-color="#FF00FF00")" +
                       attributes + "/>");
        xml.context.parameterControllerGenerator = &generator;
        auto made = RangeSelector::Create(*xml.node, "rs", xml.context);
        made->setBounds(0, 0, 200, 50);
        // The child is looked up by name, the selector's own name followed by `_Child`, so this
        // text has to match the "rs" given to Create.
        keyboard = new DrawnKeyboard("rs_Child");
        keyboard->setBounds(keyboardX, 0, keyboardWidth, 50);
        // The child is added twice on purpose of two separate lists: JUCE's, for display, and the
        // smart children.
        made->addAndMakeVisible(keyboard);
        made->AddSmartChild(keyboard);
        // Has to follow the adding of the child, as it fails when there is no keyboard.
        made->UpdateAfterChildrenLoading();
        made->InitAfterAllGUILoaded();
        return made;
    }
    FakeRegistry registry;
    FakeGenerator generator{registry};
    DrawnKeyboard* keyboard = nullptr;
};

TEST_F(RangeFixture, PressNearAMarkerTopGrabsIt)
{
    auto rs = Make();
    struct Case
    {
        float x;
        float y;
        bool grabbed;
        int32_t selected;
    };
    // Both markers are 3 px away in the first three cases, so the height decides: 10 px down still
    // grabs and 11 does not. At x 50 each marker is 30 px away, beyond the reach of 10.
    const Case cases[] = {{23, 5, true, 1}, {23, 11, false, -1}, {77, 10, true, 2}, {50, 2, false, -1}};
    for (const Case& c : cases)
    {
        rs->mouseDown(RangeSelectorAt(*rs, c.x, c.y));
        EXPECT_EQ(rs->IsDragging(), c.grabbed) << c.x << "," << c.y;
        // The selected parameter is checked only after a grab; the -1 in the table just fills the
        // column.
        if (c.grabbed)
        {
            EXPECT_EQ(rs->GetSelectedParam(), c.selected);
        }
        EXPECT_EQ(keyboard->IsDrawingEnabled(), !c.grabbed) << "the keyboard stops drawing during a drag";
        // The release also follows presses that grabbed nothing, and the keyboard has to be
        // drawing after either.
        rs->mouseUp(RangeSelectorAt(*rs, c.x, c.y));
        EXPECT_TRUE(keyboard->IsDrawingEnabled());
    }
    // Markers on one spot: the start wins.
    registry.At(2).value = 0.2f;
    rs->mouseDown(RangeSelectorAt(*rs, 20, 0));
    EXPECT_EQ(rs->GetSelectedParam(), 1);
}

TEST_F(RangeFixture, PressesOnTheKeyboardUseTheSelectorsCoordinates)
{
    auto rs = Make({}, 40);
    // The start marker stands at 40 + 20 = 60; a press on the keyboard 2 px right of it grabs it.
    rs->mouseDown(RangeSelectorAt(*keyboard, 22, 4));
    ASSERT_TRUE(rs->IsDragging());
    EXPECT_EQ(rs->GetSelectedParam(), 1);
    // 50 on the keyboard is 90 in the selector; less the child's offset of 40, that is 50 of 100
    // px, hence 0.5.
    rs->mouseDrag(RangeSelectorAt(*keyboard, 50, 4));
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.5f);
}

TEST_F(RangeFixture, DraggingPastTheOtherMarkerHandsOver)
{
    auto rs = Make();
    rs->mouseDown(RangeSelectorAt(*rs, 20, 5));
    rs->mouseDrag(RangeSelectorAt(*rs, 50, 5));
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.5f);
    // The press alone writes nothing, and the write made by the drag is enclosed in its own begin
    // and end.
    EXPECT_EQ(registry.gestures, (std::vector<std::string>{"begin 1", "end 1"}));
    // The pointer goes from 50 to 90 in one step, past the stop at 80. The drag then belongs to
    // the stop, which moves to 0.9, while the start keeps its last value and the two never change
    // order.
    rs->mouseDrag(RangeSelectorAt(*rs, 90, 5));
    EXPECT_EQ(rs->GetSelectedParam(), 2);
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.5f) << "the start stays where it was";
    EXPECT_FLOAT_EQ(registry.At(2).value, 0.9f);
    rs->mouseDrag(RangeSelectorAt(*rs, 500, 5));
    EXPECT_FLOAT_EQ(registry.At(2).value, 1.0f) << "beyond the keyboard's end";
}

TEST_F(RangeFixture, ToleranceFollowsTheWidth)
{
    auto rs = Make();
    // The reach is a twentieth of the selector's width: 200 gives 10 and 400 gives 20.
    EXPECT_FLOAT_EQ(rs->GetGrabTolerance(), 10.0f);
    rs->setSize(400, 50);
    rs->UpdateChildrenLayout();
    EXPECT_FLOAT_EQ(rs->GetGrabTolerance(), 20.0f);
}

TEST_F(RangeFixture, SplitParametersMoveTheirMarkerOnly)
{
    // Differs from the start's 0.2, so a wrong copy from parameter 0 would show.
    registry.At(0).value = 0.1f;
    registry.At(5).value = 0.6f;
    auto rs = Make(R"( split-param-stop="5")");
    const int writes = registry.writes;
    // No start split is given in the attributes, and that absence must not be taken for parameter
    // 0, which is a valid id.
    rs->UpdateViewFromModel(0);
    EXPECT_EQ(registry.writes, writes) << "parameter 0 is no split parameter";
    // A change of the split parameter is copied to the stop, 0.6 in place of 0.8, and the start is
    // left alone.
    registry.Notify(5);
    EXPECT_FLOAT_EQ(registry.At(2).value, 0.6f);
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.2f);
}

TEST_F(RangeFixture, OnePixelKeyboardReadsAsItsStart)
{
    // A keyboard 1 px wide has a travel of 0, so a position cannot be divided by it; the value is
    // 0 wherever the pointer goes.
    auto rs = Make({}, 0, 1);
    rs->mouseDown(RangeSelectorAt(*rs, 0, 5));
    ASSERT_TRUE(rs->IsDragging());
    rs->mouseDrag(RangeSelectorAt(*rs, 30, 5));
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.0f);
}

TEST_F(RangeFixture, CreationErrors)
{
    // Stops before any child is added, so an element without other errors still ends with the
    // missing keyboard, as in the last case.
    const auto error = [&](const std::string& element) {
        return SliderErrorOf([&] {
            XmlFixture xml(element);
            xml.context.parameterControllerGenerator = &generator;
            auto rs = RangeSelector::Create(*xml.node, "rs", xml.context);
            rs->UpdateAfterChildrenLoading();
        });
    };
    EXPECT_EQ(error(R"(<rangeselector param-id-start="1"/>)"), "rs: Attribute (param-id-stop) required not defined");
    EXPECT_EQ(error(R"(<rangeselector param-id-start="2" param-id-stop="1"/>)"),
              "Value param 1 is lower than value param 2");
    // Parameter 3 is above the start's 0.2, so the order is right and only the range from 0 to 1
    // is broken.
    registry.At(3).value = 1.5f;
    EXPECT_EQ(error(R"(<rangeselector param-id-start="1" param-id-stop="3"/>)"),
              "Param Value should be normalized 1.500000");
    EXPECT_EQ(error(R"(<rangeselector param-id-start="1" param-id-stop="2"/>)"),
              "Midi Zone should have a keyboard child name rs_Child");
}

TEST_F(RangeFixture, ShadesOutsideTheRangeAndDrawsTheMarkers)
{
    auto rs = Make();
    juce::Image image(juce::Image::ARGB, 200, 50, true);
    {
        // The inner block ends the graphics context before the pixels are read. Only PaintOver is
        // called, so the keyboard adds nothing to the image.
        juce::Graphics g(image);
        rs->PaintOver(g);
    }
    // Half-transparent grey, read back from premultiplied pixels.
    const auto shaded = [&](int x) {
        const juce::Colour c = image.getPixelAt(x, 40);
        // At half alpha one stored step is worth about two after the division, so the colour may
        // be off by 2, while the alpha has to match exactly.
        return c.getAlpha() == 0x80 && std::abs(c.getRed() - 0x55) <= 2 && std::abs(c.getBlue() - 0x55) <= 2;
    };
    EXPECT_TRUE(shaded(10)) << "shaded left of the start";
    EXPECT_EQ(image.getPixelAt(50, 40).getAlpha(), 0) << "clear inside the range";
    // x 150 is also past the keyboard, which ends at 101, so the shade goes on over the rest of
    // the selector.
    EXPECT_TRUE(shaded(150)) << "shaded right of the stop";
    EXPECT_EQ(image.getPixelAt(20, 40).getARGB(), 0xFF00FF00u) << "the start's line";
    EXPECT_EQ(image.getPixelAt(80, 2).getARGB(), 0xFF00FF00u) << "the stop's triangle";
}

} // namespace
