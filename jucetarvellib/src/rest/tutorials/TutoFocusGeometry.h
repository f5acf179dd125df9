#pragma once

// The geometry of the tutorial overlay's lit areas, on integer rectangles: the inset that keeps
// a lit area inside the overlay, the normalisation that splits and merges touching rectangles,
// and the outline traced clockwise around each cluster of them.

#include "TutorialModel.h"

#include <vector>

namespace Tarvel::JuceTarvelLib::TutoFocusGeometry
{

// Threads: values free of shared state; the tutorial's focus overlay uses them on the message thread.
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

// The zone editor's handles of a zone at its scaled rectangle, drawn scrollY higher. Areas hold
// their left and top edges, not their right and bottom ones.
struct ZoneHandles
{
    TutoRect inner, right, bottom, top, left;
};
ZoneHandles HandlesOf(const TutoRect& scaledRect, int scrollY);
bool Contains(const TutoRect& area, const Point& p);

// What a press or a hover over a zone's handles means: 0 none, 1 move, 2 right edge, 3 bottom
// edge, 4 top edge, 5 left edge.
enum ZoneDragMode
{
    kZoneNoDrag = 0,
    kZoneMove = 1,
    kZoneRightEdge = 2,
    kZoneBottomEdge = 3,
    kZoneTopEdge = 4,
    kZoneLeftEdge = 5,
};
// A press tries inner, right, bottom, top, left; the cursor shown on hover tries inner, right,
// bottom, left, top, so the corner square shared by the top and left bands shows the left-edge
// cursor but starts a top-edge resize.
ZoneDragMode PressedHandle(const ZoneHandles& handles, const Point& p);
ZoneDragMode HoveredHandle(const ZoneHandles& handles, const Point& p);

// Applies the part of a drag (dx, dy from the press) not applied yet; lastDx and lastDy follow
// the axes the mode changes. A top or left edge dragged past the other edge leaves size 0.
void ApplyZoneDrag(TutoRect& scaledRect, ZoneDragMode mode, int dx, int dy, int& lastDx, int& lastDy);

// The zone a drag from start to end draws while the view is scrolled by scrollY, in unscaled
// content units (smallest enclosing integer rectangle; empty for a scale of 0 or less).
TutoRect ZoneFromDrag(const Point& start, const Point& end, int scrollY, float scale);
// designRect × scale, as the smallest enclosing integer rectangle.
TutoRect ScaleRect(const TutoRect& designRect, float scale);

} // namespace Tarvel::JuceTarvelLib::TutoFocusGeometry
