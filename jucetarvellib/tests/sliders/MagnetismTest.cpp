// Magnetic values: zones from magnets, drags through them, the wheel, tooltips and errors.
#include <gtest/gtest.h>

#include "FeatureTestSupport.h"
#include "core/widgets/sliders/features/WithMagnetism.h"

namespace
{
using namespace SliderTest;

class Magnetism : public FeatureFixture
{
protected:
    // The attributes go into the opening tag and the inner text becomes the children, so a test
    // can vary zones and slider settings separately. The slider is always bound to parameter 1.
    auto Magnetic(const std::string& inner, const std::string& attributes = {})
    {
        return Make<ISlider, WithMagnetism>("<slider param=\"1\" " + attributes + ">" + inner + "</slider>");
    }
};

TEST_F(Magnetism, MagnetValuesBuildZonesAndDragsStickToTheMagnet)
{
    registry.At(1).value = 0.4f;
    auto slider = Magnetic(R"(<magnet-values norm-values="0.5"/>)");
    const auto& z = slider->GetZones();
    // One magnet at 0.5 splits the slider into the range below it, the magnet and the range above
    // it. The magnet takes 0.1 of extra drag, so drag positions run to 1.1 while values still end
    // at 1.
    ASSERT_EQ(z.size(), 3u);
    EXPECT_FLOAT_EQ(z[1].dragFrom, 0.5f);
    EXPECT_FLOAT_EQ(z[1].dragTo, 0.6f);
    EXPECT_TRUE(z[1].skipAtDragStart);
    EXPECT_FLOAT_EQ(z[2].dragTo, 1.1f);
    // The sum 0.4 + 0.15 = 0.55 falls inside the magnet's 0.5 to 0.6 and sticks at 0.5. The next
    // drag reaches 0.65, past the magnet, and loses its 0.1 width: 0.55.
    EXPECT_FLOAT_EQ(slider->ComputeDragValue(0.4f, 0.15f, 1).value, 0.5f);
    EXPECT_FLOAT_EQ(slider->ComputeDragValue(0.4f, 0.25f, 1).value, 0.55f);
    // Value 1 lies past every zone's exclusive end: the nearest zone is the last.
    EXPECT_EQ(slider->FindZoneForValue(1.f), &z[2]);
    // Another parameter's drag is not magnetic.
    EXPECT_EQ(slider->ComputeDragValue(0.4f, 0.25f, 2).value, 0.4f + 0.25f);

    // Magnets at 0, at 1 and repeated ones add no zones.
    const auto zones = WithMagnetism::BuildMagnetZones(
        {{0.f, 0.1f, "", false}, {0.5f, 0.1f, "", false}, {0.5f, 0.1f, "", false}, {1.f, 0.1f, "", false}});
    EXPECT_EQ(zones.size(), 3u);

    auto normalized = Magnetic(R"(<magnet-values norm-values="0.5"/>)", R"(normalize-drag="1")");
    // The drag positions are scaled back from 1.1 to 1, so a full drag again covers the whole
    // slider.
    EXPECT_FLOAT_EQ(normalized->GetZones().back().dragTo, 1.f);
}

TEST_F(Magnetism, LeavingASkippingMagnetReBasesOnTheFirstMovingEvent)
{
    registry.At(1).value = 0.5f;
    auto slider = Magnetic(R"(<magnet-values norm-values="0.5"/>)");
    int32_t id = 1;
    // The qualified calls run this feature's handler alone, without the rest of the slider. The
    // order matters: the press comes first, and each drag event must precede the ComputeDragValue
    // call that depends on it.
    slider->WithMagnetism::HandleMouseEvent(ISlider::ButtonDown, Event(*slider), id);
    // Still on the magnet: the drag starts at its upper edge and is not handled yet.
    slider->WithMagnetism::HandleMouseEvent(ISlider::Drag, Event(*slider), id);
    DragValue first = slider->ComputeDragValue(0.5f, 0.02f, 1);
    // From the upper edge, 0.6 + 0.02 = 0.62 maps to 0.52. Starting at the lower edge would give
    // 0.52 in drag space, still on the magnet, and the value would stay at 0.5.
    EXPECT_FLOAT_EQ(first.value, 0.52f);
    EXPECT_FALSE(first.handled);
    // The test writes the value itself, as nothing applies the computed one here. The next drag
    // event then finds the parameter off the magnet and marks the start as left.
    registry.At(1).value = 0.52f;
    slider->WithMagnetism::HandleMouseEvent(ISlider::Drag, Event(*slider), id);
    EXPECT_TRUE(slider->mLeftDragStart);
    EXPECT_TRUE(slider->ComputeDragValue(0.5f, 0.03f, 1).handled);
}

TEST_F(Magnetism, WheelJumpsBetweenMagnetsAndLeavesRangesToTheSlider)
{
    registry.At(1).value = 0.f;
    // Each zone holds a single value, so there is nothing to scroll within and a wheel step goes
    // to the neighbouring zone, whatever the wheel distance.
    auto steps = Magnetic(R"(<zone val="0" size="1"/><zone val="0.5" size="1"/><zone val="1" size="1"/>)");
    juce::MouseWheelDetails up{0.f, 0.5f, false, false, false};
    juce::MouseWheelDetails down{0.f, -0.5f, false, false, false};
    int32_t id = 1;
    EXPECT_TRUE(steps->WithMagnetism::HandleMouseWheel(Event(*steps), up, id));
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.5f);
    EXPECT_TRUE(steps->WithMagnetism::HandleMouseWheel(Event(*steps), up, id));
    EXPECT_FLOAT_EQ(registry.At(1).value, 1.f);
    EXPECT_TRUE(steps->WithMagnetism::HandleMouseWheel(Event(*steps), up, id)); // no neighbour: consumed
    EXPECT_FLOAT_EQ(registry.At(1).value, 1.f);
    EXPECT_TRUE(steps->WithMagnetism::HandleMouseWheel(Event(*steps), down, id));
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.5f);

    registry.At(1).value = 0.3f;
    auto ranged = Magnetic(R"(<magnet-values norm-values="0.5"/>)");
    // Value 0.3 lies in the range below the magnet. False leaves the event to the slider's
    // ordinary wheel step.
    EXPECT_FALSE(ranged->WithMagnetism::HandleMouseWheel(Event(*ranged), up, id));
}

TEST_F(Magnetism, ZoneTooltipsReplaceTheStandardOne)
{
    struct Case
    {
        const char* templ;
        std::optional<std::string> expected;
    };
    // Without a precision three decimals are written. The tie 0.25 at one decimal rounds up to
    // 0.3. An unclosed brace stays as plain text, while a precision that is not a number voids the
    // whole tooltip.
    const Case cases[] = {
        {"Gain {mval:1} dB", "Gain 0.3 dB"},
        {"{nval}/{zval:2}", "0.250/0.50"},
        {"open {mval", "open {mval"},
        {"bad {mval:x}", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithMagnetism::ExpandTooltip(c.templ, 0.25f, 0.5f, 0.25f), c.expected) << c.templ;
    // A closed placeholder with an unknown name throws instead of returning an empty result.
    EXPECT_THROW(WithMagnetism::ExpandTooltip("{mval mval}", 0.f, 0.f, 0.f), std::exception);

    registry.At(1).value = 0.25f;
    auto slider = Magnetic(R"(<zone val-to="0.5" tooltip="at {nval:2}"/><zone val-to="1"/>)");
    // One zone with a tooltip is enough to switch off the standard one for the whole slider, which
    // is why the second zone shows nothing at all.
    EXPECT_FALSE(slider->mSliderTooltip);
    std::vector<DeclarativeUI::ParamTooltipInfo> lines;
    slider->WithMagnetism::FillTooltip(lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "at 0.25");
    lines.clear();
    Set(1, 0.75f); // the second zone has no tooltip: no line, and still no standard one
    slider->FillTooltip(lines);
    EXPECT_TRUE(lines.empty());
}

TEST_F(Magnetism, LoadErrorsNameTheComponent)
{
    // Equal from and to pass the ordering check, and are then refused for spanning two values
    // without any drag extent. Only a smaller to gives the ordering message.
    const std::pair<const char*, const char*> cases[] = {
        {R"(<zone val="0.5" size="0.1"/><magnet-values norm-values="0.5"/>)",
         "(comp) WithMagnetism: <zone> and <magnet-values> are exclusive."},
        {"", "(comp) WithMagnetism: need at least one <zone>."},
        {R"(<zone val="0.5"/>)",
         "(comp) WithMagnetism: zones with val or mapped-val must have a size or from/to attributes"},
        {R"(<zone val-from="0.2" val-to="0.5" from="0.3" to="0.3"/>)",
         "(comp) WithMagnetism: punctual zone can't have a val-from and a val-to"},
        {R"(<zone val="0.5" from="0.3" to="0.2"/>)",
         "(comp) WithMagnetism: zone attribute 'to' must be greater than attribute 'from'."},
        {R"(<zone val-to="0.5" skip-at-drag-start="true"/>)",
         "(comp) WithMagnetism: skip-at-drag-start is only for zones with a single 'val'."},
        {R"(<magnet-values dead-zone-size="0.1"/>)",
         "(comp) magnet-values: needs either norm-values or mapped-values attribute."},
        {R"(<magnet-values norm-values="1.5"/>)", "(comp) WithMagnetism: zone value outside 0..1: 1.500000"},
    };
    // The init capture makes an ordinary variable of the structured binding, which a lambda could
    // not capture directly before C++20.
    for (const auto& [inner, message] : cases)
        EXPECT_EQ(SliderErrorOf([&, inner = inner] { Magnetic(inner); }), message) << inner;
    // Normalizing needs a drag extent to divide by.
    EXPECT_EQ(SliderErrorOf([&] { Magnetic(R"(<zone val="0.5" size="0"/>)", R"(normalize-drag="1")"); }),
              "(comp) WithMagnetism: the zones have no drag extent to normalize or wrap.");
}

} // namespace
