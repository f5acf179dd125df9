// The build context's connector look-ups: the signal and slot sides of the components and
// actions it lists. They need the smart component's classes, so they are defined in its room.
#include "language/description/SShared.h"

#include "CException.h"
#include "core/component/SmartComponent.h"
#include "language/description/XMLUtils.h"
#include "language/signals/Signals.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

namespace
{

// Finds name in the component table, then the action table; Side is Signals or Slots.
template <typename Side>
Side* FindConnectorSide(const SShared& context, const std::string& name, const char* cannot)
{
    // Components win over actions of the same name. An entry holding a null pointer counts as
    // absent and the search goes on to the actions.
    if (const auto found = context.components.find(name); found != context.components.end() && found->second != nullptr)
        return found->second;
    if (const auto found = context.actions.find(name); found != context.actions.end() && found->second != nullptr)
    {
        // A component converts to either side at compile time, but an action may have only one of
        // them, so this is tested at run time. The text in cannot begins with the closing quote of
        // the name, giving "Action 'x' can't send signals."
        if (auto* side = dynamic_cast<Side*>(found->second))
            return side;
        throw CException("Action '" + name + cannot, "Tarvel::JuceTarvelLib::DeclarativeUI::SShared", __LINE__);
    }
    throw CException("'" + name + "' not found in components and actions.",
                     "Tarvel::JuceTarvelLib::DeclarativeUI::SShared", __LINE__);
}

// The node's own attribute with its constants expanded; empty when absent.
std::string OwnAttribute(const SShared& context, const rapidxml::xml_node<>& node, std::string_view name)
{
    const rapidxml::xml_attribute<>* attribute = FindAttribute(node, name);
    return attribute != nullptr ? context.ExpandConstants(std::string(ValueOf(*attribute))) : std::string();
}

} // namespace

// Never returns null: an unknown name, or an action without this side, throws.
Signals* SShared::GetSignalSource(const std::string& name) const
{
    return FindConnectorSide<Signals>(*this, name, "' can't send signals.");
}

Slots* SShared::GetSlotDestination(const std::string& name) const
{
    return FindConnectorSide<Slots>(*this, name, "' can't receive signals.");
}

// signal and src go together: both give a source, neither gives null, and one alone throws. The
// two strings are outputs, filled before the checks, so they are also set when null is returned.
// An attribute whose constants expand to nothing counts as absent.
Signals* SShared::GetConnectorSource(const rapidxml::xml_node<>& node, std::string& signal, std::string& source) const
{
    const std::string tag(NameOf(node));
    signal = OwnAttribute(*this, node, "signal");
    source = OwnAttribute(*this, node, "src");
    if (!signal.empty() && source.empty())
        THROW_TARVEL_EXCEPTION(tag + ": can't have attribute signal without attribute src.");
    if (signal.empty() && !source.empty())
        THROW_TARVEL_EXCEPTION(tag + ": can't have attribute src without attribute signal.");
    // The two checks above leave only both or neither, so an empty signal here means that the node
    // asks for no source.
    if (signal.empty())
        return nullptr;
    Signals* found = GetSignalSource(source);
    if (found == nullptr)
        THROW_TARVEL_EXCEPTION(tag + ": Connector src (" + source + ") not found on component or listener");
    return found;
}

// The receiving counterpart of GetConnectorSource, with the same both-or-neither rule for slot and
// dest. The messages start with the node's tag so that the faulty element can be found in the XML.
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
    // Not an error: a node without slot and dest has no destination, and callers must expect null.
    if (destination.empty())
        return nullptr;
    Slots* found = GetSlotDestination(destination);
    if (found == nullptr)
        THROW_TARVEL_EXCEPTION(tag + ": Connector dest (" + destination + ") not found on component or listener");
    return found;
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
