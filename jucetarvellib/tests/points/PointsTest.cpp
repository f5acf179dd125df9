// Draggable points, bendable segments and randomness markers: sizes, the hover animation,
// drags reported to the owner, the style read from a node, and their painting.
#include <gtest/gtest.h>

#include <cmath>

#include "BuilderTestSupport.h"
#include "language/description/SShared.h"
#include "rest/widgets/points/BendableSegment.h"
#include "rest/widgets/points/DraggablePoint.h"

namespace
{

using namespace BuilderTestSupport;
using Tarvel::JuceTarvelLib::BendableSegment;
using Tarvel::JuceTarvelLib::DraggablePoint;
using Tarvel::JuceTarvelLib::DraggablePointStyle;
using Tarvel::JuceTarvelLib::RandomnessMarker;

// Tests points, segments and randomness markers one at a time, without a full editor around them.
// Stub owners record what the widgets report, synthetic mouse events stand in for the user, and
// painting goes into a transparent image whose pixels are then read. A dragged point only reports
// a wanted centre and leaves moving to its owner; this owner's size of 200 x 100 sets the limits
// for that centre. A segment asks its owner for the heights of its end points and tells it about
// changes in a fixed order.
class Owner : public SmartComponent, public DraggablePoint::Owner
{
public:
    Owner()
        : SmartComponent("owner")
    {
        setSize(200, 100);
    }
    void OnPointDragged(DraggablePoint*, int, juce::Point<int> centre, const juce::MouseEvent&) override
    {
        dragged.push_back(centre);
    }
    std::vector<juce::Point<int>> dragged;
};

juce::MouseEvent EventOn(juce::Component& c, juce::Point<float> at, juce::Point<float> down,
                         juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    return MakeSyntheticMouseEvent(at, &c, down, mods);
}

// The image starts fully transparent and is as large as the component, so any alpha found in it
// comes from the painting.
juce::Image PointsPaint(SmartComponent& c)
{
    juce::Image image(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g(image);
    c.PaintDrawables(g);
    return image;
}

class PointTest : public BuilderTest
{
protected:
    // The style of a "pt-" attribute set, read as an owner reads its node.
    DraggablePointStyle StyleOf(const std::string& attributes, DraggablePointStyle style = {})
    {
        // rapidxml parses in place: it writes into this buffer and its nodes point into it, so the
        // text must be modifiable and outlive the reading of the style.
        std::string text = "<e " + attributes + "/>";
        rapidxml::xml_document<> document;
        document.parse<0>(text.data());
        // The attributes are read on top of the style passed in, which lets a test see what an
        // earlier style leaves behind.
        style.InitFromXML(*document.first_node(), builder->GetContext());
        return style;
    }
    // An 8 x 8 red image in the resource folder.
    std::string RedImage()
    {
        juce::Image red(juce::Image::ARGB, 8, 8, true);
        red.clear(red.getBounds(), juce::Colours::red);
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream(red, png);
        // Write creates the file as text, then its content is replaced by the binary PNG data. The
        // style refers to it by the bare name.
        Write("red.png", "");
        juce::File(juce::String((folder.Path() / "red.png").string()))
            .replaceWithData(png.getData(), png.getDataSize());
        return "red.png";
    }
    // Each test gets a new fixture and so an owner with an empty list of drags.
    Owner owner;
};

TEST_F(PointTest, DiametersAndTheHoverAnimation)
{
    for (const int size : {26, 52})
    {
        DraggablePoint point("p", &owner, 0, {50, 50});
        point.setSize(size, size);
        // Diameters scale with the component: a size of 26 rests at 10.4 and grows to 15.6, and 52
        // doubles both to 20.8 and 31.2.
        const float s = static_cast<float>(size) / 26.0f;
        EXPECT_FLOAT_EQ(point.GetDiameter(), 10.4f * s);
        point.mouseEnter(EventOn(point, {1, 1}, {1, 1}, {}));
        int ticks = 0;
        // The tick limits keep an animation that never settles from hanging the test. The count
        // runs on into the shrinking loop, so its limit of 200 includes the growing ticks.
        while (point.IsGrowing() && ticks < 100)
        {
            point.HoverTick();
            ++ticks;
        }
        EXPECT_FLOAT_EQ(point.GetDiameter(), 15.6f * s);
        if (size == 26)
        {
            EXPECT_EQ(ticks, 6);
        }
        point.mouseExit(EventOn(point, {1, 1}, {1, 1}, {}));
        while (point.IsShrinking() && ticks < 200)
            point.HoverTick(), ++ticks;
        EXPECT_FLOAT_EQ(point.GetDiameter(), 10.4f * s);
    }
}

TEST_F(PointTest, DragsAreClampedToTheOwnerAndScaledByCtrl)
{
    DraggablePoint point("p", &owner, 3, {100, 50});
    const juce::Point<float> down{13, 13};
    point.mouseDown(EventOn(point, down, down));
    EXPECT_EQ(point.GetDragStartCentre(), juce::Point<int>(100, 50));
    // (travel, modifiers, reported centre)
    const struct
    {
        juce::Point<float> travel;
        juce::ModifierKeys mods;
        juce::Point<int> centre;
    } cases[] = {
        {{-300, 0}, juce::ModifierKeys::leftButtonModifier, {0, 50}},
        {{500, 80}, juce::ModifierKeys::leftButtonModifier, {200, 100}},
        {{10, -7}, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier, {102, 49}},
        {{10, -7}, juce::ModifierKeys::leftButtonModifier, {110, 43}},
    };
    for (const auto& c : cases)
    {
        // Each drag is measured from the press at centre (100, 50), not from the previous drag.
        // Travel -300 would give x -200 and is clamped to 0; (500, 80) would give (600, 130) and
        // is clamped to (200, 100). With ctrl, (10, -7) counts for about a fifth and yields (102,
        // 49), yet the same travel without ctrl then gives the full (110, 43).
        point.mouseDrag(EventOn(point, down + c.travel, down, c.mods));
        EXPECT_EQ(owner.dragged.back(), c.centre) << c.travel.toString();
    }
    EXPECT_EQ(point.getPosition(), juce::Point<int>(87, 37)) << "the point never moves itself";
}

TEST_F(PointTest, FillAlphaFollowsHoverUnlessPtFill)
{
    DraggablePoint point("p", &owner, 0, {50, 50});
    point.ApplyStyle(StyleOf(R"(pt-color="#FFFFFFFF")"));
    // Pixel (13, 13) is the middle of the 26 px point. An opaque colour is painted there at about
    // 0.3 alpha, 76 of 255, and at 0.6 when hovered, 153.
    EXPECT_EQ(PointsPaint(point).getPixelAt(13, 13).getAlpha(), 76);
    point.SetForcedHover(true);
    EXPECT_EQ(PointsPaint(point).getPixelAt(13, 13).getAlpha(), 153);
    point.SetForcedHover(false);
    // With pt-fill the fill colour's own alpha, 0x80, is used as it is.
    point.ApplyStyle(StyleOf(R"(pt-fill="1" pt-fill-color="#80FF0000")"));
    const juce::Colour filled = PointsPaint(point).getPixelAt(13, 13);
    EXPECT_EQ(filled.getAlpha(), 0x80);
    EXPECT_GT(filled.getRed(), 200);
}

TEST_F(PointTest, ShapeAndImageAttributes)
{
    DraggablePointStyle square = StyleOf(R"(pt-shape="square")");
    EXPECT_EQ(square.shape, 1);
    // Shape 1 is the square and 0 the circle. Starting from the square style tells the two cases
    // apart: an unknown name leaves 1, a missing attribute sets 0.
    EXPECT_EQ(StyleOf(R"(pt-shape="triangle")", square).shape, 1) << "an unknown shape keeps the previous one";
    EXPECT_EQ(StyleOf("", square).shape, 0) << "no shape resets to the circle";
    EXPECT_FLOAT_EQ(StyleOf("").shadowSize, 1.5f);

    const std::string image = RedImage();
    const auto centreOf = [&](const std::string& attributes) {
        DraggablePoint point("p", &owner, 0, {50, 50});
        point.ApplyStyle(StyleOf("pt-img=\"" + image + "\" " + attributes));
        return PointsPaint(point).getPixelAt(13, 13);
    };
    // (attributes, whether the image shows)
    const std::pair<const char*, bool> cases[] = {
        {R"(pt-shape="square" diplay-pt-img="0")", true},
        {R"(pt-shape="square" diplay-pt-img="1")", true},
        {R"(pt-shape="circle" diplay-pt-img="0")", false},
        {R"(pt-shape="circle" diplay-pt-img="1")", true},
    };
    for (const auto& [attributes, shows] : cases)
    {
        const juce::Colour centre = centreOf(attributes);
        // An opaque, nearly pure red centre counts as the image showing. Only the circle with the
        // attribute at 0 hides it.
        EXPECT_EQ(centre.getAlpha() == 255 && centre.getRed() > 200 && centre.getGreen() < 50, shows) << attributes;
    }
}

class SegmentOwner : public BendableSegment::Owner
{
public:
    int GetPointY(int index) override { return ys.at(static_cast<size_t>(index)); }
    void ApplyCurvature(int) override {}
    // The curvature is read from the segment at the moment of the call, so the log shows whether
    // it had already changed. The segment pointer must be set before anything triggers this
    // callback.
    void OnCurvatureChanged(int) override { calls.push_back("changed " + std::to_string(segment->curvature)); }
    void UpdateSegment(int) override { calls.push_back("update"); }
    void NotifySegmentChanged(int, bool on) override { calls.push_back(on ? "notify true" : "notify false"); }
    void OnSegmentDragged(BendableSegment*, int, juce::Point<int>, const juce::MouseEvent&) override {}
    // Segment 0 lies between points 0 and 1, so two heights are enough; at() throws for any other
    // index.
    std::vector<int> ys{50, 50};
    std::vector<std::string> calls;
    BendableSegment* segment = nullptr;
};

TEST(BendableSegmentTest, BendSteps)
{
    // (first y, second y, start curvature, travel, fine, expected)
    const struct
    {
        int y1, y2;
        float start, travel;
        bool fine;
        float expected;
    } cases[] = {
        {80, 20, 0.0f, -50.0f, false, -0.632f},                                         // rising
        {50, 50, 0.0f, -50.0f, false, -0.632f},                                         // flat
        {20, 80, 0.0f, -50.0f, false, 0.95f},                                           // falling: e - 1, clamped
        {80, 20, 0.0f, -50.0f, true, -0.0952f}, {50, 50, 0.5f, -50.0f, false, -0.448f}, // through 0 without a jump
    };
    for (const auto& c : cases)
    {
        SegmentOwner owner;
        owner.ys = {c.y1, c.y2};
        BendableSegment segment("s", &owner, 0);
        segment.curvature = c.start;
        // The expected values follow (1 + start) * e^(travel / 50) - 1, with the sign of the
        // travel reversed when the line falls. From 0, travel -50 gives e^-1 - 1 = -0.632; from
        // 0.5 it gives 1.5 * 0.368 - 1 = -0.448. Fine mode counts a tenth of the travel: e^-0.1 -
        // 1 = -0.0952. On a falling line e - 1 = 1.718 stops at the limit 0.95.
        segment.Bend(c.travel, c.fine);
        EXPECT_NEAR(segment.curvature, c.expected, 0.001f) << c.y1 << " " << c.y2 << " " << c.start;
    }
    SegmentOwner owner;
    BendableSegment segment("s", &owner, 0);
    segment.SetCurvature(-3.0f);
    EXPECT_FLOAT_EQ(segment.curvature, -0.95f);
    segment.SetCurvature(3.0f);
    EXPECT_FLOAT_EQ(segment.curvature, 0.95f);
}

TEST(BendableSegmentTest, DoubleClickStraightensBeforeNotifying)
{
    SegmentOwner owner;
    BendableSegment segment("s", &owner, 0);
    owner.segment = &segment;
    segment.curvature = 0.7f;
    segment.mouseDoubleClick(MakeSyntheticMouseEvent({5, 5}, &segment, {5, 5}, {}));
    // The first entry already carries curvature 0, not 0.7, so the segment is straightened before
    // the owner hears of it. The redraw comes next and the notification last.
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"changed " + std::to_string(0.0f), "update", "notify true"}));
}

TEST(RandomnessMarkerTest, ConesOnlyBeyondThePoint)
{
    RandomnessMarker marker("m", 0, {50, 50});
    bool self = true, children = true;
    marker.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self || children) << "clicks reach the editor below";
    marker.setBounds(0, 0, 100, 100);
    marker.pointSize = 20;
    // Counts the pixels that are not fully transparent, which measures the painted area without
    // fixing its exact shape.
    const auto lit = [&] {
        const juce::Image image = PointsPaint(marker);
        int count = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                count += image.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
        return count;
    };
    EXPECT_EQ(lit(), 0) << "both amounts 0";
    marker.verticalAmount = 0.15f; // 15 px: inside the point
    EXPECT_EQ(lit(), 0);
    // 0.8 of the 100 px component is 80 px, well beyond the 20 px point, so the cones appear. The
    // horizontal amount below adds to the vertical cones, so the count has to rise again.
    marker.verticalAmount = 0.8f;
    const int vertical = lit();
    EXPECT_GT(vertical, 100);
    marker.horizontalAmount = 0.8f;
    EXPECT_GT(lit(), vertical);
}

} // namespace
