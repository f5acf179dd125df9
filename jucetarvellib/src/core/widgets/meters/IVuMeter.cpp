#include "core/widgets/meters/IVuMeter.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "CException.h"
#include "MessageThreadTimer.h"
#include "XmlTools.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/graphics/TColour.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{

// The shared 40 ms clock and the meters on it, in the order they joined. Level reports step
// it while they come; between them it ticks on a message thread timer (a JUCE timer would wake
// JUCE's timer thread twice for each tick and take its lock besides).
class MeterClock
{
public:
    static MeterClock& Instance()
    {
        static MeterClock clock;
        return clock;
    }

    void Join(IVuMeter* meter)
    {
        meters.push_back(meter);
        if (!IsRunning())
            Timer().Start(kMeterTickMs);
    }

    // A meter that leaves during a tick keeps its place until the tick ends.
    void Leave(IVuMeter* meter)
    {
        const auto at = std::find(meters.begin(), meters.end(), meter);
        if (at == meters.end())
            return;
        if (ticking)
            *at = nullptr;
        else
            meters.erase(at);
        if (!ticking && meters.empty())
            timer.reset();
    }

    // A meter took a new target (a report of the unit's levels, which sets every meter's
    // target at once). The meters step once the report is in, behind it on the message queue,
    // rather than at the timer's next tick: the report and the step are then one change of the
    // window, painted in one frame, and the message thread wakes once for both. While reports
    // come they pace the clock and its timer stays put off; a report less than three quarters
    // of a tick after the last step waits for the timer, so the meters never step much faster
    // than the clock and their release times hold.
    void TargetChanged()
    {
        if (ticking || meters.empty())
            return;
        Wake();
        if (stepPosted)
            return;
        // The timer steps the meters only when the next report is late.
        Timer().PutOff(kMeterTickMs + kMeterTickMs / 2);
        if (juce::Time::getMillisecondCounterHiRes() - lastStepMs < 0.75 * kMeterTickMs)
            return;
        stepPosted = true;
        // The frame the step asks for is painted in the same message.
        CallInOneMessage([this] {
            stepPosted = false;
            if (!meters.empty())
                Tick();
        });
    }

    // Ticks again after a rest: a meter on the clock has something to step.
    void Wake()
    {
        if (!ticking && !meters.empty() && !IsRunning())
            Timer().Start(kMeterTickMs);
    }

    // One step of every meter on the clock. The clock rests once every meter does, until a
    // meter has a new target.
    void Tick()
    {
        ticking = true;
        lastStepMs = juce::Time::getMillisecondCounterHiRes();
        // Windows that went away are forgotten.
        minimised.erase(
            std::remove_if(minimised.begin(), minimised.end(),
                           [](const MinimisedAnswer& known) { return !juce::ComponentPeer::isValidPeer(known.peer); }),
            minimised.end());
        // Meters that join during the tick step in the next one.
        const size_t count = meters.size();
        bool moving = false;
        for (size_t i = 0; i < count; ++i)
        {
            if (meters[i] == nullptr)
                continue;
            meters[i]->UpdateLevels();
            // A meter deleted by its own step (a listener's doing) is no longer looked at.
            if (meters[i] != nullptr && !meters[i]->AtRest())
                moving = true;
        }
        moving = moving || meters.size() > count;
        ticking = false;
        meters.erase(std::remove(meters.begin(), meters.end(), nullptr), meters.end());
        if (meters.empty())
            timer.reset();
        else if (!moving)
            Timer().Stop();
        else if (!IsRunning())
            Timer().Start(kMeterTickMs);
    }

    // Whether the window of peer is minimised. Each answer is a round trip to the X server,
    // so it is kept for a while: a window minimised or restored meanwhile has its meters
    // painted, or not, a few ticks longer (a restored window is painted whole anyway).
    bool IsMinimised(juce::ComponentPeer& peer)
    {
        const uint32_t now = juce::Time::getMillisecondCounter();
        for (auto& known : minimised)
            if (known.peer == &peer)
            {
                if (now - known.askedAt >= kMinimisedKeptMs)
                {
                    known.answer = peer.isMinimised();
                    known.askedAt = now;
                }
                return known.answer;
            }
        minimised.push_back({&peer, peer.isMinimised(), now});
        return minimised.back().answer;
    }

    bool IsRunning() const { return timer && timer->IsRunning(); }

private:
    MessageThreadTimer& Timer()
    {
        if (!timer)
            timer.emplace([this] { Tick(); });
        return *timer;
    }

    std::vector<IVuMeter*> meters;
    struct MinimisedAnswer
    {
        juce::ComponentPeer* peer;
        bool answer;
        uint32_t askedAt;
    };
    static constexpr uint32_t kMinimisedKeptMs = 250;
    std::vector<MinimisedAnswer> minimised;
    bool ticking = false;
    bool stepPosted = false;
    double lastStepMs = -1.0e9;
    // With its thread, only while a meter is on the clock: the clock lives until the process
    // ends, after JUCE's message manager, which the thread posts the ticks to.
    std::optional<MessageThreadTimer> timer;
};

} // namespace

IVuMeter::IVuMeter(const std::string& name, IParameterControllerGenerator* generator, int32_t paramId)
    : SmartComponent(name)
    , IViewControlled(generator, paramId, this)
{
}

IVuMeter::~IVuMeter()
{
    if (onClock)
        MeterClock::Instance().Leave(this);
}

void IVuMeter::TickClock()
{
    JUCE_ASSERT_MESSAGE_THREAD
    MeterClock::Instance().Tick();
}

bool IVuMeter::ClockRuns()
{
    return MeterClock::Instance().IsRunning();
}

IVuMeter::Showing IVuMeter::ShownForRepaint() const
{
    // One walk up: the window's peer is its top component's.
    const juce::Component* top = this;
    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
    {
        if (!c->isVisible())
            return dynamic_cast<const SmartComponent*>(c) != nullptr ? Showing::Hidden : Showing::NotShown;
        top = c;
    }
    juce::ComponentPeer* peer = top->getPeer();
    return peer != nullptr && !MeterClock::Instance().IsMinimised(*peer) ? Showing::Shown : Showing::NotShown;
}

bool IVuMeter::HiddenByVisibility() const
{
    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        if (!c->isVisible())
            return dynamic_cast<const SmartComponent*>(c) != nullptr;
    return false;
}

void IVuMeter::Rest()
{
    if (resting)
        return;
    resting = true;
    if (GetParamCount() > 0 && GetEntries()[0].controller != nullptr)
        GetEntries()[0].controller->SetNotifying(false);
    if (onClock)
    {
        onClock = false;
        MeterClock::Instance().Leave(this);
    }
    ChangedWhileNotShown();
}

void IVuMeter::WakeFromRest()
{
    if (!resting)
        return;
    resting = false;
    if (GetParamCount() > 0 && GetEntries()[0].controller != nullptr)
    {
        GetEntries()[0].controller->SetNotifying(true);
        targetLevel = MapValue(GetParameterControllerAt(0).GetNormalizedValue());
    }
    level = targetLevel;
    OnLevelChanged();
    EmitParameterValueChanged(level);
    // A peak held for good stays; any other starts again from the level.
    if (showPeak && !(infinitePeak && peak > targetLevel))
    {
        peak = targetLevel;
        holdCountdown = peakHoldTicks;
    }
    OnPeakChanged();
    ChangedWhileNotShown();
    if (HasBallistics())
    {
        onClock = true;
        MeterClock::Instance().Join(this);
    }
}

void IVuMeter::NotifyVisibilityChanged(bool showing)
{
    // Whether it shows also depends on its window, which tells nothing when it comes or goes.
    if (HiddenByVisibility())
    {
        Rest();
    }
    else if (resting)
    {
        WakeFromRest();
        RepaintLevels();
    }
    SmartComponent::NotifyVisibilityChanged(showing);
}

void IVuMeter::paint(juce::Graphics& g)
{
    // Not on the render thread, which may paint the window's components: it does not change
    // what the message thread owns.
    if (resting && juce::MessageManager::existsAndIsCurrentThread())
    {
        WakeFromRest();
        repaint(); // the parts of the meter this paint leaves out
    }
    SmartComponent::paint(g);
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
    vertical = !flag("horizontal", !vertical);
    releaseTicks = MillisecondsToTicks(GetDoubleAttribute("release-time", &node, style, 400.0, k, kMaxDouble));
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
    showPeak = peakHoldTicks >= 1 && peakCursorSize > 0;
}

void IVuMeter::UpdateAfterChildrenLoading()
{
    const int length = BarLength();
    // A meter built without a length has no marker thickness rather than an infinite one.
    peakCursorRatio = length > 0 ? static_cast<float>(peakCursorSize) / static_cast<float>(length) : 0.0f;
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
    // A resting meter reads the level when it wakes.
    if (resting)
        return;
    targetLevel = MapValue(GetParameterControllerAt(0).GetNormalizedValue());
    // A meter on the clock takes the new target at its next step.
    if (!onClock)
        UpdateLevels();
    else if (!AtRest())
        MeterClock::Instance().TargetChanged();
}

bool IVuMeter::AtRest() const
{
    if (level != targetLevel)
        return false;
    // A peak above the level holds and then falls, unless it stays for good.
    return !showPeak || peak == targetLevel || (infinitePeak && peak > targetLevel);
}

void IVuMeter::UpdateLevels()
{
    if (resting)
        return;
    const float oldLevel = level;
    float next = targetLevel;
    if (targetLevel < level && releaseTicks > 0)
    {
        const float f = level - 1.0f / static_cast<float>(releaseTicks);
        if (targetLevel <= f)
            next = std::min(f, 1.0f);
    }
    level = next;
    OnLevelChanged();
    EmitParameterValueChanged(level);
    bool changed = NeedsRepaint(oldLevel, level, false);
    if (showPeak && StepPeak())
        changed = true;
    // The bar and the peak are one repaint: a meter that draws only what changed asks for one
    // area, and the window is asked whether it shows once.
    if (changed)
    {
        switch (ShownForRepaint())
        {
        case Showing::Shown:
            RepaintLevels();
            break;
        case Showing::Hidden:
            Rest();
            return;
        case Showing::NotShown:
            ChangedWhileNotShown();
            break;
        }
    }

    if (!onClock && HasBallistics())
    {
        onClock = true;
        MeterClock::Instance().Join(this);
    }
    else if (onClock && !AtRest())
    {
        MeterClock::Instance().Wake(); // stepped from elsewhere (a new peak hold)
    }
}

bool IVuMeter::StepPeak()
{
    const float oldPeak = peak;
    if (peak <= targetLevel)
    {
        peak = targetLevel;
        holdCountdown = peakHoldTicks;
    }
    else if (!infinitePeak)
    {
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
    return NeedsRepaint(oldPeak, peak, true);
}

} // namespace Tarvel::JuceTarvelLib
