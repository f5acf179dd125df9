/*
 * Records which item each parameter of a group holds and disables those items in the target combo
 * boxes. Create reads the ids, looks up the targets and parses the exempt items; after that
 * UpdateViewFromModel does the work for each parameter update. It turns the normalized value into
 * an item index, frees the item held before and disables the new one, using the shared record to
 * see whether the old item is still in use. The action listens to its targets so that deleted ones
 * drop out of the list.
 */
#include "core/actions/values/ExclusiveComboboxValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "CException.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/UIBuilderUtils.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/combobox/Combobox.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

ExclusiveComboboxValue* ExclusiveComboboxValue::Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                       SShared& context)
{
    ParametersAttributes attributes = GetParametersAttributes(node, title, context, "param");
    std::vector<int32_t> ids = std::move(attributes.paramIds);
    // The single id counts only when the list is empty.
    if (ids.empty() && attributes.paramId != -1)
        ids.push_back(attributes.paramId);
    auto action = std::make_unique<ExclusiveComboboxValue>(title, context.parameterControllerGenerator, ids);

    UIBuilderUtils::ForEachChildNode(&node, context, [&](const rapidxml::xml_node<>& child) {
        const std::string_view tag = NameOf(child);
        if (tag == "multiple_params" || tag == "params")
            return;
        if (tag != "combobox")
            THROW_TARVEL_EXCEPTION("[ExclusiveComboboxValue] Unknown node " + std::string(tag));
        const std::string name = GetRequiredAttribute("title", &child, {});
        const auto found = context.components.find(name);
        if (found == context.components.end() || found->second == nullptr)
            THROW_TARVEL_EXCEPTION("The ExclusiveComboboxValue target component " + name + " has not been found.");
        // A component that exists but is no combo box is passed over without an error.
        if (auto* combobox = dynamic_cast<Combobox*>(found->second))
            action->AddTarget(combobox);
    });

    if (const rapidxml::xml_attribute<>* list = GetAttribute("non-excl-values", &node, context.GetNodeStyle(&node)))
    {
        const std::string_view text = ValueOf(*list);
        for (size_t begin = 0; begin <= text.size();)
        {
            // For "2,5" the first comma is at 1 and gives 2. The next search finds none, ends at
            // the length 3 and gives 5; begin then becomes 4 and the loop ends.
            const size_t comma = std::min(text.find(',', begin), text.size());
            int32_t item = 0;
            std::from_chars(text.data() + begin, text.data() + comma, item);
            action->AddNonExclusiveValue(item);
            begin = comma + 1;
        }
    }
    return action.release();
}

ExclusiveComboboxValue::ExclusiveComboboxValue(const std::string& title, IParameterControllerGenerator* generator,
                                               const std::vector<int32_t>& ids)
    : IViewControlled(generator, ids, nullptr)
    , ISmartComponentListener(title)
{
    JUCE_ASSERT_MESSAGE_THREAD
    for (const int32_t id : ids)
        m_taken[id] = -1;
    if (ids.empty())
        return;
    // UpdateViewFromModel converts each value with the first parameter's count, so all the counts
    // have to agree.
    const int32_t count = GetParamNumValues(ids.front());
    for (const int32_t id : ids)
        if (GetParamNumValues(id) != count)
            THROW_TARVEL_EXCEPTION("[ExclusiveComboboxValue] Not all the parameters have the same number of items");
}

ExclusiveComboboxValue::~ExclusiveComboboxValue()
{
    // Components deleted earlier were taken out by onSmartComponentDeleted, so just the remaining
    // ones are unregistered here.
    for (const auto& [component, target] : m_targets)
        RemoveListener(component, this);
}

void ExclusiveComboboxValue::AddTarget(Combobox* combobox)
{
    if (combobox == nullptr)
        return;
    SmartComponent* component = combobox;
    // Keeping the base pointer lets a deletion be matched by address, without a cast on a
    // component that is being destroyed.
    m_targets.emplace_back(component, combobox);
    AddListener(component, this);
}

bool ExclusiveComboboxValue::IsHeldByAnother(int32_t id, int32_t item) const
{
    return std::any_of(m_taken.begin(), m_taken.end(),
                       [&](const auto& taken) { return taken.first != id && taken.second == item; });
}

void ExclusiveComboboxValue::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto taken = m_taken.find(id);
    if (taken == m_taken.end() || GetEntries().empty())
        return;
    const float value = GetParameterController(id).GetNormalizedValue();
    const int32_t count = GetParamNumValues(GetEntries().front().paramId);
    int32_t item = 0;
    // With 4 items, 0.5 gives 2 and 1.0 gives 4, which the clamp brings down to 3. A NaN value or
    // a count of zero leaves item 0. The range test comes before the cast because converting a
    // double that does not fit is undefined.
    const double product = std::trunc(static_cast<double>(value) * count);
    if (count > 0 && product >= INT32_MIN && product <= INT32_MAX)
        item = std::clamp(static_cast<int32_t>(product), 0, count - 1);

    // If two parameters hold item 1 and one moves to 3, item 1 stays disabled until the other
    // leaves it as well. A previous value of -1 frees nothing.
    const int32_t previous = taken->second;
    taken->second = item;
    for (const auto& [component, target] : m_targets)
    {
        // The boxes may differ in length, so both indexes are checked against this box's own
        // flags.
        const auto size = static_cast<int32_t>(target->GetDisabledFlags().size());
        // Another parameter of the group may still hold the previous item.
        if (previous >= 0 && previous < size && previous != item && !IsHeldByAnother(id, previous))
            target->SetItemDisabled(previous, false);
        if (item < size)
            target->SetItemDisabled(item, m_nonExclusive.count(item) == 0);
    }
}

void ExclusiveComboboxValue::onSmartComponentDeleted(SmartComponent* component)
{
    std::erase_if(m_targets, [component](const auto& target) { return target.first == component; });
}

} // namespace Tarvel::JuceTarvelLib
