/*
 * Moves a set of target components and actions from one parameter block to another when a
 * parameter's value index changes. Create works out the block ranges with ParseBlockStartParam,
 * builds the selector, then resolves the targets, which AddTarget matches against those ranges.
 * UpdateViewFromModel translates the value into a block index, and SelectBlock shifts the ids held
 * by the targets by the distance between the old and the new block. The targets carry the current
 * ids themselves, so m_currentBlock must agree with them outside SelectBlock. The BlockNames
 * functions also serve the block modifier.
 */
#include "rest/actions/blocks/ParamBlockSelector.h"

#include <algorithm>
#include <limits>

#include <boost/signals2/signal.hpp>

#include "CException.h"
#include "core/binding/IParameterController.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/AttributeReadLog.h"
#include "language/description/SShared.h"
#include "language/description/UIBuilderUtils.h"
#include "language/description/XMLUtils.h"
#include "rest/widgets/envelopes/BasicMultiPointEnvelopEditor.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
constexpr const char* kSelectorTag = "param_block_selector";

// The spelling the macro has inside a name: with the dollar syntax it is wrapped in a dollar sign
// and braces, otherwise it is the bare word. ParseBlockStartParam searches for this text to find
// where the index stands.
std::string MacroReference(const SShared& context)
{
    return context.dollarSyntax ? std::string("${") + BlockNames::kMacro + "}" : std::string(BlockNames::kMacro);
}

// The name of a parameter, through a controller made only to ask.
std::string ControllerName(IParameterControllerGenerator* generator, int32_t id)
{
    if (generator == nullptr)
        return {};
    std::unique_ptr<IParameterController> controller(generator->CreateParameterController(id, nullptr, nullptr));
    return controller != nullptr ? controller->GetParameterName() : std::string();
}

// Splits at commas without trimming and keeps empty pieces: "a,,b" gives a, an empty name and b,
// and an empty text gives one empty name. An empty start name is then refused by
// ParseBlockStartParam, because it lacks the macro.
std::vector<std::string> ParamBlockSelectorSplitNames(std::string_view text)
{
    std::vector<std::string> names;
    size_t begin = 0;
    while (true)
    {
        const size_t comma = text.find(',', begin);
        names.emplace_back(
            text.substr(begin, comma == std::string_view::npos ? std::string_view::npos : comma - begin));
        if (comma == std::string_view::npos)
            return names;
        begin = comma + 1;
    }
}
} // namespace

namespace BlockNames
{

std::vector<std::string> StartParamNames(const rapidxml::xml_node<>& node)
{
    std::vector<std::string> names;
    // Read past XMLUtils (the attribute may be given several times): noted for the checks.
    AttributeReadLog::Note(&node, nullptr);
    for (const XmlAttribute* attribute = node.first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute())
        if (NameOf(*attribute) == kStartParam)
        {
            AttributeReadLog::Note(&node, attribute);
            for (std::string& name : ParamBlockSelectorSplitNames(ValueOf(*attribute)))
                names.push_back(std::move(name));
        }
    return names;
}

// Finds a block's start and size by resolving the same name for two neighbouring indices and
// taking the distance between the ids. If the name gives id 100 for index 1 and id 120 for index
// 2, the range starts at 100 with size 20. The macro is undefined again on return, and also when
// the expansion throws.
BlockRange ParseBlockStartParam(const std::string& owner, const std::string& tag, const std::string& name,
                                const std::string& firstIndex, const std::string& secondIndex, bool checkFirst,
                                SShared& context)
{
    const size_t at = name.find(kMacro);
    if (at == std::string::npos)
        THROW_TARVEL_EXCEPTION(owner + ": " + kStartParam + " attribute MUST contain the " + kMacro +
                               " macro. It's required to compute the block size.");
    if (name.find(kMacro, at + 1) != std::string::npos)
        THROW_TARVEL_EXCEPTION(owner + ": " + kStartParam + " attribute must contain the " + kMacro +
                               " macro ONLY ONCE.");
    // Going on would overwrite the existing definition and then erase it.
    if (context.stringConstants.count(kMacro) != 0)
        THROW_TARVEL_EXCEPTION(owner + ": macro " + kMacro + " is already defined. Can't use " + tag + " :(");
    std::string first, second;
    try
    {
        context.stringConstants[kMacro] = firstIndex;
        first = context.ExpandConstants(name);
        context.stringConstants[kMacro] = secondIndex;
        second = context.ExpandConstants(name);
    }
    catch (...)
    {
        context.stringConstants.erase(kMacro);
        throw;
    }
    context.stringConstants.erase(kMacro);
    // Expanded after the macro is erased, so that its reference can stay in the text and mark the
    // position of the index.
    const std::string pattern = context.ExpandKnownConstants(name);

    bool found = false;
    const int32_t a = context.parameterIdResolver(owner, first, found);
    const int32_t b = context.parameterIdResolver(owner, second, found);
    // Equal ids are refused too, so a returned range has a size of at least 1.
    if (a >= b)
        THROW_TARVEL_EXCEPTION(owner + ": bad parameter. '" + first + "' is greater than '" + second + "'");
    const BlockRange range{a, b - a};
    if (!checkFirst)
        return range;
    // Parameter b - 1 is the last of block 0 only when the name starts block 1.
    const std::string before = ControllerName(context.parameterControllerGenerator, b - 1);
    // The index is expected at the same position in the preceding parameter's name. For a start
    // name made of osc, the index and _vol, the position is 3: a preceding osc1_pan shows the
    // first index and passes, while osc2_pan means that block 1 had already begun. The size test
    // keeps compare from throwing on a shorter name.
    const size_t macroAt = pattern.find(MacroReference(context));
    if (macroAt != std::string::npos && macroAt < before.size() &&
        before.compare(macroAt, firstIndex.size(), firstIndex) == 0)
        return range;
    THROW_TARVEL_EXCEPTION(owner + ": " + kStartParam + " '" + name +
                           "' is not the first param of the block. There's at least one parameter before: '" +
                           ControllerName(context.parameterControllerGenerator, a - 1) + "'");
}

} // namespace BlockNames

// updating carries 1 when a switch begins and 0 when the targets have their new ids; updated
// follows once the switch is over.
struct ParamBlockSelector::OwnSignals
{
    boost::signals2::signal<void(int)> updating;
    boost::signals2::signal<void()> updated;
};

ParamBlockSelector* ParamBlockSelector::Create(const rapidxml::xml_node<>& node, const std::string& title,
                                               SShared& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, title, context, "param");
    const int32_t paramId =
        parameters.paramId != -1 || parameters.paramIds.empty() ? parameters.paramId : parameters.paramIds.front();
    const auto& constants = context.doubleConstants;
    const int32_t start =
        GetIntAttribute("start-value", &node, nullptr, 1, constants, std::numeric_limits<int32_t>::max());
    if (start < 0)
        THROW_TARVEL_EXCEPTION(title + ": invalid start value.");
    if (start > 8)
        THROW_TARVEL_EXCEPTION(title + ": can't have a start value greater than 8 (the code needs to be changed).");
    const std::string first = std::to_string(start);
    const std::string second = std::to_string(start + 1);

    std::vector<BlockRange> ranges;
    for (const std::string& name : BlockNames::StartParamNames(node))
        ranges.push_back(BlockNames::ParseBlockStartParam(title, kSelectorTag, name, first, second, true, context));
    for (const rapidxml::xml_node<>* child = node.first_node("block"); child != nullptr;
         child = child->next_sibling("block"))
        ranges.push_back(BlockNames::ParseBlockStartParam(title, kSelectorTag,
                                                          GetRequiredAttribute(BlockNames::kStartParam, child, title),
                                                          first, second, true, context));
    if (ranges.empty())
        THROW_TARVEL_EXCEPTION(title + ": param_block_selector needs at least one " + BlockNames::kStartParam +
                               " attribute.");
    const bool firstItemNone = GetBoolAttributeOrDefault("param-first-item-none", &node, nullptr, false, constants);
    const bool ignoreOutside =
        GetBoolAttributeOrDefault("ignore-params-outside-block-range", &node, nullptr, false, constants);

    // Held by a unique_ptr until the end, because ReadTargetNode below throws on a bad target and
    // the selector must then be freed.
    auto selector = std::make_unique<ParamBlockSelector>(title, context.parameterControllerGenerator, paramId,
                                                         std::move(ranges), firstItemNone, ignoreOutside);
    const int32_t maxBlock =
        GetIntAttribute("max-block", &node, nullptr, 0, constants, std::numeric_limits<int32_t>::max());
    // max-block is a count and the member an index: 4 makes block 3 the last one. With 0 or less
    // the member keeps its initial value.
    if (maxBlock > 0)
        selector->m_maxBlockIndex = maxBlock - 1;
    for (const rapidxml::xml_node<>* child = node.first_node(); child != nullptr; child = child->next_sibling())
        if (child->type() == rapidxml::node_element)
            selector->ReadTargetNode(*child, context);
    return selector.release();
}

// Binds just the parameter that chooses the block. The parameters of the targets stay bound by the
// targets themselves.
ParamBlockSelector::ParamBlockSelector(const std::string& title, IParameterControllerGenerator* generator,
                                       int32_t paramId, std::vector<BlockRange> ranges, bool firstItemNone,
                                       bool ignoreOutsideRange)
    : ISmartComponentListener(title)
    , IViewControlled(generator, std::vector<int32_t>{paramId}, nullptr)
    , m_signals(std::make_unique<OwnSignals>())
    , m_ranges(std::move(ranges))
    , m_firstItemNone(firstItemNone)
    , m_ignoreOutsideRange(ignoreOutsideRange)
{
    RegisterSignal("BlockUpdated", &m_signals->updated);
    RegisterSignal("BlockUpdating", &m_signals->updating);
    const uint32_t values = HasController() ? static_cast<uint32_t>(GetParameterControllerAt(0).GetNumValues()) : 0u;
    for (const BlockRange& range : m_ranges)
        if (static_cast<uint64_t>(static_cast<uint32_t>(values * static_cast<uint32_t>(range.size))) >
            static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
            THROW_TARVEL_EXCEPTION(title +
                                   ": Block size is way too big, there must be a problem in the parameters you gave.");
}

ParamBlockSelector::~ParamBlockSelector()
{
    m_signals.reset();
}

// Resolves a child element to a view and adds it as a target. The names are looked up among the
// components and actions the context holds at this moment, so a target has to be registered before
// the selector is created.
void ParamBlockSelector::ReadTargetNode(const rapidxml::xml_node<>& child, SShared& context)
{
    const std::string& title = GetListenerName();
    const std::string_view tag = NameOf(child);
    if (tag == "smartcomponent")
    {
        const std::string name = context.GetRequiredStringAttribute("title", &child, nullptr, {});
        const auto found = context.components.find(name);
        if (found == context.components.end() || found->second == nullptr)
            THROW_TARVEL_EXCEPTION(title + ": smartcomponent " + name + " not found.");
        std::vector<std::string> excluded;
        for (const XmlAttribute* attribute = child.first_attribute(); attribute != nullptr;
             attribute = attribute->next_attribute())
            if (NameOf(*attribute) == "exclude")
                for (const std::string& piece : ParamBlockSelectorSplitNames(ValueOf(*attribute)))
                    excluded.push_back(context.ExpandConstants(piece));
        auto* view = dynamic_cast<IViewControlled*>(found->second);
        if (GetBoolAttributeOrDefault("include-children", &child, nullptr, false, context.doubleConstants))
        {
            if (view != nullptr)
                AddTarget(name, view);
            AddChildTargets(found->second, excluded);
            return;
        }
        if (view == nullptr)
            THROW_TARVEL_EXCEPTION(title + ": if include-children is false, smartcomponent \"" + name +
                                   "\" must be a IViewControlled.");
        AddTarget(name, view);
        if (!excluded.empty())
            THROW_TARVEL_EXCEPTION(title + ": exclude is accepted only if include-children is true");
    }
    else if (tag == "action")
    {
        const std::string name = context.GetRequiredStringAttribute("title", &child, nullptr, {});
        const auto found = context.actions.find(name);
        if (found == context.actions.end() || found->second == nullptr)
            THROW_TARVEL_EXCEPTION(title + ": action " + name + " not found.");
        auto* view = dynamic_cast<IViewControlled*>(found->second);
        if (view == nullptr)
            THROW_TARVEL_EXCEPTION(title + ": action \"" + name + "\" is not a IViewControlled.");
        if (FindAttribute(child, "include-children") != nullptr)
            THROW_TARVEL_EXCEPTION(title + ": include-children is not accepted on actions.");
        AddTarget(name, view);
    }
}

// Walks the tree below component depth first. A child without a view is not a target itself, but
// its descendants are still visited, and the exclude list applies at each level.
void ParamBlockSelector::AddChildTargets(SmartComponent* component, const std::vector<std::string>& excluded)
{
    for (size_t i = 0; i < component->GetSmartChildCount(); ++i)
    {
        SmartComponent* child = component->GetSmartChild(static_cast<int>(i));
        if (child == nullptr)
            continue;
        const std::string name = child->getName().toStdString();
        // An excluded child is left out with everything below it.
        if (std::find(excluded.begin(), excluded.end(), name) != excluded.end())
            continue;
        if (auto* view = dynamic_cast<IViewControlled*>(child))
            AddTarget(name, view);
        AddChildTargets(child, excluded);
    }
}

std::string ParamBlockSelector::ParamNameOf(int32_t id)
{
    return ControllerName(GetGenerator(), id);
}

void ParamBlockSelector::AddTarget(const std::string& title, IViewControlled* view)
{
    // ranges and inRange get one entry per parameter position of the view, in step with k, and
    // SelectBlock reads them by that position.
    BlockTarget target{view, dynamic_cast<SmartComponent*>(view), {}, {}};
    for (size_t k = 0; k < view->GetParamCount(); ++k)
    {
        const int32_t id = view->GetParamIdFromIdx(k);
        const BlockRange* match = nullptr;
        // The range is half open: start 100 with size 20 covers 100 to 119. The loop goes on after
        // a match so that a second range containing the same id is detected.
        for (const BlockRange& range : m_ranges)
            if (range.start <= id && id < range.start + range.size)
            {
                if (match != nullptr)
                    THROW_TARVEL_EXCEPTION(GetListenerName() +
                                           ": blocks managed by the same param_block_selector can't overlap !");
                match = &range;
            }
        // Points into m_ranges, so that vector must not change once targets have been added.
        target.ranges.push_back(match);
        target.inRange.push_back(match != nullptr);
        // An id of -1 means that nothing is bound at this position and is accepted. A bound id
        // outside the ranges stops the loading, unless the description asked to ignore such
        // parameters.
        if (id != -1 && match == nullptr && !m_ignoreOutsideRange)
        {
            std::string expected;
            for (size_t r = 0; r < m_ranges.size(); ++r)
            {
                const BlockRange& range = m_ranges[r];
                if (r > 0)
                    expected += "  or ";
                expected += "between " + ParamNameOf(range.start) + " (id " + std::to_string(range.start) + ") and " +
                            ParamNameOf(range.start + range.size) + " (id " + std::to_string(range.start + range.size) +
                            ").\n";
            }
            THROW_TARVEL_EXCEPTION("ParamBlockSelector '" + GetListenerName() + "': Bad parameter in target \"" +
                                   title + "\":\n  Got param " + view->GetParamName(id) + " (id " + std::to_string(id) +
                                   ").\n  But expected a param " + expected + "  You might want to add \"" + title +
                                   "\" to the exclude list, or check the block-start-param attributes.\n");
        }
    }
    // A target's component may go before the selector: it is forgotten then.
    if (target.component != nullptr)
        AddListener(target.component, this);
    m_targets.push_back(std::move(target));
}

// A target that is no SmartComponent has a null component here and is not matched by a deletion.
// Dropping the entry keeps SelectBlock from calling through a pointer to a deleted view.
void ParamBlockSelector::onSmartComponentDeleted(SmartComponent* component)
{
    std::erase_if(m_targets, [component](const BlockTarget& target) { return target.component == component; });
}

void ParamBlockSelector::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (id != GetParamIdFromIdx(size_t{0}) || !HasController())
        return;
    int32_t block = GetParameterController(id).GetValueIndex();
    // With a leading none item the blocks start at value index 1, so index 3 selects block 2. The
    // none item itself leaves the targets on the block they show.
    if (m_firstItemNone)
    {
        if (block == 0)
            return;
        --block;
    }
    if (block == m_currentBlock || (m_maxBlockIndex >= 0 && block > m_maxBlockIndex))
        return;
    SelectBlock(block);
}

void ParamBlockSelector::SelectBlock(int32_t block)
{
    m_signals->updating(1);
    // Ids are moved relative to the current block, because the targets hold ids that were shifted
    // by earlier switches. From block 1 to block 3 with size 20, id 125 becomes 165; going back
    // uses a negative shift.
    const int32_t shift = block - m_currentBlock;
    for (BlockTarget& target : m_targets)
    {
        for (size_t k = 0; k < target.view->GetParamCount(); ++k)
        {
            const int32_t id = target.view->GetParamIdFromIdx(k);
            if (id == -1 || (m_ignoreOutsideRange && !target.inRange[k]))
                continue;
            // With a single range, that range serves positions that matched nothing in AddTarget,
            // such as one that had id -1 then and has been bound since. With several ranges the
            // right one is unknown and the position is left alone.
            const BlockRange* range = m_ranges.size() == 1 ? &m_ranges.front() : target.ranges[k];
            if (range == nullptr)
                continue;
            target.view->SetParamId(k, id + shift * range->size);
        }
        target.view->ReapplyParamIds();
    }
    // Updated before the closing signals, so a slot that leads back to UpdateViewFromModel with
    // the same value finds the block already current.
    m_currentBlock = block;
    m_signals->updating(0);
    m_signals->updated();
}

void ParamBlockSelector::onAllGUILoaded()
{
    // Envelope editors hold back their write-backs while their block is being switched.
    for (const BlockTarget& target : m_targets)
    {
        // Targets of other kinds need no connection. The slot receives the 1 and 0 that
        // SelectBlock sends around a switch.
        auto* editor = dynamic_cast<BasicMultiPointEnvelopEditor*>(target.view);
        if (editor == nullptr)
            continue;
        if (!SignalConnector(this, editor).ConnectSignalToSlot("BlockUpdating", "UpdatingParamBlock"))
            THROW_TARVEL_EXCEPTION(std::string("Cannot connect signal ") + "BlockUpdating" +
                                   " from ParamBlockSelector to slot " + "UpdatingParamBlock" +
                                   " from BasicMultiPointEnvelopEditor");
    }
}

} // namespace Tarvel::JuceTarvelLib
