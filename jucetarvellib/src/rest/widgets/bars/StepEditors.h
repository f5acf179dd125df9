#pragma once

// Two small step editors over bound parameters, painted in software:
// - PartialSelector ("partialselector"): a row of numbered cells, one per partial
//   ("nb-partials", 16 unless given); the bound discrete parameter's value index is the
//   partial chosen, which a click on a cell sets and which is filled with the foreground colour.
// - VelocityRollWithFloatParams ("velocityroll"): one velocity handle per bound parameter (a
//   stem from the bottom with a circle at the value's height), a press or a drag across the
//   roll setting the nearest step to the pointer's height, as a velocity lane under a step
//   sequencer.
//
// Thread: the message thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class PartialSelector : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    PartialSelector(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId,
                    int partials);

    int GetPartialCount() const { return m_partials; }
    // The partial chosen, from 0.
    int GetSelected();
    // The cell under a point of the widget, or -1.
    int CellAt(juce::Point<float> point) const;

    void mouseDown(const juce::MouseEvent& e) override;
    void PaintDrawables(juce::Graphics& g) override;
    void UpdateViewFromModel(int32_t id) override;

    juce::Colour textColour{0xFFE6E8EBu};

private:
    int m_partials;
};

class VelocityRollWithFloatParams : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    VelocityRollWithFloatParams(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                const std::vector<int32_t>& paramIds);

    // The step whose stem is nearest a horizontal position, and the value of a height.
    size_t StepAt(float x) const;
    float ValueAt(float y) const;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void PaintDrawables(juce::Graphics& g) override;
    void UpdateViewFromModel(int32_t id) override;

private:
    void SetFromPointer(juce::Point<float> point);

    std::vector<int32_t> m_ids;
    int32_t m_gestureId = -1;
};

} // namespace Tarvel::JuceTarvelLib
