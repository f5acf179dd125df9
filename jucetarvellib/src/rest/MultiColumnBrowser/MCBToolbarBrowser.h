#pragma once

// The toolbar's preset browser (tag "MCBToolbarPresetBrowser"): a multi-column browser over the
// presets of the current instrument. The first column lists "All", "Filter" (the preset
// browser's search results, while a search is active) and one category per preset type, or per
// sub-type for the types named in "show-subtypes-for-types"; the second lists the chosen
// category's presets. Choosing a preset hands it to the preset browser controller, which makes it
// current and adjusts its filters to the category.
//
// Every preset node keeps its own reference to its record, so that nodes stay valid when the
// controller refills its search results under them. Without a controller, building the tree,
// finding the default node and choosing a preset throw std::runtime_error.
//
// Thread: the message thread only.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "rest/MultiColumnBrowser/IMCBBrowser.h"
#include "core/presets/data/PresetDataId.h"

namespace Tarvel::JuceTarvelLib
{

class IPresetManager;
class PresetBrowserController;

class MCBPresetTreeNode : public MCBTreeNode
{
public:
    MCBPresetTreeNode(std::shared_ptr<const PresetDataId> preset);
    ~MCBPresetTreeNode() override;

    const PresetDataId& GetPreset() const { return *m_preset; }

private:
    std::shared_ptr<const PresetDataId> m_preset;
};

class MCBToolbarBrowser : public IMCBBrowser
{
public:
    static constexpr const char* kAllCategory = "All";
    static constexpr const char* kFilterCategory = "Filter";

    MCBToolbarBrowser(const std::string& name, DeclarativeUI::SShared* context,
                      const DeclarativeUI::ParamListSpec& params, const MCBBrowserSettings& settings,
                      IPresetManager* presetManager, std::vector<std::string> subtypeTypes);
    ~MCBToolbarBrowser() override;

    // The creator of "MCBToolbarPresetBrowser". Errors are Tarvel::CException.
    static MCBToolbarBrowser* Create(const rapidxml::xml_node<>& node, const std::string& name,
                                     DeclarativeUI::SShared& context, IPresetManager* presetManager);

    void SelectNode(MCBTreeNode* node, bool preSelect, bool step) override;
    void Save() override {}
    bool RemoveItem(MCBTreeNode*) override { return false; }
    MCBTreeNode* GetDefaultNode() override;
    void CreateDataTree() override;

    uint32_t GetInstrumentType() const { return m_instrumentType; }
    int GetQueryMode() const { return m_queryMode; }
    const std::string& GetCurrentCategory() const { return m_currentCategory; }
    const std::vector<std::string>& GetSubtypeTypes() const { return m_subtypeTypes; }

private:
    // Throws std::runtime_error when the preset manager has no preset browser controller.
    PresetBrowserController& Controller() const;
    // The preset manager's current preset (the chosen part's, for presets of several parts).
    PresetDataId CurrentPreset() const;
    // The database's record of the preset and its file path; an empty record when it has none.
    PresetDataId Describe(PresetBrowserController& controller, const PresetDataId& preset, std::string& path) const;
    // Forgets the search text, the filters' selections and the browsing mode.
    static void ResetSearch(PresetBrowserController& controller);
    void FillWithResults(MCBTreeNode& category, PresetBrowserController& controller) const;

    IPresetManager* m_presetManager;
    uint32_t m_instrumentType = 0;
    int m_queryMode = 2;
    std::vector<std::string> m_subtypeTypes;
    // The sub-type categories that stand for a type of "show-subtypes-for-types".
    std::set<std::string> m_subtypeCategories;
    std::string m_currentCategory;
    std::vector<std::shared_ptr<const PresetDataId>> m_presets;
};

} // namespace Tarvel::JuceTarvelLib
