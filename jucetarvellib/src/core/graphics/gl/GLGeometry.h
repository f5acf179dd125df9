#pragma once

// Geometry for the OpenGL drawing helpers: point lists of arcs, ellipses, paths and Bézier
// curves, the triangles of a thick polyline, and the batches in which a polyline is handed to
// a polyline shader. Pure arithmetic: no OpenGL call, usable on any thread.

#include <array>
#include <vector>

#include <juce_graphics/juce_graphics.h>

namespace Tarvel::JuceTarvelLib
{

using GLPoints = std::vector<juce::Point<float>>;

// Steps around an ellipse of radii rx, ry: max(max(rx, ry) / 2, 20), truncated.
int EllipseStepCount(float rx, float ry);
// The rim of an ellipse: steps + 1 points, from (centre.x, centre.y + ry) round to the same
// point again, made by rotating the unit vector (0, 1) one step at a time.
GLPoints EllipseRimPoints(juce::Point<float> centre, float rx, float ry);

// Appends count + 1 points of the arc from start to end (radians); nothing when end is not
// above start.
void ArcPoints(GLPoints& points, juce::Point<float> centre, float radius, int count, float startAngle, float endAngle);

// Flattens a path (tolerance 0.6) into one polyline per sub-path.
void PathToPolylines(const juce::Path& path, std::vector<GLPoints>& polylines);

// Samples cubic segments (4 points each) at t = 0, 0.05 ... 0.95, then appends the very last
// control point once.
void FlattenBeziers(const std::vector<std::array<juce::Point<float>, 4>>& segments, GLPoints& points);

// The vertices (x, y pairs) of a polyline of the given thickness: per segment start + mitre,
// start - mitre, end + mitre, end - mitre, with a bevel triangle first at turns sharper than
// a cosine of -0.75. A polyline whose ends meet (closer than 0.0001) is closed.
void StrokePolyline(const GLPoints& points, float thickness, std::vector<float>& vertices);

void ToIntPoints(const GLPoints& points, std::vector<juce::Point<int>>& out);

// One draw of a polyline shader: the points [first, first + count) and the quad's x range.
struct PolylineBatch
{
    int first = 0;
    int count = 0;
    float left = 0;  // x of the batch's first point
    float right = 0; // right end of the quad
};
inline constexpr int kPolylineBatchPoints = 64;
// Splits count points into batches of at most 64 that overlap by the line width d. Each batch
// starts at least one point after the previous one, so the split always ends.
std::vector<PolylineBatch> SplitPolylineBatches(const juce::Point<float>* points, int count, float d);

} // namespace Tarvel::JuceTarvelLib
