#pragma once

// A patch cable as a soft rope: a chain of mass points between two fixed ends, pulled by
// springs to its neighbours, damped by the air, sagging under gravity and pushed away from the
// pointer, integrated with a fixed time step. Its owner (the cable manager) places the ends,
// owns the physics settings and calls Step from its timer with the time in milliseconds.
//
// Thread: message thread only.

#include <vector>

#include "rest/widgets/cables/CableStyle.h"

namespace Tarvel::JuceTarvelLib
{

// The owner's physics settings, read at every step.
struct CablePhysicsSettings
{
    double gravity = 500.0;
    double airDamping = 0.04;
    double springStrength = 15.0;
    double deltaTime = 0.01;
    double mass = 0.01;
    bool fingerActive = true;
    double fingerX = -40.0; // the pointer, in the owner's coordinates
    double fingerY = -40.0;
    double fingerStrength = 50.0;
    double fingerSize = 20.0;
};

struct CablePoint
{
    double x = 0.0, y = 0.0;
    double vx = 0.0, vy = 0.0; // pixels per second
    double forceX = 0.0, forceY = 0.0;
    double gravityScale = 1.0;
    double mass = 0.0;
    double inverseMass = 0.0;
    bool movable = true;
    int previous = -1; // index of the neighbour, -1 at an end
    int next = -1;
};

class SimulatedCable
{
public:
    static constexpr unsigned DefaultPointCount = 40;

    SimulatedCable(const std::string& name, double x1, double y1, double x2, double y2,
                   const CablePhysicsSettings* settings);
    ~SimulatedCable();
    SimulatedCable(const SimulatedCable&) = delete;
    SimulatedCable& operator=(const SimulatedCable&) = delete;

    // A straight chain from (x1, y1) to (x2, y2), at rest.
    void Reset(double x1, double y1, double x2, double y2);
    // Advances by one 10 ms step per 10 ms since the previous call (at least 1, at most 100)
    // and fades the cable while the pointer rests over it; returns the steps run.
    int Step(int nowMs);
    // Rebuilds the drawn outline once the chain has moved noticeably.
    void UpdatePathIfMoved();

    CableStyle& GetStyle() { return style; }
    std::vector<CablePoint>& GetPoints() { return points; }
    void SetSuspendFading(bool on) { suspendFading = on; }

private:
    void ForcePass(CablePoint& p);
    void Fade(int nowMs);

    unsigned pointCount = DefaultPointCount;
    CableStyle style;
    int lastStepMs = 0;
    int lastFarMs = 0;
    std::vector<CablePoint> points;
    const CablePhysicsSettings* settings;
    bool suspendFading = false;
};

} // namespace Tarvel::JuceTarvelLib
