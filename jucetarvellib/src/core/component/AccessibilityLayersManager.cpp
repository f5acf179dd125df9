// The focus layers that interface descriptions declare among their actions: recorded while a
// description is read, made once every component of the build exists.
#include "core/component/AccessibilityLayers.h"

#include <algorithm>
#include <utility>

#include "CException.h"
#include "language/description/SShared.h"
#include "language/description/UIBuilderUtils.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

namespace
{

const XmlAttribute* Present(const XmlNode& node, const char* name)
{
    return FindAttribute(node, name);
}

// A missing attribute and an empty one both give an empty string, so a caller that must tell them
// apart tests Present itself, as ReadComponentEntry does for the shortcut.
std::string ExpandedText(const XmlNode& node, const char* name, const SShared& context)
{
    const XmlAttribute* attribute = Present(node, name);
    return attribute != nullptr ? context.ExpandConstants(std::string(ValueOf(*attribute))) : std::string();
}

// Each component with a parent leaves the rest of the chain to the parent's isShowing; one without
// a parent is on screen only through a peer that is not minimised. A null component, or one with
// neither parent nor peer, counts as not showing.
bool IsShowingOnScreen(const juce::Component* component)
{
    if (component == nullptr || !component->isVisible())
        return false;
    if (const juce::Component* parent = component->getParentComponent())
        return parent->isShowing();
    if (const juce::ComponentPeer* peer = component->getPeer())
        return !peer->isMinimised();
    return false;
}

} // namespace

// ---- AccessibilityLayer ------------------------------------------------------------------------

AccessibilityLayer::AccessibilityLayer(AccessibilityLayersManager* manager,
                                       const AccessibilityLayerDescription& description)
    : ISmartComponentListener(description.name)
    , m_manager(manager)
    , m_keepFocus(description.keepFocus)
    , m_order(description.order)
    , m_parentName(description.parent)
    , m_childTitles(description.children)
{
}

// A layer made this way has no titles for ResolveChildren to look up; its children come through
// AddChild.
AccessibilityLayer::AccessibilityLayer(AccessibilityLayersManager* manager, std::string name)
    : ISmartComponentListener(std::move(name))
    , m_manager(manager)
{
}

// The list is emptied before the loop, so a notification arriving meanwhile finds no child here
// and onSmartComponentDeleted returns at once.
AccessibilityLayer::~AccessibilityLayer()
{
    // Components may outlive the layer: they must not point at it.
    for (SmartComponent* child : std::exchange(m_children, {}))
    {
        RemoveListener(child, this);
        child->setWantsKeyboardFocus(false);
        if (child->GetAccessibilityLayer() == this)
            child->SetAccessibilityLayer(nullptr);
    }
}

// Positions run from 0 to the number of children, the last one meaning append; a null component or
// a position outside that range returns false and changes nothing. A component that is already a
// child here throws instead, before any state is touched.
bool AccessibilityLayer::AddChild(SmartComponent* component, int position)
{
    if (component == nullptr || position < 0 || static_cast<size_t>(position) > m_children.size())
        return false;
    if (std::find(m_children.begin(), m_children.end(), component) != m_children.end())
        THROW_TARVEL_EXCEPTION("[AccessibilityLayer] The component " + component->getName().toStdString() +
                               " is already a child of " + GetName());
    // The current child keeps pointing at the same component.
    if (position == m_currentChild && !m_children.empty())
        ++m_currentChild;
    m_children.insert(m_children.begin() + position, component);
    // A component belongs to one layer at a time.
    if (AccessibilityLayer* previous = component->GetAccessibilityLayer(); previous != nullptr && previous != this)
    {
        // The former layer has to let go before SetAccessibilityLayer below overwrites the pointer
        // that leads to it. Otherwise both layers would list the component, and both would react
        // when it gains the focus or is deleted.
        auto& theirs = previous->m_children;
        theirs.erase(std::remove(theirs.begin(), theirs.end(), component), theirs.end());
        RemoveListener(component, previous);
    }
    component->SetAccessibilityLayer(this);
    AddListener(component, this);
    // IsFocusCandidate rejects components that do not want the keyboard focus, so without this
    // FocusNext would pass over the new child. The destructor and onSmartComponentDeleted switch
    // it off again.
    component->setWantsKeyboardFocus(true);
    return true;
}

// Turns the declared titles into components once they exist. Each is appended, so the order of
// declaration becomes the Tab order, and a title declared twice in one layer makes AddChild throw.
void AccessibilityLayer::ResolveChildren(SShared& context)
{
    for (const std::string& title : m_childTitles)
    {
        const auto found = context.components.find(title);
        SmartComponent* component = found != context.components.end() ? found->second : nullptr;
        // The root component is matched by its own name, for the case where the components map has
        // no usable entry for it.
        if (component == nullptr && context.rootComponent != nullptr &&
            context.rootComponent->getName().toStdString() == title)
            component = context.rootComponent;
        if (component == nullptr)
            THROW_TARVEL_EXCEPTION("[AccessibilityLayer] The component " + title +
                                   ", child of the accessibility layer " + GetName() + " has not been found.");
        AddChild(component, static_cast<int>(m_children.size()));
    }
}

// Links both ways without taking ownership; the layer must not be null. It is appended whatever
// its order value, so SortSublayers has to run once the links are made.
void AccessibilityLayer::AddSublayer(AccessibilityLayer* layer)
{
    layer->m_parent = this;
    m_sublayers.push_back(layer);
}

// Equal order values keep the sequence in which the layers were added.
void AccessibilityLayer::SortSublayers()
{
    std::stable_sort(m_sublayers.begin(), m_sublayers.end(),
                     [](const AccessibilityLayer* a, const AccessibilityLayer* b) { return a->m_order < b->m_order; });
}

bool AccessibilityLayer::AnyChildShowing() const
{
    return std::any_of(m_children.begin(), m_children.end(),
                       [](const SmartComponent* c) { return IsShowingOnScreen(c); });
}

// Finds the component after (or before) the current position, looking in this layer's children,
// then its sublayers, then its parent. The child index is only read here: it moves in MakeCurrent,
// when the component gains the focus or FocusNext passes over it, so two calls without that in
// between can give the same component.
SmartComponent* AccessibilityLayer::GetNext(bool forward)
{
    AccessibilityLayer* p = this;
    const auto count = [](const auto& list) { return static_cast<int>(list.size()); };
    // Each pass moves to another layer or restarts a keep-focus layer whose children show; a
    // keep-focus layer with children always ends the next pass with one of them, so the walk
    // ends within a few turns of the tree.
    for (;;)
    {
        // A layer entered from outside starts at its first child, or its last when going backward,
        // whatever index an earlier visit left. The flag is used up by this one entry.
        if (p->m_enterAtChildren && !p->m_children.empty())
        {
            p->m_enterAtChildren = false;
            return forward ? p->m_children.front() : p->m_children.back();
        }
        if (p->m_enterAtSublayers && !p->m_sublayers.empty())
        {
            p->m_enterAtSublayers = false;
            AccessibilityLayer* s = forward ? p->m_sublayers.front() : p->m_sublayers.back();
            // The nested layer's child is returned without touching any sublayer index;
            // MakeCurrent sets the indices of all the layers above once that child is taken. A
            // nested layer with neither children nor sublayers falls through to the index steps
            // below.
            if (!s->m_children.empty())
                return forward ? s->m_children.front() : s->m_children.back();
            if (!s->m_sublayers.empty())
            {
                AccessibilityLayer* t = forward ? s->m_sublayers.front() : s->m_sublayers.back();
                t->SetEnterFlags(true, true);
                p = t;
                continue;
            }
        }
        if (forward)
        {
            // With three children and index 1 this returns the child at 2; with index 2 the test
            // is 3 < 3, so the walk goes on to the sublayers.
            if (p->m_currentChild + 1 < count(p->m_children))
                return p->m_children[static_cast<size_t>(p->m_currentChild + 1)];
            if (p->m_currentSublayer + 1 < count(p->m_sublayers))
            {
                // The index moves before the descent, so that when the walk climbs back to this
                // layer it goes on with the following sublayer instead of entering the same one
                // again.
                ++p->m_currentSublayer;
                p = p->m_sublayers[static_cast<size_t>(p->m_currentSublayer)];
                p->SetEnterFlags(true, true);
                continue;
            }
        }
        else
        {
            // Indices are not moved when a child leaves: read within the list only.
            if (p->m_currentChild > 0 && p->m_currentChild - 1 < count(p->m_children))
                return p->m_children[static_cast<size_t>(p->m_currentChild - 1)];
            // After a backward wrap the index equals the number of sublayers: with three of them
            // it is 3, so this step enters the one at 2. At index 0 there is nothing before it and
            // the walk climbs.
            if (p->m_currentSublayer > 0 && p->m_currentSublayer - 1 < count(p->m_sublayers))
            {
                --p->m_currentSublayer;
                p = p->m_sublayers[static_cast<size_t>(p->m_currentSublayer)];
                p->SetEnterFlags(true, true);
                continue;
            }
        }
        // A keep-focus layer holds the focus only while one of its children is on screen. Once
        // they are all hidden the walk leaves through the parent, so a closed layer does not trap
        // Tab.
        if (p->m_keepFocus && p->AnyChildShowing())
        {
            p->SetEnterFlags(true, true);
            continue;
        }
        if (p->m_parent == nullptr)
        {
            // The order starts again: the next round enters the nested layers from the first
            // (or, backward, the last) again.
            p->m_currentSublayer = forward ? -1 : count(p->m_sublayers);
            // The restart comes from the manager's root layer, not from the layer the walk ended
            // in, and a layer without a manager has no way to start again.
            return p->m_manager != nullptr ? p->m_manager->GetFirstFocusable(forward) : nullptr;
        }
        // The parent keeps its own indices, so the search continues there after the sublayer just
        // left.
        p = p->m_parent;
    }
}

// Records where the walk stands, in this layer and in each one above it. For a component in the
// third sublayer of the root, the root's index becomes 2, so that leaving that sublayer forward
// leads to the one at 3. A component that is not a child here leaves the child index as it was.
void AccessibilityLayer::MakeCurrent(SmartComponent* component)
{
    const auto found = std::find(m_children.begin(), m_children.end(), component);
    if (found != m_children.end())
        m_currentChild = static_cast<int>(found - m_children.begin());
    for (AccessibilityLayer* layer = this; layer->m_parent != nullptr; layer = layer->m_parent)
    {
        const auto& siblings = layer->m_parent->m_sublayers;
        const auto at = std::find(siblings.begin(), siblings.end(), layer);
        if (at == siblings.end())
            break;
        layer->m_parent->m_currentSublayer = static_cast<int>(at - siblings.begin());
    }
}

// Keeps the indices in step with the real focus, so the next move starts from the focused
// component and not from the last one that GetNext returned.
void AccessibilityLayer::onSmartComponentFocusGained(SmartComponent* component)
{
    MakeCurrent(component);
}

// The Tab press has to come while the component still points at this layer, because FocusNext
// begins from that pointer and gives nothing without it. The qualified call runs SmartComponent's
// own key handling even where a derived class overrides it.
void AccessibilityLayer::onSmartComponentDeleted(SmartComponent* component)
{
    if (std::find(m_children.begin(), m_children.end(), component) == m_children.end())
        return;
    // The focus moves on as Tab would, before the component leaves its layer.
    if (component->hasKeyboardFocus(true))
        component->SmartComponent::keyPressed(juce::KeyPress(juce::KeyPress::tabKey));
    component->setWantsKeyboardFocus(false);
    if (component->GetAccessibilityLayer() == this)
        component->SetAccessibilityLayer(nullptr);
    // The indices stay as they are, so m_currentChild may lie past the end of the shortened list;
    // GetNext checks its range before reading.
    m_children.erase(std::remove(m_children.begin(), m_children.end(), component), m_children.end());
}

// ---- AccessibilityLayersManager ----------------------------------------------------------------

AccessibilityLayersManager::AccessibilityLayersManager(std::string rootLayerName)
    : m_rootLayerName(std::move(rootLayerName))
{
}

AccessibilityLayersManager::~AccessibilityLayersManager()
{
    // The layers first: their components stop pointing at them.
    m_layers.clear();
}

// Applies the texts and the shortcut of an entry straight away, to a component that is already in
// the map. If it is not there yet they are skipped without an error, while the title stays in the
// layer's description for ResolveChildren to find later.
void AccessibilityLayersManager::ReadComponentEntry(const XmlNode& child, const std::string& title, SShared& context)
{
    const auto found = context.components.find(title);
    SmartComponent* component = found != context.components.end() ? found->second : nullptr;
    if (component == nullptr)
        return;
    const std::string name = ExpandedText(child, "name", context);
    const std::string description = ExpandedText(child, "description", context);
    std::string help = ExpandedText(child, "help", context);
    if (Present(child, "shortcut") != nullptr)
    {
        const std::string shortcut = ExpandedText(child, "shortcut", context);
        // A shortcut of F5 with the help text "Reloads" is announced as "Shortcut: F5 . Reloads".
        help = "Shortcut: " + shortcut + " . " + help;
        AccessibilityShortcut entry;
        entry.text = shortcut;
        entry.component = component;
        ParseShortcutString(entry);
        // The key is the normalised text, so two spellings with the same normal form count as one
        // shortcut and the second throws. FindShortcut looks up what MakeShortcutString builds, so
        // the two functions must agree on the spelling.
        if (!m_shortcuts.emplace(NormalizeShortcutString(shortcut), entry).second)
            THROW_TARVEL_EXCEPTION("[AccessibilityLayersManager] The shortcut " + shortcut + " is already used ");
    }
    component->SetAccessibilityTexts(name, description, help, false);
    component->ReadAccessibilityLayerAttributes(child, context);
}

// Reads one layer element and, by recursion, those nested in it; nothing is created but a
// description. Nested layers are stored before the one that contains them, since storing comes
// after the children are read.
void AccessibilityLayersManager::AddLayerFromXML(const XmlNode& node, const std::string& title, SShared& context,
                                                 const std::string& parentName, int order)
{
    AccessibilityLayerDescription description;
    description.name = title;
    description.parent = parentName;
    description.order = order;
    description.keepFocus = GetBoolAttributeOrDefault("keep-focus", &node, nullptr, false, context.doubleConstants);
    int nested = 0;
    UIBuilderUtils::ForEachChildNode(&node, context, [&](const XmlNode& child) {
        const std::string_view tag = NameOf(child);
        if (tag == "smartcomponent")
        {
            const std::string childTitle = context.GetRequiredStringAttribute("title", &child, nullptr, {});
            description.children.push_back(childTitle);
            ReadComponentEntry(child, childTitle, context);
        }
        else if (tag == "accessibilitylayer")
        {
            // Only nested layers advance the counter: for a component, layer A, a component and
            // layer B, A gets order 0 and B gets 1.
            AddLayerFromXML(child, context.GetRequiredStringAttribute("title", &child, nullptr, {}), context, title,
                            nested++);
        }
        else
        {
            THROW_TARVEL_EXCEPTION("[AccessibilityLayersManager] Unknown node " + std::string(tag) + " ");
        }
    });

    // A layer's content may be declared at the top level and its place by an empty nested
    // element elsewhere, in either order.
    const auto [stored, added] = m_descriptions.try_emplace(title, description);
    // The description was copied into the map, not moved, so the local one is still whole for the
    // merge below when the title was already known.
    if (added)
        return;
    // When the title is already stored, a nested element supplies only its parent and order, and a
    // top-level one supplies only the content. Keep-focus can be turned on by this merge but not
    // off.
    if (!parentName.empty())
    {
        stored->second.parent = parentName;
        stored->second.order = order;
    }
    else
    {
        stored->second.children = std::move(description.children);
        stored->second.keepFocus = stored->second.keepFocus || description.keepFocus;
    }
}

// Works in passes: every layer is created and registered first, then children and parents are
// resolved, then sublayers are sorted. The map goes through the names alphabetically, so a layer
// may come before its parent, and linking during the first pass would miss it.
void AccessibilityLayersManager::Build(SShared& context)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // Each build makes the layers it declared, also when making them fails: a later build of
    // the same builder must not meet them again.
    const std::map<std::string, AccessibilityLayerDescription> descriptions = std::exchange(m_descriptions, {});
    std::vector<AccessibilityLayer*> made;
    for (const auto& [name, description] : descriptions)
    {
        // A layer without a place in the tree is dropped here, unless it is the root. This is also
        // why a layer without a parent name in the second pass can only be the root.
        if (description.parent.empty() && name != m_rootLayerName)
            continue;
        // Layers of earlier builds stay in m_layers, so names must be unique across all the builds
        // of this manager.
        if (m_layers.count(name) != 0)
            THROW_TARVEL_EXCEPTION("[AccessibilityLayersManager] The name " + name +
                                   " is already taken by an other layer ");
        // Owned before it adopts anything, so that a failure leaves no component pointing at
        // a layer that is gone.
        AccessibilityLayer* layer =
            m_layers.emplace(name, std::make_unique<AccessibilityLayer>(this, description)).first->second.get();
        made.push_back(layer);
        // Among the named actions, in place of an action of the same name (kept alive here,
        // as the builder owned it).
        ISmartComponentListener*& slot = context.actions[name];
        // A layer in the slot already belongs to m_layers; taking it into m_displacedActions as
        // well would delete it twice.
        if (slot != nullptr && slot != layer && !IsLayer(slot))
            m_displacedActions.emplace_back(slot);
        slot = layer;
    }

    for (AccessibilityLayer* layer : made)
    {
        layer->ResolveChildren(context);
        if (!layer->GetParentName().empty())
        {
            // The parent is looked up among all the layers owned here, so it may come from an
            // earlier build. When no layer has that name, the new one is left unattached.
            if (AccessibilityLayer* parent = FindLayer(layer->GetParentName()))
                parent->AddSublayer(layer);
        }
        else
        {
            m_rootLayer = layer;
        }
    }
    // Sublayers were appended in name order: if "a" has order 1 and "b" order 0, the list is a, b
    // until this sort makes it b, a.
    for (AccessibilityLayer* layer : made)
        layer->SortSublayers();
    // A layer nested in one of an earlier build joined it after that layer was sorted.
    for (auto& [name, layer] : m_layers)
        if (std::find(made.begin(), made.end(), layer.get()) == made.end())
            layer->SortSublayers();
}

AccessibilityLayer* AccessibilityLayersManager::FindLayer(const std::string& name) const
{
    const auto found = m_layers.find(name);
    return found != m_layers.end() ? found->second.get() : nullptr;
}

// Compares addresses only, so the listener is not dereferenced and null gives false.
bool AccessibilityLayersManager::IsLayer(const ISmartComponentListener* listener) const
{
    return std::any_of(m_layers.begin(), m_layers.end(),
                       [listener](const auto& entry) { return entry.second.get() == listener; });
}

// Takes no ownership, and only the first layer given while there is no root has an effect. A root
// layer made by Build replaces it.
void AccessibilityLayersManager::AddLayer(AccessibilityLayer* layer)
{
    if (m_rootLayer == nullptr)
        m_rootLayer = layer;
}

// Follows only the first branch at each level, or the last when going backward, and gives null if
// that branch ends in an empty layer. Whether the component can take the focus is not checked
// here; FocusNext does that.
SmartComponent* AccessibilityLayersManager::GetFirstFocusable(bool forward) const
{
    const AccessibilityLayer* layer = m_rootLayer;
    while (layer != nullptr)
    {
        const auto& children = layer->GetChildren();
        if (!children.empty())
            return forward ? children.front() : children.back();
        const auto& sublayers = layer->GetSublayers();
        if (sublayers.empty())
            return nullptr;
        layer = forward ? sublayers.front() : sublayers.back();
    }
    return nullptr;
}

size_t AccessibilityLayersManager::AdoptedCount() const
{
    size_t count = 0;
    for (const auto& [name, layer] : m_layers)
        count += layer->GetChildren().size();
    // A root set through AddLayer is not in m_layers and is added separately; the test keeps a
    // root made by Build from being counted twice.
    if (m_rootLayer != nullptr && !IsLayer(m_rootLayer))
        count += m_rootLayer->GetChildren().size();
    return count;
}

// A component without an accessibility handler is accepted; one whose handler marks it as ignored
// is not, even though it could take the keyboard focus.
bool AccessibilityLayersManager::IsFocusCandidate(juce::Component* c)
{
    if (c == nullptr || !c->isShowing() || !c->isEnabled() || !c->getWantsKeyboardFocus())
        return false;
    if (juce::AccessibilityHandler* handler = c->getAccessibilityHandler())
        if (handler->getRole() == juce::AccessibilityRole::ignored || handler->getCurrentState().isIgnored())
            return false;
    return true;
}

// Returns the component that should take the focus next but does not move the focus itself. Null
// means that there is no layer to start from or that no candidate was found.
SmartComponent* AccessibilityLayersManager::FocusNext(SmartComponent* component, bool forward)
{
    AccessibilityLayer* layer = component != nullptr ? component->GetAccessibilityLayer() : nullptr;
    if (layer == nullptr)
        return nullptr;
    // Components that cannot take the focus are passed as if they had taken it. With none
    // that can (all hidden or disabled, keep-focus layers) the walk would go round for good:
    // it stops once every adopted component had its turn.
    const size_t limit =
        (layer->GetManager() != nullptr ? layer->GetManager()->AdoptedCount() : 0) + layer->GetChildren().size() + 1;
    for (size_t step = 0; step < limit; ++step)
    {
        SmartComponent* candidate = layer->GetNext(forward);
        if (candidate == nullptr)
            return nullptr;
        if (IsFocusCandidate(candidate))
            return candidate;
        AccessibilityLayer* next = candidate->GetAccessibilityLayer();
        if (next == nullptr)
            return nullptr;
        // Without this the indices would not move and GetNext could offer the same unusable
        // component again. The walk goes on from the candidate's own layer, which may differ from
        // the one asked.
        next->MakeCurrent(candidate);
        layer = next;
    }
    return nullptr;
}

// Turns the key press into the same text form as the map's keys. A key for which no text can be
// made matches nothing.
SmartComponent* AccessibilityLayersManager::FindShortcut(const juce::KeyPress& key) const
{
    if (m_shortcuts.empty())
        return nullptr;
    const std::string text =
        MakeShortcutString(static_cast<int32_t>(key.getModifiers().getRawFlags()), key.getKeyCode());
    if (text.empty())
        return nullptr;
    const auto found = m_shortcuts.find(text);
    return found != m_shortcuts.end() ? found->second.component : nullptr;
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
