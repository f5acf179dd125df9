/*
 * Builds the status and decoration widgets that an XML description names, and enters one creator
 * per tag in the widget tag table. RegisterStatusWidgetCreators fills the table; each creator then
 * reads its node and the node's style through the builder's shared context and returns a raw
 * pointer that the caller takes over. The three bar widgets share a path through
 * CreateStatusWidget, which picks a plain widget or a StatusBarControlled wrapper according to
 * whether the node binds parameters. The other creators read their attributes themselves and have
 * one form each. Until a widget is returned it is either held by a unique_ptr or created as the
 * last step, so an exception on the way leaks nothing.
 */
#include "core/builder/StatusWidgetCreators.h"

#include <cfloat>
#include <cstdint>
#include <memory>

#include "core/binding/ParametersAttributes.h"
#include "core/builder/UIBuilder.h"
#include "core/builder/WidgetTagTable.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "XmlTools.h"
#include "core/graphics/TColour.h"
#include "math/ArithmeticExpression.h"
#include "core/widgets/ParamTooltipManager.h"
#include "core/widgets/status/Led.h"
#include "core/widgets/status/ParamLabel.h"
#include "core/widgets/status/Shadower.h"
#include "core/widgets/status/Spinner.h"
#include "core/widgets/status/StatusBarControlled.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;
using DeclarativeUI::UIBuilder;
using Node = rapidxml::xml_node<>;

namespace
{

// Creates T, or its bound variant when the node binds parameters. make(ids, timeToHide)
// builds the bound variant, makePlain() the plain one; configure runs on either.
template <class T, class MakePlain, class MakeBound, class Configure>
SmartComponent* CreateStatusWidget(UIBuilder& builder, const Node& node, const std::string& title, MakePlain makePlain,
                                   MakeBound makeBound, Configure configure)
{
    SShared& context = builder.GetContext();
    const Node* style = context.GetNodeStyle(&node);
    DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, title, context, "param");
    // The main parameter has to come first in the list, so it is put in front unless it is already
    // there. With paramId 7 and a list of 3, 4 the result is 7, 3, 4; with a list of 7, 3 nothing
    // changes. A paramId of -1 means no main parameter and adds nothing.
    std::vector<int32_t> ids = params.paramIds;
    if (params.paramId != -1 && (ids.empty() || ids.front() != params.paramId))
        ids.insert(ids.begin(), params.paramId);
    // No ids at all means nothing to follow: the plain widget is made, and neither the hide
    // attributes nor the tooltip registration apply to it.
    if (ids.empty())
    {
        std::unique_ptr<T> widget(makePlain());
        configure(*widget, style, context);
        return widget.release();
    }
    // These two attributes are read only for the bound variant. Without them the time to hide is
    // 1000 and the widget does not close on hiding.
    const int timeToHide = GetIntAttribute("time-to-hide", &node, style, 1000, context.doubleConstants, INT32_MAX);
    const bool closeOnHide = GetBoolAttributeOrDefault("close-on-hide", &node, style, false, context.doubleConstants);
    std::unique_ptr<StatusBarControlled<T>> widget(makeBound(context.parameterControllerGenerator, ids, timeToHide));
    // The hide behaviour is set before Bind, so it is already in place if binding brings a first
    // value. The shared attributes are applied after configure, on a widget that is otherwise
    // complete.
    widget->SetCloseOnHide(closeOnHide);
    widget->Bind(ids);
    configure(*widget, style, context);
    widget->DeclarativeUI::IViewControlled::InitFromXML(node, title, context, params, false);
    DeclarativeUI::RegisterParamTooltip(widget.get(), *widget, context.paramTooltipManager, params);
    return widget.release();
}

// Serves widgets whose constructor needs only the title. T is named explicitly by the callers,
// which lets a lambda without captures convert to the configure function pointer. The lambdas here
// capture by reference, which holds because CreateStatusWidget runs them before it returns.
template <class T>
SmartComponent* CreateSimple(UIBuilder& builder, const Node& node, const std::string& title,
                             void (*configure)(T&, const Node& node, const Node* style, SShared& context))
{
    return CreateStatusWidget<T>(
        builder, node, title, [&] { return new T(title); },
        [&](DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int32_t>& ids, int timeToHide) {
            return new StatusBarControlled<T>(generator, ids, timeToHide, title);
        },
        [&](T& widget, const Node* style, SShared& context) { configure(widget, node, style, context); });
}

// Turns an absent attribute into an empty string, so an optional text can go straight into
// constant expansion.
std::string ValueOrEmpty(const XmlAttribute* attribute)
{
    return attribute != nullptr ? std::string(ValueOf(*attribute)) : std::string();
}

// The label has a single form and takes its parameter id in the constructor, so it does not go
// through CreateStatusWidget. The unit is optional and becomes empty when absent, while both
// limits must be present.
SmartComponent* CreateParamLabel(UIBuilder& builder, const Node& node, const std::string& title)
{
    SShared& context = builder.GetContext();
    const Node* style = context.GetNodeStyle(&node);
    const DeclarativeUI::ParametersAttributes params =
        DeclarativeUI::GetParametersAttributes(node, title, context, "param");
    ParamLabelAttributes attributes;
    attributes.unit = context.ExpandConstants(ValueOrEmpty(GetAttribute("unit", &node, style)));
    // One loop reads both limits, so each gets the same check and the error message names the one
    // that is absent. The name also selects the field that receives the value.
    for (const char* name : {"min-val", "max-val"})
    {
        const XmlAttribute* attribute = GetAttribute(name, &node, style);
        if (attribute == nullptr)
            THROW_TARVEL_EXCEPTION(std::string("Attribute (") + name + ") required not defined");
        (std::string_view(name) == "min-val" ? attributes.minValue : attributes.maxValue) =
            ParamLabel::LeadingInt(ValueOf(*attribute));
    }
    // Here the list takes precedence over the single id, unlike in CreateStatusWidget: with
    // paramId 7 and a list of 3, 4 the label follows 3. With an empty list it follows paramId.
    const int32_t id = params.paramIds.empty() ? params.paramId : params.paramIds.front();
    auto label = std::make_unique<ParamLabel>(title, attributes, context.parameterControllerGenerator, id);
    DeclarativeUI::RegisterParamTooltip(label.get(), *label, context.paramTooltipManager, params);
    return label.release();
}

SmartComponent* CreateSpinner(UIBuilder& builder, const Node& node, const std::string& title)
{
    SShared& context = builder.GetContext();
    const Node* style = context.GetNodeStyle(&node);
    const XmlAttribute* spinning = GetAttribute("spinning", &node, style);
    // A spinner without the attribute spins; only an attribute that reads as false stops it.
    const bool on = spinning == nullptr || GetBoolAttribute(ValueOf(*spinning), title, "spinning");
    const XmlAttribute* period = GetAttribute("period", &node, style);
    if (period == nullptr)
        THROW_TARVEL_EXCEPTION("Attribute (period) required not defined");
    // The period is an arithmetic expression over the description's constants, not just a number.
    // It has no default, hence the check above.
    auto spinner =
        std::make_unique<Spinner>(title, ArithmeticExpression::Evaluate(ValueOf(*period), context.doubleConstants));
    spinner->SetSpinning(on);
    return spinner.release();
}

// Each attribute is optional, so a bare node gives a radius of 4, an offset of 2 by 2, an alpha of
// 0.4 and no clipping. The toggle mode is not a constructor argument and is set afterwards, to 1
// by default.
SmartComponent* CreateShadower(UIBuilder& builder, const Node& node, const std::string& title)
{
    SShared& context = builder.GetContext();
    const Node* style = context.GetNodeStyle(&node);
    const auto& constants = context.doubleConstants;
    const float radius = GetFloatAttribute("radius", &node, style, 4.0f, constants, FLT_MAX);
    const float offsetX = GetFloatAttribute("off-x", &node, style, 2.0f, constants, FLT_MAX);
    const float offsetY = GetFloatAttribute("off-y", &node, style, 2.0f, constants, FLT_MAX);
    const float alpha = GetFloatAttribute("alpha", &node, style, 0.4f, constants, FLT_MAX);
    const bool clipShadow = GetBoolAttributeOrDefault("clip-shadow", &node, style, false, constants);
    auto shadower = std::make_unique<Shadower>(title, juce::Point<float>(offsetX, offsetY), radius, alpha, clipShadow);
    shadower->SetToggleMode(GetIntAttribute("toggle-mode", &node, style, 1, constants, INT32_MAX));
    return shadower.release();
}

SmartComponent* CreateGlower(UIBuilder& builder, const Node& node, const std::string& title)
{
    SShared& context = builder.GetContext();
    const Node* style = context.GetNodeStyle(&node);
    // Both attributes are read before the glower is allocated, so an exception from either read
    // leaves nothing to free.
    const float thickness =
        GetRequiredFloatAttribute("glow-thickness", &node, style, context.doubleConstants, {}, FLT_MAX);
    const juce::Colour colour = TColour::GetRequiredColourAttribute("glow-color", &node, style, context, {});
    return new Glower(title, thickness, colour);
}

} // namespace

// The UIBuilder constructor calls this for every builder, so it has to bear being run repeatedly
// in one process.
void RegisterStatusWidgetCreators()
{
    DeclarativeUI::RegisterWidgetCreator("param-label", CreateParamLabel);
    DeclarativeUI::RegisterWidgetCreator("spinner", CreateSpinner);
    DeclarativeUI::RegisterWidgetCreator("shadower", CreateShadower);
    DeclarativeUI::RegisterWidgetCreator("glower", CreateGlower);
    DeclarativeUI::RegisterWidgetCreator("led", [](UIBuilder& builder, const Node& node, const std::string& title) {
        return static_cast<SmartComponent*>(Led::Create(node, title, builder.GetContext()).release());
    });
    DeclarativeUI::RegisterWidgetCreator(
        "statusbar", [](UIBuilder& builder, const Node& node, const std::string& title) {
            // A status bar has no attributes of its own to apply, hence the empty configure step.
            return CreateSimple<StatusBar>(builder, node, title, [](StatusBar&, const Node&, const Node*, SShared&) {});
        });
    DeclarativeUI::RegisterWidgetCreator("progressbar", [](UIBuilder& builder, const Node& node,
                                                           const std::string& title) {
        // The same configure step runs for the plain and the bound bar, so both attributes work
        // with or without a parameter.
        return CreateSimple<ProgressBar>(
            builder, node, title, [](ProgressBar& bar, const Node& n, const Node* style, SShared& context) {
                bar.SetFullHide(GetBoolAttributeOrDefault("full-hide", &n, style, false, context.doubleConstants));
                bar.SetConcatenatePercentAndStatus(GetBoolAttributeOrDefault("concatenate-percent-and-status", &n,
                                                                             style, false, context.doubleConstants));
            });
    });
    DeclarativeUI::RegisterWidgetCreator("circularstatusbar", [](UIBuilder& builder, const Node& node,
                                                                 const std::string& title) {
        SShared& context = builder.GetContext();
        const Node* style = context.GetNodeStyle(&node);
        // Radius and thickness are constructor arguments of both variants, which CreateSimple
        // cannot pass on. They are therefore read first and captured by the two makers.
        const float radius = GetRequiredFloatAttribute("radius", &node, style, context.doubleConstants, title, FLT_MAX);
        const float thickness =
            GetRequiredFloatAttribute("thickness", &node, style, context.doubleConstants, title, FLT_MAX);
        return CreateStatusWidget<CircularStatusBar>(
            builder, node, title, [&] { return new CircularStatusBar(title, radius, thickness); },
            [&](DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int32_t>& ids,
                int timeToHide) {
                return new StatusBarControlled<CircularStatusBar>(generator, ids, timeToHide, title, radius, thickness);
            },
            [](CircularStatusBar&, const Node*, SShared&) {});
    });
}

} // namespace Tarvel::JuceTarvelLib
