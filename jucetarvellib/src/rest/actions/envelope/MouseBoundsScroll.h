#pragma once

// The "mouseboundsscroll" action: scrolls a time ruler while a point of an envelope editor is
// dragged beyond the ruler's visible part, every 33 ms by how far the point lies outside, and
// keeps the point under the mouse meanwhile.
//
// Thread: message thread only (the timer runs there too).

#include <string>

#include <juce_events/juce_events.h>
#include <rapidxml.hpp>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class IMouseBoundsScrollComp;
class TimeRuler;

class MouseBoundsScroll : public DeclarativeUI::ISmartComponentListener, public juce::Timer
{
public:
    static MouseBoundsScroll* Create(const rapidxml::xml_node<>& node, const std::string& title,
                                     DeclarativeUI::SShared& context);

    // Throws Tarvel::CException without an editor or a ruler, or when the editor has no
    // IMouseBoundsScrollComp.
    MouseBoundsScroll(const std::string& title, TimeRuler* ruler, DeclarativeUI::SmartComponent* draggedComponent);
    ~MouseBoundsScroll() override;

    void onSmartComponentMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void timerCallback() override;

    int ComputeStep() const;
    int GetStep() const { return m_step; }

private:
    TimeRuler* m_ruler;
    IMouseBoundsScrollComp* m_source = nullptr;
    DeclarativeUI::SmartComponent* m_dragged;
    int m_step = 0;
    bool m_inTick = false;
};

} // namespace Tarvel::JuceTarvelLib
