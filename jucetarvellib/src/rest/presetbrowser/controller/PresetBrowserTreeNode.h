#pragma once

// A node of the preset browser's side tree (the favourites branch among others). Each node
// owns its children; the parent pointer and the data pointer are not owned.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

// Threads: message thread, as the preset browser's side tree.
class PresetBrowserTreeNode
{
public:
    // The kinds of the favourites branch.
    enum Kind : int
    {
        FavoritesGroup = 6,
        LikedSounds = 7,
        TagEntry = 8,
    };

    PresetBrowserTreeNode() = default;
    PresetBrowserTreeNode(std::string name, int kind, uint64_t value, void* data, PresetBrowserTreeNode* parent);
    PresetBrowserTreeNode(const PresetBrowserTreeNode&) = delete;
    PresetBrowserTreeNode& operator=(const PresetBrowserTreeNode&) = delete;

    // The first child of this kind and name; a new one (value 0, no data) when there is none.
    PresetBrowserTreeNode& FindOrAddChild(const std::string& childName, int childKind);
    PresetBrowserTreeNode& AddChild(const std::string& childName, int childKind, uint64_t childValue, void* childData);
    void ClearChildren();
    void ReserveChildren(size_t count) { children.reserve(count); }

    std::string name;
    uint64_t value = 0;
    std::string text;
    PresetBrowserTreeNode* parent = nullptr;
    std::vector<std::unique_ptr<PresetBrowserTreeNode>> children;
    int kind = 0;
    void* data = nullptr;
    // Display state.
    int state = 0;
    bool populated = false;
    bool visible = true;
    uint16_t flags = 0;
    uint64_t extra = 0;
};

} // namespace Tarvel::JuceTarvelLib
