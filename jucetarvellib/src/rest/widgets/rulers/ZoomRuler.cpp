/*
 * Turns mouse drags, slots and XML attributes into a window of fractions, m_start to m_end, and
 * paints the part of the axis it covers. The fractions do not depend on the maximum; only painting
 * multiplies them by m_maxValue. mouseDown has to run before mouseDrag, because it stores the
 * anchor and the last position a drag event measures from. Drags and resets announce the window
 * through EmitZoomChanged, while NewZoom changes it silently.
 */
#include "rest/widgets/rulers/ZoomRuler.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "rest/widgets/rulers/TimeRuler.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{
const std::vector<float> kSteps{0.125f, 0.25f, 0.5f, 1.0f, 5.0f, 10.0f, 20.0f, 100.0f, 500.0f, 1000.0f};
}

ZoomRuler::ZoomRuler(const std::string& name)
    : SmartComponent(name)
{
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    RegisterSignal("ZoomChanged", &zoomChangedSignal);
    RegisterSlot<void()>("ResetZoom", [this] { ResetZoom(); });
    RegisterSlot<void(double, double)>("NewZoom", [this](double visible, double start) { NewZoom(visible, start); });
    RegisterSlot<void(double)>("SetMaxValue", [this](double value) { SetMaxValue(static_cast<float>(value)); });
    RegisterSlot<void(int)>("SetMaxValueInt", [this](int value) { SetMaxValue(static_cast<float>(value)); });
}

std::unique_ptr<ZoomRuler> ZoomRuler::Create(const rapidxml::xml_node<>& node, const std::string& title,
                                             DeclarativeUI::SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const auto& constants = context.doubleConstants;
    auto ruler = std::make_unique<ZoomRuler>(title);
    ruler->SetMaxValue(GetFloatAttribute("max-value", &node, style, ruler->GetMaxValue(), constants,
                                         std::numeric_limits<float>::max()));
    ruler->SetMaxZoomFactor(
        GetDoubleAttribute("max-zoom-factor", &node, style, 512.0, constants, std::numeric_limits<double>::max()));
    ruler->SetDisplayMouse(GetBoolAttributeOrDefault("display-mouse", &node, style, false, constants));
    return ruler;
}

void ZoomRuler::SetMaxValue(float value)
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_maxValue = value;
    repaint();
}

void ZoomRuler::SetMaxZoomFactor(double factor)
{
    // A factor of 4 gives a smallest window of 0.25 of the axis. Zero or a negative factor gives
    // 1.0, so a drag cannot zoom in from the full window.
    m_minRange = factor > 0.0 ? 1.0 / factor : 1.0;
}

void ZoomRuler::EmitZoomChanged()
{
    zoomChangedSignal(static_cast<double>(static_cast<float>(m_end - m_start)),
                      static_cast<double>(static_cast<float>(m_start)));
}

void ZoomRuler::ResetZoom()
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_start = 0.0;
    m_end = 1.0;
    EmitZoomChanged();
    repaint();
}

void ZoomRuler::NewZoom(double visibleFraction, double startFraction)
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_start = startFraction;
    // No signal goes out here, so two views linked through ZoomChanged and NewZoom do not echo
    // each other.
    m_end = startFraction + visibleFraction;
    m_anchor = 0.0;
    repaint();
}

void ZoomRuler::UpdateAfterChildrenLoading()
{
    ResetZoom();
}

void ZoomRuler::InitAfterAllGUILoaded()
{
    EmitZoomChanged();
    repaint();
}

void ZoomRuler::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    repaint();
}

void ZoomRuler::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    const juce::Point<int> press = e.getMouseDownPosition();
    m_lastX = press.x;
    m_lastY = press.y;
    // The anchor is the pressed place as a share of the width: a press at 100 of 400 pixels gives
    // 0.25. It stays fixed through the drag, so zooming pivots on it.
    m_anchor = getWidth() > 0 ? static_cast<double>(m_lastX) / getWidth() : 0.0;
    if (!m_displayMouse)
        e.source.enableUnboundedMouseMovement(true);
}

void ZoomRuler::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    const juce::Point<int> p = e.getPosition();
    const int d = m_lastX - p.x;
    const int dy = p.y - m_lastY;
    m_lastX = p.x;
    m_lastY = p.y;
    if (std::abs(d) > std::abs(dy))
    {
        if (getWidth() <= 0)
            return;
        // Pixels are scaled by the visible range, so the axis follows the pointer: 40 pixels to
        // the left on a 400 pixel ruler showing half the axis shift the window by 0.05.
        double g = static_cast<double>(d) / getWidth() * (m_end - m_start);
        // Limiting the shift, not the two ends, keeps the window's width when it reaches 1 or 0.
        g = std::min(g, 1.0 - m_end);
        g = std::max(g, -m_start);
        m_end += g;
        m_start += g;
    }
    else
    {
        const double f = 1.0 + 0.01 * dy;
        // An upward jump of 100 pixels or more in one event makes the factor zero or negative,
        // which the divisions below cannot use, so the event is dropped.
        if (f <= 0.0)
            return;
        const double m = (m_end - m_start) * m_anchor;
        const double a = m_start + m;
        // Both sides shrink around a by the same factor, with a share of m_minRange as their
        // floor. A window of 0.2 to 0.6 with an anchor of 0.25 and f = 2 has a = 0.3 and becomes
        // 0.25 to 0.45.
        const double start = a - std::max(m / f, m_minRange * m_anchor);
        const double end = a + std::max((m_end - a) / f, (1.0 - m_anchor) * m_minRange);
        m_start = start > 0.0 ? start : 0.0;
        m_end = end >= 1.0 ? 1.0 : end;
    }
    EmitZoomChanged();
    repaint();
}

void ZoomRuler::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    if (!m_displayMouse)
    {
        e.source.enableUnboundedMouseMovement(false);
        // Unbounded movement lets the pointer travel past the screen edges, so it is put back
        // where the press began.
        juce::Desktop::setMousePosition(e.getMouseDownScreenPosition());
    }
}

void ZoomRuler::mouseDoubleClick(const juce::MouseEvent& e)
{
    SmartComponent::mouseDoubleClick(e);
    ResetZoom();
}

void ZoomRuler::PaintDrawables(juce::Graphics& g)
{
    g.setColour(GetBackground().GetColour());
    g.fillRect(getLocalBounds());
    if (m_maxValue == 0.0f || m_start == m_end)
        return;
    g.setColour(GetForeground().GetColour());
    const juce::Font font = GetTextDrawable().GetFont();
    g.setFont(font);
    // Pixels per axis unit: 500 pixels showing half of a maximum of 10 give 100. The return above
    // keeps the divisor from being zero.
    const float px = static_cast<float>(getWidth()) / (static_cast<float>(m_end - m_start) * m_maxValue);
    const int H = getHeight();
    const int q = H / 4;
    const int labelHeight = static_cast<int>(GetTextDrawable().GetFontSize() * 1.5f);
    const int L = static_cast<int>(std::ceil(font.getStringWidthFloat(SixDecimalText(m_maxValue + 0.25f))));
    const auto [s, l] = TimeRuler::ChooseSteps(kSteps, static_cast<float>(L), px);
    // When a label is wider than one tick step, only multiples of l get a label and the longer
    // tick.
    const bool sparse = static_cast<float>(L) > s * px;
    const auto t = static_cast<float>(static_cast<double>(m_maxValue) * m_start);
    const auto w = static_cast<float>(static_cast<double>(m_maxValue) * m_end);
    for (float v = std::floor(t); v <= std::ceil(w); v += s)
    {
        // A step too small for the value's precision would never move on.
        if (v + s <= v)
            break;
        if (v < t || v > w)
            continue;
        const int x = static_cast<int>((v - t) * px);
        int tick = static_cast<int>(static_cast<double>(q) * 0.6);
        if (!sparse || std::fmod(v, l) == 0.0f)
        {
            g.drawFittedText(juce::String(TimeRuler::LabelText(v)), x - L / 2, q, L, std::min(H - q, labelHeight),
                             juce::Justification::centred, 1, 0.0f);
            tick = q;
        }
        if (tick > 0)
            g.fillRect(x, 0, 1, tick);
    }
}

} // namespace Tarvel::JuceTarvelLib
