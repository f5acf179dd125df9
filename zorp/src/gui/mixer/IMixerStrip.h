#pragma once

// What the mixer asks of one of its strips. A strip has two sides, 0 and 1; a stereo strip
// uses side 0 for both. Strips are identified by their names. The device's mixer strips
// implement it; tests use fakes.
//
// Thread: message thread only.

#include <string>

namespace Tarvel::Baltaro
{

class IMixerStrip
{
public:
    virtual ~IMixerStrip() = default;

    virtual std::string GetStripName() const = 0;
    virtual bool IsStereo() const = 0;
    // A side of a mono strip is shown when its "Show" parameter is on.
    virtual bool IsSideShown(int side) const = 0;
    virtual bool IsSelected(int side) const = 0;
    // Writes the side's Select parameter (its notification may come back to the mixer).
    virtual void SetSelected(bool selected, int side) = 0;
    // The current normalised value of the side's level parameter.
    virtual float GetLevel(int side) const = 0;
    // A fader position that may lie outside 0..1.
    virtual float GetVirtualLevel(int side) const = 0;
    virtual void SetVirtualLevel(int side, float level) = 0;
    // Moves the side's fader to target (clamped to 0..1 by the strip, kept as virtual level).
    virtual void MoveFader(float target, int side) = 0;
    // Clears the moving marks of both sides.
    virtual void ClearMoving() = 0;
    virtual void SetActive(bool active) = 0;
    virtual void CopyTo(IMixerStrip& target) = 0;
    // Ignores the strip's parameter notifications for that long.
    virtual void Disable(int milliseconds) = 0;
};

} // namespace Tarvel::Baltaro
