#include "rest/widgets/rulers/GraduationComponent.h"

#include <cmath>
#include <limits>
#include <memory>

#include "CException.h"
#include "core/binding/IParameterControllerGenerator.h"
#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "math/mapping/PotardMappingFactory.h"
#include "math/mapping/ValueFormatting.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

GraduationComponent::GraduationComponent(const std::string& name)
    : SmartComponent(name)
{
}

void GraduationComponent::ReadExtraAttributes(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* styleNode,
                                              SShared& context)
{
    const std::string name = getName().toStdString();
    const auto& constants = context.doubleConstants;
    constexpr float kFloatMax = std::numeric_limits<float>::max();
    constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
    const auto text = [&](const char* attribute) -> std::optional<std::string> {
        if (const XmlAttribute* a = GetAttribute(attribute, &node, styleNode))
            return context.ExpandConstants(std::string(ValueOf(*a)));
        return std::nullopt;
    };
    padding = GetIntAttribute("padding", &node, styleNode, padding, constants, kIntMax);

    const XmlAttribute* param = GetAttribute("param", &node, styleNode);
    const bool mappingGiven = GetAttribute("mapping-type", &node, styleNode) != nullptr ||
                              GetAttribute("mapping-min", &node, styleNode) != nullptr ||
                              GetAttribute("mapping-max", &node, styleNode) != nullptr;
    if (param != nullptr && mappingGiven)
        THROW_TARVEL_EXCEPTION("Graduation component " + name +
                               ": can't define mapping-type, mapping-min or mapping-max if param is defined.");
    if (param != nullptr && context.parameterIdResolver && context.parameterControllerGenerator != nullptr)
    {
        bool internal = GetBoolAttributeOrDefault("internal", &node, styleNode, false, constants);
        const int32_t id =
            context.parameterIdResolver(name, context.ExpandConstants(std::string(ValueOf(*param))), internal);
        IParameterControllerGenerator* generator = context.parameterControllerGenerator;
        std::unique_ptr<IParameterController> controller(generator->CreateParameterController(id, this, nullptr));
        if (controller != nullptr)
        {
            mapping = controller->GetMapping();
            generator->ReleaseParameterController(controller.get(), -1);
        }
    }
    if (mappingGiven)
    {
        MappingTools::PotardMappingHolder holder;
        holder.SetMapping(MappingTools::CreatePotardMappingFromName(text("mapping-type").value_or("linear")));
        holder.min = GetFloatAttribute("mapping-min", &node, styleNode, 0.0f, constants, kFloatMax);
        holder.max = GetFloatAttribute("mapping-max", &node, styleNode, 1.0f, constants, kFloatMax);
        mapping = holder;
    }
    if (GetAttribute("mapping-precision", &node, styleNode) != nullptr)
        mapping.precision = mapping.precisionFinetune =
            GetIntAttribute("mapping-precision", &node, styleNode, -1, constants, kIntMax);

    graduationStep = GetFloatAttribute("graduation-step", &node, styleNode, graduationStep, constants, kFloatMax);
    // The lines are laid out by walking the range in steps: a step that is not above 0 would
    // never reach its end.
    if (!(graduationStep > 0.0f))
        THROW_TARVEL_EXCEPTION("Graduation component " + name + ": graduation-step must be above 0.");
    if (GetAttribute("sub-graduation-step", &node, styleNode) != nullptr)
    {
        subGraduationStep = GetFloatAttribute("sub-graduation-step", &node, styleNode, 0.0f, constants, kFloatMax);
        if (!(*subGraduationStep > 0.0f) || *subGraduationStep > graduationStep)
            THROW_TARVEL_EXCEPTION("Graduation component " + name +
                                   ": sub-graduation-step must be above 0 and at most graduation-step.");
    }
    factor = GetFloatAttribute("factor", &node, styleNode, factor, constants, kFloatMax);
    minDistance = GetIntAttribute("min-distance", &node, styleNode, minDistance, constants, kIntMax);
    subGraduationMinDistance =
        GetIntAttribute("sub-graduation-min-distance", &node, styleNode, subGraduationMinDistance, constants, kIntMax);
    if (const std::optional<std::string> value = text("style"))
    {
        if (*value == "bottom-to-top")
            style = BottomToTop;
        else if (*value == "top-to-bottom")
            style = TopToBottom;
        else if (*value == "left-to-right")
            style = LeftToRight;
        else if (*value == "right-to-left")
            style = RightToLeft;
        else
            THROW_TARVEL_EXCEPTION("Graduation component " + name + ": unknown style '" + *value + "'.");
    }
    drawText = GetBoolAttributeOrDefault("draw-text", &node, styleNode, drawText, constants);
    graduationLineWidth =
        GetFloatAttribute("graduation-line-width", &node, styleNode, graduationLineWidth, constants, kFloatMax);
    subGraduationLineWidth =
        GetFloatAttribute("sub-graduation-line-width", &node, styleNode, subGraduationLineWidth, constants, kFloatMax);
    graduationLineDistance = GetFloatAttribute("graduation-line-distance", &node, styleNode, graduationLineWidth * 0.5f,
                                               constants, kFloatMax);
    if (const XmlAttribute* a = GetAttribute("graduation-color", &node, styleNode))
    {
        graduationColour = TColour::GetColourAttribute(a, context);
        graduationColourSet = true;
    }
}

void GraduationComponent::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    if (!graduationColourSet)
    {
        graduationColour = GetTextDrawable().GetColour();
        graduationColourSet = true;
    }
    Recompute();
}

void GraduationComponent::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    Recompute();
}

void GraduationComponent::Recompute()
{
    m_graduations.clear();
    m_subGraduations.clear();
    const bool vertical = style == BottomToTop || style == TopToBottom;
    const bool forward = style == TopToBottom || style == LeftToRight;
    const float sr = GetRenderScale();
    const float axis = static_cast<float>(vertical ? getHeight() : getWidth());
    const float length = axis - 2.0f * static_cast<float>(padding) * sr;
    const float start = static_cast<float>(padding) * sr + (forward ? 0.0f : length);
    const auto position = [&](float value) {
        const float n = mapping.ToNormalized(value);
        return forward ? start + length * n : start - length * n;
    };
    const float m0 = mapping.FromNormalized(0.0f);
    const float m1 = mapping.FromNormalized(1.0f);
    const float lo = std::min(m0, m1);
    const float hi = std::max(m0, m1);
    const bool ascending = m1 >= m0;
    const float s = ascending ? graduationStep : -graduationStep;
    const float minGap = static_cast<float>(minDistance) * sr;
    const float subGap = static_cast<float>(subGraduationMinDistance) * sr;
    const auto addSub = [&](float p) {
        if (m_subGraduations.empty() || std::abs(p - m_subGraduations.back()) > subGap)
            m_subGraduations.push_back(p);
    };

    m_graduations.push_back({start, m0 * factor});
    const bool subs = subGraduationStep.has_value();
    const float t = subs ? (ascending ? *subGraduationStep : -*subGraduationStep) : 0.0f;
    if (subs)
        for (float u = t; ascending ? u < s : u > s; u += t)
            addSub(position(u));

    float k = std::round(m0 / s) * s;
    if (!(mapping.ToNormalized(k) > 0.0f))
        k += s;
    while (k > lo && k < hi)
    {
        const float p = position(k);
        if (std::abs(p - m_graduations.back().position) > minGap)
        {
            m_graduations.push_back({p, k * factor});
            if (subs)
            {
                const auto goesOn = [&](float u) { return ascending && lo < u && u < hi ? u < s : u > s; };
                for (float u = t; goesOn(u); u += t)
                    addSub(position(k + u));
            }
        }
        else if (subs)
            m_subGraduations.push_back(p);
        k += s;
    }
    const float end = position(k);
    if (m_graduations.size() > 1 && std::abs(m_graduations.back().position - end) < minGap)
        m_graduations.pop_back();
    m_graduations.push_back({end, m1 * factor});
}

void GraduationComponent::PaintDrawables(juce::Graphics& g)
{
    SmartComponent::PaintDrawables(g);
    const TextDrawable& textDrawable = GetTextDrawable();
    const juce::Colour textColour = textDrawable.GetColour();
    const int32_t justificationFlags = textDrawable.GetJustification();
    const juce::Justification justification(justificationFlags);
    const juce::Font font = textDrawable.GetFont();
    g.setFont(font);
    const float sr = GetRenderScale();
    const auto label = [&](float value) { return MappingTools::FormatValueText(value, mapping.precision); };

    if (style == LeftToRight || style == RightToLeft)
    {
        for (const Graduation& graduation : m_graduations)
        {
            g.setColour(graduationColour);
            g.fillRect(graduation.position, 0.0f, 1.0f, 2.0f);
            if (!drawText)
                continue;
            const std::string text = label(graduation.value);
            const float w = std::ceil(font.getStringWidthFloat(text));
            g.setColour(textColour);
            g.drawText(text,
                       juce::Rectangle<float>(graduation.position - w / 2.0f, 0.0f, w, static_cast<float>(getHeight())),
                       justification, false);
        }
        g.setColour(graduationColour);
        for (const float p : m_subGraduations)
            g.fillRect(p, 0.0f, 1.0f, 2.0f);
        return;
    }

    const int w = static_cast<int>(static_cast<float>(getWidth()) / sr);
    const int distance = static_cast<int>(graduationLineDistance);
    const bool left = (justificationFlags & juce::Justification::left) != 0;
    const bool right = (justificationFlags & juce::Justification::right) != 0;
    const auto drawLine = [&](int x, float p, int n) {
        g.setColour(graduationColour);
        g.fillRect(static_cast<float>(x) * sr, p, static_cast<float>(n) * sr, 2.0f * sr);
    };
    const auto draw = [&](float p, bool isGraduation, float value) {
        const int n = static_cast<int>(isGraduation ? graduationLineWidth : subGraduationLineWidth);
        int textX = 0;
        int textWidth = w;
        if (left)
        {
            const int x = isGraduation ? 0 : static_cast<int>((graduationLineWidth - subGraduationLineWidth) * 0.5f);
            drawLine(x, p, n);
            textX = n + distance;
            textWidth = w - (n + distance);
        }
        else if (right)
        {
            int x = w - n;
            if (!isGraduation)
                x += static_cast<int>((graduationLineWidth - subGraduationLineWidth) * -0.5f);
            drawLine(x, p, n);
            textWidth = x - distance;
        }
        else
        {
            drawLine(0, p, n);
            drawLine(w - n, p, n);
        }
        if (!isGraduation || !drawText)
            return;
        const float fontHeight = font.getHeight();
        g.setColour(textColour);
        g.drawText(label(value),
                   juce::Rectangle<int>(
                       static_cast<int>(static_cast<float>(textX) * sr), static_cast<int>(p - fontHeight * 0.5f),
                       static_cast<int>(static_cast<float>(textWidth) * sr), static_cast<int>(fontHeight)),
                   justification, false);
    };
    for (const Graduation& graduation : m_graduations)
        draw(graduation.position, true, graduation.value);
    for (const float p : m_subGraduations)
        draw(p, false, 0.0f);
}

} // namespace Tarvel::JuceTarvelLib
