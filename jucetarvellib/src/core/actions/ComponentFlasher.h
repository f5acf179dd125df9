#pragma once

// The "component-flasher" action: draws attention to components by animating one colour
// attribute of each (a background, a text colour): the colour blends towards a flash colour
// (fade-in), stays (hold) and blends back (fade-out), one step per timer tick. A flash yields
// to any other writer of the attribute: when the colour changed behind it, that component's
// flash ends where it is.
//
// Thread: message thread only (a JUCE timer).

#include <cstdint>
#include <map>
#include <string>

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>
#include <rapidxml.hpp>

#include "core/component/SmartComponent.h"
#include "language/signals/Signals.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

struct ComponentFlasherAttributes
{
    juce::Colour flashColour{0xFFFFFFFFu};
    float flashAlpha = 1.0f;
    uint32_t fadeInSteps = 0;
    uint32_t holdSteps = 0;
    uint32_t fadeOutSteps = 20;
    int32_t refreshRate = 20;
    int32_t step = 0;
    // 0 fade-in, 1 hold, 2 fade-out.
    int32_t phase = 0;
    bool refreshColourOnFlash = true;
};

class ComponentFlasher : public DeclarativeUI::ISmartComponentListener,
                         public DeclarativeUI::Slots,
                         public juce::Timer,
                         public ComponentFlasherAttributes
{
public:
    // The colour that stands for "no colour of its own": transparent white.
    static constexpr uint32_t kNoColour = 0x00FFFFFFu;

    struct Entry
    {
        std::string attributeName;
        juce::Colour flashColour;
        float flashAlpha = 1.0f;
        juce::Colour restColour;
        juce::Colour currentColour;
        bool active = false;
    };

    static ComponentFlasher* Create(const rapidxml::xml_node<>& node, const std::string& title,
                                    DeclarativeUI::SShared& context);

    ComponentFlasher(const std::string& title, const ComponentFlasherAttributes& attributes);
    ~ComponentFlasher() override;

    // Adds or replaces the component's entry; kNoColour takes the flasher's own flash colour.
    void AddComponent(DeclarativeUI::SmartComponent* component, const std::string& attributeName, juce::Colour colour);
    void Flash();
    void FlashComponent(DeclarativeUI::SmartComponent* component);
    void FinishFlash();

    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void timerCallback() override;

    const std::map<DeclarativeUI::SmartComponent*, Entry>& GetEntries() const { return m_entries; }

protected:
    // Starts the tick timer; tests drive the ticks themselves through this seam.
    virtual void StartTicking(int periodMs) { startTimer(periodMs); }

private:
    void StartPhase();
    float BlendFactor(const Entry& entry) const;
    void Begin(DeclarativeUI::SmartComponent* component, Entry& entry, bool rereadRest);
    static juce::Colour ReadColour(DeclarativeUI::SmartComponent& component, const std::string& name);
    static void WriteColour(DeclarativeUI::SmartComponent& component, const std::string& name, juce::Colour colour);
    int PeriodMs() const;

    std::map<DeclarativeUI::SmartComponent*, Entry> m_entries;
};

} // namespace Tarvel::JuceTarvelLib
