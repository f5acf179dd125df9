// The double knob or fader.
#include "core/widgets/knobs/DoubleSlider.h"

#include "CException.h"
#include "CLog.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

// Shared by the log entry in SelectParam and the exception in Create.
constexpr const char* kOffsetOnContinuous =
    "The slider attribute discrete-value-offset can be used only for discrete parameters.";

} // namespace

DoubleSlider::DoubleSlider(const std::string& name, const SliderAttributes& attributes,
                           DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<int32_t>& paramIds)
    : Slider(name, attributes, generator, paramIds)
{
    // Only the current entry is written from now on.
    SelectParam(0);
}

// Makes one entry current and adapts the value count to it. An index out of range, or an entry
// without a controller, leaves the selection as it was, so a slider with a single parameter keeps
// using it on a right or shift press.
void DoubleSlider::SelectParam(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= GetParamCount() ||
        GetEntries()[static_cast<size_t>(index)].controller == nullptr)
        return;
    SwitchParam(index);
    // Fetched after the switch, so that the discrete test and the count belong to the new entry.
    IParameterController& controller = Controller();
    if (controller.IsDiscrete())
    {
        SetValueCount(controller.GetNumValues());
        return;
    }
    if (GetDiscreteValueOffset() != 0)
        TLOG("gui", CLog::Error, getName() << ": " << kOffsetOnContinuous);
    // Clears the count that a discrete entry selected earlier may have left.
    SetValueCount(0);
}

void DoubleSlider::SelectForPress(const juce::MouseEvent& e)
{
    if (!HasController())
        return;
    if (e.mods.isRightButtonDown())
    {
        // The order differs between the two branches: the right button is announced to the entry
        // being left, shift to the entry just selected. With both held, the first parameter is
        // notified, then the second.
        Controller().NotifyGestureButton(true, false);
        SelectParam(1);
    }
    if (e.mods.isShiftDown())
    {
        SelectParam(1);
        Controller().NotifyGestureButton(e.mods.isRightButtonDown(), false);
    }
}

void DoubleSlider::mouseDown(const juce::MouseEvent& e)
{
    SelectForPress(e);
    Slider::mouseDown(e);
}

void DoubleSlider::mouseUp(const juce::MouseEvent& e)
{
    SelectForPress(e);
    Slider::mouseUp(e);
    // Comes after the base handler, so that the release is completed on the parameter that was
    // dragged; the next press then starts from the main one.
    SelectParam(0);
}

float DoubleSlider::GetSensitivity(const juce::MouseEvent& e)
{
    if (e.mods.isCtrlDown())
    {
        bool matched = false;
        const float special = SpecialSensitivity(e, matched);
        // A matched special case returns before the fine mode is switched off below; Ctrl without
        // a match gets the normal 250.
        if (matched)
            return special;
    }
    // Not fine mode: a right-button drag moves the second parameter at the normal speed.
    SetFineMode(false);
    return 250.0f;
}

void DoubleSlider::mouseDoubleClick(const juce::MouseEvent&)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!isEnabled())
        return;
    // Resets all the parameters, not just the current one, which outside a press is the first.
    ResetAllParams(true);
}

std::unique_ptr<DoubleSlider> DoubleSlider::Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                   DeclarativeUI::SShared& context,
                                                   BasicMidiAssignmentManager* midiManager)
{
    const DeclarativeUI::ParametersAttributes params =
        DeclarativeUI::GetParametersAttributes(node, title, context, "param");
    const SliderAttributes a = ReadSliderAttributes(node, context);
    // The main parameter, then the ones of the "multiple_params" children.
    std::vector<int32_t> ids;
    // Keeps the list from being empty: with neither a name nor children, paramId is still added. A
    // named main id 5 with child 12 gives {5, 12}; children 12 and 13 without a name give {12,
    // 13}, and 12 becomes the main one.
    if (!params.paramName.empty() || params.paramIds.empty())
        ids.push_back(params.paramId);
    ids.insert(ids.end(), params.paramIds.begin(), params.paramIds.end());
    auto slider = std::make_unique<DoubleSlider>(title, a, context.parameterControllerGenerator, ids);
    // Either parameter may become the current one at a press: both are checked here, where the
    // error can still stop the description.
    if (a.discreteValueOffset != 0)
        for (const auto& entry : slider->GetEntries())
            if (entry.controller != nullptr && !entry.controller->IsDiscrete())
                THROW_TARVEL_EXCEPTION(kOffsetOnContinuous);
    LoadSliderImage(*slider, a, title, "double slider");
    // Needs the image loaded just above, as the size is taken from it.
    slider->AutoSizeFromImage("image");
    BindCreated(*slider, node, title, context, params, midiManager);
    return slider;
}

} // namespace Tarvel::JuceTarvelLib
