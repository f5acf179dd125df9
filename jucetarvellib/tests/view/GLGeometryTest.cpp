// The arithmetic of the OpenGL drawing helpers: ellipse steps, arcs, thick polylines, Bézier
// sampling and the batches of the polyline shader.

#include <cmath>

#include <gtest/gtest.h>

#include "core/graphics/gl/GLGeometry.h"
#include "core/graphics/gl/GLHelpers.h"

using namespace Tarvel::JuceTarvelLib;

TEST(GLGeometry, EllipseStepsFollowTheLargerRadiusWithAFloorOf20)
{
    struct Case
    {
        float rx, ry;
        int steps;
    };
    for (const Case& c : {Case{10, 30, 20}, Case{100, 80, 50}, Case{41, 0, 20}, Case{0, 45, 22}})
        EXPECT_EQ(EllipseStepCount(c.rx, c.ry), c.steps) << c.rx << " " << c.ry;

    const GLPoints rim = EllipseRimPoints({5, 7}, 100, 80);
    ASSERT_EQ(rim.size(), 51u);
    EXPECT_FLOAT_EQ(rim.front().x, 5.0f);
    EXPECT_FLOAT_EQ(rim.front().y, 87.0f); // starts at (centre.x, centre.y + ry)
    EXPECT_EQ(rim.back(), rim.front());    // and closes the circle
    // Every rim point lies on the ellipse.
    for (const auto& p : rim)
        EXPECT_NEAR(std::pow((p.x - 5) / 100, 2) + std::pow((p.y - 7) / 80, 2), 1.0, 1e-4);
}

TEST(GLGeometry, ArcPointsAppendCountPlusOnePointsUpToTheEndAngle)
{
    GLPoints points{{-1, -1}};
    ArcPoints(points, {10, 20}, 5, 4, 0.0f, juce::MathConstants<float>::pi);
    ASSERT_EQ(points.size(), 6u) << "five appended after the existing point";
    EXPECT_NEAR(points[1].x, 15.0f, 1e-5);
    EXPECT_NEAR(points[1].y, 20.0f, 1e-5);
    EXPECT_NEAR(points[3].x, 10.0f, 1e-5); // pi / 2
    EXPECT_NEAR(points[3].y, 25.0f, 1e-5);
    EXPECT_NEAR(points[5].x, 5.0f, 1e-5); // the last at pi
    EXPECT_NEAR(points[5].y, 20.0f, 1e-4);

    GLPoints none;
    ArcPoints(none, {0, 0}, 5, 4, 1.0f, 1.0f);
    ArcPoints(none, {0, 0}, 5, 4, 2.0f, 1.0f);
    EXPECT_TRUE(none.empty());
}

namespace
{
juce::Point<float> Vertex(const std::vector<float>& v, size_t index)
{
    return {v[2 * index], v[2 * index + 1]};
}
} // namespace

TEST(GLGeometry, StrokePolylineMitresGentleJointsAndBevelsSharpOnes)
{
    // A straight line: four vertices per segment, h = 1 either side.
    std::vector<float> straight;
    StrokePolyline({{0, 0}, {10, 0}, {20, 0}}, 2.0f, straight);
    ASSERT_EQ(straight.size(), 16u);
    EXPECT_EQ(Vertex(straight, 0), juce::Point<float>(0, 1));
    EXPECT_EQ(Vertex(straight, 1), juce::Point<float>(0, -1));
    EXPECT_EQ(Vertex(straight, 2), juce::Point<float>(10, 1));

    // A right angle: the mitre at the corner reaches h / cos(45°) along the bisector.
    std::vector<float> corner;
    StrokePolyline({{0, 0}, {10, 0}, {10, 10}}, 2.0f, corner);
    ASSERT_EQ(corner.size(), 16u);
    const auto mitre = Vertex(corner, 2) - juce::Point<float>(10, 0);
    EXPECT_NEAR(mitre.getDistanceFromOrigin(), std::sqrt(2.0f), 1e-4);

    // A hairpin (cosine below -0.75): the second segment starts with a bevel triangle (three
    // vertices, the last the joint itself), and both sides of the joint use plain normals.
    std::vector<float> hairpin;
    StrokePolyline({{0, 0}, {10, 0}, {0, 1}}, 2.0f, hairpin);
    ASSERT_EQ(hairpin.size(), 8u + 6u + 8u);
    EXPECT_EQ(Vertex(hairpin, 6), juce::Point<float>(10, 0)) << "the bevel ends at the joint";
    const auto endOfFirst = Vertex(hairpin, 2) - juce::Point<float>(10, 0);
    EXPECT_NEAR(endOfFirst.getDistanceFromOrigin(), 1.0f, 1e-5) << "no mitre spike at a sharp turn";
    // Both bevel corners lie on the outer side (right of the turn, y < 0 side for the first leg).
    EXPECT_NEAR(Vertex(hairpin, 4).getDistanceFrom({10, 0}), 1.0f, 1e-5);
    EXPECT_NEAR(Vertex(hairpin, 5).getDistanceFrom({10, 0}), 1.0f, 1e-5);
    EXPECT_LT(Vertex(hairpin, 4).y, 0.0f);
}

TEST(GLGeometry, FlattenBeziersSamplesTwentyPointsASegmentAndEndsOnTheLastControlPoint)
{
    GLPoints points;
    FlattenBeziers({{{{0, 0}, {0, 10}, {10, 10}, {10, 0}}}, {{{10, 0}, {10, -10}, {20, -10}, {20, 0}}}}, points);
    ASSERT_EQ(points.size(), 41u);
    EXPECT_EQ(points[0], juce::Point<float>(0, 0));
    EXPECT_NEAR(points[10].x, 5.0f, 1e-5); // t = 0.5 of a symmetric arch
    EXPECT_NEAR(points[10].y, 7.5f, 1e-5);
    EXPECT_EQ(points[20], juce::Point<float>(10, 0));
    EXPECT_EQ(points.back(), juce::Point<float>(20, 0));
}

TEST(GLGeometry, PathToPolylinesStartsOnePolylineASubPath)
{
    juce::Path path;
    path.startNewSubPath(0, 0);
    path.lineTo(10, 0);
    path.lineTo(10, 10);
    path.startNewSubPath(20, 20);
    path.lineTo(30, 20);
    std::vector<GLPoints> polylines;
    PathToPolylines(path, polylines);
    ASSERT_EQ(polylines.size(), 2u);
    EXPECT_EQ(polylines[0], (GLPoints{{0, 0}, {10, 0}, {10, 10}}));
    EXPECT_EQ(polylines[1], (GLPoints{{20, 20}, {30, 20}}));

    std::vector<juce::Point<int>> ints;
    ToIntPoints({{1.9f, -1.9f}, {2.5f, 3.0f}}, ints);
    EXPECT_EQ(ints, (std::vector<juce::Point<int>>{{1, -1}, {2, 3}}));
}

TEST(GLGeometry, PolylineBatchesOverlapByTheLineWidthAndAlwaysAdvance)
{
    std::vector<juce::Point<float>> line;
    for (int i = 0; i < 100; ++i)
        line.emplace_back(static_cast<float>(i), 0.0f);
    const auto batches = SplitPolylineBatches(line.data(), 100, 2.0f);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].first, 0);
    EXPECT_EQ(batches[0].count, 64);
    EXPECT_FLOAT_EQ(batches[0].right, 61.0f); // the last point at least d before x = 63
    EXPECT_EQ(batches[1].first, 59);          // the last point at least d before 61
    EXPECT_EQ(batches[1].count, 41);
    EXPECT_FLOAT_EQ(batches[1].right, 101.0f); // the final batch ends d after its last point

    // Points closer together than the line width: the next batch would start where the
    // previous one started, for ever; it starts one point further instead.
    std::vector<juce::Point<float>> dense(200, {5.0f, 0.0f});
    const auto denseBatches = SplitPolylineBatches(dense.data(), 200, 3.0f);
    ASSERT_FALSE(denseBatches.empty());
    EXPECT_EQ(denseBatches.back().first + denseBatches.back().count, 200);
    for (size_t i = 1; i < denseBatches.size(); ++i)
        EXPECT_GT(denseBatches[i].first, denseBatches[i - 1].first);

    EXPECT_TRUE(SplitPolylineBatches(line.data(), 0, 2.0f).empty());
}

TEST(GLGeometry, OpenGLErrorNames)
{
    EXPECT_STREQ(OpenGLErrorName(1280), "GL_INVALID_ENUM");
    EXPECT_STREQ(OpenGLErrorName(1281), "GL_INVALID_VALUE");
    EXPECT_STREQ(OpenGLErrorName(1282), "GL_INVALID_OPERATION");
    EXPECT_STREQ(OpenGLErrorName(1285), "GL_OUT_OF_MEMORY");
    EXPECT_STREQ(OpenGLErrorName(1283), "Unknown error");
}
