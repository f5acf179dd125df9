// The tutorial overlay's lit areas: insets, normalisation and outlines on integer rectangles.
#include <gtest/gtest.h>

#include "tutorials/TutoFocusGeometry.h"

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::TutoFocusGeometry;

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
        EXPECT_GE(outline.size(), 4u);
        EXPECT_LE(outline.size(), 16 * rects.size() + 17);
    }
}
