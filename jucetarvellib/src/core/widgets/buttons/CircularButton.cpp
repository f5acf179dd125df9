// The circular button: stepping a discrete parameter.
#include "core/widgets/buttons/CircularButton.h"

#include <algorithm>
#include <cmath>

#include "CException.h"
#include "CLog.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/BuilderText.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/binding/MidiAssignable.h"
#include "BasicTools.h"
#include "core/widgets/ParamTooltipManager.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

// The remainder of a by n in [0, n - 1], for any sign of a (n > 0).
int32_t PositiveModulo(int64_t a, int32_t n)
{
    // The C++ remainder takes the sign of a: -1 % 5 is -1, and adding n gives 4, the last index.
    const int64_t r = a % n;
    return static_cast<int32_t>(r < 0 ? r + n : r);
}

} // namespace

CircularButton::CircularButton(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                               int32_t paramId, int32_t step, bool wrap, std::unordered_set<int32_t> skipped)
    : Button(name, false)
    , IViewControlled(generator, paramId, this)
    , m_step(step)
    , m_wrap(wrap)
    , m_skipped(std::move(skipped))
{
    const int32_t n = HasController() ? GetParameterController(CurrentParamId()).GetNumValues() : 0;
    // At least one value has to stay free: a parameter with 4 values accepts up to 3 skipped ones.
    if (static_cast<int64_t>(m_skipped.size()) > static_cast<int64_t>(n) - 1)
        throw CException("[CircularButton] You should not skip as many values as the number of discrete values of the "
                         "parameter controlled",
                         "Tarvel::JuceTarvelLib::CircularButton::CircularButton", __LINE__);
}

// Jumps by the whole step first, then looks for a free value from there. Needs n > 0, which Step
// checks. With n = 5, a step of 2 from index 3 gives 0 when wrapping and 4 when stopping at the
// end.
int32_t CircularButton::NextIndex(int32_t current, int32_t n) const
{
    const auto place = [&](int64_t candidate) {
        return m_wrap ? PositiveModulo(candidate, n) : static_cast<int32_t>(std::clamp<int64_t>(candidate, 0, n - 1));
    };
    // Added in 64 bits, because a step may be as large as 2147483647 and the sum would overflow 32
    // bits.
    int32_t next = place(static_cast<int64_t>(current) + m_step);
    // Past a skipped value the search moves by one, not by the step, so it doesn't jump over a
    // free neighbour: from 0 with step 2 and 2 skipped, the result is 3.
    const int32_t direction = m_step >= 1 ? 1 : -1;
    // At most n candidates: with every value skipped the search ends on the current value.
    for (int32_t tried = 1; m_skipped.count(next) != 0; ++tried)
    {
        if (tried >= n)
            return current;
        const int32_t candidate = place(static_cast<int64_t>(next) + direction);
        if (candidate == next)
            break;
        next = candidate;
    }
    return next;
}

void CircularButton::Step()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!HasController())
        return;
    IParameterController& controller = GetParameterController(CurrentParamId());
    const int32_t n = controller.GetNumValues();
    if (n <= 0)
    {
        TLOG("param", CLog::Error, "Parameter is not discrete for circular button");
        return;
    }
    const float raw = controller.GetNormalizedValue();
    // Has to come before the clamp and the cast: a NaN passes through std::clamp, and converting
    // it to an integer is undefined.
    if (!std::isfinite(raw))
    {
        TLOG("param", CLog::Error, "Circular button " << getName() << ": its parameter's value is not a number");
        return;
    }
    const float v = std::clamp(raw, 0.0f, 1.0f);
    // Divides [0, 1] into n equal parts. With n = 5, 0.5 gives index 2; 1.0 gives 5, which the
    // clamp brings back to 4.
    const int32_t current = std::clamp(static_cast<int32_t>(static_cast<float>(n) * v), 0, n - 1);
    const int32_t next = NextIndex(current, n);
    if (next == current && m_skipped.count(next) != 0)
    {
        // No free value: the parameter keeps its value.
        TLOG("param", CLog::Warning, "Circular button " << getName() << ": every value is skipped");
        return;
    }
    // Spreads the indices evenly from 0 to 1: index 3 of 5 becomes 0.75, and the next click reads
    // it back as 5 * 0.75 = 3.75, index 3 again. A single value would divide by zero, hence the 0.
    const float value = n > 1 ? static_cast<float>(next) / static_cast<float>(n - 1) : 0.0f;
    // The gesture encloses the write, so that it counts as one user edit. All bound parameters get
    // the value, but the signal sent afterwards carries the id of the first one only.
    controller.BeginGesture();
    SetAllParamsValue(value, true);
    controller.EndGesture();
    EmitParameterValueChangedWithParamId(GetParamIdFromIdx(size_t{0}), value);
}

void CircularButton::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    // Kept until the release, so that mouseUp also ignores a press the controller has taken.
    m_pressHandledByController = ControllerTakesPress(e);
    if (m_pressHandledByController)
        return;
    // Shows the button pressed; mouseUp shows it off again. GetTriggerOnMouseDown decides which of
    // the two handlers steps, so one click doesn't step twice. Both go on to SmartComponent
    // directly, leaving out Button's own mouse handling.
    Button::SetToggleState(true);
    if (GetTriggerOnMouseDown())
        Step();
    SmartComponent::mouseDown(e);
}

void CircularButton::mouseUp(const juce::MouseEvent& e)
{
    if (!isEnabled() || m_pressHandledByController)
        return;
    Button::SetToggleState(false);
    if (!GetTriggerOnMouseDown())
        Step();
    SmartComponent::mouseUp(e);
}

void CircularButton::PaintDrawables(juce::Graphics& g)
{
    Button::PaintDrawables(g);
    // Comes after the drawables so that the overlay lies on top of them.
    if (HasController() && GetMidiAssignable(-1).PaintMidiLearnOverlay(g))
        PaintOverlay(g);
}

bool CircularButton::RegisterSlotImpl(const std::string& name)
{
    if (name == "SetValueSkipped")
    {
        // A second argument of 1 adds the value to the skipped ones and any other number frees it.
        // The constructor's limit is not applied here, so all values can end up skipped; a
        // wrapping button then finds no free index and Step leaves the parameter as it is.
        RegisterSlot<void(int, int)>(name, std::function<void(int, int)>([this](int value, int skipped) {
                                         if (skipped == 1)
                                             m_skipped.insert(value);
                                         else
                                             m_skipped.erase(value);
                                     }));
        return true;
    }
    return Button::RegisterSlotImpl(name);
}

// The constructor may throw when too many values are skipped, in which case no button is returned.
std::unique_ptr<CircularButton> CircularButton::Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                       DeclarativeUI::SShared& context,
                                                       BasicMidiAssignmentManager* midiManager)
{
    const DeclarativeUI::ParametersAttributes params =
        DeclarativeUI::GetParametersAttributes(node, title, context, "param");
    const ToggleAttributes record = GetToggleAttribute(node, context);
    const XmlNode* style = context.GetNodeStyle(&node);
    const int32_t step = GetIntAttribute("step", &node, style, 1, context.doubleConstants, 2147483647);
    const bool wrap = GetBoolAttributeOrDefault("wrap", &node, style, true, context.doubleConstants);
    std::unordered_set<int32_t> skipped;
    if (const XmlAttribute* values = GetAttribute("values-skipped", &node, style))
    {
        std::vector<std::string> pieces;
        // Constants are expanded before the split, so one constant may stand for a whole list such
        // as "1,3".
        SplitString(context.ExpandConstants(std::string(ValueOf(*values))), pieces, std::string(","));
        for (const std::string& piece : pieces)
            skipped.insert(DeclarativeUI::StandardStoi(piece));
    }
    auto button = std::make_unique<CircularButton>(title, context.parameterControllerGenerator, params.paramId, step,
                                                   wrap, std::move(skipped));
    button->SetToggleAttributes(record);
    button->IViewControlled::InitFromXML(node, title, context, params, false);
    MidiAssignable::Init(*button, midiManager, button.get());
    DeclarativeUI::RegisterParamTooltip(button.get(), *button, context.paramTooltipManager, params);
    return button;
}

} // namespace Tarvel::JuceTarvelLib
