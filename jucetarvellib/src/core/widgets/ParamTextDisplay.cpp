/*
 * Turns one parameter's value into text and redraws it. Construction, the end of child loading and
 * both setters all refresh through UpdateViewFromModel, which reads the first bound entry whatever
 * id it is given. Pan text comes before a text parameter's own text, and that before the value
 * text with its optional unit.
 */
#include "core/widgets/ParamTextDisplay.h"

#include <cmath>

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

ParamTextDisplay::ParamTextDisplay(const std::string& name, IParameterControllerGenerator* generator, int32_t paramId)
    : SmartComponent(name)
    , IViewControlled(generator, paramId, this)
{
    UpdateViewFromModel(paramId);
}

void ParamTextDisplay::UpdateViewFromModel(int32_t)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (GetParamCount() == 0 || GetEntries()[0].controller == nullptr)
        return;
    const IParameterController& controller = *GetEntries()[0].controller;
    std::string text;
    // A parameter that holds text has room for it.
    if (mPanDisplay)
        text = PanText(controller.GetNormalizedValue());
    else if (controller.GetMaxTextLength() > 0)
        text = std::string(controller.GetTextValue());
    else
    {
        controller.GetValueText(text);
        const std::string unit = controller.GetUnit();
        // "440" with unit "Hz" becomes "440 Hz", while "3.0 dB" already ends in "dB" and stays.
        const bool carriesUnit =
            text.size() > unit.size() && text.compare(text.size() - unit.size(), unit.size(), unit) == 0;
        if (mValueUnitDisplay && !unit.empty() && controller.GetNumValues() == 0 && !carriesUnit)
            text += " " + unit;
    }
    SetDrawableText(text);
    repaint();
}

void ParamTextDisplay::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    UpdateViewFromModel(CurrentParamId());
}

void ParamTextDisplay::SetValueUnitDisplay(bool on)
{
    mValueUnitDisplay = on;
    UpdateViewFromModel(CurrentParamId());
}

void ParamTextDisplay::SetPanDisplay(bool on)
{
    mPanDisplay = on;
    UpdateViewFromModel(CurrentParamId());
}

std::string ParamTextDisplay::PanText(float v)
{
    // Percent of the way from the centre to the side; what rounds to 0 is the centre.
    const float side = (v - 0.5f) * 200.0f;
    // 0.35 gives "L 30"; 1.2 would be 140 and is capped to "R 100".
    const long percent = std::lround(std::fmin(std::fabs(side), 100.0f));
    // fmin ignores a NaN and returns 100, so without the isnan test NaN would read "R 100".
    if (percent == 0 || std::isnan(v))
        return "C";
    return std::string(side < 0.0f ? "L " : "R ") + std::to_string(percent);
}

} // namespace Tarvel::JuceTarvelLib
