#pragma once

// The "param_block_selector" action: one set of views edits one of several equal blocks of
// parameters. The targets are bound to block 0; when the selector's discrete parameter
// changes, every target parameter inside a block range moves to the same place in the chosen
// block. Ranges come from "block-start-param" names holding the "BLOCK_IDX" macro: the names
// of blocks 0 and 1 give the range's start and the distance between blocks.
//
// Thread: message thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <rapidxml.hpp>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"
#include "language/signals/Signals.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

// Blocks of parameters spaced evenly by id: block i starts at start + i * size.
struct BlockRange
{
    int32_t start = 0;
    int32_t size = 0;
};

namespace BlockNames
{
inline constexpr const char* kMacro = "BLOCK_IDX";
inline constexpr const char* kStartParam = "block-start-param";

// The range named by a "block-start-param" name, whose macro takes firstIndex for block 0 and
// secondIndex for block 1. checkFirst: the name must be the first parameter of its block.
// Throws Tarvel::CException with the texts of the action named owner (of the tag).
BlockRange ParseBlockStartParam(const std::string& owner, const std::string& tag, const std::string& name,
                                const std::string& firstIndex, const std::string& secondIndex, bool checkFirst,
                                DeclarativeUI::SShared& context);
// Every piece of every "block-start-param" attribute of the node, split at ",".
std::vector<std::string> StartParamNames(const rapidxml::xml_node<>& node);
} // namespace BlockNames

class ParamBlockSelector : public DeclarativeUI::ISmartComponentListener,
                           public DeclarativeUI::IViewControlled,
                           public DeclarativeUI::Signals
{
public:
    struct BlockTarget
    {
        DeclarativeUI::IViewControlled* view = nullptr;
        // The view's component, when the view is one.
        DeclarativeUI::SmartComponent* component = nullptr;
        std::vector<const BlockRange*> ranges;
        std::vector<bool> inRange;
    };

    // Throws Tarvel::CException on a bad description.
    static ParamBlockSelector* Create(const rapidxml::xml_node<>& node, const std::string& title,
                                      DeclarativeUI::SShared& context);

    ParamBlockSelector(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                       int32_t paramId, std::vector<BlockRange> ranges, bool firstItemNone, bool ignoreOutsideRange);
    ~ParamBlockSelector() override;

    void onAllGUILoaded() override;
    // A deleted target component leaves the targets.
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void UpdateViewFromModel(int32_t id) override;

    // Adds a view whose parameters follow the blocks; throws on a parameter in two ranges, or
    // outside every range unless those are ignored.
    void AddTarget(const std::string& title, DeclarativeUI::IViewControlled* view);
    void SetMaxBlockIndex(int32_t index) { m_maxBlockIndex = index; }

    const std::vector<BlockRange>& GetRanges() const { return m_ranges; }
    const std::vector<BlockTarget>& GetTargets() const { return m_targets; }
    int32_t GetCurrentBlock() const { return m_currentBlock; }

private:
    struct OwnSignals;

    void SelectBlock(int32_t block);
    void ReadTargetNode(const rapidxml::xml_node<>& child, DeclarativeUI::SShared& context);
    void AddChildTargets(DeclarativeUI::SmartComponent* component, const std::vector<std::string>& excluded);
    std::string ParamNameOf(int32_t id);

    std::unique_ptr<OwnSignals> m_signals;
    std::vector<BlockRange> m_ranges;
    int32_t m_currentBlock = 0;
    int32_t m_maxBlockIndex = -1;
    bool m_firstItemNone = false;
    bool m_ignoreOutsideRange = false;
    std::vector<BlockTarget> m_targets;
};

} // namespace Tarvel::JuceTarvelLib
