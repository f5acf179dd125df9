#pragma once

// The "param_block_modifier" action: swaps two blocks of parameters, copies one onto another
// (a cut also clears the source) and resets a block to its defaults. Blocks are spaced evenly
// ("block-start-param" names with the "BLOCK_IDX" macro, as for the block selector) or listed
// one by one ("group" children). Bad block indices are logged and change nothing.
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

struct ModifierRange
{
    int32_t start = 0;
    int32_t size = 0;
    // Block-0 ids that copies, or swaps, leave out; ascending.
    std::vector<int32_t> copyIgnore;
    std::vector<int32_t> swapIgnore;
};

class ParamBlockModifier : public DeclarativeUI::ISmartComponentListener,
                           public DeclarativeUI::IViewControlled,
                           public DeclarativeUI::Slots,
                           public DeclarativeUI::Signals
{
public:
    // Throws Tarvel::CException on a bad description.
    static ParamBlockModifier* Create(const rapidxml::xml_node<>& node, const std::string& title,
                                      DeclarativeUI::SShared& context);
    // The bound ids: every parameter of every block, range by range.
    static std::vector<int32_t> BlockIds(const std::vector<std::vector<ModifierRange>>& lists, int32_t maxBlock,
                                         int32_t blockSize);

    ParamBlockModifier(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                       std::vector<std::vector<ModifierRange>> lists, int32_t maxBlock, int32_t blockSize);
    ~ParamBlockModifier() override;

    bool RegisterSignalImpl(const std::string& name) override;
    void UpdateViewFromModel(int32_t) override {}

    void SwapBlock(int32_t left, int32_t right);
    void CopyPasteBlock(int32_t source, int32_t destination, bool cut);
    void ResetBlock(int32_t block);

    const std::vector<std::vector<ModifierRange>>& GetLists() const { return m_lists; }
    int32_t GetMaxBlockIndex() const { return m_maxBlockIndex; }

private:
    struct OwnSignals;

    bool CheckIndex(int32_t index) const;
    const std::vector<ModifierRange>& ListOf(int32_t block) const;
    // The block offset of an id: none with per-block lists.
    int32_t Offset(int32_t block, const ModifierRange& range) const;
    int32_t CountOf(const ModifierRange& range) const;
    void SetToDefault(int32_t id);

    std::vector<std::vector<ModifierRange>> m_lists;
    bool m_perBlockLists = false;
    int32_t m_maxBlockIndex = -1;
    int32_t m_blockSize = -1;
    std::unique_ptr<OwnSignals> m_signals;
};

} // namespace Tarvel::JuceTarvelLib
