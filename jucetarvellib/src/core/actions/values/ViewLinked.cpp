/*
 * Keeps a group of parameters in step by writing the followers whenever one member reports a
 * change. CreateVL reads the XML node, builds the plain or the controlled action and sets its
 * options. Afterwards UpdateViewFromModel propagates changes, and ToggleLinkedViewActive can
 * realign the group by calling it for the members in a chosen order. Both share m_linkedActive,
 * which must be set before realigning, and m_updating, which keeps the action from reacting to its
 * own writes. The controlled form binds one more parameter and turns its value into the toggle.
 */
#include "core/actions/values/ViewLinked.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <utility>

#include <boost/signals2/signal.hpp>

#include "CException.h"
#include "CLog.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

struct ViewLinked::OwnSignal
{
    boost::signals2::signal<void(int)> signal;
};

namespace
{
// Reads the number at the start of the text and ignores what follows: "12px" gives 12. Text with
// no leading number, an empty one included, leaves value at 0, as does a number too large for
// int32_t.
int32_t ViewLinkedLeadingDecimal(std::string_view text)
{
    int32_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}
} // namespace

int32_t ViewLinked::GetSynchronousModeFromXml(const std::string& text)
{
    if (text == "notified")
        return Notified;
    if (text == "increasing")
        return Increasing;
    if (text == "discrete-increasing")
        return DiscreteIncreasing;
    THROW_TARVEL_EXCEPTION("Unknown mode " + text + " for ViewLinked");
}

ViewLinked* ViewLinked::CreateVL(const rapidxml::xml_node<>& node, const std::string& title, SShared& context,
                                 const ParametersAttributes& attributes, const Maker& maker)
{
    const rapidxml::xml_node<>* style = context.GetNodeStyle(&node);
    const rapidxml::xml_attribute<>* modeAttribute = FindAttribute(node, "mode");
    const int32_t mode =
        modeAttribute != nullptr ? GetSynchronousModeFromXml(std::string(ValueOf(*modeAttribute))) : Notified;
    IParameterControllerGenerator* generator = context.parameterControllerGenerator;
    // Held by a unique_ptr until the end, so that an exception from the checks below deletes the
    // half-configured action.
    std::unique_ptr<ViewLinked> action(maker ? maker(title, generator, attributes.paramIds, mode)
                                             : new ViewLinked(title, generator, attributes.paramIds, mode));
    // Runs after construction because the controlled form has by then taken its control parameter
    // out of m_linkedIds; the control need not be discrete.
    if (mode == DiscreteIncreasing)
        for (const int32_t id : action->m_linkedIds)
            if (!action->IsParamDiscrete(id))
                THROW_TARVEL_EXCEPTION("Trying to use the discrete inscreasing mode with non discrete parameters");

    // Starting unlinked resets nothing and applies no affinity.
    if (GetBoolAttributeOrDefault("start-as-unlinked", &node, style, false, DoubleConstantMap()))
        action->m_linkedActive = false;

    if (const rapidxml::xml_attribute<>* affinity = FindAttribute(node, "link-affinity"))
    {
        const std::string_view text = ValueOf(*affinity);
        if (text == "min")
            action->m_linkAffinity = AffinityMin;
        else if (text == "max")
            action->m_linkAffinity = AffinityMax;
        else if (text == "reset")
            action->m_linkAffinity = AffinityReset;
        else
            THROW_TARVEL_EXCEPTION("Unknown affinity " + std::string(text) + " for ViewLinked");
    }

    if (const rapidxml::xml_attribute<>* resets = GetAttribute("rst-on-unlink", &node, style))
    {
        // One flag per linked parameter, filled from positions in the list, not parameter ids.
        // With three linked parameters "0;2" gives true, false, true, and "3" throws.
        action->m_resetOnUnlink.assign(action->m_linkedIds.size(), false);
        const std::string_view text = ValueOf(*resets);
        for (size_t begin = 0; begin <= text.size();)
        {
            const size_t end = std::min(text.find(';', begin), text.size());
            const int32_t index = ViewLinkedLeadingDecimal(text.substr(begin, end - begin));
            if (index < 0 || static_cast<size_t>(index) >= action->m_linkedIds.size())
                THROW_TARVEL_EXCEPTION("[ViewLinked] Resettable idx bigger than param list size.");
            action->m_resetOnUnlink[static_cast<size_t>(index)] = true;
            begin = end + 1;
        }
    }

    if (const rapidxml::xml_attribute<>* condition = GetAttribute("ignore-updates-condition", &node, style))
    {
        const rapidxml::xml_attribute<>* index = GetAttribute("idx", &node, style);
        if (index == nullptr)
            THROW_TARVEL_EXCEPTION("[ViewLinked] " + title +
                                   " have ignore-updates-condition attribute set to 1 but no idx is set. ");
        // Only the number 1 enables the condition, but idx is required whenever the attribute is
        // present, whatever its value.
        action->m_ignoreUpdatesCondition = ViewLinkedLeadingDecimal(ValueOf(*condition)) == 1;
        action->m_conditionIndex = ViewLinkedLeadingDecimal(ValueOf(*index));
    }
    return action.release();
}

ViewLinked::ViewLinked(const std::string& title, IParameterControllerGenerator* generator,
                       const std::vector<int32_t>& ids, int32_t mode)
    : ISmartComponentListener(title)
    , IViewControlled(generator, ids, nullptr)
    , m_linkedIds(ids)
    , m_mode(mode)
    , m_isLinkedAlready(std::make_unique<OwnSignal>())
{
    JUCE_ASSERT_MESSAGE_THREAD
    // Every entry notifies: a change of any linked parameter is propagated.
    for (size_t i = 0; i < GetParamCount(); ++i)
        SetParamActive(static_cast<int32_t>(i), 1);
    RegisterSlot<void(int)>("ToggleLinkedViewActive", [this](int on) { ToggleLinkedViewActive(on); });
    RegisterSlot<void(int, int)>("CheckLink", [this](int index, int state) { CheckLink(index, state); });
    // Takes a position in the entry list. A change of an inactive entry is not propagated; as a
    // follower, an inactive entry is skipped in Notified mode only.
    RegisterSlot<void(int, int)>("Parameter_NotifyIdx", [this](int index, int value) { SetParamActive(index, value); });
    RegisterSignal("IsLinkedAlready", &m_isLinkedAlready->signal);
}

ViewLinked::~ViewLinked()
{
    m_isLinkedAlready.reset();
}

// Only records the state for the configured index. Clearing it does not realign the group;
// propagation resumes with the next change.
void ViewLinked::CheckLink(int32_t index, int32_t state)
{
    if (m_ignoreUpdatesCondition && index == m_conditionIndex)
        m_conditionState = state != 0;
}

void ViewLinked::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!m_linkedActive || (m_ignoreUpdatesCondition && m_conditionState) || m_updating)
        return;
    m_updating = true;
    // Clears the flag on every way out, the early return below and exceptions included; a flag
    // left set would silence the link for good.
    struct Reset
    {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_updating};

    const int32_t s = GetParamIdxFromId(id);
    // Built only when it is written: this runs for every change of a linked parameter.
    if (CLog::GetInstance()->IsEnabled("gui", CLog::Info))
        CLog::Log("gui", CLog::Info,
                  "Update view for param " + std::to_string(id) + ", (idx:" + std::to_string(s) + ") on component " +
                      GetListenerName());
    const auto& entries = GetEntries();
    if (s < 0 || static_cast<size_t>(s) >= entries.size() || !entries[static_cast<size_t>(s)].active)
        return;
    IParameterController& changed = GetParameterController(id);
    const float v = changed.GetNormalizedValue();
    const int32_t k = changed.GetValueIndex();
    // Position i must mean the same parameter in m_linkedIds and in entries. The controlled form
    // has one entry more, its control at the end, and the first bound keeps that one from being
    // written.
    for (size_t i = 0; i < m_linkedIds.size() && i < entries.size(); ++i)
    {
        const int32_t p = entries[i].paramId;
        if (p == -1 || entries[i].controller == nullptr)
            continue;
        IParameterController& linked = *entries[i].controller;
        const bool after = static_cast<int32_t>(i) > s;
        const bool before = static_cast<int32_t>(i) < s;
        switch (m_mode)
        {
        case Notified:
            if (static_cast<int32_t>(i) != s && entries[i].active && linked.GetNormalizedValue() != v)
                SetParamValue(p, v, true);
            break;
        case Increasing:
        {
            // Later members are raised to v and earlier ones lowered to it, so the list stays in
            // order. From 0.2, 0.5, 0.7, moving the second to 0.8 gives 0.2, 0.8, 0.8; moving it
            // to 0.1 gives 0.1, 0.1, 0.7.
            const float value = linked.GetNormalizedValue();
            if ((after && value < v) || (before && value > v))
                SetParamValue(p, v, true);
            break;
        }
        case DiscreteIncreasing:
        {
            // Compares item indexes, but writes a normalised value scaled by the follower's own
            // item count: index 2 with 4 items writes 0.5. The clamp covers a follower with fewer
            // items than k, and a count of 0 writes 0.
            const int32_t n = linked.GetNumValues();
            const float target = n > 0 ? std::clamp(static_cast<float>(k) / static_cast<float>(n), 0.0f, 1.0f) : 0.0f;
            const int32_t index = linked.GetValueIndex();
            if ((after && index < k) || (before && index > k))
                SetParamValue(p, target, true);
            break;
        }
        default:
            break;
        }
    }
}

// Acts on transitions: switching on twice or off twice returns early. After switching off, control
// still reaches the switch below, where the UpdateViewFromModel calls return at once because the
// link is already off.
void ViewLinked::ToggleLinkedViewActive(int32_t on)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const bool wasActive = m_linkedActive;
    m_linkedActive = on > 0;
    if (wasActive)
    {
        if (on != 0)
            return;
        for (size_t i = 0; i < m_linkedIds.size() && i < m_resetOnUnlink.size(); ++i)
            if (m_resetOnUnlink[i])
                SetParamValue(m_linkedIds[i], GetParamDefaultValue(m_linkedIds[i]), false);
    }
    else if (on == 0)
        return;

    switch (m_linkAffinity)
    {
    case AffinityMin:
    case AffinityMax:
    {
        // The values are copied before any write, so the order reflects the state before linking.
        // In Notified mode the first active member decides: with 0.6, 0.2, 0.9 and AffinityMin,
        // 0.2 is spread first and the later calls find nothing to change. Equal values keep their
        // list order.
        std::vector<std::pair<int32_t, float>> values;
        for (const int32_t id : m_linkedIds)
            values.emplace_back(id, GetParameterController(id).GetNormalizedValue());
        std::stable_sort(values.begin(), values.end(),
                         [max = m_linkAffinity == AffinityMax](const auto& a, const auto& b) {
                             return max ? a.second > b.second : a.second < b.second;
                         });
        for (const auto& [id, value] : values)
            UpdateViewFromModel(id);
        break;
    }
    case AffinityReset:
        for (const int32_t id : m_linkedIds)
            SetParamValue(id, GetParamDefaultValue(id), true);
        break;
    default:
        for (const int32_t id : m_linkedIds)
            UpdateViewFromModel(id);
        break;
    }
    if (m_ignoreUpdatesCondition)
        m_isLinkedAlready->signal(m_conditionIndex);
}

// ---------------------------------------------------------------------------------------
// The controlled form

ViewLinked* ViewLinkedControlled::Create(const rapidxml::xml_node<>& node, const std::string& title, SShared& context)
{
    ParametersAttributes attributes = GetParametersAttributes(node, title, context, "param");
    const int32_t controlId = attributes.paramId;
    if (!attributes.paramIds.empty() && attributes.paramIds.front() == controlId)
        throw std::runtime_error("ViewLinkedControlled requires a paramId");
    // The control is appended so that the base class binds it and hears its changes, without
    // shifting the linked positions. With ids 10 and 11 and control 5, the base receives 10, 11,
    // 5.
    attributes.paramIds.push_back(controlId);
    return CreateVL(
        node, title, context, attributes,
        [controlId](const std::string& name, IParameterControllerGenerator* generator, const std::vector<int32_t>& ids,
                    int32_t mode) { return new ViewLinkedControlled(name, generator, ids, mode, controlId); });
}

ViewLinkedControlled::ViewLinkedControlled(const std::string& title, IParameterControllerGenerator* generator,
                                           const std::vector<int32_t>& ids, int32_t mode, int32_t controlId)
    : ViewLinked(title, generator, ids, mode)
    , m_controlId(controlId)
{
    // The base constructor has already bound the full list, so this removes the control from
    // propagation and resets while its entry stays bound.
    std::erase(LinkedIds(), controlId);
}

void ViewLinkedControlled::UpdateViewFromModel(int32_t id)
{
    // Drops notifications caused by the propagation itself, including one from the control, so the
    // link cannot be toggled halfway through a pass.
    if (IsUpdating())
        return;
    if (id == m_controlId)
        ToggleLinkedViewActive(GetParameterController(m_controlId).GetNormalizedValue() > 0.0f ? 1 : 0);
    else
        ViewLinked::UpdateViewFromModel(id);
}

} // namespace Tarvel::JuceTarvelLib
