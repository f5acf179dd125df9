/*
 * Turns folders on disk into a tree of nodes and maps parameter text back to a node in it. The
 * constructor derives the root folders, the ignore list and the remembered user folders;
 * CreateDataTree lists them level by level, and OnDataTreeCreated sorts the result. GetDefaultNode
 * finds the node that the path or name parameter stands for, and both UpdateViewFromModel and
 * SaveToPath take their selection from it. Saving sends a path through the SaveFile signal, then
 * rebuilds the tree so that a new file shows up. The selected and pre-selected pointers point into
 * the tree, so a rebuild must clear them first and set them again afterwards.
 */
#include "rest/MultiColumnBrowser/MCBFileBrowser.h"
#include "JuceText.h"

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <sstream>

#include <boost/signals2/signal.hpp>
#include <juce_core/juce_core.h>

#include "CException.h"
#include "CLog.h"
#include "JsonNesting.h"
#include "rest/MultiColumnBrowser/MCBBrowserListContainer.h"
#include "Resources.h"
#include "core/binding/ISamplesManager.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "platform/AtomicFile.h"
#include "platform/PlatformFolders.h"
#include "core/presets/names/PresetNameRules.h"
#include "stlutils/NaturalCompare.h"
#include "core/widgets/textbox/TextBox.h"
#include "core/widgets/windows/MessagePopup.h"
#include "core/widgets/windows/TextInputPopup.h"

namespace Tarvel::JuceTarvelLib
{

namespace fs = std::filesystem;
using DeclarativeUI::SShared;

namespace
{
constexpr const char* kCreateDataTree = "Tarvel::JuceTarvelLib::MCBFileBrowser::CreateDataTree";

// The escape character is '&' instead of the usual backslash, so backslashes in a path stay as
// they are. A quote inside the text gets the prefix: a"b becomes "a&"b", and '&' itself is
// doubled.
std::string MCBFileBrowserQuoted(const std::string& text)
{
    std::ostringstream stream;
    stream << std::quoted(text, '"', '&');
    return stream.str();
}

std::string MCBFileBrowserLower(std::string text)
{
    // Works byte by byte. The cast to unsigned char is required because std::tolower is undefined
    // for negative values, which bytes above 127 would be where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Stored paths may use backslashes, while the code here splits on '/' alone, so text from keys and
// parameters passes through this first.
std::string Slashes(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// The product's per-user data folder, where a resources-based browser keeps its "User" half.
std::string ProductDataFolder()
{
    Resources* resources = Resources::GetInstance();
    return resources->GetProgramDataFolder() + "/Tarvel/" + resources->GetProductName();
}

// The order of CompareNodes on names and their lower-case forms computed once per node.
struct SortKey
{
    std::string name;
    std::string lower;
    // Not owned. Null when CompareNodes builds a key just to compare names.
    MCBTreeNode* node;
    // "Factory" goes first, "User" last (among names that differ).
    int rank = 1;
};

SortKey MakeKey(std::string name, MCBTreeNode* node)
{
    SortKey key{std::move(name), {}, node};
    // Reads key.name and not the parameter, which was moved from on the line above.
    key.lower = MCBFileBrowserLower(key.name);
    // The match is case-sensitive: "Factory" gets 0 and "User" gets 2, but "factory" is an
    // ordinary name with rank 1.
    key.rank = key.name == "Factory" ? 0 : (key.name == "User" ? 2 : 1);
    return key;
}

bool KeyBefore(const SortKey& a, const SortKey& b)
{
    // Rank decides first, so "Factory" precedes "Ambient" and "User" follows "Zither". Ordinary
    // names then compare by their lower-case forms. Two nodes with the same special name compare
    // false both ways, which a strict ordering needs, and the stable sort keeps them in their
    // existing order.
    if (a.rank != b.rank)
        return a.rank < b.rank;
    if (a.rank != 1)
        return false; // the same special name
    return stlutils::NaturalCompare(a.lower, b.lower);
}

void SortTree(MCBTreeNode& node, bool always)
{
    // The flag forces sorting for the node passed in; the recursion passes false, so deeper nodes
    // with fewer than two children skip the work. Their own children are still visited below.
    if (always || node.GetChildCount() >= 2)
    {
        std::vector<SortKey> keys;
        keys.reserve(node.GetChildCount());
        for (const auto& child : node.GetChildren())
            keys.push_back(MakeKey(child->GetName(), child.get()));
        std::stable_sort(keys.begin(), keys.end(), KeyBefore);
        std::vector<MCBTreeNode*> order;
        order.reserve(keys.size());
        for (const SortKey& key : keys)
            order.push_back(key.node);
        // The list holds exactly this node's children, in a new order. The recursion starts after
        // this, once the children are in place.
        node.ReorderChildren(order);
    }
    for (const auto& child : node.GetChildren())
        SortTree(*child, false);
}
} // namespace

// ---- Nodes ----------------------------------------------------------------------------------

std::string MCBFileBrowserTreeNode::GetName() const
{
    // The stem of the key read as a path, by text (as the path type does it, without parsing).
    const std::string key = Slashes(std::string(GetKey()));
    // Cuts the folder part, then the last extension: "Pads/Warm.v2.fxp" gives "Warm.v2". A dot in
    // first position is kept, so ".hidden" stays whole, and ".." is exempted by name because its
    // last dot is at index 1.
    const size_t slash = key.find_last_of('/');
    std::string fileName = slash == std::string::npos ? key : key.substr(slash + 1);
    const size_t dot = fileName.rfind('.');
    if (dot != std::string::npos && dot != 0 && fileName != "..")
        fileName.resize(dot);
    return fileName;
}

// Climbs from the node to the nearest ancestor that holds a complete path, then joins the parts on
// the way back. With a complete "/data/Pads/Warm" above "Soft" above "a.fxp", the leaf yields
// "/data/Pads/Warm/Soft/a.fxp". A node that has a complete path or no parent returns its own part
// alone.
std::string MCBFileBrowserTreeNode::GetFullPath(bool withoutOwnPart) const
{
    const std::string own = withoutOwnPart ? std::string() : GetPathText();
    const auto* parent = dynamic_cast<const MCBFileBrowserTreeNode*>(GetParent());
    if (HasCompletePath() || GetParent() == nullptr)
        return own;
    // A parent of another node type lacks the overload with the flag, so its virtual GetFullPath
    // is used.
    const std::string above = parent != nullptr ? parent->GetFullPath(false) : GetParent()->GetFullPath();
    return above + "/" + own;
}

// ---- Construction ---------------------------------------------------------------------------

struct MCBFileBrowser::OwnSignals
{
    // Null until "SaveFile" is registered as a signal; SaveToPath tests for that before firing.
    std::unique_ptr<boost::signals2::signal<void(const std::string&)>> saveFile;
};

MCBFileBrowser* MCBFileBrowser::Create(const rapidxml::xml_node<>& node, const std::string& name, SShared& context)
{
    const rapidxml::xml_node<>* style = context.GetNodeStyle(&node);
    const MCBBrowserSettings settings = MCBBrowserSettings::Read(node, context);
    DeclarativeUI::ParamListSpec params(DeclarativeUI::GetParametersAttributes(node, name, context, "param"));
    // Parameters that name no generator of their own use the one from the context.
    if (params.generator == nullptr)
        params.generator = context.parameterControllerGenerator;
    const auto& k = context.doubleConstants;
    MCBFileBrowserSettings file;
    file.usesSampleFolder = GetBoolAttributeOrDefault("uses-sample-folder", &node, style, false, k);
    if (const auto* attribute = GetAttribute("user-folders-file", &node, style))
        file.userFoldersFile = std::string(ValueOf(*attribute));
    // Looks on the node and then in its style, and ends in an error if the attribute is in
    // neither. Constants in the value are expanded, which is not done for "user-folders-file" and
    // "ignore-folder".
    const auto required = [&](const char* attributeName) {
        const auto* attribute = GetAttribute(attributeName, &node, style);
        if (attribute == nullptr)
            ThrowRequiredAttribute(attributeName, {}, "jucetarvellib/src/Utils/XMLUtils", __LINE__);
        return context.ExpandConstants(std::string(ValueOf(*attribute)));
    };
    file.rootFolder = required("root-folder");
    file.wildcards = required("wildcards");
    if (const auto* attribute = GetAttribute("ignore-folder", &node, style))
        file.ignoreFolder = std::string(ValueOf(*attribute));
    file.createUserDirectory = GetBoolAttributeOrDefault("create-user-directory", &node, style, false, k);
    std::string base = Resources::GetInstance()->GetResourcesFolder();
    // The sample root is used only if it was asked for and a samples manager exists; otherwise the
    // resources folder stays the base.
    if (file.usesSampleFolder && context.samplesManager != nullptr)
        base = context.samplesManager->GetSampleRootFolder();
    // Brings the base to exactly one trailing slash: "/data//" becomes "/data/". The size test
    // keeps the loop from emptying the string.
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    base += "/";
    return new MCBFileBrowser(name, &context, params, settings, file, base);
}

MCBFileBrowser::MCBFileBrowser(const std::string& name, SShared* context, const DeclarativeUI::ParamListSpec& params,
                               const MCBBrowserSettings& settings, const MCBFileBrowserSettings& file,
                               const std::string& baseFolder)
    : IMCBBrowser(name, context, params, settings)
    , m_baseFolder(baseFolder)
    , m_wildcards(file.wildcards)
    , m_usesSampleFolder(file.usesSampleFolder)
    , m_userFoldersFileName(file.userFoldersFile)
    , m_signals(std::make_unique<OwnSignals>())
{
    // RootFolderPath and GetDefaultNode append relative text to this by plain concatenation, so
    // the separator has to be part of it.
    if (!m_baseFolder.empty() && m_baseFolder.back() != '/')
        m_baseFolder += '/';
    if (!m_userFoldersFileName.empty())
        LoadUserFolders();
    // Index 0 is the "Factory" half and index 1 the "User" half; RootFolderPath and the code below
    // depend on that order. For the root folder "Pads" the entries are "Factory/Pads" and
    // "User/Pads" with the sample folder, but "Pads/Factory" and "Pads/User" with the resources
    // folder.
    if (settings.usesFactoryUserPath)
    {
        for (const char* half : {"Factory", "User"})
            m_rootFolders.push_back(m_usesSampleFolder ? std::string(half) + "/" + file.rootFolder
                                                       : file.rootFolder + "/" + half);
    }
    else
        m_rootFolders.push_back(file.rootFolder);
    // Splits the ignore list at semicolons and drops empty pieces: "tmp;;old;" gives "tmp" and
    // "old", and an empty setting gives no entry.
    size_t start = 0;
    const std::string& ignore = file.ignoreFolder;
    while (start <= ignore.size())
    {
        const size_t p = ignore.find(';', start);
        const size_t end = p == std::string::npos ? ignore.size() : p;
        if (end > start)
            m_ignoredFolders.push_back(ignore.substr(start, end - start));
        if (p == std::string::npos)
            break;
        start = p + 1;
    }
    // The word counts only in first place: "all;tmp" switches the mode on, while "tmp;all" merely
    // ignores folders named "tmp" or "all".
    m_ignoreAllSubfolders = !m_ignoredFolders.empty() && m_ignoredFolders.front() == "all";
    // The "User" half of a resources-based browser lies in the per-user data folder, which
    // no installer made: it is created here (a missing one would stop the tree after the
    // "Factory" half's first level).
    if (!m_usesSampleFolder && settings.usesFactoryUserPath)
    {
        // With an error code a failure is logged and construction goes on.
        std::error_code error;
        fs::create_directories(RootFolderPath(1), error);
        if (error)
            TLOG("init", CLog::Warning,
                 "Could not create folder " << MCBFileBrowserQuoted(RootFolderPath(1)) << ": " << error.message());
    }
    if (file.createUserDirectory && settings.usesFactoryUserPath)
    {
        // Set only when both settings are on; OpenSaveAsPopup refuses to work while it is empty.
        // It lies one level below the half itself: "/data/Pads/User" gives "/data/Pads/User/User".
        // This overload of create_directories throws on a filesystem error, and false also covers
        // a folder that already existed.
        m_userFolder = fs::path(RootFolderPath(1)) / "User";
        if (!fs::create_directories(m_userFolder))
            TLOG("init", CLog::Debug,
                 "Could not create folder. Path is : " << MCBFileBrowserQuoted(m_userFolder.string()));
    }
}

MCBFileBrowser::~MCBFileBrowser()
{
    // The destructor is defined in this file because OwnSignals is an incomplete type in the
    // header, and the unique_ptr needs the full type to delete it.
    m_signals.reset();
}

std::string MCBFileBrowser::RootFolderPath(size_t index) const
{
    // Throws std::out_of_range for a missing entry. Index 1 exists only with the factory/user
    // split, so callers check usesFactoryUserPath first.
    const std::string& relative = m_rootFolders.at(index);
    // The installed resources may be read-only: a resources-based browser keeps its "User"
    // half under the product's data folder, at the same relative path.
    if (!m_usesSampleFolder && m_settings.usesFactoryUserPath && index == 1)
        return ProductDataFolder() + "/" + relative;
    return m_baseFolder + relative;
}

void MCBFileBrowser::InitAfterAllGUILoaded()
{
    IMCBBrowser::InitAfterAllGUILoaded();
    // Without a context the pointer stays null unless SetTextInputPopup supplies one, and
    // OpenSaveAsPopup then returns without doing anything.
    if (m_context != nullptr)
        m_textInputPopup = m_context->GetRequiredComponentAs<TextInputPopup>("TextInputPopup");
}

// ---- The tree -------------------------------------------------------------------------------

std::vector<MCBTreeNode*> MCBFileBrowser::AddFolderContents(MCBTreeNode& parent, const fs::path* folder,
                                                            bool completePath)
{
    // Adds a node for each accepted entry of one folder and returns just the directories, which
    // the caller lists next. The folder is passed explicitly for the first level, where the parent
    // is the tree's root and its path is not the folder to list; deeper calls pass null and use
    // the parent's own path.
    std::vector<MCBTreeNode*> folders;
    const fs::path listed = folder != nullptr ? *folder : fs::path(parent.GetFullPath());
    // Throws a filesystem error if the folder can't be opened. The order of entries is
    // unspecified, which is why the tree is sorted later.
    for (const fs::directory_entry& entry : fs::directory_iterator(listed))
    {
        std::error_code error;
        const bool isDirectory = entry.is_directory(error);
        // Name and extension by text: parsing a path per entry costs more than the listing.
        const std::string& native = entry.path().native();
        const size_t slash = native.find_last_of('/');
        const std::string fileName = slash == std::string::npos ? native : native.substr(slash + 1);
        if (!isDirectory && !m_wildcards.empty())
        {
            // A file passes if its extension, dot included, occurs somewhere in the wildcard text:
            // "a.wav" passes with "*.wav;*.aif", "a.txt" does not. The test is case-sensitive.
            // Files without an extension, or with a dot only in first position, are left out; an
            // empty wildcard text lets every file name through.
            const size_t dot = fileName.rfind('.');
            if (dot == std::string::npos || dot == 0 ||
                m_wildcards.find(std::string_view(fileName).substr(dot)) == std::string::npos)
                continue;
        }
        // The directory test above follows links, so they are dropped explicitly here. A link back
        // to a parent folder would otherwise make the level-by-level walk go round in circles.
        if (entry.is_symlink(error))
            continue;
        // Ignored names match exactly and at every depth. In the "all" mode a folder is dropped
        // when its parent is not the root, so first-level folders stay and show just their files.
        if (isDirectory &&
            (std::find(m_ignoredFolders.begin(), m_ignoredFolders.end(), fileName) != m_ignoredFolders.end() ||
             (m_ignoreAllSubfolders && parent.GetParent() != nullptr)))
            continue;
        // First-level nodes store the absolute path, deeper ones only their file name; GetFullPath
        // relies on the matching flag set below to know where to stop climbing.
        auto node = std::make_unique<MCBFileBrowserTreeNode>(fileName, completePath ? native : fileName, !isDirectory);
        node->SetDepth(parent.GetDepth() + 1);
        node->SetHasCompletePath(completePath);
        node->SetFactory(parent.IsFactory());
        // Taken before the move, because the unique_ptr is empty afterwards. The parent owns the
        // node from then on.
        MCBTreeNode* raw = node.get();
        parent.AddChild(std::move(node));
        if (isDirectory)
            folders.push_back(raw);
    }
    return folders;
}

void MCBFileBrowser::CreateDataTree()
{
    std::error_code error;
    const fs::file_status status = fs::status(m_baseFolder, error);
    // Returns before anything is cleared, so an existing tree and its selection stay as they were.
    if (error || !fs::exists(status))
    {
        TLOG("filesystem", CLog::Error,
             "Root folder " << MCBFileBrowserQuoted(m_baseFolder) << "not found on disk. Cannot create data tree"
                            << kCreateDataTree << "229");
        return;
    }
    if (m_root != nullptr)
    {
        // Both pointers refer to nodes that the next line destroys, so they are cleared first.
        m_selectedNode = m_preSelectedNode = nullptr;
        m_root->ClearChildren();
    }
    auto root = std::make_unique<MCBFileBrowserTreeNode>(m_baseFolder, m_baseFolder, false);
    // Depth doubles as the column index. Starting at -1 puts the first visible level at 0, since
    // AddFolderContents adds one per level.
    root->SetDepth(-1);
    root->SetHasCompletePath(true);
    // Remains valid after the move below: the pointer changes hands, the node itself stays where
    // it is.
    MCBTreeNode& top = *root;
    m_root = std::move(root);
    std::vector<MCBTreeNode*> working;
    // The contents of both halves go directly under the root, with no node for the halves
    // themselves.
    for (size_t i = 0; i < m_rootFolders.size(); ++i)
    {
        const fs::path full = RootFolderPath(i);
        // A missing root folder ends the build, leaving the first-level nodes added so far and
        // nothing below them. A missing user folder, further down, is merely skipped.
        if (!fs::is_directory(full, error))
        {
            TLOG("filesystem", CLog::Error,
                 "Folder " << full.string() << " not found on disk. Cannot create data tree" << kCreateDataTree
                           << "297");
            return;
        }
        for (MCBTreeNode* folder : AddFolderContents(top, &full, true))
            working.push_back(folder);
    }
    for (const fs::path& userFolder : m_userFolders)
    {
        if (!fs::is_directory(userFolder, error))
        {
            TLOG("filesystem", CLog::Warning,
                 "Folder " << MCBFileBrowserQuoted(userFolder.string())
                           << " not found on disk. Did not add it to the data-tree." << kCreateDataTree << "312");
            continue;
        }
        // Unlike a root folder, a user folder becomes a node itself. Its key is the whole path,
        // which GetName cuts down to the last part for display.
        auto node = std::make_unique<MCBFileBrowserTreeNode>(userFolder.string(), userFolder.string(), false);
        node->SetDepth(0);
        node->SetHasCompletePath(true);
        working.push_back(node.get());
        top.AddChild(std::move(node));
    }
    // Must run before the walk below, because AddFolderContents copies the flag from parent to
    // child. A folder "/data/Pads/Factory/Warm" is marked, and so is everything listed under it.
    for (MCBTreeNode* node : working)
        node->SetFactory(node->GetFullPath().find("/Factory/") != std::string::npos);
    // Goes down one level per pass: the folders found in this pass are the ones listed in the
    // next. It ends when a level contains no folders.
    while (!working.empty())
    {
        std::vector<MCBTreeNode*> next;
        for (MCBTreeNode* node : working)
            for (MCBTreeNode* folder : AddFolderContents(*node, nullptr, false))
                next.push_back(folder);
        working.swap(next);
    }
}

bool MCBFileBrowser::CompareNodes(const MCBTreeNode& a, const MCBTreeNode& b)
{
    // Builds the same keys as SortTree, so both agree on the order; the node pointers play no part
    // in the comparison.
    return KeyBefore(MakeKey(a.GetName(), nullptr), MakeKey(b.GetName(), nullptr));
}

void MCBFileBrowser::OnDataTreeCreated()
{
    if (m_root != nullptr)
        SortTree(*m_root, true);
}

// Translates a path on disk to the place its node was moved to by the reorder table. If an entry
// has source "Old" and moves "a.fxp" to "New", then "Bass/Old/a.fxp" becomes "Bass/New/a.fxp". The
// first entry that fits wins, and a path that no entry fits comes back unchanged.
std::string MCBFileBrowser::ReorderRelative(const std::string& relative) const
{
    const MCBTreeNode::Table table = ReadReorderTable();
    const std::string fileName = fs::path(relative).filename().string();
    for (const MCBTreeNode::TableEntry& entry : table)
    {
        const size_t at = relative.find(entry.sourceKey);
        // The empty key is tested too, because find reports an empty string at position 0 of every
        // text.
        if (entry.sourceKey.empty() || at == std::string::npos)
            continue;
        for (const MCBTreeNode::Move& move : entry.moves)
            if (move.childKey == fileName)
            {
                std::string rewritten = relative;
                rewritten.replace(at, entry.sourceKey.size(), move.destinationKey);
                return rewritten;
            }
    }
    return relative;
}

MCBTreeNode* MCBFileBrowser::GetDefaultNode()
{
    MCBTreeNode* root = m_root.get();
    // The plain fallback. It returns the leaf without telling the listener, so a browser that
    // found no real match does not report itself as clicked.
    const auto firstLeaf = [root]() -> MCBTreeNode* {
        if (root == nullptr)
            return nullptr;
        if (root->IsLeaf())
            return root;
        for (const auto& child : root->GetChildren())
            if (MCBTreeNode* leaf = child->GetFirstLeaf())
                return leaf;
        return nullptr;
    };
    // Used for real matches: the listener hears of a click on this browser before the node is
    // returned.
    const auto found = [this](MCBTreeNode* node) {
        if (node != nullptr && GetListener() != nullptr)
            GetListener()->OnBrowserClicked(this);
        return node;
    };
    const int32_t pathId = ParamId(kSelectedPath);
    const int32_t nameId = ParamId(kSelectedName);
    if (pathId == -1 && nameId == -1 && m_settings.defaultItem.empty())
        return firstLeaf();
    if (pathId == -1 && nameId != -1)
    {
        std::string name(GetParameterController(nameId).GetTextValue());
        // Cuts the text at the first NUL, so "Warm" followed by padding zeros compares equal to
        // "Warm". With no NUL the whole text is kept.
        name = name.substr(0, name.find('\0'));
        MCBTreeNode* leaf = root != nullptr ? root->FindLeaf(name) : nullptr;
        return leaf != nullptr ? found(leaf) : firstLeaf();
    }
    std::string text = pathId != -1 ? std::string(GetParameterController(pathId).GetTextValue()) : std::string();
    text = text.substr(0, text.find('\0'));
    // Without a path text, a configured dummy item comes first. In that case the result may be
    // null: the default item and the first leaf are not tried if the tree holds no dummy.
    if (text.empty())
    {
        if (!m_settings.dummyItem.empty() && root != nullptr)
        {
            std::vector<MCBTreeNode*> dummies;
            root->CollectIf(dummies, [](MCBTreeNode& node) { return node.IsDummy(); });
            return dummies.empty() ? nullptr : dummies.front();
        }
        if (m_settings.defaultItem.empty())
            return firstLeaf();
        text = m_baseFolder + m_settings.defaultItem;
    }
    // Lexically against the base folder: the process's current folder plays no part.
    const fs::path base = fs::path(m_baseFolder).lexically_normal();
    fs::path p = fs::path(Slashes(text));
    if (p.is_relative())
        p = base / p;
    p = p.lexically_normal();
    // With the base "/data/" the text "/data/Pads/a.fxp" becomes "Pads/a.fxp". A path outside the
    // base gets leading ".." parts, which the walk below undoes by joining it to the base again.
    fs::path r = fs::path(Slashes(p.lexically_relative(base).generic_string()));
    if (!m_settings.reorderFile.empty())
        r = fs::path(ReorderRelative(r.generic_string()));
    // Descends from the root, with r holding what is left to match below the current node. For
    // "Pads/Factory/Warm/a.fxp" the first-level node "/data/Pads/Factory/Warm" matches and leaves
    // "a.fxp"; the child "a.fxp" then matches exactly and leaves ".", which ends the loop.
    MCBTreeNode* current = root;
    bool walked = false;
    while (current != nullptr && !r.empty() && r.filename() != ".")
    {
        MCBTreeNode* match = nullptr;
        fs::path rest;
        for (const auto& child : current->GetChildren())
        {
            const fs::path own = child->GetPath();
            // A node without a path matches if the remaining text starts with its key plus the
            // delimiter. It stands for no part of the path, so the rest stays unchanged: with the
            // delimiter "_", the node "Kick" is entered for "Kick_01.wav", and its children are
            // compared with the full "Kick_01.wav".
            if (own.empty())
            {
                if (r.generic_string().rfind(std::string(child->GetKey()) + m_settings.mergeSimilarNodeDelimiter, 0) ==
                    0)
                {
                    match = child.get();
                    rest = r;
                    break;
                }
                continue;
            }
            // Nodes that store an absolute path need an absolute counterpart, since
            // lexically_relative gives an empty result when just one side is absolute. The
            // comparison goes by path components, so "Warm" does not match "Warm2".
            const fs::path compared = own.is_absolute() ? (base / r).lexically_normal() : r;
            const fs::path relative = compared.lexically_relative(own);
            const std::string relativeText = relative.generic_string();
            if ((!relativeText.empty() && relativeText.front() != '.') || compared == own ||
                (child->HasCompletePath() && r.filename() == own.filename()))
            {
                match = child.get();
                rest = relative;
                break;
            }
        }
        if (match == nullptr)
        {
            current = nullptr;
            break;
        }
        current = match;
        walked = true;
        r = rest;
    }
    // The second test keeps the root from counting as a match when the text names the base folder
    // itself and the loop never ran.
    if (current != nullptr && walked)
        return found(current);
    // Fallback: the first node whose full path is the wanted one.
    if (root != nullptr)
    {
        std::vector<MCBTreeNode*> matches;
        // Uses p and not r, because r may have been rewritten by the reorder table, while this
        // search compares full paths.
        const std::string wanted = p.string();
        root->CollectIf(matches, [&wanted](MCBTreeNode& node) {
            return fs::path(node.GetFullPath()).lexically_normal().string() == wanted;
        });
        if (!matches.empty())
            return found(matches.front());
    }
    return firstLeaf();
}

void MCBFileBrowser::UpdateViewFromModel(int32_t id)
{
    // The test for -1 is needed because ParamId gives -1 for an unbound parameter, which an id of
    // -1 would otherwise equal.
    if (id == -1 || id != ParamId(kSelectedPath) || m_root == nullptr)
        return;
    Guarded("parameter change", [this] {
        m_selectedNode = GetDefaultNode();
        if (m_settings.preSelection)
            m_preSelectedNode = m_selectedNode;
        if (MCBTreeNode* node = m_selectedNode)
        {
            // The root's depth is -1; without the clamp the cast would turn it into a huge column
            // number.
            SetCurrentColumn(static_cast<uint64_t>(std::max<int64_t>(0, node->GetDepth())));
            const std::vector<uint64_t> path = node->GetIndexPath();
            // Entry i of the index path is the row to select in column i: {2, 0} selects row 2 in
            // column 0 and row 0 in column 1.
            for (size_t i = 0; i < path.size(); ++i)
                GetOrCreateList(i)->SelectRow(path[i], true);
            if (node->GetParent() != nullptr)
            {
                FireSignal("ItemPathChanged", std::string(node->GetKey()));
                FireSignal("ItemNameChanged", node->GetName());
                FireSignal("ParentItemNameChanged", node->GetParent()->GetName());
            }
        }
        ShowSelection();
        return true;
    });
}

// ---- Saving ---------------------------------------------------------------------------------

void MCBFileBrowser::Save()
{
    // Writes nothing itself; the listeners of SaveFile receive the path and do the writing.
    if (m_selectedNode != nullptr)
        SaveToPath(m_selectedNode->GetFullPath());
}

void MCBFileBrowser::SaveToPath(const std::string& path)
{
    // When only the name parameter is bound, GetDefaultNode below searches by name, so the new
    // name has to be in place before it runs.
    if (ParamId(kSelectedPath) == -1 && ParamId(kSelectedName) != -1)
        SetParamTextValue(ParamId(kSelectedName), fs::path(path).stem().string(), false);
    if (m_signals->saveFile != nullptr)
        (*m_signals->saveFile)(path);
    BuildDataTree();
    // The rebuild invalidates the old pointers. The new node follows from the parameters, not
    // directly from the path argument.
    m_selectedNode = m_preSelectedNode = GetDefaultNode();
}

void MCBFileBrowser::OpenSaveAsPopup()
{
    if (m_userFolder.empty())
    {
        TLOG("init", CLog::Debug, "User folder is none. Can't save file.");
        return;
    }
    if (m_textInputPopup == nullptr)
        return;
    m_textInputPopup->IMessagePopup::SetTitle("Save As");
    m_textInputPopup->IMessagePopup::SetMessage("");
    if (m_textInputPopup->textBox != nullptr)
        m_textInputPopup->textBox->SetText(m_selectedNode != nullptr ? m_selectedNode->GetName() : std::string());
    // The bool tells the popup whether the name was accepted.
    m_textInputPopup->acceptCallback = [this](const std::string& name) { return ValidateSaveAsName(name); };
    m_textInputPopup->SetCancelCallback(nullptr);
    m_textInputPopup->Show();
}

bool MCBFileBrowser::ValidateSaveAsName(const std::string& name)
{
    // The explicit length in the next test puts the NUL character into the searched set; without
    // it the string would end before the NUL.
    if (name.empty())
        return false;
    // The name becomes a file name inside the user folder, never a path.
    if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos || name == "." || name == "..")
        return false;
    if (CheckUserName(name) != 0)
        return false;
    // The wildcard text serves as the file extension here, so saving under a new name needs a
    // single plain one: ".fxp" turns "Lead" into "Lead.fxp", whereas a list or a leading '*' would
    // end up in the file name.
    const std::string path = Slashes((m_userFolder / (name + m_wildcards)).string());
    std::error_code error;
    if (fs::exists(path, error) && m_messagePopup != nullptr)
    {
        // The buttons are pressed after this function has returned, and the browser may be gone by
        // then. SafePointer turns null in that case, and the path is captured by value for the
        // same reason.
        const juce::Component::SafePointer<MCBFileBrowser> alive(this);
        m_messagePopup->Reset();
        m_messagePopup->SetTitle("Save As");
        m_messagePopup->SetMessage("File '" + name + "' already exists. Do you want to replace it?");
        m_messagePopup->SetButton(
            0, "Ok",
            [alive, path] {
                if (auto* self = alive.getComponent())
                    self->Guarded("save", [self, &path] {
                        self->SaveToPath(path);
                        return true;
                    });
                return true;
            },
            true, true);
        m_messagePopup->SetButton(
            1, "Cancel", [] { return true; }, true, true);
        m_messagePopup->GetComponent().Show();
        // True means that the name was accepted; the actual saving waits for the "Ok" button.
        return true;
    }
    SaveToPath(path);
    EmitSignal("ItemNameChanged", name);
    return true;
}

// ---- Removal and user folders ---------------------------------------------------------------

bool MCBFileBrowser::RemoveItem(MCBTreeNode* node)
{
    if (node == nullptr)
        return false;
    const std::string path = node->GetFullPath();
    if (!node->IsLeaf() && node->GetParent() == m_root.get())
        for (const fs::path& folder : m_userFolders)
            if (folder == fs::path(path))
            {
                // Takes the folder off the list and leaves it on disk. The tree is not refreshed
                // here, and the return must follow at once because the erase invalidates the
                // iterators of the surrounding loop.
                RemoveUserFolder(path, false);
                return true;
            }
    std::error_code error;
    // Deletes a file or an empty folder; a folder with contents fails with an error. A path that
    // doesn't exist returns false with no error set, so a code is filled in below to give the log
    // a reason.
    if (!fs::remove(path, error))
    {
        if (!error)
            error = std::make_error_code(std::errc::no_such_file_or_directory);
        TLOG("MCBFileBrowser", CLog::Error, "Failed to remove file" << path << "Error code:" << error.message());
        return false;
    }
    return true;
}

fs::path MCBFileBrowser::UserFoldersFilePath() const
{
    std::string config;
    // An empty path means that there is no configuration folder; loading and saving both test for
    // it.
    if (!Platform::GetConfigHome(config))
        return {};
    return fs::path(config) / "Tarvel" / Resources::GetInstance()->GetProductName() / m_userFoldersFileName;
}

void MCBFileBrowser::LoadUserFolders()
{
    fs::path file = UserFoldersFilePath();
    std::error_code error;
    // The list in the resources folder is a starting point, read as long as no per-user file
    // exists. Once SaveUserFolders has written one, that file is read instead.
    if (file.empty() || !fs::exists(file, error))
        file = fs::path(Resources::GetInstance()->GetResourcesFolder()) / m_userFoldersFileName;
    if (!fs::exists(file, error))
    {
        TLOG("init", CLog::Warning, "User folders file (" << m_userFoldersFileName << ") doesn't exist !");
        return;
    }
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    // JUCE's reader recurses once per level.
    if (!JsonNestingWithin(text.str(), kJsonReadersMaxNesting))
    {
        TLOG("init", CLog::Warning, "User folders file (" << m_userFoldersFileName << ") nests too deep; not read");
        return;
    }
    juce::var parsed;
    // Text that isn't valid JSON, or lacks a "user-folders" array at the top level, leaves the
    // list as it was.
    if (juce::JSON::parse(Tarvel::ToJuceString(text.str()), parsed).failed())
        return;
    const juce::DynamicObject* object = parsed.getDynamicObject();
    if (object == nullptr)
        return;
    const juce::Array<juce::var>* folders = object->getProperty("user-folders").getArray();
    if (folders == nullptr)
        return;
    // Entries that aren't strings are skipped. The list is appended to, not cleared, so a second
    // call would double the entries.
    for (const juce::var& folder : *folders)
        if (folder.isString())
            m_userFolders.emplace_back(folder.toString().toStdString());
}

void MCBFileBrowser::SaveUserFolders()
{
    const fs::path file = UserFoldersFilePath();
    juce::Array<juce::var> folders;
    for (const fs::path& folder : m_userFolders)
        folders.add(Tarvel::ToJuceString(folder.string()));
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty("user-folders", folders);
    // The var takes over the released object through JUCE's reference counting and frees it at the
    // end of the function.
    const juce::var document(object.release());
    std::error_code error;
    // The error is ignored on purpose of the later check: if the folder can't be made, the write
    // below fails and is logged. The list in memory keeps its change either way.
    if (!file.empty())
        fs::create_directories(file.parent_path(), error);
    if (file.empty() ||
        !Platform::WriteFileAtomically(file.string(), juce::JSON::toString(document, false).toStdString()))
        TLOG("gui", CLog::Error,
             "Could not open user folder list JSON file " << m_userFoldersFileName << " for saving");
}

void MCBFileBrowser::AddUserFolder(const std::string& path)
{
    // A relative path would depend on the process's current folder, which can differ the next time
    // the saved list is read.
    if (!fs::path(path).is_absolute())
    {
        TLOG("gui", CLog::Error, "User folder path is not absolute, not added: " << path);
        return;
    }
    // Stored in normal form, "/mnt/a/../kits" as "/mnt/kits", because RemoveUserFolder normalizes
    // its argument the same way and then looks for an equal path.
    m_userFolders.emplace_back(fs::path(path).lexically_normal());
    SaveUserFolders();
    RefreshData();
}

void MCBFileBrowser::RemoveUserFolder(const std::string& path, bool refresh)
{
    if (!fs::path(path).is_absolute())
    {
        TLOG("gui", CLog::Error, "User folder path is not absolute, not removed: " << path);
        return;
    }
    const fs::path wanted = fs::path(path).lexically_normal();
    const auto found = std::find(m_userFolders.begin(), m_userFolders.end(), wanted);
    if (found != m_userFolders.end())
        m_userFolders.erase(found);
    SaveUserFolders();
    // The slot asks for a refresh; RemoveItem passes false and leaves the rebuild to its caller.
    if (refresh)
        RefreshData();
}

// ---- Signals and slots ----------------------------------------------------------------------

bool MCBFileBrowser::RegisterSignalImpl(const std::string& name)
{
    if (name != "SaveFile")
        return IMCBBrowser::RegisterSignalImpl(name);
    // RegisterSignal gets a bare pointer, so m_signals has to keep the signal alive while it is in
    // use.
    m_signals->saveFile = std::make_unique<boost::signals2::signal<void(const std::string&)>>();
    RegisterSignal(name, m_signals->saveFile.get());
    return true;
}

bool MCBFileBrowser::RegisterSlotImpl(const std::string& name)
{
    // Adapts an action without a result to Guarded, whose callbacks return a bool. The slots below
    // copy this lambda because they fire long after this function has returned. The action is
    // captured by reference, which relies on Guarded running it before it returns.
    const auto guarded = [this](const char* what, std::function<void()> action) {
        Guarded(what, [&action] {
            action();
            return true;
        });
    };
    if (name == "SaveAs")
        RegisterSlot<void()>(name, [this, guarded] { guarded("SaveAs", [this] { OpenSaveAsPopup(); }); });
    else if (name == "Save")
        RegisterSlot<void()>(name, [this, guarded] { guarded("Save", [this] { Save(); }); });
    else if (name == "DeletePreSelected")
        RegisterSlot<void()>(name, [] {});
    else if (name == "AddUserFolder")
        RegisterSlot<void(const std::string&)>(
            name, [this, guarded](const std::string& path) { guarded("AddUserFolder", [&] { AddUserFolder(path); }); });
    else if (name == "RemoveUserFolder")
        RegisterSlot<void(const std::string&)>(name, [this, guarded](const std::string& path) {
            guarded("RemoveUserFolder", [&] { RemoveUserFolder(path, true); });
        });
    else
        return IMCBBrowser::RegisterSlotImpl(name);
    return true;
}

} // namespace Tarvel::JuceTarvelLib
