#pragma once

// The action of "param_changed_notifier": watches a set of parameters and emits
// "oneParamChanged" once per burst of changes. The first change after a quiet period of at
// least the interval ("timer-interval", 1500 ms by default) emits at once; every further
// change before such a period has passed extends the period and emits nothing.
//
// Thread: message thread only; the controllers notify from it and the timer runs there.

#include <cstdint>
#include <memory>
#include <string>

#include <juce_events/juce_events.h>
#include <rapidxml.hpp>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"
#include "language/signals/Signals.h"

namespace Tarvel::JuceTarvelLib
{

class ParamChangedNotifier : public DeclarativeUI::IViewControlled,
                             public DeclarativeUI::ISmartComponentListener,
                             public DeclarativeUI::Signals,
                             public juce::Timer
{
public:
    static constexpr int32_t kDefaultIntervalMs = 1500;

    ParamChangedNotifier(const rapidxml::xml_node<>& node, const std::string& name, DeclarativeUI::SShared& context);
    ~ParamChangedNotifier() override;

    void UpdateViewFromModel(int32_t id) override;
    void timerCallback() override;

    int32_t GetIntervalMs() const { return m_intervalMs; }
    bool IsPending() const { return m_pending; }

protected:
    // The quiet period starts again: the timer is stopped and started with the interval.
    // Tests drive time through this seam.
    virtual void RestartQuietPeriod(int32_t intervalMs);

private:
    struct OwnSignal;

    bool m_pending = false;
    std::unique_ptr<OwnSignal> m_oneParamChanged;
    int32_t m_intervalMs = kDefaultIntervalMs;
};

} // namespace Tarvel::JuceTarvelLib
