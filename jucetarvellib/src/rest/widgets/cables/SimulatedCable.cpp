/*
 * Simulates a hanging cable as point masses joined by springs and hands the result to its
 * CableStyle for drawing. Reset lays the chain out; Step turns elapsed time into fixed steps, each
 * updating velocities through ForcePass before positions move. UpdatePathIfMoved has to be called
 * after Step for the motion to show. The settings are read through a pointer and must outlive the
 * cable; changes act at the next step, except the mass, which Reset copies into the points.
 */
#include "rest/widgets/cables/SimulatedCable.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Tarvel::JuceTarvelLib
{

namespace
{
// Added and taken away around each integration sum: keeps denormal values out.
constexpr double Guard = 1e-50;

double Integrate(double value, double rate, double dt)
{
    return dt * rate + Guard + value - Guard;
}
} // namespace

SimulatedCable::SimulatedCable(const std::string& name, double x1, double y1, double x2, double y2,
                               const CablePhysicsSettings* physics)
    : style(name, DefaultPointCount)
    , settings(physics)
{
    Reset(x1, y1, x2, y2);
}

SimulatedCable::~SimulatedCable()
{
    points.clear();
}

void SimulatedCable::Reset(double x1, double y1, double x2, double y2)
{
    points.clear();
    const unsigned n = pointCount;
    const double mass = settings != nullptr ? settings->mass : CablePhysicsSettings{}.mass;
    for (unsigned i = 0; i < n; ++i)
    {
        const double t = n > 1 ? static_cast<double>(i) / (n - 1) : 0.0;
        CablePoint p;
        p.x = x1 + (x2 - x1) * t;
        p.y = y1 + (y2 - y1) * t;
        p.mass = mass;
        // A mass near zero gets an inverse of 0 instead of a division by zero; forces then leave
        // the point's velocity unchanged.
        p.inverseMass = mass > 1e-25 ? 1.0 / mass : 0.0;
        p.previous = static_cast<int>(i) - 1;
        p.next = i + 1 < n ? static_cast<int>(i) + 1 : -1;
        points.push_back(p);
    }
    if (!points.empty())
    {
        // ForcePass skips unmovable points, so the ends gain no velocity and stay where they are
        // put.
        points.front().movable = false;
        points.back().movable = false;
    }
}

int SimulatedCable::Step(int nowMs)
{
    // An elapsed 35 ms gives 3 steps, and 2 ms still gives 1. lastStepMs starts at 0, so a first
    // call with a large clock value runs the capped 100. Subtracting in double rules out integer
    // overflow.
    const int steps = std::clamp(static_cast<int>((static_cast<double>(nowMs) - lastStepMs) * 0.1), 1, 100);
    lastStepMs = nowMs;
    if (settings == nullptr)
        return 0;
    if (!settings->fingerActive && !suspendFading)
        Fade(nowMs);
    const double dt = settings->deltaTime;
    for (int s = 0; s < steps; ++s)
    {
        // Positions stay put during both passes, so the order of the points doesn't matter. Each
        // pass adds a full deltaTime of acceleration, so removing one would slow the cable's
        // response.
        for (int pass = 0; pass < 2; ++pass)
            for (CablePoint& p : points)
                ForcePass(p);
        for (CablePoint& p : points)
        {
            p.x = Integrate(p.x, p.vx, dt);
            p.y = Integrate(p.y, p.vy, dt);
        }
    }
    return steps;
}

void SimulatedCable::Fade(int nowMs)
{
    if (points.empty())
        return;
    const double fx = settings->fingerX, fy = settings->fingerY;
    const auto distance2 = [fx, fy](const CablePoint& p) { return (p.x - fx) * (p.x - fx) + (p.y - fy) * (p.y - fy); };
    double nearest = std::numeric_limits<double>::max();
    for (const CablePoint& p : points)
        nearest = std::min(nearest, distance2(p));
    // Over an end the pointer is reaching for a socket, not for this cable.
    const bool near = std::sqrt(nearest) < settings->fingerStrength && distance2(points.front()) > 400.0 &&
                      distance2(points.back()) > 400.0;
    const float alpha = style.getAlpha();
    if (near)
    {
        // The pointer must stay near for more than 300 ms before alpha falls, by 0.1 a call down
        // to 0.2. Each call that finds it away renews lastFarMs and so restarts the wait.
        if (nowMs - lastFarMs > 300)
            style.setAlpha(std::max(alpha - 0.1f, 0.2f));
    }
    else
    {
        lastFarMs = nowMs;
        style.setAlpha(std::min(alpha + 0.1f, 0.8f));
    }
}

void SimulatedCable::ForcePass(CablePoint& p)
{
    p.forceX = 0.0;
    p.forceY = 0.0;
    if (!p.movable)
        return;
    const CablePhysicsSettings& s = *settings;
    double fx = 0.0, fy = 0.0;
    for (const int neighbour : {p.previous, p.next})
        if (neighbour >= 0)
        {
            // The springs have no rest length: they pull in proportion to the whole distance, so
            // without other forces a point settles midway between its neighbours.
            const CablePoint& n = points[static_cast<size_t>(neighbour)];
            fx += (n.x - p.x) * s.springStrength;
            fy += (n.y - p.y) * s.springStrength;
        }
    fx -= s.airDamping * p.vx;
    fy -= s.airDamping * p.vy;
    fy += p.gravityScale * s.gravity * p.mass;
    if (s.fingerActive && p.previous >= 0 && p.next >= 0)
    {
        const CablePoint& before = points[static_cast<size_t>(p.previous)];
        const CablePoint& after = points[static_cast<size_t>(p.next)];
        const double ex = p.x - s.fingerX, ey = p.y - s.fingerY;
        const double d2 = ex * ex + ey * ey;
        // The reach grows with the local stretch: neighbours 9 pixels apart (dx plus dy) give
        // sqrt(9) * 20 = 60 pixels. At d = 30 the push is then 50 * 0.5 = 25, directed away from
        // the pointer.
        const double radius = std::sqrt(std::abs(before.x - after.x) + std::abs(before.y - after.y)) * s.fingerSize;
        if (d2 < radius * radius && d2 > 1e-25)
        {
            const double d = std::sqrt(d2);
            const double push = s.fingerStrength * (1.0 - d / radius) / d;
            fx += ex * push;
            fy += ey * push;
        }
    }
    p.forceX = fx;
    p.forceY = fy;
    p.vx = Integrate(p.vx, p.inverseMass * fx, s.deltaTime);
    p.vy = Integrate(p.vy, p.inverseMass * fy, s.deltaTime);
}

void SimulatedCable::UpdatePathIfMoved()
{
    const std::vector<juce::Point<int>>& drawn = style.GetDrawnPoints();
    // Coordinates are rounded as the style rounds them, so a chain at rest where it was drawn sums
    // to 0. The square root favours many small moves over one large one: eleven points off by 1
    // pixel trigger a redraw, while a single point must be off by 121.
    int sum = 0;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const juce::Point<int> d = i < drawn.size() ? drawn[i] : juce::Point<int>();
        const int dx = std::abs(static_cast<int>(points[i].x + 0.5) - d.x);
        const int dy = std::abs(static_cast<int>(points[i].y + 0.5) - d.y);
        sum += static_cast<int>(std::sqrt(static_cast<double>(dx + dy)));
        if (sum > 10)
        {
            std::vector<juce::Point<double>> chain;
            chain.reserve(points.size());
            for (const CablePoint& p : points)
                chain.emplace_back(p.x, p.y);
            style.UpdatePath(chain);
            return;
        }
    }
}

} // namespace Tarvel::JuceTarvelLib
