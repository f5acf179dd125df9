/*
 * Turns vertical mouse travel into a segment's curvature and paints the handle, and paints the
 * cones of the random range. The mouse handlers pass presses, drags and releases to the owner; the
 * drag handler does not bend by itself, as the arithmetic sits in Bend. A press resets the travel
 * that Bend measures its steps from. A double click is the one gesture that changes the curvature
 * here, and it then informs the owner.
 */
#include "rest/widgets/points/BendableSegment.h"

#include <cmath>

namespace Tarvel::JuceTarvelLib
{

BendableSegment::BendableSegment(const std::string& name, Owner* owner, int index)
    : SmartComponent(name)
    , m_owner(owner)
    , m_index(index)
{
    setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
    setBounds(0, 0, 26, 38);
}

// Limits the curvature to plus or minus the owner's maximum; without an owner the limit is 0.95,
// the same as the owner's default.
void BendableSegment::SetCurvature(float c)
{
    const float max = m_owner != nullptr ? m_owner->GetMaxCurvature() : 0.95f;
    curvature = c < -max ? -max : std::min(max, c);
}

void BendableSegment::Bend(float y, bool fine)
{
    // y is the whole travel since the press, so the step is its difference from the last call.
    // Moving up from 0 to -5 gives 0.1, or 0.01 in fine mode.
    float delta = (m_lastDragY - y) / (fine ? 500.0f : 50.0f);
    m_lastDragY = y;
    // A segment whose first point lies higher on screen bends the other way for the same move.
    if (m_owner != nullptr && m_owner->GetPointY(m_index) < m_owner->GetPointY(m_index + 1))
        delta = -delta;
    const float c = curvature;
    // The step is applied to the logarithm of 1 + |c|, so it acts as a factor. With delta 0.1, a
    // curvature of 0.5 becomes 1.5 * 0.905 - 1 = 0.357, and -0.5 becomes 1 - 1.5 * 1.105 = -0.658.
    // A positive delta lowers the curvature in both branches.
    const float bent = c >= 0.0f ? std::expm1(std::log(1.0f + c) - delta) : -std::expm1(std::log(1.0f - c) + delta);
    SetCurvature(bent);
}

void BendableSegment::mouseEnter(const juce::MouseEvent&)
{
    repaint();
}

void BendableSegment::mouseExit(const juce::MouseEvent&)
{
    repaint();
}

void BendableSegment::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    // Lets the drag go on past the edge of the screen; mouseUp has to turn it off again.
    e.source.enableUnboundedMouseMovement(true);
    m_lastDragY = static_cast<float>(e.getDistanceFromDragStartY());
    if (m_owner != nullptr)
        m_owner->OnSegmentMouseDown(this, m_index, e.getPosition(), e);
}

void BendableSegment::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    if (m_owner != nullptr)
        m_owner->OnSegmentDragged(this, m_index, e.getPosition(), e);
}

void BendableSegment::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    e.source.enableUnboundedMouseMovement(false);
    // The owner may delete this segment in its answer. The safe pointer then becomes null, and it
    // is tested before isShowing() touches the object.
    juce::Component::SafePointer<BendableSegment> self(this);
    if (m_owner != nullptr)
        m_owner->OnSegmentMouseUp(this, m_index, e.getPosition(), e);
    // The pointer was free during the bend: it comes back onto the handle.
    if (self != nullptr && isShowing())
        juce::Desktop::setMousePosition(getScreenBounds().getCentre());
}

void BendableSegment::mouseDoubleClick(const juce::MouseEvent&)
{
    // The value is set before the owner is called, so that its callbacks read the straightened
    // curvature.
    SetCurvature(0.0f);
    if (m_owner == nullptr)
        return;
    m_owner->OnCurvatureChanged(m_index);
    m_owner->UpdateSegment(m_index);
    m_owner->NotifySegmentChanged(m_index, true);
}

void BendableSegment::PaintDrawables(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // Moves each channel towards white, keeping about 71% of its distance from 255: 0 becomes 72
    // and 255 stays.
    const auto lift = [](juce::uint8 v) {
        return static_cast<juce::uint8>(static_cast<int>(255.0f - (255.0f - static_cast<float>(v)) * 0.71428573f));
    };
    g.setColour(juce::Colour::fromRGBA(lift(colour.getRed()), lift(colour.getGreen()), lift(colour.getBlue()),
                                       colour.getAlpha()));
    const float dot = 0.28846154f * w;
    g.fillEllipse(w / 2.0f - dot / 2.0f, h / 2.0f - dot / 2.0f, dot, dot);
    // The dot above is painted in every state; only the arrows depend on hover. A held button
    // keeps them visible when the pointer leaves the handle during a drag.
    if (arrowsOnHover && !isMouseOver(false) && !isMouseButtonDown(false))
        return;

    g.setColour(colour);
    // At the initial width of 26 the arrows start 7 pixels from the centre and end at 12.85,
    // within the 19 pixels of half the height.
    const float base = 0.26923078f * w;
    const float apex = base + 0.225f * w;
    const float halfBase = 0.125f * w;
    for (const float sign : {1.0f, -1.0f})
    {
        juce::Path arrow;
        arrow.addTriangle(w / 2.0f, h / 2.0f + sign * apex, w / 2.0f - halfBase, h / 2.0f + sign * base,
                          w / 2.0f + halfBase, h / 2.0f + sign * base);
        g.fillPath(arrow);
    }
}

RandomnessMarker::RandomnessMarker(const std::string& name, int markerIndex, juce::Point<int> centre)
    : SmartComponent(name)
    , index(markerIndex)
{
    setBounds(juce::Rectangle<int>(getWidth(), getHeight()).withCentre(centre));
    // Clicks go through the overlay to whatever lies beneath it.
    setInterceptsMouseClicks(false, false);
}

void RandomnessMarker::PaintDrawables(juce::Graphics& g)
{
    if (horizontalAmount == 0.0f && verticalAmount == 0.0f)
        return;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float d = static_cast<float>(pointSize);
    const juce::Point<float> centre{w / 2.0f, h / 2.0f};
    const juce::Colour strong = colour.withAlpha(static_cast<juce::uint8>(selected ? 128 : 76));
    const float pi = juce::MathConstants<float>::pi;

    // Joins the tip to an arc on the point's rim and fades from the centre to the tip. The
    // gradient is radial, so it also fits the mirrored cone on the opposite side.
    const auto fillCone = [&](juce::Point<float> tip, float fromAngle, float toAngle,
                              const juce::AffineTransform& mirror) {
        juce::Path cone;
        cone.startNewSubPath(tip);
        cone.addCentredArc(centre.x, centre.y, d / 2.0f, d / 2.0f, 0.0f, fromAngle, toAngle, false);
        cone.closeSubPath();
        g.setGradientFill(
            juce::ColourGradient(strong, centre, colour.withAlpha(static_cast<juce::uint8>(0)), tip, true));
        g.fillPath(cone);
        cone.applyTransform(mirror);
        g.fillPath(cone);
    };
    // The two cones together span h * verticalAmount: for a height of 100 and 0.4 the tips lie at
    // 30 and 70. A span within the point's own diameter is not drawn. Angles run clockwise from
    // the top, so this arc is the upper quarter and the one below is the left quarter.
    if (h * verticalAmount > d)
        fillCone({w / 2.0f, (h - h * verticalAmount) / 2.0f}, -pi / 4.0f, pi / 4.0f,
                 juce::AffineTransform::verticalFlip(h));
    if (w * horizontalAmount > d)
        fillCone({(w - w * horizontalAmount) / 2.0f, h / 2.0f}, -3.0f * pi / 4.0f, -pi / 4.0f,
                 juce::AffineTransform::rotation(pi, centre.x, centre.y));
}

} // namespace Tarvel::JuceTarvelLib
