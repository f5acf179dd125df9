/*
 * Maps presses and drags on the pad to two parameters and keeps a pin child at the place they
 * describe. The mouse does not place the pin itself: positions become values, the values are
 * written, and the pin is laid out from what the parameters then hold, as after a model update or
 * a new layout. The pin and its overlay are looked up once the children are loaded, so the methods
 * that can run earlier accept a null pin. The pin ignores the mouse, so the pad tests for hover
 * itself and passes it on.
 */
#include "rest/widgets/pads/XYPad.h"

#include "CException.h"
#include "CLog.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/BuilderText.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// The order must match the Role enum, whose values index paramList.
const std::vector<std::string>& RoleNames()
{
    static const std::vector<std::string> names{"XYPad X", "XYPad Y", "XYPad Lock"};
    return names;
}
} // namespace

XYPad::XYPad(const std::string& name, IParameterControllerGenerator* generator, const std::vector<int32_t>& paramIds,
             const std::vector<std::string>& paramNames)
    : SmartComponent(name)
    , IViewControlledWithParamList(generator, this, 3, RoleNames(), paramIds, paramNames)
{
}

std::unique_ptr<XYPad> XYPad::Create(const XmlNode& node, const std::string& name, SShared& context,
                                     IParameterControllerGenerator* generator)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    if (parameters.paramIds.size() < 2)
        THROW_TARVEL_EXCEPTION("XYPad " + name + ": needs to have at least X and Y params.");
    auto pad = std::make_unique<XYPad>(name, generator, parameters.paramIds, parameters.paramNames);
    // The roles go by the parameters' titles: a pad without both axes would meet its first
    // press with no parameter to write.
    if (pad->paramList.size() <= Vertical || pad->paramList[Horizontal] == -1 || pad->paramList[Vertical] == -1)
        THROW_TARVEL_EXCEPTION("XYPad " + name + ": needs a \"XYPad X\" and a \"XYPad Y\" parameter.");
    const XmlNode* style = context.GetNodeStyle(&node);
    // When the attribute is absent, m_forceLock stays true and the lock parameter has no say in
    // the pin's visibility.
    if (const XmlAttribute* lock = GetAttribute("force-lock", &node, style))
        pad->SetForceLock(StandardStoi(context.ExpandConstants(std::string(ValueOf(*lock)))) != 0);
    pad->jumpToMouse = GetBoolAttributeOrDefault("jump-to-mouse", &node, style, true, context.doubleConstants);
    return pad;
}

// Without a lock parameter this answers 1, which reads as locked and keeps the pin shown.
float XYPad::LockValue()
{
    return HasLock() ? GetParameterController(paramList[Lock]).GetNormalizedValue() : 1.0f;
}

void XYPad::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    const std::string name = getName().toStdString();
    m_pin = GetChild(name + " Pin", false, 1);
    if (m_pin == nullptr)
        THROW_TARVEL_EXCEPTION("XYPad " + name + ": needs to have a Pin smartcomponent called \"" + name +
                               " Pin\" inside it.");
    m_overlay = m_pin->GetChild(name + " Pin Hover", true, 1);
    // The overlay is optional: its absence is only told.
    if (m_overlay == nullptr)
        TLOG("gui", CLog::Info,
             TARVEL_SOURCE_FILE_NAME << ":" << __LINE__ << " [XYPad::UpdateAfterChildrenLoading] XYPad " << name
                                     << " has no hovered pin overlay, if you want to add one, put a smartcomponent "
                                        "called \""
                                     << name << " Pin Hover\"");
    else if (m_overlay != nullptr)
        m_overlay->setVisible(false);
    // Presses on the pin go to the pad.
    m_pin->setInterceptsMouseClicks(false, false);
    // SetForceLock could only store its flag before the pin existed, so the start state is set
    // here. With the lock parameter in charge the pin starts hidden, whatever the parameter's
    // value.
    if (!m_forceLock && HasLock())
        m_pin->setVisible(false);
    RepositionPin();
}

void XYPad::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    // Comes after the base layout, so that the parameters have the last word on where the pin
    // sits.
    RepositionPin();
}

// The values describe the pin's centre, which can only travel the pad's size less the pin's. With
// a pad 220 square and a pin 20 square, (60, 60) gives (60 - 10) / 200 = 0.25 horizontally and 1 -
// 0.25 = 0.75 vertically, as the top is 1.
void XYPad::PositionToValues(int x, int y, float& horizontal, float& vertical)
{
    const float pinWidth = m_pin != nullptr ? static_cast<float>(m_pin->getWidth()) : 0.0f;
    const float pinHeight = m_pin != nullptr ? static_cast<float>(m_pin->getHeight()) : 0.0f;
    horizontal = (static_cast<float>(x) - pinWidth * 0.5f) / (static_cast<float>(getWidth()) - pinWidth);
    // Written as a negated test so that NaN also becomes 0: a pin as wide as the pad, pressed at
    // its centre, divides 0 by 0.
    if (!(horizontal > 0.0f))
        horizontal = 0.0f;
    else if (horizontal > 1.0f)
        horizontal = 1.0f;
    float e = (static_cast<float>(y) - pinHeight * 0.5f) / (static_cast<float>(getHeight()) - pinHeight);
    if (!(e > 0.0f))
        e = 0.0f;
    vertical = e > 1.0f ? 0.0f : 1.0f - e;
}

void XYPad::MoveTo(int x, int y)
{
    PositionToValues(x, y, m_horizontal, m_vertical);
    SetParamValue(paramList[Horizontal], m_horizontal, false);
    SetParamValue(paramList[Vertical], m_vertical, false);
    RepositionPin();
}

void XYPad::RepositionPin()
{
    if (m_pin == nullptr || paramList[Horizontal] == -1 || paramList[Vertical] == -1)
        return;
    const float h = GetParameterController(paramList[Horizontal]).GetNormalizedValue();
    const float v = GetParameterController(paramList[Vertical]).GetNormalizedValue();
    const int pinWidth = m_pin->getWidth();
    const int pinHeight = m_pin->getHeight();
    const int x = static_cast<int>(static_cast<float>(getWidth() - pinWidth) * h);
    const int y = getHeight() - static_cast<int>(static_cast<float>(getHeight() - pinHeight) * v) - pinHeight;
    m_pin->setBounds(x, y, pinWidth, pinHeight);
}

void XYPad::SetHovered(bool hovered)
{
    m_hovered = hovered;
    if (m_overlay != nullptr)
        m_overlay->setVisible(hovered);
    if (m_pin != nullptr)
    {
        // The pin does not intercept the mouse, so it learns of hovering only through events
        // passed on by the pad.
        const juce::MouseEvent event = MakeSyntheticMouseEvent({}, m_pin, {}, {});
        if (hovered)
            m_pin->mouseEnter(event);
        else
            m_pin->mouseExit(event);
    }
    repaint();
}

void XYPad::SetForceLock(bool on)
{
    m_forceLock = on;
    if (m_pin == nullptr)
        return;
    // The pin is hidden only when the force is off, a lock parameter exists and its value is 0.
    m_pin->setVisible(on || !HasLock() || LockValue() != 0.0f);
}

void XYPad::HideIfUnlocked()
{
    if (!m_forceLock && m_pin != nullptr && HasLock() && LockValue() == 0.0f)
        m_pin->setVisible(false);
}

// Works in the pad's coordinates and does not look at visibility, so a hidden pin can still count
// as hovered.
bool XYPad::IsInsidePin(juce::Point<int> p) const
{
    if (m_pin == nullptr)
        return false;
    return m_pin->getBoundsInParent().toFloat().transformedBy(m_pin->getTransform()).contains(p.toFloat());
}

void XYPad::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (id == -1)
        return;
    if (id == paramList[Horizontal] || id == paramList[Vertical])
        RepositionPin();
    else if (HasLock() && id == paramList[Lock] && !m_forceLock && m_pin != nullptr)
        m_pin->setVisible(LockValue() != 0.0f);
}

bool XYPad::RegisterSlotImpl(const std::string& name)
{
    if (name == "ForceLock")
    {
        RegisterSlot<void(int)>(name, [this](int value) { SetForceLock(value != 0); });
        return true;
    }
    if (name == "OpenOrClosePin")
    {
        RegisterSlot<void(int)>(name, [this](int value) {
            // Opening shows the pin whatever the lock says, while closing leaves it shown if the
            // force is on or the lock is not 0.
            if (value != 0 && m_pin != nullptr)
                m_pin->setVisible(true);
            else if (value == 0)
                HideIfUnlocked();
        });
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

juce::Point<int> XYPad::GetPopupAnchor() const
{
    if (m_pin == nullptr)
        return SmartComponent::GetPopupAnchor();
    const juce::Rectangle<float> bounds = m_pin->getBoundsInParent().toFloat().transformedBy(m_pin->getTransform());
    return {static_cast<int>(bounds.getRight()), static_cast<int>(bounds.getCentreY())};
}

void XYPad::mouseMove(const juce::MouseEvent& e)
{
    const bool inside = IsInsidePin(e.getPosition());
    if (inside != m_hovered)
    {
        SetHovered(inside);
        if (m_pin != nullptr)
        {
            if (inside)
                m_pin->mouseEnter(e.getEventRelativeTo(m_pin));
            else
                m_pin->mouseExit(e.getEventRelativeTo(m_pin));
        }
    }
    SmartComponent::mouseMove(e);
}

void XYPad::mouseEnter(const juce::MouseEvent& e)
{
    const bool inside = IsInsidePin(e.getPosition());
    if (inside != m_hovered)
        SetHovered(inside);
    SmartComponent::mouseEnter(e);
}

void XYPad::mouseExit(const juce::MouseEvent& e)
{
    // While the pin is dragged it stays hovered even if the pointer leaves the pad; mouseUp
    // settles the state.
    if (m_hovered && !m_draggingPin)
        SetHovered(false);
    SmartComponent::mouseExit(e);
}

void XYPad::mouseDown(const juce::MouseEvent& e)
{
    // Shown even when unlocked, so the pin is visible during the press; mouseUp hides it again if
    // the lock rules say so.
    if (m_pin != nullptr)
        m_pin->setVisible(true);
    if (jumpToMouse)
        MoveTo(e.x, e.y);
    SmartComponent::mouseDown(e);
    // Tested after the move, so a pin that has just jumped under the pointer counts as hit and as
    // being dragged.
    const bool inside = IsInsidePin(e.getPosition());
    if (inside != m_hovered)
        SetHovered(inside);
    m_draggingPin = inside;
}

void XYPad::mouseDrag(const juce::MouseEvent& e)
{
    // Without jumping, only a drag that began on the pin moves it. The pin's centre then goes to
    // the pointer; the offset within the pin at the press is not kept.
    if (jumpToMouse || m_draggingPin)
        MoveTo(e.x, e.y);
    SmartComponent::mouseDrag(e);
}

void XYPad::mouseUp(const juce::MouseEvent& e)
{
    HideIfUnlocked();
    SmartComponent::mouseUp(e);
    // The pointer may have left the pin during the drag, when mouseExit did not clear the hover.
    const bool inside = IsInsidePin(e.getPosition());
    if (inside != m_hovered)
        SetHovered(inside);
    m_draggingPin = false;
}

} // namespace Tarvel::JuceTarvelLib
