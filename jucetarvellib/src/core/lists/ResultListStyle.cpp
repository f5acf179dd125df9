// The result-list style reader.
#include "core/lists/ResultListStyle.h"

#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/graphics/TColour.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SShared;

namespace
{

constexpr float kMaxFloat = 3.402823466e+38f;

// Shared by every InitFromXML overload. It assigns every field of the style, so nothing of the
// previous contents survives a complete read. The reads run in order, and the first missing
// required attribute ends them with an exception.
void ResultListStyleRead(ResultListStyle& style, const rapidxml::xml_node<>& node, const SShared& context)
{
    using namespace DeclarativeUI;
    const rapidxml::xml_node<>* styleNode = context.GetNodeStyle(&node);
    const auto colour = [&](std::string_view name) {
        return TColour::GetRequiredColourAttribute(name, &node, styleNode, context, {});
    };
    const auto requiredFloat = [&](std::string_view name) {
        return GetRequiredFloatAttribute(name, &node, styleNode, context.doubleConstants, {}, kMaxFloat);
    };
    // Only a missing attribute gives the fallback: one that is present but empty yields an empty
    // string. Constants are expanded in the attribute's text, while the fallback is returned as it
    // stands.
    const auto optionalText = [&](std::string_view name, const std::string& fallback) {
        const rapidxml::xml_attribute<>* attribute = GetAttribute(name, &node, styleNode);
        return attribute != nullptr ? context.ExpandConstants(std::string(ValueOf(*attribute))) : fallback;
    };

    style.titleColour = colour("title-color");
    style.headerColour = colour("header-color");
    style.barColour = colour("bar-color");
    style.backgroundHoverColour = colour("bg-hover-color");
    style.backgroundActiveColour = colour("bg-active-color");
    style.textHoverColour = colour("text-hover-color");
    style.textActiveColour = colour("text-active-color");
    style.secondaryTextColour = colour("text-color-grey");
    style.fontName = context.GetRequiredStringAttribute("font", &node, styleNode, {});
    // The text font must already be read here, because a missing font-title takes it over. With
    // font "A" and no font-title, both names are "A".
    style.titleFontName = optionalText("font-title", style.fontName);
    style.titleFontSize = requiredFloat("fontsize-title");
    style.fontSize = requiredFloat("fontsize");
    style.scrollBarWidth = requiredFloat("scrollbar-width");
    style.rowHeight = requiredFloat("row-height");
    style.sideMargin = GetFloatAttribute("padding-x", &node, styleNode, 0.0f, context.doubleConstants, kMaxFloat);
    style.nonClickableIcon = optionalText("non-clickable-icon", {});
    style.displayTitle = GetBoolAttributeOrDefault("display-title", &node, styleNode, true, context.doubleConstants);
}

} // namespace

ResultListStyle ResultListStyle::InitFromXML(const rapidxml::xml_node<>& node, const std::string&,
                                             const SShared& context)
{
    ResultListStyle style;
    ResultListStyleRead(style, node, context);
    return style;
}

ResultListStyle ResultListStyle::InitFromXML(const rapidxml::xml_node<>& node, const SShared& context)
{
    ResultListStyle style;
    ResultListStyleRead(style, node, context);
    return style;
}

// Overwrites the caller's style in place. When a required attribute is missing, the fields read
// before it keep their new values, whereas the forms that return a style hand back nothing.
void ResultListStyle::InitFromXML(ResultListStyle& style, const SShared& context, const std::string&,
                                  const rapidxml::xml_node<>& node)
{
    ResultListStyleRead(style, node, context);
}

ResultListStyle ResultListStyle::InitFromXML(const rapidxml::xml_node<>& node)
{
    // The default-constructed context only has to live through the read, since the style keeps no
    // reference to it.
    const SShared context;
    ResultListStyle style;
    ResultListStyleRead(style, node, context);
    return style;
}

} // namespace Tarvel::JuceTarvelLib
