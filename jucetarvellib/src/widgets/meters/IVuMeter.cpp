/*
 * Moves a bar level and a peak marker towards a parameter's mapped value, one step per timer tick.
 * ReadMeterAttributes must run first, as it sets the tick counts and showPeak from which
 * UpdateAfterChildrenLoading decides whether to start the timer. While the timer runs,
 * UpdateViewFromModel only stores targetLevel and UpdateLevels does the moving; without a timer
 * the view update takes the step itself.
 */
#include "widgets/meters/IVuMeter.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "CException.h"
#include "XmlTools.h"
#include "language/SShared.h"
#include "language/XMLUtils.h"
#include "graphics/TColour.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

IVuMeter::IVuMeter(const std::string& name, IParameterControllerGenerator* generator, int32_t paramId)
    : SmartComponent(name)
    , IViewControlled(generator, paramId, this)
{
}

IVuMeter::~IVuMeter()
{
    stopTimer();
}

void IVuMeter::ReadMeterAttributes(const rapidxml::xml_node<>& node, SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const auto& k = context.doubleConstants;
    constexpr double kMaxDouble = std::numeric_limits<double>::max();
    const auto flag = [&](const char* name, bool current) {
        const XmlAttribute* attribute = GetAttribute(name, &node, style);
        return attribute == nullptr ? current : ReadNodeAttribute(attribute, NameOf(node), k);
    };
    // The default is passed in negated as well, so a missing attribute leaves the direction
    // unchanged.
    vertical = !flag("horizontal", !vertical);
    releaseTicks = MillisecondsToTicks(GetDoubleAttribute("release-time", &node, style, 400.0, k, kMaxDouble));
    // Falls back to the bar's release time, already converted to ticks, so releaseTicks must be
    // set before this line.
    peakReleaseTicks = MillisecondsToTicks(GetDoubleAttribute(
        "peak-release-time", &node, style, static_cast<double>(releaseTicks) * kMeterTickMs, k, kMaxDouble));
    peakHoldTicks = MillisecondsToTicks(GetDoubleAttribute("peak-hold-time", &node, style, 400.0, k, kMaxDouble));
    peakCursorSize = TruncateToInt32(
        GetDoubleAttribute("peak-cursor-size", &node, style, static_cast<double>(peakCursorSize), k, kMaxDouble));
    infinitePeak = flag("infinite-peak", infinitePeak);
    if (const XmlAttribute* colour = GetAttribute("peak-color", &node, style))
    {
        peakColour = TColour::GetColourAttribute(colour, context);
        peakColourSet = true;
    }
    invert = flag("invert", invert);
    if (const XmlAttribute* text = GetAttribute("vu-mapping", &node, style))
    {
        const std::string value = context.ExpandConstants(std::string(ValueOf(*text)));
        if (value == "ppm")
            mapping = VuMapping::Ppm;
        else if (value == "param")
            mapping = VuMapping::Param;
        else
            THROW_TARVEL_EXCEPTION("vu-mappingargument for component " + getName().toStdString() +
                                   "is not a valid vu-meter mapping.");
    }
    // Needs the two values read above; a hold below one tick switches the marker off altogether.
    showPeak = peakHoldTicks >= 1 && peakCursorSize > 0;
}

void IVuMeter::UpdateAfterChildrenLoading()
{
    const int length = BarLength();
    // A meter built without a length has no marker thickness rather than an infinite one.
    peakCursorRatio = length > 0 ? static_cast<float>(peakCursorSize) / static_cast<float>(length) : 0.0f;
    if (releaseTicks > 0 || showPeak)
    {
        startTimer(kMeterTickMs);
        AlignTicks();
    }
}

// Meters built one after the other start their timers a little apart, and then each tick would
// be a frame of its own. The timers still running on the next turn of the message loop are
// restarted together, so that one tick moves every meter and they share the frame.
void IVuMeter::AlignTicks()
{
    static std::vector<juce::Component::SafePointer<IVuMeter>> pending;
    pending.emplace_back(this);
    // The first meter of a batch posts the restart; later ones only join the list.
    if (pending.size() > 1)
        return;
    const bool posted = juce::MessageManager::callAsync([] {
        // The list is emptied before the restarts, so that a meter added afterwards begins a new
        // batch; a meter deleted meanwhile reads as null.
        const auto meters = std::move(pending);
        pending.clear();
        for (const auto& meter : meters)
            if (meter != nullptr && meter->isTimerRunning())
                meter->startTimer(kMeterTickMs);
    });
    // A list left filled would make every later meter return early and never post again.
    if (!posted)
        pending.clear();
}

float IVuMeter::MapValue(float normalized) const
{
    return FinitePosition(mapping == VuMapping::Ppm ? ToPpmPosition(normalized) : normalized);
}

void IVuMeter::UpdateViewFromModel(int32_t)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (GetParamCount() == 0 || GetEntries()[0].controller == nullptr)
        return;
    targetLevel = MapValue(GetParameterControllerAt(0).GetNormalizedValue());
    // With the timer running, an extra step here would make the fall faster than its release time.
    if (!isTimerRunning())
        UpdateLevels();
}

void IVuMeter::UpdateLevels()
{
    const float oldLevel = level;
    float next = targetLevel;
    if (targetLevel < level && releaseTicks > 0)
    {
        // With releaseTicks 10 and a target of 0.2, a level of 0.5 falls to 0.4, while 0.25 would
        // pass the target (0.15) and so lands on 0.2. When the step applies, its result is capped
        // at 1.
        const float f = level - 1.0f / static_cast<float>(releaseTicks);
        if (targetLevel <= f)
            next = std::min(f, 1.0f);
    }
    level = next;
    OnLevelChanged();
    EmitParameterValueChanged(level);
    if (isShowing() && NeedsRepaint(oldLevel, level, false))
        RepaintLevels();

    if (!showPeak)
        return;
    const float oldPeak = peak;
    // The peak is compared with the target, not with the falling bar; an equal value also renews
    // the hold.
    if (peak <= targetLevel)
    {
        peak = targetLevel;
        holdCountdown = peakHoldTicks;
    }
    else if (!infinitePeak)
    {
        // With peakHoldTicks 10, ten ticks count down to 0 and the eleventh is the first to lower
        // the marker.
        if (holdCountdown < 1)
        {
            float fallen = targetLevel;
            if (peakReleaseTicks > 0)
            {
                const float f = peak - 1.0f / static_cast<float>(peakReleaseTicks);
                if (targetLevel <= f)
                    fallen = std::min(f, 1.0f);
            }
            peak = fallen;
        }
        else
        {
            --holdCountdown;
        }
    }
    OnPeakChanged();
    if (isShowing() && NeedsRepaint(oldPeak, peak, true))
        RepaintLevels();
}

} // namespace Tarvel::JuceTarvelLib
