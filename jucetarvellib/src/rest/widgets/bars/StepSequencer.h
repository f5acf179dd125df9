#pragma once

// A row of N step sliders edited together: the mouse paints the step values across the row
// with the draw, line or erase tool; the widget's own parameters give the number of active
// steps, the playing step, per-step link and accent flags and optional grid resolutions.
// Steps are the framework's sliders (ISlider or Slider children, in declaration order).
//
// Parameter layout: 0 length, 1 playing step, then the N link flags (with "link"), the N
// accent flags (with "accent"), then the optional horizontal and vertical grid resolutions.
//
// Thread: the message thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}
class BasicMidiAssignmentManager;
class ISlider;
class Slider;

enum class StepTool : int32_t
{
    Draw = 0,
    Line = 1,
    Erase = 2,
    StepDrag = 3,
};

struct StepSequencerSettings
{
    uint64_t maxStep = 0;
    uint64_t minStep = 0;
    juce::Colour accentColour{0x00000000u};
    juce::Colour currentColour{0x00000000u};
    juce::Colour axisColour{0x00000000u};
    juce::Colour gridColour{0x00000000u};
    bool link = true;
    bool accent = true;
    bool autoLayout = false;
    bool glowOnAxis = false;
    bool drawGradient = true;
    bool uniformStepsColour = false;
    float resetValue = 0.5f;
    float stepMargin = 4.0f;
    float gradientAlpha = 0.3f;
    uint64_t horizontalGrid = 1;
    uint64_t verticalGrid = 1;
};

class StepSequencer : public DeclarativeUI::SmartComponent,
                      public DeclarativeUI::IViewControlled,
                      public DeclarativeUI::ISmartComponentListener
{
public:
    StepSequencer(const std::string& name, const StepSequencerSettings& settings,
                  DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int32_t>& paramIds);
    ~StepSequencer() override;

    // The "step-sequencer" element. Errors are Tarvel::CException.
    static std::unique_ptr<StepSequencer> Create(const XmlNode& node, const std::string& name,
                                                 DeclarativeUI::SShared& context,
                                                 DeclarativeUI::IParameterControllerGenerator* generator,
                                                 BasicMidiAssignmentManager* midiManager);
    static StepSequencerSettings ReadSettings(const XmlNode& node, DeclarativeUI::SShared& context);

    // SmartComponent
    void UpdateAfterChildrenLoading() override;
    void PaintDrawables(juce::Graphics& g) override;
    void PaintOver(juce::Graphics& g) override;
    void UpdateChildrenLayout() override;
    // IViewControlled
    void UpdateViewFromModel(int32_t id) override;
    // ISmartComponentListener (from the steps)
    void onSmartComponentMouseDown(DeclarativeUI::SmartComponent* step, const juce::MouseEvent& e) override;
    void onSmartComponentMouseUp(DeclarativeUI::SmartComponent* step, const juce::MouseEvent& e) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* step, const juce::MouseEvent& e) override;

    void UpdateFromModel();
    void UpdateStepAppearance();
    void ApplyTool(int x, float y);
    size_t StepIndexAt(int x) const;
    void SetStepValue(size_t index, float value);
    void SetStepsOwnDrag(bool on);
    void Shift(bool towardsEnd);
    void SelectTool(int tool);
    void EraseAll();
    void Randomize();

    // The grid line colour of vertical line i.
    juce::Colour GridLineColour(uint64_t i) const;

    // Plain accessors (tests and other widgets).
    StepTool GetActiveTool() const { return m_activeTool; }
    StepTool GetSelectedTool() const { return m_selectedTool; }
    uint64_t GetLength() const { return m_length; }
    uint64_t GetCurrentStep() const { return m_currentStep; }
    uint64_t GetHorizontalGrid() const { return m_horizontalGrid; }
    uint64_t GetVerticalGrid() const { return m_verticalGrid; }
    size_t GetLinkStart() const { return m_linkStart; }
    size_t GetAccentStart() const { return m_accentStart; }
    size_t GetHorizontalGridIndex() const { return m_horizontalGridIndex; }
    size_t GetVerticalGridIndex() const { return m_verticalGridIndex; }
    const std::vector<uint8_t>& GetHorizontalGridChoices() const { return m_horizontalGridChoices; }
    const std::vector<uint8_t>& GetVerticalGridChoices() const { return m_verticalGridChoices; }
    size_t GetStepCount() const { return m_steps.size(); }
    DeclarativeUI::SmartComponent* GetStep(size_t i) const { return i < m_steps.size() ? m_steps[i] : nullptr; }
    size_t GetTouchedCount() const { return m_touchedSteps.size(); }

private:
    float NormalizedOf(size_t position);
    void ReadGridChoices(size_t position, std::vector<uint8_t>& list);
    int StepX(size_t i) const { return m_steps[i]->getX(); }
    void CheckStepOrder();
    void OpenGesture(size_t index);
    void CloseGesture(size_t index);
    void SetStepTooltip(DeclarativeUI::SmartComponent* step, bool on);

    StepSequencerSettings m_settings;
    std::vector<int32_t> m_params;
    std::vector<DeclarativeUI::SmartComponent*> m_steps;
    // The steps as the slider kind they are (null for the other kind).
    std::vector<ISlider*> m_sliderSteps;
    std::vector<Slider*> m_oldSteps;
    std::vector<bool> m_touched;
    // The controller each touched step's gesture was opened on, with the step's binding
    // generation then: while that holds, the gesture is closed on it without a new look-up.
    struct OpenedGesture
    {
        IParameterController* controller = nullptr;
        uint32_t binding = 0;
    };
    std::vector<OpenedGesture> m_gestures;
    bool m_stepsOrdered = false;
    std::vector<juce::Colour> m_stepColours;
    std::vector<float> m_linkValues, m_accentValues;
    std::vector<int> m_stepWidths;
    StepTool m_activeTool = StepTool::Draw;
    StepTool m_selectedTool = StepTool::Draw;
    uint64_t m_startIndex = 0, m_currentIndex = 0;
    float m_startValue = 0.f, m_currentValue = 0.f;
    uint64_t m_currentStep = 0;
    uint64_t m_length = 0;
    uint64_t m_n = 0;
    juce::Colour m_stepBackgroundColour, m_stepColour, m_inactiveColour;
    // The indices of the steps written since the last release, in order.
    std::vector<size_t> m_touchedSteps;
    uint64_t m_horizontalGrid = 1, m_verticalGrid = 1;
    size_t m_linkStart = 2, m_accentStart = 0, m_horizontalGridIndex = 0, m_verticalGridIndex = 0;
    std::vector<uint8_t> m_horizontalGridChoices, m_verticalGridChoices;
};

} // namespace Tarvel::JuceTarvelLib
