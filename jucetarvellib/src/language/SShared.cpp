/*
 * Shared state for building an interface from XML: tables of components, actions, styles and
 * constants, with the lookups that turn attribute text into those objects. Attribute values have
 * their constants expanded first in most lookups, and the resulting name is then searched for in a
 * table. Connector lookups read a pair of attributes from a node and resolve the name to a sender
 * or a receiver. An unknown name raises an exception, while an absent optional attribute gives
 * null or an empty result. An expansion budget and a stack of open includes stop descriptions that
 * would grow or recurse without end.
 */
#include "language/SShared.h"

#include <algorithm>

#include "BasicTools.h"
#include "CException.h"
#include "component/SmartComponent.h"
#include "language/XMLUtils.h"
#include "signals/Signals.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

SShared::SShared()
{
    // With one entry per bucket and at least 16 buckets, the first 16 templates are added without
    // a rehash.
    componentTemplates.max_load_factor(1.0f);
    componentTemplates.rehash(16);
}

SShared::~SShared() = default;

std::string SShared::ExpandConstants(const std::string& text) const
{
    // Ordinary constants are expanded first, so the parameter name inside item_list may itself
    // come from a constant. The whole text must have the form item_list(...); anything else, or a
    // context without discreteValueNames, returns the ordinary expansion.
    std::string expanded = BasicShared::ExpandConstants(text);
    static constexpr std::string_view kItemList = "item_list(";
    if (!discreteValueNames || !expanded.starts_with(kItemList) || !expanded.ends_with(")") ||
        expanded.size() < kItemList.size() + 1)
        return expanded;

    // For "item_list(Mode)" the prefix takes 10 of 15 characters, so 15 - 10 - 1 = 4 characters
    // remain: "Mode". If its value names are Off and On, the result is "Off,On".
    const std::string parameterName = expanded.substr(kItemList.size(), expanded.size() - kItemList.size() - 1);
    bool internal = false;
    // Without a resolver the id is -1, and it is still passed to discreteValueNames; an empty
    // answer then raises the error below.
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
    // An entry holding a null pointer counts as missing, so the caller always gets a usable
    // pointer or an exception.
    if (const auto found = components.find(name); found != components.end() && found->second != nullptr)
        return found->second;
    // Context and detail are optional. Context "Editor", name "ok" and detail "Check it." give
    // "[Editor] Mandatory component ok not found. Check it."
    std::string message;
    if (!context.empty())
        message += "[" + context + "] ";
    message += "Mandatory component " + name + " not found.";
    if (!detail.empty())
        message += " " + detail;
    throw CException(message, "Tarvel::JuceTarvelLib::DeclarativeUI::SShared::GetRequiredComponent", __LINE__);
}

const rapidxml::xml_node<>* SShared::GetNodeStyle(const rapidxml::xml_node<>* node) const
{
    if (node == nullptr)
        return nullptr;
    return GetNodeStyleOrThrow(*node);
}

// Null means that the node asks for no style; a name that is not in the table throws, so a
// misspelt style does not pass unnoticed.
const rapidxml::xml_node<>* SShared::GetNodeStyleOrThrow(const rapidxml::xml_node<>& node) const
{
    const XmlAttribute* attribute = FindAttribute(node, "predefined-style");
    if (attribute == nullptr)
        return nullptr;
    // The base class expansion is called by name, so item_list(...) is left as it stands in a
    // style name.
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
    // Unlike GetNodeStyleOrThrow, this takes the attribute's text literally, without expanding
    // constants, and searches the map it is given.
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
    // Expansion comes before splitting, so one constant can supply several items: a constant
    // holding "a,b" gives two items when the separator is a comma.
    const std::string expanded = BasicShared::ExpandConstants(std::string(ValueOf(*attribute)));
    SplitString(std::string_view(expanded), items, separators);
    return items;
}

bool SShared::IsUsingPlaylists() const
{
    const auto found = doubleConstants.find("IS_USING_PLAYLISTS");
    // A description that does not define the constant counts as using playlists. Once defined,
    // exactly 1 means yes, and 0 or 2 means no.
    return found == doubleConstants.end() || found->second == 1.0;
}

void SShared::SpendExpansionBudget(uint64_t passes)
{
    // The comparison comes before the subtraction because the budget is unsigned and would wrap to
    // a huge value. With 5 left, spending 3 leaves 2; spending 3 again throws and sets the budget
    // to 0, so later non-zero requests fail even if the exception was caught.
    if (expansionBudget < passes)
    {
        expansionBudget = 0;
        THROW_TARVEL_EXCEPTION("Description expansion stopped: more loop passes, duplicates and template uses than "
                               "this build allows");
    }
    expansionBudget -= passes;
}

SShared::IncludeScope::IncludeScope(SShared& context, const std::string& path) : m_context(context), m_path(path)
{
    // Paths are compared as text, so the same file must be written the same way to be recognised.
    // Only files still open count: a file may be included twice in a row, but a chain from a to b
    // and back to a throws.
    if (std::find(context.openIncludes.begin(), context.openIncludes.end(), path) != context.openIncludes.end())
        THROW_TARVEL_EXCEPTION("Description file " + path + " includes itself");
    // The push follows the check, because the destructor does not run when a constructor throws.
    // Pushing earlier would leave an entry that nobody removes.
    context.openIncludes.push_back(path);
}

SShared::IncludeScope::~IncludeScope()
{
    // Scopes nest, so this one is the last entry.
    m_context.openIncludes.pop_back();
}

namespace
{

// Finds name in the component table, then the action table; Side is Signals or Slots.
template <typename Side>
Side* FindConnectorSide(const SShared& context, const std::string& name, const char* cannot)
{
    // A component is returned without a cast, since its type converts to either side. It also
    // takes precedence over an action of the same name.
    if (const auto found = context.components.find(name); found != context.components.end() && found->second != nullptr)
        return found->second;
    if (const auto found = context.actions.find(name); found != context.actions.end() && found->second != nullptr)
    {
        // An action may implement just one of the two sides, so this is tested at run time. The
        // text in cannot begins with the quote that closes the action's name in the message.
        if (auto* side = dynamic_cast<Side*>(found->second))
            return side;
        throw CException("Action '" + name + cannot, "Tarvel::JuceTarvelLib::DeclarativeUI::SShared", __LINE__);
    }
    throw CException("'" + name + "' not found in components and actions.", "Tarvel::JuceTarvelLib::DeclarativeUI::SShared",
                     __LINE__);
}

// The node's own attribute with its constants expanded; empty when absent.
std::string OwnAttribute(const SShared& context, const rapidxml::xml_node<>& node, std::string_view name)
{
    // Only the node itself is searched, not its predefined style. A value that expands to nothing
    // looks the same to callers as an absent attribute.
    const rapidxml::xml_attribute<>* attribute = FindAttribute(node, name);
    return attribute != nullptr ? context.ExpandConstants(std::string(ValueOf(*attribute))) : std::string();
}

} // namespace

Signals* SShared::GetSignalSource(const std::string& name) const
{
    return FindConnectorSide<Signals>(*this, name, "' can't send signals.");
}

Slots* SShared::GetSlotDestination(const std::string& name) const
{
    return FindConnectorSide<Slots>(*this, name, "' can't receive signals.");
}

// The two attributes go together: both present gives the sender, neither gives null, and one alone
// throws. Callers must therefore accept null as "no source side". The out parameters are filled
// before these checks.
Signals* SShared::GetConnectorSource(const rapidxml::xml_node<>& node, std::string& signal, std::string& source) const
{
    const std::string tag(NameOf(node));
    signal = OwnAttribute(*this, node, "signal");
    source = OwnAttribute(*this, node, "src");
    if (!signal.empty() && source.empty())
        THROW_TARVEL_EXCEPTION(tag + ": can't have attribute signal without attribute src.");
    if (signal.empty() && !source.empty())
        THROW_TARVEL_EXCEPTION(tag + ": can't have attribute src without attribute signal.");
    if (signal.empty())
        return nullptr;
    Signals* found = GetSignalSource(source);
    if (found == nullptr)
        THROW_TARVEL_EXCEPTION(tag + ": Connector src (" + source + ") not found on component or listener");
    return found;
}

// Mirrors GetConnectorSource for the receiving end, with slot and dest as the pair; null again
// means that the node names neither.
Slots* SShared::GetConnectorDestination(const rapidxml::xml_node<>& node, std::string& slot,
                                        std::string& destination) const
{
    const std::string tag(NameOf(node));
    slot = OwnAttribute(*this, node, "slot");
    destination = OwnAttribute(*this, node, "dest");
    if (!destination.empty() && slot.empty())
        THROW_TARVEL_EXCEPTION(tag + ": can't have attribute dest without attribute slot.");
    if (destination.empty() && !slot.empty())
        THROW_TARVEL_EXCEPTION(tag + ": can't have attribute slot without attribute dest.");
    if (destination.empty())
        return nullptr;
    Slots* found = GetSlotDestination(destination);
    if (found == nullptr)
        THROW_TARVEL_EXCEPTION(tag + ": Connector dest (" + destination + ") not found on component or listener");
    return found;
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
