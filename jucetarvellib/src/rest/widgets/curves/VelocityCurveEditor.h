#pragma once

// A point-curve editor bound to parameters ("velocitycurveeditor"): the curve's points are
// stored as (x, y) pairs of normalised parameters on a grid of 1/127, the number of points in
// a parameter of its own, and incoming note velocities show as short-lived markers under the
// curve. The parameter list holds 128 velocity-hit slots, then the point count, then the pairs.
//
// Thread: the message thread only.

#include <vector>

#include <juce_events/juce_events.h>

#include "core/binding/IViewControlled.h"
#include "rest/widgets/curves/BasicCurveEditor.h"

namespace Tarvel::JuceTarvelLib
{

class VelocityCurveEditor : public BasicCurveEditor, public DeclarativeUI::IViewControlled, private juce::Timer
{
public:
    static constexpr int kHitSlots = 128;
    static constexpr int kHitTicks = 20;
    static constexpr int kHitPeriodMs = 60;

    VelocityCurveEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                        const std::vector<int32_t>& paramIds, bool firstXFixed, bool lastXFixed, int gapSize);
    ~VelocityCurveEditor() override;

    // The creator of "velocitycurveeditor".
    static std::unique_ptr<VelocityCurveEditor> Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                       DeclarativeUI::SShared& context,
                                                       DeclarativeUI::IParameterControllerGenerator* generator);

    void UpdateAfterChildrenLoading() override;
    void PaintDrawables(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void UpdateViewFromModel(int32_t id) override;
    void OnPointDragged(DraggablePoint* point, int index, juce::Point<int> centre, const juce::MouseEvent& e) override;
    void OnPointMouseDown(DraggablePoint* point, int index, juce::Point<int> centre,
                          const juce::MouseEvent& e) override;

    void WriteCurveToParameters();

    // One tick of the hit markers' fade (the timer's callback).
    void FadeTick() { timerCallback(); }
    bool IsFading() const { return isTimerRunning(); }
    const std::vector<int32_t>& GetHitCounters() const { return m_hitCounters; }
    int32_t GetCountParam() const { return m_countParam; }
    const std::vector<int32_t>& GetCurveParams() const { return m_curveParams; }

private:
    void timerCallback() override;
    float ValueOf(int32_t id);

    int32_t m_countParam = -1;
    std::vector<int32_t> m_curveParams;
    std::vector<int32_t> m_hitParams;
    std::vector<int32_t> m_hitCounters;
    std::vector<float> m_hitValues;
};

} // namespace Tarvel::JuceTarvelLib
