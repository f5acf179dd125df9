/*
 * Keeps the text, colour and number constants of a description and expands texts over the text
 * constants. dollarSyntax picks the expansion function and also the checks on new names, so it has
 * to be settled before the first text constant is added. The two attribute readers fetch a value,
 * throw when it is missing, and then expand it.
 */
#include "language/description/BasicShared.h"

#include "CException.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

std::string BasicShared::ExpandConstants(const std::string& text) const
{
    // The leading :: reaches the free function, which the member of the same name hides.
    return dollarSyntax ? ::ExpandConstants(text, stringConstants) : ::ExpandConstantsByName(text, stringConstants);
}

std::string BasicShared::ExpandKnownConstants(const std::string& text) const
{
    return dollarSyntax ? ::ExpandConstantReferences(text, stringConstants)
                        : ::ExpandConstantsByName(text, stringConstants);
}

bool BasicShared::AddStringConstant(const std::string& name, const std::string& text, bool ignoreIfExists)
{
    // A ${NAME} reference has clear ends, so only bare names need the substring test. With WIDTH
    // stored, MAXWIDTH is refused, since a text holding MAXWIDTH also holds WIDTH.
    if (!dollarSyntax)
    {
        for (const auto& entry : stringConstants)
        {
            const std::string& existing = entry.first;
            if (existing.find(name) == std::string::npos && name.find(existing) == std::string::npos)
                continue;
            // Equal names contain each other too, so they get past the test above and are told
            // apart here.
            if (existing != name)
                THROW_TARVEL_EXCEPTION("Conflict in constant names (one is a substring of the other): " + name +
                                       " vs " + existing + " ");
            if (!ignoreIfExists)
                THROW_TARVEL_EXCEPTION("String constant " + name + " already exists !");
            // An exact match ends the scan; try_emplace below then keeps the old text and the
            // result is false.
            break;
        }
    }
    const auto [where, inserted] = stringConstants.try_emplace(name, text);
    if (inserted)
        return true;
    if (ignoreIfExists)
        return false;
    THROW_TARVEL_EXCEPTION("String constant " + name + " already exists !");
}

void BasicShared::AddColourConstant(const std::string& name, uint32_t colour, bool ignoreIfExists)
{
    const auto [where, inserted] = colourConstants.try_emplace(name, colour);
    if (!inserted && !ignoreIfExists)
        THROW_TARVEL_EXCEPTION("Color constant " + name + " already exists !");
}

void BasicShared::AddDoubleConstant(const std::string& name, double value, bool ignoreIfExists)
{
    const auto [where, inserted] = doubleConstants.try_emplace(name, value);
    if (!inserted && !ignoreIfExists)
        THROW_TARVEL_EXCEPTION("Double constant " + name + "already exists !");
}

void BasicShared::OverrideStringConstants(const std::map<std::string, std::string>& aliases, bool useDollarSyntax)
{
    // Aliases run in name order, and each sees the results of those before it: given A and B, B's
    // text expands with the new A, but A's text with the old B. A throw leaves the earlier ones
    // changed.
    for (const auto& [name, text] : aliases)
    {
        const auto found = stringConstants.find(name);
        if (found == stringConstants.end())
            THROW_TARVEL_EXCEPTION("Constant " + name + " has not been defined in string constants");
        // Expanded before assignment: the table must not change under the expansion.
        std::string expanded =
            useDollarSyntax ? ::ExpandConstants(text, stringConstants) : ::ExpandConstantsByName(text, stringConstants);
        found->second = std::move(expanded);
    }
}

std::string BasicShared::GetRequiredStringAttribute(std::string_view name, const rapidxml::xml_node<>* node,
                                                    const rapidxml::xml_node<>* style, std::string_view context) const
{
    const XmlAttribute* attribute = GetAttribute(name, node, style);
    if (attribute == nullptr)
        ThrowRequiredAttribute(name, context, TARVEL_SOURCE_FILE_NAME, __LINE__);
    // The qualified call skips an override of the virtual ExpandConstants in a derived class.
    return BasicShared::ExpandConstants(std::string(ValueOf(*attribute)));
}

std::string BasicShared::GetRequiredResolvedAttribute(std::string_view name, const rapidxml::xml_node<>* node,
                                                      std::string_view context) const
{
    const XmlAttribute* attribute = GetAttribute(name, node, nullptr);
    if (attribute == nullptr)
        ThrowRequiredAttribute(name, context, TARVEL_SOURCE_FILE_NAME, __LINE__);
    return ExpandKnownConstants(std::string(ValueOf(*attribute)));
}

} // namespace Tarvel::JuceTarvelLib
