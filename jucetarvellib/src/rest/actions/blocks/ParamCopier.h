#pragma once

// The "param_copier" action: copies a row of identical parameter blocks into its own buffer and
// pastes the buffer onto a target block or onto every selected block. Each block has a selector
// parameter; a final discrete parameter names the target block.
//
// Binding, in this order: the S selectors; the B parameters of each block 0 .. S-1; the target.
// Blocks hold normalised values, or text data of at most kMaxDataSize bytes per parameter.
//
// Thread: message thread only.

#include <cstdint>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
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

class ParamCopier : public DeclarativeUI::IViewControlled,
                    public DeclarativeUI::ISmartComponentListener,
                    public DeclarativeUI::Signals,
                    public DeclarativeUI::Slots
{
public:
    static constexpr size_t kMaxDataSize = 1280;

    struct Options
    {
        int32_t selectorCount = 0;
        int32_t blockSize = 0;
        bool isData = false;
        bool copyAsReset = false;
        bool pasteInSelected = false;
        bool notEmpty = false;
        std::string transactionName;
    };

    static ParamCopier* Create(const rapidxml::xml_node<>& node, const std::string& title,
                               DeclarativeUI::SShared& context);
    // The binding of S selectors, block 0 from first to last, blocks spaced by jump ids, then
    // the target.
    static std::vector<int32_t> BoundIds(const std::vector<int32_t>& selectors, int32_t first, int32_t last,
                                         int32_t jump, int32_t target);

    ParamCopier(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                const std::vector<int32_t>& ids, Options options);

    void UpdateViewFromModel(int32_t) override {}

    // Appends block a to the buffer; false (and no signal) on a value of the wrong kind, data
    // over the limit or a full buffer.
    bool CopyAtIndex(int32_t block, bool asReset, bool emitVoid);
    void CopySelected(bool asReset);
    void Paste();
    void PasteAtIndex(int32_t target, bool emitVoid);

    int32_t GetCopiedCount() const { return m_copiedCount; }
    int32_t GetBlockSize() const { return m_options.blockSize; }
    const std::string& GetTransactionName() const { return m_options.transactionName; }

private:
    bool IsSelectedExactly(int32_t block);
    bool IsSelected(int32_t block);
    void PasteBlock(int32_t block, int32_t bufferBlock);

    Options m_options;
    std::vector<int32_t> m_ids;
    std::vector<float> m_values;
    std::vector<std::string> m_data;
    int32_t m_copiedCount = 0;

    boost::signals2::signal<void(int)> m_copySignal;
    boost::signals2::signal<void(int)> m_pasteSignal;
    boost::signals2::signal<void()> m_copySignalVoid;
    boost::signals2::signal<void()> m_pasteSignalVoid;
};

} // namespace Tarvel::JuceTarvelLib
