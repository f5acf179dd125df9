#pragma once

// A two-dimensional pad ("vocalfilter") that sets two parameters at once: a dot whose x is the
// first parameter and whose y is the second, upside down (top = 1), kept inside a circle
// around the centre, with a ring through the dot.
//
// Thread: the message thread only.

#include <memory>
#include <string>
#include <vector>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class VocalFilterComponentXY : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    // Throws Tarvel::CException when fewer than two parameters are bound.
    VocalFilterComponentXY(const std::string& name, const std::vector<int32_t>& paramIds,
                           DeclarativeUI::IParameterControllerGenerator* generator);

    // The creator of "vocalfilter".
    static std::unique_ptr<VocalFilterComponentXY> Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                          DeclarativeUI::SShared& context);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenLayout() override;
    void PaintDrawables(juce::Graphics& g) override;
    void UpdateViewFromModel(int32_t id) override;

    // A drag to a pixel position (tests drive it without a pointer); needs a press first.
    void DragTo(juce::Point<float> pixel);
    // The "initcurrentxy" slot: a dot exactly in the centre moves slightly off it.
    void InitCurrentXY();

    float GetCurrentX() const { return m_currentX; }
    float GetCurrentY() const { return m_currentY; }
    void SetDragging(bool on) { m_dragging = on; }

private:
    bool IsShownOnScreen() const;

    std::vector<int32_t> m_paramIds;
    float m_currentX = 0.5f;
    float m_currentY = 0.5f;
    bool m_dragging = false;
    int m_referenceHeight = 0;
};

} // namespace Tarvel::JuceTarvelLib
