#pragma once

// The step pattern of a trance gate ("trance-gate-sequencer-editor"): 2 to 32 steps drawn as a
// ring of pie segments clockwise from twelve o'clock; each step on or off, an on step possibly
// tied to the next, tied runs drawn as one arc. Clicks switch steps, drags around the ring
// paint, erase or tie runs. The pattern lives in parameters: the step and tie flags (32 bytes
// each), the number of steps and, optionally, the step being played.
//
// Thread: the message thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/binding/IViewControlledWithParamList.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class TranceGateSequencerEditor : public DeclarativeUI::SmartComponent,
                                  public DeclarativeUI::IViewControlledWithParamList
{
public:
    static constexpr int kMaxSteps = 32;
    enum ParamIndex : size_t
    {
        StepsParam = 0,
        TiesParam = 1,
        CountParam = 2,
        CurrentParam = 3,
    };
    enum DragMode : int
    {
        DragNone = 0,
        DragPaint = 1,
        DragPaintAndTie = 2,
        DragErase = 3,
    };
    struct Segment
    {
        float endAngle = 0.0f;
        juce::Path hitPath;
        juce::Path shapePath;
    };
    struct Colours
    {
        juce::Colour stepOff{0xFF000000u};
        juce::Colour stepOn{0xFF0000FFu};
        juce::Colour stepHover{0xFF00FFFFu};
        juce::Colour currentStepOn{0xFFFFC0CBu};
        juce::Colour currentStepOff{0xFFFFC0CBu};
    };

    // Errors are Tarvel::CException.
    TranceGateSequencerEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                              const DeclarativeUI::ParamListSpec& spec, const Colours& colours);
    ~TranceGateSequencerEditor() override;

    // The creator of "trance-gate-sequencer-editor".
    static std::unique_ptr<TranceGateSequencerEditor> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                             DeclarativeUI::SShared& context);

    void UpdateViewFromModel(int32_t id) override;
    void UpdateChildrenLayout() override;
    void PaintDrawables(juce::Graphics& g) override;
    bool hitTest(int x, int y) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    bool RegisterSlotImpl(const std::string& name) override;

    using DeclarativeUI::IViewControlled::RegisterSignalImpl;
    using DeclarativeUI::IViewControlled::RegisterSlotImpl;
    using SmartComponent::RegisterSignalImpl;

    void RebuildPaths(bool keepGeometry);
    // Writes the step and tie flags and the step count to their parameters.
    void WriteSequence();
    void HighlightSegment(juce::Graphics& g, uint32_t step, juce::Colour colour);
    void DuplicateSequence();
    void Rotate(bool left);

    // The count a normalised "nb-steps" value stands for: 2 to 32.
    static int CountFromValue(float value);

    int GetStepCount() const { return m_stepCount; }
    uint32_t GetSegmentCount() const { return m_segmentCount; }
    bool IsOn(int step) const { return m_stepOn[static_cast<size_t>(step)] != 0; }
    bool IsTied(int step) const { return m_tie[static_cast<size_t>(step)] != 0; }
    const Segment& GetSegment(int step) const { return m_segments[static_cast<size_t>(step)]; }
    bool IsHoverValid() const { return m_hoverValid; }
    uint32_t GetHoverStep() const { return m_hoverStep; }
    uint32_t GetCurrentStep() const { return m_currentStep; }
    int GetDragMode() const { return m_dragMode; }
    const Colours& GetColours() const { return m_colours; }

private:
    // The first laid-out step whose segment contains the point, or -1.
    int StepAt(juce::Point<float> point) const;
    void CopyBytes(size_t param, std::array<uint8_t, kMaxSteps>& into);
    void ClearTiesAround(uint32_t step);

    int m_stepCount = kMaxSteps;
    std::array<uint8_t, kMaxSteps> m_stepOn{};
    std::array<uint8_t, kMaxSteps> m_tie{};
    uint32_t m_segmentCount = kMaxSteps;
    uint32_t m_currentStep = 0;
    std::array<Segment, kMaxSteps> m_segments;
    int m_dragMode = DragNone;
    bool m_dragBackward = false;
    bool m_restoring = false;
    uint32_t m_hoverStep = 0;
    bool m_hoverValid = false;
    uint32_t m_downStep = 0;
    bool m_downValid = false;
    bool m_downStepWasOn = false;
    int m_dragStartCount = kMaxSteps;
    std::array<uint8_t, kMaxSteps> m_dragStartSteps{};
    std::array<uint8_t, kMaxSteps> m_dragStartTies{};
    Colours m_colours;
};

} // namespace Tarvel::JuceTarvelLib
