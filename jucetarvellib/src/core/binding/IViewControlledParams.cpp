// Bound view: its entries, the id and controller look-ups, switching, the getters and setters
// over the controllers, and the view-level attributes of its node.

#include <algorithm>

#include "CException.h"
#include "core/binding/IViewControlled.h"
#include "core/binding/ParametersAttributes.h"
#include "core/component/SmartComponent.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "language/signals/SignalsLog.h"
#include "core/graphics/TColour.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

namespace
{
// Ids in messages are written as unsigned 32-bit numbers: -1 reads 4294967295.
std::string UnsignedText(int32_t value)
{
    return std::to_string(static_cast<uint32_t>(value));
}
} // namespace

// ---------------------------------------------------------------------------------------
// Entries

void IViewControlled::Init(const int32_t* paramIds, size_t count)
{
    // Appends to the entries already there, so SetParamIds clears them before it calls this. Both
    // a null generator and an empty list throw before any entry is touched.
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_generator == nullptr)
        THROW_TARVEL_EXCEPTION("Init failed, ParameterController Generator is null for component " + ComponentName());
    if (count == 0)
        THROW_TARVEL_EXCEPTION("Init failed, no param id defined for component" + ComponentName());
    BindingChanged();
    // With the room reserved up front, the entry reference below stays valid and the loop moves no
    // entries.
    m_entries.reserve(m_entries.size() + count);
    // The first id of this call that is not -1 becomes the active entry. With the ids -1, 12, 15,
    // entry 0 stays empty, entry 1 (12) is active and entry 2 (15) is not.
    bool firstValid = true;
    for (const int32_t* it = paramIds; it != paramIds + count; ++it)
    {
        const int32_t id = *it;
        ParamEntry& entry = m_entries.emplace_back();
        if (id == -1)
            continue;
        entry.paramId = id;
        entry.active = firstValid;
        firstValid = false;
        // The entry takes ownership of the controller. Its id is already set at this point, but
        // the cached controller flag is renewed only after the loop.
        entry.controller.reset(m_generator->CreateParameterController(id, m_component, this));
    }
    UpdateHasController();
}

void IViewControlled::UpdateHasController()
{
    // Cached so that HasController needs no walk over the entries; it has to be renewed after
    // controllers were added or removed.
    m_hasController = std::any_of(m_entries.begin(), m_entries.end(),
                                  [](const ParamEntry& entry) { return entry.controller != nullptr; })
                          ? 1
                          : 0;
}

void IViewControlled::SetParamIds(const std::vector<int32_t>& paramIds)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const bool hadEntries = !m_entries.empty();
    // Read before the entries are cleared, because the view is to stay on this parameter if the
    // new list still has it.
    const int32_t previousFirstId = hadEntries ? m_entries.front().paramId : -1;
    for (ParamEntry& entry : m_entries)
    {
        // The generator is told about each controller while it still exists; clearing the entries
        // then deletes it.
        if (entry.controller != nullptr && m_generator != nullptr)
            m_generator->ReleaseParameterController(entry.controller.get(), -1);
    }
    m_entries.clear();
    BindingChanged();
    // The list must not be empty, since Init throws on that.
    Init(paramIds);
    int32_t index = 0;
    // A miss answers -1, which max turns into the first entry. With old ids 5, 7 and new ids 7, 5
    // the previous first id 5 is found at index 1, so the view switches to entry 1. With new ids
    // 7, 9 it switches to entry 0.
    if (hadEntries && previousFirstId != -1)
        index = std::max(GetParamIdxFromId(previousFirstId), 0);
    // Sets m_currentIndex to 0 or more, so from here on GetParameterController answers any id but
    // -1 with the current entry.
    SwitchParam(index);
}

void IViewControlled::SetParamId(size_t index, int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (index >= m_entries.size())
        return;
    ParamEntry& entry = m_entries[index];
    entry.paramId = id;
    // The id index is sorted by the old ids and has to be rebuilt before the next look-up that
    // uses it; the new generation tells callers to drop controllers they looked up earlier.
    BindingChanged();
    if (id == -1)
    {
        // The entry keeps its place in the list, so the indexes of the entries after it do not
        // shift.
        entry.controller.reset();
        return;
    }
    // An existing controller object is kept and passed to the generator together with the new id;
    // a new one is created only for an entry that had none.
    if (entry.controller != nullptr)
    {
        if (m_generator != nullptr)
            m_generator->ReleaseParameterController(entry.controller.get(), id);
    }
    else if (m_generator != nullptr)
    {
        entry.controller.reset(m_generator->CreateParameterController(id, m_component, this));
    }
    entry.assignable.BindController(entry.controller.get());
}

void IViewControlled::ReapplyParamIds()
{
    JUCE_ASSERT_MESSAGE_THREAD
    std::vector<int32_t> ids;
    ids.reserve(m_entries.size());
    // The hook runs for all entries, in entry order, before the first refresh. The ids are copied
    // on the way, so the refresh loop does not depend on m_entries staying unchanged.
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        const int32_t id = m_entries[i].paramId;
        ids.push_back(id);
        if (id != -1)
            SetParamIdForIndex(static_cast<int32_t>(i), id);
    }
    // The refreshes go by ascending id, not by entry. An id bound twice is refreshed twice.
    std::sort(ids.begin(), ids.end());
    for (const int32_t id : ids)
    {
        if (id != -1)
            UpdateViewFromModel(id);
    }
}

// ---------------------------------------------------------------------------------------
// Look-ups

int32_t IViewControlled::GetParamIdFromIdx(int32_t index) const
{
    // The sign is tested before the cast: -1 as size_t would be a huge number.
    if (index >= 0 && static_cast<size_t>(index) < m_entries.size())
        return m_entries[static_cast<size_t>(index)].paramId;
    SIGNALS_LOG_LOCATED("gui", CLog::Error, "GetParamIdFromIdx",
                        "Cannot find index " << index << " on the parameter controller list (size:" << m_entries.size()
                                             << ")");
    return -1;
}

int32_t IViewControlled::GetParamIdFromIdx(size_t index) const
{
    if (index < m_entries.size())
        return m_entries[index].paramId;
    SIGNALS_LOG_LOCATED("gui", CLog::Error, "GetParamIdFromIdx",
                        "Cannot find index " << index << " on the parameter controller list (size:" << m_entries.size()
                                             << ")");
    return -1;
}

const IViewControlled::ParamEntry* IViewControlled::FindEntry(int32_t id) const
{
    // Empty entries carry -1 too: they are no parameter to find.
    if (id == -1)
        return nullptr;
    // A few entries are found faster by looking at each than through an index.
    if (m_entries.size() <= kEntriesWithoutIndex)
    {
        // Walking in entry order gives the first entry of an id bound twice, the same answer as
        // the index gives.
        for (const ParamEntry& entry : m_entries)
            if (entry.paramId == id)
                return &entry;
        return nullptr;
    }
    if (m_indexDirty)
    {
        // Empty entries are indexed under -1 as well. They do no harm, because an id of -1 has
        // already been turned away above, and for the same reason the {-1, 0} of m_lastFound can
        // never match.
        m_index.clear();
        m_index.reserve(m_entries.size());
        for (size_t i = 0; i < m_entries.size(); ++i)
            m_index.emplace_back(m_entries[i].paramId, static_cast<uint32_t>(i));
        // By id, then by entry: the first entry of an id bound twice comes first.
        std::sort(m_index.begin(), m_index.end());
        m_indexDirty = false;
        m_lastFound = {-1, 0};
    }
    // A widget usually asks for one id several times in a row (write, then read its text).
    if (id == m_lastFound.first)
        return &m_entries[m_lastFound.second];
    // Lower bound without branches on the comparisons: ids come in no order the predictor knows.
    const std::pair<int32_t, uint32_t>* base = m_index.data();
    // More than eight entries are bound here, so the index is not empty and base can be
    // dereferenced.
    size_t length = m_index.size();
    while (length > 1)
    {
        const size_t half = length / 2;
        // With ids 10, 20 to 90 and a search for 50, the length is 9 and half is 4: 40 is below
        // 50, so base moves to 50. For the lengths 5, 3 and 2 the compared ids 60, 50 and 50 are
        // not below 50, and base stays. The strict comparison keeps the first of equal ids.
        base = base[half - 1].first < id ? base + half : base;
        length -= half;
    }
    // One candidate is left and was not necessarily compared. A search for 95 among 10 to 90 ends
    // on 90 and steps to the end, which the next test must catch before it reads the id.
    if (base->first < id)
        ++base;
    if (base == m_index.data() + m_index.size() || base->first != id)
        return nullptr;
    m_lastFound = *base;
    return &m_entries[base->second];
}

int32_t IViewControlled::GetParamIdxFromId(int32_t id) const
{
    // The entry lies inside the vector's storage, so the pointer difference is its index.
    if (const ParamEntry* entry = FindEntry(id))
        return static_cast<int32_t>(entry - m_entries.data());
    SIGNALS_LOG_LOCATED("gui", CLog::Error, "GetParamIdxFromId",
                        "Cannot find param id " << static_cast<uint32_t>(id)
                                                << " on the parameter controller list (size:" << m_entries.size()
                                                << ")");
    return -1;
}

int32_t IViewControlled::CurrentParamId() const
{
    if (m_entries.empty())
        return -1;
    // The index is checked against the size because the entries may have changed since the last
    // switch.
    if (m_currentIndex >= 0 && static_cast<size_t>(m_currentIndex) < m_entries.size())
        return m_entries[static_cast<size_t>(m_currentIndex)].paramId;
    return m_entries.front().paramId;
}

IParameterController& IViewControlled::GetParameterController(int32_t id)
{
    // -1 is what a failed look-up answers: it never stands for an entry, so that a write
    // through it is refused instead of reaching another parameter. Once switched, the view
    // answers every other id with its current entry.
    if (id != -1 && m_currentIndex != -1)
        id = GetParamIdFromIdx(m_currentIndex);
    // The look-up goes by id even after a switch, so for an id bound twice the first of the two
    // entries provides the controller.
    const ParamEntry* found = FindEntry(id);
    if (found == nullptr || found->controller == nullptr)
        THROW_TARVEL_EXCEPTION("An IViewControlled does not have its IParameterController param_id " +
                               UnsignedText(id));
    return *found->controller;
}

IParameterController& IViewControlled::GetParameterControllerAt(size_t index)
{
    // Goes by place alone: neither the current entry nor the active flags matter here.
    if (index >= m_entries.size())
        THROW_TARVEL_EXCEPTION("IViewControlled: out of range ParameterController index " + std::to_string(index));
    if (m_entries[index].controller == nullptr)
        THROW_TARVEL_EXCEPTION("IViewControlled: does not have a IParameterController at index " +
                               std::to_string(index));
    return *m_entries[index].controller;
}

// ---------------------------------------------------------------------------------------
// Switching

void IViewControlled::FollowFirstActive()
{
    // A view that was never switched has no current entry to move; changing its flags alone causes
    // no refresh.
    if (m_currentIndex == -1)
        return;
    const auto first = std::find_if(m_entries.begin(), m_entries.end(), [](const ParamEntry& e) { return e.active; });
    // With no entry active, the current one stays as it is.
    if (first == m_entries.end())
        return;
    const int32_t id = first->paramId;
    // An empty entry made active has no id to look up: it is current by its place.
    m_currentIndex = id == -1 ? static_cast<int32_t>(first - m_entries.begin()) : GetParamIdxFromId(id);
    // The current entry may be another one now, so a controller that a caller looked up earlier
    // may no longer be the right answer.
    ++m_bindingGeneration;
    UpdateViewFromModel(id);
}

void IViewControlled::SwitchParam(int32_t index)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const int32_t count = static_cast<int32_t>(m_entries.size());
    for (ParamEntry& entry : m_entries)
        entry.active = false;
    if (index >= 0 && index < count)
        m_entries[static_cast<size_t>(index)].active = true;
    // In a view switched before, this already refreshes once for the newly active entry; the
    // refresh at the end follows in any case.
    FollowFirstActive();
    // Sets the exact place, which the id look-up in FollowFirstActive cannot do for an id bound
    // twice. An index out of range is clamped: with three entries, 7 makes entry 2 current,
    // although no entry was made active. Without entries the result is 0.
    m_currentIndex = std::clamp(index, 0, std::max(count - 1, 0));
    ++m_bindingGeneration;
    // Without entries this logs the failed look-up and refreshes with -1, so an
    // UpdateViewFromModel must cope with that id.
    UpdateViewFromModel(GetParamIdFromIdx(m_currentIndex));
}

void IViewControlled::SetParamActive(int32_t index, int32_t on)
{
    // An index out of range changes no flag, but FollowFirstActive still runs and may refresh the
    // view.
    JUCE_ASSERT_MESSAGE_THREAD
    if (index >= 0 && static_cast<size_t>(index) < m_entries.size())
        m_entries[static_cast<size_t>(index)].active = on > 0;
    FollowFirstActive();
}

// ---------------------------------------------------------------------------------------
// Getters

int32_t IViewControlled::GetControllerTag(int32_t id)
{
    return GetParameterController(id).GetTag();
}

std::string IViewControlled::GetParamName(int32_t id)
{
    return GetParameterController(id).GetParameterName();
}

std::string IViewControlled::GetParamDisplayName(int32_t id)
{
    return GetParameterController(id).GetDisplayName();
}

std::string IViewControlled::GetParamValueText(int32_t id)
{
    std::string text;
    GetParameterController(id).GetValueText(text);
    return text;
}

const std::string& IViewControlled::GetParamInfoText(int32_t id)
{
    // The controller's own reference is passed on without a copy. Do not keep it across
    // SetParamIds, which deletes the controller.
    return GetParameterController(id).GetInfoText();
}

const std::vector<std::string>& IViewControlled::GetParamValueNames(int32_t id)
{
    return GetParameterController(id).GetValueNames();
}

std::string IViewControlled::GetParamNormalizedText(int32_t id)
{
    return SixDecimalText(GetParameterController(id).GetNormalizedValue());
}

float IViewControlled::GetParamDefaultValue(int32_t id)
{
    return GetParameterController(id).GetDefaultNormalizedValue();
}

bool IViewControlled::IsParamDiscrete(int32_t id)
{
    return GetParameterController(id).IsDiscrete();
}

int32_t IViewControlled::GetParamNumValues(int32_t id)
{
    return GetParameterController(id).GetNumValues();
}

std::vector<std::string> IViewControlled::GetParamNames()
{
    // GetParamNames, GetParamValueTexts and GetParamValues skip the same entries, so their
    // elements correspond to each other but not to entry indexes: if only entries 0 and 2 qualify,
    // element 1 belongs to entry 2.
    std::vector<std::string> names;
    for (const ParamEntry& entry : m_entries)
        if (entry.active && entry.controller != nullptr)
            names.push_back(entry.controller->GetParameterName());
    return names;
}

std::vector<std::string> IViewControlled::GetParamValueTexts()
{
    std::vector<std::string> texts;
    for (const ParamEntry& entry : m_entries)
    {
        if (entry.active && entry.controller != nullptr)
        {
            std::string text;
            entry.controller->GetValueText(text);
            texts.push_back(std::move(text));
        }
    }
    return texts;
}

std::vector<float> IViewControlled::GetParamValues()
{
    std::vector<float> values;
    for (const ParamEntry& entry : m_entries)
        if (entry.active && entry.controller != nullptr)
            values.push_back(entry.controller->GetNormalizedValue());
    return values;
}

std::string IViewControlled::GetTooltipText(int32_t id)
{
    // With a tooltip name set, the id is not looked up at all, so even -1 does not throw.
    return m_tooltipName.empty() ? GetParamDisplayName(id) : m_tooltipName;
}

void IViewControlled::AppendParameterInfo(std::vector<ParamTooltipInfo>& list)
{
    const int32_t current = CurrentParamId();
    // Throws for a view without entries or with an empty current one, before anything is added to
    // the list.
    IParameterController& controller = GetParameterController(current);
    // A view without a tooltip parameter of its own shows its current one.
    const int32_t tooltipId = GetTooltipParamId() != -1 ? GetTooltipParamId() : current;
    ParamTooltipInfo info;
    info.paramId = controller.GetParamId();
    info.title = GetTooltipText(current);
    info.text = GetParamValueText(tooltipId);
    info.colour = m_tooltipColour;
    info.flags = 0;
    // The id, number and name come from the current parameter, while the text above may belong to
    // the view's own tooltip parameter.
    info.valueText = SixDecimalText(controller.GetNormalizedValue());
    info.name = GetParamName(current);
    list.push_back(std::move(info));
}

void IViewControlled::AppendTooltipInfo(std::vector<ParamTooltipInfo>& list)
{
    ParamTooltipInfo info;
    // Stays -1 for a view without a tooltip parameter of its own; only the text falls back to the
    // current parameter.
    info.paramId = GetTooltipParamId();
    info.title = GetTooltipText(CurrentParamId());
    info.text = GetParamInfoText(GetTooltipParamId() != -1 ? GetTooltipParamId() : CurrentParamId());
    info.colour = kTooltipColourUnset;
    list.push_back(std::move(info));
}

int32_t IViewControlled::GetDiscreteValueCount(int32_t id)
{
    IParameterController& controller = GetParameterController(id);
    const int32_t count = controller.GetNumValues();
    // A count of 0 is how the controller reports a parameter without items.
    if (count != 0)
        return count;
    THROW_TARVEL_EXCEPTION("IViewControlled - The parameter " + controller.GetParameterName() + "(attached to " +
                           (m_component != nullptr ? ComponentName() : std::string("None")) +
                           ") should be discrete but isn't, maybe you forgot to assign an item list for this "
                           "parameter.");
}

int32_t IViewControlled::CheckDiscreteValueCount(int32_t id, int32_t expected)
{
    // A parameter without items throws here already, with the message about the missing item list
    // instead of the one about differing counts.
    const int32_t count = GetDiscreteValueCount(id);
    if (count == expected)
        return count;
    THROW_TARVEL_EXCEPTION(
        "IViewControlled - The parameter " + GetParameterController(id).GetParameterName() + "(attached to " +
        (m_component != nullptr ? ComponentName() : std::string("None")) + ") have " + std::to_string(count) +
        " discrete values but this not match to the component nb values (" + UnsignedText(expected) + ")");
}

MidiAssignable& IViewControlled::GetMidiAssignable(int32_t id)
{
    if (m_entries.empty())
        THROW_TARVEL_EXCEPTION("Calling GetMidiAssignable on IViewControlled \"" + ComponentName() +
                               "\" with no parameters.");
    // FindEntry answers a const entry, so the place is worked out to reach the modifiable hook.
    // Unlike GetParameterController, this looks up the id as given, even after a switch.
    if (const ParamEntry* entry = FindEntry(id))
        return m_entries[static_cast<size_t>(entry - m_entries.data())].assignable;
    return m_entries.front().assignable;
}

// ---------------------------------------------------------------------------------------
// Setters

void IViewControlled::SetAllParamsFromText(std::string_view text, bool notify)
{
    // With notify set, controllers can refresh the view from inside this loop. Such a refresh must
    // not add or replace entries, as that would invalidate the iteration; the same goes for the
    // other group setters.
    for (ParamEntry& entry : m_entries)
        if (entry.active && entry.controller != nullptr)
            entry.controller->SetValueText(text, notify);
}

void IViewControlled::SetAllParamsValue(float value, bool notify)
{
    for (ParamEntry& entry : m_entries)
        if (entry.active && entry.controller != nullptr)
            entry.controller->SetNormalizedValue(value, notify);
}

void IViewControlled::SetParamValueFromText(int32_t id, std::string_view text, bool notify)
{
    GetParameterController(id).SetValueText(text, notify);
}

void IViewControlled::SetMainParamFromText(std::string_view text, bool notify)
{
    // Returns quietly when there is no main parameter, where the look-up by id would throw.
    if (m_entries.empty() || m_entries.front().paramId == -1)
        return;
    SetParamValueFromText(m_entries.front().paramId, text, notify);
}

void IViewControlled::SetParamValue(int32_t id, float value, bool notify)
{
    GetParameterController(id).SetNormalizedValue(value, notify);
}

void IViewControlled::SetParamTextValue(int32_t id, const std::string& text, bool notify)
{
    IParameterController& controller = GetParameterController(id);
    // A negative length counts as 0, since the cast alone would turn it into a huge size.
    const size_t size = static_cast<size_t>(std::max(controller.GetMaxTextLength(), 0));
    std::string buffer(size, '\0');
    // Copies no more than both sides hold. For a length of 8, "abc" is followed by five zero bytes
    // and "abcdefghij" becomes "abcdefgh".
    std::copy_n(text.begin(), std::min(size, text.size()), buffer.begin());
    controller.SetValueText(buffer, notify);
}

void IViewControlled::SetParamValueIndex(int32_t id, int32_t index, bool notify)
{
    const int32_t count = GetParameterController(id).GetNumValues();
    // A parameter without items (count 0) would otherwise get -index, outside 0..1.
    const float value = count > 1 ? static_cast<float>(index) / static_cast<float>(count - 1) : 0.0f;
    SetParamValue(id, value, notify);
}

void IViewControlled::ResetAllParams(bool notify)
{
    for (ParamEntry& entry : m_entries)
        if (entry.controller != nullptr)
            entry.controller->SetNormalizedValue(entry.controller->GetDefaultNormalizedValue(), notify);
}

// ---------------------------------------------------------------------------------------
// Attributes of the node

void IViewControlled::InitFromXML(const rapidxml::xml_node<>& node, const std::string& componentName, SShared& context,
                                  const ParametersAttributes& attributes, bool takeIdList)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (takeIdList && !attributes.paramIds.empty())
        SetParamIds(attributes.paramIds);

    if (const XmlAttribute* macro = FindAttribute(node, "macro-param-id"))
    {
        bool internal = false;
        // The resolver requires the third argument, but its result is not used here.
        const int32_t macroId = context.parameterIdResolver(componentName, std::string(ValueOf(*macro)), internal);
        if (m_generator == nullptr)
            THROW_TARVEL_EXCEPTION("Init failed, ParameterController Generator is null for component " + componentName);
        // The macro controller lives outside the entries: look-ups by id, the group setters and
        // the active flags do not reach it. The new controller is created before the previous one
        // is deleted.
        m_macroController.reset(m_generator->CreateParameterController(macroId, m_component, this));
    }

    const XmlNode* style = context.GetNodeStyle(&node);
    // Without the attribute, a tooltip name set earlier stays, whereas the colour below falls back
    // to unset. The qualified call selects the BasicShared version even if SShared has its own.
    if (const XmlAttribute* name = GetAttribute("param-tooltip-name", &node, style))
        m_tooltipName = context.BasicShared::ExpandConstants(std::string(ValueOf(*name)));
    if (const XmlAttribute* colour = GetAttribute("param-tooltip-color", &node, style))
        m_tooltipColour = TColour::GetColourAttribute(colour, context).getARGB();
    else
        m_tooltipColour = kTooltipColourUnset;
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
