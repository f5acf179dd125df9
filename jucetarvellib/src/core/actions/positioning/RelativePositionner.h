#pragma once

// Keeps one component beside a reference component (above, below, left or right of it, with an
// offset proportional to its own size), optionally taking the reference's width or height and
// its visibility. Rules may be guarded by the visibility of a condition component; the first
// rule that applies wins. The rules are applied again whenever a reference or a condition
// component changes.
//
// Thread: message thread only.

#include <cstdint>
#include <string>
#include <vector>

#include <rapidxml.hpp>

#include "core/component/SmartComponent.h"
#include "language/signals/Signals.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

struct PlacementRule
{
    enum Direction : int32_t
    {
        Top = 0,
        Bottom = 1,
        Left = 2,
        Right = 3,
    };
    DeclarativeUI::SmartComponent* reference = nullptr;
    int32_t direction = Top;
    // In units of the positioned component's height (top, bottom) or width (left, right).
    float offset = 0.0f;
    bool adaptSize = false;
    bool adaptVisibility = true;
    DeclarativeUI::SmartComponent* condition = nullptr;
};

class RelativePositionner : public DeclarativeUI::ISmartComponentListener, public DeclarativeUI::Slots
{
public:
    RelativePositionner(const std::string& name, DeclarativeUI::SmartComponent* component,
                        std::vector<PlacementRule> rules);
    ~RelativePositionner() override;

    // A "relative-positionner" element. Throws Tarvel::CException on declaration errors.
    static RelativePositionner* Create(const rapidxml::xml_node<>& node, const std::string& title,
                                       DeclarativeUI::SShared& context);
    // One rule from a "condition" child or from the element itself.
    static PlacementRule GetInfo(const rapidxml::xml_node<>& node, const std::string& title,
                                 DeclarativeUI::SShared& context);

    // Applies the rules in order until one applies.
    void Reposition();
    bool ApplyRule(const PlacementRule& rule);

    void onSmartComponentResized(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentGeometryChanged(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentMoved(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentVisibilityChanged(DeclarativeUI::SmartComponent* component, bool showing) override;
    void onAllGUILoaded() override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    const std::vector<PlacementRule>& GetRules() const { return m_rules; }
    bool IsStopped() const { return m_stopped; }

private:
    // Not listened to: it may go before the positioner.
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> m_component;
    std::vector<PlacementRule> m_rules;
    bool m_stopped = false;
    // Moving the component can notify a listened component again; one pass at a time.
    bool m_repositioning = false;
};

} // namespace Tarvel::JuceTarvelLib
