/*
 * Builds a two-level tree of presets and makes a chosen preset the current one. CreateDataTree
 * settles the instrument and query mode, fetches the presets once and hangs nodes sharing those
 * records under the categories. "All" is child 0 and, when present, "Filter" is child 1;
 * GetDefaultNode and SelectNode rely on these positions. SelectNode lets the base class move the
 * selection first, then brings the controller's filters, the Filter category and the current
 * preset into line with it. Signals and loading can rebuild the tree or delete the browser midway,
 * so it checks for both before going on.
 */
#include "rest/MultiColumnBrowser/MCBToolbarBrowser.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

#include "CLog.h"
#include "rest/MultiColumnBrowser/MCBBrowserListContainer.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/presets/taxonomy/PresetTaxonomy.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SShared;

namespace
{

// Empty pieces are dropped: "a;;b" gives a and b. For the last piece find returns npos, which min
// cuts to the text's length; start then becomes length + 1 and ends the loop.
std::vector<std::string> MCBToolbarBrowserSplitNames(const std::string& text)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= text.size())
    {
        const size_t end = std::min(text.find(';', start), text.size());
        if (end > start)
            names.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// AddChild sets no depth, so it is set here: the root has -1, categories 0 and presets 1. Stepping
// from one category's presets to the next category's depends on these values.
std::unique_ptr<MCBTreeNode> MakeCategory(const std::string& name)
{
    auto category = std::make_unique<MCBTreeNode>(name, false);
    category->SetDepth(0);
    return category;
}

std::unique_ptr<MCBTreeNode> MakePresetNode(std::shared_ptr<const PresetDataId> preset)
{
    auto node = std::make_unique<MCBPresetTreeNode>(std::move(preset));
    node->SetDepth(1);
    return node;
}

bool IsSearchMode(int mode)
{
    return mode == 1 || mode == 2;
}

} // namespace

// The base is built before m_preset, so the name is read while the argument still holds the
// record. The pointer must not be null.
MCBPresetTreeNode::MCBPresetTreeNode(std::shared_ptr<const PresetDataId> preset)
    : MCBTreeNode(preset->mName, true)
    , m_preset(std::move(preset))
{
}

MCBPresetTreeNode::~MCBPresetTreeNode() = default;

MCBToolbarBrowser* MCBToolbarBrowser::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                             SShared& context, IPresetManager* presetManager)
{
    const rapidxml::xml_node<>* style = context.GetNodeStyle(&node);
    const MCBBrowserSettings settings = MCBBrowserSettings::Read(node, context);
    DeclarativeUI::ParamListSpec params(DeclarativeUI::GetParametersAttributes(node, name, context, "param"));
    if (params.generator == nullptr)
        params.generator = context.parameterControllerGenerator;
    std::vector<std::string> subtypeTypes;
    // Constants are expanded before the split, so one constant may stand for several names.
    if (const auto* attribute = GetAttribute("show-subtypes-for-types", &node, style))
        subtypeTypes = MCBToolbarBrowserSplitNames(context.ExpandConstants(std::string(ValueOf(*attribute))));
    return new MCBToolbarBrowser(name, &context, params, settings, presetManager, std::move(subtypeTypes));
}

MCBToolbarBrowser::MCBToolbarBrowser(const std::string& name, SShared* context,
                                     const DeclarativeUI::ParamListSpec& params, const MCBBrowserSettings& settings,
                                     IPresetManager* presetManager, std::vector<std::string> subtypeTypes)
    : IMCBBrowser(name, context, params, settings)
    , m_presetManager(presetManager)
    , m_subtypeTypes(std::move(subtypeTypes))
{
}

MCBToolbarBrowser::~MCBToolbarBrowser()
{
    // The nodes go before the records they share.
    m_selectedNode = m_preSelectedNode = nullptr;
    m_root.reset();
}

PresetBrowserController& MCBToolbarBrowser::Controller() const
{
    if (m_presetManager == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    return m_presetManager->GetPresetBrowserController();
}

PresetDataId MCBToolbarBrowser::CurrentPreset() const
{
    if (m_presetManager == nullptr)
        return {};
    const PresetData& current = m_presetManager->GetCurrentEditedPreset();
    const uint32_t part = m_presetManager->GetCurrentPart();
    // The part number is checked against the list; when it is out of range the multi's own id is
    // used.
    if (current.mId.mMode == eMode_Multi && part < current.mChildren.size())
        return current.mChildren[part];
    return current.mId;
}

void MCBToolbarBrowser::CreateDataTree()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_root != nullptr)
    {
        m_selectedNode = m_preSelectedNode = nullptr;
        m_root->ClearChildren();
    }
    auto root = std::make_unique<MCBTreeNode>(std::string(), false);
    root->SetDepth(-1);
    m_root = std::move(root);
    m_subtypeCategories.clear();
    m_presets.clear();

    PresetBrowserController* controller = nullptr;
    try
    {
        controller = &Controller();
    }
    catch (...)
    {
        // Rows of the former tree must not outlive it on screen.
        ClearListsFrom(0);
        throw;
    }

    m_instrumentType = CurrentPreset().mInstrumentIdx;
    if (m_instrumentType == 0)
        m_instrumentType = PresetBrowserController::AllInstruments;
    m_queryMode = m_instrumentType == 26 ? 1 : 2;

    std::vector<PresetDataId> presets;
    controller->GetPresets(presets, m_queryMode, m_instrumentType);
    m_presets.reserve(presets.size());
    // A preset's node under All and the one under its type share a single record.
    for (PresetDataId& preset : presets)
        m_presets.push_back(std::make_shared<const PresetDataId>(std::move(preset)));

    auto all = MakeCategory(kAllCategory);
    for (const auto& preset : m_presets)
        all->AddChild(MakePresetNode(preset));
    m_root->AddChild(std::move(all));

    if (controller->HasActiveFilters() || IsSearchMode(controller->viewMode))
    {
        auto filter = MakeCategory(kFilterCategory);
        FillWithResults(*filter, *controller);
        m_root->AddChild(std::move(filter));
    }

    std::vector<std::string> types =
        controller->GetTypes(m_queryMode, {}, PresetBrowserController::BothFactoryAndUser, m_instrumentType);
    std::vector<std::string> names;
    const PresetTaxonomy::TextTable& table = PresetTaxonomy::TypesOf(m_instrumentType);
    // A listed type gives way to its sub-types, which come first: with types A, B, C and B listed
    // with sub-types b1 and b2, names becomes b1, b2, A, C. A listed type that the query didn't
    // return is skipped.
    for (const std::string& type : m_subtypeTypes)
    {
        const auto found = std::find(types.begin(), types.end(), type);
        if (found == types.end())
            continue;
        types.erase(found);
        if (const PresetTaxonomy::TextList* subtypes = PresetTaxonomy::GetSubtypesOfType(table, type))
            for (const std::string& subtype : *subtypes)
            {
                names.push_back(subtype);
                m_subtypeCategories.insert(subtype);
            }
    }
    names.insert(names.end(), types.begin(), types.end());

    std::vector<std::unique_ptr<MCBTreeNode>> categories;
    std::unordered_map<std::string, MCBTreeNode*> byName;
    categories.reserve(names.size());
    for (const std::string& name : names)
    {
        // A name that turns up twice, say as a type and as a sub-type, gets one category, at its
        // first place.
        if (byName.count(name) != 0)
            continue;
        categories.push_back(MakeCategory(name));
        byName.emplace(name, categories.back().get());
    }
    for (const auto& preset : m_presets)
    {
        // The type is tried first. A type replaced by its sub-types normally has no category of
        // its own, so the lookup falls through to the sub-type. A preset matching neither gets no
        // type category but keeps its place under All.
        auto found = byName.find(preset->mType);
        if (found == byName.end())
            found = byName.find(preset->mSubtype);
        if (found != byName.end())
            found->second->AddChild(MakePresetNode(preset));
    }
    // Empty categories are dropped before AddChild numbers them, so the indexes have no gaps.
    for (auto& category : categories)
        if (category->GetChildCount() > 0)
            m_root->AddChild(std::move(category));
}

void MCBToolbarBrowser::FillWithResults(MCBTreeNode& category, PresetBrowserController& controller) const
{
    // Copies: the controller refills its results while these nodes live on.
    for (const PresetResultRecord& record : controller.Model().Records())
        category.AddChild(MakePresetNode(std::make_shared<const PresetDataId>(record.preset)));
}

// Looks for the current preset by name in the category that fits the controller's state: child 1
// during a search, the preset's type or sub-type when exactly one type is selected, otherwise All.
// If it isn't there, All is tried, and after that the tree's first leaf. The listener is told only
// when the preset was found, and after m_currentCategory is set. A tree without leaves gives null.
MCBTreeNode* MCBToolbarBrowser::GetDefaultNode()
{
    JUCE_ASSERT_MESSAGE_THREAD
    PresetBrowserController& controller = Controller();
    if (m_root == nullptr)
        return nullptr;
    const PresetDataId current = CurrentPreset();
    MCBTreeNode* category = nullptr;
    if (controller.HasActiveFilters() || IsSearchMode(controller.viewMode))
    {
        if (m_root->GetChildCount() > 1)
            category = m_root->GetChildAt(1);
    }
    else if (controller.searchFilters.types.GetSelectedItems().size() == 1)
    {
        for (const auto& child : m_root->GetChildren())
            if (child->GetKey() == current.mType || child->GetKey() == current.mSubtype)
                category = child.get();
    }
    else
        category = m_root->GetChildAt(0);

    MCBTreeNode* found = category != nullptr ? category->GetChildByKey(current.mName) : nullptr;
    if (found == nullptr && m_root->GetChildCount() > 0)
        found = m_root->GetChildAt(0)->GetChildByKey(current.mName);
    if (found != nullptr)
    {
        m_currentCategory = std::string(found->GetParent()->GetKey());
        if (GetListener() != nullptr)
            GetListener()->OnBrowserClicked(this);
        return found;
    }
    MCBTreeNode* leaf = m_root->GetFirstLeaf();
    if (leaf != nullptr && leaf->IsLeaf())
    {
        m_currentCategory = leaf->GetParent() != nullptr ? std::string(leaf->GetParent()->GetKey()) : std::string();
        return leaf;
    }
    return nullptr;
}

// Goes by way of the file path: name, pack and instrument pick one path, and the record is then
// read by that path. With no match the path is empty and the second query is left out.
PresetDataId MCBToolbarBrowser::Describe(PresetBrowserController& controller, const PresetDataId& preset,
                                         std::string& path) const
{
    path = controller.Model().Connection().ExecuteText(
        "SELECT pi.file_path FROM Preset_Id pi INNER JOIN Packs p ON pi.pack = p.key_id WHERE pi.name = ? AND "
        "p.name = ? AND pi.instrument_key = ? LIMIT 1",
        {preset.mName, preset.mPackName, int64_t{preset.mInstrumentIdx}});
    PresetDataId description;
    if (!path.empty())
        controller.ReadPresetIdFromDatabase(description, "pi.file_path = ?", {path});
    return description;
}

void MCBToolbarBrowser::ResetSearch(PresetBrowserController& controller)
{
    SearchFilters& filters = controller.searchFilters;
    // The casts give the list the single element type that a braced loop range needs.
    for (SearchFilter* filter :
         {static_cast<SearchFilter*>(&filters.variations), &filters.types, &filters.subtypes, &filters.characteristics,
          static_cast<SearchFilter*>(&filters.packs), &filters.soundDesigners, &filters.artists})
        filter->Clear(false);
    controller.Model().searchText.clear();
    controller.viewMode = 0;
}

// Pre-selections and folders stop after the base class's part. For a preset, the filters and the
// Filter category are adjusted before the preset is made current and loaded, because the load may
// replace the tree those steps work on.
void MCBToolbarBrowser::SelectNode(MCBTreeNode* node, bool preSelect, bool step)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (node == nullptr)
        return;
    // The choice needs the controller: without one nothing is selected.
    PresetBrowserController& controller = Controller();
    // Both are taken before the base call. In the test below, alive comes first because reading
    // m_treeGeneration needs the browser, and the node is asked last, once the tree is known to be
    // the same.
    const uint64_t generation = m_treeGeneration;
    const juce::Component::SafePointer<MCBToolbarBrowser> alive(this);
    IMCBBrowser::SelectNode(node, preSelect, step);
    // Receivers of the selection's signals may have rebuilt the tree or deleted the browser.
    if (alive == nullptr || m_treeGeneration != generation || preSelect || !node->IsLeaf())
        return;
    const auto* presetNode = dynamic_cast<const MCBPresetTreeNode*>(node);
    if (presetNode == nullptr || node->GetParent() == nullptr)
        return;
    // The node's record is shared with the node, which the steps below may delete.
    const PresetDataId preset = presetNode->GetPreset();
    const std::string category(node->GetParent()->GetKey());
    MCBTreeNode* preSelected = m_preSelectedNode != nullptr ? m_preSelectedNode : node;
    // The first entry is the category's index: the third preset under All has the path 0, 2 and so
    // topIndex 0.
    const std::vector<uint64_t> preSelectedPath = preSelected->GetIndexPath();
    const uint64_t topIndex = preSelectedPath.empty() ? 0 : preSelectedPath.front();

    std::string path;
    const PresetDataId description = Describe(controller, preset, path);

    const auto& results = controller.Model().Records();
    // A preset among the results of a running search leaves that search as it is; the match is by
    // name alone.
    const bool inResults = controller.viewMode != 0 &&
                           std::any_of(results.begin(), results.end(),
                                       [&preset](const auto& record) { return record.preset.mName == preset.mName; });
    if (inResults)
        m_currentCategory.clear();
    else
    {
        bool changed = false;
        // A pick inside Filter doesn't count as a change of category, so it doesn't reset the
        // search that filled it.
        if (category != m_currentCategory && category != kFilterCategory)
        {
            const SearchFilters& filters = controller.searchFilters;
            bool anySelection = false;
            for (const SearchFilter* filter :
                 {&filters.variations, &filters.types, &filters.subtypes, &filters.characteristics,
                  static_cast<const SearchFilter*>(&filters.packs), &filters.soundDesigners, &filters.artists})
                anySelection = anySelection || !filter->GetSelectedItems().empty();
            if (category == kAllCategory || IsSearchMode(controller.viewMode) || anySelection ||
                !controller.Model().searchText.empty())
                ResetSearch(controller);
            changed = true;
        }
        // Taken after a possible reset but before the category's own filter is set, and not
        // updated afterwards: the comparison with topIndex below works on this earlier state.
        const bool filtersActive = controller.HasActiveFilters() || IsSearchMode(controller.viewMode);
        if (!filtersActive && topIndex > 0)
        {
            // A sub-type category filters by its own name, the others by the preset's type.
            if (m_subtypeCategories.count(category) != 0)
                controller.searchFilters.subtypes.SetSelectedItems({category});
            else
                controller.searchFilters.types.SetSelectedItems({preset.mType});
            controller.searchFilters.Refresh();
            controller.UpdateResults(true, false);
        }
        MCBTreeNode* second = m_root->GetChildAt(1);
        if (changed && second != nullptr && second->GetKey() == kFilterCategory)
        {
            second->ClearChildren();
            const uint64_t filtersActiveValue = filtersActive ? 1 : 0;
            // After a pick under All with no filter left active, 0 <= 0 holds and the Filter
            // category goes. After a pick in category 2 the test 2 <= 0 fails, and Filter is
            // filled again with the results just updated for that category.
            if (controller.viewMode == 0 && topIndex <= filtersActiveValue)
            {
                // The removal renumbers the categories behind it, so the selection and the columns
                // have to be refreshed.
                m_root->RemoveChildAt(1);
                ShowSelection();
                for (MCBBrowserListContainer* column : GetColumns())
                    column->RefreshItems();
                repaint();
            }
            else
                FillWithResults(*second, controller);
        }
        m_currentCategory = category;
    }

    // An empty name means the database gave no record for the preset; the current preset is then
    // reset, so the former choice doesn't linger.
    if (description.mName.empty())
        controller.Model().ResetCurrentPreset();
    else
    {
        if (description.mInstrumentIdx != 0)
        {
            controller.Model().SetCurrentPreset(description, path, -1);
            controller.Model().SetPendingRow(-1);
        }
        // Choosing a preset loads it; the load may rebuild the tree or remove the browser.
        if (!path.empty())
            controller.LoadPresetFile(false, 0, path, 3, false);
        if (alive == nullptr || m_treeGeneration != generation)
            return;
    }

    if (m_preSelectedNode == nullptr)
        return;
    // Read afresh, since removing Filter may have shifted the indexes. The path 2, 5 selects row 2
    // in the first column and row 5 in the second.
    const std::vector<uint64_t> rows = m_preSelectedNode->GetIndexPath();
    for (size_t depth = 0; depth < rows.size(); ++depth)
        GetOrCreateList(depth)->SelectRow(rows[depth], false);
}

} // namespace Tarvel::JuceTarvelLib
