#pragma once

// The "ms-component-animator" action: plays, for each of several components, a chain of steps
// that morph the component between rectangles given as fractions of a root component's size,
// over a time and along an easing curve. The morph is the component's transform: its bounds
// never change. Chains play forward or backward from the slots or a "Position" parameter; a
// "Disable" parameter (or SetDisabled) makes every start jump to the end at once.
//
// Thread: message thread only (the timer runs there too).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_events/juce_events.h>
#include <rapidxml.hpp>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

struct AnimationStep
{
    double initialX = 0, initialY = 0, initialWidth = 0, initialHeight = 0;
    double finalX = 0, finalY = 0, finalWidth = 0, finalHeight = 0;
    double duration = 0;
    int easing = 0;
    bool drawAsImage = true;
    bool toFront = false;
    bool noStart = false;
};

struct StepMove
{
    int stepIndex = 0;
    int direction = 1;
    double fromX = 0, fromY = 0, fromWidth = 0, fromHeight = 0;
    double toX = 0, toY = 0, toWidth = 0, toHeight = 0;
    double duration = 0;
    int easing = 0;
    int64_t lastTickTime = 0;
    double elapsed = 0;
    bool running = false;
};

class MultipleStepComponentAnimator : public DeclarativeUI::ISmartComponentListener,
                                      public DeclarativeUI::Slots,
                                      public DeclarativeUI::Signals,
                                      public DeclarativeUI::IViewControlled,
                                      public juce::Timer
{
public:
    // Throws Tarvel::CException on a root or step component missing from the registry.
    static MultipleStepComponentAnimator* Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                 DeclarativeUI::SShared& context);

    MultipleStepComponentAnimator(const std::string& title, DeclarativeUI::SmartComponent* root,
                                  DeclarativeUI::IParameterControllerGenerator* generator, int32_t disableParamId);
    MultipleStepComponentAnimator(const std::string& title, DeclarativeUI::SmartComponent* root,
                                  DeclarativeUI::IParameterControllerGenerator* generator,
                                  const std::vector<int32_t>& paramIds, const std::vector<std::string>& paramNames);
    ~MultipleStepComponentAnimator() override;

    void AddStep(DeclarativeUI::SmartComponent* component, const AnimationStep& step);
    void SetInitialStep(DeclarativeUI::SmartComponent* component, int64_t step);
    void SetOneWay(bool on) { m_oneWay = on; }
    // What a guided tour's direct mode sets: every start jumps to the end state.
    void SetDisabled(bool on) { m_disabled = on; }
    bool IsDisabled() const { return m_disabled; }

    void StartAnimation(int d);
    void Interrupt();

    void UpdateViewFromModel(int32_t id) override;
    void onAllGUILoaded() override;
    void onSmartComponentResized(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void timerCallback() override;

    const std::map<DeclarativeUI::SmartComponent*, StepMove>& GetRunning() const { return m_running; }
    int64_t GetCurrentStep(DeclarativeUI::SmartComponent* component) const;

    boost::signals2::signal<void(int)> isRunningSignal;
    boost::signals2::signal<void()> endedSignal;
    boost::signals2::signal<void(int)> directionSignal;

private:
    void Register();
    void StartComponent(DeclarativeUI::SmartComponent* component, int d);
    void AdvanceStep(DeclarativeUI::SmartComponent* component, int d, int index);
    void StepComponent(DeclarativeUI::SmartComponent* component, StepMove& move, int64_t now);
    void ApplyStepGeometry(DeclarativeUI::SmartComponent* component, int index, bool final);
    static void SetMorph(DeclarativeUI::SmartComponent* component, double x, double y, double w, double h);

    DeclarativeUI::SmartComponent* m_root;
    int32_t m_disableParamId = -1;
    int32_t m_positionParamId = -1;
    bool m_disabled = false;
    bool m_oneWay = false;
    bool m_guiLoaded = false;
    bool m_direction = false;
    std::map<DeclarativeUI::SmartComponent*, StepMove> m_running;
    std::map<DeclarativeUI::SmartComponent*, std::vector<AnimationStep>> m_steps;
    std::map<DeclarativeUI::SmartComponent*, int64_t> m_initialStep;
    std::map<DeclarativeUI::SmartComponent*, int64_t> m_currentStep;
};

} // namespace Tarvel::JuceTarvelLib
