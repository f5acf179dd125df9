/*
 * Plays image strip frames, an opacity fade or both on one component, driven by a timer that is
 * re-armed after each frame. A visibility request either passes through or reaches StartAnimation,
 * which rewinds and calls timerCallback directly for the first frame; a button toggle enters
 * timerCallback the same way. The call that finds no frame left ends the run: it signals, hides
 * the component if the last request was to hide, then loops or clears the picture. StartAnimation
 * records that request in m_lastVisibility before the first frame. Deletion of the component
 * leaves m_component null, which StartAnimation and timerCallback test first.
 */
#include "core/actions/animation/Animation.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include "CException.h"
#include "CLog.h"
#include "core/actions/animation/AnimationClock.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/buttons/ButtonBase.h"
#include "core/widgets/Easing.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

AnimationSettings Animation::ReadSettings(const rapidxml::xml_node<>& node, SShared& context)
{
    const DoubleConstantMap& constants = context.doubleConstants;
    AnimationSettings s;
    s.duration = GetRequiredIntAttribute("time-ms", &node, nullptr, constants, {}, INT_MAX);
    s.frameCount = GetRequiredIntAttribute("nb-step", &node, nullptr, constants, {}, INT_MAX);
    s.type = GetRequiredAttribute("type", &node, {});
    if (const rapidxml::xml_attribute<>* path = GetAttribute("img-path", &node, nullptr))
        s.stripPath = context.ExpandConstants(std::string(ValueOf(*path)));
    if (!s.stripPath.empty())
        if (const rapidxml::xml_attribute<>* ext = GetAttribute("img-ext", &node, nullptr))
        {
            // The dot is optional: "png" and ".png" both end up as ".png", and an empty value
            // becomes a lone ".". Testing empty() first keeps front() off an empty string.
            s.stripExtension = std::string(ValueOf(*ext));
            if (s.stripExtension.empty() || s.stripExtension.front() != '.')
                s.stripExtension.insert(0, ".");
        }
    s.reversed = GetBoolAttributeOrDefault("reverse", &node, nullptr, false, constants);
    s.resetAtEnd = GetBoolAttributeOrDefault("reset-step-at-end", &node, nullptr, true, constants);
    s.alphaFading = GetBoolAttributeOrDefault("alpha-fading", &node, nullptr, false, constants);
    s.preload = GetBoolAttributeOrDefault("preload-images", &node, nullptr, true, constants);
    s.drawAsImage = GetBoolAttributeOrDefault("draw-as-image", &node, nullptr, false, constants);
    const bool show = s.type == "show";
    const float begin = s.alphaFading ? (show ? 0.0f : 1.0f) : -1.0f;
    const float end = s.alphaFading ? (show ? 1.0f : 0.0f) : -1.0f;
    // A negative bound means no fade, since timerCallback wants both at zero or above. With
    // alpha-fading, "show" defaults to 0 up to 1 and the other types to 1 down to 0. Without it,
    // giving just one of the two attributes leaves the other at -1 and so no fade.
    s.fadeBegin = GetFloatAttribute("alpha-begin", &node, nullptr, begin, constants, FLT_MAX);
    s.fadeEnd = GetFloatAttribute("alpha-end", &node, nullptr, end, constants, FLT_MAX);
    if (const rapidxml::xml_attribute<>* easing = FindAttribute(node, "easing"))
        s.easing = ParseEasingType(ValueOf(*easing));
    s.triggerOnSignal = GetBoolAttributeOrDefault("trig-on-signal", &node, nullptr, false, constants);
    s.triggerOnFirstRequest = GetBoolAttributeOrDefault("trig-even-on-first-time", &node, nullptr, false, constants);
    s.loop = GetBoolAttributeOrDefault("loop", &node, nullptr, false, constants);
    s.realTime = GetBoolAttributeOrDefault("real-time", &node, nullptr, false, constants);
    return s;
}

// Checks the type before building, because the constructor already adds a listener to the
// component. The unique_ptr destroys the animation again if the strip cannot be loaded; on success
// release() hands the object to the caller.
Animation* Animation::Create(const rapidxml::xml_node<>& node, const std::string& title, SmartComponent* component,
                             SShared& context)
{
    const AnimationSettings settings = ReadSettings(node, context);
    if (settings.type == "on" || settings.type == "off")
    {
        if (dynamic_cast<ButtonBase*>(component) == nullptr)
            THROW_TARVEL_EXCEPTION(title + " should be a button to have access to type on or off");
    }
    else if (settings.type != "show" && settings.type != "hide")
    {
        THROW_TARVEL_EXCEPTION("Type not known for animation " + title + ". Enabled are show or hide");
    }
    auto animation = std::make_unique<Animation>(title, component, settings);
    if (!settings.stripPath.empty() &&
        !component->LoadImageStripAttribute("img-path", settings.stripPath + settings.stripExtension))
        THROW_TARVEL_EXCEPTION("Can't find image strip " + settings.stripPath + " for slider " +
                               component->getName().toStdString());
    return animation.release();
}

Animation::Animation(const std::string& title, SmartComponent* component, const AnimationSettings& settings)
    : ISmartComponentListener(title)
    , m_component(component)
    , m_title(title)
    , m_settings(settings)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_component != nullptr)
        AddListener(m_component, this);
    RegisterSignal("AnimationStarted", &startedSignal);
    RegisterSignal("AnimationEnded", &endedSignal);
    RegisterSignal("AnimationLastStep", &lastStepSignal);
    RegisterSlot<void()>("TrigAnimation", [this] { Trigger(); });
    RegisterSlot<void(const std::string&)>("SetImgPath", [this](const std::string& path) { SetImagePath(path); });
    // Does not stop a run in progress. The flag makes the next StartAnimation return without
    // playing and is used up there, unless ResetAnimationCancelled clears it first.
    RegisterSlot<void()>("CancelAnimation", [this] { m_cancelled = true; });
    RegisterSlot<void()>("ResetAnimationCancelled", [this] { m_cancelled = false; });
    RegisterSlot<void(double)>("SetRelativeSpeed", [this](double v) { SetRelativeSpeed(v); });
    RegisterSlot<void(int)>("SetReversed", [this](int v) { SetReversed(v); });
    // Any nonzero value enables, so -1 enables here, while SetReversed takes -1 as not reversed.
    RegisterSlot<void(int)>("SetEnabled", [this](int v) { m_enabled = v != 0; });
}

Animation::~Animation()
{
    stopTimer();
}

// The time between two frames: 500 ms over 11 frames has 10 intervals, so 50 ms at speed 1 and 25
// ms at speed 2. Speed is a divisor and must not be zero. The cast truncates, so short periods can
// come out as 0 and callers raise them to 1.
int Animation::PeriodMs(float speed) const
{
    // One frame spreads over the whole duration instead of dividing by zero.
    const int intervals = std::max(m_settings.frameCount - 1, 1);
    return static_cast<int>(static_cast<float>(m_settings.duration) / (static_cast<float>(intervals) * speed));
}

// Plays the request that the visibility handler stored in m_pendingVisibility.
void Animation::Trigger()
{
    if (m_settings.triggerOnSignal)
        StartAnimation(m_pendingVisibility);
}

// Returns true when the request runs against the type, such as hiding with "show", so nothing is
// played. Returns false once a run has been started, and also when disabled or cancelled.
bool Animation::StartAnimation(bool visible)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!m_enabled || m_component == nullptr)
        return false;
    if (m_cancelled)
    {
        m_cancelled = false;
        return false;
    }
    // Set only after the cancel test, so a cancelled request is not remembered and the same
    // request can be made again.
    m_lastVisibility = visible;
    TLOG("gui", CLog::Notice,
         "I'm visible " << (visible ? 1 : 0) << " :" << m_component->getName() << " for animation " << m_title);
    // Rewinding and stopping the timer drops a run still in progress. A "hide" interrupted by a
    // show request therefore never reaches its end, where it would hide the component.
    m_currentFrame = 0;
    m_startTime = AnimationNow();
    stopTimer();
    if (visible)
    {
        // The qualified name calls the JUCE base method directly, so no override in SmartComponent
        // runs.
        m_component->juce::Component::setVisible(true);
        if (m_settings.type != "show")
            return m_settings.type == "hide";
    }
    else if (m_settings.type != "hide")
    {
        return true;
    }
    PreloadImages();
    if (m_settings.drawAsImage)
        m_component->SetCache(true, true);
    startedSignal();
    // At speed zero the run stays at frame 0 with no timer; SetRelativeSpeed draws that frame once
    // the speed is nonzero.
    if (m_speed != 0.0f)
        timerCallback();
    return false;
}

void Animation::PreloadImages()
{
    if (!m_settings.preload || m_settings.stripPath.empty() || m_component == nullptr)
        return;
    // Strip frames count from 1, while m_currentFrame counts from 0.
    for (int frame = 1; frame <= m_settings.frameCount; ++frame)
        m_component->GetImageStripFrame("img-path", frame);
}

bool Animation::onSmartComponentVisibilityChangeRequested(SmartComponent*, bool visible)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!m_enabled)
        return true;
    // The first request normally passes without animation and only sets the state that later
    // requests are compared with.
    if (!m_firstRequestSeen)
    {
        m_firstRequestSeen = true;
        if (!m_settings.triggerOnFirstRequest)
        {
            m_lastVisibility = visible;
            return true;
        }
    }
    // A repeat of the current state starts nothing, so it cannot rewind a running animation.
    if (visible == m_lastVisibility)
        return false;
    if (!m_settings.triggerOnSignal)
        return StartAnimation(visible);
    // Holds the request until Trigger. Only the direction the type does not animate goes through
    // at once, such as a show request on a "hide" animation.
    m_pendingVisibility = visible;
    if ((m_settings.type == "hide" && visible) || (m_settings.type == "show" && !visible))
    {
        m_lastVisibility = visible;
        return true;
    }
    return false;
}

void Animation::onSmartComponentToggleStateChanged(SmartComponent* component)
{
    const auto* button = dynamic_cast<ButtonBase*>(component);
    if (button == nullptr || m_component == nullptr)
        return;
    const bool on = button->GetToggleState();
    // Leaves out StartAnimation, so visibility stays as it is and startedSignal does not fire.
    if ((on && m_settings.type == "on") || (!on && m_settings.type == "off"))
    {
        m_currentFrame = 0;
        stopTimer();
        timerCallback();
    }
}

void Animation::onSmartComponentDeleted(SmartComponent* component)
{
    if (component != m_component)
        return;
    // The timer must stop and the pointer be cleared here, as a later tick would otherwise use a
    // deleted component.
    stopTimer();
    m_component = nullptr;
}

void Animation::timerCallback()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_component == nullptr)
        return;
    const int n = m_settings.frameCount;
    int f = m_currentFrame;
    if (m_settings.realTime && m_settings.duration > 0)
    {
        const int64_t ms = (AnimationNow() - m_startTime) / 1000000;
        // The frame follows elapsed time, so late ticks skip frames instead of stretching the run:
        // 250 ms into 1000 ms with 10 frames gives 2.5, hence frame 2.
        f = static_cast<int>(static_cast<float>(ms) / static_cast<float>(m_settings.duration) * static_cast<float>(n));
        m_currentFrame = f;
    }
    if (f < n)
    {
        // Fires before the last frame's opacity and picture are set.
        if (f == n - 1)
            lastStepSignal();
        if (m_settings.fadeBegin >= 0.0f && m_settings.fadeEnd >= 0.0f)
        {
            // A single frame shows the end of the fade.
            const float x = n > 1 ? static_cast<float>(m_currentFrame) / static_cast<float>(n - 1) : 1.0f;
            // With 5 frames fading from 1 to 0, frame 1 has x = 0.25 and opacity 0.75. Easing is
            // applied to this opacity, not to x, and the clamp catches results outside 0 to 1.
            const float opacity = x * (m_settings.fadeEnd - m_settings.fadeBegin) + m_settings.fadeBegin;
            const int alpha =
                std::clamp(static_cast<int>(std::lround(EvaluateEasing(opacity, m_settings.easing) * 255.0f)), 0, 255);
            m_component->setAlpha(static_cast<float>(alpha) / 255.0f);
        }
        if (!m_settings.stripPath.empty() && !m_settings.drawAsImage)
        {
            // Reversed play mirrors the index: of 10 frames, frame 0 gives k = 9 and shows strip
            // frame 10, and frame 9 shows strip frame 1.
            const int k = m_settings.reversed ? n - m_currentFrame - 1 : m_currentFrame;
            m_component->SetOverrideImage(m_component->GetImageStripFrame("img-path", k + 1));
        }
        m_component->repaint();
        ++m_currentFrame;
        if (m_speedChanged)
            m_startTime = AnimationNow();
        // Re-armed at each frame, so a new speed holds from the next one on.
        startTimer(std::max(PeriodMs(m_speed), 1));
        return;
    }
    // Slots run while a component that is about to be hidden is still visible.
    endedSignal();
    if (m_settings.resetAtEnd)
        m_currentFrame = 0;
    if (m_settings.drawAsImage)
        m_component->SetCache(false, true);
    stopTimer();
    if (!m_lastVisibility)
        m_component->juce::Component::setVisible(false);
    // Restarting before the picture is cleared keeps the last frame up until frame 0 replaces it.
    // A pending cancel ends the loop here, as StartAnimation returns at once and the timer is
    // already stopped.
    if (m_settings.loop)
    {
        StartAnimation(m_lastVisibility);
        return;
    }
    if (m_settings.resetAtEnd)
    {
        m_component->SetOverrideImage({});
        m_component->repaint();
    }
}

void Animation::SetImagePath(const std::string& path)
{
    // Stored even if loading fails below. The path comes without extension, because the configured
    // one is appended.
    m_settings.stripPath = path;
    if (m_component == nullptr)
        return;
    if (path.empty() || !m_component->LoadImageStripAttribute("img-path", path + m_settings.stripExtension))
    {
        TLOG("gui", CLog::Error, "Can't find image strip " << path << " for slider " << m_component->getName());
        return;
    }
    if (!m_settings.drawAsImage)
    {
        const int n = m_settings.frameCount;
        const int k = m_settings.reversed ? n - m_currentFrame - 1 : m_currentFrame;
        m_component->SetOverrideImage(m_component->GetImageStripFrame("img-path", k + 1));
        m_component->repaint();
    }
}

void Animation::SetRelativeSpeed(double speed)
{
    m_speedChanged = true;
    const auto v = static_cast<float>(speed);
    // Zero pauses: m_currentFrame is kept, and the next nonzero speed draws from there at once.
    if (v == 0.0f)
    {
        stopTimer();
        m_speed = 0.0f;
        return;
    }
    if (m_speed == 0.0f)
    {
        m_speed = v;
        timerCallback();
        return;
    }
    m_speed = v;
    const int64_t sinceLast = (AnimationNow() - m_startTime) / 1000000;
    // Only the rest of the new period is waited for: 40 ms with 15 already gone leaves 25, and an
    // overdue frame comes after 1 ms.
    startTimer(std::max(static_cast<int>(PeriodMs(v) - sinceLast), 1));
}

void Animation::SetReversed(int on)
{
    if (m_settings.reversed == (on > 0))
        return;
    m_settings.reversed = on > 0;
    // Without a running timer, a change of direction starts a new run. Otherwise the index is
    // mirrored so the picture does not jump: at 3 of 10 it becomes 6, which reversed play maps
    // back to k = 3.
    if (!isTimerRunning())
        StartAnimation(true);
    else
        m_currentFrame = m_settings.frameCount - m_currentFrame - 1;
}

} // namespace Tarvel::JuceTarvelLib
