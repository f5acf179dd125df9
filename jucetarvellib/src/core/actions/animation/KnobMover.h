#pragma once

// The "knob-mover" action: animates the appearance ("show") or disappearance ("hide") of a panel
// of knobs without touching the real widgets. Proxies painted from the real knobs and
// components sit hidden in a container; a start shows them, turns the proxy knobs between the
// middle and the real positions and fades the other proxies, then hides everything again.
//
// Thread: message thread only (the timer runs there too).

#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_events/juce_events.h>
#include <rapidxml.hpp>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class Slider;

// Stands for a knob: paints the frame of the real knob's strip for its own position.
class FakeSlider : public DeclarativeUI::SmartComponent
{
public:
    explicit FakeSlider(Slider* real);
    ~FakeSlider() override;
    void PaintDrawables(juce::Graphics& g) override;
    void SyncBounds();

    Slider* GetRealSlider() const;
    float target = 0.0f;
    float origin = 1.0f;
    float position = 1.0f;

private:
    // Cleared when the real knob goes: the proxy then paints nothing.
    juce::Component::SafePointer<Slider> m_real;
};

// Stands for any component: paints the real component's drawables at its own place and opacity.
class FakeComponent : public DeclarativeUI::SmartComponent
{
public:
    explicit FakeComponent(DeclarativeUI::SmartComponent* real);
    ~FakeComponent() override;
    void PaintDrawables(juce::Graphics& g) override;
    void SyncBounds();

private:
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> m_real;
};

class KnobMover : public DeclarativeUI::ISmartComponentListener,
                  public DeclarativeUI::Slots,
                  public DeclarativeUI::Signals,
                  public juce::Timer
{
public:
    // Throws Tarvel::CException on a missing container, a bad type or step count, and the
    // child errors of GetComponents.
    static KnobMover* Create(const rapidxml::xml_node<>& node, const std::string& title,
                             DeclarativeUI::SShared& context);

    // Throws Tarvel::CException when steps is not positive.
    KnobMover(const std::string& title, DeclarativeUI::SmartComponent* container, int durationMs, int steps,
              const std::string& type);
    ~KnobMover() override;

    void GetComponents(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context);
    void Start();
    void Stop();
    void timerCallback() override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    const std::vector<std::unique_ptr<FakeSlider>>& GetKnobProxies() const { return m_knobs; }
    const std::vector<std::unique_ptr<FakeComponent>>& GetComponentProxies() const { return m_components; }
    int GetTick() const { return m_tick; }
    int GetPeriodMs() const { return m_duration / m_steps; }

    boost::signals2::signal<void()> endedSignal;
    boost::signals2::signal<void()> lastStepSignal;

private:
    void DropProxies();

    DeclarativeUI::SmartComponent* m_container;
    int m_duration;
    int m_steps;
    std::string m_type;
    std::vector<std::unique_ptr<FakeSlider>> m_knobs;
    std::vector<std::unique_ptr<FakeComponent>> m_components;
    int m_tick = 0;
};

} // namespace Tarvel::JuceTarvelLib
