// The browser's selection and navigation: two-stage selection, clicks, keys, slots, random
// choice and removal after confirmation.

#include <cstdlib>

#include "CLog.h"
#include "rest/MultiColumnBrowser/IMCBBrowser.h"
#include "rest/MultiColumnBrowser/MCBBrowserItem.h"
#include "rest/MultiColumnBrowser/MCBBrowserListContainer.h"
#include "Resources.h"
#include "language/description/SShared.h"
#include "core/widgets/layout/ZoomableComponent.h"
#include "core/widgets/windows/IMessagePopup.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

namespace
{
uint64_t DepthOf(const MCBTreeNode& node)
{
    // Negative depths are clamped to 0 so that the result can be used as a column index; a node at
    // depth 0 is a row of column 0.
    return static_cast<uint64_t>(std::max<int64_t>(0, node.GetDepth()));
}

// The ancestor of node (or node itself) at that depth, or null.
const MCBTreeNode* AncestorAt(const MCBTreeNode* node, int64_t depth)
{
    while (node != nullptr && node->GetDepth() > depth)
        node = node->GetParent();
    // A start node that is null or already shallower than the wanted depth never enters the loop
    // and gives null here.
    return node != nullptr && node->GetDepth() == depth ? node : nullptr;
}

// True for the ancestor itself as well as for anything below it; a null node lies within nothing.
bool IsWithin(const MCBTreeNode* node, const MCBTreeNode* ancestor)
{
    for (; node != nullptr; node = node->GetParent())
        if (node == ancestor)
            return true;
    return false;
}

// Splits at semicolons and drops empty fields: "a;;b" pushes "a" (0 to 1), skips the empty range
// at 2, then pushes "b" and stops.
std::vector<std::string> SplitFields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    // After a trailing semicolon start equals the line length; find then reports nothing, the
    // empty field is skipped and the loop ends.
    while (start <= line.size())
    {
        const size_t p = line.find(';', start);
        const size_t end = p == std::string::npos ? line.size() : p;
        if (end > start)
            fields.push_back(line.substr(start, end - start));
        if (p == std::string::npos)
            break;
        start = p + 1;
    }
    return fields;
}
} // namespace

// The columns stay in m_columns and are only emptied, so they can be filled again later. An index
// past the last column does nothing.
void IMCBBrowser::ClearListsFrom(uint64_t index)
{
    for (uint64_t i = index; i < m_columns.size(); ++i)
    {
        m_columns[i]->SetRowCount(0);
        m_columns[i]->RefreshItems();
    }
}

// Finds what a row stands for by following the pre-selected rows of the columns to its left. With
// row 3 pre-selected in column 0 and none in column 1, column 2 row 4 is root child 3, its child
// 0, then that node's child 4.
MCBTreeNode* IMCBBrowser::FindNodeInColumn(uint64_t column, uint64_t row) const
{
    MCBTreeNode* node = m_root.get();
    for (uint64_t i = 0; node != nullptr && i < column; ++i)
    {
        uint64_t index = 0;
        if (i < m_columns.size() && m_columns[i]->GetPreSelectedRow() != MCBBrowserListContainer::kNoRow)
            index = m_columns[i]->GetPreSelectedRow();
        node = node->GetChildAt(index);
    }
    return node != nullptr ? node->GetChildAt(row) : nullptr;
}

void IMCBBrowser::OpenNode(MCBTreeNode* node, bool forcePreSelect)
{
    // A node without an index has no row in a column, so there is nothing to open.
    if (node == nullptr || !node->GetIndex())
        return;
    const uint64_t depth = DepthOf(*node);
    const uint64_t row = *node->GetIndex();
    MCBBrowserListContainer* column = GetOrCreateList(depth);
    // Only one of the two node pointers changes here. With pre-selection enabled this is the
    // pre-selected one even when the caller is committing, so after a commit through SelectNode
    // both pointers stand on the same node.
    if (m_settings.preSelection || forcePreSelect)
    {
        m_preSelectedNode = node;
        // The row may have no item yet; rows are created from it onwards before it is
        // pre-selected.
        if (column->GetRowItem(row) == nullptr)
            column->CreateRowsFrom(row);
        column->PreSelectRow(row);
    }
    else
    {
        m_selectedNode = node;
        column->SelectRow(row, true);
        column->RefreshItems();
    }
    MCBTreeNode* first = node->IsLeaf() ? nullptr : node->GetChildAt(0);
    if (first != nullptr)
    {
        MCBBrowserListContainer* next = GetOrCreateList(depth + 1);
        next->SetRowCount(node->GetChildCount());
        next->RefreshItems();
        // When the selected node lies below the opened one, its branch is marked in the child
        // column. With the selection at {2, 0, 5}, opening node {2} selects row path[1] = 0 in
        // column 1.
        if (m_selectedNode != nullptr && m_selectedNode->GetDepth() > node->GetDepth() &&
            AncestorAt(m_selectedNode, node->GetDepth()) == node)
        {
            const std::vector<uint64_t> path = m_selectedNode->GetIndexPath();
            if (depth + 1 < path.size())
                next->SelectRow(path[depth + 1], true);
        }
    }
    // The current column follows the pre-selected node, so callers such as GoToParent and
    // GoToChild can read m_currentColumn for the new column right after SelectNode.
    if (m_preSelectedNode != nullptr)
        m_currentColumn = DepthOf(*m_preSelectedNode);
    // A leaf at depth 1 empties the columns from 2 on. A folder whose first child is a leaf keeps
    // column 2 and empties from 3 on. If the first child is a folder, deeper columns are left to
    // the caller.
    if (node->IsLeaf())
        ClearListsFrom(depth + 1);
    else if (first == nullptr || first->IsLeaf())
        ClearListsFrom(depth + 2);
}

// Works in a fixed order: open the node, mark and scroll its column, emit the signals (commit
// only), write the parameters (leaves only), then mark the path and refresh. The calls that can
// run foreign code come after the browser's own pointers are up to date, so receivers see the new
// selection.
void IMCBBrowser::SelectNode(MCBTreeNode* node, bool preSelect, bool)
{
    if (node == nullptr)
        return;
    // Passing preSelect as the force flag makes a pre-selection work even when the setting is off.
    OpenNode(node, preSelect);
    if (!node->GetIndex())
        return;
    const uint64_t depth = DepthOf(*node);
    const uint64_t row = *node->GetIndex();
    MCBBrowserListContainer* column = GetOrCreateList(depth);
    if (preSelect)
    {
        m_preSelectedNode = node;
        const bool withChildren = !node->IsLeaf() && node->GetChildCount() > 0;
        // The column after the node survives only if the node has children to show; a leaf or an
        // empty folder clears that one too.
        ClearListsFrom(depth + (withChildren ? 2 : 1));
        if (m_zoomable != nullptr && m_zoomable->GetAttached() != nullptr)
        {
            // The column's bounds are converted to the coordinates of the zoomable's attached
            // component, because the scroll below aims at the column's right edge there.
            const juce::Rectangle<int> area = m_zoomable->GetAttached()->getLocalArea(column, column->getLocalBounds());
            m_zoomable->AutoScrollAt(area.getRight(), area.getY(), 0, std::max(1, area.getWidth()));
        }
        if (IMCBBrowserItem* item = column->GetRowItem(row))
        {
            column->AutoScrollAt(0, item->getY(), 0, column->GetContent()->getHeight());
            column->PreSelectRow(row);
            item->OnPreSelectedShown();
        }
    }
    // Receivers of the signals and parameters may rebuild the tree (or delete the browser):
    // the node is not used once that happened.
    const juce::Component::SafePointer<IMCBBrowser> alive(this);
    const uint64_t generation = m_treeGeneration;
    // The alive test must come first: m_treeGeneration is read through this, which is only valid
    // while the browser exists.
    const auto treeKept = [&alive, this, generation] { return alive != nullptr && m_treeGeneration == generation; };
    const bool isLeaf = node->IsLeaf();
    // These texts are copied before anything is emitted, since the parameter writes below come
    // after receivers have run. A dummy node gives empty texts for both parameters.
    const std::string fullPath = node->IsDummy() ? std::string() : node->GetFullPath();
    const std::string name = node->IsDummy() ? std::string() : node->GetName();
    if (!preSelect)
    {
        m_selectedNode = node;
        column->SelectRow(row, true);
        // The parent's name is taken up front so that the emitted string does not refer to a node.
        const std::string parentName = node->GetParent() != nullptr ? node->GetParent()->GetName() : std::string();
        if (node->GetParent() != nullptr)
            EmitSignal("ParentItemNameChanged", parentName);
        if (treeKept())
            EmitSignal("ItemNameChanged", node->GetName());
        if (treeKept())
            EmitSignal("ItemPathChanged", node->GetFullPath());
        if (!treeKept())
            return;
    }
    // Folders emit signals when committed but never reach the parameters.
    if (m_settings.notifyParamChange && isLeaf)
    {
        const int32_t pathId = ParamId(preSelect ? kPreSelectedPath : kSelectedPath);
        const int32_t nameId = ParamId(preSelect ? kPreSelectedName : kSelectedName);
        if (pathId != -1)
            SetParamTextValue(pathId, fullPath, true);
        // Only the browser's existence matters between the two writes: the name is a copy and the
        // id is already known, so a rebuilt tree does not stop the second write.
        if (alive == nullptr)
            return;
        if (nameId != -1)
            SetParamTextValue(nameId, name, true);
        if (!treeKept())
            return;
    }
    // A selection below the top level also marks its ancestors: path {1, 4, 2} selects row 1 in
    // column 0, row 4 in column 1 and row 2 in column 2.
    if (!preSelect && m_selectedNode != nullptr && m_selectedNode->GetDepth() > 0)
    {
        const std::vector<uint64_t> path = m_selectedNode->GetIndexPath();
        for (size_t i = 0; i < path.size() && i < m_columns.size(); ++i)
            m_columns[i]->SelectRow(path[i], false);
    }
    for (MCBBrowserListContainer* c : m_columns)
        c->RefreshItems();
}

void IMCBBrowser::ScrollColumnCentred(MCBBrowserListContainer& column)
{
    IMCBBrowserItem* item = column.GetRowItem(column.GetPreSelectedRow());
    if (item == nullptr)
        return;
    const int pitch = column.GetRowPitch();
    const int visible = column.GetVisibleRows();
    // The scroll target lies half the visible rows plus one below the item's top. With a pitch of
    // 20, 7 visible rows and the item at y 200 it is 20 * (3 + 1) + 200 = 280.
    column.AutoScrollAt(0, pitch * (visible / 2 + 1) + item->getY(), 0, column.GetContent()->getHeight());
}

// Refills the columns along the selected node's path, each with the children of the node chosen
// before it. It marks rows as pre-selected but leaves m_preSelectedNode alone, and columns beyond
// the path are refreshed without being emptied.
void IMCBBrowser::ShowSelection()
{
    if (!IsShownInTree() || m_root == nullptr || m_selectedNode == nullptr)
        return;
    const std::vector<uint64_t> path = m_selectedNode->GetIndexPath();
    MCBTreeNode* parent = m_root.get();
    for (size_t i = 0; i < path.size() && parent != nullptr; ++i)
    {
        MCBBrowserListContainer* column = GetOrCreateList(i);
        // The row count is set first, as the rows selected next must belong to this parent's
        // children.
        column->SetRowCount(parent->GetChildCount());
        column->SelectRow(path[i], true);
        ScrollColumnCentred(*column);
        column->PreSelectRow(path[i]);
        parent = parent->GetChildAt(path[i]);
    }
    for (MCBBrowserListContainer* column : m_columns)
        column->RefreshItems();
}

// Steps from the pre-selected or the selected node to a neighbour, which may sit in another
// branch, and brings all columns in line with it. Returns false, with nothing changed, when there
// is no start node or no target.
bool IMCBBrowser::MoveSelection(int64_t steps, bool usePreSelection, bool rotate)
{
    MCBTreeNode* start = usePreSelection ? m_preSelectedNode : m_selectedNode;
    if (start == nullptr)
        return false;
    // The sign of steps gives the direction and its magnitude the distance: -1 becomes one step
    // backwards.
    const uint64_t count = static_cast<uint64_t>(steps < 0 ? -steps : steps);
    MCBTreeNode* target = MCBTreeNode::MoveBy(start, count, steps >= 0, m_settings.useBrowsingRotation || rotate);
    if (target == nullptr)
        return false;
    const std::vector<uint64_t> sp = start->GetIndexPath();
    const std::vector<uint64_t> tp = target->GetIndexPath();
    // The selected path is copied before the move, because SelectNode changes m_selectedNode when
    // usePreSelection is false and the old rows are still needed below.
    const std::vector<uint64_t> selected =
        m_selectedNode != nullptr ? m_selectedNode->GetIndexPath() : std::vector<uint64_t>();
    const bool up = !tp.empty() && !sp.empty() && tp.back() < sp.back();
    // True when the move leaves the parent: {1, 2} to {1, 3} stays inside it, {1, 4} to {2, 0}
    // does not. The sizes are compared first, so std::equal does not read past the shorter path.
    const bool crossed = sp.size() != tp.size() || !std::equal(sp.begin(), sp.end() - (sp.empty() ? 0 : 1), tp.begin());
    if (crossed)
    {
        // The target path's nodes from the top down.
        std::vector<const MCBTreeNode*> targetNodes(tp.size());
        // The walk ends at the node without a parent, so the root itself gets no entry.
        for (const MCBTreeNode* n = target; n != nullptr && n->GetParent() != nullptr; n = n->GetParent())
            if (DepthOf(*n) < targetNodes.size())
                targetNodes[DepthOf(*n)] = n;
        size_t j = 0;
        for (; j < sp.size() && j < tp.size() && j < selected.size() && j < m_columns.size(); ++j)
        {
            MCBBrowserListContainer* column = m_columns[j];
            const MCBTreeNode* node = targetNodes[j];
            if (node == nullptr || node->GetParent() == nullptr)
                break;
            // Each column is refilled with the siblings of the target path's node at that level,
            // since a crossed move can change the parent in every column.
            column->SetRowCount(node->GetParent()->GetChildCount());
            if (usePreSelection)
                column->PreSelectRow(tp[j]);
            else
                column->SelectRow(tp[j], true);
            column->ScrollToPreSelectedRow(false, tp[j] < sp[j]);
            // The old selected row is marked only if this column now lists the siblings of the
            // selected node's ancestor; otherwise the same row number would mark an unrelated
            // node.
            const MCBTreeNode* selectedAtLevel = AncestorAt(m_selectedNode, static_cast<int64_t>(j));
            if (selectedAtLevel != nullptr && selectedAtLevel->GetParent() == node->GetParent())
                column->SelectRow(selected[j], !usePreSelection);
        }
        ClearListsFrom(j);
    }
    m_currentColumn = DepthOf(*target);
    const uint64_t generation = m_treeGeneration;
    SelectNode(target, usePreSelection, true);
    // After a rebuild the target belongs to the previous tree, so the remaining steps are skipped.
    // The move still counts as done.
    if (generation != m_treeGeneration)
        return true;
    if (m_currentColumn < m_columns.size())
        m_columns[m_currentColumn]->ScrollToPreSelectedRow(false, up);
    uint64_t last = m_currentColumn;
    if (!target->IsLeaf() && target->GetChildCount() > 0)
    {
        // For a folder the chain of first children is unfolded to the right, one column per level,
        // until a leaf or an empty folder. OnItemClicked relies on the same rule when it takes
        // child 0 beyond the pre-selected path.
        for (MCBTreeNode* n = target->GetChildAt(0); n != nullptr; n = n->IsLeaf() ? nullptr : n->GetChildAt(0))
        {
            const uint64_t depth = DepthOf(*n);
            MCBBrowserListContainer* column = GetOrCreateList(depth);
            column->SetRowCount(n->GetParent()->GetChildCount());
            const MCBTreeNode* selectedAtLevel = AncestorAt(m_selectedNode, n->GetDepth());
            if (selectedAtLevel != nullptr && selectedAtLevel->GetParent() == n->GetParent() && depth < selected.size())
                column->SelectRow(selected[depth], !usePreSelection);
            last = depth;
            if (n->IsEmptyFolder())
                break;
        }
    }
    // Columns past the end of the unfolded chain would still show the previous branch, so they are
    // emptied.
    ClearListsFrom(last + 1);
    return true;
}

// Returns false at the top level, where column 0 has no column to its left.
bool IMCBBrowser::GoToParent()
{
    MCBTreeNode* pre = m_preSelectedNode;
    if (pre == nullptr || pre->GetParent() == nullptr || !pre->GetIndex() || m_currentColumn == 0 ||
        m_currentColumn >= m_columns.size())
        return false;
    MCBBrowserListContainer* current = m_columns[m_currentColumn];
    // The item being left gets look 0 of the column's item template back before the pre-selection
    // moves away.
    if (IMCBBrowserItem* item = current->GetRowItem(*pre->GetIndex()))
        if (current->GetItemTemplate() != nullptr)
            item->SetLook(*current->GetItemTemplate(), 0);
    // The old column gives up wanting focus before SelectNode changes m_currentColumn; from there
    // on the index refers to the parent's column.
    current->setWantsKeyboardFocus(false);
    SelectNode(pre->GetParent(), true, false);
    if (m_currentColumn < m_columns.size() && !m_columns[m_currentColumn]->hasKeyboardFocus(false) &&
        m_columns[m_currentColumn]->isShowing())
    {
        m_columns[m_currentColumn]->setWantsKeyboardFocus(true);
        m_columns[m_currentColumn]->grabKeyboardFocus();
    }
    return true;
}

bool IMCBBrowser::GoToChild()
{
    // The child's column must exist already, as none is created here: with three columns, the
    // deepest node that can be left this way is at depth 1.
    MCBTreeNode* pre = m_preSelectedNode;
    if (pre == nullptr || pre->IsLeaf() || m_currentColumn + 1 >= m_columns.size() ||
        DepthOf(*pre) + 1 >= m_columns.size())
        return false;
    MCBTreeNode* child = pre->GetChildAt(0);
    if (child == nullptr)
        return false;
    m_columns[m_currentColumn]->setWantsKeyboardFocus(false);
    SelectNode(child, true, false);
    if (m_currentColumn < m_columns.size())
    {
        MCBBrowserListContainer* column = m_columns[m_currentColumn];
        if (!column->hasKeyboardFocus(false) && column->isShowing())
        {
            column->setWantsKeyboardFocus(true);
            column->grabKeyboardFocus();
        }
        ScrollColumnCentred(*column);
    }
    return true;
}

// Only leaves are committed; on a folder this does nothing. Without pre-selection the selected
// leaf is selected again, which repeats its signals and parameter writes.
void IMCBBrowser::CommitPreSelected()
{
    if (m_settings.preSelection)
    {
        if (m_preSelectedNode != nullptr && m_preSelectedNode->IsLeaf())
        {
            m_selectedNode = m_preSelectedNode;
            SelectNode(m_preSelectedNode, false, false);
        }
    }
    else if (m_selectedNode != nullptr && m_selectedNode->IsLeaf())
        SelectNode(m_selectedNode, false, false);
}

// On a folder this goes one level down instead of committing, so repeated calls descend along the
// first children until a leaf is committed.
void IMCBBrowser::Validate()
{
    if (m_preSelectedNode == nullptr || !m_preSelectedNode->IsLeaf())
        GoToChild();
    else
        CommitPreSelected();
}

// Returns whether the pre-selected path differs after the click, and true when the tree was
// rebuilt meanwhile.
bool IMCBBrowser::OnItemClicked(uint64_t column, uint64_t row)
{
    if (m_preSelectedNode == nullptr)
        return false;
    // Without a pre-selected node the clicked column cannot be resolved. The path is copied now
    // because it locates the clicked node and is compared again at the end.
    const std::vector<uint64_t> before = m_preSelectedNode->GetIndexPath();
    if (column >= m_columns.size())
        return false;
    MCBTreeNode* node = m_root.get();
    // Columns beyond the pre-selected path show first children, hence 0. With {2} pre-selected, a
    // click on column 2 row 4 resolves to root child 2, its child 0, then child 4.
    for (uint64_t i = 0; node != nullptr && i < column; ++i)
        node = node->GetChildAt(i < before.size() ? before[i] : 0);
    node = node != nullptr ? node->GetChildAt(row) : nullptr;
    if (node == nullptr)
        return false;
    // A leaf is committed in one step if a click selects or closes; folders, and leaves with both
    // settings off, are pre-selected when the setting allows it.
    const bool direct = node->IsLeaf() && (m_settings.closeOnClick || m_settings.selectOnClick);
    const uint64_t generation = m_treeGeneration;
    SelectNode(node, !direct && m_settings.preSelection, false);
    if (generation != m_treeGeneration)
        return true;
    // A direct click has selected the leaf already: it is not committed a second time.
    if (m_settings.selectOnClick && !direct && m_preSelectedNode != nullptr && m_preSelectedNode->IsLeaf())
        CommitPreSelected();
    const bool changed = m_preSelectedNode == nullptr || m_preSelectedNode->GetIndexPath() != before;
    if (m_settings.closeOnClick && m_preSelectedNode != nullptr && m_preSelectedNode->IsLeaf())
        Hide();
    return changed;
}

void IMCBBrowser::CommitSelection(bool fromDoubleClick)
{
    CommitPreSelected();
    if (fromDoubleClick && m_settings.closeOnDoubleClick && m_preSelectedNode != nullptr && m_preSelectedNode->IsLeaf())
        Hide();
}

bool IMCBBrowser::keyPressed(const juce::KeyPress& key)
{
    if (!m_keyboardNavigation)
        return false;
    if (key == juce::KeyPress::returnKey)
    {
        // The guard's result is ignored: Return is consumed, and closes if so configured, even
        // when the commit failed or there was no leaf to commit.
        Guarded("Return", [this] {
            CommitSelection(false);
            return true;
        });
        if (m_settings.closeOnReturn)
            Hide();
        return true;
    }
    if (key == juce::KeyPress::escapeKey)
    {
        // Returning false leaves Escape unconsumed, so JUCE can offer it to a parent component.
        if (!m_settings.closeOnEscape)
            return false;
        Hide();
        return true;
    }
    // The arrows always move the pre-selected node: without pre-selection they wait until a
    // concrete browser sets one.
    const bool pre = true;
    if (key == juce::KeyPress::leftKey)
        return Guarded("Left", [this] { return GoToParent(); });
    if (key == juce::KeyPress::rightKey)
        return Guarded("Right", [this] { return GoToChild(); });
    if (key == juce::KeyPress::upKey)
        return Guarded("Up", [this, pre] { return MoveSelection(-1, pre, false); });
    if (key == juce::KeyPress::downKey)
        return Guarded("Down", [this, pre] { return MoveSelection(1, pre, false); });
    return false;
}

void IMCBBrowser::mouseEnter(const juce::MouseEvent& e)
{
    TakeKeyboardFocus();
    SmartComponent::mouseEnter(e);
}

void IMCBBrowser::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // Only clicks on the context's root component are taken up; clicks reported for other
    // components are ignored.
    if (m_context == nullptr || component == nullptr || component != m_context->rootComponent)
        return;
    TakeKeyboardFocus();
    if (m_listener != nullptr)
        m_listener->OnBrowserClicked(this);
}

// Picks a leaf at random, from the groups of the restriction file if one applies, else from the
// whole tree, and commits it.
void IMCBBrowser::SelectRandom()
{
    if (m_preSelectedNode == nullptr || m_root == nullptr)
        return;
    std::vector<MCBTreeNode*> candidates;
    if (!m_settings.randomRestrictionFile.empty())
    {
        const MCBTreeNode* top = AncestorAt(m_selectedNode, 0);
        const std::string topKey = top != nullptr ? std::string(top->GetKey()) : std::string();
        const std::string path =
            Resources::GetInstance()->GetResourcesFolder() + "/" + m_settings.randomRestrictionFile;
        // Each line is a group of top-level keys. With the selection under B, the line "A;B;C"
        // makes the nodes A, B and C candidates; lines without B are passed over. A node named in
        // two matching lines is added twice.
        ReadLines(path, [&](const std::string& line) {
            const std::vector<std::string> fields = SplitFields(line);
            if (topKey.empty() || std::find(fields.begin(), fields.end(), topKey) == fields.end())
                return;
            for (const std::string& field : fields)
                for (const auto& child : m_root->GetChildren())
                    if (child->GetKey() == field)
                        candidates.push_back(child.get());
        });
    }
    // With no restriction file, no selected node or no matching line, the root stands in for the
    // candidates.
    if (candidates.empty())
        candidates.push_back(m_root.get());
    const std::vector<MCBTreeNode*> leaves = MCBTreeNode::CollectLeavesOf(candidates);
    // Without leaves there is nothing to choose.
    if (leaves.empty())
        return;
    // The modulo keeps the index between 0 and size - 1, and needs the empty check above to avoid
    // a division by zero.
    MCBTreeNode* leaf = leaves[static_cast<size_t>(std::rand()) % leaves.size()];
    // Sets the pre-selected or the selected node depending on the setting, which is the same one
    // CommitPreSelected then reads.
    OpenNode(leaf, false);
    CommitPreSelected();
}

void IMCBBrowser::ConfirmRemove(MCBTreeNode* node)
{
    if (node == nullptr || m_messagePopup == nullptr)
        return;
    // The tree may be rebuilt while the popup is open: the node is found again by its index
    // path and must still stand for the same path.
    const std::vector<uint64_t> indexPath = node->GetIndexPath();
    const std::string fullPath = node->GetFullPath();
    const juce::Component::SafePointer<IMCBBrowser> alive(this);
    m_messagePopup->Reset();
    m_messagePopup->SetTitle("Delete");
    m_messagePopup->SetMessage("Are you sure you want to remove this file ?");
    m_messagePopup->SetButton(
        0, "Ok",
        [alive, indexPath, fullPath] {
            // The pointer is null once the browser has been deleted while the popup was open.
            IMCBBrowser* self = alive.getComponent();
            if (self == nullptr || self->m_root == nullptr)
                return true;
            MCBTreeNode* found = self->m_root.get();
            for (uint64_t index : indexPath)
                found = found != nullptr ? found->GetChildAt(index) : nullptr;
            // If an earlier row went away meanwhile, {1, 3} may now be the next file; the path
            // comparison then drops the request instead of removing that one.
            if (found == nullptr || found->GetFullPath() != fullPath)
                return true;
            self->Guarded("remove", [self, found] {
                self->RemoveConfirmed(found);
                return true;
            });
            return true;
        },
        true, true);
    m_messagePopup->SetButton(
        1, "Cancel", [] { return true; }, true, true);
    m_messagePopup->GetComponent().Show();
}

void IMCBBrowser::RemoveConfirmed(MCBTreeNode* node)
{
    const uint64_t generation = m_treeGeneration;
    // A refused removal leaves tree and selection as they are. If RemoveItem caused a rebuild,
    // node belongs to the previous tree and must not be touched.
    if (!RemoveItem(node) || generation != m_treeGeneration)
        return;
    // The selection moves off while the node is still in the tree, because MoveSelection needs its
    // position to find a neighbour.
    if (node == m_selectedNode)
    {
        const uint64_t depth = DepthOf(*node);
        // With other rows in the column the step goes forward with rotation, so the last row can
        // wrap round; a lone row steps backwards instead.
        const bool several = depth < m_columns.size() && m_columns[depth]->GetRows().size() > 1;
        if (several)
            MoveSelection(1, false, true);
        else
            MoveSelection(-1, false, false);
        if (generation != m_treeGeneration)
            return;
        // No neighbour was found, or the move ended on the same node.
        if (m_selectedNode == node)
            m_selectedNode = nullptr;
    }
    // Nothing keeps pointing into the removed subtree.
    if (IsWithin(m_preSelectedNode, node))
        m_preSelectedNode = nullptr;
    if (IsWithin(m_selectedNode, node))
        m_selectedNode = nullptr;
    // Parent and depth are read before RemoveNode takes the node out of the tree; after that only
    // these two values are used.
    MCBTreeNode* parent = node->GetParent();
    const uint64_t depth = DepthOf(*node);
    RemoveNode(node);
    // With pre-selection enabled the move above has put both pointers on the neighbour. If the
    // pre-selected node was inside the removed subtree this sets null, and ShowSelection returns
    // at once.
    m_selectedNode = m_preSelectedNode;
    ShowSelection();
    // The column that showed the removed row drops it, unless the selection shown above
    // refilled it already.
    if (parent == nullptr || depth >= m_columns.size())
        return;
    // Works out whose children the column lists: the root's for column 0, otherwise those of the
    // row pre-selected one column to the left.
    const MCBTreeNode* shownParent =
        depth == 0 ? m_root.get() : FindNodeInColumn(depth - 1, m_columns[depth - 1]->GetPreSelectedRow());
    // A column showing another parent's children never held the removed row and keeps its count.
    if (shownParent != parent ||
        (m_selectedNode != nullptr && m_selectedNode->GetDepth() >= static_cast<int64_t>(depth) &&
         AncestorAt(m_selectedNode, static_cast<int64_t>(depth) - 1) == parent))
        return;
    m_columns[depth]->SetRowCount(parent->GetChildCount());
    ClearListsFrom(depth + 1);
}

void IMCBBrowser::RemoveNode(MCBTreeNode* node)
{
    if (node == nullptr || m_root == nullptr)
        return;
    // Following the node's own index path from the root must lead back to the same pointer, which
    // proves that it belongs to the current tree. The root passes that test with an empty path and
    // is turned away for having no parent.
    MCBTreeNode* found = m_root.get();
    for (uint64_t index : node->GetIndexPath())
        found = found != nullptr ? found->GetChildAt(index) : nullptr;
    if (found != node || node->GetParent() == nullptr || !node->GetIndex())
        return;
    // The subtree is emptied while the node is still attached; then the parent drops the node by
    // its index.
    node->ClearChildren();
    node->GetParent()->RemoveChildAt(*node->GetIndex());
}

} // namespace Tarvel::JuceTarvelLib
