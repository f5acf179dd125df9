/*
 * Keeps an ordered list of components and, on a visibility change, emits the index of the first
 * visible one. Create fills the list through Watch in the order in which the aliased duplicates of
 * the node name the components, so that order gives the emitted number its meaning. Once a watched
 * component is deleted the list is empty and nothing more is emitted.
 */
#include "core/actions/dispatch/MultiComponentListener.h"

#include <boost/signals2/signal.hpp>

#include "CException.h"
#include "language/description/ReplaceNode.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

// Defined here so that the header needs no Boost include; the destructor must therefore stay in
// this file, where unique_ptr sees the complete type.
struct MultiComponentListener::OwnSignal
{
    boost::signals2::signal<void(int)> signal;
};

MultiComponentListener::MultiComponentListener(const std::string& name)
    : ISmartComponentListener(name)
    , m_firstVisible(std::make_unique<OwnSignal>())
{
    RegisterSignal("sendfirstvisible", &m_firstVisible->signal);
}

MultiComponentListener::~MultiComponentListener() = default;

MultiComponentListener* MultiComponentListener::Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                       SShared& context)
{
    auto listener = std::make_unique<MultiComponentListener>(title);
    // One copy of the constants that every duplicate's aliases are applied to in turn, so that
    // the build's own constants stay as they are.
    BasicShared constants;
    constants.stringConstants = context.stringConstants;
    constants.doubleConstants = context.doubleConstants;
    constants.colourConstants = context.colourConstants;
    constants.syntaxVersion = context.syntaxVersion;
    constants.dollarSyntax = context.dollarSyntax;
    for (const AliasDuplicate& duplicate : ReplaceNodeGetListOfAliasMap(node, context))
    {
        // Has to come before the titles are read, since they are resolved through constants.
        constants.OverrideStringConstants(duplicate.aliases, constants.dollarSyntax);
        for (const rapidxml::xml_node<>* child = duplicate.node->first_node(); child != nullptr;
             child = child->next_sibling())
        {
            // "replace" and "group" elements are passed over here instead of being rejected as
            // unknown.
            if (child->type() != rapidxml::node_element || NameOf(*child) == "replace" || NameOf(*child) == "group")
                continue;
            if (NameOf(*child) != "smartcomponent")
                THROW_TARVEL_EXCEPTION("[MultiComponentListener] Unknown node " + std::string(NameOf(*child)));
            const std::string name = constants.GetRequiredStringAttribute("title", child, nullptr, {});
            const auto found = context.components.find(name);
            if (found == context.components.end() || found->second == nullptr)
                THROW_TARVEL_EXCEPTION("The component " + name + " has not been found.");
            // A component named twice is added twice and takes up two positions.
            listener->Watch(found->second);
        }
    }
    return listener.release();
}

void MultiComponentListener::Watch(SmartComponent* component)
{
    m_components.push_back(component);
    AddListener(component, this);
}

void MultiComponentListener::onSmartComponentVisibilityChanged(SmartComponent*, bool)
{
    // Hidden, visible, visible emits 1. With none visible nothing is emitted, and an unchanged
    // index is emitted again.
    for (size_t i = 0; i < m_components.size(); ++i)
        if (m_components[i]->isVisible())
        {
            m_firstVisible->signal(static_cast<int>(i));
            return;
        }
}

void MultiComponentListener::onSmartComponentDeleted(SmartComponent*)
{
    // The list holds raw pointers, so it must not outlive a component. All entries go, not just
    // the deleted one, so the remaining ones never shift to other indices.
    m_components.clear();
}

} // namespace Tarvel::JuceTarvelLib
