#include "TutoFocusGeometry.h"

#include "CLog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Tarvel::JuceTarvelLib::TutoFocusGeometry
{
namespace
{

constexpr int kInset = 4;

int Right(const TutoRect& r)
{
    return r.x + r.w;
}

int Bottom(const TutoRect& r)
{
    return r.y + r.h;
}

bool Intersects(const TutoRect& a, const TutoRect& b)
{
    return a.w > 0 && a.h > 0 && b.w > 0 && b.h > 0 && a.x < Right(b) && b.x < Right(a) && a.y < Bottom(b) &&
           b.y < Bottom(a);
}

TutoRect Union(const TutoRect& a, const TutoRect& b)
{
    const int x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    return {x, y, std::max(Right(a), Right(b)) - x, std::max(Bottom(a), Bottom(b)) - y};
}

// Splits rects[index] at height y (strictly inside it) and appends the lower part.
void SplitAt(std::vector<TutoRect>& rects, size_t index, int y)
{
    const TutoRect r = rects[index];
    rects[index] = {r.x, r.y, r.w, y - r.y};
    rects.push_back({r.x, y, r.w, Bottom(r) - y});
}

bool SplitOnce(std::vector<TutoRect>& rects)
{
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t j = rects.size() - 1; j > i; --j)
        {
            const TutoRect a = rects[i], b = rects[j];
            if (b.x != Right(a) && Right(b) != a.x)
                continue;
            const auto inside = [](int value, const TutoRect& r) { return r.y < value && value < Bottom(r); };
            if (inside(b.y, a))
                SplitAt(rects, i, b.y);
            else if (inside(Bottom(b), a))
                SplitAt(rects, i, Bottom(b));
            else if (inside(a.y, b))
                SplitAt(rects, j, a.y);
            else if (inside(Bottom(a), b))
                SplitAt(rects, j, Bottom(a));
            else
                continue;
            return true;
        }
    return false;
}

bool MergeOnce(std::vector<TutoRect>& rects)
{
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t j = rects.size() - 1; j > i; --j)
        {
            const TutoRect a = rects[i], b = rects[j];
            const bool sameColumn = a.x == b.x && a.w == b.w && a.y <= Bottom(b) && b.y <= Bottom(a);
            const bool sameRow = a.y == b.y && a.h == b.h && a.x <= Right(b) && b.x <= Right(a);
            if (!sameColumn && !sameRow)
                continue;
            rects[i] = Union(a, b);
            rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
            return true;
        }
    return false;
}

enum class Direction
{
    Right,
    Down,
    Left,
    Up
};

// One step of the clockwise walk along r's edge in direction dir from p: the next corner or
// the point where another member cuts the edge short (the nearest; a later member wins a tie).
void NextPoint(const std::vector<TutoRect>& cluster, size_t& r, Point& p, Direction& dir)
{
    const TutoRect& R = cluster[r];
    Point next;
    Direction nextDir;
    switch (dir)
    {
    case Direction::Right:
        next = {Right(R), R.y}, nextDir = Direction::Down;
        break;
    case Direction::Down:
        next = {Right(R), Bottom(R)}, nextDir = Direction::Left;
        break;
    case Direction::Left:
        next = {R.x, Bottom(R)}, nextDir = Direction::Up;
        break;
    case Direction::Up:
    default:
        next = {R.x, R.y}, nextDir = Direction::Right;
        break;
    }
    size_t nextRect = r;
    int best = -1;
    for (size_t q = 0; q < cluster.size(); ++q)
    {
        if (q == r)
            continue;
        const TutoRect& Q = cluster[q];
        int distance = -1;
        Point candidate;
        Direction candidateDir = dir;
        switch (dir)
        {
        case Direction::Right:
            if (Q.y <= R.y && R.y <= Bottom(Q) && R.x <= Q.x && Q.x <= Right(R) && Q.x >= p.x)
                distance = Q.x - p.x, candidate = {Q.x, R.y},
                candidateDir = Q.y < R.y ? Direction::Up : Direction::Right;
            break;
        case Direction::Down:
        {
            const int x = Right(R);
            if (Q.x <= x && x <= Right(Q) && R.y <= Q.y && Q.y <= Bottom(R) && Q.y >= p.y)
                distance = Q.y - p.y, candidate = {x, Q.y},
                candidateDir = Right(Q) <= x ? Direction::Down : Direction::Right;
            break;
        }
        case Direction::Left:
        {
            const int y = Bottom(R);
            if (Q.y <= y && y <= Bottom(Q) && R.x <= Right(Q) && Right(Q) <= Right(R) && Right(Q) <= p.x)
                distance = p.x - Right(Q), candidate = {Right(Q), y},
                candidateDir = Bottom(Q) <= y ? Direction::Left : Direction::Down;
            break;
        }
        case Direction::Up:
            if (Q.x <= R.x && R.x <= Right(Q) && R.y <= Bottom(Q) && Bottom(Q) <= Bottom(R) && Bottom(Q) <= p.y)
                distance = p.y - Bottom(Q), candidate = {R.x, Bottom(Q)},
                candidateDir = Q.x >= R.x ? Direction::Up : Direction::Left;
            break;
        }
        if (distance >= 0 && (best < 0 || distance <= best))
            best = distance, next = candidate, nextDir = candidateDir, nextRect = q;
    }
    p = next;
    dir = nextDir;
    r = nextRect;
}

} // namespace

void AddFocusRectangle(std::vector<TutoRect>& rects, const TutoRect& r, int overlayWidth, int overlayHeight)
{
    if (r.w <= 0 || r.h <= 0)
        return;
    const int dx = r.x <= kInset ? kInset - r.x : 0;
    const int dy = r.y <= kInset ? kInset - r.y : 0;
    TutoRect lit{r.x + dx, r.y + dy, r.w - dx, r.h - dy};
    if (r.x + lit.w >= overlayWidth - kInset)
        lit.w -= kInset;
    if (r.y + lit.h >= overlayHeight - kInset)
        lit.h -= kInset;
    // A sliver at an edge can vanish in the inset: nothing is lit then.
    if (lit.w > 0 && lit.h > 0)
        rects.push_back(lit);
}

void NormaliseRectangles(std::vector<TutoRect>& rects)
{
    while (SplitOnce(rects))
    {
    }
    while (MergeOnce(rects))
    {
    }
}

std::vector<Outline> BuildOutlinePath(const std::vector<TutoRect>& rects)
{
    std::vector<std::vector<TutoRect>> clusters;
    for (const TutoRect& rect : rects)
    {
        const auto joins = [&rect](const std::vector<TutoRect>& cluster) {
            return std::any_of(cluster.begin(), cluster.end(), [&rect](const TutoRect& member) {
                return Intersects({member.x - 1, member.y - 1, member.w + 2, member.h + 2}, rect);
            });
        };
        const auto found = std::find_if(clusters.begin(), clusters.end(), joins);
        if (found != clusters.end())
            found->push_back(rect);
        else
            clusters.push_back({rect});
    }

    std::vector<Outline> outlines;
    for (const std::vector<TutoRect>& cluster : clusters)
    {
        size_t r = 0;
        for (size_t i = 1; i < cluster.size(); ++i)
            if (cluster[i].x < cluster[r].x)
                r = i;
        const Point start{cluster[r].x, Bottom(cluster[r])};
        Outline outline{start};
        Point p = start;
        Direction dir = Direction::Up;
        // Every edge of every member is walked at most a few times on a closing walk; a set of
        // rectangles the walk cannot close on must not hang the overlay.
        const size_t bound = 16 * cluster.size() + 16;
        bool closed = false;
        for (size_t step = 0; step < bound; ++step)
        {
            NextPoint(cluster, r, p, dir);
            if (p == start)
            {
                closed = true;
                break;
            }
            if (!(p == outline.back()))
                outline.push_back(p);
        }
        if (!closed)
            TLOG("gui", CLog::Warning,
                 "[TutoFocusComponent] The outline of " << cluster.size() << " rectangles was closed early");
        outlines.push_back(std::move(outline));
    }
    return outlines;
}

ZoneHandles HandlesOf(const TutoRect& r, int scrollY)
{
    const int t = r.y - scrollY;
    const int innerHeight = r.h < 6 || r.h - 10 < 0 ? 0 : r.h - 10;
    return {{r.x, t + 5, r.w, innerHeight},
            {r.x + r.w - 5, t, 10, r.h},
            {r.x, t + r.h - 5, r.w, 10},
            {r.x, t - 5, r.w, 10},
            {r.x - 5, t, 10, r.h}};
}

bool Contains(const TutoRect& area, const Point& p)
{
    return p.x >= area.x && p.y >= area.y && p.x < Right(area) && p.y < Bottom(area);
}

namespace
{

// The first handle of the order that holds the point.
ZoneDragMode FirstHandle(const ZoneHandles& h, const Point& p, const ZoneDragMode (&order)[5])
{
    for (const ZoneDragMode mode : order)
    {
        const TutoRect& area = mode == kZoneMove         ? h.inner
                               : mode == kZoneRightEdge  ? h.right
                               : mode == kZoneBottomEdge ? h.bottom
                               : mode == kZoneTopEdge    ? h.top
                                                         : h.left;
        if (Contains(area, p))
            return mode;
    }
    return kZoneNoDrag;
}

} // namespace

ZoneDragMode PressedHandle(const ZoneHandles& h, const Point& p)
{
    static constexpr ZoneDragMode order[] = {kZoneMove, kZoneRightEdge, kZoneBottomEdge, kZoneTopEdge, kZoneLeftEdge};
    return FirstHandle(h, p, order);
}

ZoneDragMode HoveredHandle(const ZoneHandles& h, const Point& p)
{
    static constexpr ZoneDragMode order[] = {kZoneMove, kZoneRightEdge, kZoneBottomEdge, kZoneLeftEdge, kZoneTopEdge};
    return FirstHandle(h, p, order);
}

void ApplyZoneDrag(TutoRect& r, ZoneDragMode mode, int dx, int dy, int& lastDx, int& lastDy)
{
    const int stepX = dx - lastDx, stepY = dy - lastDy;
    switch (mode)
    {
    case kZoneMove:
        r.x += stepX, r.y += stepY, lastDx = dx, lastDy = dy;
        break;
    case kZoneRightEdge:
        r.w += stepX, lastDx = dx;
        break;
    case kZoneBottomEdge:
        r.h += stepY, lastDy = dy;
        break;
    case kZoneTopEdge:
        r.y += stepY, r.h = std::max(r.h - stepY, 0), lastDy = dy;
        if (r.h < 1)
            r.h = 0;
        break;
    case kZoneLeftEdge:
        r.x += stepX, r.w = std::max(r.w - stepX, 0), lastDx = dx;
        if (r.w < 1)
            r.w = 0;
        break;
    case kZoneNoDrag:
        break;
    }
}

TutoRect ScaleRect(const TutoRect& d, float scale)
{
    const double left = std::floor(d.x * static_cast<double>(scale));
    const double top = std::floor(d.y * static_cast<double>(scale));
    const double right = std::ceil((d.x + d.w) * static_cast<double>(scale));
    const double bottom = std::ceil((d.y + d.h) * static_cast<double>(scale));
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
            static_cast<int>(bottom - top)};
}

TutoRect ZoneFromDrag(const Point& start, const Point& end, int scrollY, float scale)
{
    if (scale <= 0.0f)
        return {};
    const double s = scale;
    const double left = std::min(start.x, end.x) / s;
    const double top = (std::min(start.y, end.y) + scrollY) / s;
    const double right = left + std::abs(end.x - start.x) / s;
    const double bottom = top + std::abs(end.y - start.y) / s;
    const double x = std::floor(left), y = std::floor(top);
    return {static_cast<int>(x), static_cast<int>(y), static_cast<int>(std::ceil(right) - x),
            static_cast<int>(std::ceil(bottom) - y)};
}

} // namespace Tarvel::JuceTarvelLib::TutoFocusGeometry
