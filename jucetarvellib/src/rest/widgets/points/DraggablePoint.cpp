/*
 * Implements a point handle that reports mouse input to its owner and leaves the moving to it: a
 * drag only proposes a centre, and the SetCentre methods change the position. A style is parsed
 * from XML by InitFromXML and copied into a point by ApplyStyle. Entering and leaving start a
 * timer that grows or shrinks m_diameter, and PaintDrawables sizes the shape, shadow, dot and text
 * from that diameter.
 */
#include "rest/widgets/points/DraggablePoint.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{
// Diameters for a component of height kBaseSize, scaled with the real height: at rest, under the
// pointer, and for the outer ring.
constexpr float kNormalFactor = 10.4f;
constexpr float kHoverFactor = 15.6f;
constexpr float kRingFactor = 23.4f;
// Fully transparent white marks a colour that was not given; the painter then uses the point's
// main colour.
const juce::Colour kUnsetWhite{0x00FFFFFFu};

juce::Colour WithAlphaByte(juce::Colour c, int alpha)
{
    // The clamp comes before the narrowing, as 256 would otherwise wrap round to 0.
    return c.withAlpha(static_cast<juce::uint8>(std::clamp(alpha, 0, 255)));
}
} // namespace

// Reads each attribute from the node and its style. Most fields fall back to fixed defaults, so a
// second call resets whatever is not given; the two main colours fall back to their current values
// instead.
void DraggablePointStyle::InitFromXML(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const auto& constants = context.doubleConstants;
    const auto text = [&](const char* name) -> std::optional<std::string> {
        if (const XmlAttribute* attribute = GetAttribute(name, &node, style))
            return context.ExpandConstants(std::string(ValueOf(*attribute)));
        return std::nullopt;
    };
    const auto flag = [&](const char* name) { return GetBoolAttributeOrDefault(name, &node, style, false, constants); };
    const auto colourOf = [&](const char* name, juce::Colour fallback) {
        return TColour::GetColourAttributeOrDefault(name, &node, style, fallback, context);
    };
    const auto number = [&](const char* name, float fallback) {
        return GetFloatAttribute(name, &node, style, fallback, constants, std::numeric_limits<float>::max());
    };

    // A missing attribute means a circle, but an unknown word leaves the shape as it was.
    if (const auto value = text("pt-shape"))
    {
        if (*value == "circle")
            shape = 0;
        else if (*value == "square")
            shape = 1;
    }
    else
        shape = 0;
    colour = colourOf("pt-color", colour);
    fillColour = colourOf("pt-fill-color", fillColour);
    flatDesign = flag("flat-design");
    image = text("pt-img").value_or("");
    fill = flag("pt-fill");
    circled = flag("circled-pt");
    circledColour = colourOf("circled-pt-color", kUnsetWhite);
    displayImage = flag("diplay-pt-img");
    displayOnHover = flag("display-pt-on-hover");
    displayShadow = flag("display-pt-shadow");
    shadowColour = colourOf("pt-shadow-color", juce::Colour(0xFF000000u));
    shadowSize = number("pt-shadow-size", 1.5f);
    shadowX = number("pt-shadow-x", 0.0f);
    shadowY = number("pt-shadow-y", 0.0f);
    borderThickness = number("pt-border-thickness", 2.0f);
    dotColour = colourOf("pt-dot-color", juce::Colour(0x00000000u));
    dotSize = number("pt-dot-size", 0.0f);
}

DraggablePoint::DraggablePoint(const std::string& name, Owner* owner, int index, juce::Point<int> centre)
    : SmartComponent(name)
    , m_owner(owner)
    , m_index(index)
{
    // The size has to be set first: UpdateChildrenLayout derives the diameter from the height, and
    // SetCentre needs the width to find the corner.
    setBounds(getX(), getY(), kBaseSize, kBaseSize);
    UpdateChildrenLayout();
    SetCentre(static_cast<float>(centre.x), static_cast<float>(centre.y));
    SetRepaintOnMouseActivity(true);
    SetTextDisplay(false);
    if (owner != nullptr)
        ApplyStyle(owner->pointStyle);
}

DraggablePoint::~DraggablePoint()
{
    // No timer callback may arrive while the point is being destroyed.
    stopTimer();
}

// Gives null for a null owner or one that is not a component, so callers test the result before
// using it.
juce::Component* DraggablePoint::OwnerComponent() const
{
    // Every owner is a component as well.
    return dynamic_cast<juce::Component*>(m_owner);
}

// Stores the centre as a fraction of the owner's size and places the bounds around it. In an owner
// 200 wide, x 50 is stored as 0.25, and a point 26 wide gets its left edge at 37. While the owner
// has no size, the old fractions are kept, which avoids a division by zero. Half the width serves
// for both axes, as the point is treated as square.
void DraggablePoint::SetCentre(float x, float y)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (const juce::Component* owner = OwnerComponent();
        owner != nullptr && owner->getWidth() > 0 && owner->getHeight() > 0)
    {
        relativeX = x / static_cast<float>(owner->getWidth());
        relativeY = y / static_cast<float>(owner->getHeight());
    }
    const float half = static_cast<float>(getWidth()) / 2.0f;
    setBounds(static_cast<int>(x - half), static_cast<int>(y - half), getWidth(), getHeight());
}

// Changes one axis only: the other fraction and the vertical position stay as they are.
void DraggablePoint::SetCentreX(int x)
{
    if (const juce::Component* owner = OwnerComponent(); owner != nullptr && owner->getWidth() > 0)
        relativeX = static_cast<float>(x) / static_cast<float>(owner->getWidth());
    setTopLeftPosition(x - getWidth() / 2, getY());
}

void DraggablePoint::SetCentreY(int y)
{
    if (const juce::Component* owner = OwnerComponent(); owner != nullptr && owner->getHeight() > 0)
        relativeY = static_cast<float>(y) / static_cast<float>(owner->getHeight());
    setTopLeftPosition(getX(), y - getWidth() / 2);
}

// Halves the width as an integer, just as SetCentreX and SetCentreY do, so a centre set through
// them reads back exactly, even with an odd width.
juce::Point<int> DraggablePoint::GetCentre() const
{
    return {getX() + getWidth() / 2, getY() + getWidth() / 2};
}

void DraggablePoint::ApplyStyle(const DraggablePointStyle& style)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const std::string image = m_style.image;
    m_style = style;
    m_style.image = image;
    if (!style.image.empty())
        SetImageAttribute("bg-image", style.image, true);
    repaint();
}

// Shared by the setters: setting the value a field already has causes no repaint.
template <class T>
void DraggablePoint::Change(T& field, T value)
{
    if (field == value)
        return;
    field = value;
    repaint();
}

void DraggablePoint::SetCircled(bool on)
{
    Change(m_style.circled, on);
}

void DraggablePoint::SetColour(juce::Colour colour)
{
    Change(m_style.colour, colour);
}

void DraggablePoint::SetFill(bool on)
{
    Change(m_style.fill, on);
}

void DraggablePoint::SetDisplayImage(bool on)
{
    Change(m_style.displayImage, on);
}

void DraggablePoint::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    // Every layout pass sets the diameter to its resting size, so a resize also drops any hover
    // growth reached so far.
    m_diameter = kNormalFactor * static_cast<float>(getHeight()) / kBaseSize;
}

void DraggablePoint::mouseEnter(const juce::MouseEvent& e)
{
    SmartComponent::mouseEnter(e);
    if (m_owner != nullptr)
        m_owner->OnPointMouseEnter(this, m_index, e);
    m_growing = true;
    if (!isTimerRunning())
        startTimer(kHoverPeriodMs);
}

void DraggablePoint::mouseExit(const juce::MouseEvent& e)
{
    SmartComponent::mouseExit(e);
    if (m_owner != nullptr)
        m_owner->OnPointMouseExit(this, m_index, e);
    // m_growing is not cleared, and the timer serves it first: after a quick pass the point grows
    // to its full hover size and then shrinks.
    m_shrinking = true;
    if (!isTimerRunning())
        startTimer(kHoverPeriodMs);
}

void DraggablePoint::timerCallback()
{
    const float s = static_cast<float>(getHeight()) / kBaseSize;
    if (m_growing)
    {
        m_diameter += 1.0f;
        if (m_diameter > kHoverFactor * s)
        {
            m_growing = false;
            m_diameter = kHoverFactor * s;
        }
    }
    else if (m_shrinking)
    {
        m_diameter -= 1.0f;
        if (m_diameter < kNormalFactor * s)
        {
            m_shrinking = false;
            m_diameter = kNormalFactor * s;
        }
    }
    // The timer runs only while there is something to animate; the repaint below still shows the
    // final size.
    if (!m_growing && !m_shrinking)
        stopTimer();
    repaint();
}

// The centre may lie exactly on the right or lower edge, since both limits are included. Without
// an owner the result is 0, 0. The max keeps the upper limit from falling below the lower one,
// which std::clamp requires.
juce::Point<int> DraggablePoint::ClampToOwner(juce::Point<int> p) const
{
    const juce::Component* owner = OwnerComponent();
    const int w = owner != nullptr ? owner->getWidth() : 0;
    const int h = owner != nullptr ? owner->getHeight() : 0;
    return {std::clamp(p.x, 0, std::max(0, w)), std::clamp(p.y, 0, std::max(0, h))};
}

void DraggablePoint::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    // A drag is computed from this fixed start, not from the last position, so rounding and
    // clamping do not add up over many events.
    m_dragStartCentre = GetCentre();
    // The owner may delete this point from its answer: nothing touches it afterwards.
    if (m_owner != nullptr)
        m_owner->OnPointMouseDown(this, m_index, ClampToOwner(m_dragStartCentre), e);
}

void DraggablePoint::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    // Ctrl slows the whole travel since the press to a quarter, cut to whole pixels: 10 pixels
    // from a start at 100 give 102.
    const float factor = e.mods.isCtrlDown() ? 0.25f : 1.0f;
    const juce::Point<int> travel = e.getOffsetFromDragStart();
    const juce::Point<int> centre{m_dragStartCentre.x + static_cast<int>(static_cast<float>(travel.x) * factor),
                                  m_dragStartCentre.y + static_cast<int>(static_cast<float>(travel.y) * factor)};
    if (m_owner != nullptr)
        m_owner->OnPointDragged(this, m_index, ClampToOwner(centre), e);
}

void DraggablePoint::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    // Reports where the point really is, which can differ from the last proposed centre if the
    // owner placed it elsewhere.
    if (m_owner != nullptr)
        m_owner->OnPointMouseUp(this, m_index, ClampToOwner(GetCentre()), e);
}

void DraggablePoint::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (m_owner != nullptr)
        m_owner->OnPointDoubleClicked(this, m_index, e);
}

void DraggablePoint::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The base implementation passes the wheel on to the parent component, so the parent sees it
    // before the owner callback runs.
    juce::Component::mouseWheelMove(e, wheel);
    if (m_owner != nullptr)
        m_owner->OnPointMouseWheel(this, m_index, e, wheel);
}

bool DraggablePoint::hitTest(int, int)
{
    // The whole square takes the mouse, including the corners around a drawn circle. A disabled
    // point lets the mouse through.
    return isEnabled();
}

bool DraggablePoint::IsActive() const
{
    // A held button counts as active, so a point shown only on hover does not vanish when a fast
    // drag outruns it.
    return IsHovered() || isMouseButtonDown(false);
}

void DraggablePoint::PaintDrawables(juce::Graphics& g)
{
    const bool active = IsActive();
    if (m_style.displayOnHover && !active)
        return;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float s = h / kBaseSize;
    const float d = m_diameter;
    const float t = s * m_style.borderThickness;
    const float off = (w - d) / 2.0f;
    const juce::Colour c = m_style.colour;

    // The shadow's offset and radius are multiples of the current diameter, so it grows with the
    // hover: size 1.5 at diameter 10.4 fades out over 15.6 pixels.
    if (m_style.displayShadow && c.getAlpha() != 0)
    {
        const juce::Point<float> centre{w / 2.0f + d * m_style.shadowX, h / 2.0f + d * m_style.shadowY};
        g.setGradientFill(juce::ColourGradient(m_style.shadowColour, centre, m_style.shadowColour.withAlpha(0.0f),
                                               centre.translated(d * m_style.shadowSize, 0.0f), true));
        g.fillRect(getLocalBounds());
    }

    // Without the fill flag the inside is translucent, at about 60% opacity when active and 30%
    // otherwise; this replaces the colour's own alpha.
    juce::Colour f = m_style.fillColour == kUnsetWhite ? c : m_style.fillColour;
    if (!m_style.fill)
        f = WithAlphaByte(f, active ? 153 : 76);
    g.setColour(c);
    const juce::Image image = GetImageAttribute("bg-image");

    if (m_style.shape == 0)
    {
        if (image.isValid() && m_style.displayImage)
        {
            // The round image also covers the area of the border, so with diameter 10.4 and border
            // 2 it is 14.4 across and drawn as a 15-pixel square.
            const float diameter = d + 2.0f * t;
            const float left = std::floor((w - diameter) / 2.0f);
            const float side = std::ceil(diameter);
            // Restores the clip at the end of this block; otherwise the larger ring below would be
            // cut off.
            juce::Graphics::ScopedSaveState save(g);
            juce::Path clip;
            clip.addEllipse((w - diameter) / 2.0f, (h - diameter) / 2.0f, diameter, diameter);
            g.reduceClipRegion(clip);
            g.drawImage(image, juce::Rectangle<float>(left, std::floor((h - diameter) / 2.0f), side, side));
        }
        else
        {
            g.setColour(f);
            // The outline is centred on the edge, half inside and half outside. The normal fill
            // stops where its inner half begins, so a translucent fill does not mix with it; the
            // flat design fills up to the edge.
            if (m_style.flatDesign)
                g.fillEllipse(off, off, d, d);
            else
                g.fillEllipse(off + t / 2.0f, off + t / 2.0f, d - t, d - t);
            if (m_style.dotSize > 0.0f && m_style.dotColour.getAlpha() != 0)
            {
                const float dot = d * m_style.dotSize;
                g.setColour(m_style.dotColour);
                g.fillEllipse((w - dot) / 2.0f, (h - dot) / 2.0f, dot, dot);
            }
            g.setColour(c);
            g.drawEllipse(off, off, d, d, t);
        }
        if (m_style.circled)
        {
            // The ring has 60% of its colour's alpha, so 255 becomes 153. Its diameter follows the
            // component's height and not m_diameter, so it stays still while the point grows.
            const juce::Colour ring = m_style.circledColour == kUnsetWhite ? c : m_style.circledColour;
            g.setColour(WithAlphaByte(ring, std::min(255, juce::roundToInt(ring.getAlpha() * 0.6f))));
            const float ringDiameter = kRingFactor * s;
            g.drawEllipse((w - ringDiameter) / 2.0f, (h - ringDiameter) / 2.0f, ringDiameter, ringDiameter,
                          t * 2.0f / 3.0f);
        }
    }
    else if (image.isValid())
    {
        // Position and side are cut to whole pixels, so 10.4 is drawn as 10. The displayImage flag
        // plays no part in this shape.
        const int side = static_cast<int>(d);
        g.drawImage(image, juce::Rectangle<float>(static_cast<float>(static_cast<int>(off)),
                                                  static_cast<float>(static_cast<int>(off)), static_cast<float>(side),
                                                  static_cast<float>(side)));
    }
    else
    {
        g.setColour(c);
        g.drawRect(juce::Rectangle<float>(off, off, d, d), t);
        // The fill comes after the outline and starts half a border in, so it lies over the inner
        // part of the border.
        g.setColour(f);
        g.fillRect(juce::Rectangle<float>(off + t / 2.0f, off + t / 2.0f, d - t, d - t));
    }

    if (GetTextDisplay())
    {
        const std::string text = GetText();
        if (!text.empty())
        {
            g.setColour(c);
            // The text height follows the diameter, so the text grows with the point. The
            // constructor turns text off, so it appears only once enabled.
            g.setFont(g.getCurrentFont().withHeight(0.8f * d));
            g.drawText(juce::String(text), getLocalBounds(), juce::Justification::centred, true);
        }
    }
}

} // namespace Tarvel::JuceTarvelLib
