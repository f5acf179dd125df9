#pragma once

// Lets one component, the mask, lie over others and hand its mouse gestures on to them:
// right-button gestures to the "right_click" targets, left-button gestures to the others. The
// mask keeps receiving the mouse; the targets get its events as if they had received them.
//
// Thread: message thread only.

#include <cstdint>
#include <string>
#include <vector>

#include <rapidxml.hpp>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

class MouseDispatcher : public DeclarativeUI::ISmartComponentListener
{
public:
    enum TargetKind : int32_t
    {
        RightButtonTarget = 0,
        LeftButtonTarget = 1,
    };
    struct Target
    {
        // Targets are not listened to: one may go before the mask.
        juce::Component::SafePointer<DeclarativeUI::SmartComponent> component;
        int32_t kind = LeftButtonTarget;
    };

    MouseDispatcher(const std::string& name, DeclarativeUI::SmartComponent* mask);
    ~MouseDispatcher() override;

    // A "mouse_dispatcher" element. Throws Tarvel::CException on declaration errors.
    static MouseDispatcher* Create(const rapidxml::xml_node<>& node, const std::string& title,
                                   DeclarativeUI::SShared& context);
    // Reads the "smartcomponent" children of node into the dispatcher's targets.
    static void GetDispatcherTargets(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context,
                                     MouseDispatcher& dispatcher);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    DeclarativeUI::SmartComponent* GetMask() const { return m_mask; }
    const std::vector<Target>& GetTargets() const { return m_targets; }

private:
    // Calls forward on the targets the event's buttons select: right-button ones first.
    template <typename Forward>
    void ForEachSelectedTarget(const juce::MouseEvent& e, Forward&& forward);

    DeclarativeUI::SmartComponent* m_mask;
    std::vector<Target> m_targets;
};

} // namespace Tarvel::JuceTarvelLib
