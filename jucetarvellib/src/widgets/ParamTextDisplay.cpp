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
        controller.GetValueText(text);
    SetDrawableText(text);
    repaint();
}

} // namespace Tarvel::JuceTarvelLib
