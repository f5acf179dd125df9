/*
 * Builds a block modifier from its XML description and carries out swap, copy, cut and reset as
 * reads and writes of parameter ids. Create turns attributes and children into lists of ranges;
 * the constructor binds the ids they cover and registers the slots. An operation first validates
 * its block indices with CheckIndex, then picks a list with ListOf and computes ids as range start
 * plus Offset plus a position below CountOf. The lists have two shapes, one list shared by evenly
 * spaced blocks or one list per block, and m_perBlockLists decides which arithmetic applies.
 */
#include "rest/actions/blocks/ParamBlockModifier.h"

#include <algorithm>
#include <limits>

#include <boost/signals2/signal.hpp>

#include "CException.h"
#include "CLog.h"
#include "rest/actions/blocks/ParamBlockSelector.h"
#include "core/binding/IParameterController.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
constexpr const char* kModifierTag = "param_block_modifier";
constexpr const char* kFirstParamOfBlock = "first-param-block-";

// Needs ids in ascending order. Create sorts the ignore lists after filling them, and adding the
// same shift to a whole list for a group keeps that order.
bool ParamBlockModifierContains(const std::vector<int32_t>& sorted, int32_t id)
{
    return std::binary_search(sorted.begin(), sorted.end(), id);
}

// The ids a "copy_ignore" or "swap_ignore" child names, in block 0.
std::vector<int32_t> ReadIgnoreIds(const rapidxml::xml_node<>& child, const std::string& title,
                                   const std::string& blockZero, SShared& context)
{
    std::vector<int32_t> ids;
    // The macro is defined just for this lookup, so that names resolve in the first block. It must
    // be gone afterwards, on failure too, because ParseBlockStartParam refuses to run while it is
    // defined.
    context.stringConstants[BlockNames::kMacro] = blockZero;
    try
    {
        for (const rapidxml::xml_node<>* param = child.first_node("multiple_params"); param != nullptr;
             param = param->next_sibling("multiple_params"))
        {
            const std::string name = context.GetRequiredStringAttribute("param", param, nullptr, {});
            bool found = false;
            ids.push_back(context.parameterIdResolver(title, name, found));
        }
    }
    catch (...)
    {
        context.stringConstants.erase(BlockNames::kMacro);
        throw;
    }
    context.stringConstants.erase(BlockNames::kMacro);
    if (ids.empty())
        THROW_TARVEL_EXCEPTION("No parameters found to add to the list of parameters to ignore");
    return ids;
}
} // namespace

struct ParamBlockModifier::OwnSignals
{
    std::unique_ptr<boost::signals2::signal<void()>> beforePaste, afterPaste, beforeSwap, afterSwap;

    static void Emit(const std::unique_ptr<boost::signals2::signal<void()>>& signal)
    {
        if (signal != nullptr)
            (*signal)();
    }
};

ParamBlockModifier* ParamBlockModifier::Create(const rapidxml::xml_node<>& node, const std::string& title,
                                               SShared& context)
{
    const rapidxml::xml_node<>* style = context.GetNodeStyle(&node);
    const auto& constants = context.doubleConstants;
    const int32_t maxInt = std::numeric_limits<int32_t>::max();
    const int32_t start = GetIntAttribute("start-value", &node, nullptr, 1, constants, maxInt);
    const bool alphabetical = GetBoolAttributeOrDefault("use-alphabetical-index", &node, nullptr, false, constants);
    if (start < 0)
        THROW_TARVEL_EXCEPTION(title + ": invalid start value.");
    // A start of 8 gives the indices 8 and 9, the last pair with one digit each. Alphabetical
    // naming skips the limit because its indices are A and B whatever the start value is.
    if (start > 8 && !alphabetical)
        THROW_TARVEL_EXCEPTION(title + ": can't have a start value greater than 8 (the code needs to be changed).");
    const std::string first = alphabetical ? "A" : std::to_string(start);
    const std::string second = alphabetical ? "B" : std::to_string(start + 1);
    // An explicit block-size also switches off the check that the name is the first parameter of
    // its block, so a range may then begin part-way into a block.
    const bool hasBlockSize = GetAttribute("block-size", &node, style) != nullptr;

    std::vector<ModifierRange> ranges;
    std::vector<std::string> names;
    // ranges and names grow together, so a position found in names is also the position of its
    // range.
    const auto parse = [&](const std::string& name) {
        const BlockRange range =
            BlockNames::ParseBlockStartParam(title, kModifierTag, name, first, second, !hasBlockSize, context);
        ranges.push_back({range.start, range.size, {}, {}});
        names.push_back(name);
    };
    for (const std::string& name : BlockNames::StartParamNames(node))
        parse(name);
    // Document order matters here: a copy_ignore or swap_ignore finds its range among the names
    // read so far, so the block element it refers to has to come before it.
    for (const rapidxml::xml_node<>* child = node.first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string_view tag = NameOf(*child);
        if (tag == "block")
            parse(GetRequiredAttribute(BlockNames::kStartParam, child, title));
        else if (tag == "copy_ignore" || tag == "swap_ignore")
        {
            const std::string name = context.GetRequiredResolvedAttribute(BlockNames::kStartParam, child, {});
            const auto found = std::find(names.begin(), names.end(), name);
            if (found == names.end())
                THROW_TARVEL_EXCEPTION(name + " is not a valid param name");
            ModifierRange& range = ranges[static_cast<size_t>(found - names.begin())];
            std::vector<int32_t>& ignore = tag == "copy_ignore" ? range.copyIgnore : range.swapIgnore;
            for (const int32_t id : ReadIgnoreIds(*child, title, std::to_string(start), context))
                ignore.push_back(id);
            std::sort(ignore.begin(), ignore.end());
        }
    }
    if (ranges.empty())
        THROW_TARVEL_EXCEPTION(title + ": param_block_modifier needs at least one " + BlockNames::kStartParam +
                               " attribute.");
    const int32_t maxBlock = GetRequiredIntAttribute("max-block", &node, nullptr, constants, {}, maxInt);
    const int32_t blockSize = hasBlockSize
                                  ? TruncateToInt32(GetDoubleAttribute("block-size", &node, style, -1.0, constants,
                                                                       std::numeric_limits<double>::max()))
                                  : -1;

    // One list per group, in document order, so the first group describes block 0 and the second
    // block 1. A lone group yields a single list, which the constructor treats as evenly spaced
    // blocks starting at that group's ids.
    std::vector<std::vector<ModifierRange>> lists;
    for (const rapidxml::xml_node<>* group = node.first_node("group"); group != nullptr;
         group = group->next_sibling("group"))
    {
        std::vector<ModifierRange> list;
        // A group naming more ranges than there are: the extra names are not used.
        for (size_t k = 1; k <= ranges.size(); ++k)
        {
            // Numbering starts at 1 and stops at the first gap: with numbers 1 and 3 given, the
            // group gets one range. Lists can therefore differ in length, and the swap and copy
            // loops stop at the shorter one.
            const XmlAttribute* attribute = GetAttribute(kFirstParamOfBlock + std::to_string(k), group, style);
            if (attribute == nullptr || ValueOf(*attribute).empty())
                break;
            bool found = false;
            const int32_t id =
                context.parameterIdResolver(title, context.ExpandConstants(std::string(ValueOf(*attribute))), found);
            // Size and ignore lists are taken over from the range with the same number, and the
            // ignored ids move with the start. With a range starting at 100 that ignores 103, a
            // group parameter of 240 gives a shift of 140 and an ignored id of 243.
            ModifierRange range = ranges[k - 1];
            const int32_t shift = id - range.start;
            range.start = id;
            for (int32_t& ignored : range.copyIgnore)
                ignored += shift;
            for (int32_t& ignored : range.swapIgnore)
                ignored += shift;
            list.push_back(std::move(range));
        }
        lists.push_back(std::move(list));
    }
    if (lists.empty())
        lists.push_back(ranges);
    // The count must not exceed the spacing. With a size of 20 starting at 100, a block-size of 25
    // would reach ids 120 to 124, which belong to block 1.
    if (hasBlockSize)
        for (const ModifierRange& range : ranges)
            if (range.size < blockSize)
                THROW_TARVEL_EXCEPTION(title +
                                       ": param_block_modifier block-size is greater than the size of the block");
    return new ParamBlockModifier(title, context.parameterControllerGenerator, std::move(lists), maxBlock, blockSize);
}

std::vector<int32_t> ParamBlockModifier::BlockIds(const std::vector<std::vector<ModifierRange>>& lists,
                                                  int32_t maxBlock, int32_t blockSize)
{
    std::vector<int32_t> ids;
    const auto count = [&](const ModifierRange& range) { return blockSize != -1 ? blockSize : range.size; };
    if (lists.size() > 1)
    {
        for (const auto& list : lists)
            for (const ModifierRange& range : list)
                for (int32_t k = 0; k < count(range); ++k)
                    ids.push_back(range.start + k);
        return ids;
    }
    // The step between blocks is the range size, while the number of ids taken is the block-size.
    // Start 100, size 20, block-size 5 and three blocks give 100 to 104, 120 to 124 and 140 to
    // 144.
    for (const ModifierRange& range : lists.front())
        for (int32_t block = 0; block < maxBlock; ++block)
            for (int32_t k = 0; k < count(range); ++k)
                ids.push_back(range.start + block * range.size + k);
    return ids;
}

// Base classes are initialised before members, so BlockIds still sees the lists that are moved
// into m_lists afterwards. m_perBlockLists reads m_lists, not the emptied argument, and relies on
// being declared after it. A maxBlock of 0 or less gives an index limit of -1, which makes
// CheckIndex reject every index.
ParamBlockModifier::ParamBlockModifier(const std::string& title, IParameterControllerGenerator* generator,
                                       std::vector<std::vector<ModifierRange>> lists, int32_t maxBlock,
                                       int32_t blockSize)
    : ISmartComponentListener(title)
    , IViewControlled(generator, BlockIds(lists, maxBlock, blockSize), nullptr)
    , m_lists(std::move(lists))
    , m_perBlockLists(m_lists.size() > 1)
    , m_maxBlockIndex(maxBlock > 0 ? maxBlock - 1 : -1)
    , m_blockSize(blockSize)
    , m_signals(std::make_unique<OwnSignals>())
{
    RegisterSlot<void(int)>("ResetBlock", [this](int block) { ResetBlock(block); });
    RegisterSlot<void(int, int)>("CutPasteBlock", [this](int from, int to) { CopyPasteBlock(from, to, true); });
    RegisterSlot<void(int, int)>("CopyPasteBlock", [this](int from, int to) { CopyPasteBlock(from, to, false); });
    RegisterSlot<void(int, int)>("SwapBlock", [this](int left, int right) { SwapBlock(left, right); });
}

ParamBlockModifier::~ParamBlockModifier()
{
    m_signals.reset();
}

// Creates a signal at the moment its name is asked for and registers the raw pointer, while
// m_signals keeps the ownership. An unknown name returns false and changes nothing.
bool ParamBlockModifier::RegisterSignalImpl(const std::string& name)
{
    std::unique_ptr<boost::signals2::signal<void()>>* held = name == "BeforePaste"  ? &m_signals->beforePaste
                                                             : name == "AfterPaste" ? &m_signals->afterPaste
                                                             : name == "BeforeSwap" ? &m_signals->beforeSwap
                                                             : name == "AfterSwap"  ? &m_signals->afterSwap
                                                                                    : nullptr;
    if (held == nullptr)
        return false;
    *held = std::make_unique<boost::signals2::signal<void()>>();
    RegisterSignal(name, held->get());
    return true;
}

bool ParamBlockModifier::CheckIndex(int32_t index) const
{
    // Listed blocks beyond the lists have no parameters to touch either.
    if (index >= 0 && index <= m_maxBlockIndex && (!m_perBlockLists || static_cast<size_t>(index) < m_lists.size()))
        return true;
    CLog::Log("gui", CLog::Error,
              "Trying to reset slot: " + std::to_string(index) +
                  " whereas mMaxIndex=" + std::to_string(m_maxBlockIndex));
    return false;
}

const std::vector<ModifierRange>& ParamBlockModifier::ListOf(int32_t block) const
{
    return m_perBlockLists ? m_lists[static_cast<size_t>(block)] : m_lists.front();
}

// Uses the range size even when a smaller block-size is set, because the blocks remain that far
// apart. Block 2 of a range of size 20 lies 40 ids after block 0.
int32_t ParamBlockModifier::Offset(int32_t block, const ModifierRange& range) const
{
    return m_perBlockLists ? 0 : block * range.size;
}

int32_t ParamBlockModifier::CountOf(const ModifierRange& range) const
{
    return m_blockSize != -1 ? m_blockSize : range.size;
}

void ParamBlockModifier::SetToDefault(int32_t id)
{
    IParameterController& controller = GetParameterController(id);
    if (!controller.IsResettable())
        return;
    if (controller.IsTextValue())
        SetParamValueFromText(id, std::string_view(), true);
    else
        SetParamValue(id, controller.GetDefaultNormalizedValue(), true);
}

void ParamBlockModifier::SwapBlock(int32_t left, int32_t right)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!CheckIndex(left) || !CheckIndex(right))
        return;
    if (left == right)
    {
        CLog::Log("gui", CLog::Error,
                  "inLIdx: " + std::to_string(left) + "must be different than inRIdx:" + std::to_string(right));
        return;
    }
    OwnSignals::Emit(m_signals->beforeSwap);
    const auto& leftList = ListOf(left);
    const auto& rightList = ListOf(right);
    for (size_t r = 0; r < leftList.size() && r < rightList.size(); ++r)
    {
        const ModifierRange& a = leftList[r];
        const ModifierRange& b = rightList[r];
        // Both sides are collected before the first write; otherwise the value written to one
        // block would be read back as the other's. Left 0.2 and right 0.7 are stored as 0.2 for
        // the right id and 0.7 for the left id.
        std::vector<std::pair<int32_t, float>> values;
        std::vector<std::pair<int32_t, std::string>> texts;
        for (int32_t k = 0; k < CountOf(a); ++k)
        {
            const int32_t leftId = a.start + Offset(left, a) + k;
            // Offset takes a for the right side too: with a shared list a and b are the same
            // range, and with per-block lists the offset is 0.
            const int32_t rightId = b.start + Offset(right, a) + k;
            // Subtracting the offset brings the id back to the block the ignore list was written
            // for. The left list is enough, since both lists come from the same parsed range and
            // ignore the same positions.
            if (ParamBlockModifierContains(a.swapIgnore, leftId - Offset(left, a)))
                continue;
            IParameterController& leftController = GetParameterController(leftId);
            IParameterController& rightController = GetParameterController(rightId);
            if (leftController.IsTextValue())
            {
                texts.emplace_back(rightId, std::string(leftController.GetTextValue()));
                texts.emplace_back(leftId, std::string(rightController.GetTextValue()));
            }
            else
            {
                values.emplace_back(rightId, leftController.GetNormalizedValue());
                values.emplace_back(leftId, rightController.GetNormalizedValue());
            }
        }
        for (const auto& [id, value] : values)
            SetParamValue(id, value, false);
        for (const auto& [id, text] : texts)
            SetParamValueFromText(id, text, false);
    }
    OwnSignals::Emit(m_signals->afterSwap);
}

void ParamBlockModifier::CopyPasteBlock(int32_t source, int32_t destination, bool cut)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!CheckIndex(source) || !CheckIndex(destination))
        return;
    if (source == destination)
    {
        CLog::Log("gui", CLog::Error,
                  "inSrcIdx: " + std::to_string(source) +
                      "must be different than inDestIdx:" + std::to_string(destination));
        return;
    }
    // A cut is silent: neither paste signal is emitted for it.
    if (!cut)
        OwnSignals::Emit(m_signals->beforePaste);
    const auto& sourceList = ListOf(source);
    const auto& destinationList = ListOf(destination);
    for (size_t r = 0; r < sourceList.size() && r < destinationList.size(); ++r)
    {
        const ModifierRange& s = sourceList[r];
        const ModifierRange& d = destinationList[r];
        for (int32_t k = 0; k < CountOf(s); ++k)
        {
            const int32_t sourceId = s.start + Offset(source, s) + k;
            const int32_t destinationId = d.start + Offset(destination, d) + k;
            // The source is read and copied before SetToDefault clears it; the other order would
            // paste the defaults.
            IParameterController& controller = GetParameterController(sourceId);
            if (!ParamBlockModifierContains(s.copyIgnore, sourceId - Offset(source, s)))
            {
                if (controller.IsTextValue())
                    SetParamValueFromText(destinationId, std::string(controller.GetTextValue()), true);
                else
                    SetParamValue(destinationId, controller.GetNormalizedValue(), true);
            }
            // A cut clears the whole source, what the copy left out included.
            if (cut)
                SetToDefault(sourceId);
        }
    }
    if (!cut)
        OwnSignals::Emit(m_signals->afterPaste);
}

// Ignore lists play no part in a reset and no signal is emitted, but a block-size still limits how
// many parameters are touched.
void ParamBlockModifier::ResetBlock(int32_t block)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!CheckIndex(block))
        return;
    for (const ModifierRange& range : ListOf(block))
        for (int32_t k = 0; k < CountOf(range); ++k)
            SetToDefault(range.start + Offset(block, range) + k);
}

} // namespace Tarvel::JuceTarvelLib
