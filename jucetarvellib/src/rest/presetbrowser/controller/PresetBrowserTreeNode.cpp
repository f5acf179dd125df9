/*
 * Builds and clears an owning tree: a lookup scans one level of children in order, and a miss
 * falls through to the append, which links the new node to its parent.
 */
#include "PresetBrowserTreeNode.h"

#include <utility>

namespace Tarvel::JuceTarvelLib
{

PresetBrowserTreeNode::PresetBrowserTreeNode(std::string nodeName, int nodeKind, uint64_t nodeValue, void* nodeData,
                                             PresetBrowserTreeNode* nodeParent)
    : name(std::move(nodeName))
    , value(nodeValue)
    , parent(nodeParent)
    , kind(nodeKind)
    , data(nodeData)
{
}

PresetBrowserTreeNode& PresetBrowserTreeNode::FindOrAddChild(const std::string& childName, int childKind)
{
    for (const auto& child : children)
        if (child->kind == childKind && child->name == childName)
            return *child;
    return AddChild(childName, childKind, 0, nullptr);
}

PresetBrowserTreeNode& PresetBrowserTreeNode::AddChild(const std::string& childName, int childKind, uint64_t childValue,
                                                       void* childData)
{
    // Each node has its own heap allocation, so references returned earlier stay valid when the
    // vector grows.
    children.push_back(std::make_unique<PresetBrowserTreeNode>(childName, childKind, childValue, childData, this));
    return *children.back();
}

void PresetBrowserTreeNode::ClearChildren()
{
    // Destroys the whole subtree, so references into it dangle afterwards.
    children.clear();
    populated = false;
}

} // namespace Tarvel::JuceTarvelLib
