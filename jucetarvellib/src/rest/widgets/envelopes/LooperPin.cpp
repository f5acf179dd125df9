/*
 * Turns mouse gestures on a pin into calls to its owner and paints the loop between two pins. A
 * pin doesn't move itself: a drag reports where its top left corner would be, and the owner
 * decides where to place it. The press has to come first, because it stores the position that the
 * drag is measured from. The painting reads only the bounds of the two components it is given.
 */
#include "rest/widgets/envelopes/LooperPin.h"

#include <algorithm>
#include <limits>

#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

LooperPin::LooperPin(const std::string& name, int pinIndex, Owner* pinOwner)
    : SmartComponent(name)
    , index(pinIndex)
    , owner(pinOwner)
{
    setMouseCursor(juce::MouseCursor::LeftRightResizeCursor);
}

void LooperPin::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    // Kept for the whole drag, since the owner may place the pin elsewhere while the mouse is
    // still moving.
    dragStart = getPosition();
    if (owner != nullptr)
        owner->OnPinPressed(index);
}

void LooperPin::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    if (owner != nullptr)
        owner->OnPinReleased(index);
}

void LooperPin::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    // The travel is added to the position at the press, not to the current one: a pin pressed at x
    // 100 and dragged 30 pixels to the right reports 130.
    const juce::Point<float> travel = e.position - e.mouseDownPosition;
    if (owner != nullptr)
        owner->OnPinDragged(index,
                            dragStart + juce::Point<int>(juce::roundToInt(travel.x), juce::roundToInt(travel.y)));
}

void LooperPinAttributes::InitFromXML(const rapidxml::xml_node<>& node, SShared& context)
{
    // The present value of each field goes in as the fallback, so the defaults survive where an
    // attribute is absent.
    const XmlNode* style = context.GetNodeStyle(&node);
    const auto& constants = context.doubleConstants;
    const float big = std::numeric_limits<float>::max();
    pinSize = GetFloatAttribute("pin-size", &node, style, pinSize, constants, big);
    pinColour = TColour::GetColourAttributeOrDefault("pin-color", &node, style, pinColour, context);
    loopColour = TColour::GetColourAttributeOrDefault("loop-color", &node, style, loopColour, context);
    supportEmptyLoop = GetBoolAttributeOrDefault("support-empty-loop", &node, style, supportEmptyLoop, constants);
    loopOnLastPoint = GetBoolAttributeOrDefault("loop-on-last-point", &node, style, loopOnLastPoint, constants);
    pinLineSize = GetFloatAttribute("pin-line-size", &node, style, pinLineSize, constants, big);
}

void LooperPinAttributes::DrawLoop(juce::Graphics& g, const juce::Component& startPin, const juce::Component& endPin,
                                   int height, int top) const
{
    const int w = startPin.getWidth();
    const int x = startPin.getX();
    const int h = startPin.getHeight();
    // The right edge of the end pin, taking both pins to be equally wide: an end pin at 280 with
    // width 20 gives 300. The maximum keeps the band's width from going negative when the end pin
    // lies left of the start.
    const int r = std::max(endPin.getX() + w, x);
    g.setColour(loopColour);
    // The band begins halfway down the pins, level with the tips of the triangles.
    g.fillRect(x, top + h / 2, r - x, height);
    g.setColour(pinColour);
    const auto fx = static_cast<float>(x);
    const auto fr = static_cast<float>(r);
    const auto ft = static_cast<float>(top);
    const auto bottom = static_cast<float>(2 * top + height);
    g.drawLine(fx, ft, fx, bottom, pinLineSize);
    g.drawLine(fr, ft, fr, bottom, pinLineSize);
    juce::Path triangles;
    // Each triangle has its base on its own line and its tip pointing into the loop.
    triangles.addTriangle(fx, ft, fx + static_cast<float>(w), ft + static_cast<float>(h / 2), fx,
                          ft + static_cast<float>(h));
    triangles.addTriangle(fr, ft, fr, ft + static_cast<float>(h), fr - static_cast<float>(w),
                          ft + static_cast<float>(h / 2));
    g.fillPath(triangles);
}

} // namespace Tarvel::JuceTarvelLib
