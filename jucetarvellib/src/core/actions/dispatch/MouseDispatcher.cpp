/*
 * Listens to the mask and replays its press, release and drag events on a stored list of targets.
 * Create looks the mask up and has GetDispatcherTargets fill the list; the three mouse handlers
 * then share ForEachSelectedTarget. The mask is a raw pointer, so onSmartComponentDeleted has to
 * null it, after which the handlers and the destructor leave it alone.
 */
#include "core/actions/dispatch/MouseDispatcher.h"

#include <memory>

#include "CException.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

MouseDispatcher::MouseDispatcher(const std::string& name, SmartComponent* mask)
    : ISmartComponentListener(name)
    , m_mask(mask)
{
    AddListener(m_mask, this);
}

MouseDispatcher::~MouseDispatcher()
{
    // After the mask's deletion the pointer is null and there is nothing left to unregister from.
    if (m_mask != nullptr)
        RemoveListener(m_mask, this);
}

MouseDispatcher* MouseDispatcher::Create(const rapidxml::xml_node<>& node, const std::string& title, SShared& context)
{
    const std::string maskName = context.GetRequiredStringAttribute("mask-name", &node, nullptr, {});
    const auto found = context.components.find(maskName);
    // The mask must already be in context.components when this element is built; a null entry
    // counts as not found.
    if (found == context.components.end() || found->second == nullptr)
        THROW_TARVEL_EXCEPTION("Maskcomponent " + maskName + " not found for MouseDispatcher " + title);
    // If reading the targets throws, the unique_ptr destroys the dispatcher, whose destructor
    // takes it off the mask's listeners.
    auto dispatcher = std::make_unique<MouseDispatcher>(title, found->second);
    GetDispatcherTargets(node, context, *dispatcher);
    return dispatcher.release();
}

void MouseDispatcher::GetDispatcherTargets(const rapidxml::xml_node<>& node, SShared& context,
                                           MouseDispatcher& dispatcher)
{
    for (const rapidxml::xml_node<>* child = node.first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        if (NameOf(*child) != "smartcomponent")
            THROW_TARVEL_EXCEPTION("[MOUSE DISPATCHER] Unknown node " + std::string(NameOf(*child)));
        const std::string name = context.GetRequiredStringAttribute("title", child, nullptr, {});
        const auto found = context.components.find(name);
        if (found == context.components.end() || found->second == nullptr)
            THROW_TARVEL_EXCEPTION("The MouseDispatcher target component " + name + " has not been found.");
        const std::string eventType = GetRequiredAttribute("event_type", child, {});
        // Only the exact text "right_click" selects the right button; other texts mean the left
        // one.
        dispatcher.m_targets.push_back({juce::Component::SafePointer<SmartComponent>(found->second),
                                        eventType == "right_click" ? RightButtonTarget : LeftButtonTarget});
    }
}

template <typename Forward>
void MouseDispatcher::ForEachSelectedTarget(const juce::MouseEvent& e, Forward&& forward)
{
    // A copy: a forwarded event may run code that changes the list.
    const std::vector<Target> targets = m_targets;
    // With both buttons down, a component listed under both kinds gets the event twice. The
    // SafePointer is tested just before each call, so a target deleted by an earlier one is passed
    // over.
    for (const auto& [kind, selected] : {std::pair{RightButtonTarget, e.mods.isRightButtonDown()},
                                         std::pair{LeftButtonTarget, e.mods.isLeftButtonDown()}})
        if (selected)
            for (const Target& target : targets)
                if (target.kind == kind && target.component != nullptr)
                    forward(*target.component);
}

void MouseDispatcher::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    // The null test matters once the mask is gone, when a null component would equal m_mask.
    if (component != m_mask || m_mask == nullptr)
        return;
    ForEachSelectedTarget(e, [&](SmartComponent& target) { target.mouseDown(e); });
}

void MouseDispatcher::onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent& e)
{
    if (component != m_mask || m_mask == nullptr)
        return;
    ForEachSelectedTarget(e, [&](SmartComponent& target) { target.mouseUp(e); });
}

void MouseDispatcher::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& e)
{
    if (component != m_mask || m_mask == nullptr)
        return;
    ForEachSelectedTarget(e, [&](SmartComponent& target) {
        // The target is raised for the drag and the mask then put back on top. m_mask is tested
        // again because the forwarded drag may have led to its deletion.
        target.toFront(true);
        target.mouseDrag(e);
        if (m_mask != nullptr)
            m_mask->toFront(true);
    });
}

void MouseDispatcher::onSmartComponentDeleted(SmartComponent*)
{
    // The dispatcher registers with the mask alone, so the argument needs no comparison.
    m_targets.clear();
    m_mask = nullptr;
}

} // namespace Tarvel::JuceTarvelLib
