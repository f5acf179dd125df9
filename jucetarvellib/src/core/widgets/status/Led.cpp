/*
 * Builds a lamp from its XML node and keeps one boolean in step with the first bound parameter.
 * Create resolves the parameter, constructs the lamp and then runs the binding's XML set-up. After
 * that, model updates change the state and painting only reads it.
 */
#include "core/widgets/status/Led.h"

#include "CException.h"
#include "core/binding/ParametersAttributes.h"
#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

Led::Led(const std::string& name, IParameterControllerGenerator* generator, int32_t paramId, juce::Colour onColour,
         float threshold)
    : SmartComponent(name)
    , IViewControlled(generator, paramId, this)
    , m_onColour(onColour)
    , m_threshold(threshold)
{
    // Reads the parameter once here, so the first paint already has the right state instead of the
    // default unlit one.
    UpdateViewFromModel(paramId);
}

Led::~Led() = default;

std::unique_ptr<Led> Led::Create(const rapidxml::xml_node<>& node, const std::string& title, SShared& context)
{
    // A single id wins; a negative one falls back to the first of the list, so -1 with {7, 9}
    // binds 7.
    const ParametersAttributes parameters = GetParametersAttributes(node, title, context, "param");
    const int32_t paramId =
        parameters.paramId < 0 && !parameters.paramIds.empty() ? parameters.paramIds.front() : parameters.paramId;
    if (paramId < 0)
        THROW_TARVEL_EXCEPTION(title + ": a led needs a parameter");
    const XmlNode* style = context.GetNodeStyle(&node);
    const juce::Colour on =
        TColour::GetColourAttributeOrDefault("on-color", &node, style, juce::Colour(0xFF40C060u), context);
    const float threshold = GetFloatAttribute("threshold", &node, style, 0.5f, context.doubleConstants, 1.0f);
    auto led = std::make_unique<Led>(title, context.parameterControllerGenerator, paramId, on, threshold);
    led->IViewControlled::InitFromXML(node, title, context, parameters, false);
    return led;
}

void Led::UpdateViewFromModel(int32_t)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (GetParamCount() == 0 || GetEntries()[0].controller == nullptr)
        return;
    // A value equal to the threshold counts as lit. Moving from 0.6 to 0.9 with a threshold of 0.5
    // changes nothing and costs no repaint.
    const bool lit = GetEntries()[0].controller->GetNormalizedValue() >= m_threshold;
    if (lit == m_lit)
        return;
    m_lit = lit;
    repaint();
}

void Led::PaintDrawables(juce::Graphics& g)
{
    TDrawable& drawable = GetCurrentDrawable();
    g.setColour(m_lit ? m_onColour : drawable.GetBackground().GetColour());
    g.fillEllipse(getLocalBounds().toFloat().reduced(1.0f));
}

} // namespace Tarvel::JuceTarvelLib
