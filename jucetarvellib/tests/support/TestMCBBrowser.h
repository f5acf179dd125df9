// A multi-column browser over a tree held in memory, for the browser's tests: the tree is
// made from paths ("A/a1" is leaf a1 in folder A; a trailing "/" makes an empty folder), the
// default node is a leaf named by key (else the first leaf), removals are recorded and answer
// as the test says.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rest/MultiColumnBrowser/IMCBBrowser.h"

namespace TestSupport
{

// A root (depth -1) over the paths; every node's own path is "/" + its name, so that full
// paths read "/A/a1".
inline std::unique_ptr<Tarvel::JuceTarvelLib::MCBTreeNode> MakeTree(const std::vector<std::string>& paths)
{
    using Tarvel::JuceTarvelLib::MCBTreeNode;
    auto root = std::make_unique<MCBTreeNode>("root", std::string(), false);
    root->SetDepth(-1);
    for (const std::string& path : paths)
    {
        MCBTreeNode* node = root.get();
        size_t start = 0;
        while (start < path.size())
        {
            const size_t slash = path.find('/', start);
            const bool last = slash == std::string::npos;
            const std::string name = path.substr(start, last ? std::string::npos : slash - start);
            MCBTreeNode* child = node->GetChildByKey(name);
            if (child == nullptr)
            {
                auto made = std::make_unique<MCBTreeNode>(name, "/" + name, last);
                made->SetDepth(node->GetDepth() + 1);
                child = made.get();
                node->AddChild(std::move(made));
            }
            node = child;
            if (last)
                break;
            start = slash + 1;
        }
    }
    return root;
}

class TestMCBBrowser : public Tarvel::JuceTarvelLib::IMCBBrowser
{
public:
    using IMCBBrowser::IMCBBrowser;

    void CreateDataTree() override
    {
        SetRoot(MakeTree(paths));
        for (const std::string& key : userKeys)
            if (auto* leaf = GetRoot()->FindLeaf(key))
                leaf->SetFactory(false);
    }
    bool RemoveItem(Tarvel::JuceTarvelLib::MCBTreeNode* node) override
    {
        removed.push_back(node->GetFullPath());
        return removeAnswer;
    }
    void Save() override {}
    Tarvel::JuceTarvelLib::MCBTreeNode* GetDefaultNode() override
    {
        if (GetRoot() == nullptr)
            return nullptr;
        if (!defaultKey.empty())
            return GetRoot()->FindLeaf(defaultKey);
        return GetRoot()->GetFirstLeaf();
    }

    std::vector<std::string> paths;
    // Leaves that are the user's own content (not factory).
    std::vector<std::string> userKeys;
    std::string defaultKey;
    bool removeAnswer = true;
    std::vector<std::string> removed;
};

} // namespace TestSupport
