/*
 * Advances a text rotation by a fixed step on each timer tick. The wish to spin is stored apart
 * from the timer, so a hidden spinner stops ticking and resumes when shown again. The angle itself
 * lives in the text drawable.
 */
#include "core/widgets/status/Spinner.h"

#include <cmath>

#include "core/graphics/TDrawable.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

float StepFor(double period)
{
    // 40 pi / (1000 period): one turn per period at a tick of 20 ms.
    const double step = 125.66370614359172 / (1000.0 * period);
    // A period of 2 gives about 0.0628 radians, or 100 ticks per turn. Zero or NaN gives step 0,
    // for which no timer is started.
    return std::isfinite(step) ? static_cast<float>(step) : 0.0f;
}

} // namespace

Spinner::Spinner(const std::string& name, double period)
    : SmartComponent(name)
    , m_period(period)
    , angleStep(StepFor(period))
{
    RegisterSlot<void(int)>("SetSpinning", [this](int on) { SetSpinning(on != 0); });
}

Spinner::~Spinner()
{
    stopTimer();
}

float Spinner::GetAngle()
{
    return GetCurrentDrawable().GetTextDrawable().GetRotation();
}

void Spinner::SetSpinning(bool on)
{
    JUCE_ASSERT_MESSAGE_THREAD
    spinning = on;
    if (on)
    {
        if (isVisible() && !isTimerRunning() && angleStep != 0.0f)
            startTimer(kTickMs);
        return;
    }
    // Switching off puts the text upright again, whereas hiding leaves its angle alone.
    stopTimer();
    TextDrawable& text = GetCurrentDrawable().GetTextDrawable();
    text.SetRotation(0.0f);
    text.SetRotationStyle(TextDrawable::RotateAroundCentre);
    repaint();
}

void Spinner::visibilityChanged()
{
    SmartComponent::visibilityChanged();
    if (spinning && angleStep != 0.0f && isVisible() && isShowing())
        startTimer(kTickMs);
    else
        stopTimer();
}

void Spinner::timerCallback()
{
    TextDrawable& text = GetCurrentDrawable().GetTextDrawable();
    // The remainder keeps the angle within one turn; a negative step keeps its sign.
    const double angle =
        std::fmod(static_cast<double>(text.GetRotation()) + angleStep, juce::MathConstants<double>::twoPi);
    text.SetRotation(static_cast<float>(angle));
    text.SetRotationStyle(TextDrawable::RotateAroundCentre);
    repaint();
}

} // namespace Tarvel::JuceTarvelLib
