// The parameter-bound button and its reset fade.
#include "core/widgets/buttons/ButtonControlled.h"

#include <algorithm>
#include <cmath>

#include "CException.h"
#include "CLog.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/BuilderText.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/binding/MidiAssignable.h"
#include "core/widgets/ParamTooltipManager.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

// Keeps a toggle button and a bound parameter in step, in both directions. User toggles go through
// SetToggleState, which changes the button and then writes the parameter; parameter changes arrive
// in UpdateViewFromModel, which changes just the button, so no write goes back. With a reset time,
// a change to off is shown as a fade driven by ButtonTimerReset before the state drops. Create
// reads the description and wires up the controller, MIDI assignment and tooltip.
constexpr const char* kAttributesSource = "Tarvel::JuceTarvelLib::ButtonControlled::SetButtonControlledAttributes";

// Steps of 10 ms over the reset time, rounded up.
int32_t FadeSteps(int32_t resetMs)
{
    // Integer arithmetic: 95 ms gives 104 / 10 = 10 steps, 1 ms gives 1 and 0 ms gives 0.
    return (resetMs + 9) / 10;
}

// The index of a normalised value among n values, within [0, n - 1] (0 without values).
int32_t IndexOf(float value, int32_t n)
{
    // Also keeps the clamp below valid, whose upper bound would otherwise lie under its lower one.
    if (n <= 0)
        return 0;
    // With 4 values, 0.5 gives index 2, while 1.0 gives 4 and is clamped to the last index, 3.
    return std::clamp(static_cast<int32_t>(static_cast<float>(n) * value), 0, n - 1);
}

} // namespace

// One step of the fade. The timer is stopped on entry and started again just while steps remain,
// so the last step ends it.
void ButtonTimerReset::timerCallback()
{
    if (m_button == nullptr)
        return;
    stopTimer();
    const int32_t total = FadeSteps(resetMs);
    // The level to reach after this step. For 100 ms and a start level of 1, the ten steps give
    // 0.9, 0.8 and so on down to 0. The test on total avoids a division by zero.
    const float level = total > 0 ? static_cast<float>(stepsLeft - 1) * startLevel / static_cast<float>(total) : 0.0f;
    m_button->setAlpha(level);
    if (stepsLeft > 1)
    {
        const int32_t before = stepsLeft--;
        startTimer(std::min(resetMs - 10 * before, 10));
    }
    if (level < 0.5f)
    {
        // The qualified call changes the button without writing the parameter, which is where this
        // change came from. The opacity is then restored, or the button would stay invisible after
        // its fade.
        m_button->Button::SetToggleState(false);
        m_button->setAlpha(1.0f);
    }
}

ButtonControlled::ButtonControlled(const std::string& name, bool toggleable,
                                   DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId)
    : Button(name, toggleable)
    , IViewControlled(generator, paramId, this)
{
}

ButtonControlled::ButtonControlled(const std::string& name, bool toggleable,
                                   DeclarativeUI::IParameterControllerGenerator* generator,
                                   const std::vector<int32_t>& paramIds)
    : Button(name, toggleable)
    , IViewControlled(generator, paramIds, this)
{
}

// The reset timer stops as it is destroyed.
ButtonControlled::~ButtonControlled() = default;

// Creates the timer on first use. UpdateViewFromModel looks at m_resetTimer directly instead, so
// that buttons without a reset time never get one.
ButtonTimerReset& ButtonControlled::GetResetTimer()
{
    if (m_resetTimer == nullptr)
        m_resetTimer = std::make_unique<ButtonTimerReset>(this);
    return *m_resetTimer;
}

// Gives nullopt without a controller or for a value that is not finite. The finite check must come
// before the clamp, because NaN compares false with both bounds and would pass through it.
std::optional<float> ButtonControlled::ReadParameterValue()
{
    if (!HasController())
        return std::nullopt;
    const float value = GetParameterController(CurrentParamId()).GetNormalizedValue();
    if (!std::isfinite(value))
    {
        TLOG("gui", CLog::Error, "Button " << getName() << ": its parameter's value is not a number");
        return std::nullopt;
    }
    return std::clamp(value, 0.0f, 1.0f);
}

void ButtonControlled::SetToggleState(bool on)
{
    Button::SetToggleState(on);
    WriteStateToParameter();
}

// Does nothing if the parameter can't be read or already has the target value, so repeated calls
// start no gesture and send no signal.
void ButtonControlled::WriteStateToParameter()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const bool on = GetToggleState();
    // Inversion applies to the parameter and not to the signal: with on 1, off 0 and invert set,
    // switching on writes 0 but signals 1.
    const float stateValue = on ? onValue : offValue;
    const float target = on != invert ? onValue : offValue;
    const std::optional<float> current = ReadParameterValue();
    if (!current || *current == target)
        return;
    // A midi-only button leaves the parameter alone and just signals. Otherwise the write is
    // enclosed in a gesture, so that the host sees it as one user edit.
    if (!midiOnly)
    {
        IParameterController& controller = GetParameterController(CurrentParamId());
        controller.BeginGesture();
        SetAllParamsValue(target, true);
        controller.EndGesture();
    }
    EmitParameterValueChangedWithParamId(GetParamIdFromIdx(size_t{0}), stateValue);
}

// Brings the button in line with the parameter; an unreadable value leaves it as it is. The state
// changes go through Button::SetToggleState, since this class's own version would write back to
// the parameter.
void ButtonControlled::UpdateViewFromModel(int32_t)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const std::optional<float> value = ReadParameterValue();
    if (!value)
        return;
    const float v = *value;
    IParameterController& controller = GetParameterController(CurrentParamId());
    // For a continuous parameter anything above 0 counts as on. A discrete one is compared by
    // index, so small rounding differences don't matter: among 4 values, 0.5 and 0.6 both give
    // index 2.
    bool match = v > 0.0f;
    if (controller.IsDiscrete())
    {
        const int32_t n = controller.GetNumValues();
        match = IndexOf(onValue, n) == IndexOf(v, n);
    }
    if (match != GetToggleState())
        EmitParameterValueChanged(v);
    const bool shown = match != invert;
    ButtonTimerReset* const timer = m_resetTimer.get();
    if (shown)
    {
        Button::SetToggleState(true);
        if (timer != nullptr)
            timer->stopTimer();
        return;
    }
    if (timer != nullptr)
    {
        timer->stopTimer();
        // Each update towards off restarts the fade from its first step, with the state shown so
        // far as its start level; that state must be read before it changes.
        timer->stepsLeft = FadeSteps(timer->resetMs);
        timer->startLevel = GetToggleState() ? 1.0f : 0.0f;
    }
    // Without a timer there is no reset time.
    if (timer == nullptr || timer->resetMs < 1)
    {
        Button::SetToggleState(false);
        return;
    }
    setAlpha(1.0f);
    timer->startTimer(std::min(timer->resetMs, 10));
}

void ButtonControlled::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    // Remembered for the matching mouseUp, which must ignore the release of a press the controller
    // took.
    m_pressHandledByController = ControllerTakesPress(e);
    if (m_pressHandledByController)
        return;
    // Toggling runs listeners that may delete this button, so the pointer is checked before
    // members are used again.
    juce::Component::SafePointer<ButtonControlled> self(this);
    const bool toggles = GetTriggerOnMouseDown() && ClickQualifies(e);
    if (toggles)
        SetToggleState(!GetToggleState());
    if (self == nullptr)
        return;
    SmartComponent::mouseDown(e);
    // A toggle wrote its state already (see mouseUp).
    if (self != nullptr && GetTriggerOnMouseDown() && !toggles)
        WriteStateToParameter();
}

void ButtonControlled::mouseUp(const juce::MouseEvent& e)
{
    if (!isEnabled() || m_pressHandledByController)
        return;
    juce::Component::SafePointer<ButtonControlled> self(this);
    const bool before = GetToggleState();
    Button::mouseUp(e);
    // A state the release changed was written (or, midi-only, signalled) by SetToggleState
    // already; writing again would signal a midi-only change twice.
    if (self == nullptr || GetToggleState() != before)
        return;
    // The developer tools' Alt-click capture does not exist here, so every release qualifies.
    if (!GetTriggerOnMouseDown() || !IsToggleable())
        WriteStateToParameter();
}

// Refreshes once more, because the values and the reset time may have been read after the last
// update.
void ButtonControlled::UpdateAfterChildrenLoading()
{
    Button::UpdateAfterChildrenLoading();
    UpdateViewFromModel(-1);
}

void ButtonControlled::PaintDrawables(juce::Graphics& g)
{
    Button::PaintDrawables(g);
    // The order of the tests matters: the MIDI assignment is asked for just when a controller
    // exists.
    if (isEnabled() && HasController() && GetMidiAssignable(-1).PaintMidiLearnOverlay(g))
        PaintOverlay(g);
}

// Adds no entries of its own; just the table's name differs from Button's.
const AttributeTable& ButtonControlled::GetAttributeDescriptors() const
{
    static const AttributeTable table(Button::GetAttributeDescriptors(), "buttoncontrolled");
    return table;
}

// Needs the controller when a discrete state value is given, so it must run on a bound button.
// Attributes that are absent leave the current member values in place, as these are passed as
// defaults.
void ButtonControlled::SetButtonControlledAttributes(const rapidxml::xml_node<>& node, const std::string& name,
                                                     DeclarativeUI::SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const auto& numbers = context.doubleConstants;
    const std::string prefix = "buttoncontrolled " + name + ": ";
    invert = GetBoolAttributeOrDefault("invert", &node, style, invert, numbers);
    UpdateViewFromModel(-1);
    if (const XmlAttribute* reset = GetAttribute("automatic-reset-ms", &node, style))
    {
        GetResetTimer().resetMs = DeclarativeUI::StandardStoi(context.ExpandConstants(std::string(ValueOf(*reset))));
        if (context.recordUsedComponents)
            context.usedTags.insert(std::string(NameOf(node)) + "_automatic-reset-ms");
    }
    // Both forms of a state value, "state-on-value" or the index "state-on-discrete-value".
    const auto readValue = [&](const std::string& state, float& value) {
        const std::string plain = "state-" + state + "-value";
        const std::string discrete = "state-" + state + "-discrete-value";
        const bool hasPlain = GetAttribute(plain, &node, style) != nullptr;
        const bool hasDiscrete = GetAttribute(discrete, &node, style) != nullptr;
        if (hasPlain && hasDiscrete)
            throw CException(prefix + plain + " and " + discrete + " are exclusive.", kAttributesSource, __LINE__);
        if (hasPlain)
            value = static_cast<float>(GetDoubleAttribute(plain, &node, style, value, numbers, 3.4028235e38));
        if (!hasDiscrete)
            return;
        // An index makes sense just for a discrete parameter and must lie within its value count;
        // otherwise creation fails with an exception naming the attribute.
        const int32_t index = GetIntAttribute(discrete, &node, style, 0, numbers, 2147483647);
        IParameterController* controller = HasController() ? &GetParameterController(CurrentParamId()) : nullptr;
        if (controller == nullptr || !controller->IsDiscrete())
        {
            const std::string parameter = controller != nullptr ? controller->GetParameterName() : std::string();
            throw CException(prefix + "can't use " + discrete + " with non-discrete parameter" +
                                 (state == "on" ? "." : " ") + parameter,
                             kAttributesSource, __LINE__);
        }
        const int32_t n = controller->GetNumValues();
        if (index < 0 || index >= n)
            throw CException(prefix + "using " + discrete + "=\"" + std::to_string(index) + "\" but param has " +
                                 std::to_string(n) + " discrete values.",
                             kAttributesSource, __LINE__);
        // Spreads the indices evenly over 0 to 1: index 1 of 3 becomes 0.5, which IndexOf maps
        // back to 1. A single value gives 0 instead of dividing by zero.
        value = n > 1 ? static_cast<float>(index) / static_cast<float>(n - 1) : 0.0f;
    };
    readValue("on", onValue);
    readValue("off", offValue);
    midiOnly = GetBoolAttributeOrDefault("midi-only", &node, style, midiOnly, numbers);
}

// The parameter attributes come first because the constructor takes the parameter id, and
// SetButtonControlledAttributes asks for the controller before InitFromXML runs.
std::unique_ptr<ButtonControlled> ButtonControlled::Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                           DeclarativeUI::SShared& context,
                                                           BasicMidiAssignmentManager* midiManager)
{
    const DeclarativeUI::ParametersAttributes params =
        DeclarativeUI::GetParametersAttributes(node, title, context, "param");
    const ToggleAttributes record = GetToggleAttribute(node, context);
    auto button = std::make_unique<ButtonControlled>(title, record.toggleable, context.parameterControllerGenerator,
                                                     params.paramId);
    button->SetToggleAttributes(record);
    button->ReadDecorations(node, context, NameOf(node) == "icon-buttoncontrolled");
    button->SetButtonControlledAttributes(node, title, context);
    button->IViewControlled::InitFromXML(node, title, context, params, false);
    MidiAssignable::Init(*button, midiManager, button.get());
    DeclarativeUI::RegisterParamTooltip(button.get(), *button, context.paramTooltipManager, params);
    return button;
}

} // namespace Tarvel::JuceTarvelLib
