/*
 * Rebuilds the shown text from entry 0 of the bound parameters on construction, on a model change,
 * once the children have loaded and when the unit switch is set, all through UpdateViewFromModel,
 * whose id argument is ignored.
 */
#include "widgets/ParamTextDisplay.h"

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
    if (controller.GetMaxTextLength() > 0)
        text = std::string(controller.GetTextValue());
    else
    {
        controller.GetValueText(text);
        const std::string unit = controller.GetUnit();
        // The text must be longer than the unit, so a bare "dB" does not count as carrying it,
        // while "-6.0 dB" does.
        const bool carriesUnit =
            text.size() > unit.size() && text.compare(text.size() - unit.size(), unit.size(), unit) == 0;
        // Only a parameter that reports zero values takes a unit; the text "50" with the unit "%"
        // becomes "50 %".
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

} // namespace Tarvel::JuceTarvelLib
