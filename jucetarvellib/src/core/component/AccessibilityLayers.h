#pragma once

// Keyboard-focus layers. Descriptions declare layers among their actions: named, nestable
// groups of components that fix the Tab order of the interface, give those components their
// accessibility texts and bind keyboard shortcuts that put the focus on a component. The
// manager records each declaration while a description is read and makes the layer tree when
// the build ends; the key handling of SmartComponent asks it for the next component and for
// shortcuts.
//
// Thread: the message thread only (build, key handling and listener calls); nothing is locked.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/component/SmartComponent.h"
#include "language/description/ShortcutStrings.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

// A declared shortcut: its text, the component it focuses, modifiers and lower-case key.
using AccessibilityShortcut = ShortcutKey;

struct AccessibilityLayerDescription
{
    std::string name;
    std::vector<std::string> children;
    std::string parent;
    int order = 0;
    bool keepFocus = false;
};

// One layer: its components in focus order and its nested layers. A component belongs to one
// layer at a time; while adopted it wants the keyboard focus and has the layer among its
// listeners.
class AccessibilityLayer : public ISmartComponentListener
{
public:
    AccessibilityLayer(AccessibilityLayersManager* manager, const AccessibilityLayerDescription& description);
    // A layer made in code, outside any description.
    explicit AccessibilityLayer(AccessibilityLayersManager* manager = nullptr, std::string name = {});
    ~AccessibilityLayer() override;

    void onSmartComponentFocusGained(SmartComponent* component) override;
    // A focused component (or one holding the focus) passes it on as Tab would, then leaves.
    void onSmartComponentDeleted(SmartComponent* component) override;

    // Adopts a component at a place of the focus order (0..number of children); false for
    // none or a place outside. A component already here is a Tarvel::CException.
    bool AddChild(SmartComponent* component, int position);
    void Add(SmartComponent* component) { AddChild(component, static_cast<int>(m_children.size())); }
    // Turns the declared titles into components and adopts them; an unknown title is a
    // Tarvel::CException.
    void ResolveChildren(SShared& context);
    // The next component in focus order (forward or backward), or none.
    SmartComponent* GetNext(bool forward);
    // Makes the component the layer's current one, and this layer the current one of its
    // ancestors: the focus order goes on from there.
    void MakeCurrent(SmartComponent* component);

    void AddSublayer(AccessibilityLayer* layer);
    void SortSublayers();

    AccessibilityLayersManager* GetManager() const { return m_manager; }
    const std::string& GetName() const { return GetListenerName(); }
    const std::vector<SmartComponent*>& GetChildren() const { return m_children; }
    const std::vector<AccessibilityLayer*>& GetSublayers() const { return m_sublayers; }
    AccessibilityLayer* GetParent() const { return m_parent; }
    const std::string& GetParentName() const { return m_parentName; }
    bool KeepsFocus() const { return m_keepFocus; }
    int GetOrder() const { return m_order; }
    int GetCurrentChild() const { return m_currentChild; }
    int GetCurrentSublayer() const { return m_currentSublayer; }
    void SetEnterFlags(bool children, bool sublayers)
    {
        m_enterAtChildren = children;
        m_enterAtSublayers = sublayers;
    }
    bool EntersAtChildren() const { return m_enterAtChildren; }
    bool EntersAtSublayers() const { return m_enterAtSublayers; }

private:
    bool AnyChildShowing() const;

    AccessibilityLayersManager* m_manager;
    std::vector<SmartComponent*> m_children;
    std::vector<AccessibilityLayer*> m_sublayers;
    bool m_keepFocus = false;
    int m_order = 0;
    std::string m_parentName;
    std::vector<std::string> m_childTitles;
    AccessibilityLayer* m_parent = nullptr;
    // The nested layer the order is in; -1 before the first.
    int m_currentSublayer = -1;
    int m_currentChild = 0;
    bool m_enterAtChildren = false;
    bool m_enterAtSublayers = false;
};

// The layers of one builder and its shortcut table. The layers belong to the manager, which
// takes them off their components when it goes.
class AccessibilityLayersManager
{
public:
    explicit AccessibilityLayersManager(std::string rootLayerName = "Main Layer");
    ~AccessibilityLayersManager();
    AccessibilityLayersManager(const AccessibilityLayersManager&) = delete;
    AccessibilityLayersManager& operator=(const AccessibilityLayersManager&) = delete;

    // Records the layer an "accessibilitylayer" element declares, with its components' texts
    // and shortcuts. parentName is empty for a top-level element. Declaration errors are
    // Tarvel::CException.
    void AddLayerFromXML(const rapidxml::xml_node<>& node, const std::string& title, SShared& context,
                         const std::string& parentName, int order);
    // Makes the layers of this build's declarations and links the tree; each layer is also
    // registered among the build's named actions. A name already made is an error.
    void Build(SShared& context);

    AccessibilityLayer* FindLayer(const std::string& name) const;
    AccessibilityLayer* GetRootLayer() const { return m_rootLayer; }
    bool IsLayer(const ISmartComponentListener* listener) const;
    // The first (forward) or last (backward) component of the tree, focusable or not; none
    // without a root layer.
    SmartComponent* GetFirstFocusable(bool forward = true) const;
    // The next component after this one that can take the focus, or none. The walk stops
    // after visiting every adopted component once.
    static SmartComponent* FocusNext(SmartComponent* component, bool forward);
    static bool IsFocusCandidate(juce::Component* component);
    // The component a key press names through a declared shortcut, or none.
    SmartComponent* FindShortcut(const juce::KeyPress& key) const;
    const std::unordered_map<std::string, AccessibilityShortcut>& GetShortcuts() const { return m_shortcuts; }
    size_t AdoptedCount() const;

    // A layer made in code takes part in the tree as the root (when there is none yet).
    void AddLayer(AccessibilityLayer* layer);

private:
    void ReadComponentEntry(const rapidxml::xml_node<>& child, const std::string& title, SShared& context);

    std::map<std::string, std::unique_ptr<AccessibilityLayer>> m_layers;
    std::map<std::string, AccessibilityLayerDescription> m_descriptions;
    AccessibilityLayer* m_rootLayer = nullptr;
    std::string m_rootLayerName;
    std::unordered_map<std::string, AccessibilityShortcut> m_shortcuts;
    // Actions whose names a layer took over; kept alive as the builder owned them.
    std::vector<std::unique_ptr<ISmartComponentListener>> m_displacedActions;
    std::vector<AccessibilityLayer*> m_codeLayers;
};

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
