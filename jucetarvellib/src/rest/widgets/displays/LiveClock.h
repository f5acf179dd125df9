#pragma once

// Shows a cycling parameter (a phase, a position in a loop) as a clock face: a mark at twelve
// o'clock, a hand at the current value and a fading trail of the sectors the hand swept over
// its last updates. Colours: the background fill for the face, the foreground fill for the
// trail and the hand.
//
// Thread: message thread only.

#include <deque>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class LiveClock : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static constexpr size_t MaxAngles = 16;

    LiveClock(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
              const std::vector<int32_t>& paramIds);

    void UpdateViewFromModel(int32_t id) override;
    void PaintDrawables(juce::Graphics& g) override;

    // Radians clockwise from twelve o'clock, newest first.
    const std::deque<float>& GetAngles() const { return angles; }

private:
    std::deque<float> angles;
};

} // namespace Tarvel::JuceTarvelLib
