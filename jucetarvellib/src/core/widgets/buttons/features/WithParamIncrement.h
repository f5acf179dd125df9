#pragma once

// Each press steps a discrete parameter by a fixed increment, skipping listed values, with or
// without wrap-around. The button is momentary and its state never follows the parameter.

#include <cstdint>
#include <vector>

#include "core/widgets/buttons/ButtonComposer.h"

namespace Tarvel::JuceTarvelLib
{

// Threads: message thread, as the button it is part of.
class WithParamIncrement : public ButtonFeature
{
public:
    // Fails without a bound discrete parameter, for a skipped index that is negative, not a
    // number or beyond the values, and when every value is skipped.
    void SetAttributes(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                       DeclarativeUI::SShared& context);
    // The value a state writes: the parameter's own for the half of the click that does not
    // step, else the next usable value.
    float NextValue(bool state);
    static void AddAttributeDescriptors(AttributeTable& table);

    int32_t GetIncrement() const { return m_increment; }
    bool GetWrap() const { return m_wrap; }
    const std::vector<uint8_t>& GetEnabledValues() const { return m_enabledValues; }

private:
    int32_t m_increment = 1;
    bool m_wrap = true;
    std::vector<uint8_t> m_enabledValues;
};

using IncrementIButton = ButtonComposer<IncrementButton, WithParamIncrement>;

} // namespace Tarvel::JuceTarvelLib
