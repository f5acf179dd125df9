#pragma once

// The geometry of the tutorial overlay's lit areas, on integer rectangles: the inset that keeps
// a lit area inside the overlay, the normalisation that splits and merges touching rectangles,
// and the outline traced clockwise around each cluster of them.

#include "TutorialModel.h"

#include <vector>

namespace Tarvel::JuceTarvelLib::TutoFocusGeometry
{

struct Point
{
    int x = 0, y = 0;
    bool operator==(const Point& other) const { return x == other.x && y == other.y; }
};

// One closed outline: its corners in drawing order, the first not repeated at the end.
using Outline = std::vector<Point>;

// Keeps the rectangle at least 4 pixels inside an overlay of that size and appends it; empty
// rectangles, and what the inset leaves empty, are ignored.
void AddFocusRectangle(std::vector<TutoRect>& rects, const TutoRect& r, int overlayWidth, int overlayHeight);

// Splits rectangles that touch along a vertical side where their spans differ, then merges
// rectangles that share both side edges (or both top and bottom edges) and touch or overlap.
void NormaliseRectangles(std::vector<TutoRect>& rects);

// Rectangles that touch or overlap (within one pixel) form a cluster; each cluster gives one
// outline, walked clockwise from the bottom-left corner of its leftmost member. Holes are not
// traced. A walk that does not come back to its start within a bound is closed where it stands.
std::vector<Outline> BuildOutlinePath(const std::vector<TutoRect>& rects);

} // namespace Tarvel::JuceTarvelLib::TutoFocusGeometry
