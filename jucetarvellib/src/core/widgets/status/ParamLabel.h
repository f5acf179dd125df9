#pragma once

// A parameter's value shown as a whole number in [minValue, maxValue] followed by a unit.
//
// Thread: the message thread only.

#include <string>
#include <string_view>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

struct ParamLabelAttributes
{
    std::string unit;
    int minValue = 0;
    int maxValue = 0;
};

class ParamLabel : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    ParamLabel(const std::string& name, const ParamLabelAttributes& attributes,
               DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId);

    void UpdateViewFromModel(int32_t id) override;

    // The shown text for a normalised value.
    std::string TextFor(float normalized) const;
    // The leading whole number of a text: blanks, an optional sign, digits; 0 without digits.
    static int LeadingInt(std::string_view text);

private:
    void ShowValue();

    int32_t paramId;
    std::string unit;
    int minValue;
    int maxValue;
};

} // namespace Tarvel::JuceTarvelLib
