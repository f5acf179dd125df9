#pragma once

// The base of the multi-column (Miller-column) browsers: a tree shown as a row of columns,
// column 0 listing the top-level nodes and each further column the children of the node
// chosen in the column before it. Columns, items and separators come from templates declared
// as the browser's children. Selection is two-staged: navigation (arrows, clicks, the
// "Previous"/"Next" slots) pre-selects, a commit (click, double click, Return, "Validate")
// selects, which emits "ParentItemNameChanged", "ItemNameChanged" and "ItemPathChanged" and
// writes the chosen path and name into the browser's parameters ("selected-item",
// "pre-selected-item", "selected-item-name", "pre-selected-item-name").
//
// An error while the user navigates (a tree deeper than the columns without a list template)
// is caught where the key, click or slot entered and logged in "gui".
//
// Thread: the message thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <juce_events/juce_events.h>
#include <rapidxml.hpp>

#include "rest/MultiColumnBrowser/MCBTreeNode.h"
#include "core/binding/IViewControlledWithParamList.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class IMCBBrowserItem;
class IMessagePopup;
class MCBBrowserListContainer;
class MCBSeparator;
class ZoomableComponent;

struct MCBBrowserSettings
{
    std::string defaultItem;
    bool useBrowsingRotation = false;
    bool preSelection = true;
    bool closeOnClick = true;
    bool closeOnDoubleClick = true;
    bool closeOnReturn = true;
    bool closeOnEscape = true;
    bool usesFactoryUserPath = true;
    bool defaultIsFactory = true;
    bool notifyParamChange = true;
    std::string randomRestrictionFile;
    std::string mergeSimilarNodeDelimiter;
    std::string reorderFile;
    bool selectOnClick = true;
    std::string dummyItem;
    std::string zoomableComponent;
    std::string listContainer;
    std::string listTemplate;
    std::string itemTemplate;
    std::string separatorTemplate;

    // From the node, else its predefined style. Errors are Tarvel::CException.
    static MCBBrowserSettings Read(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context);
};

class IMCBBrowser : public DeclarativeUI::SmartComponent,
                    public DeclarativeUI::ISmartComponentListener,
                    public DeclarativeUI::IViewControlledWithParamList,
                    public juce::MessageListener
{
public:
    enum ParamSlot : size_t
    {
        kSelectedPath = 0,
        kPreSelectedPath = 1,
        kSelectedName = 2,
        kPreSelectedName = 3,
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void OnBrowserSignal(IMCBBrowser* browser, const std::string& signal, const std::string& value) = 0;
        virtual void OnBrowserClicked(IMCBBrowser* browser) = 0;
        virtual void OnBrowserHideRequested(IMCBBrowser* browser) = 0;
    };

    IMCBBrowser(const std::string& name, DeclarativeUI::SShared* context, const DeclarativeUI::ParamListSpec& params,
                const MCBBrowserSettings& settings);
    ~IMCBBrowser() override;

    // The concrete browser's part.
    virtual bool RemoveItem(MCBTreeNode* node) = 0;
    virtual void SelectNode(MCBTreeNode* node, bool preSelect, bool step);
    virtual void Save() = 0;
    virtual void OnDataTreeCreated() {}
    virtual MCBTreeNode* GetDefaultNode() = 0;
    virtual void CreateDataTree() = 0;

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void Show() override;
    void Hide() override;
    bool keyPressed(const juce::KeyPress& key) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    using DeclarativeUI::IViewControlled::RegisterSignalImpl;
    using DeclarativeUI::IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void handleMessage(const juce::Message&) override {}
    // The concrete browsers follow their parameters; the base does not.
    void UpdateViewFromModel(int32_t) override {}

    // Columns and data.
    MCBBrowserListContainer* GetOrCreateList(uint64_t index);
    void BuildDataTree();
    void RefreshData();
    // Hands every line of the text file to the function; an unopenable file logs a warning.
    static void ReadLines(const std::string& path, const std::function<void(const std::string&)>& function);
    // The reorder table of the "reorder-file".
    MCBTreeNode::Table ReadReorderTable() const;

    // Selection and navigation.
    void OpenNode(MCBTreeNode* node, bool forcePreSelect);
    void ShowSelection();
    bool MoveSelection(int64_t steps, bool usePreSelection, bool rotate);
    bool GoToParent();
    bool GoToChild();
    bool OnItemClicked(uint64_t column, uint64_t row);
    void CommitSelection(bool fromDoubleClick);
    MCBTreeNode* FindNodeInColumn(uint64_t column, uint64_t row) const;
    void ConfirmRemove(MCBTreeNode* node);
    void RemoveNode(MCBTreeNode* node);
    // The confirm action of a removal: the store, then the selection, then the tree.
    void RemoveConfirmed(MCBTreeNode* node);
    void SelectRandom();
    void Validate();
    void EmitSignal(const std::string& name, const std::string& value);
    // The action of the browser's slot of that name (empty for other names), and running it
    // as the slot does.
    std::function<void()> SlotAction(const std::string& name);
    void CallSlot(const std::string& name);
    // Visible, and every ancestor visible.
    bool IsShownInTree() const;
    void ClearListsFrom(uint64_t index);
    // Runs a user action; a framework error inside it is logged in "gui" and goes no further.
    bool Guarded(const char* what, const std::function<bool()>& action);

    MCBTreeNode* GetRoot() const { return m_root.get(); }
    uint64_t GetTreeGeneration() const { return m_treeGeneration; }
    void SetRoot(std::unique_ptr<MCBTreeNode> root) { m_root = std::move(root); }
    MCBTreeNode* GetSelectedNode() const { return m_selectedNode; }
    MCBTreeNode* GetPreSelectedNode() const { return m_preSelectedNode; }
    void SetSelectedNode(MCBTreeNode* node) { m_selectedNode = node; }
    void SetPreSelectedNode(MCBTreeNode* node) { m_preSelectedNode = node; }
    uint64_t GetCurrentColumn() const { return m_currentColumn; }
    void SetCurrentColumn(uint64_t column) { m_currentColumn = column; }
    const std::vector<MCBBrowserListContainer*>& GetColumns() const { return m_columns; }
    const MCBBrowserSettings& GetSettings() const { return m_settings; }
    MCBBrowserSettings& Settings() { return m_settings; }
    bool IsKeyboardNavigationEnabled() const { return m_keyboardNavigation; }
    void SetKeyboardNavigationEnabled(bool on) { m_keyboardNavigation = on; }
    Listener* GetListener() const { return m_listener; }
    void SetListener(Listener* listener) { m_listener = listener; }
    IMessagePopup* GetMessagePopup() const { return m_messagePopup; }
    void SetMessagePopup(IMessagePopup* popup) { m_messagePopup = popup; }
    IMCBBrowserItem* GetDefaultItemTemplate() const { return m_itemTemplate.get(); }
    DeclarativeUI::SmartComponent* GetListContainer() const { return m_listContainer; }
    // The parameter id of a slot, -1 when unbound.
    int32_t ParamId(ParamSlot slot) const;

protected:
    struct OwnSignals;

    void TakeKeyboardFocus();
    // Fires the browser's signal of that name when something is connected, without telling
    // the listener.
    void FireSignal(const std::string& name, const std::string& value);
    void CommitPreSelected();
    DeclarativeUI::SShared* m_context;
    MCBBrowserSettings m_settings;
    std::unique_ptr<MCBTreeNode> m_root;
    MCBTreeNode* m_preSelectedNode = nullptr;
    MCBTreeNode* m_selectedNode = nullptr;
    IMessagePopup* m_messagePopup = nullptr;
    // Counts the rebuilds of the tree: node pointers held across a signal or a parameter
    // write are dropped when it changed.
    uint64_t m_treeGeneration = 0;

private:
    void ScrollColumnCentred(MCBBrowserListContainer& column);

    std::unique_ptr<MCBBrowserListContainer> m_listTemplate;
    std::unique_ptr<IMCBBrowserItem> m_itemTemplate;
    std::unique_ptr<MCBSeparator> m_separatorTemplate;
    // Declared templates taken off display; their icon children serve the clones.
    std::vector<std::unique_ptr<DeclarativeUI::SmartComponent>> m_declaredTemplates;
    DeclarativeUI::SmartComponent* m_listContainer = nullptr;
    ZoomableComponent* m_zoomable = nullptr;
    uint64_t m_currentColumn = 0;
    std::vector<MCBBrowserListContainer*> m_columns;
    bool m_keyboardNavigation = true;
    std::unique_ptr<OwnSignals> m_signals;
    Listener* m_listener = nullptr;
    std::map<std::string, std::function<void(const std::string&)>> m_emitters;
};

} // namespace Tarvel::JuceTarvelLib
