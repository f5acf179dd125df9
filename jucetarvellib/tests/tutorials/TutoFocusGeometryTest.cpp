// The tutorial overlay's lit areas: insets, normalisation and outlines on integer rectangles.
#include <gtest/gtest.h>

#include "rest/tutorials/TutoFocusGeometry.h"

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::TutoFocusGeometry;

// Only edges that touch the border of the 100 x 100 area are pulled in by 4. {0, 0, 50, 20}
// touches left and top, so x and y become 4 while w and h lose 4; a rectangle clear of the border
// is unchanged, and one without width adds nothing.
TEST(TutoFocusGeometry, LitAreasStayFourPixelsInside)
{
    const struct
    {
        TutoRect in;
        std::vector<TutoRect> out;
    } cases[] = {
        {{0, 0, 50, 20}, {{4, 4, 46, 16}}},
        {{60, 10, 40, 10}, {{60, 10, 36, 10}}}, // reaches the right edge of 100
        {{10, 10, 20, 20}, {{10, 10, 20, 20}}},
        {{10, 10, 0, 20}, {}},
    };
    for (const auto& c : cases)
    {
        std::vector<TutoRect> rects;
        AddFocusRectangle(rects, c.in, 100, 100);
        EXPECT_EQ(rects, c.out);
    }
}

TEST(TutoFocusGeometry, TouchingAreasShareOneOutline)
{
    std::vector<TutoRect> rects = {{0, 0, 10, 10}, {10, 0, 10, 5}};
    NormaliseRectangles(rects);
    EXPECT_EQ(rects, (std::vector<TutoRect>{{0, 0, 10, 10}, {10, 0, 10, 5}})) << "split, then merged back";
    const std::vector<Outline> outlines = BuildOutlinePath(rects);
    ASSERT_EQ(outlines.size(), 1u);
    // The walk starts at the bottom left and runs clockwise on screen. The point {10, 0}, where
    // the two top sides meet, is kept though it lies on a straight line, and the first point is
    // not repeated at the end.
    EXPECT_EQ(outlines[0], (Outline{{0, 10}, {0, 0}, {10, 0}, {20, 0}, {20, 5}, {10, 5}, {10, 10}}));

    std::vector<TutoRect> apart = {{0, 0, 10, 10}, {11, 0, 10, 5}};
    NormaliseRectangles(apart);
    EXPECT_EQ(BuildOutlinePath(apart).size(), 2u) << "a one-pixel gap gives two outlines";
}

TEST(TutoFocusGeometry, AnyRectangleSetGivesClosedBoundedOutlines)
{
    // Overlaps, duplicates and a rectangle inside another: every walk ends.
    std::vector<TutoRect> rects = {{0, 0, 30, 30}, {10, 10, 5, 5}, {0, 0, 30, 30}, {25, 5, 20, 40}, {44, 44, 3, 3}};
    NormaliseRectangles(rects);
    const std::vector<Outline> outlines = BuildOutlinePath(rects);
    ASSERT_FALSE(outlines.empty());
    for (const Outline& outline : outlines)
    {
        // A closed outline of horizontal and vertical sides needs at least four corners. The upper
        // bound depends on the rectangle count after normalising, not on the five given.
        EXPECT_GE(outline.size(), 4u);
        EXPECT_LE(outline.size(), 16 * rects.size() + 17);
    }
}

TEST(TutoZoneEditing, HandlesDragsAndNewZones)
{
    const ZoneHandles handles = HandlesOf({100, 100, 50, 40}, 0);
    EXPECT_EQ(HoveredHandle(handles, {102, 102}), kZoneLeftEdge) << "the corner shows the left-edge cursor";
    EXPECT_EQ(PressedHandle(handles, {102, 102}), kZoneTopEdge) << "but a press there moves the top edge";
    EXPECT_EQ(PressedHandle(handles, {120, 120}), kZoneMove);
    EXPECT_EQ(PressedHandle(handles, {160, 120}), kZoneNoDrag);
    EXPECT_EQ(HandlesOf({0, 0, 10, 5}, 0).inner.h, 0) << "under 6 pixels there is no inner area";
    EXPECT_EQ(HandlesOf({0, 50, 10, 20}, 30).top, (TutoRect{0, 15, 10, 10})) << "handles follow the scrolling";

    TutoRect zone{0, 0, 20, 20};
    // These hold the distance already applied. Each call receives the total since the press, so
    // moves of (3, 4) and then (5, 4) end at (5, 4), not at (8, 8).
    int lastDx = 0, lastDy = 0;
    ApplyZoneDrag(zone, kZoneTopEdge, 0, 15, lastDx, lastDy);
    ApplyZoneDrag(zone, kZoneTopEdge, 0, 30, lastDx, lastDy);
    EXPECT_EQ(zone.h, 0) << "dragged past the bottom edge";
    EXPECT_EQ(lastDy, 30);
    zone = {0, 0, 20, 20}, lastDx = lastDy = 0;
    ApplyZoneDrag(zone, kZoneMove, 3, 4, lastDx, lastDy);
    ApplyZoneDrag(zone, kZoneMove, 5, 4, lastDx, lastDy);
    EXPECT_EQ(zone, (TutoRect{5, 4, 20, 20}));

    // Drawn at scale 2 while scrolled by 40: kept in content units, drawn where it was drawn.
    const TutoRect drawn = ZoneFromDrag({30, 50}, {10, 10}, 40, 2.0f);
    EXPECT_EQ(drawn, (TutoRect{5, 25, 10, 20}));
    EXPECT_EQ(ScaleRect(drawn, 2.0f), (TutoRect{10, 50, 20, 40}));
    // A scale of zero yields an empty rectangle, with no division by it.
    EXPECT_EQ(ZoneFromDrag({0, 0}, {5, 5}, 0, 0.0f), TutoRect{});
    // The left edge 1.5 rounds down to 1 and the right edge 3.0 stays, giving a width of 2.
    EXPECT_EQ(ScaleRect({1, 1, 1, 1}, 1.5f), (TutoRect{1, 1, 2, 2})) << "the smallest enclosing rectangle";
}
