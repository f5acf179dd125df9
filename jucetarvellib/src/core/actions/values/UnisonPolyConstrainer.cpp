/*
 * Limits the number of poly voices so that voices multiplied by unison stay within the largest
 * poly value. The parameters are known by position: 0 poly mode, 1 unison voices, 2 poly voices, 3
 * unison switch. UpdateViewFromModel turns a change of one of them into member state and then
 * calls ApplyLimit, which lowers the poly parameter if needed and signals which list items to
 * disable. The value held before a cut is saved and written back when unison goes off. While a
 * preset loads, neither step writes or signals.
 */
#include "core/actions/values/UnisonPolyConstrainer.h"

#include <algorithm>
#include <charconv>

#include <boost/signals2/signal.hpp>

#include "CException.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/presets/manager/IPresetManager.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// The leading decimal digits of the text; 0 without any.
int32_t UnisonPolyConstrainerLeadingDecimal(std::string_view text)
{
    int32_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}
} // namespace

struct UnisonPolyConstrainer::OwnSignal
{
    boost::signals2::signal<void(int, int)> signal;
};

UnisonPolyConstrainer* UnisonPolyConstrainer::Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                     SShared& context)
{
    ParametersAttributes attributes = GetParametersAttributes(node, title, context, "param");
    std::vector<int32_t> ids = std::move(attributes.paramIds);
    // A node that yields a single id instead of a list is brought to the same form, so the
    // constructor's count check covers both.
    if (ids.empty() && attributes.paramId != -1)
        ids.push_back(attributes.paramId);
    // Held by a unique_ptr until the end, so an exception while the remaining attributes are read
    // still frees the action.
    auto action = std::make_unique<UnisonPolyConstrainer>(title, context.parameterControllerGenerator, ids);
    action->m_invertPolyMode =
        GetBoolAttributeOrDefault("invert-poly-mode", &node, nullptr, false, context.doubleConstants);
    if (const rapidxml::xml_attribute<>* list = FindAttribute(node, "poly-voices"))
    {
        std::vector<int32_t> values;
        std::string_view text = ValueOf(*list);
        // Each piece between commas gives one value, and the last piece ends the loop. A piece
        // that does not start with a number, for example one with a leading space, becomes 0, as
        // does an empty one.
        for (size_t begin = 0;;)
        {
            const size_t comma = std::min(text.find(',', begin), text.size());
            values.push_back(UnisonPolyConstrainerLeadingDecimal(text.substr(begin, comma - begin)));
            if (comma == text.size())
                break;
            begin = comma + 1;
        }
        action->SetPolyVoiceValues(std::move(values));
    }
    return action.release();
}

UnisonPolyConstrainer::UnisonPolyConstrainer(const std::string& title, IParameterControllerGenerator* generator,
                                             const std::vector<int32_t>& parameterIds)
    : ISmartComponentListener(title)
    , IViewControlled(generator, parameterIds, nullptr)
    , m_parameterIds(parameterIds)
    , m_disableItem(std::make_unique<OwnSignal>())
{
    JUCE_ASSERT_MESSAGE_THREAD
    RegisterSignal("DisableItem", &m_disableItem->signal);
    // Fewer parameters would leave the roles below without an id.
    if (m_parameterIds.size() < 4)
        THROW_TARVEL_EXCEPTION("[UnisonPolyConstrainer] Poly mode, unison voices, poly voices and unison parameters "
                               "must be defined.");
    IParameterController& unison = GetParameterControllerAt(1);
    if (!unison.IsDiscrete())
        THROW_TARVEL_EXCEPTION("[UnisonPolyConstrainer] Unison voices parameter must be discrete.");
    // One name per discrete value is required because the parameter's value index is later used
    // directly as an index into m_unisonValues, which is filled from these names.
    const std::vector<std::string>& items = unison.GetValueNames();
    if (static_cast<int32_t>(items.size()) != unison.GetNumValues())
        THROW_TARVEL_EXCEPTION("[UnisonPolyConstrainer] Unison voices list must have as many elements as unison "
                               "voices parameters discrete values.");
    for (const std::string& item : items)
    {
        // The whole name must be a number: "4" passes, while "4x" and an empty name throw.
        int32_t value = 0;
        const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), value);
        if (error != std::errc() || end != item.data() + item.size() || item.empty())
            THROW_TARVEL_EXCEPTION("[UnisonPolyConstrainer] Error converting unison voices parameter list to number, "
                                   "ensure strings can be cast to integers.");
        // The unison value divides the largest poly-voice value.
        if (value <= 0)
            THROW_TARVEL_EXCEPTION("[UnisonPolyConstrainer] Unison voices must be above 0: " + item);
        m_unisonValues.push_back(value);
    }
}

UnisonPolyConstrainer::~UnisonPolyConstrainer()
{
    m_disableItem.reset();
}

// ApplyLimit takes the last element as the largest and compares neighbours, so the values must be
// ascending. An empty list is ignored because the lookups need at least one element. Positions
// refer to the sorted order: "8,4,16" makes index 0 mean 4.
void UnisonPolyConstrainer::SetPolyVoiceValues(std::vector<int32_t> values)
{
    if (values.empty())
        return;
    std::sort(values.begin(), values.end());
    m_polyVoiceValues = std::move(values);
}

bool UnisonPolyConstrainer::IsLoadingPreset() const
{
    // Without a generator or a preset manager, no preset counts as loading.
    const IPresetManager* presets = GetGenerator() != nullptr ? GetGenerator()->GetPresetManager() : nullptr;
    return presets != nullptr && presets->IsLoadingPreset();
}

void UnisonPolyConstrainer::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto clampIndex = [](int32_t index, size_t size) {
        // With three values, index 5 becomes 2 and index -1 becomes 0. The size must be at least
        // 1, or the upper bound would fall below the lower one.
        return static_cast<size_t>(std::clamp(index, 0, static_cast<int32_t>(size) - 1));
    };
    if (id == m_parameterIds[0])
    {
        const float value = GetParameterControllerAt(0).GetNormalizedValue();
        // For a switch that is 0 or 1, poly mode is on at 1, or at 0 when inverted.
        m_polyModeOn = m_invertPolyMode ? value < 0.5f : value > 0.0f;
        ApplyLimit(false);
    }
    else if (id == m_parameterIds[2])
    {
        const int32_t index = GetParameterControllerAt(2).GetValueIndex();
        // A newly reported poly value replaces the saved one too, so an older choice is not
        // restored over it. ApplyLimit may then cut it.
        m_polyVoices = m_savedPolyVoices = m_polyVoiceValues[clampIndex(index, m_polyVoiceValues.size())];
        m_polyNeverSet = false;
        ApplyLimit(false);
    }
    else if (id == m_parameterIds[1] || id == m_parameterIds[3])
    {
        const bool loading = IsLoadingPreset();
        if (id == m_parameterIds[1])
        {
            // A unison count of 1 means unison is off. The switch parameter sets the same flag
            // without touching the count, so whichever of the two changed last decides.
            if (!m_unisonValues.empty())
                m_unisonVoices =
                    m_unisonValues[clampIndex(GetParameterControllerAt(1).GetValueIndex(), m_unisonValues.size())];
            m_unisonOn = m_unisonVoices != 1;
        }
        else
            m_unisonOn = GetParameterControllerAt(3).GetNormalizedValue() > 0.5f;
        // Restores the saved poly value once unison is off, but only if the poly parameter has
        // reported a value before and a cut actually changed it. With values 4, 8, 16, a poly
        // value cut from 16 to 4 goes back to position 2.
        if (!m_unisonOn && !loading && !m_polyNeverSet && m_savedPolyVoices != m_polyVoices)
        {
            m_polyVoices = m_savedPolyVoices;
            WritePolyVoices(PositionOf(m_savedPolyVoices));
        }
        // A unison change is applied even with poly mode off. During a preset load this passes
        // false, and ApplyLimit returns at once.
        ApplyLimit(!loading);
    }
    else
        ApplyLimit(false);
}

void UnisonPolyConstrainer::ApplyLimit(bool forced)
{
    if (!forced && (!m_polyModeOn || IsLoadingPreset()))
        return;
    // The division rounds down: with values 4, 8, 16 and 3 unison voices, 16 / 3 gives 5. That
    // lies between 4 and 8, so the limit becomes 4 at index 0. The divisor cannot be 0 when it
    // comes from m_unisonValues, as the constructor rejects such entries.
    const int32_t maxPoly = m_polyVoiceValues.back() / m_unisonVoices;
    const auto count = static_cast<int32_t>(m_polyVoiceValues.size());
    // The last index stands when the loop finds no interval, as with one unison voice, where
    // maxPoly equals the largest value and nothing is disabled.
    int32_t limitIndex = count - 1;
    int32_t limitValue = maxPoly;
    for (int32_t j = 0; j + 1 < count; ++j)
    {
        if (m_polyVoiceValues[static_cast<size_t>(j)] <= maxPoly &&
            maxPoly < m_polyVoiceValues[static_cast<size_t>(j) + 1])
        {
            limitIndex = j;
            limitValue = m_polyVoiceValues[static_cast<size_t>(j)];
            break;
        }
    }
    if (m_unisonOn && m_polyVoices > limitValue)
    {
        // The saved value must be taken before m_polyVoices is overwritten, or nothing would be
        // left to restore when unison goes off.
        m_savedPolyVoices = m_polyVoices;
        m_polyVoices = limitValue;
        WritePolyVoices(limitIndex);
    }
    // Every item is signalled each time, 1 to disable and 0 to enable, so items disabled under an
    // earlier limit come back when it rises.
    for (int32_t j = 0; j < count; ++j)
        m_disableItem->signal(j, m_unisonOn && j > limitIndex ? 1 : 0);
}

void UnisonPolyConstrainer::WritePolyVoices(int32_t position)
{
    const auto count = static_cast<int32_t>(m_polyVoiceValues.size());
    // Spreads the positions evenly over 0 to 1: with three values, position 1 becomes 0.5. A
    // single value maps to 0, which avoids dividing by zero.
    const float value = count > 1 ? static_cast<float>(position) / static_cast<float>(count - 1) : 0.0f;
    SetParamValue(m_parameterIds[2], value, false);
}

int32_t UnisonPolyConstrainer::PositionOf(int32_t value) const
{
    // A value that is not in the list falls back to the last position, the largest value.
    const auto found = std::find(m_polyVoiceValues.begin(), m_polyVoiceValues.end(), value);
    return found != m_polyVoiceValues.end() ? static_cast<int32_t>(found - m_polyVoiceValues.begin())
                                            : static_cast<int32_t>(m_polyVoiceValues.size()) - 1;
}

} // namespace Tarvel::JuceTarvelLib
