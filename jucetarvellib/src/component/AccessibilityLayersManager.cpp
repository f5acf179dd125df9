// The focus layers that interface descriptions declare among their actions: recorded while a
// description is read, made once every component of the build exists.
#include <algorithm>
#include <utility>

#include "CException.h"
#include "language/UIBuilderUtils.h"
#include "component/SmartComponent.h"
#include "language/SShared.h"
#include "language/XMLUtils.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

AccessibilityLayersManager::AccessibilityLayersManager(std::string rootLayerName)
    : m_rootLayerName(std::move(rootLayerName))
{
}

AccessibilityLayersManager::~AccessibilityLayersManager()
{
    // Components may outlive the builder that owns the layers: they must not point at them.
    for (const auto& [name, layer] : m_built)
        for (const auto& member : layer->GetOrder())
            if (auto* component = dynamic_cast<SmartComponent*>(member.getComponent());
                component != nullptr && component->GetAccessibilityLayer() == layer.get())
            {
                component->SetAccessibilityLayer(nullptr);
                component->setWantsKeyboardFocus(false);
            }
}

void AccessibilityLayersManager::AddLayerFromXML(const rapidxml::xml_node<>& node, const std::string& title,
                                                 SShared& context, const std::string& parentName, int order)
{
    Declaration declaration{parentName, order, {}};
    int nested = 0;
    UIBuilderUtils::ForEachChildNode(&node, context, [&](const rapidxml::xml_node<>& child) {
        const std::string_view tag = NameOf(child);
        if (tag == "smartcomponent")
            declaration.children.push_back(context.GetRequiredStringAttribute("title", &child, nullptr, {}));
        else if (tag == "accessibilitylayer")
            AddLayerFromXML(child, context.GetRequiredStringAttribute("title", &child, nullptr, {}), context, title,
                            nested++);
        else
            THROW_TARVEL_EXCEPTION("[AccessibilityLayersManager] Unknown node " + std::string(tag) + " ");
    });

    // A layer's content may be declared at the top level and its place by an empty nested
    // element elsewhere, in either order.
    const auto [stored, added] = m_declarations.try_emplace(title, declaration);
    if (added)
        return;
    if (!parentName.empty())
    {
        stored->second.parent = parentName;
        stored->second.order = order;
    }
    else
    {
        stored->second.children = std::move(declaration.children);
    }
}

void AccessibilityLayersManager::Build(SShared& context)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // Each build declares its own layers, also when making them fails.
    const std::map<std::string, Declaration> declarations = std::exchange(m_declarations, {});
    std::vector<std::pair<AccessibilityLayer*, const Declaration*>> made;
    for (const auto& [name, declaration] : declarations)
    {
        if (declaration.parent.empty() && name != m_rootLayerName)
            continue;
        if (m_built.count(name) != 0)
            THROW_TARVEL_EXCEPTION("[AccessibilityLayersManager] The name " + name +
                                   " is already taken by an other layer ");
        // Owned before it adopts anything, so that a failure leaves no component pointing at
        // a layer that is gone.
        AccessibilityLayer* layer = m_built.emplace(name, std::make_unique<AccessibilityLayer>(this, name))
                                        .first->second.get();
        for (const std::string& title : declaration.children)
        {
            const auto found = context.components.find(title);
            SmartComponent* component = found != context.components.end() ? found->second : nullptr;
            if (component == nullptr && context.rootComponent != nullptr &&
                context.rootComponent->getName().toStdString() == title)
                component = context.rootComponent;
            if (component == nullptr)
                THROW_TARVEL_EXCEPTION("[AccessibilityLayer] The component " + title +
                                       ", child of the accessibility layer " + name + " has not been found.");
            const auto& order = layer->GetOrder();
            if (std::any_of(order.begin(), order.end(),
                            [component](const auto& c) { return c.getComponent() == component; }))
                THROW_TARVEL_EXCEPTION("[AccessibilityLayer] The component " + title + " is already a child of " +
                                       name);
            layer->Add(component);
            component->SetAccessibilityLayer(layer);
            component->setWantsKeyboardFocus(true);
        }
        made.emplace_back(layer, &declaration);
    }

    // The root layer is searched first for the first focusable component, then the layers
    // nested in a built layer, by their place among their siblings. A layer whose parent was
    // never built is unreachable.
    std::stable_sort(made.begin(), made.end(),
                     [](const auto& a, const auto& b) { return a.second->order < b.second->order; });
    for (const auto& [layer, declaration] : made)
        if (declaration->parent.empty())
            m_layers.insert(m_layers.begin(), layer);
    for (const auto& [layer, declaration] : made)
        if (!declaration->parent.empty() && m_built.count(declaration->parent) != 0)
            m_layers.push_back(layer);
}

AccessibilityLayer* AccessibilityLayersManager::FindLayer(const std::string& name) const
{
    const auto found = m_built.find(name);
    return found != m_built.end() ? found->second.get() : nullptr;
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
