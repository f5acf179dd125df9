/*
 * Steps a discrete parameter through its values, optionally wrapping at the ends and passing over
 * skipped ones. SetAttributes checks the parameter, makes the button monostable and builds a mask
 * with one entry per value. NextValue converts the current normalised value to an index, moves it
 * by the increment, searches on for an enabled value and converts back. An empty mask means that
 * every value is enabled.
 */
#include "core/widgets/buttons/features/WithParamIncrement.h"

#include <algorithm>
#include <cmath>

#include "CException.h"
#include "CLog.h"
#include "language/description/XMLUtils.h"
#include "math/ArithmeticExpression.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

constexpr const char* kWithParamIncrementSource = "jucetarvellib/src/widgets/buttons/features/WithParamIncrement";

// The C++ remainder takes the sign of the dividend, so -1 % 5 is -1 and needs n added to become 4.
// n must be positive.
int32_t WithParamIncrementPositiveModulo(int64_t a, int32_t n)
{
    const int64_t r = a % n;
    return static_cast<int32_t>(r < 0 ? r + n : r);
}

std::string ValueText(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    return TruncatedDecimalText(value);
}

} // namespace

void WithParamIncrement::SetAttributes(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                                       DeclarativeUI::SShared& context)
{
    IButton& button = GetButton();
    const std::string name = "[WithParamIncrement] " + button.getName().toStdString();
    // Must come first, since the following lines query the parameter.
    if (!button.IsBound() || !button.HasController())
        throw CException(name + " doesn't control any parameter.", kWithParamIncrementSource, __LINE__);
    const int32_t n = button.GetParamNumValues(button.CurrentParamId());
    // Rejecting n <= 0 here also protects the remainder by n taken for the increment.
    if (!button.IsParamDiscrete(button.CurrentParamId()) || n <= 0)
        throw CException(name + " doesn't control a discrete parameter.", kWithParamIncrementSource, __LINE__);
    button.SetMonostable(true);
    const auto& numbers = context.doubleConstants;
    // The remainder keeps the sign: with 5 values, 7 becomes 2 and -7 becomes -2.
    m_increment = GetIntAttribute("increment", &node, style, 1, numbers, 2147483647) % n;
    m_wrap = GetBoolAttributeOrDefault("wrap", &node, style, m_wrap, numbers);
    const std::vector<std::string> skipped = context.GetStringListAttribute("skip-values", &node, style, ",");
    if (skipped.empty())
        return;
    m_enabledValues.resize(static_cast<size_t>(n), 1);
    for (const std::string& entry : skipped)
    {
        // Entries may be expressions over the constants, not just plain numbers.
        const double value = ArithmeticExpression::Evaluate(entry, numbers);
        // A negative or non-finite result has no index (it used to wrap to a huge one).
        if (!std::isfinite(value) || value < 0.0 || value >= static_cast<double>(m_enabledValues.size()))
            throw CException(name + ": invalid skipped value " + ValueText(value) + ". Parameter only has " +
                                 std::to_string(m_enabledValues.size()) + " discrete values.",
                             kWithParamIncrementSource, __LINE__);
        // The cast drops any fraction, so 2.7 marks index 2.
        m_enabledValues[static_cast<size_t>(value)] = 0;
    }
    // At least one enabled value must remain, as the search in NextValue relies on finding one.
    if (std::all_of(m_enabledValues.begin(), m_enabledValues.end(), [](uint8_t v) { return v == 0; }))
        throw CException(name + ": all its values are skipped, wtf bro ?", kWithParamIncrementSource, __LINE__);
}

float WithParamIncrement::NextValue(bool state)
{
    IButton& button = GetButton();
    if (!button.HasController())
        return 0.0f;
    const float v = button.GetParameterController(button.CurrentParamId()).GetNormalizedValue();
    // Only one of the two states of a press steps the parameter, the one equal to the trigger
    // setting. The other returns the present value, so a full press and release moves one step,
    // not two.
    if (state != button.GetTriggerOnMouseDown())
        return v;
    const int32_t n = button.GetParamNumValues(button.CurrentParamId());
    // Converting a non-finite float to an integer is undefined, and the clamp below needs at least
    // one value.
    if (n <= 0 || !std::isfinite(v))
    {
        TLOG("gui", CLog::Error,
             "[WithParamIncrement] " << button.getName() << ": the parameter has no values to step through");
        return v;
    }
    const int32_t last = n - 1;
    // With 5 values, 0.5 gives 2.5 and so index 2; 1.0 gives 5, which the clamp brings back to 4.
    const int32_t current = std::clamp(static_cast<int32_t>(static_cast<float>(n) * v), 0, last);
    // The mask counts only while its size matches the parameter's present number of values;
    // otherwise it is ignored, which also keeps the indexing below in range.
    const bool masked = m_enabledValues.size() == static_cast<size_t>(n);
    int32_t lowest = 0;
    int32_t highest = last;
    if (masked)
    {
        // Finds the outermost enabled values. For the mask 0 1 1 0 0, lowest is 1 and the reverse
        // search stops after 2 entries, so highest is 4 - 2 = 2.
        const auto first = std::find(m_enabledValues.begin(), m_enabledValues.end(), 1);
        const auto end = std::find(m_enabledValues.rbegin(), m_enabledValues.rend(), 1);
        lowest = static_cast<int32_t>(first - m_enabledValues.begin());
        highest = last - static_cast<int32_t>(end - m_enabledValues.rbegin());
    }
    // Without wrapping, the index is held between the outermost enabled values, so a step past the
    // end never lands on a skipped one.
    const auto place = [&](int64_t k) {
        return m_wrap ? WithParamIncrementPositiveModulo(k, n)
                      : static_cast<int32_t>(std::clamp<int64_t>(k, lowest, highest));
    };
    // The sum is made in 64 bits because the descriptor's setter can store any int32_t as
    // increment.
    int32_t k = place(static_cast<int64_t>(current) + m_increment);
    if (masked)
    {
        const int32_t direction = m_increment < 1 ? -1 : 1;
        // Moves on one value at a time in the direction of the increment, at most n times. With 5
        // values, 0 and 4 skipped, wrapping and a step of 1 from index 3: 4 is skipped, 0 is
        // skipped, 1 is taken, and the result is 1 / 4 = 0.25.
        for (int32_t tried = 0; tried < n && m_enabledValues[static_cast<size_t>(k)] == 0; ++tried)
        {
            const int32_t next = place(static_cast<int64_t>(k) + direction);
            if (next == k)
                break;
            k = next;
        }
    }
    // Divides by n - 1 so that the last index gives exactly 1.0; a parameter with a single value
    // would divide by zero and gets 0.
    return last > 0 ? static_cast<float>(k) / static_cast<float>(last) : 0.0f;
}

void WithParamIncrement::AddAttributeDescriptors(AttributeTable& table)
{
    // The default of 1 matches the fallback in SetAttributes. The setter stores the number as
    // given, without the remainder taken there.
    table.Add("increment", {AttributeType::Int,
                            AttributeValue(int32_t{1}),
                            [](const AttributesHolder& h) {
                                return AttributeValue(AttributeTable::Cast<IncrementIButton>(h).m_increment);
                            },
                            [](AttributesHolder& h, const AttributeValue& v) {
                                AttributeTable::Cast<IncrementIButton>(h).m_increment = v.ToIntChecked();
                            },
                            {},
                            AttributeFlagNone});
    table.Add("wrap", {AttributeType::Bool,
                       AttributeValue(true),
                       [](const AttributesHolder& h) {
                           return AttributeValue(AttributeTable::Cast<IncrementIButton>(h).m_wrap);
                       },
                       [](AttributesHolder& h, const AttributeValue& v) {
                           AttributeTable::Cast<IncrementIButton>(h).m_wrap = v.ToBoolChecked();
                       },
                       {},
                       AttributeFlagNone});
}

} // namespace Tarvel::JuceTarvelLib
