/*
 * Builds one image per slider, places each from its parameter value and turns pointer positions
 * back into values. Slider positions are stored in the width the component had at loading, and one
 * scale factor relates them to the current width. Mouse input writes parameters without moving the
 * images; these move when a model update or a new layout calls for placement. Loading has to
 * finish first, because mouse and model events are ignored until the sliders exist.
 */
#include "rest/widgets/bars/BrezzoWaveDrawer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "CException.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

// The row is unbound when the number of ids differs from the slider count. It is then drawn but
// takes no mouse input. The count is raised to 0 before the cast because this initialiser runs
// ahead of the check in the body.
BrezzoWaveDrawer::BrezzoWaveDrawer(const std::string& name, IParameterControllerGenerator* generator,
                                   const std::vector<int32_t>& ids, const std::string& image, int sliderCount)
    : SmartComponent(name)
    , IViewControlled(generator, ids, this)
    , m_keys(ids)
    , m_sliderCount(sliderCount)
    , m_unbound(static_cast<size_t>(std::max(0, sliderCount)) != ids.size())
    , m_image(image)
{
    // Without sliders the pointer would pick one out of range.
    if (sliderCount < 1)
        THROW_TARVEL_EXCEPTION("Invalid number of sliders for brezzo-wavedrawer " + name + ", must be at least 1");
    if (m_unbound)
    {
        // Indices 0 .. n-1 replace the ids, so the slider maps still get one entry per slider and
        // the layout code works unchanged.
        m_keys.clear();
        for (int i = 0; i < sliderCount; ++i)
            m_keys.push_back(i);
    }
}

std::unique_ptr<BrezzoWaveDrawer> BrezzoWaveDrawer::Create(const XmlNode& node, const std::string& name,
                                                           SShared& context, IParameterControllerGenerator* generator)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    std::vector<int32_t> ids = parameters.paramIds;
    // A single parameter is accepted as a list of one; -1 means that none was given.
    if (ids.empty() && parameters.paramId != -1)
        ids.push_back(parameters.paramId);
    const XmlAttribute* image = FindAttribute(node, "image");
    if (image == nullptr)
        THROW_TARVEL_EXCEPTION("Attribute (" + std::string("image") + ") required not defined");
    const XmlAttribute* count = FindAttribute(node, "nb-sliders");
    if (count == nullptr)
        THROW_TARVEL_EXCEPTION("Attribute (" + std::string("nb-sliders") + ") required not defined");
    const std::string countText(ValueOf(*count));
    // Text without a leading number converts to 0, which the constructor rejects.
    const int sliders = static_cast<int>(std::strtol(countText.c_str(), nullptr, 10));
    return std::make_unique<BrezzoWaveDrawer>(name, generator, ids, std::string(ValueOf(*image)), sliders);
}

void BrezzoWaveDrawer::UpdateAfterChildrenLoading()
{
    // This width is the reference for Scale() and for all stored slider positions, so it is read
    // before any position is computed.
    m_loadWidth = getWidth();
    for (int i = 0; i < m_sliderCount; ++i)
    {
        auto slider = std::make_unique<SmartComponent>(getName().toStdString() + "Slider" + std::to_string(i + 1));
        // Image frames are numbered from 1, slider indices from 0.
        const std::string frame = m_image + "[" + std::to_string(i + 1) + "]";
        if (!slider->SetImageAttribute("bg-image", frame, false))
            THROW_TARVEL_EXCEPTION("Can't find image " + frame + " for brezzo-wavedrawer " + getName().toStdString());
        slider->AutoSizeFromImage("bg-image");
        // Clicks pass through the images to this component, which picks the slider itself.
        slider->setInterceptsMouseClicks(false, false);
        SmartComponent* raw = slider.release();
        AddSmartChild(raw);
        addAndMakeVisible(raw);
        const int32_t key = m_keys[static_cast<size_t>(i)];
        // The map holds a plain pointer and does not delete the slider.
        m_sliders[key] = raw;
        // The left edges divide 98 % of the width evenly: 400 pixels and 4 sliders give 0, 98, 196
        // and 294.
        m_sliderX[key] = static_cast<int>(
            std::round(static_cast<double>(m_loadWidth) * 0.98 * static_cast<double>(i) / m_sliderCount));
    }
    // Has to be set before the layout call, which would otherwise return without placing the
    // sliders.
    m_ready = true;
    UpdateChildrenLayout();
}

float BrezzoWaveDrawer::Scale() const
{
    // Before loading there is no reference width, so the factor is 1.
    return m_loadWidth > 0 ? static_cast<float>(getWidth()) / static_cast<float>(m_loadWidth) : 1.f;
}

void BrezzoWaveDrawer::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    if (!m_ready)
        return;
    const float scale = Scale();
    for (const int32_t key : m_keys)
    {
        // The width ratio scales both directions, so the images keep their proportions even if the
        // height changes differently.
        m_sliders[key]->setTransform(juce::AffineTransform::scale(scale, scale));
        PlaceSlider(key);
    }
}

void BrezzoWaveDrawer::PlaceSlider(int32_t key)
{
    const auto found = m_sliders.find(key);
    if (found == m_sliders.end())
        return;
    SmartComponent* slider = found->second;
    // An unbound row has no parameters to ask, so its sliders rest at half height.
    const float v = m_unbound ? 0.5f : GetParameterController(key).GetNormalizedValue();
    const float scale = Scale();
    // A stored position of 100 stays 100 at value 1 and becomes 101 at value 0, as 101.5 is
    // truncated.
    const int x = static_cast<int>(static_cast<float>(m_sliderX[key]) * (1.f + 0.015f * (1.f - v)));
    // The transform also scales the position, so the travel is worked out in unscaled units.
    // Height 200 at scale 2 gives 100; a slider 20 high at value 0.25 gets y = 80 * 0.75 = 60,
    // seen at 120.
    const float unscaledHeight = scale > 0.f ? static_cast<float>(getHeight()) / scale : 0.f;
    const int y = static_cast<int>((unscaledHeight - static_cast<float>(slider->getHeight())) * (1.f - v));
    slider->setBounds(x, y, slider->getWidth(), slider->getHeight());
}

void BrezzoWaveDrawer::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!m_unbound && m_ready)
        PlaceSlider(id);
}

// Gives null for an index out of range and for any slider before loading.
DeclarativeUI::SmartComponent* BrezzoWaveDrawer::GetSlider(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_keys.size()))
        return nullptr;
    const auto found = m_sliders.find(m_keys[static_cast<size_t>(index)]);
    return found != m_sliders.end() ? found->second : nullptr;
}

// The index must lie between 0 and the slider count minus 1. The result is in load-width units,
// and 0 before loading.
int BrezzoWaveDrawer::GetSliderX(int index) const
{
    const auto found = m_sliderX.find(m_keys[static_cast<size_t>(index)]);
    return found != m_sliderX.end() ? found->second : 0;
}

// Compares the pointer with each slider's left edge. Needs the sliders to be loaded, since at()
// throws for a missing position.
int BrezzoWaveDrawer::SliderUnderMouse(float mx, float my) const
{
    const float h = static_cast<float>(getHeight());
    const float g = mx / Scale();
    int best = 0;
    float bestDistance = std::numeric_limits<float>::max();
    for (size_t j = 0; j < m_keys.size(); ++j)
    {
        // The slant follows the pointer's height, not the slider's value: at half height a stored
        // 200 counts as 201.
        const float apparent =
            std::trunc((1.f + 0.015f * (h > 0.f ? my / h : 0.f)) * static_cast<float>(m_sliderX.at(m_keys[j])));
        const float distance = std::abs(g - apparent);
        // The strict comparison gives a tie to the slider with the lower index.
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = static_cast<int>(j);
        }
    }
    return std::clamp(best, 0, m_sliderCount - 1);
}

// The held slider outlasts the mouse button: it is kept until a press or drag arrives without
// Ctrl, which releases it and picks by position again.
int BrezzoWaveDrawer::ChooseSlider(float mx, float my)
{
    const bool ctrl = juce::ModifierKeys::getCurrentModifiers().isCtrlDown();
    if (m_heldSlider < 0 || m_heldSlider >= m_sliderCount)
    {
        const int j = SliderUnderMouse(mx, my);
        if (ctrl)
            m_heldSlider = j;
        return j;
    }
    if (ctrl)
        return m_heldSlider;
    m_heldSlider = -1;
    return SliderUnderMouse(mx, my);
}

void BrezzoWaveDrawer::SetFromMouse(const juce::MouseEvent& e)
{
    const float h = static_cast<float>(getHeight());
    // The top edge is 0, so at height 200 a pointer at y = 50 gives 0.25 and the parameter gets
    // 0.75. Positions beyond the edges are limited to them.
    const float d = h > 0.f ? std::clamp(e.position.y / h, 0.f, 1.f) : 0.f;
    const int j = ChooseSlider(e.position.x, e.position.y);
    SetParamValue(m_keys[static_cast<size_t>(j)], 1.f - d, true);
}

void BrezzoWaveDrawer::mouseDown(const juce::MouseEvent& e)
{
    if (m_unbound || !m_ready)
        return;
    // A drag can cross to other sliders, so a gesture is opened for every parameter here and
    // closed for the same set in mouseUp.
    for (const int32_t key : m_keys)
        GetParameterController(key).BeginGesture();
    SetFromMouse(e);
}

void BrezzoWaveDrawer::mouseDrag(const juce::MouseEvent& e)
{
    if (m_unbound || !m_ready)
        return;
    SetFromMouse(e);
}

void BrezzoWaveDrawer::mouseUp(const juce::MouseEvent&)
{
    if (m_unbound || !m_ready)
        return;
    for (const int32_t key : m_keys)
        GetParameterController(key).EndGesture();
}

void BrezzoWaveDrawer::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (m_unbound || !m_ready)
        return;
    if (juce::ModifierKeys::getCurrentModifiers().isShiftDown())
    {
        for (const int32_t key : m_keys)
            SetParamValue(key, GetParameterController(key).GetDefaultNormalizedValue(), true);
        return;
    }
    const int32_t key = m_keys[static_cast<size_t>(SliderUnderMouse(e.position.x, e.position.y))];
    SetParamValue(key, GetParameterController(key).GetDefaultNormalizedValue(), true);
}

} // namespace Tarvel::JuceTarvelLib
