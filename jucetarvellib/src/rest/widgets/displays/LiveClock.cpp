/*
 * Turns the updates of a cycling parameter into a clock face with a fading trail.
 * UpdateViewFromModel puts the newest angle at the front of a short history and asks for a
 * repaint; PaintDrawables rebuilds the picture from that history alone. Angles never decrease from
 * an older entry to a newer one, and the sectors rely on that order.
 */
#include "rest/widgets/displays/LiveClock.h"

#include <algorithm>
#include <cmath>

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
constexpr float TwoPi = 6.2831855f;

juce::Colour LiveClockScaledAlpha(juce::Colour colour, float factor)
{
    const int alpha = std::min(255, static_cast<int>(std::lround(colour.getAlpha() * factor)));
    return colour.withAlpha(static_cast<uint8_t>(alpha));
}

void StrokeLine(juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, float width)
{
    juce::Path line;
    line.startNewSubPath(from);
    line.lineTo(to);
    g.strokePath(line, juce::PathStrokeType(width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
} // namespace

LiveClock::LiveClock(const std::string& name, IParameterControllerGenerator* generator,
                     const std::vector<int32_t>& paramIds)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
{
}

void LiveClock::UpdateViewFromModel(int32_t)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (GetParamCount() == 0 || GetEntries()[0].controller == nullptr)
        return;
    // Going from 0.9 to 0.1 pushes about 0.63 in front of 5.65, which then becomes -0.63, so the
    // sector between them crosses twelve o'clock by the short way.
    const float a = TwoPi * GetEntries()[0].controller->GetNormalizedValue();
    angles.push_front(a);
    if (angles.size() > MaxAngles)
        angles.pop_back();
    // A value that goes down is a wrap-around: the trail keeps running clockwise.
    if (angles.size() >= 2 && angles[1] > a)
        for (size_t i = 1; i < angles.size(); ++i)
            angles[i] -= TwoPi;
    repaint();
}

void LiveClock::PaintDrawables(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const juce::Colour background = GetBackground().GetColour();
    const juce::Colour foreground = GetForeground().GetColour();

    g.setColour(background);
    g.fillEllipse(0.0f, 0.0f, w, h);

    constexpr float darken = 0.71428573f;
    const auto dark = [darken](uint8_t c) { return static_cast<uint8_t>(static_cast<float>(c) * darken); };
    g.setColour(juce::Colour(dark(background.getRed()), dark(background.getGreen()), dark(background.getBlue()),
                             background.getAlpha()));
    StrokeLine(g, {w / 2.0f, 1.0f}, {w / 2.0f, h / 2.0f}, 0.11f * w);

    if (angles.empty())
        return;
    const float inset = 0.1f * w;
    const size_t n = angles.size();
    // Runs from the oldest pair to the newest, so newer sectors cover older ones. Four angles give
    // alpha factors of 0.25, 0.5 and 0.75; a single angle gives no sector, only the hand.
    for (size_t i = 1; i < n; ++i)
    {
        juce::Path sector;
        sector.addPieSegment(inset, inset, w - 2.0f * inset, h - 2.0f * inset, angles[n - i], angles[n - 1 - i], 0.0f);
        g.setColour(LiveClockScaledAlpha(foreground, static_cast<float>(i) / static_cast<float>(n)));
        g.fillPath(sector);
    }
    const float a = angles.front();
    g.setColour(foreground);
    // Sine for x and negated cosine for y put angle 0 at the top and turn clockwise, since y grows
    // downward.
    StrokeLine(g, {w / 2.0f, h / 2.0f},
               {w / 2.0f + std::sin(a) * (w / 2.0f - inset), h / 2.0f - std::cos(a) * (h / 2.0f - inset)}, 0.11f * w);
}

} // namespace Tarvel::JuceTarvelLib
