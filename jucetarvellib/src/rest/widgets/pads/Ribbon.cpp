/*
 * Turns the distance slid from the press into a bend around 0.5 and shows a marker while the strip
 * is in use. The press only records where the slide starts; drags write the value, and the release
 * writes the centre back. Hiding is left to a one-shot timer, which checks the value again when it
 * fires, so a strip pressed again or moved by the model in the meantime keeps its marker.
 */
#include "rest/widgets/pads/Ribbon.h"

#include <algorithm>
#include <cmath>

#include "CException.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// Float values that went through a parameter may not come back as exactly 0.5.
constexpr float kCentreTolerance = 0.0001f;
} // namespace

Ribbon::Ribbon(const std::string& name, IParameterControllerGenerator* generator, int32_t paramId)
    : SmartComponent(name)
    , IViewControlled(generator, paramId, this)
{
}

Ribbon::~Ribbon()
{
    stopTimer();
}

std::unique_ptr<Ribbon> Ribbon::Create(const XmlNode& node, const std::string& name, SShared& context,
                                       IParameterControllerGenerator* generator)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    const XmlAttribute* image = FindAttribute(node, "image");
    if (image == nullptr)
        THROW_TARVEL_EXCEPTION("Attribute (" + std::string("image") + ") required not defined");
    const std::string file = context.ExpandConstants(std::string(ValueOf(*image)));
    auto ribbon = std::make_unique<Ribbon>(name, generator, parameters.paramId);
    if (!ribbon->SetImageAttribute("image", file, false))
        THROW_TARVEL_EXCEPTION("Can't find image " + file + " for ribbon " + name);
    return ribbon;
}

// Without a parameter the strip reads as centred, so its marker can still time out.
float Ribbon::Value() const
{
    const int32_t id = CurrentParamId();
    return id == -1 ? 0.5f : const_cast<Ribbon*>(this)->GetParameterController(id).GetNormalizedValue();
}

int Ribbon::ImageWidth() const
{
    const juce::Image image = GetImageAttribute("image");
    return image.isValid() ? image.getWidth() : 0;
}

void Ribbon::mouseDown(const juce::MouseEvent& e)
{
    if (CurrentParamId() != -1)
        GetParameterController(CurrentParamId()).BeginGesture();
    m_shown = m_pressed = true;
    const int width = getWidth();
    m_pressX = juce::roundToInt(e.mouseDownPosition.x);
    // A press near an edge counts as a press on it, so that a slide reaches the far end.
    if (static_cast<float>(m_pressX) <= 0.02f * static_cast<float>(width))
        m_pressX = 0;
    else if (static_cast<float>(m_pressX) >= static_cast<float>(width) - 0.02f * static_cast<float>(width))
        m_pressX = width;
    repaint();
}

void Ribbon::mouseDrag(const juce::MouseEvent& e)
{
    m_dragging = true;
    const float last = static_cast<float>(getWidth() - 1);
    // A strip one pixel wide or less would divide by zero below.
    if (last <= 0.0f)
        return;
    const float x = std::clamp(e.position.x, 0.0f, last);
    // The image's share grows with the position, so the marker stays inside: with a last pixel of
    // 200 and an image 40 wide, x = 100 gives 80 and x = 200 gives 160.
    m_markerX = static_cast<int>(x - x / last * static_cast<float>(ImageWidth()));
    // Unclamped: a press at the right edge slid to the left edge gives slightly less than 0.
    SetAllParamsValue((last + x - static_cast<float>(m_pressX)) * 0.5f / last, true);
}

void Ribbon::mouseUp(const juce::MouseEvent&)
{
    // Cleared before the centre is written, so an update caused by that write already sees the
    // strip as let go.
    m_dragging = m_pressed = false;
    m_released = true;
    repaint();
    SetAllParamsValue(0.5f, false);
    if (CurrentParamId() != -1)
        GetParameterController(CurrentParamId()).EndGesture();
    startTimer(kHideDelayMs);
}

void Ribbon::UpdateViewFromModel(int32_t)
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_shown = true;
    m_released = false;
    // An idle, centred strip is not repainted here; the marker stays as it was until the timer
    // hides it.
    if (!m_dragging && !m_pressed && std::abs(Value() - 0.5f) < kCentreTolerance)
    {
        startTimer(kHideDelayMs);
        return;
    }
    repaint();
}

void Ribbon::timerCallback()
{
    // Makes the timer one-shot; the next release or centred update starts it again.
    stopTimer();
    if (m_pressed)
        return;
    if (std::abs(Value() - 0.5f) < kCentreTolerance)
    {
        m_shown = false;
        m_pressX = -1;
        repaint();
    }
}

// A drag shows the dragged position, a press or release the pressed one, and otherwise the value
// decides: 0.75 with a last pixel of 200 and an image 40 wide gives 150 - 30 = 120.
int Ribbon::MarkerLeft() const
{
    const float last = static_cast<float>(getWidth() - 1);
    const float imageWidth = static_cast<float>(ImageWidth());
    if (m_dragging)
        return m_markerX;
    if (m_pressed || m_released)
    {
        // m_pressX can be the full width or -1, both outside the strip's pixels.
        const float p = std::clamp(static_cast<float>(m_pressX), 0.0f, std::max(last, 0.0f));
        return static_cast<int>(p - (last > 0.0f ? p / last : 0.0f) * imageWidth);
    }
    const float v = Value();
    return static_cast<int>(last * v - imageWidth * v);
}

void Ribbon::PaintDrawables(juce::Graphics& g)
{
    const juce::Image image = GetImageAttribute("image");
    if (!m_shown || !image.isValid())
        return;
    const float h = static_cast<float>(getHeight());
    g.drawImage(image, juce::Rectangle<float>(static_cast<float>(MarkerLeft()), 0.0f, h, h));
}

} // namespace Tarvel::JuceTarvelLib
