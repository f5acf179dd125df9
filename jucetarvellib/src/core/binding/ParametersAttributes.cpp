/*
 * Reads from a node which parameters a component uses and how their tooltips behave. Ids and names
 * gather in two parallel lists, first from an index range and then from child nodes, with the
 * style's children before the node's own so that the node can override them. Each parameter name
 * goes through ResolveParamId, which asks the context's resolver and may fall back to a number in
 * the text. The context is not just read: a range writes constants into it, and these stay set
 * afterwards.
 */
#include "core/binding/ParametersAttributes.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <limits>

#include "CException.h"
#include "core/binding/IViewControlled.h"
#include "language/description/UIBuilderUtils.h"
#include "language/description/LeadingInteger.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "XmlTools.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

namespace
{
// Leading digits, none meaning 0.
int64_t LeadingIntegerOrZero(std::string_view text)
{
    return LeadingInteger(text).value_or(0);
}

// Limits instead of wrapping: 3000000000 becomes 2147483647.
int32_t ClampToInt32(int64_t value)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Only a missing attribute throws. Text without leading digits reads as 0, and constants in the
// text are not expanded.
int32_t RequiredIndexAttribute(const XmlNode& node, std::string_view name)
{
    const XmlAttribute* attribute = FindAttribute(node, name);
    if (attribute == nullptr)
        ThrowRequiredAttribute(name, {}, TARVEL_SOURCE_FILE_NAME, __LINE__);
    return ClampToInt32(LeadingIntegerOrZero(ValueOf(*attribute)));
}

// Reads the same attribute once per index, with PARAM_IDX changed each time, so that its text can
// expand to a different name. A range of 1 to 3 appends three ids and three names, and PARAM_IDX
// is left at "3".
void ReadMultiParamRange(const XmlNode& node, const XmlAttribute& multiParam, const std::string& componentName,
                         SShared& context, ParametersAttributes& attributes)
{
    const int32_t first = RequiredIndexAttribute(node, "param-idx-min");
    context.doubleConstants.insert_or_assign("PARAM_MIN", static_cast<double>(first));
    const int32_t last = RequiredIndexAttribute(node, "param-idx-max");
    context.doubleConstants.insert_or_assign("PARAM_MAX", static_cast<double>(last));
    // The loop overwrites this constant and does not create it, so it must exist beforehand.
    const auto index = context.stringConstants.find("PARAM_IDX");
    if (index == context.stringConstants.end())
        THROW_TARVEL_EXCEPTION(std::string("PARAM_IDX") + " need to be defined as string when using multi-param");

    // The subtraction is done in 64 bits because the full int32 range holds 4294967296 indices,
    // too many for 32. A reversed range counts as 0 and the loop does not run.
    const int64_t count = first > last ? 0 : static_cast<int64_t>(last) - first + 1;
    // Checked before the reserves, so an oversized range is refused before memory is requested for
    // it.
    if (count > kMaxMultiParamIndices)
        THROW_TARVEL_EXCEPTION("Component " + componentName + " : multi-param range " + std::to_string(first) + ".." +
                               std::to_string(last) + " names " + std::to_string(count) + " parameters, more than " +
                               std::to_string(kMaxMultiParamIndices));
    attributes.paramIds.reserve(attributes.paramIds.size() + static_cast<size_t>(count));
    attributes.paramNames.reserve(attributes.paramNames.size() + static_cast<size_t>(count));
    // The 64-bit counter can pass a last index of 2147483647; a 32-bit one would overflow there.
    for (int64_t i = first; i <= last; ++i)
    {
        index->second = std::to_string(i);
        ParamReference reference = GetParamIdFromAttribute(node, componentName, &multiParam, context);
        attributes.paramIds.push_back(reference.paramId);
        attributes.paramNames.push_back(std::move(reference.paramName));
    }
}

// These attributes may come from the node or its style, and an absent one leaves the record's
// default.
void ReadTooltipAttributes(const XmlNode& node, const std::string& componentName, SShared& context,
                           ParametersAttributes& attributes)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    if (const XmlAttribute* show = GetAttribute("param-tooltip", &node, style))
        attributes.showTooltip =
            LeadingIntegerOrZero(context.BasicShared::ExpandConstants(std::string(ValueOf(*show)))) > 0;
    if (const XmlAttribute* popup = GetAttribute("param-tooltip-popup", &node, style))
    {
        if (popup->value_size() == 0)
            THROW_TARVEL_EXCEPTION("Attribute empty for node " + componentName);
        attributes.tooltipPopupMode =
            ReadNodeAttribute(popup, componentName, context.doubleConstants) ? TooltipPopupOn : TooltipPopupOff;
    }
    if (const XmlAttribute* description = GetAttribute("param-tooltip-desc", &node, style))
        attributes.showTooltipDescription = ReadNodeAttribute(description, componentName, context.doubleConstants);
}

// Runs over one holder, either a style or the node itself. styleTitles is the number of names
// present before the node's own children, so lower positions may be overridden and higher ones may
// not.
void WalkMultipleParams(const XmlNode* holder, bool ownChildren, size_t styleTitles, const std::string& componentName,
                        SShared& context, std::vector<int32_t>& paramIds, std::vector<std::string>& paramNames)
{
    UIBuilderUtils::ForEachChildNode(holder, context, [&](const XmlNode& child) {
        const std::string_view tag = NameOf(child);
        if (tag == "multiple_params")
        {
            // Suppose the style gave A and B, so styleTitles is 2. A node child titled A returns
            // position 0 and is accepted; a second child titled C returns 2 and throws. While the
            // style is walked, a repeated title simply replaces the id.
            const std::optional<size_t> overridden =
                ReadMultipleParamsNode(child, componentName, context, paramIds, paramNames);
            // A node may override a title of its style, not one it gave itself.
            if (ownChildren && overridden && *overridden >= styleTitles)
                THROW_TARVEL_EXCEPTION("Component " + componentName +
                                       " : There are multiple_params nodes sharing the same title, this seems to "
                                       "be a typo.");
        }
        else if (tag == "params")
        {
            // A nested holder is collected in full, its own style first, into the same two lists.
            CollectMultipleParams(child, componentName, context, paramIds, paramNames);
        }
    });
}
} // namespace

// The strings and lists of the source end up empty, while its plain values are copied and remain.
// Moving an object onto itself keeps its contents, since exchange takes the old value out before
// it is assigned back.
void ParametersAttributes::MoveFrom(ParametersAttributes& other) noexcept
{
    paramName = std::exchange(other.paramName, {});
    paramId = other.paramId;
    isInternal = other.isInternal;
    paramIds = std::exchange(other.paramIds, {});
    paramNames = std::exchange(other.paramNames, {});
    showTooltip = other.showTooltip;
    tooltipPopupMode = other.tooltipPopupMode;
    showTooltipDescription = other.showTooltipDescription;
    controllerGenerator = other.controllerGenerator;
}

// The resolver has the first word. If it answers -1, a strict context throws; otherwise a leading
// number in the name serves as the id, so "42" gives 42. No number, or one outside int32, gives
// -1, which callers store like any other id.
int32_t ResolveParamId(const std::string& componentName, SShared& context, const std::string& paramName,
                       bool& isInternal)
{
    // An absent resolver throws std::bad_function_call here.
    const int32_t id = context.parameterIdResolver(componentName, paramName, isInternal);
    if (id != -1)
        return id;
    if (context.strict)
        THROW_TARVEL_EXCEPTION("Param id not found " + paramName);
    const std::optional<int64_t> number = LeadingInteger(paramName);
    if (!number || *number < std::numeric_limits<int32_t>::min() || *number > std::numeric_limits<int32_t>::max())
        return -1;
    return static_cast<int32_t>(*number);
}

ParamReference GetParamIdFromAttribute(const XmlNode& node, const std::string& componentName,
                                       const XmlAttribute* attribute, SShared& context)
{
    if (attribute == nullptr)
        THROW_TARVEL_EXCEPTION("No parameter attribute for node " + componentName);
    ParamReference reference;
    reference.paramName = context.BasicShared::ExpandConstants(std::string(ValueOf(*attribute)));
    // The flag is read before resolving because the resolver receives it.
    if (const XmlAttribute* internal = FindAttribute(node, "internal"))
        reference.isInternal = LeadingIntegerOrZero(ValueOf(*internal)) > 0;
    reference.paramId = ResolveParamId(componentName, context, reference.paramName, reference.isInternal);
    return reference;
}

// Returns the position of a title that was already present and now has a new id. An added entry,
// titled or not, returns nullopt.
std::optional<size_t> ReadMultipleParamsNode(const XmlNode& node, const std::string& componentName, SShared& context,
                                             std::vector<int32_t>& paramIds, std::vector<std::string>& paramNames)
{
    const std::string param = context.GetRequiredStringAttribute("param", &node, nullptr, {});
    bool internal = false;
    const int32_t id = ResolveParamId(componentName, context, param, internal);
    const XmlAttribute* titleAttribute = FindAttribute(node, "title");
    if (titleAttribute == nullptr)
    {
        // Only the id list grows here, so from now on the two lists differ in length.
        paramIds.push_back(id);
        return std::nullopt;
    }
    std::string title = context.BasicShared::ExpandConstants(std::string(ValueOf(*titleAttribute)));
    // A name belongs to the id at the same index. After one untitled entry there is 1 id and 0
    // names, and a new title would land at index 0 beside the wrong id. Titled entries followed by
    // untitled ones are accepted, as the earlier pairs still line up.
    if (paramNames.size() != paramIds.size())
        THROW_TARVEL_EXCEPTION("Component " + componentName +
                               " : You cannot add multiple_params with a title after multiple_params without title.");
    const auto existing = std::find(paramNames.begin(), paramNames.end(), title);
    if (existing != paramNames.end())
    {
        const auto position = static_cast<size_t>(existing - paramNames.begin());
        // The id is replaced in place, so an override keeps the order in which the titles first
        // appeared.
        paramIds[position] = id;
        return position;
    }
    paramNames.push_back(std::move(title));
    paramIds.push_back(id);
    return std::nullopt;
}

void CollectMultipleParams(const XmlNode& node, const std::string& componentName, SShared& context,
                           std::vector<int32_t>& paramIds, std::vector<std::string>& paramNames)
{
    if (const XmlNode* style = context.GetNodeStyle(&node))
        WalkMultipleParams(style, false, 0, componentName, context, paramIds, paramNames);
    // Taken after the style walk, so it also counts names that were in the list before this call.
    const size_t styleTitles = paramNames.size();
    WalkMultipleParams(&node, true, styleTitles, componentName, context, paramIds, paramNames);
}

ParametersAttributes GetParametersAttributes(const XmlNode& node, const std::string& componentName, SShared& context,
                                             const std::string& mainAttribute)
{
    ParametersAttributes attributes;
    attributes.controllerGenerator = context.parameterControllerGenerator;
    if (const XmlAttribute* multiParam = FindAttribute(node, "multi-param"))
        ReadMultiParamRange(node, *multiParam, componentName, context, attributes);
    // Names from the range are already in the list, so a title equal to one of them replaces that
    // id and adds no entry.
    CollectMultipleParams(node, componentName, context, attributes.paramIds, attributes.paramNames);
    if (const XmlAttribute* main = FindAttribute(node, mainAttribute))
    {
        // The main parameter fills only the single fields and is not added to paramIds.
        ParamReference reference = GetParamIdFromAttribute(node, componentName, main, context);
        attributes.paramName = std::move(reference.paramName);
        attributes.paramId = reference.paramId;
        attributes.isInternal = reference.isInternal;
    }
    else if (!attributes.paramIds.empty())
    {
        // Without a main attribute the first id stands in for it; paramName stays empty.
        attributes.paramId = attributes.paramIds.front();
    }
    ReadTooltipAttributes(node, componentName, context, attributes);
    return attributes;
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
