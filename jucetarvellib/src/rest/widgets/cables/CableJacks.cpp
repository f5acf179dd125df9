/*
 * Builds the cable jacks from XML nodes and paints the ring of the stackable ones. Each Create
 * resolves the node's style, reads the parameter or target, the indices and the colours, and hands
 * plain values to a constructor. The stackable constructors also set the counters inherited from
 * IStackableCableIO and register a slot that can change the ring colour later. Their
 * PaintDrawables passes that colour to the shared PaintRing, which reads the highlighted and
 * emphasised flags.
 */
#include "rest/widgets/cables/CableJacks.h"

#include <algorithm>
#include <cstdlib>

#include "CException.h"
#include "core/binding/ParametersAttributes.h"
#include "core/graphics/IDrawable.h"
#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "math/ArithmeticExpression.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

// Leading decimal digits of the attribute of the node or its style; the fallback when absent.
int LeadingIntOr(std::string_view name, const XmlNode& node, const XmlNode* style, int fallback)
{
    // The copy into a std::string gives atoi the terminating zero that a string_view does not
    // promise. Text without a leading number yields 0, not the fallback.
    const XmlAttribute* attribute = GetAttribute(name, &node, style);
    return attribute != nullptr ? std::atoi(std::string(ValueOf(*attribute)).c_str()) : fallback;
}

std::string OutTarget(const XmlNode& node, DeclarativeUI::SShared& context)
{
    // Only the node itself is searched, so a style cannot supply the target.
    const XmlAttribute* target = FindAttribute(node, "out-target");
    if (target == nullptr)
        ThrowRequiredAttribute("out-target", {}, TARVEL_SOURCE_FILE_NAME, __LINE__);
    return context.ExpandConstants(std::string(ValueOf(*target)));
}

// The slot keeps a reference to the colour, so the colour has to live as long as the jack; both
// callers pass a member of the jack itself. The slot only stores the value, and the ring shows it
// when it is next painted.
void RegisterHighlightSlot(DeclarativeUI::SmartComponent& jack, juce::Colour& highlight)
{
    jack.RegisterSlot<void(const std::string&)>(
        "SetHighlightColor", std::function<void(const std::string&)>(
                                 [&highlight](const std::string& text) { highlight = ParseHexUInt(text); }));
}

} // namespace

CableInput::CableInput(const std::string& name, int32_t paramId, int noneIndex, int bypassIndex)
    : SmartComponent(name)
    , m_paramId(paramId)
    , m_noneIndex(noneIndex)
    , m_bypassIndex(bypassIndex)
{
}

std::unique_ptr<CableInput> CableInput::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                               DeclarativeUI::SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const int32_t id = DeclarativeUI::GetParametersAttributes(node, name, context, "param").paramId;
    return std::make_unique<CableInput>(name, id, LeadingIntOr("none-index", node, style, -1),
                                        LeadingIntOr("bypass-index", node, style, -1));
}

CableOutput::CableOutput(const std::string& name, std::string outTarget, juce::Colour cableColour)
    : SmartComponent(name)
    , m_outTarget(std::move(outTarget))
    , m_cableColour(cableColour)
{
}

std::unique_ptr<CableOutput> CableOutput::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                 DeclarativeUI::SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const std::string target = OutTarget(node, context);
    const juce::Colour colour =
        TColour::GetColourAttributeOrDefault("cable-color", &node, style, juce::Colour(0u), context);
    return std::make_unique<CableOutput>(name, target, colour);
}

void IStackableCableIO::PaintRing(juce::Graphics& g, int w, int h, juce::Colour colour) const
{
    if (!highlighted)
        return;
    // For a 60 x 40 jack m is 40: the ring is 3.2 thick, or 4.8 when emphasised, and 26.7 across.
    // Its outer edge is at most 13.3 + 2.4 = 15.7 from the centre, so it stays inside the 20
    // available.
    const float m = static_cast<float>(std::min(w, h));
    float thickness = 0.08f * m;
    if (emphasised)
    {
        colour = colour.interpolatedWith(juce::Colours::white, 0.4f);
        thickness *= 1.5f;
    }
    const float d = 2.0f * m / 3.0f;
    g.setColour(colour);
    // drawEllipse takes the top left corner of the bounding box, hence the radius m/3 is
    // subtracted from the centre.
    g.drawEllipse(static_cast<float>(w / 2) - m / 3.0f, static_cast<float>(h / 2) - m / 3.0f, d, d, thickness);
}

StackableCableInput::StackableCableInput(const std::string& name, int32_t paramId, int noneIndex, int bypassIndex,
                                         juce::Colour highlight)
    : CableInput(name, paramId, noneIndex, bypassIndex)
    , m_highlight(highlight)
{
    // For an input, used holds the free places and not the plugs: 1 means free, 0 means plugged.
    // The inherited default of 0 would make a new jack report a cable.
    used = 1;
    capacity = 1;
    RegisterHighlightSlot(*this, m_highlight);
}

std::unique_ptr<StackableCableInput>
StackableCableInput::Create(const rapidxml::xml_node<>& node, const std::string& name, DeclarativeUI::SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const DeclarativeUI::ParametersAttributes params =
        DeclarativeUI::GetParametersAttributes(node, name, context, "param");
    // With a list of parameters only the first drives the jack.
    const int32_t id = params.paramIds.empty() ? params.paramId : params.paramIds.front();
    const juce::Colour highlight =
        TColour::GetColourAttributeOrDefault("highlight-color", &node, style, juce::Colour(0x99FF0000u), context);
    return std::make_unique<StackableCableInput>(name, id, LeadingIntOr("none-index", node, style, -1),
                                                 LeadingIntOr("bypass-index", node, style, -1), highlight);
}

// Takes the single place and returns its position, 0. Calling it again changes nothing, unlike the
// output's AddCable, which counts up.
int StackableCableInput::AddCable()
{
    used = 0;
    return 0;
}

void StackableCableInput::PaintDrawables(juce::Graphics& g)
{
    PaintRing(g, getWidth(), getHeight(), m_highlight);
}

StackableCableOutput::StackableCableOutput(const std::string& name, std::string outTarget, juce::Colour cableColour,
                                           int stackMax, juce::Colour highlight)
    : CableOutput(name, std::move(outTarget), cableColour)
    , m_highlight(highlight)
{
    // Here used counts the plugs and starts at the inherited 0. HasRoom holds while used is below
    // this limit, so a limit of 0 accepts no cable.
    capacity = stackMax;
    RegisterHighlightSlot(*this, m_highlight);
}

std::unique_ptr<StackableCableOutput>
StackableCableOutput::Create(const rapidxml::xml_node<>& node, const std::string& name, DeclarativeUI::SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const std::string target = OutTarget(node, context);
    const juce::Colour colour =
        TColour::GetColourAttributeOrDefault("cable-color", &node, style, juce::Colour(0u), context);
    int stackMax = 1;
    if (const XmlAttribute* max = GetAttribute("stack-max", &node, style))
        stackMax = TruncateToInt32(ArithmeticExpression::Evaluate(ValueOf(*max), context.doubleConstants));
    const juce::Colour highlight =
        TColour::GetColourAttributeOrDefault("highlight-color", &node, style, juce::Colour(0x9900FF29u), context);
    return std::make_unique<StackableCableOutput>(name, target, colour, stackMax, highlight);
}

void StackableCableOutput::PaintDrawables(juce::Graphics& g)
{
    PaintRing(g, getWidth(), getHeight(), m_highlight);
}

} // namespace Tarvel::JuceTarvelLib
