/*
 * Builds the shadow effects of a component from numbered attributes and draws them around or
 * inside its shape. CreateComponentFXStack reads each type name, hands the matching class a prefix
 * for its own attributes, and then sets caching and the on state in the same way for all of them.
 * Each effect keeps its ShadowEffect settings and asks the component for shape, scale and corners
 * when it draws, so the component has to outlive the effect. DrawShadow is the common drawing path
 * and chooses between a quick approximation and the exact path.
 */
#include "core/component/ComponentFXStack.h"

#include <algorithm>
#include <cmath>

#include "CException.h"
#include "CLog.h"
#include "XmlTools.h"
#include "core/component/SmartComponent.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

using Node = rapidxml::xml_node<>;

// The default applies only when neither the node nor its style has the attribute.
bool BoolOrDefault(const std::string& name, const Node& node, const Node* style, bool defaultValue,
                   const BasicShared& context)
{
    const XmlAttribute* attribute = GetAttribute(name, &node, style);
    return attribute == nullptr ? defaultValue : ReadNodeAttribute(attribute, NameOf(node), context.doubleConstants);
}

// A fresh shadow as the effects start from: on, opaque black, no blur, no offset.
ShadowEffect DefaultShadow(bool inner)
{
    ShadowEffect shadow;
    shadow.enabled = true;
    shadow.colour = juce::Colour(0xFF000000u);
    shadow.inner = inner;
    return shadow;
}

// Draws one shadow for a shape, without a blur for (rounded) rectangles when allowed.
void DrawShadow(juce::Graphics& g, const ShadowEffect& shadow, const DrawableShape& shape,
                const DeclarativeUI::SmartComponent& component, bool allowApproximation)
{
    // The scale is read at each drawing, so a change of render scale needs no new effect.
    const float scale = component.GetRenderScale();
    if (allowApproximation && shape.kind == DrawableShape::Rectangle)
    {
        shadow.DrawForRectangle(g, shape.bounds, scale);
        return;
    }
    if (allowApproximation && shape.kind == DrawableShape::Ellipse)
    {
        shadow.DrawForEllipse(g, shape.bounds, scale);
        return;
    }
    // A path is treated as a rounded rectangle only when all the corners are rounded: its bounds
    // and one corner size then describe it. With only some corners rounded this would put the
    // shadow round the wrong outline, so such a path is drawn exactly.
    if (allowApproximation && shape.kind == DrawableShape::Path && component.GetRoundedCorners() == SideAll)
    {
        shadow.DrawForRoundedRectangle(g, shape.path.getBounds(), component.GetRoundedCornersSize(), scale);
        return;
    }
    // The exact way takes any kind of shape by first turning it into a path. Rectangles and
    // ellipses come here only when approximation is not allowed.
    juce::Path path;
    if (shape.kind == DrawableShape::Path)
        path = shape.path;
    else if (shape.kind == DrawableShape::Ellipse)
        path.addEllipse(shape.bounds);
    else
        path.addRectangle(shape.bounds);
    shadow.DrawForPath(g, path, scale);
}

// Copies settings between two effects of the same class; for another class it logs an error,
// returns false and leaves the target as it was. Callers name the Effect type explicitly, because
// a lambda converts to the function pointer but the type cannot be deduced from it.
template <class Effect>
bool CopyInto(const Effect& source, IComponentFX& target, const char* className, void (*copy)(const Effect&, Effect&))
{
    if (auto* same = dynamic_cast<Effect*>(&target))
    {
        copy(source, *same);
        return true;
    }
    TLOG("gui", CLog::Error,
         TARVEL_SOURCE_FILE_NAME << ":" << __LINE__ << " [CopyToImpl] Trying to copy an " << className
                                 << " into a component FX that is not a " << className << ".");
    return false;
}

// The placement is a constructor argument of the effect, so this one attribute is read before the
// effect exists. Without it the shadow is drawn after the drawables and not over the children.
int32_t InnerPlacement(const std::string& name, const Node& node, const Node* style, const BasicShared& context)
{
    return BoolOrDefault(name, node, style, false, context) ? IComponentFX::OverChildren : IComponentFX::AfterDrawables;
}

} // namespace

// Numbers start at 1 and the first one missing ends the list: with fx1 and fx3 but no fx2, only
// fx1 is made. An unknown type throws, so a misspelt name is not skipped silently.
std::optional<ComponentFXStack> CreateComponentFXStack(DeclarativeUI::SmartComponent& component, const Node& node,
                                                       const Node* style, const BasicShared& context)
{
    ComponentFXStack stack;
    for (int n = 1;; ++n)
    {
        const std::string number = std::to_string(n);
        const XmlAttribute* typeAttribute = GetAttribute("fx" + number, &node, style);
        if (typeAttribute == nullptr || ValueOf(*typeAttribute).empty())
            break;
        const std::string type = context.ExpandConstants(std::string(ValueOf(*typeAttribute)));
        // A type made of constants may expand to nothing, which ends the list just as a missing
        // attribute does.
        if (type.empty())
            break;
        // For the second effect the prefix is "fx2-", so its cache switch is read from
        // "fx2-use-cache".
        const std::string prefix = "fx" + number + "-";
        std::unique_ptr<IComponentFX> effect;
        if (type == "drop-shadow")
            effect = ComponentDropShadow::Create(component, prefix, node, style, context);
        else if (type == "inner-shadow")
            effect = ComponentInnerShadow::Create(component, prefix, node, style, context);
        else if (type == "dual-inner-shadow")
            effect = ComponentDualInnerShadow::Create(component, prefix, node, style, context);
        else
            THROW_TARVEL_EXCEPTION("[ComponentFXStack] Unknown fx type : " + type);
        if (effect == nullptr)
            THROW_TARVEL_EXCEPTION("[ComponentFXStack] Error when creating fx : " + type);

        effect->SetUseCache(BoolOrDefault(prefix + "use-cache", node, style, true, context));
        effect->ResetCache();
        const bool on = BoolOrDefault(prefix + "on", node, style, true, context);
        if (on)
            effect->ResetCache();
        // An effect that is off still joins the stack, so positions follow the numbers: fx3 is at
        // index 2 even when fx2 is off.
        effect->SetEnabled(on);
        stack.push_back(std::move(effect));
    }
    // A component without effects gets no stack at all, so callers test the optional and do not
    // meet an empty stack from here.
    if (stack.empty())
        return std::nullopt;
    return stack;
}

// ---- Drop shadow ---------------------------------------------------------------------------------

ComponentDropShadow::ComponentDropShadow(DeclarativeUI::SmartComponent& component)
    : IComponentFX(component, BehindDrawables)
    , shadow(DefaultShadow(false))
{
}

std::unique_ptr<IComponentFX> ComponentDropShadow::Create(DeclarativeUI::SmartComponent& component,
                                                          const std::string& prefix, const Node& node,
                                                          const Node* style, const BasicShared& context)
{
    auto effect = std::make_unique<ComponentDropShadow>(component);
    // The prefix goes along so that several shadows on one node each read their own attributes.
    effect->shadow.InitDropShadowFromXML(node, style, context, prefix);
    effect->shadow.enabled = true; // the "drop-shadow" switch is read but the effect is the shadow
    effect->allowApproximation = BoolOrDefault(prefix + "drop-shadow-allow-approximation", node, style, true, context);
    return effect;
}

// The area the shadow can cover: the component's bounds moved by the offset and widened by the
// radius on each side. With scale 2, radius 5 and a pixel offset of (0, 4), r is 10, provided the
// limit allows it, and bounds of 100, 50, 80, 40 become 90, 44, 100, 60.
juce::Rectangle<int> ComponentDropShadow::GetEffectBounds() const
{
    const float s = m_component.GetRenderScale();
    // Bounded before the conversion, as for the shadow's own drawing: a radius read up to the
    // largest float would overflow an int.
    const double scaled = std::clamp(static_cast<double>(s) * static_cast<double>(shadow.radius),
                                     -static_cast<double>(ShadowEffect::kMaxPixelRadius),
                                     static_cast<double>(ShadowEffect::kMaxPixelRadius));
    // A NaN passes through std::clamp unchanged, and converting it to int is undefined, so it is
    // caught here and counts as no radius.
    const int r = std::isnan(scaled) ? 0 : static_cast<int>(std::round(scaled));
    const juce::Point<int> offset = shadow.PixelOffset(s);
    const juce::Rectangle<int> b = m_component.getBounds();
    // A negative radius shrinks the area, and the size stops at zero: a width of 10 with r at -8
    // would otherwise be -6.
    return {b.getX() + offset.x - r, b.getY() + offset.y - r, std::max(0, b.getWidth() + 2 * r),
            std::max(0, b.getHeight() + 2 * r)};
}

void ComponentDropShadow::Draw(juce::Graphics& g) const
{
    DrawShadow(g, shadow, m_component.GetShapePath(), m_component, allowApproximation);
}

// Only the shadow settings and the approximation switch are copied here; the target stays bound to
// its own component.
bool ComponentDropShadow::CopyToImpl(IComponentFX& other) const
{
    return CopyInto<ComponentDropShadow>(*this, other, "ComponentDropShadow",
                                         [](const ComponentDropShadow& from, ComponentDropShadow& to) {
                                             to.shadow = from.shadow;
                                             to.allowApproximation = from.allowApproximation;
                                         });
}

// ---- Inner shadow --------------------------------------------------------------------------------

ComponentInnerShadow::ComponentInnerShadow(DeclarativeUI::SmartComponent& component, int32_t placement)
    : IComponentFX(component, placement)
    , shadow(DefaultShadow(true))
{
}

std::unique_ptr<IComponentFX> ComponentInnerShadow::Create(DeclarativeUI::SmartComponent& component,
                                                           const std::string& prefix, const Node& node,
                                                           const Node* style, const BasicShared& context)
{
    auto effect = std::make_unique<ComponentInnerShadow>(
        component, InnerPlacement(prefix + "inner-shadow-over-children", node, style, context));
    effect->shadow.InitInnerShadowFromXML(node, style, context, prefix);
    // Reading the attributes may have changed the switch; as for the drop shadow, turning this
    // effect on or off is left to the "on" attribute.
    effect->shadow.enabled = true;
    effect->allowApproximation = BoolOrDefault(prefix + "inner-shadow-allow-approximation", node, style, true, context);
    return effect;
}

// The shadow falls inside the shape, so the effect needs no room beyond the component, unlike a
// drop shadow.
juce::Rectangle<int> ComponentInnerShadow::GetEffectBounds() const
{
    return m_component.getBounds();
}

void ComponentInnerShadow::Draw(juce::Graphics& g) const
{
    // Uses the component's inner shape, where the drop shadow uses its outer one.
    DrawShadow(g, shadow, m_component.GetInnerShape(), m_component, allowApproximation);
}

bool ComponentInnerShadow::CopyToImpl(IComponentFX& other) const
{
    return CopyInto<ComponentInnerShadow>(*this, other, "ComponentInnerShadow",
                                          [](const ComponentInnerShadow& from, ComponentInnerShadow& to) {
                                              to.shadow = from.shadow;
                                              to.allowApproximation = from.allowApproximation;
                                          });
}

// ---- Dual inner shadow ---------------------------------------------------------------------------

ComponentDualInnerShadow::ComponentDualInnerShadow(DeclarativeUI::SmartComponent& component, int32_t placement)
    : IComponentFX(component, placement)
    , rimShadow(DefaultShadow(false))
    , innerShadow(DefaultShadow(true))
{
}

// One set of attributes, read under a prefix such as "fx1-dual-", feeds both shadows, so they
// share colour, radius and offset.
std::unique_ptr<IComponentFX> ComponentDualInnerShadow::Create(DeclarativeUI::SmartComponent& component,
                                                               const std::string& prefix, const Node& node,
                                                               const Node* style, const BasicShared& context)
{
    auto effect = std::make_unique<ComponentDualInnerShadow>(
        component, InnerPlacement(prefix + "dual-inner-shadow-over-children", node, style, context));
    ShadowEffect settings = DefaultShadow(true);
    settings.InitInnerShadowFromXML(node, style, context, prefix + "dual-");
    effect->innerShadow = settings;
    effect->rimShadow = settings;
    effect->rimShadow.enabled = true;
    // The rim is the same shadow cast outward instead of inward, which is what makes the two
    // differ.
    effect->rimShadow.inner = false;
    effect->allowApproximation =
        BoolOrDefault(prefix + "dual-inner-shadow-allow-approximation", node, style, true, context);
    return effect;
}

juce::Rectangle<int> ComponentDualInnerShadow::GetEffectBounds() const
{
    return m_component.getBounds();
}

// The order matters where the two overlap: the rim is painted last and lies on top. The inward
// shadow follows the component's shape and the rim its inner shape.
void ComponentDualInnerShadow::Draw(juce::Graphics& g) const
{
    DrawShadow(g, innerShadow, m_component.GetShapePath(), m_component, allowApproximation);
    DrawShadow(g, rimShadow, m_component.GetInnerShape(), m_component, allowApproximation);
}

// Both shadows are copied, since after creation each has its own settings and may no longer match
// the other.
bool ComponentDualInnerShadow::CopyToImpl(IComponentFX& other) const
{
    return CopyInto<ComponentDualInnerShadow>(*this, other, "ComponentDualInnerShadow",
                                              [](const ComponentDualInnerShadow& from, ComponentDualInnerShadow& to) {
                                                  to.rimShadow = from.rimShadow;
                                                  to.innerShadow = from.innerShadow;
                                                  to.allowApproximation = from.allowApproximation;
                                              });
}

} // namespace Tarvel::JuceTarvelLib
