/*
 * Lets the user set two parameters at once by dragging a dot on a pad. A press arms the drag,
 * DragTo limits the pointer to a circle and writes both parameters, and UpdateViewFromModel reads
 * them back into the dot position and repaints. The vertical value is inverted on both ways,
 * because pixels grow downwards while the parameter grows upwards. Reading back is skipped while
 * the pad is not on screen, so becoming visible triggers a fresh read.
 */
#include "rest/widgets/curves/VocalFilterComponentXY.h"

#include <cmath>

#include "CException.h"
#include "core/binding/IParameterController.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

VocalFilterComponentXY::VocalFilterComponentXY(const std::string& name, const std::vector<int32_t>& paramIds,
                                               DeclarativeUI::IParameterControllerGenerator* generator)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , m_paramIds(paramIds)
{
    // The pad drives exactly two values: without both it could only read past its list.
    if (m_paramIds.size() < 2 || m_paramIds[0] == -1 || m_paramIds[1] == -1)
        THROW_TARVEL_EXCEPTION(name + ": vocalfilter needs two parameters (x and y)");
    RegisterSlot<void()>("initcurrentxy", [this] { InitCurrentXY(); });
}

std::unique_ptr<VocalFilterComponentXY> VocalFilterComponentXY::Create(const rapidxml::xml_node<>& node,
                                                                       const std::string& title,
                                                                       DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes params =
        DeclarativeUI::GetParametersAttributes(node, title, context, "param");
    std::vector<int32_t> ids = params.paramIds;
    // One id alone still fails in the constructor, which needs both.
    if (ids.empty() && params.paramId != -1)
        ids.push_back(params.paramId);
    return std::make_unique<VocalFilterComponentXY>(title, ids, context.parameterControllerGenerator);
}

bool VocalFilterComponentXY::IsShownOnScreen() const
{
    if (!isVisible())
        return false;
    // With a parent, the whole chain above must be showing. A pad without one is judged by its own
    // window, which must exist and not be minimised.
    if (const juce::Component* parent = getParentComponent())
        return parent->isShowing();
    const juce::ComponentPeer* peer = getPeer();
    return peer != nullptr && !peer->isMinimised();
}

void VocalFilterComponentXY::InitCurrentXY()
{
    // Acts only on the exact default position, so a dot that has already moved stays put and a
    // second call does nothing.
    if (m_currentX != 0.5f || m_currentY != 0.5f)
        return;
    m_currentX = m_currentY = 0.6f;
    SetParamValue(m_paramIds[0], 0.6f, false);
    // The dot sits at 0.6 from the top, so the second parameter gets 0.4.
    SetParamValue(m_paramIds[1], 1.0f - 0.6f, false);
    UpdateViewFromModel(-1);
}

void VocalFilterComponentXY::mouseDown(const juce::MouseEvent& e)
{
    // DragTo ignores positions until this flag is set, so a drag that began elsewhere cannot move
    // the dot.
    m_dragging = true;
    SmartComponent::mouseDown(e);
}

void VocalFilterComponentXY::mouseUp(const juce::MouseEvent& e)
{
    m_dragging = false;
    SmartComponent::mouseUp(e);
}

void VocalFilterComponentXY::mouseDrag(const juce::MouseEvent& e)
{
    if (!m_dragging)
        return;
    DragTo(e.position);
    SmartComponent::mouseDrag(e);
}

void VocalFilterComponentXY::DragTo(juce::Point<float> pixel)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!m_dragging)
        return;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    if (w <= 0.0f || h <= 0.0f)
        return;
    float px = pixel.x;
    float py = pixel.y;
    const float cx = w * 0.5f;
    const float cy = h * 0.5f;
    const float d2 = (py - cy) * (py - cy) + (px - cx) * (px - cx);
    // The limit is a circle whose squared radius is the product of the half sides. On a 200 by 200
    // pad the radius is 100: the pointer at (250, 100) is 150 from the centre, g is 2/3, and the
    // dot lands on the rim at (200, 100).
    if (d2 > cx * cy)
    {
        const float g = 1.0f / std::sqrt(d2 / (cx * cy));
        px = g * (px - cx) + cx;
        py = g * (py - cy) + cy;
    }
    m_currentX = px / w;
    m_currentY = py / h;
    SetParamValue(m_paramIds[0], m_currentX, false);
    SetParamValue(m_paramIds[1], 1.0f - m_currentY, false);
    // The id is ignored by the update, so -1 simply means a full refresh.
    UpdateViewFromModel(-1);
}

void VocalFilterComponentXY::visibilityChanged()
{
    SmartComponent::visibilityChanged();
    if (IsShownOnScreen())
        UpdateViewFromModel(-1);
}

void VocalFilterComponentXY::UpdateAfterChildrenLoading()
{
    // This height becomes scale 1 for the painted dot and line.
    m_referenceHeight = getHeight();
}

void VocalFilterComponentXY::UpdateChildrenLayout()
{
    const double w = getWidth();
    const double h = getHeight();
    for (size_t i = 0; i < GetSmartChildCount(); ++i)
    {
        // Children are resized by their recorded share of the pad, rounded to the nearest pixel:
        // 0.25 of 150 is 37.5 and becomes 38. Their positions are not touched, and a child without
        // a record keeps its size.
        SmartComponent* child = GetSmartChild(static_cast<int>(i));
        const ChildRecord* record = child != nullptr ? GetChildRecord(child) : nullptr;
        if (record == nullptr)
            continue;
        child->setSize(static_cast<int>(w * record->relW + 0.5), static_cast<int>(h * record->relH + 0.5));
    }
    UpdateViewFromModel(-1);
}

void VocalFilterComponentXY::UpdateViewFromModel(int32_t)
{
    if (!IsShownOnScreen())
        return;
    // Replaces the position with what the parameters hold, so any rounding or limit applied there
    // shows in the dot.
    m_currentX = GetParameterController(m_paramIds[0]).GetNormalizedValue();
    m_currentY = 1.0f - GetParameterController(m_paramIds[1]).GetNormalizedValue();
    repaint();
}

void VocalFilterComponentXY::PaintDrawables(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // A pad loaded at height 200 and now 300 high draws at 1.5, with a dot of 36 pixels. Until a
    // height has been recorded the scale is 1, which avoids dividing by zero.
    const float a = m_referenceHeight > 0 ? h / static_cast<float>(m_referenceHeight) : 1.0f;
    const float d = 24.0f * a;
    const float r = d / 2.0f;
    const juce::Colour c = GetForeground().GetColour();
    // The dot's box travels over the size less its diameter, so the dot stays whole inside the pad
    // at 0 and at 1.
    const float left = (w - d) * m_currentX;
    const float top = (h - d) * m_currentY;
    const float hx = static_cast<float>(getWidth() / 2);
    const float hy = static_cast<float>(getHeight() / 2);
    // Distance from the pad's centre to the dot's centre, used as radius so that the ring passes
    // through the dot. It shrinks to nothing when the dot is in the middle.
    const float ring = std::sqrt((hx - (left + r)) * (hx - (left + r)) + (hy - (top + r)) * (hy - (top + r)));
    g.setColour(c);
    g.drawEllipse(hx - ring, hy - ring, 2.0f * ring, 2.0f * ring, 2.0f * a);
    g.setColour(c.withAlpha(static_cast<juce::uint8>(51)));
    g.fillEllipse(hx - ring, hy - ring, 2.0f * ring, 2.0f * ring);
    // The dot is painted last and more opaque, so it stands out over the ring and its faint
    // filling.
    g.setColour(c.withAlpha(static_cast<juce::uint8>(204)));
    g.fillEllipse(left, top, d, d);
}

} // namespace Tarvel::JuceTarvelLib
