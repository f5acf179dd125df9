/*
 * Reads the block layout from the XML node, binds selectors, block parameters and target as one
 * flat list, and moves values between those parameters and a private buffer. Create checks the
 * layout, and BoundIds fixes the order that the position arithmetic of copying and pasting depends
 * on. The slots lead to CopyAtIndex, which appends one block to the buffer, and to PasteAtIndex,
 * which hands buffer blocks to PasteBlock. Both sides share m_copiedCount, which counts parameters
 * rather than blocks. It goes back to zero before a fresh copy, and pasting leaves it alone, so
 * one copy can be pasted many times.
 */
#include "rest/actions/blocks/ParamCopier.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "CException.h"
#include "CLog.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/AttributeReadLog.h"
#include "language/description/SShared.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// The leading decimal digits of an attribute, 0 when it is absent or starts otherwise.
int32_t ParamCopierLeadingInteger(const rapidxml::xml_node<>& node, const char* name)
{
    const rapidxml::xml_attribute<>* attribute = node.first_attribute(name);
    AttributeReadLog::Note(&node, attribute); // read past XMLUtils: noted for the checks
    if (attribute == nullptr)
        return 0;
    int64_t value = 0;
    // Stops at the first character that is no digit: "12px" gives 12 and "-3" gives 0. Clamping at
    // each step keeps value * 10 within 64 bits however long the digits run.
    for (const char* c = attribute->value(); std::isdigit(static_cast<unsigned char>(*c)) != 0; ++c)
        value = std::min<int64_t>(value * 10 + (*c - '0'), INT32_MAX);
    return static_cast<int32_t>(value);
}

// Needs the leading number to be exactly 1: "1" and "01" turn the flag on, while "true", "2" and
// "10" leave it off.
bool Flag(const rapidxml::xml_node<>& node, const char* name)
{
    return ParamCopierLeadingInteger(node, name) == 1;
}

std::string Text(const rapidxml::xml_node<>& node, const char* name)
{
    const rapidxml::xml_attribute<>* attribute = node.first_attribute(name);
    AttributeReadLog::Note(&node, attribute); // read past XMLUtils: noted for the checks
    return attribute != nullptr ? std::string(attribute->value(), attribute->value_size()) : std::string();
}
} // namespace

// jump counts the ids left out between two blocks, not the distance between their starts. With two
// selectors, first 10, last 12 and jump 2, a block has 3 ids and the next one begins 5 further on,
// so the list is the selectors, 10, 11, 12, 15, 16, 17 and the target.
std::vector<int32_t> ParamCopier::BoundIds(const std::vector<int32_t>& selectors, int32_t first, int32_t last,
                                           int32_t jump, int32_t target)
{
    const int64_t blockSize = static_cast<int64_t>(last) - first + 1;
    std::vector<int32_t> ids(selectors);
    for (int64_t block = 0; block < static_cast<int64_t>(selectors.size()); ++block)
        for (int64_t k = 0; k < blockSize; ++k)
            ids.push_back(static_cast<int32_t>(first + block * (jump + blockSize) + k));
    ids.push_back(target);
    return ids;
}

// The node lists S selectors, the first and last id of block 0, and the target; the ids of the
// other blocks are worked out from jump. Both checks throw before the object is allocated, and the
// caller receives a raw pointer from new.
ParamCopier* ParamCopier::Create(const rapidxml::xml_node<>& node, const std::string& title, SShared& context)
{
    const ParametersAttributes attributes = GetParametersAttributes(node, title, context, "param");
    const std::vector<int32_t>& listed = attributes.paramIds;
    Options options;
    options.selectorCount = ParamCopierLeadingInteger(node, "selectors_count");
    const int32_t jump = ParamCopierLeadingInteger(node, "jump");
    options.isData = Flag(node, "is_data");
    options.copyAsReset = Flag(node, "reset");
    options.pasteInSelected = Flag(node, "paste-in-selected");
    options.notEmpty = Flag(node, "not-empty");
    options.transactionName = Text(node, "transaction_name");
    // Widened because the count can be as high as INT32_MAX, where adding 3 in 32 bits would
    // overflow. The check also keeps the reads at selectors and selectors + 1 inside the list.
    if (static_cast<int64_t>(listed.size()) != static_cast<int64_t>(options.selectorCount) + 3)
        throw CException("[ParamCopier] invalid number of parameters :" + std::to_string(listed.size()),
                         "Tarvel::JuceTarvelLib::ParamCopier::Create", __LINE__);
    const auto selectors = static_cast<size_t>(options.selectorCount);
    const int32_t first = listed[selectors];
    const int32_t last = listed[selectors + 1];
    // A reversed or empty block cannot be copied.
    if (last < first)
        throw CException("[ParamCopier] invalid block : " + std::to_string(first) + " to " + std::to_string(last),
                         "Tarvel::JuceTarvelLib::ParamCopier::Create", __LINE__);
    options.blockSize = last - first + 1;
    const std::vector<int32_t> selectorIds(listed.begin(), listed.begin() + static_cast<std::ptrdiff_t>(selectors));
    return new ParamCopier(title, context.parameterControllerGenerator,
                           BoundIds(selectorIds, first, last, jump, listed.back()), std::move(options));
}

ParamCopier::ParamCopier(const std::string& title, IParameterControllerGenerator* generator,
                         const std::vector<int32_t>& ids, Options options)
    : IViewControlled(generator, ids, nullptr)
    , ISmartComponentListener(title)
    , m_options(std::move(options))
    , m_ids(ids)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto capacity = static_cast<size_t>(m_options.selectorCount) * static_cast<size_t>(m_options.blockSize);
    // Only the buffer of the chosen kind gets room and the other stays empty, so code must test
    // isData before it touches either one.
    if (m_options.isData)
        m_data.resize(capacity);
    else
        m_values.resize(capacity, 0.0f);

    RegisterSignal("CopySignal", &m_copySignal);
    RegisterSignal("PasteSignal", &m_pasteSignal);
    RegisterSignal("CopySignalVoid", &m_copySignalVoid);
    RegisterSignal("PasteSignalVoid", &m_pasteSignalVoid);

    RegisterSlot<void()>("Copy", [this] { CopySelected(m_options.copyAsReset); });
    RegisterSlot<void()>("CopyAsReset", [this] { CopySelected(true); });
    RegisterSlot<void()>("Paste", [this] { Paste(); });
    RegisterSlot<void()>("PasteFirst", [this] { Paste(); });
    RegisterSlot<void()>("PasteLast", [this] { Paste(); });
    // Tests the index before clearing the count, so a bad index leaves the earlier copy ready to
    // paste. Clearing makes the buffer hold this block alone, whereas CopyAtIndex by itself
    // appends.
    const auto copyAt = [this](int block, bool asReset) {
        if (block < 0 || block >= m_options.selectorCount)
            return;
        m_copiedCount = 0;
        CopyAtIndex(block, asReset, true);
    };
    RegisterSlot<void(int)>("CopyAtIndex", [this, copyAt](int block) { copyAt(block, m_options.copyAsReset); });
    RegisterSlot<void(int)>("CopyAtIndexAsReset", [copyAt](int block) { copyAt(block, true); });
    RegisterSlot<void(int)>("PasteAtIndex", [this](int block) { PasteAtIndex(block, true); });
}

// Copying wants a selector at full scale: one at 0.5 is passed over here, yet counts as selected
// for IsSelected when pasting. The block number serves as position because the selectors are bound
// first.
bool ParamCopier::IsSelectedExactly(int32_t block)
{
    return GetParameterControllerAt(static_cast<size_t>(block)).GetNormalizedValue() == 1.0f;
}

bool ParamCopier::IsSelected(int32_t block)
{
    return GetParameterControllerAt(static_cast<size_t>(block)).GetNormalizedValue() != 0.0f;
}

bool ParamCopier::CopyAtIndex(int32_t block, bool asReset, bool emitVoid)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const int32_t size = m_options.blockSize;
    if (block < 0 || block >= m_options.selectorCount)
        return false;
    // The buffer holds S blocks; a further block has no room.
    if (static_cast<int64_t>(m_copiedCount) + size > static_cast<int64_t>(m_options.selectorCount) * size)
        return false;
    for (int32_t k = 0; k < size; ++k)
    {
        // Steps over the selectors, then over whole blocks: with 4 selectors and blocks of 3,
        // parameter 1 of block 2 is at 4 + 2 * 3 + 1 = 11.
        IParameterController& parameter = GetParameterControllerAt(
            static_cast<size_t>(m_options.selectorCount) + static_cast<size_t>(block) * size + static_cast<size_t>(k));
        if (m_options.isData)
        {
            if (!parameter.IsTextValue())
                return false;
            const std::string_view bytes = parameter.GetTextValue();
            // Checked before storing: an entry never holds more than the limit.
            if (bytes.size() > kMaxDataSize)
            {
                SignalsDetail::LogLocated("parameters", CLog::Error, __FILE__, __LINE__, "CopyAtIndex",
                                          "[Param Copier] : param data is bigger than max allowed : " +
                                              std::to_string(bytes.size()));
                return false;
            }
            m_data[static_cast<size_t>(m_copiedCount)].assign(bytes.data(), bytes.size());
        }
        else
        {
            if (parameter.IsTextValue())
                return false;
            // A reset copy stores the default only where the parameter is resettable; others in
            // the same block still give their current value. Data blocks take no notice of
            // asReset.
            m_values[static_cast<size_t>(m_copiedCount)] = asReset && parameter.IsResettable()
                                                               ? parameter.GetDefaultNormalizedValue()
                                                               : parameter.GetNormalizedValue();
        }
        // Doubles as the index of the next free entry, so copied blocks lie packed in copy order
        // whatever their numbers: blocks 1 and 3 of size 3 fill entries 0 to 5.
        ++m_copiedCount;
    }
    m_copySignal(block);
    if (emitVoid)
        m_copySignalVoid();
    return true;
}

// Passes false for emitVoid so that the void signal goes out once, after the loop, and not for
// each block. It is sent even when no block was selected.
void ParamCopier::CopySelected(bool asReset)
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_copiedCount = 0;
    for (int32_t block = 0; block < m_options.selectorCount; ++block)
        if (IsSelectedExactly(block))
            CopyAtIndex(block, asReset, false);
    m_copySignalVoid();
}

void ParamCopier::Paste()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_options.blockSize <= 0 || m_copiedCount < m_options.blockSize)
        return;
    // The target is the last bound parameter. Without notEmpty its index is one above the block
    // number: index 1 gives block 0, and index 0 gives -1, for which PasteAtIndex leaves out the
    // first buffer block.
    int32_t target = GetParameterControllerAt(GetParamCount() - 1).GetValueIndex();
    if (!m_options.notEmpty)
        --target;
    PasteAtIndex(target, false);
    m_pasteSignalVoid();
}

// Integer division leaves out an unfinished block at the end of the buffer: 7 entries in blocks of
// 3 make 2 whole blocks.
void ParamCopier::PasteAtIndex(int32_t target, bool emitVoid)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const int32_t wholeBlocks = m_options.blockSize > 0 ? m_copiedCount / m_options.blockSize : 0;
    for (int32_t block = 0; block < m_options.selectorCount; ++block)
    {
        if (m_options.pasteInSelected)
        {
            // In this mode the target is ignored and each selected block receives buffer block 0,
            // however many blocks were copied.
            if (wholeBlocks > 0 && IsSelected(block))
                PasteBlock(block, 0);
            continue;
        }
        // Only buffer blocks that were copied land, and only on blocks that exist: a target
        // before block 0 drops the leading buffer blocks instead of reading past the buffer.
        const int64_t bufferBlock = static_cast<int64_t>(block) - target;
        if (bufferBlock < 0)
            continue;
        // bufferBlock grows with block, so no later block can match either. With target 2, two
        // copied blocks and five selectors, blocks 0 and 1 are skipped, 2 and 3 are written, and 4
        // ends the loop.
        if (bufferBlock >= wholeBlocks)
            break;
        PasteBlock(block, static_cast<int32_t>(bufferBlock));
    }
    if (emitVoid)
        m_pasteSignalVoid();
}

void ParamCopier::PasteBlock(int32_t block, int32_t bufferBlock)
{
    const int32_t size = m_options.blockSize;
    for (int32_t k = 0; k < size; ++k)
    {
        // position counts in the binding and entry in the buffer. m_ids keeps the binding's order,
        // so the same position finds the parameter by place for text and by id for values.
        const size_t position =
            static_cast<size_t>(m_options.selectorCount) + static_cast<size_t>(block) * size + static_cast<size_t>(k);
        const size_t entry = static_cast<size_t>(bufferBlock) * size + static_cast<size_t>(k);
        if (m_options.isData)
            GetParameterControllerAt(position).SetValueText(m_data[entry], true);
        else
            SetParamValue(m_ids[position], m_values[entry], true);
    }
    m_pasteSignal(block);
}

} // namespace Tarvel::JuceTarvelLib
