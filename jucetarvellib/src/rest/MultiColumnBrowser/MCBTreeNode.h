#pragma once

// The data tree behind the multi-column browser: every column shows the children of one
// folder node, every row one child. A node owns its children, knows its parent, its index
// among its siblings and its depth (its column; a hidden root has depth -1), and provides the
// walks of the keyboard navigation, index paths, leaf search by key, and the two
// restructurings a browser applies after building: grouping leaves by a name delimiter and
// moving nodes between top-level folders by a table.
//
// Thread: the message thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <tsl/robin_map.h>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

class MCBTreeNode
{
public:
    // One entry of a reorder table: the moves out of one top-level folder.
    struct Move
    {
        std::string childKey;
        std::string destinationKey;
    };
    struct TableEntry
    {
        std::string sourceKey;
        std::vector<Move> moves;
    };
    using Table = std::vector<TableEntry>;

    MCBTreeNode(const std::string& name, bool isLeaf);
    MCBTreeNode(const std::string& name, const std::string& path, bool isLeaf);
    virtual ~MCBTreeNode();
    MCBTreeNode(const MCBTreeNode&) = delete;
    MCBTreeNode& operator=(const MCBTreeNode&) = delete;

    virtual std::string_view GetKey() const { return m_name; }
    virtual std::string GetName() const { return m_name; }
    // The parent's full path followed directly by the own path text.
    virtual std::string GetFullPath() const;

    bool IsLeaf() const { return m_isLeaf; }
    // Takes ownership; adding to a leaf is an assertion failure (logged in "gui"), after which
    // the child is added all the same.
    void AddChild(std::unique_ptr<MCBTreeNode> child);
    MCBTreeNode* AddChild(MCBTreeNode* child);
    void ClearChildren();
    void RemoveChildAt(uint64_t index);
    std::vector<uint64_t> GetIndexPath() const;
    void Visit(const std::function<void(MCBTreeNode&)>& visitor);
    void CollectLeaves(std::vector<MCBTreeNode*>& out);
    static std::vector<MCBTreeNode*> CollectLeavesOf(const std::vector<MCBTreeNode*>& nodes);
    void CollectIf(std::vector<MCBTreeNode*>& out, const std::function<bool(MCBTreeNode&)>& predicate);
    MCBTreeNode* FindLeaf(std::string_view key);
    MCBTreeNode* GetFirstLeaf();
    MCBTreeNode* GetNextNode(bool rotate);
    MCBTreeNode* GetPreviousNode(bool rotate);
    static MCBTreeNode* MoveBy(MCBTreeNode* start, uint64_t count, bool forward, bool rotate);
    void PruneEmptyChildren();
    // Orders the children (stably) by the comparison and renumbers them.
    void SortChildren(const std::function<bool(const MCBTreeNode&, const MCBTreeNode&)>& less);
    // Puts the children in the given order (each child once) and renumbers them.
    void ReorderChildren(const std::vector<MCBTreeNode*>& order);
    void GroupLeavesByDelimiter(const std::string& delimiter);
    void MoveChildrenByTable(const Table& table);

    // The child whose index equals the argument, or null.
    MCBTreeNode* GetChildAt(uint64_t index) const;
    // The child entered under that key, or null.
    MCBTreeNode* GetChildByKey(std::string_view key) const;
    const std::vector<std::unique_ptr<MCBTreeNode>>& GetChildren() const { return m_children; }
    size_t GetChildCount() const { return m_children.size(); }
    bool IsEmptyFolder() const { return !m_isLeaf && m_children.empty(); }

    std::optional<uint64_t> GetIndex() const { return m_index; }
    MCBTreeNode* GetParent() const { return m_parent; }
    int64_t GetDepth() const { return m_depth; }
    void SetDepth(int64_t depth) { m_depth = depth; }
    const std::string& GetOwnName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    // Kept as text: most nodes never need it parsed.
    std::filesystem::path GetPath() const { return std::filesystem::path(m_path); }
    const std::string& GetPathText() const { return m_path; }
    void SetPath(const std::filesystem::path& path) { m_path = path.string(); }
    bool HasCompletePath() const { return m_hasCompletePath; }
    void SetHasCompletePath(bool on) { m_hasCompletePath = on; }
    bool IsFactory() const { return m_isFactory; }
    void SetFactory(bool on) { m_isFactory = on; }
    bool IsDummy() const { return m_isDummy; }
    void SetDummy(bool on) { m_isDummy = on; }

private:
    // Takes the child out of the list and the key map without deleting it; renumbers the rest.
    std::unique_ptr<MCBTreeNode> Detach(MCBTreeNode* child);
    void Renumber();
    MCBTreeNode* Step(bool forward, bool rotate);
    MCBTreeNode* DescendTo(int64_t depth, bool first);

    std::vector<std::unique_ptr<MCBTreeNode>> m_children;
    // Flat (open addressing): one per node, so its cost counts in large trees.
    tsl::robin_map<std::string, MCBTreeNode*> m_childrenByKey;
    std::optional<uint64_t> m_index;
    bool m_hasCompletePath = false;
    std::string m_name;
    std::string m_path;
    MCBTreeNode* m_parent = nullptr;
    int64_t m_depth = 0;
    bool m_isLeaf;
    bool m_isFactory = true;
    bool m_isDummy = false;
};

} // namespace Tarvel::JuceTarvelLib
