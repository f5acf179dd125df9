/*
 * Drives a browser that shows a tree of items in several columns. UpdateAfterChildrenLoading takes
 * the declared templates out of the component tree, collects the columns and builds the data tree;
 * InitAfterAllGUILoaded then looks up the popup and listens to the root component. GetOrCreateList
 * adds columns from the templates when an index beyond the present ones is asked for. RefreshData
 * replaces the tree and must reset the selected and pre-selected nodes with it, as they point into
 * it. Commands arrive as slot names, and texts leave through the emitters.
 */
#include "rest/MultiColumnBrowser/IMCBBrowser.h"

#include <fstream>
#include <map>
#include <stdexcept>

#include <boost/signals2/signal.hpp>

#include "CException.h"
#include "CLog.h"
#include "rest/MultiColumnBrowser/MCBBrowserItem.h"
#include "rest/MultiColumnBrowser/MCBBrowserListContainer.h"
#include "rest/MultiColumnBrowser/MCBSeparator.h"
#include "Resources.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/layout/ZoomableComponent.h"
#include "core/widgets/windows/MessagePopup.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;

namespace
{
const std::vector<std::string> kParamRoles{"selected-item", "pre-selected-item", "selected-item-name",
                                           "pre-selected-item-name"};

// The descendants of a component that are columns, depth first in child order.
void CollectColumns(SmartComponent& component, std::vector<MCBBrowserListContainer*>& out)
{
    for (size_t i = 0; i < component.GetSmartChildCount(); ++i)
    {
        SmartComponent* child = component.GetSmartChild(i);
        if (child == nullptr)
            continue;
        if (auto* column = dynamic_cast<MCBBrowserListContainer*>(child))
        {
            out.push_back(column);
            // The search does not go into a column, so a column nested in another is not listed.
            // The order found here becomes the list index.
            continue;
        }
        CollectColumns(*child, out);
    }
}

// Splits at the delimiter and leaves out empty parts: "a//b/" split at '/' gives "a" and "b", and
// an empty text gives an empty vector.
std::vector<std::string> SplitDropEmpty(const std::string& text, char delimiter)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size())
    {
        const size_t p = text.find(delimiter, start);
        const size_t end = p == std::string::npos ? text.size() : p;
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        if (p == std::string::npos)
            break;
        start = p + 1;
    }
    return parts;
}
} // namespace

// A signal exists only once RegisterSignalImpl was asked for its name; until then its pointer is
// null and its emitter does nothing.
struct IMCBBrowser::OwnSignals
{
    using Text = boost::signals2::signal<void(const std::string&)>;
    std::unique_ptr<Text> parentItemNameChanged;
    std::unique_ptr<Text> itemPathChanged;
    std::unique_ptr<Text> itemNameChanged;
};

// Attributes are looked up in the node together with its style. A missing text becomes an empty
// string, which the building steps take as "not set".
MCBBrowserSettings MCBBrowserSettings::Read(const rapidxml::xml_node<>& node, SShared& context)
{
    const rapidxml::xml_node<>* style = context.GetNodeStyle(&node);
    MCBBrowserSettings s;
    const auto& k = context.doubleConstants;
    const auto flag = [&](const char* name, bool defaultValue) {
        return GetBoolAttributeOrDefault(name, &node, style, defaultValue, k);
    };
    // Constants are expanded only in the names of components and templates; item paths, file names
    // and the delimiter are taken literally.
    const auto text = [&](const char* name, bool expand) {
        const auto* attribute = GetAttribute(name, &node, style);
        if (attribute == nullptr)
            return std::string();
        std::string value(ValueOf(*attribute));
        return expand ? context.ExpandConstants(value) : value;
    };
    s.defaultItem = text("default-item", false);
    s.useBrowsingRotation = flag("use-browsing-rotation", false);
    s.preSelection = flag("pre-selection", true);
    s.closeOnClick = flag("close-on-click", true);
    s.closeOnDoubleClick = flag("close-on-double-click", true);
    s.closeOnReturn = flag("close-on-return", true);
    s.closeOnEscape = flag("close-on-escape", true);
    s.usesFactoryUserPath = flag("uses-factory-user-path", true);
    s.defaultIsFactory = flag("default-is-factory", true);
    s.notifyParamChange = flag("notify-param-change", true);
    s.randomRestrictionFile = text("random-restriction-file", false);
    s.mergeSimilarNodeDelimiter = text("merge-similar-node-delimiter", false);
    s.reorderFile = text("reorder-file", false);
    s.selectOnClick = flag("select-on-click", true);
    s.dummyItem = text("dummy-item", false);
    s.zoomableComponent = text("zoomable-component", true);
    s.listContainer = text("list-container", true);
    s.listTemplate = text("list-template", true);
    s.itemTemplate = text("item-template", true);
    s.separatorTemplate = text("separator-template", true);
    return s;
}

IMCBBrowser::IMCBBrowser(const std::string& name, SShared* context, const DeclarativeUI::ParamListSpec& params,
                         const MCBBrowserSettings& settings)
    : SmartComponent(name)
    , ISmartComponentListener(name + "_Listener")
    , IViewControlledWithParamList(params.generator, this,
                                   DeclarativeUI::ParamListSpec::WithParamNames(params, kParamRoles))
    , m_context(context)
    , m_settings(settings)
    , m_signals(std::make_unique<OwnSignals>())
{
    // The emitter holds a pointer to the member, not to the signal, because no signal exists yet
    // at construction and a later registration may replace it. It looks the signal up at each
    // call.
    const auto emitter = [this](std::unique_ptr<OwnSignals::Text> OwnSignals::*member) {
        return [this, member](const std::string& value) {
            if ((*m_signals).*member != nullptr)
                (*((*m_signals).*member))(value);
        };
    };
    m_emitters["ParentItemNameChanged"] = emitter(&OwnSignals::parentItemNameChanged);
    m_emitters["ItemNameChanged"] = emitter(&OwnSignals::itemNameChanged);
    m_emitters["ItemPathChanged"] = emitter(&OwnSignals::itemPathChanged);
}

IMCBBrowser::~IMCBBrowser()
{
    // The listener base stops observing the root component itself.
    m_selectedNode = m_preSelectedNode = nullptr;
    m_columns.clear();
}

// A slot past the end of paramList gives -1 instead of reading out of range.
int32_t IMCBBrowser::ParamId(ParamSlot slot) const
{
    return slot < paramList.size() ? paramList[slot] : -1;
}

// Turns an exception derived from std::exception into a log entry and the result false, so that a
// failing slot or refresh does not reach the caller.
bool IMCBBrowser::Guarded(const char* what, const std::function<bool()>& action)
{
    try
    {
        return action();
    }
    catch (const std::exception& e)
    {
        TLOG("gui", CLog::Error, getName() << " : " << what << " failed: " << e.what());
        return false;
    }
}

// ---- Building -------------------------------------------------------------------------------

void IMCBBrowser::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    if (!m_settings.zoomableComponent.empty())
        m_zoomable = &GetRequiredChildAs<ZoomableComponent>(m_settings.zoomableComponent, false);
    if (!m_settings.listContainer.empty())
        m_listContainer = GetChild(m_settings.listContainer, true);
    // An empty name means that no such template is wanted and gives null; a name that is declared
    // but not found throws and ends the loading.
    const auto take = [this](const std::string& name, const char* kind) -> std::unique_ptr<SmartComponent> {
        if (name.empty())
            return nullptr;
        std::unique_ptr<SmartComponent> taken = TakeChild(name, true);
        if (taken == nullptr)
            THROW_TARVEL_EXCEPTION(std::string("The declared ") + kind + " template " + name + " could not be found !");
        return taken;
    };
    // The tag only carries the wanted type and is never dereferenced. Ownership is released after
    // the cast has succeeded, so a component of another type is destroyed on return and the
    // template stays null.
    const auto typed = [](std::unique_ptr<SmartComponent> component, auto* tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        if (auto* cast = dynamic_cast<T*>(component.get()))
        {
            component.release();
            return std::unique_ptr<T>(cast);
        }
        return std::unique_ptr<T>();
    };
    m_itemTemplate = typed(take(m_settings.itemTemplate, "item"), static_cast<IMCBBrowserItem*>(nullptr));
    m_listTemplate = typed(take(m_settings.listTemplate, "list"), static_cast<MCBBrowserListContainer*>(nullptr));
    m_separatorTemplate = typed(take(m_settings.separatorTemplate, "separator"), static_cast<MCBSeparator*>(nullptr));
    if (m_separatorTemplate != nullptr)
        m_separatorTemplate->Place(*m_separatorTemplate, 0, 0, -1);

    // Has to follow the taking of the templates: a list template still in the tree would be
    // collected as a column.
    m_columns.clear();
    CollectColumns(*this, m_columns);
    for (size_t i = 0; i < m_columns.size(); ++i)
    {
        m_columns[i]->SetListIndex(i);
        m_columns[i]->SetOwner(this);
    }
    // Starts at the last column. The value is 0 without columns too, so it does not prove that a
    // column exists.
    m_currentColumn = m_columns.empty() ? 0 : m_columns.size() - 1;

    BuildDataTree();
    m_selectedNode = GetDefaultNode();
    if (m_settings.preSelection)
        m_preSelectedNode = m_selectedNode;

    // Item and separator templates per column, by the columns' names.
    std::vector<SmartComponent*> itemChildren, separatorChildren;
    // Looks at direct children only and gathers them before anything is removed, because TakeChild
    // below changes the list that GetSmartChild indexes.
    for (size_t i = 0; i < GetSmartChildCount(); ++i)
    {
        SmartComponent* child = GetSmartChild(i);
        if (dynamic_cast<IMCBBrowserItem*>(child) != nullptr)
            itemChildren.push_back(child);
        else if (dynamic_cast<MCBSeparator*>(child) != nullptr)
            separatorChildren.push_back(child);
    }
    for (SmartComponent* child : itemChildren)
    {
        auto* item = static_cast<IMCBBrowserItem*>(child);
        for (MCBBrowserListContainer* column : m_columns)
        {
            // One item can name several columns, and each gets its own clone. If two items name
            // the same column, the later child's clone is set last.
            const auto& names = item->GetListNames();
            if (std::find(names.begin(), names.end(), column->getName().toStdString()) == names.end())
                continue;
            std::unique_ptr<IMCBBrowserItem> clone = item->Clone("Template_Item");
            clone->SetFactory(false);
            clone->Configure(*item, IMCBBrowserItem::kNoIndex, {0, 0});
            column->SetItemTemplate(std::move(clone));
        }
        // The original leaves the children but stays alive in m_declaredTemplates.
        m_declaredTemplates.push_back(TakeChild(item->getName().toStdString(), false));
    }
    // Columns that no declared item named fall back to the browser's default item template;
    // without one the loading ends with an exception.
    for (MCBBrowserListContainer* column : m_columns)
    {
        if (column->GetItemTemplate() != nullptr)
            continue;
        if (m_itemTemplate == nullptr)
            THROW_TARVEL_EXCEPTION("List " + column->getName().toStdString() +
                                   " has no dedicated item template, and there is no default item template in browser");
        std::unique_ptr<IMCBBrowserItem> clone = m_itemTemplate->Clone("Template_Item");
        clone->SetFactory(false);
        clone->Configure(*m_itemTemplate, IMCBBrowserItem::kNoIndex, {0, 0});
        column->SetItemTemplate(std::move(clone));
    }
    // Separators are handed out by column name like the items, but there is no fallback and a
    // column without one raises no error.
    for (SmartComponent* child : separatorChildren)
    {
        auto* separator = static_cast<MCBSeparator*>(child);
        for (MCBBrowserListContainer* column : m_columns)
        {
            const auto& names = separator->GetListNames();
            if (std::find(names.begin(), names.end(), column->getName().toStdString()) == names.end())
                continue;
            std::unique_ptr<MCBSeparator> clone = separator->Clone();
            clone->InitFromTemplate(*separator, -1, 0, 0, -1);
            // Read beforehand because the order in which call arguments are evaluated is
            // unspecified: the move could empty the pointer before IsVertical is called.
            const bool vertical = clone->IsVertical();
            column->SetSeparatorTemplate(std::move(clone), vertical);
        }
        m_declaredTemplates.push_back(TakeChild(separator->getName().toStdString(), false));
    }
    for (MCBBrowserListContainer* column : m_columns)
        if (column->GetItemTemplate() == nullptr)
            THROW_TARVEL_EXCEPTION("smartcomponent " + column->getName().toStdString() +
                                   " has no specified IMCBBrowserItem defined.");
}

void IMCBBrowser::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    // Without a context there is neither a popup to find nor a root component to listen to.
    if (m_context == nullptr)
        return;
    m_messagePopup = m_context->GetRequiredComponentAs<MessagePopup>("MessagePopup");
    if (m_context->rootComponent != nullptr)
        DeclarativeUI::AddListener(m_context->rootComponent, this);
}

// Returns the column of that index and first creates those missing before it, so indices have no
// gaps: with two columns, asking for 4 creates "List #2", "List #3" and "List #4". Both templates
// are checked before anything is created, so a missing one leaves the columns as they were.
MCBBrowserListContainer* IMCBBrowser::GetOrCreateList(uint64_t index)
{
    if (index < m_columns.size())
        return m_columns[index];
    if (m_listTemplate == nullptr)
        THROW_TARVEL_EXCEPTION("New list for index " + std::to_string(index) +
                               " requested, but there is no list template (see attribute \"list-template\")");
    if (m_itemTemplate == nullptr)
        THROW_TARVEL_EXCEPTION("New list for index " + std::to_string(index) +
                               " requested, but there is no item template (see attribute \"item-template\")");
    for (uint64_t p = m_columns.size(); p <= index; ++p)
    {
        std::unique_ptr<MCBBrowserListContainer> column = m_listTemplate->Clone("List #" + std::to_string(p));
        // Kept because the unique_ptr gives up the column below, while the remaining steps and
        // m_columns still need its address.
        MCBBrowserListContainer* raw = column.get();
        std::unique_ptr<IMCBBrowserItem> item = m_itemTemplate->Clone("tmp");
        item->CopyLook(*m_itemTemplate);
        item->UpdateAfterChildrenLoading();
        raw->SetItemTemplate(std::move(item));
        raw->SetOwner(this);
        raw->SetRenderContext(GetRenderContext());
        raw->SetListIndex(p);
        raw->UpdateAfterChildrenLoading();
        m_columns.push_back(raw);
        if (m_listContainer != nullptr)
        {
            m_listContainer->addAndMakeVisible(column.release());
            m_listContainer->AddSmartChild(raw);
            m_listContainer->UpdateChildrenLayout();
            if (m_zoomable != nullptr)
                m_zoomable->UpdateChildrenLayout();
        }
        else
        {
            // Without a container the browser itself holds the column.
            addAndMakeVisible(column.release());
            AddSmartChild(raw);
        }
        raw->SetRowCount(0);
    }
    return m_columns[index];
}

// Calls the function for each line, empty ones included. A file that cannot be opened only logs a
// warning, and the caller goes on as if it had no lines.
void IMCBBrowser::ReadLines(const std::string& path, const std::function<void(const std::string&)>& function)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
    {
        TLOG("gui", CLog::Warning, "Unable to open file: " << path);
        return;
    }
    std::string line;
    while (std::getline(stream, line))
    {
        // Binary mode keeps "\r\n" as it is on each platform, so the '\r' that getline leaves is
        // removed by hand.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        function(line);
    }
}

// Lines with the same second field gather in one entry, in order of first appearance, with the
// first and third fields as a move. For example "A;K;B" and "C;K;D" give one entry K with the
// moves A, B and C, D. Further fields are ignored.
MCBTreeNode::Table IMCBBrowser::ReadReorderTable() const
{
    MCBTreeNode::Table table;
    if (m_settings.reorderFile.empty())
        return table;
    const std::string path = Resources::GetInstance()->GetResourcesFolder() + "/" + m_settings.reorderFile;
    ReadLines(path, [&](const std::string& line) {
        const std::vector<std::string> fields = SplitDropEmpty(line, ';');
        // Empty fields vanish in the split, so "a;;b" has two fields and is skipped with a
        // warning.
        if (fields.size() < 3)
        {
            TLOG("gui", CLog::Warning, "File " << path << " has an ill-formed line: " << line);
            return;
        }
        auto entry = std::find_if(table.begin(), table.end(),
                                  [&](const MCBTreeNode::TableEntry& e) { return e.sourceKey == fields[1]; });
        if (entry == table.end())
        {
            table.push_back({fields[1], {}});
            // push_back may invalidate iterators, so the new entry is fetched again.
            entry = table.end() - 1;
        }
        entry->moves.push_back({fields[0], fields[2]});
    });
    return table;
}

// The steps build on each other: the dummy path is added to the created tree, then leaves are
// grouped, then children are moved, so the reorder table works on the tree as it is after
// grouping. OnDataTreeCreated sees the final shape and is not called without a root.
void IMCBBrowser::BuildDataTree()
{
    // RefreshData raises the counter as well, so one refresh adds two: compare it for equality
    // rather than counting rebuilds with it.
    ++m_treeGeneration;
    CreateDataTree();
    if (m_root == nullptr)
        return;
    if (!m_settings.dummyItem.empty())
    {
        const std::vector<std::string> segments = SplitDropEmpty(m_settings.dummyItem, '/');
        MCBTreeNode* node = m_root.get();
        // Walks down the path and creates what is missing: for "A/B/C" with only A present, B and
        // C are added, each one level deeper than its parent, and C gets the dummy mark.
        for (const std::string& segment : segments)
        {
            MCBTreeNode* child = node->GetChildByKey(segment);
            if (child == nullptr)
            {
                auto made = std::make_unique<MCBTreeNode>(segment, std::string(), segment == segments.back());
                made->SetDepth(node->GetDepth() + 1);
                // The plain pointer is taken before the move, after which made is empty.
                child = made.get();
                node->AddChild(std::move(made));
            }
            node = child;
        }
        // A setting made of slashes alone has no segments and leaves the walk at the root, which
        // must not become the dummy.
        if (node != m_root.get())
            node->SetDummy(true);
    }
    if (!m_settings.mergeSimilarNodeDelimiter.empty())
    {
        const std::string& delimiter = m_settings.mergeSimilarNodeDelimiter;
        m_root->Visit([&delimiter](MCBTreeNode& node) {
            if (!node.IsLeaf())
                node.GroupLeavesByDelimiter(delimiter);
        });
    }
    if (!m_settings.reorderFile.empty())
    {
        const MCBTreeNode::Table table = ReadReorderTable();
        if (!table.empty())
            m_root->MoveChildrenByTable(table);
    }
    OnDataTreeCreated();
}

// Discards the tree and starts again from the default node; the earlier selection is not restored.
void IMCBBrowser::RefreshData()
{
    ++m_treeGeneration;
    m_root.reset();
    // Both pointed into the tree just destroyed and must not outlive it.
    m_selectedNode = m_preSelectedNode = nullptr;
    BuildDataTree();
    m_selectedNode = GetDefaultNode();
    if (m_settings.preSelection)
        m_preSelectedNode = m_selectedNode;
    if (m_selectedNode != nullptr)
    {
        // The current column follows the node's depth. A negative depth is raised to 0, as it
        // would turn into a huge index in the unsigned type.
        m_currentColumn = static_cast<uint64_t>(std::max<int64_t>(0, m_selectedNode->GetDepth()));
        ShowSelection();
    }
}

void IMCBBrowser::Show()
{
    setVisible(true);
    // A failed refresh is logged and does not stop the browser from staying visible and taking the
    // focus.
    Guarded("show", [this] {
        RefreshData();
        return true;
    });
    TakeKeyboardFocus();
}

void IMCBBrowser::TakeKeyboardFocus()
{
    // The argument false asks about this component alone, so a focused child does not count and
    // the browser takes the focus from it.
    if (hasKeyboardFocus(false))
        return;
    setWantsKeyboardFocus(true);
    // JUCE expects a component to be showing on screen when it grabs the focus.
    if (isShowing())
        grabKeyboardFocus();
}

// With a listener set, hiding is only requested: the browser stays visible until the listener
// acts. Without one it hides itself.
void IMCBBrowser::Hide()
{
    setWantsKeyboardFocus(false);
    if (m_listener != nullptr)
    {
        m_listener->OnBrowserHideRequested(this);
        return;
    }
    setVisible(false);
}

// ---- Signals and slots ----------------------------------------------------------------------

bool IMCBBrowser::RegisterSignalImpl(const std::string& name)
{
    using Text = OwnSignals::Text;
    // The browser's own names choose which signal to create; other names go to the base. Asking
    // again for a name makes a new signal and destroys the earlier one with its connections.
    std::unique_ptr<Text>* slot = nullptr;
    if (name == "ParentItemNameChanged")
        slot = &m_signals->parentItemNameChanged;
    else if (name == "ItemPathChanged")
        slot = &m_signals->itemPathChanged;
    else if (name == "ItemNameChanged")
        slot = &m_signals->itemNameChanged;
    if (slot == nullptr)
        return SmartComponent::RegisterSignalImpl(name);
    *slot = std::make_unique<Text>();
    // Follows the creation, because the address registered has to be that of the new signal.
    RegisterSignal(name, slot->get());
    return true;
}

// Maps a name to its action without running it. An empty function means an unknown name, which
// lets RegisterSlotImpl use the result as a test and CallSlot run it.
std::function<void()> IMCBBrowser::SlotAction(const std::string& name)
{
    if (name == "CloseBrowser")
        return [this] { Hide(); };
    if (name == "OpenBrowser")
        return [this] { Show(); };
    if (name == "Previous" || name == "Next")
    {
        const int64_t steps = name == "Next" ? 1 : -1;
        // The visibility test is inside the lambda, so it is made at each call and not when the
        // slot is looked up.
        return [this, steps] { MoveSelection(steps, m_settings.preSelection && IsShownInTree(), false); };
    }
    if (name == "Validate")
        return [this] { Validate(); };
    if (name == "Back")
        return [this] {
            // Does nothing without a pre-selected node or when that node is the root, which has no
            // parent.
            if (m_preSelectedNode != nullptr && m_preSelectedNode->GetParent() != nullptr)
                GoToParent();
        };
    if (name == "ToggleVisibleBrowser")
        return [this] {
            if (isVisible())
                Hide();
            else
                Show();
        };
    if (name == "SelectRandom")
        return [this] { SelectRandom(); };
    if (name == "RefreshData")
        return [this] { RefreshData(); };
    return {};
}

// An unknown name is ignored without a log entry; an action that throws is logged under the slot's
// name.
void IMCBBrowser::CallSlot(const std::string& name)
{
    if (std::function<void()> action = SlotAction(name))
        Guarded(name.c_str(), [&action] {
            action();
            return true;
        });
}

bool IMCBBrowser::RegisterSlotImpl(const std::string& name)
{
    if (!SlotAction(name))
        return SmartComponent::RegisterSlotImpl(name);
    // The slot keeps only the name and goes through CallSlot, so a connected signal gets the same
    // exception handling as a direct call.
    RegisterSlot<void()>(name, [this, name] { CallSlot(name); });
    return true;
}

// Walks up to the topmost parent, so a visible browser inside a hidden panel counts as not shown.
// Unlike JUCE's isShowing, it does not ask whether there is a window on screen.
bool IMCBBrowser::IsShownInTree() const
{
    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        if (!c->isVisible())
            return false;
    return true;
}

// Raises the signal alone: unlike EmitSignal, it passes over an unknown name silently and does not
// tell the listener.
void IMCBBrowser::FireSignal(const std::string& name, const std::string& value)
{
    const auto found = m_emitters.find(name);
    if (found != m_emitters.end())
        found->second(value);
}

void IMCBBrowser::EmitSignal(const std::string& name, const std::string& value)
{
    const auto found = m_emitters.find(name);
    if (found == m_emitters.end())
    {
        TLOG("gui", CLog::Error, "Signal not found for browser " << getName() << " : " << name);
        return;
    }
    // The signal's slots run before the listener is told. The listener also hears of a known name
    // whose signal was never registered, since the emitter then simply does nothing.
    found->second(value);
    if (m_listener != nullptr)
        m_listener->OnBrowserSignal(this, name, value);
}

} // namespace Tarvel::JuceTarvelLib
