/*
 * Implements a tree in which each node owns its children and points back at its parent. A child's
 * place in m_children, its stored m_index and the entry for its key in m_childrenByKey belong
 * together: AddChild and Detach update all of them, and code that rearranges m_children directly
 * ends with Renumber. Navigation climbs by m_parent and descends by m_depth, which AddChild
 * doesn't set, so whoever makes a node gives it its depth. Grouping and table moves detach nodes,
 * change them and add them elsewhere.
 */
#include "rest/MultiColumnBrowser/MCBTreeNode.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <stdexcept>
#include <unordered_set>

#include "CLog.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{
// The framework's assertion in "gui": logged at error, raised when "gui" logs at except.
void AssertInGui(bool condition, const char* conditionText, int line, const char* message)
{
    if (condition)
        return;
    CLog* log = CLog::GetInstance();
    if (log->IsEnabled("gui", CLog::Error))
    {
        std::ostringstream stream;
        stream << "assert fail  => " << conditionText << "\nat file : MCBTreeNode.cpp:" << line << "\n" << message;
        log->Write("gui", CLog::Error, stream);
    }
    // With this level off the function returns, and the caller goes on although the condition
    // failed.
    if (log->IsEnabled("gui", CLog::Except))
        throw std::logic_error(conditionText);
}
} // namespace

MCBTreeNode::MCBTreeNode(const std::string& name, bool isLeaf)
    : MCBTreeNode(name, name, isLeaf)
{
}

MCBTreeNode::MCBTreeNode(const std::string& name, const std::string& path, bool isLeaf)
    : m_name(name)
    , m_path(path)
    , m_isLeaf(isLeaf)
{
}

MCBTreeNode::~MCBTreeNode() = default;

// Joins the paths from the root down without adding separators: "a/" and "b" give "a/b".
std::string MCBTreeNode::GetFullPath() const
{
    if (m_parent == nullptr)
        return m_path;
    return m_parent->GetFullPath() + m_path;
}

// Takes the child over; null is ignored. Under a key already present the newer child replaces the
// older one in the map, while both stay in the list.
void MCBTreeNode::AddChild(std::unique_ptr<MCBTreeNode> child)
{
    if (child == nullptr)
        return;
    AssertInGui(!IsLeaf(), "!IsLeaf()", __LINE__,
                "MCBTreeNode::AddChild: node cannot be a leaf (dangles the unique_ptr)");
    child->m_parent = this;
    // The size before the push is the new child's index. The map entry is also made first, as the
    // push empties the pointer.
    child->m_index = m_children.size();
    m_childrenByKey[std::string(child->GetKey())] = child.get();
    m_children.push_back(std::move(child));
}

MCBTreeNode* MCBTreeNode::AddChild(MCBTreeNode* child)
{
    AddChild(std::unique_ptr<MCBTreeNode>(child));
    return child;
}

void MCBTreeNode::ClearChildren()
{
    m_childrenByKey.clear();
    m_children.clear();
}

// Hands the child and its subtree to the caller, or gives null if it isn't a direct child. The
// node keeps its old parent pointer and index until AddChild sets new ones.
std::unique_ptr<MCBTreeNode> MCBTreeNode::Detach(MCBTreeNode* child)
{
    const auto found = std::find_if(m_children.begin(), m_children.end(),
                                    [child](const std::unique_ptr<MCBTreeNode>& c) { return c.get() == child; });
    if (found == m_children.end())
        return nullptr;
    const auto keyed = m_childrenByKey.find(std::string(child->GetKey()));
    // Under a shared key the map may hold a sibling: that entry stays.
    if (keyed != m_childrenByKey.end() && keyed->second == child)
        m_childrenByKey.erase(keyed);
    std::unique_ptr<MCBTreeNode> taken = std::move(*found);
    m_children.erase(found);
    Renumber();
    return taken;
}

void MCBTreeNode::Renumber()
{
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->m_index = i;
}

void MCBTreeNode::RemoveChildAt(uint64_t index)
{
    MCBTreeNode* child = GetChildAt(index);
    if (child != nullptr)
        Detach(child);
}

MCBTreeNode* MCBTreeNode::GetChildAt(uint64_t index) const
{
    for (const auto& child : m_children)
        if (child->m_index == index)
            return child.get();
    return nullptr;
}

MCBTreeNode* MCBTreeNode::GetChildByKey(std::string_view key) const
{
    const auto found = m_childrenByKey.find(std::string(key));
    return found != m_childrenByKey.end() ? found->second : nullptr;
}

// Leaves the root out: for the third child of the second category the loop gathers 2, 1 and the
// reversal gives 1, 2. The root itself, or a node without an index on the way up, gives an empty
// path.
std::vector<uint64_t> MCBTreeNode::GetIndexPath() const
{
    std::vector<uint64_t> path;
    for (const MCBTreeNode* node = this; node->m_parent != nullptr; node = node->m_parent)
    {
        if (!node->m_index)
            return {};
        path.push_back(*node->m_index);
    }
    std::reverse(path.begin(), path.end());
    return path;
}

void MCBTreeNode::Visit(const std::function<void(MCBTreeNode&)>& visitor)
{
    visitor(*this);
    // Visiting may add children (grouping does): walk by position.
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->Visit(visitor);
}

void MCBTreeNode::CollectLeaves(std::vector<MCBTreeNode*>& out)
{
    if (m_isLeaf)
    {
        out.push_back(this);
        return;
    }
    for (const auto& child : m_children)
        child->CollectLeaves(out);
}

// A node listed twice, or together with its ancestor, yields its leaves more than once.
std::vector<MCBTreeNode*> MCBTreeNode::CollectLeavesOf(const std::vector<MCBTreeNode*>& nodes)
{
    std::vector<MCBTreeNode*> out;
    for (MCBTreeNode* node : nodes)
        if (node != nullptr)
            node->CollectLeaves(out);
    return out;
}

void MCBTreeNode::CollectIf(std::vector<MCBTreeNode*>& out, const std::function<bool(MCBTreeNode&)>& predicate)
{
    for (const auto& child : m_children)
    {
        if (predicate(*child))
            out.push_back(child.get());
        child->CollectIf(out, predicate);
    }
}

// A leaf found on this level wins over deeper ones; after that the folders are searched in order,
// each to its full depth.
MCBTreeNode* MCBTreeNode::FindLeaf(std::string_view key)
{
    if (MCBTreeNode* found = GetChildByKey(key); found != nullptr && found->IsLeaf())
        return found;
    for (const auto& child : m_children)
        if (!child->IsLeaf())
            if (MCBTreeNode* found = child->FindLeaf(key))
                return found;
    return nullptr;
}

MCBTreeNode* MCBTreeNode::GetFirstLeaf()
{
    if (m_isLeaf)
        return this;
    for (const auto& child : m_children)
        if (MCBTreeNode* leaf = child->GetFirstLeaf())
            return leaf;
    return nullptr;
}

// Follows the first or the last child down to the given depth. A leaf or a folder without children
// ends the walk early, so the result may lie higher than asked.
MCBTreeNode* MCBTreeNode::DescendTo(int64_t depth, bool first)
{
    MCBTreeNode* node = this;
    while (node->m_depth < depth && !node->m_isLeaf && !node->m_children.empty())
    {
        node = node->GetChildAt(first ? 0 : node->m_children.size() - 1);
        if (node == nullptr)
            return nullptr;
    }
    return node;
}

// Tries the neighbour under the same parent, then the parent's own neighbour, and descends from
// there to this depth. With categories A (a1, a2) and B (b1, b2), forward from a2 finds no
// sibling, steps from A to B and descends to b1; backward from b1 lands on a2, since DescendTo
// then takes last children. With rotate, a2 goes to a1 instead. Without it b2 reaches a1 too,
// because B, a child of the root, wraps to A.
MCBTreeNode* MCBTreeNode::Step(bool forward, bool rotate)
{
    if (m_parent == nullptr)
        return nullptr;
    // Skips empty folders by asking each for its own next node; a walk that comes back to a
    // node it met already (a tree of empty folders) finds nothing.
    const auto skipEmpty = [this, forward, rotate](MCBTreeNode* node) -> MCBTreeNode* {
        std::unordered_set<const MCBTreeNode*> seen{this};
        while (node != nullptr && node->IsEmptyFolder())
        {
            if (!seen.insert(node).second)
                return nullptr;
            node = node->Step(forward, rotate);
        }
        return node;
    };
    const size_t count = m_parent->m_children.size();
    if (m_index)
    {
        std::optional<uint64_t> candidate;
        if (forward)
        {
            if (*m_index + 1 < count)
                candidate = *m_index + 1;
            else if (rotate)
                candidate = 0;
        }
        else
        {
            if (*m_index >= 1)
                candidate = *m_index - 1;
            else if (rotate && count > 0)
                candidate = count - 1;
        }
        if (candidate)
            if (MCBTreeNode* found = skipEmpty(m_parent->GetChildAt(*candidate)))
                return found;
    }
    if (MCBTreeNode* up = skipEmpty(m_parent->Step(forward, rotate)))
        return up->DescendTo(m_depth, forward);
    // A child of the root: wrap to the first (last) node at this depth.
    return m_parent->DescendTo(m_depth, forward);
}

MCBTreeNode* MCBTreeNode::GetNextNode(bool rotate)
{
    return Step(true, rotate);
}

MCBTreeNode* MCBTreeNode::GetPreviousNode(bool rotate)
{
    return Step(false, rotate);
}

// Stops at the last node it could reach, so a count that is too large does no harm; a null start
// gives null.
MCBTreeNode* MCBTreeNode::MoveBy(MCBTreeNode* start, uint64_t count, bool forward, bool rotate)
{
    MCBTreeNode* node = start;
    for (uint64_t i = 0; i < count && node != nullptr; ++i)
    {
        MCBTreeNode* next = forward ? node->GetNextNode(rotate) : node->GetPreviousNode(rotate);
        if (next == nullptr)
            break;
        node = next;
    }
    return node;
}

void MCBTreeNode::PruneEmptyChildren()
{
    // Collected first because Detach erases from m_children, which would invalidate a loop over
    // it. The detached folders are deleted at once, as nobody keeps the returned pointer.
    std::vector<MCBTreeNode*> empty;
    for (const auto& child : m_children)
        if (child->IsEmptyFolder())
            empty.push_back(child.get());
    for (MCBTreeNode* child : empty)
        Detach(child);
}

void MCBTreeNode::SortChildren(const std::function<bool(const MCBTreeNode&, const MCBTreeNode&)>& less)
{
    // Children that compare equal keep their order. The key map holds node pointers, so only the
    // indexes need setting anew.
    std::stable_sort(
        m_children.begin(), m_children.end(),
        [&less](const std::unique_ptr<MCBTreeNode>& a, const std::unique_ptr<MCBTreeNode>& b) { return less(*a, *b); });
    Renumber();
}

void MCBTreeNode::ReorderChildren(const std::vector<MCBTreeNode*>& order)
{
    if (order.size() != m_children.size())
        return;
    std::unordered_map<const MCBTreeNode*, std::unique_ptr<MCBTreeNode>> owned;
    owned.reserve(m_children.size());
    for (auto& child : m_children)
        owned.emplace(child.get(), std::move(child));
    m_children.clear();
    // With children a, b, c and the order c, c, a, the second c finds an emptied pointer and is
    // skipped; the result is c, a, b. Pointers that aren't children are skipped as well.
    for (MCBTreeNode* node : order)
    {
        auto found = owned.find(node);
        if (found != owned.end() && found->second != nullptr)
            m_children.push_back(std::move(found->second));
    }
    // A malformed order loses nobody: the rest keeps its place at the end.
    for (auto& [node, child] : owned)
        if (child != nullptr)
            m_children.push_back(std::move(child));
    Renumber();
}

// Splits at the first delimiter: with "-", the leaf x-y-z becomes y-z in a folder x. The folders
// follow the children that stay, in name order, as std::map sorts them. Their path is empty, so
// the leaves' full paths don't change.
void MCBTreeNode::GroupLeavesByDelimiter(const std::string& delimiter)
{
    if (delimiter.empty())
        return;
    std::map<std::string, std::vector<std::unique_ptr<MCBTreeNode>>> groups;
    std::vector<MCBTreeNode*> grouped;
    for (const auto& child : m_children)
        if (child->IsLeaf() && child->GetKey().find(delimiter) != std::string_view::npos)
            grouped.push_back(child.get());
    for (MCBTreeNode* child : grouped)
    {
        // A copy, since m_name is replaced below. That has to wait until after Detach, which finds
        // the map entry by the child's current key.
        const std::string key(child->GetKey());
        const size_t p = key.find(delimiter);
        std::unique_ptr<MCBTreeNode> taken = Detach(child);
        taken->m_name = key.substr(p + delimiter.size());
        taken->m_depth = m_depth + 2;
        groups[key.substr(0, p)].push_back(std::move(taken));
    }
    for (auto& [name, leaves] : groups)
    {
        auto folder = std::make_unique<MCBTreeNode>(name, std::string(), false);
        folder->m_depth = m_depth + 1;
        for (auto& leaf : leaves)
            folder->AddChild(std::move(leaf));
        AddChild(std::move(folder));
    }
}

void MCBTreeNode::MoveChildrenByTable(const Table& table)
{
    if (IsLeaf())
        return;
    for (const TableEntry& entry : table)
    {
        MCBTreeNode* source = nullptr;
        for (const auto& child : m_children)
            if (child->GetKey() == entry.sourceKey)
            {
                source = child.get();
                break;
            }
        if (source == nullptr)
            continue;
        for (const Move& move : entry.moves)
        {
            MCBTreeNode* destination = nullptr;
            for (const auto& child : m_children)
                if (child->GetKey() == move.destinationKey)
                {
                    destination = child.get();
                    break;
                }
            // A missing destination is made before the child is looked up; if nothing gets moved
            // into it, the prune at the end takes it away.
            if (destination == nullptr)
            {
                auto made = std::make_unique<MCBTreeNode>(move.destinationKey, std::string(), false);
                made->m_depth = m_depth + 1;
                destination = made.get();
                AddChild(std::move(made));
            }
            MCBTreeNode* child = source->GetChildByKey(move.childKey);
            if (child == nullptr || destination == source)
                continue;
            std::unique_ptr<MCBTreeNode> taken = source->Detach(child);
            // The child leaves its folder, so the folder's path is put in front of its own: Keys
            // and soft give Keys/soft, with the platform's separator.
            taken->m_path = (std::filesystem::path(source->m_path) / taken->m_path).string();
            taken->m_hasCompletePath = true;
            destination->AddChild(std::move(taken));
        }
        source->PruneEmptyChildren();
    }
    // Emptied sources go only now, so a later entry can still use one as its destination.
    PruneEmptyChildren();
}

} // namespace Tarvel::JuceTarvelLib
