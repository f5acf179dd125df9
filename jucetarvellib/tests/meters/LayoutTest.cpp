// The flex container, the custom-shaped component and the auto-scrolling label, headless.
#include "MeterTestSupport.h"

#include "core/widgets/AutoScrollLabel.h"
#include "core/widgets/Flex.h"
#include "core/widgets/layout/CustomShapedComponent.h"
#include "core/widgets/Easing.h"

namespace MeterTest
{

namespace
{
// A container with children of the given sizes, added as the builder adds them.
struct FlexFixture
{
    // The element's name picks the direction: "flex-horizontal" makes a row, every other name a
    // column. The default bounds of 100 by 50 are the free space that several expected sizes below
    // are worked out from.
    explicit FlexFixture(const std::string& element, juce::Rectangle<int> bounds = {0, 0, 100, 50})
        : xml(element)
    {
        flex.reset(Flex::Create(*xml.node, "flex", xml.context, std::string(NameOf(*xml.node)) == "flex-horizontal"));
        flex->setBounds(bounds);
    }
    SmartComponent& Add(int w, int h, int grow = -1)
    {
        auto* child = new SmartComponent("c" + std::to_string(flex->GetSmartChildCount()));
        child->setBounds(0, 0, w, h);
        // The default of -1 keeps the child at its given size; 0 or more makes it flexible.
        // Minimum sizes of 0, maximum sizes of -1 (no limit) and zero margins keep everything else
        // out of the expected positions.
        child->flex = grow;
        child->minWidth = child->minHeight = 0;
        child->maxWidth = child->maxHeight = -1;
        child->flexMarginLeft = child->flexMarginRight = child->flexMarginTop = child->flexMarginBottom = 0;
        // Both calls are needed: the first makes the child part of the JUCE component tree, the
        // second enters it in the list that GetSmartChild and GetSmartChildCount read.
        flex->addAndMakeVisible(child);
        flex->AddSmartChild(child);
        return *child;
    }
    // Call once all children are added and their visibility is set, since the tests read positions
    // and the adapted length right after it.
    void Finish()
    {
        flex->UpdateAfterChildrenLoading();
        flex->InitAfterAllGUILoaded();
    }
    Fixture xml;
    std::unique_ptr<Flex> flex;
};
} // namespace

TEST(FlexTest, ColumnAdaptsToItsContent)
{
    FlexFixture f(R"(<flex-vertical adapt-to-children-length="1"/>)");
    for (int i = 0; i < 3; ++i)
        f.Add(100, 20);
    f.Finish();
    // The adapted length is the sum of the items plus one pixel: 3 * 20 + 1. The same extra pixel
    // appears in the other adapted heights below, down to 1 for a container without items.
    EXPECT_EQ(f.flex->getHeight(), 61);
    EXPECT_EQ(f.flex->GetSmartChild(2)->getY(), 40);
}

TEST(FlexTest, AColumnLongerThanTheMeasuringLengthKeepsItsItemsWhole)
{
    FlexFixture f(R"(<flex-vertical adapt-to-children-length="1"/>)");
    constexpr int kItems = Flex::kMeasuringLength / 40 * 3;
    for (int i = 0; i < kItems; ++i)
        f.Add(100, 40);
    f.Finish();
    // The items together are about three times as long as the measuring length. If they were
    // shrunk to fit it, the last one would start above (kItems - 1) * 40 and be less than 40 high.
    EXPECT_EQ(f.flex->GetSmartChild(kItems - 1)->getBounds(), juce::Rectangle<int>(0, (kItems - 1) * 40, 100, 40));
    EXPECT_EQ(f.flex->getHeight(), kItems * 40 + 1);
}

TEST(FlexTest, HiddenChildrenTakeNoSpaceUnlessVisibilityIsIgnored)
{
    for (const bool ignore : {false, true})
    {
        FlexFixture f(std::string(R"(<flex-horizontal ignore-visible-state=")") + (ignore ? "1" : "0") + R"("/>)");
        f.Add(30, 50);
        SmartComponent& hidden = f.Add(30, 50);
        SmartComponent& last = f.Add(30, 50);
        hidden.setVisible(false);
        f.Finish();
        EXPECT_EQ(last.getX(), ignore ? 60 : 30) << ignore;
    }
    FlexFixture none(R"(<flex-vertical adapt-to-children-length="1"/>)");
    none.Add(100, 20).setVisible(false);
    none.Finish();
    EXPECT_EQ(none.flex->getHeight(), 1) << "no items";
}

// Showing or hiding a list's window tells every entry, and every entry tells the list: the list
// must still lay itself out once per change, each entry's record found without a scan.
TEST(FlexTest, AListLaysItselfOutOncePerVisibilityChangeOfItsWindow)
{
    constexpr uint64_t kEntries = 200;
    FlexFixture f(R"(<flex-vertical adapt-to-children-length="1"/>)");
    for (uint64_t i = 0; i < kEntries; ++i)
        f.Add(100, 20);
    f.Finish();
    SmartComponent window("window");
    window.setBounds(0, 0, 100, 400);
    // Taken before release() empties f.flex. From then on the window holds the list, and this
    // pointer only observes it.
    Flex* list = f.flex.get();
    window.addAndMakeVisible(list);
    window.AddSmartChild(f.flex.release());
    for (const bool visible : {false, true})
    {
        if (visible) // hidden unnoticed: the one pass must come after every entry's notice
            list->GetSmartChild(0)->juce::Component::setVisible(false);
        // The counter belongs to the class, not to one component, so only the difference across
        // the call counts.
        const uint64_t before = SmartComponent::ChildRecordSteps();
        window.setVisible(visible);
        const uint64_t steps = SmartComponent::ChildRecordSteps() - before;
        // The limit is linear: 8 * 200 = 1600 records. Scanning the whole list for each entry
        // would look at up to 200 * 200 = 40000.
        EXPECT_LE(steps, 8 * kEntries) << steps << " child records looked at for " << kEntries << " entries";
    }
    // Entry 0 stays hidden, so entry 1 moves to the top and the height is 199 * 20 + 1 = 3981.
    // This shows that the single layout pass saw the final visibility.
    EXPECT_EQ(list->GetSmartChild(1)->getY(), 0);
    EXPECT_EQ(list->getHeight(), static_cast<int>(kEntries - 1) * 20 + 1);
}

TEST(FlexTest, FlexZeroMakesAFlexibleItem)
{
    FlexFixture f(R"(<flex-horizontal/>)");
    SmartComponent& fixed = f.Add(30, 50);
    SmartComponent& grow = f.Add(10, 50, 1);
    SmartComponent& zero = f.Add(40, 50, 0);
    const juce::FlexItem zeroItem = f.flex->MakeFlexItem(zero);
    // A flex of 0 is still flexible: the item has no width of its own, a basis of 0 and no growth,
    // so it ends at 0 although its bounds were 40 wide. The growing item takes what remains, 100 -
    // 30 = 70.
    EXPECT_EQ(zeroItem.flexGrow, 0.0f);
    EXPECT_EQ(zeroItem.width, -1.0f) << "main size unassigned";
    EXPECT_EQ(zeroItem.flexBasis, 0.0f);
    f.Finish();
    EXPECT_EQ(fixed.getWidth(), 30);
    EXPECT_EQ(grow.getWidth(), 70) << "the free space";
    EXPECT_EQ(zero.getWidth(), 0);
}

TEST(FlexTest, UnknownValueNamesAreRejected)
{
    // Value names have to match exactly: the hyphenated CSS spelling is an error, while
    // "wrapReverse" below is accepted.
    Fixture hyphen(R"(<flex-horizontal wrap="wrap-reverse"/>)");
    EXPECT_EQ(SliderErrorOf([&] { delete Flex::Create(*hyphen.node, "f", hyphen.context, true); }),
              "wrap: 'wrap-reverse' doesn't exist.");
    Fixture ignored(R"(<flex-horizontal vertical-align="nowhere" wrap="wrapReverse"/>)");
    std::unique_ptr<Flex> flex(Flex::Create(*ignored.node, "f", ignored.context, true));
    EXPECT_EQ(flex->box.flexWrap, juce::FlexBox::Wrap::wrapReverse) << "a row ignores vertical-align";
}

TEST(FlexTest, AnimationFollowsTheInjectedClockAndOvershootEndsIt)
{
    FlexFixture f(R"(<flex-vertical adapt-to-children-length="1" animate-resize="1" animation-duration="100"
                                   easing-type="BackEaseOut"/>)");
    SmartComponent root("root");
    root.setBounds(0, 0, 200, 200);
    root.addAndMakeVisible(f.flex.get());
    uint32_t now = 1000;
    // Set before Finish, which starts the animation. The lambda reads now by reference, so the
    // loop below moves time by changing the variable and calls timerCallback itself.
    f.flex->clock = [&now] { return now; };
    for (int i = 0; i < 3; ++i)
        f.Add(100, 20);
    f.Finish();
    ASSERT_TRUE(f.flex->animating);
    EXPECT_EQ(f.flex->getHeight(), 50) << "unchanged before the first step";
    int steps = 0;
    // The limit of 20 only keeps a stuck animation from looping forever. At 10 ms a step the full
    // 100 ms would take ten steps; the easing passes the target of 61 sooner, and that ends the
    // animation.
    while (f.flex->animating && steps < 20)
    {
        now += 10;
        f.flex->timerCallback();
        ++steps;
    }
    EXPECT_FALSE(f.flex->animating);
    EXPECT_LT(steps, 10) << "the overshoot reaches the target early";
    EXPECT_GE(f.flex->getHeight(), 61);
    // The root only displays the container, which still belongs to f, so it is detached before
    // either goes away.
    root.removeChildComponent(f.flex.get());
}

TEST(FlexTest, NonPositiveDurationOrFrameRateResizesAtOnce)
{
    // A zero in either attribute leaves nothing to time the steps by, so Finish sets the final
    // height of 20 + 1 directly and no animation starts.
    for (const char* attributes : {R"(animation-duration="0")", R"(animation-frames-per-second="0")"})
    {
        FlexFixture f(std::string(R"(<flex-vertical adapt-to-children-length="1" animate-resize="1" )") + attributes +
                      "/>");
        SmartComponent root("root");
        root.setBounds(0, 0, 200, 200);
        root.addAndMakeVisible(f.flex.get());
        f.Add(100, 20);
        f.Finish();
        EXPECT_FALSE(f.flex->animating) << attributes;
        EXPECT_EQ(f.flex->getHeight(), 21) << attributes;
        root.removeChildComponent(f.flex.get());
    }
}

TEST(FlexTest, EmptyReferenceAreaLeavesTheParentRecord)
{
    FlexFixture f(R"(<flex-vertical adapt-to-children-length="1"/>)");
    SmartComponent parent("parent");
    parent.setBounds(0, 0, 200, 200);
    parent.addAndMakeVisible(f.flex.get());
    parent.AddSmartChild(f.flex.release());
    Flex* flex = dynamic_cast<Flex*>(parent.GetSmartChild(0));
    flex->DeriveAdaptationFlags();
    const double before = parent.GetChildRecord(flex)->relH;
    parent.SetParentArea({}); // no reference area
    // The new height is applied, but without a reference area no share of the parent can be worked
    // out, so the record keeps its old one. With an area 200 high, a height of 50 is recorded as
    // 50 / 200 = 0.25.
    flex->ApplyAdaptedLength(33);
    EXPECT_EQ(parent.GetChildRecord(flex)->relH, before);
    EXPECT_EQ(flex->getHeight(), 33);
    parent.SetParentArea({0, 0, 200, 200});
    flex->ApplyAdaptedLength(50);
    EXPECT_DOUBLE_EQ(parent.GetChildRecord(flex)->relH, 0.25);
}

TEST(EasingTest, NamesAndEnds)
{
    EXPECT_EQ(ParseEasingType("OutCubic"), 5);
    EXPECT_EQ(ParseEasingType("BounceEaseInOut"), 30);
    // Names are case-sensitive and an unknown one gives 0. The loop below shows that 0 is itself a
    // usable type, so the result does not tell a misspelt name from that type.
    EXPECT_EQ(ParseEasingType("outcubic"), 0);
    for (int type = 0; type < 31; ++type)
    {
        EXPECT_NEAR(EvaluateEasing(0.0f, type), 0.0f, 1e-4f) << type;
        // "BackEaseIn" divides its angle by 6 and so ends at 1 - sin(pi/6).
        EXPECT_NEAR(EvaluateEasing(1.0f, type), type == 25 ? 0.5f : 1.0f, 1e-4f) << type;
    }
    // Going above 1 before the end is the overshoot that ends the resize animation early in the
    // flex test above.
    EXPECT_GT(EvaluateEasing(0.7f, ParseEasingType("BackEaseOut")), 1.0f);
}

// ---- Custom shape ---------------------------------------------------------------------------------

namespace
{
// The control points and ends of the path's cubic segments.
std::vector<juce::Point<float>> CubicPoints(const juce::Path& path)
{
    // Adds three points for each cubic segment: two control points and the end. Lines are skipped,
    // so the size divided by three is the number of rounded corners.
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it(path); it.next();)
        if (it.elementType == juce::Path::Iterator::cubicTo)
            points.insert(points.end(), {{it.x1, it.y1}, {it.x2, it.y2}, {it.x3, it.y3}});
    return points;
}
} // namespace

TEST(CustomShapeTest, PointCountsAndEndCapsAreChecked)
{
    // Shapes are closed unless closed-shape is "0", so two points are too few here but enough for
    // the open line below.
    Fixture closedTwo(
        R"(<custom-shaped-component><point x="0" y="0"/><point x="10" y="0"/></custom-shaped-component>)");
    EXPECT_EQ(SliderErrorOf([&] { delete CustomShapedComponent::Create(*closedTwo.node, "s", closedTwo.context); }),
              "CustomShapedComponent s needs at least 2 points to be drawn, 3 points if closed");
    Fixture openTwo(
        R"(<custom-shaped-component closed-shape="0" end-cap-style="rounded"><point x="0" y="0"/><point x="10" y="0"/></custom-shaped-component>)");
    std::unique_ptr<CustomShapedComponent> line(CustomShapedComponent::Create(*openTwo.node, "s", openTwo.context));
    EXPECT_EQ(line->endCapStyle, juce::PathStrokeType::rounded);
    Fixture badCap(
        R"(<custom-shaped-component closed-shape="0" end-cap-style="flat"><point x="0" y="0"/><point x="10" y="0"/></custom-shaped-component>)");
    EXPECT_EQ(SliderErrorOf([&] { delete CustomShapedComponent::Create(*badCap.node, "s", badCap.context); }),
              "CustomShapedComponent s has invalid end-cap-style : flat");
    Fixture closedCap(
        R"(<custom-shaped-component end-cap-style="flat"><point x="0" y="0"/><point x="10" y="0"/><point x="0" y="9"/></custom-shaped-component>)");
    EXPECT_EQ(SliderErrorOf([&] { delete CustomShapedComponent::Create(*closedCap.node, "s", closedCap.context); }),
              "<no error>")
        << "a closed shape does not read the end caps";
    Fixture noY(
        R"(<custom-shaped-component><point x="0"/><point x="10" y="0"/><point x="0" y="9"/></custom-shaped-component>)");
    EXPECT_EQ(SliderErrorOf([&] { delete CustomShapedComponent::Create(*noY.node, "s", noY.context); }),
              "Attribute (y) required not defined");
}

TEST(CustomShapeTest, CubicCornersAndStretching)
{
    Fixture f(R"(<custom-shaped-component cubic-rounded-corners="1">
                   <point x="0" y="0"/><point x="100" y="0"/><point x="100" y="50"/><point x="0" y="50"/>
                 </custom-shaped-component>)");
    // The points are passed to the constructor, while the XML node supplies only the attributes.
    // The corner size and bounds have to be set before UpdateAfterChildrenLoading builds the path.
    auto shape = std::make_unique<CustomShapedComponent>(
        "shape", std::vector<juce::Point<float>>{{0, 0}, {100, 0}, {100, 50}, {0, 50}}, true);
    shape->ReadAttributes(*f.node, nullptr, f.context);
    shape->SetRoundedCornersSize(10.0f);
    shape->setBounds(0, 0, 100, 50);
    shape->UpdateAfterChildrenLoading();
    const auto points = CubicPoints(shape->scaledPath);
    // Four rounded corners with three points each. Stopping here on a wrong count protects the
    // indexed reads below.
    ASSERT_EQ(points.size(), 12u);
    // Top-left corner: from (0, 10) through (0, 4.5) and (4.5, 0) to (10, 0).
    EXPECT_NEAR(points[0].y, 4.5f, 1e-3f);
    EXPECT_NEAR(points[1].x, 4.5f, 1e-3f);
    EXPECT_NEAR(points[2].x, 10.0f, 1e-3f);
    // Rebuilding does not append the outline again.
    shape->UpdateAfterChildrenLoading();
    EXPECT_EQ(CubicPoints(shape->scaledPath).size(), 12u);
    // Stretching keeps the outline's proportions.
    shape->setBounds(0, 0, 200, 100);
    shape->UpdateChildrenLayout();
    // The shape was laid out at 100 by 50 and is now 200 by 100, so the right edge moves from 100
    // to 200.
    EXPECT_NEAR(shape->scaledPath.getBounds().getRight(), 200.0f, 1e-3f);
}

TEST(CustomShapeTest, CollinearCornerStaysSharpAtItsPoint)
{
    // (50, 0) lies on the line between its neighbours: no corner joins there.
    auto shape = std::make_unique<CustomShapedComponent>(
        "shape", std::vector<juce::Point<float>>{{0, 0}, {50, 0}, {100, 0}, {100, 50}, {0, 50}}, true);
    shape->cubicRoundedCorners = true;
    shape->SetRoundedCornersSize(10.0f);
    shape->setBounds(0, 0, 100, 50);
    shape->UpdateAfterChildrenLoading();
    // A sharp corner shows as a straight line ending exactly at (50, 0). If it were rounded with
    // size 10, the line would stop at (40, 0) and a curve would follow.
    bool passesThroughPoint = false;
    for (juce::Path::Iterator it(shape->scaledPath); it.next();)
        if (it.elementType == juce::Path::Iterator::lineTo && std::abs(it.x1 - 50.0f) < 1e-3f &&
            std::abs(it.y1) < 1e-3f)
            passesThroughPoint = true;
    EXPECT_TRUE(passesThroughPoint);
    // This point is one pixel in from the corner at (0, 50), close enough for the rounding to cut
    // it off.
    EXPECT_FALSE(shape->scaledPath.contains(1.0f, 49.0f)) << "the bottom-left corner is still rounded";
    EXPECT_TRUE(shape->scaledPath.contains(50.0f, 25.0f));
}

TEST(CustomShapeTest, ClosedShapeFillsOnlyInside)
{
    auto shape = std::make_unique<CustomShapedComponent>(
        "shape", std::vector<juce::Point<float>>{{0, 0}, {100, 0}, {0, 100}}, true);
    shape->GetBackground().SetColour(juce::Colour(0xFFFF0000u));
    shape->setBounds(0, 0, 100, 100);
    shape->UpdateAfterChildrenLoading();
    const juce::Image image = Paint(*shape);
    // The slanted side is the line x + y = 100: (10, 10) with sum 20 is inside and filled, (90,
    // 90) with sum 180 is outside and keeps the black behind it.
    EXPECT_EQ(image.getPixelAt(10, 10).getARGB(), 0xFFFF0000u);
    EXPECT_EQ(image.getPixelAt(90, 90).getARGB(), 0xFF000000u);
}

// ---- Auto-scrolling label ---------------------------------------------------------------------------

TEST(AutoScrollLabelTest, TimingsOutsideTheirRangesKeepTheDefaults)
{
    // The limits themselves are accepted: 10 to 1000 for the period and 0 to 2000 for the delay. A
    // value outside is not moved to the nearest limit but ignored: 9.99 leaves 60, not 10. "0/0"
    // gives no usable period and keeps the default too.
    const std::tuple<const char*, float, float> cases[] = {
        {R"(scroll-period="9.99")", 60.0f, 500.0f}, {R"(scroll-period="1000.01")", 60.0f, 500.0f},
        {R"(scroll-period="10")", 10.0f, 500.0f},   {R"(scroll-period="1000")", 1000.0f, 500.0f},
        {R"(scroll-delay="-1")", 60.0f, 500.0f},    {R"(scroll-delay="2001")", 60.0f, 500.0f},
        {R"(scroll-delay="0")", 60.0f, 0.0f},       {R"(scroll-delay="2000")", 60.0f, 2000.0f},
        {R"(scroll-period="0/0")", 60.0f, 500.0f}};
    for (const auto& [attributes, period, delay] : cases)
    {
        Fixture f(std::string("<autoscroll-label ") + attributes + "/>");
        AutoScrollLabel label("label");
        label.ReadLabelAttributes(*f.node, f.context);
        EXPECT_EQ(label.scrollPeriodMs, period) << attributes;
        EXPECT_EQ(label.scrollDelayMs, delay) << attributes;
    }
}

TEST(AutoScrollLabelTest, TravelTakesOnePeriodPerPixelOfOverflow)
{
    AutoScrollLabel label("label");
    label.setBounds(0, 0, 100, 20);
    label.UpdateDrawablesBounds();
    // Set by hand so that the numbers do not depend on a font. An overflow of 160 - 100 = 60
    // pixels gives an offset of -60 and, at the default 60 ms a pixel, a travel of 3600 ms.
    label.needsScroll = true;
    label.textWidth = 160.0f;
    label.StartScrolling();
    EXPECT_EQ(label.minOffset, -60.0f);
    EXPECT_EQ(label.scrollDurationMs, 3600.0f);
    EXPECT_TRUE(label.isTimerRunning());
    // Stops the real timer so that only the callbacks made below count.
    label.stopTimer();
    // The pause, then one pixel per tick.
    for (int tick = 0; tick < 9; ++tick)
        label.timerCallback();
    // The default pause of 500 ms needs nine ticks of 60 ms (540 ms), so the text has not moved
    // yet.
    EXPECT_EQ(label.currentOffset, 0.0f);
    label.timerCallback();
    const float first = label.currentOffset;
    label.timerCallback();
    EXPECT_NEAR(label.currentOffset, first - 1.0f, 1e-4f);
    // Until the end, then the way back.
    for (int tick = 11; tick < 75; ++tick)
        label.timerCallback();
    // 75 ticks have now run: nine for the pause and 60 for the travel, so the label is waiting at
    // the far end with its direction already reversed.
    EXPECT_NEAR(label.currentOffset, -60.0f, 1e-4f);
    EXPECT_LT(label.direction, 0.0f);
    label.ResetScrolling();
    EXPECT_EQ(label.currentOffset, 0.0f);
    // The reset also gives the text drawable the label's width again instead of the 160 of the
    // long text.
    EXPECT_EQ(label.GetTextDrawable().GetBounds().getWidth(), 100.0f);
}

TEST(AutoScrollLabelTest, FittingTextNeverScrolls)
{
    AutoScrollLabel label("label");
    label.setBounds(0, 0, 400, 20);
    label.SetText("short");
    EXPECT_FALSE(label.needsScroll);
    label.StartScrolling();
    EXPECT_FALSE(label.isTimerRunning());
    label.SetScrollOffset(-5.0f);
    EXPECT_EQ(label.currentOffset, 0.0f) << "ignored while the text fits";
}

TEST(AutoScrollLabelTest, EmptyTextNeverScrollsHoweverNarrow)
{
    // Narrower than the two spaces that pad a measured text.
    AutoScrollLabel label("label");
    label.setBounds(0, 0, 2, 20);
    label.SetText("a text wider than the label");
    // Makes sure the label is in the scrolling state first, so that the empty text has something
    // to clear.
    ASSERT_TRUE(label.needsScroll);
    label.SetText("");
    EXPECT_FALSE(label.needsScroll);
    // An empty text measures 0, without the padding. Two padding spaces alone would be wider than
    // this label of 2 pixels and would set it scrolling.
    EXPECT_EQ(label.textWidth, 0.0f);
    label.StartScrolling();
    EXPECT_FALSE(label.isTimerRunning());
}

} // namespace MeterTest
