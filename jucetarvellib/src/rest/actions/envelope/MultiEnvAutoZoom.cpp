/*
 * Collects the point owners named by the "comp" children of a node and reports the furthest last
 * point among them. Create fills the list through AddOwner; the slot set up in the constructor
 * then runs LastPtPositionAsked, which answers through the signal during the same call.
 */
#include "rest/actions/envelope/MultiEnvAutoZoom.h"

#include <algorithm>

#include "CException.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

MultiEnvAutoZoom* MultiEnvAutoZoom::Create(const rapidxml::xml_node<>& node, const std::string& title, SShared& context)
{
    // Held by a unique_ptr until the end, so that a child that throws frees the half-filled
    // object.
    auto zoom = std::make_unique<MultiEnvAutoZoom>(title);
    for (const rapidxml::xml_node<>* child = node.first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const rapidxml::xml_attribute<>* name = FindAttribute(*child, "name");
        if (NameOf(*child) != "comp" || name == nullptr)
            THROW_TARVEL_EXCEPTION("[MultiEnvAutoZoom] Unknown node " + std::string(NameOf(*child)) +
                                   ", or missing name attribute");
        const auto found = context.components.find(std::string(ValueOf(*name)));
        if (found == context.components.end())
            THROW_TARVEL_EXCEPTION("The component " + std::string(ValueOf(*name)) + " has not been found.");
        auto* owner = dynamic_cast<DraggablePoint::Owner*>(found->second);
        if (owner == nullptr)
            THROW_TARVEL_EXCEPTION("[MultiEnvAutoZoom] Node " + std::string(NameOf(*child)) +
                                   " is not a DraggablePoint::Owner");
        zoom->AddOwner(owner);
    }
    return zoom.release();
}

MultiEnvAutoZoom::MultiEnvAutoZoom(const std::string& title)
    : ISmartComponentListener(title)
{
    JUCE_ASSERT_MESSAGE_THREAD
    RegisterSignal("SendLastPtPosition", &sendLastPtPosition);
    RegisterSlot<void()>("LastPtPositionAsked", [this] { LastPtPositionAsked(); });
}

void MultiEnvAutoZoom::AddOwner(DraggablePoint::Owner* owner)
{
    // The cast supplies the component to watch; an owner that is no SmartComponent gets a null
    // pointer and is left out of the answers.
    m_owners.push_back({owner, dynamic_cast<SmartComponent*>(owner)});
}

void MultiEnvAutoZoom::LastPtPositionAsked()
{
    JUCE_ASSERT_MESSAGE_THREAD
    double last = 0.0;
    // The search starts at 0, so without a live owner the answer is 0; positions 2.5 and 4.0 give
    // 4.0.
    for (const Entry& entry : m_owners)
        if (entry.component != nullptr)
            last = std::max(last, static_cast<double>(entry.owner->GetLastPointPosition()));
    sendLastPtPosition(last);
}

} // namespace Tarvel::JuceTarvelLib
