#pragma once

// Sets a group of buttons or sliders in one gesture ("click_and_drag_selector"): press one
// member and sweep over the others. Buttons swept over take the pressed button's state;
// sliders swept over are pressed in turn, so a row of faders can be drawn like a curve. A
// listener of its members, not a component.
//
// Thread: the message thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class ISlider;
class Slider;

class ClickAndDragSelector : public DeclarativeUI::ISmartComponentListener
{
public:
    ClickAndDragSelector(const std::string& name, DeclarativeUI::SmartComponent* parent);
    ~ClickAndDragSelector() override;

    // The creator of the action; errors are Tarvel::CException.
    static std::unique_ptr<ClickAndDragSelector> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                        DeclarativeUI::SShared& context);
    // Registers the member a "children" element names.
    void AddChild(const rapidxml::xml_node<>& node, const DeclarativeUI::SShared& context);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    float GetDragValue() const { return m_dragValue; }
    bool IsHandoverStarted() const { return m_handoverStarted; }
    const std::vector<DeclarativeUI::SmartComponent*>& GetChildren() const { return m_children; }
    DeclarativeUI::SmartComponent* GetParent() const { return m_parent; }

private:
    // The control of kind T at a point of the parent: the component there or its nearest
    // ancestor of that kind inside the parent.
    template <class T>
    T* At(juce::Point<int> point) const;
    void DragSlider(Slider& origin, const juce::MouseEvent& e);
    void DragISlider(ISlider& origin, const juce::MouseEvent& e);

    DeclarativeUI::SmartComponent* m_parent;
    std::vector<DeclarativeUI::SmartComponent*> m_children;
    float m_dragValue = -1.0f;
    bool m_handoverStarted = false;
    bool m_releasing = false;
    Slider* m_currentSlider = nullptr;
    std::vector<Slider*> m_touchedSliders;
    ISlider* m_currentISlider = nullptr;
    std::vector<ISlider*> m_touchedISliders;
};

} // namespace Tarvel::JuceTarvelLib
