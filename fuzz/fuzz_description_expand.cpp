// Expands an arbitrary XML document as the interface builder walks component children: every
// plain element has a few attributes read and its own children expanded in turn. Elements
// "define" of the root become templates (attribute name -> parameter type, optionally
// "type:default"), a "predefined-styles" child of the root is read as styles.
// Malformed input must fail with the library's exceptions and leave the context as it was:
// no constant of a loop, "with" or template may survive, no guard may stay set.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "CException.h"
#include "language/description/PredefinedStyles.h"
#include "language/description/SShared.h"
#include "language/description/UIBuilderUtils.h"
#include "language/description/XMLUtils.h"
#include "XmlTools.h"
#include "core/graphics/TColour.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;
using UIBuilderUtils::ExpandFlags;

// Only the names are collected, so a constant whose value changed still counts as the same one.
std::set<std::string> Keys(const StringConstantMap& map)
{
    std::set<std::string> keys;
    for (const auto& entry : map)
        keys.insert(entry.first);
    return keys;
}

std::set<std::string> Keys(const DoubleConstantMap& map)
{
    std::set<std::string> keys;
    for (const auto& entry : map)
        keys.insert(entry.first);
    return keys;
}

// Matches by prefix, so a type followed by a default is recognised as well: "color:accent" is a
// Color. Any other text, the empty one included, is taken as Double.
TemplateParameter::Type TypeOf(std::string_view text)
{
    if (text.starts_with("string"))
        return TemplateParameter::Type::String;
    if (text.starts_with("color"))
        return TemplateParameter::Type::Color;
    if (text.starts_with("index"))
        return TemplateParameter::Type::Index;
    return TemplateParameter::Type::Double;
}

// Looks at direct children of the root only; a "define" without an "id" is skipped. Each
// definition is given pointers into the parsed tree, so the document has to outlive the context;
// the caller ensures this by declaring the document first.
void RegisterTemplates(const XmlNode& root, SShared& context)
{
    for (const XmlNode* child = root.first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element || NameOf(*child) != "define")
            continue;
        const XmlAttribute* id = FindAttribute(*child, "id");
        if (id == nullptr)
            continue;
        std::vector<TemplateParameter> parameters;
        for (const XmlAttribute* a = child->first_attribute(); a != nullptr; a = a->next_attribute())
        {
            if (NameOf(*a) == "id")
                continue;
            const std::string_view value = ValueOf(*a);
            // Only the first colon separates the type from the default: "index:3" gives "3" and
            // "string:a:b" gives "a:b". Without a colon the default is empty, the same as for
            // "string:".
            const size_t colon = value.find(':');
            std::string defaultText =
                colon == std::string_view::npos ? std::string() : std::string(value.substr(colon + 1));
            parameters.push_back({std::string(NameOf(*a)), std::move(defaultText), TypeOf(value)});
        }
        context.componentTemplates.emplace(std::string(ValueOf(*id)),
                                           ComponentTemplateDefinition(child, &root, std::move(parameters)));
    }
}

// Runs one reader of each kind on the node and drops the results: what counts is which exceptions
// come out and what state is left in the context. The first reader that throws ends the whole
// expansion, since nothing is caught here.
void ReadAttributes(const XmlNode& node, SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    if (const XmlAttribute* text = GetAttribute("v", &node, style))
        context.ExpandKnownConstants(std::string(ValueOf(*text)));
    GetIntAttribute("n", &node, style, 0, context.doubleConstants, std::numeric_limits<int32_t>::max());
    GetUInt64Attribute("u", &node, style, 0, context.doubleConstants, 1000);
    GetFloatAttribute("f", &node, style, 0.0f, context.doubleConstants, 1.0f);
    GetBoolAttributeOrDefault("b", &node, style, false, context.doubleConstants);
    TColour::GetColourAttributeOrDefault("col", &node, style, UnsetColour, context);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<ParsedXmlDocument> document;
    try
    {
        document = ParseXmlString(std::string(reinterpret_cast<const char*>(data), size), false);
    }
    catch (const Tarvel::CException&)
    {
        return 0;
    }
    XmlNode* root = document->GetRootNode();
    if (root == nullptr)
        return 0;

    SShared context;
    const XmlAttribute* version = FindAttribute(*root, "syntax_version");
    // Only the exact text "2" turns the dollar syntax on; a missing attribute or "2.0" leaves it
    // off, so the input itself chooses which syntax is exercised.
    context.dollarSyntax = version != nullptr && ValueOf(*version) == "2";
    context.AddStringConstant("ALIAS", "0", false);
    context.AddStringConstant("LABEL", "text", false);
    context.AddDoubleConstant("PW", 400, false);
    context.AddColourConstant("accent", 0xFF336699u, false);
    // Nested repetition grows by multiplication: four loops of 100 rounds inside each other would
    // already ask for 100,000,000 elements from a very short input.
    context.expansionBudget = 20000;
    RegisterTemplates(*root, context);

    // The state to compare with at the end. It is taken after the fixed constants and the
    // templates are in place, and before styles or elements can add anything. The colours are
    // copied with their values, so a changed colour is noticed too, not just a new name.
    const std::set<std::string> strings = Keys(context.stringConstants);
    const std::set<std::string> doubles = Keys(context.doubleConstants);
    const ColourConstantMap colours = context.colourConstants;

    PredefinedStyles styles(context, nullptr);
    const ExpandFlags flags = ExpandFlags::PublishDoubles | ExpandFlags::TimeArrays;
    // A std::function because the lambda hands itself on for the children of each node, which it
    // could not do under an auto name. It captures itself by reference and so must stay in scope
    // until the expansion has returned.
    std::function<void(const XmlNode&)> build = [&](const XmlNode& node) {
        ReadAttributes(node, context);
        UIBuilderUtils::ForEachChildNode(&node, context, build, flags);
    };
    try
    {
        // Styles are built in a pass of their own, so an element can use a style even when
        // "predefined-styles" comes after it in the root. If a style throws, the elements are not
        // expanded at all, but the checks at the end still run.
        for (XmlNode* child = root->first_node(); child != nullptr; child = child->next_sibling())
        {
            if (child->type() == rapidxml::node_element && NameOf(*child) == "predefined-styles")
                styles.BuildPredefinedStylesNode(child);
        }
        UIBuilderUtils::ForEachChildNode(
            root, context,
            [&](const XmlNode& node) {
                // These two were dealt with above. The filter covers the root's children only;
                // build itself has no such test for nodes further down.
                if (NameOf(node) != "define" && NameOf(node) != "predefined-styles")
                    build(node);
            },
            flags);
    }
    catch (const Tarvel::CException&)
    {
    }
    catch (const std::invalid_argument&) // an alpha value that is not a number
    {
    }
    catch (const std::out_of_range&)
    {
    }

    // Replace arrays only give existing texts new values (and may publish numbers); nothing
    // else may outlive its structure.
    const std::set<std::string> doublesAfter = Keys(context.doubleConstants);
    // New numbers are allowed but none may vanish: with "PW" before, "PW" and "i" afterwards pass,
    // while an empty set fails. std::includes needs both ranges sorted, which std::set provides.
    const bool doublesKept = std::includes(doublesAfter.begin(), doublesAfter.end(), doubles.begin(), doubles.end());
    // Reached after a normal end and after a caught exception alike, so state that is not restored
    // while an exception unwinds is found as well.
    if (Keys(context.stringConstants) != strings || context.colourConstants != colours || !doublesKept ||
        context.nodeExpansionGuard || !context.activeTemplates.empty() || context.expansionDepth != 0)
        std::abort();
    return 0;
}
