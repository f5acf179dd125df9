// Point lists and polyline triangles for the OpenGL drawing helpers.
#include "core/graphics/gl/GLGeometry.h"

#include <algorithm>
#include <cmath>

namespace Tarvel::JuceTarvelLib
{

namespace
{

using P = juce::Point<float>;

P Normalised(P v)
{
    const float length = std::hypot(v.x, v.y);
    return length > 0.0f ? P(v.x / length, v.y / length) : P();
}

// The left normal of the segment a -> b, of unit length (zero for a point).
P SegmentNormal(P a, P b)
{
    return Normalised(P(-(b.y - a.y), b.x - a.x));
}

float Dot(P a, P b)
{
    return a.x * b.x + a.y * b.y;
}

float Cross(P a, P b)
{
    return a.x * b.y - a.y * b.x;
}

constexpr float kSharpTurnCosine = -0.75f;

} // namespace

int EllipseStepCount(float rx, float ry)
{
    return static_cast<int>(std::max(std::max(rx, ry) / 2.0f, 20.0f));
}

GLPoints EllipseRimPoints(juce::Point<float> centre, float rx, float ry)
{
    const int steps = EllipseStepCount(rx, ry);
    const double step = juce::MathConstants<double>::twoPi / steps;
    const double c = std::cos(step);
    const double s = std::sin(step);
    GLPoints points;
    points.reserve(static_cast<size_t>(steps) + 1);
    double x = 0.0;
    double y = 1.0;
    for (int i = 0; i <= steps; ++i)
    {
        points.emplace_back(centre.x + static_cast<float>(x) * rx, centre.y + static_cast<float>(y) * ry);
        const double nx = x * c - y * s;
        y = x * s + y * c;
        x = nx;
    }
    // Rounding drifts over the turns: the rim closes exactly where it began.
    points.back() = points.front();
    return points;
}

void ArcPoints(GLPoints& points, juce::Point<float> centre, float radius, int count, float startAngle, float endAngle)
{
    if (!(endAngle > startAngle) || count <= 0)
        return;
    const float step = (endAngle - startAngle) / static_cast<float>(count);
    for (int i = 0; i <= count; ++i)
    {
        const float a = i == count ? endAngle : startAngle + step * static_cast<float>(i);
        points.emplace_back(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a));
    }
}

void PathToPolylines(const juce::Path& path, std::vector<GLPoints>& polylines)
{
    juce::PathFlatteningIterator it(path, juce::AffineTransform(), 0.6f);
    while (it.next())
    {
        // The iterator numbers the segments of each sub-path from 0.
        if (it.subPathIndex == 0 || polylines.empty())
            polylines.emplace_back();
        polylines.back().emplace_back(it.x1, it.y1);
        if (it.isLastInSubpath())
            polylines.back().emplace_back(it.x2, it.y2);
    }
}

void FlattenBeziers(const std::vector<std::array<juce::Point<float>, 4>>& segments, GLPoints& points)
{
    for (const auto& c : segments)
    {
        for (int i = 0; i < 20; ++i)
        {
            const float t = static_cast<float>(i) * 0.05f;
            const float u = 1.0f - t;
            const float a = u * u * u;
            const float b = 3.0f * u * u * t;
            const float d = 3.0f * u * t * t;
            const float e = t * t * t;
            points.emplace_back(a * c[0].x + b * c[1].x + d * c[2].x + e * c[3].x,
                                a * c[0].y + b * c[1].y + d * c[2].y + e * c[3].y);
        }
    }
    if (!segments.empty())
        points.push_back(segments.back()[3]);
}

void StrokePolyline(const GLPoints& points, float thickness, std::vector<float>& vertices)
{
    if (points.size() < 2)
        return;
    const float h = thickness / 2.0f;
    const size_t n = points.size();
    const bool closed = points.front().getDistanceFrom(points.back()) < 0.0001f;
    GLPoints p;
    p.reserve(n + 2);
    if (closed && n > 2)
        p.push_back(points[n - 2]);
    else
        p.push_back(points[0] * 2.0f - points[1]);
    p.insert(p.end(), points.begin(), points.end());
    if (closed && n > 2)
        p.push_back(points[1]);
    else
        p.push_back(points[n - 1] * 2.0f - points[n - 2]);

    const auto emit = [&vertices](P v) {
        vertices.push_back(v.x);
        vertices.push_back(v.y);
    };
    // The offset at joint j (between segments j-1 -> j and j -> j+1 of p) for the segment
    // whose normal is own: the mitre, or own at length h when the turn there is sharp.
    const auto offsetAt = [&](size_t j, P own, bool& sharp) {
        const P before = Normalised(p[j] - p[j - 1]);
        const P after = Normalised(p[j + 1] - p[j]);
        sharp = Dot(before, after) < kSharpTurnCosine;
        if (sharp)
            return own * h;
        const P mitre = Normalised(SegmentNormal(p[j - 1], p[j]) + SegmentNormal(p[j], p[j + 1]));
        const float cosine = Dot(mitre, own);
        if (std::abs(cosine) < 1.0e-6f)
            return own * h;
        return mitre * (h / cosine);
    };
    // p holds the extension, the n points, the extension: segment j runs from p[j] to p[j + 1].
    for (size_t j = 1; j < n; ++j)
    {
        const size_t k = j + 1;
        const P own = SegmentNormal(p[j], p[k]);
        bool sharpStart = false;
        bool sharpEnd = false;
        const P startOffset = offsetAt(j, own, sharpStart);
        const P endOffset = offsetAt(k, own, sharpEnd);
        if (sharpStart)
        {
            const P previous = SegmentNormal(p[j - 1], p[j]);
            const float side = Cross(p[j] - p[j - 1], p[k] - p[j]) > 0.0f ? -1.0f : 1.0f;
            emit(p[j] + previous * (h * side));
            emit(p[j] + own * (h * side));
            emit(p[j]);
        }
        emit(p[j] + startOffset);
        emit(p[j] - startOffset);
        emit(p[k] + endOffset);
        emit(p[k] - endOffset);
    }
}

void ToIntPoints(const GLPoints& points, std::vector<juce::Point<int>>& out)
{
    out.clear();
    out.reserve(points.size());
    for (const P& point : points)
        out.emplace_back(static_cast<int>(point.x), static_cast<int>(point.y));
}

std::vector<PolylineBatch> SplitPolylineBatches(const juce::Point<float>* points, int count, float d)
{
    std::vector<PolylineBatch> batches;
    int first = 0;
    while (first < count)
    {
        const int m = std::min(count - first, kPolylineBatchPoints);
        const int last = first + m - 1;
        PolylineBatch batch{first, m, points[first].x, 0.0f};
        const bool final = last == count - 1;
        if (final)
        {
            batch.right = points[last].x + d;
        }
        else
        {
            batch.right = points[last].x;
            for (int j = last; j >= first; --j)
                if (points[j].x <= points[last].x - d)
                {
                    batch.right = points[j].x;
                    break;
                }
        }
        batches.push_back(batch);
        if (final)
            break;
        // The next batch starts where the line width still reaches into this quad, but never
        // where this one started: with points closer than d that would repeat it forever.
        int next = first + 1;
        for (int j = last; j > first; --j)
            if (points[j].x <= batch.right - d)
            {
                next = j;
                break;
            }
        first = next;
    }
    return batches;
}

} // namespace Tarvel::JuceTarvelLib
