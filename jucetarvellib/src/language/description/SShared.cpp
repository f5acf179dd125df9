/*
 * Answers the look-ups that a description build makes while it reads elements, and keeps the
 * limits that stop runaway input. Attribute texts usually have their constants expanded by the
 * base class first and are then matched against tables held in this object. A name that cannot be
 * resolved ends in an exception, while an absent attribute yields null or an empty list. Open
 * includes and the expansion budget live in the same object, so nested reads share one set of
 * limits.
 */
#include "language/description/SShared.h"

#include <algorithm>

#include "BasicTools.h"
#include "CException.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

SShared::SShared()
{
    // At load factor 1, 16 buckets take 16 templates before the table has to grow.
    componentTemplates.max_load_factor(1.0f);
    componentTemplates.rehash(16);
}

SShared::~SShared() = default;

std::string SShared::ExpandConstants(const std::string& text) const
{
    std::string expanded = BasicShared::ExpandConstants(text);
    static constexpr std::string_view kItemList = "item_list(";
    // Only a text that is the call as a whole is replaced: "item_list(wave)" qualifies, while "x
    // item_list(wave)" is returned as the base class expanded it.
    if (!discreteValueNames || !expanded.starts_with(kItemList) || !expanded.ends_with(")") ||
        expanded.size() < kItemList.size() + 1)
        return expanded;

    const std::string parameterName = expanded.substr(kItemList.size(), expanded.size() - kItemList.size() - 1);
    bool internal = false;
    const int32_t parameterId = parameterIdResolver ? parameterIdResolver("with", parameterName, internal) : -1;
    const std::vector<std::string> names = discreteValueNames(parameterId);
    if (names.empty())
        THROW_TARVEL_EXCEPTION("item_list(param) needs a discrete parameter. " + parameterName + " is not discrete.");
    std::string joined;
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (i != 0)
            joined += ',';
        joined += names[i];
    }
    return joined;
}

SmartComponent* SShared::GetRequiredComponent(const std::string& name, const std::string& context,
                                              const std::string& detail) const
{
    // An entry whose pointer is null counts as missing, so callers can use the result without a
    // test.
    if (const auto found = components.find(name); found != components.end() && found->second != nullptr)
        return found->second;
    std::string message;
    if (!context.empty())
        message += "[" + context + "] ";
    message += "Mandatory component " + name + " not found.";
    if (!detail.empty())
        message += " " + detail;
    throw CException(message, "Tarvel::JuceTarvelLib::DeclarativeUI::SShared::GetRequiredComponent", __LINE__);
}

// Reports GetRequiredComponentAs as its source because that template calls it. It must not return:
// the template has no return statement after the call.
void SShared::ThrowWrongComponentType(const std::string& name, const std::string& context)
{
    std::string message;
    if (!context.empty())
        message += "[" + context + "] ";
    message += "Mandatory component " + name + " has wrong type.";
    throw CException(message, "Tarvel::JuceTarvelLib::DeclarativeUI::SShared::GetRequiredComponentAs", __LINE__);
}

const rapidxml::xml_node<>* SShared::GetNodeStyle(const rapidxml::xml_node<>* node) const
{
    if (node == nullptr)
        return nullptr;
    return GetNodeStyleOrThrow(*node);
}

const rapidxml::xml_node<>* SShared::GetNodeStyleOrThrow(const rapidxml::xml_node<>& node) const
{
    const XmlAttribute* attribute = FindAttribute(node, "predefined-style");
    if (attribute == nullptr)
        return nullptr;
    // The qualified call bypasses this class's override, so an item_list text is not turned into
    // value names here.
    const std::string name = BasicShared::ExpandConstants(std::string(ValueOf(*attribute)));
    const auto found = predefinedStyles.find(name);
    if (found == predefinedStyles.end())
        THROW_TARVEL_EXCEPTION("Style " + name + " not existing");
    return found->second;
}

const rapidxml::xml_node<>* SShared::FindPredefinedStyle(const rapidxml::xml_attribute<>* attribute,
                                                         const StyleMap& styles)
{
    if (attribute == nullptr)
        return nullptr;
    // A static function has no constants at hand, so the attribute must hold the style name
    // literally.
    const std::string name(ValueOf(*attribute));
    const auto found = styles.find(name);
    if (found == styles.end())
        THROW_TARVEL_EXCEPTION("Style " + name + " not existing");
    return found->second;
}

std::vector<std::string> SShared::GetStringListAttribute(std::string_view name, const rapidxml::xml_node<>* node,
                                                         const rapidxml::xml_node<>* style,
                                                         std::string_view separators) const
{
    std::vector<std::string> items;
    const XmlAttribute* attribute = GetAttribute(name, node, style);
    if (attribute == nullptr)
        return items;
    // Expansion comes before the split, so a constant holding "a,b" gives two items when "," is a
    // separator.
    const std::string expanded = BasicShared::ExpandConstants(std::string(ValueOf(*attribute)));
    SplitString(std::string_view(expanded), items, separators);
    return items;
}

bool SShared::IsUsingPlaylists() const
{
    const auto found = doubleConstants.find("IS_USING_PLAYLISTS");
    return found == doubleConstants.end() || found->second == 1.0;
}

void SShared::SpendExpansionBudget(uint64_t passes)
{
    if (expansionBudget < passes)
    {
        // Zeroing the rest makes later requests fail too, should a caller catch the exception:
        // with 3 left, a request for 5 fails and so does a following one for 1.
        expansionBudget = 0;
        THROW_TARVEL_EXCEPTION("Description expansion stopped: more loop passes, duplicates and template uses than "
                               "this build allows");
    }
    expansionBudget -= passes;
}

SShared::IncludeScope::IncludeScope(SShared& context, const std::string& path)
    : m_context(context)
    , m_path(path)
{
    // The check must come before the push: when a constructor throws, its destructor does not run,
    // so an entry added by then would stay in the list.
    if (std::find(context.openIncludes.begin(), context.openIncludes.end(), path) != context.openIncludes.end())
        THROW_TARVEL_EXCEPTION("Description file " + path + " includes itself");
    context.openIncludes.push_back(path);
}

SShared::IncludeScope::~IncludeScope()
{
    // Scopes nest, so this one is the last entry.
    m_context.openIncludes.pop_back();
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
