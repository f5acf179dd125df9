#pragma once

// The "animation" action: plays a fixed number of frames on one component when it is shown or
// hidden ("show", "hide") or when a button is toggled on or off ("on", "off"). A frame may set
// the component's picture to the next frame of an image strip and its opacity to the next
// value of a fade. A "hide" animation keeps the component on screen until its last frame; a
// "show" animation makes it visible at once and then plays.
//
// Thread: message thread only (the timer runs there too).

#include <cstdint>
#include <string>

#include <boost/signals2/signal.hpp>
#include <juce_events/juce_events.h>
#include <rapidxml.hpp>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

struct AnimationSettings
{
    int duration = 0;
    int frameCount = 0;
    std::string type;
    std::string stripPath;
    std::string stripExtension = ".png";
    bool reversed = false;
    bool resetAtEnd = true;
    bool alphaFading = false;
    bool preload = true;
    bool drawAsImage = false;
    float fadeBegin = -1.0f;
    float fadeEnd = -1.0f;
    int easing = 0;
    bool triggerOnSignal = false;
    bool triggerOnFirstRequest = false;
    bool loop = false;
    bool realTime = false;
};

class Animation : public DeclarativeUI::ISmartComponentListener,
                  public DeclarativeUI::Slots,
                  public DeclarativeUI::Signals,
                  public juce::Timer
{
public:
    static AnimationSettings ReadSettings(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context);
    // Throws Tarvel::CException on an unknown type, an "on"/"off" type on a component that is
    // no button, and a strip that cannot be found.
    static Animation* Create(const rapidxml::xml_node<>& node, const std::string& title,
                             DeclarativeUI::SmartComponent* component, DeclarativeUI::SShared& context);

    Animation(const std::string& title, DeclarativeUI::SmartComponent* component, const AnimationSettings& settings);
    ~Animation() override;

    bool onSmartComponentVisibilityChangeRequested(DeclarativeUI::SmartComponent* component, bool visible) override;
    void onSmartComponentToggleStateChanged(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void timerCallback() override;

    bool StartAnimation(bool visible);
    void SetImagePath(const std::string& path);
    void SetRelativeSpeed(double speed);
    void SetReversed(int on);
    void Trigger();

    int GetCurrentFrame() const { return m_currentFrame; }
    bool IsCancelled() const { return m_cancelled; }
    float GetRelativeSpeed() const { return m_speed; }

    boost::signals2::signal<void()> startedSignal;
    boost::signals2::signal<void()> endedSignal;
    boost::signals2::signal<void()> lastStepSignal;

private:
    int PeriodMs(float speed) const;
    void PreloadImages();

    DeclarativeUI::SmartComponent* m_component;
    std::string m_title;
    AnimationSettings m_settings;
    int64_t m_startTime = 0;
    float m_speed = 1.0f;
    bool m_speedChanged = false;
    bool m_firstRequestSeen = false;
    int m_currentFrame = 0;
    // Before any request the component counts as shown.
    bool m_lastVisibility = true;
    bool m_cancelled = false;
    bool m_pendingVisibility = false;
    bool m_enabled = true;
};

} // namespace Tarvel::JuceTarvelLib
