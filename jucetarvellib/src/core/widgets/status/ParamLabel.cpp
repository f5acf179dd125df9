/*
 * Turns the bound parameter's normalised value into text, once at construction and again on each
 * model update. ShowValue does both through TextFor, so unit and range must be set before it runs.
 */
#include "core/widgets/status/ParamLabel.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace Tarvel::JuceTarvelLib
{

ParamLabel::ParamLabel(const std::string& name, const ParamLabelAttributes& attributes,
                       DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId_)
    : SmartComponent(name)
    , IViewControlled(generator, paramId_, this)
    , paramId(paramId_)
    , unit(attributes.unit)
    , minValue(attributes.minValue)
    , maxValue(attributes.maxValue)
{
    ShowValue();
}

int ParamLabel::LeadingInt(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int64_t n = 0;
    // The cap is one above INT_MAX so that "-2147483648" still reaches INT_MIN after negation; the
    // positive case is clamped back below.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        n = std::min<int64_t>(n * 10 + (text[i] - '0'), int64_t{INT_MAX} + 1); // saturates instead of wrapping
    n = negative ? -n : n;
    return static_cast<int>(std::clamp<int64_t>(n, INT_MIN, INT_MAX));
}

std::string ParamLabel::TextFor(float normalized) const
{
    // Subtracting in 64 bits keeps a range such as INT_MIN to INT_MAX from overflowing.
    const double span = static_cast<double>(static_cast<int64_t>(maxValue) - minValue);
    const double shown = static_cast<double>(static_cast<float>(span) * normalized + static_cast<float>(minValue));
    // The cast truncates towards zero: 0.99 over 0 to 10 shows 9. NaN is replaced first because
    // clamping would let it through to an undefined conversion.
    const int n = std::isnan(shown) ? 0 : static_cast<int>(std::clamp(shown, double{INT_MIN}, double{INT_MAX}));
    return std::to_string(n) + " " + unit;
}

void ParamLabel::ShowValue()
{
    SetDrawableText(TextFor(GetParameterController(paramId).GetNormalizedValue()));
    repaint();
}

void ParamLabel::UpdateViewFromModel(int32_t)
{
    JUCE_ASSERT_MESSAGE_THREAD
    ShowValue();
}

} // namespace Tarvel::JuceTarvelLib
