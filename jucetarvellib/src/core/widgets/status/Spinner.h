#pragma once

// A busy indicator: turns its text about its centre, one turn per period, while spinning and
// shown. A period of 0 (or one that is not a number) does not turn; a negative one turns
// backwards.
//
// Thread: the message thread only.

#include <string>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class Spinner : public DeclarativeUI::SmartComponent, private juce::Timer
{
public:
    static constexpr int kTickMs = 20;

    Spinner(const std::string& name, double period);
    ~Spinner() override;

    void SetSpinning(bool on);
    bool IsSpinning() const { return spinning; }
    bool IsTurning() const { return isTimerRunning(); }
    float GetAngleStep() const { return angleStep; }
    double GetPeriod() const { return m_period; }
    float GetAngle();

    void visibilityChanged() override;
    // One tick of the timer.
    void timerCallback() override;

private:
    bool spinning = true;
    double m_period;
    float angleStep;
};

} // namespace Tarvel::JuceTarvelLib
