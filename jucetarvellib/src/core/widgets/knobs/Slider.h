#pragma once

// The plain parameter-bound knob or fader of descriptions ("knob", "fader"): one parameter,
// drawn in one of nine styles from an image strip, a single cap image or its colours. Drags
// move it vertically or horizontally, a click on a fader outside its cap jumps, a
// double-click resets it (or drops its fine part with Ctrl), the text style takes a typed
// value, and a reset time makes it glide back to the default after release. It is not one
// of the composed sliders; the double, hoverable and OpenGL knobs derive from it, so the
// virtual operations below are a contract.
//
// Values: the display value is the parameter's normalised value snapped to its items (for a
// discrete parameter) and reversed with "style-reverse"; drags and painting work on it.
//
// Thread: the message thread only (mouse, keys, the reset timer, slots and painting).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"
#include "math/mapping/PotardMappingHolder.h"
#include "core/widgets/knobs/SliderAttributes.h"

namespace Tarvel::JuceTarvelLib
{

class BasicMidiAssignmentManager;

class Slider : public DeclarativeUI::SmartComponent,
               public DeclarativeUI::IViewControlled,
               public juce::TextEditor::Listener
{
public:
    // Glides the value back to the parameter's default in steps of 10 ms after a release.
    class TimerReset : public juce::Timer
    {
    public:
        explicit TimerReset(Slider& owner)
            : m_owner(owner)
        {
        }
        ~TimerReset() override { stopTimer(); }
        void timerCallback() override;
        // Arms the glide from the current display value (the release does this).
        void Arm();

        int32_t resetTimeMs = 0;
        int32_t remaining = 0;
        float startValue = 0.0f;

    private:
        Slider& m_owner;
    };

    Slider(const std::string& name, const SliderAttributes& attributes,
           DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId);
    ~Slider() override;

    // juce::Component
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    bool hitTest(int x, int y) override;
    void inputAttemptWhenModal() override;

    // SmartComponent
    void UpdateAfterChildrenLoading() override;
    void PaintDrawables(juce::Graphics& g) override;
    void UpdateChildrenLayout() override;
    void AutoSizeFromImage(const std::string& attributeName) override;
    using DeclarativeUI::IViewControlled::RegisterSignalImpl;
    using DeclarativeUI::IViewControlled::RegisterSlotImpl;
    using SmartComponent::RegisterSignalImpl;
    using SmartComponent::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;

    // IViewControlled
    void UpdateViewFromModel(int32_t id) override;
    // Where a second value stands (shown only with "show-ghost"); negative hides it.
    virtual void SetGhostValue(float value);
    // The value as text: mapped at the display (or fine) precision, or the item index plus the
    // discrete value offset.
    virtual std::string GetViewValueText(int32_t id);

    // juce::TextEditor::Listener
    void textEditorTextChanged(juce::TextEditor&) override {}
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

    // Sets the parameter from a display value: snapped to the items, rounded at the display
    // precision (keeping the fine part of the press), reversed back; then the value signals.
    virtual void SetNormalizedValue(float displayValue);
    // Pixels of pointer travel for the whole range; sets fine mode.
    virtual float GetSensitivity(const juce::MouseEvent& e);

    // The display value of a normalised parameter value, and of the current one.
    float GetDisplayValue(float normalized);
    float GetDisplayValue();
    // A normalised position passed through the discretization steps, then the reverse rule.
    float ApplyStepsAndReverse(float value) const;

    // The cap of a fader drawn from a single image at display value v; empty without image.
    juce::Rectangle<int> GetCapRect(const juce::Image& image, float v) const;
    void PaintFaderCap(juce::Graphics& g, float v);
    void PaintImageOrBar(juce::Graphics& g, const std::string& attributeName);
    // Where the pointer goes back after an unbounded drag, in component coordinates.
    juce::Point<int> GetPointerHomePosition(float v) const;

    // Typed entry of the text style.
    void OpenTextEditor();
    void CloseTextEditor();
    juce::TextEditor* GetTextEditor() const { return m_textEditor.get(); }

    // The creator of "knob" and "fader".
    static std::unique_ptr<Slider> Create(const rapidxml::xml_node<>& node, const std::string& title,
                                          DeclarativeUI::SShared& context, BasicMidiAssignmentManager* midiManager);

    // Fields with plain accessors (other widgets and the tests read them).
    int32_t GetStyle() const { return m_style; }
    bool GetStyleReverse() const { return m_styleReverse; }
    void SetStyleReverse(bool on) { m_styleReverse = on; }
    int32_t GetImageCount() const { return m_imageCount; }
    int32_t GetImageIndex() const { return m_imageIndex; }
    int32_t GetGhostImageIndex() const { return m_ghostImageIndex; }
    int32_t GetValueCount() const { return m_valueCount; }
    int32_t GetDiscretizationSteps() const { return m_discretizationSteps; }
    void SetDiscretizationSteps(int32_t steps) { m_discretizationSteps = steps; }
    const MappingTools::PotardMappingHolder& GetMapping() const { return m_mapping; }
    float GetFineRemainder() const { return m_fineRemainder; }
    bool IsFineMode() const { return m_fineMode; }
    bool IsGestureActive() const { return m_gestureActive; }
    int32_t GetInitialHeight() const { return m_initialHeight; }
    void SetInitialHeight(int32_t height) { m_initialHeight = height; }
    float GetInnerWidth() const { return m_innerWidth; }
    bool GetUnboundedDrag() const { return m_unboundedDrag; }
    void SetUnboundedDrag(bool on) { m_unboundedDrag = on; }
    TimerReset& GetResetTimer() { return m_resetTimer; }
    juce::Colour GetFocusedBackgroundColour() const { return m_focusedBackgroundColour; }
    juce::Colour GetFocusedBorderColour() const { return m_focusedBorderColour; }
    void SetFocusedColours(juce::Colour background, juce::Colour border)
    {
        m_focusedBackgroundColour = background;
        m_focusedBorderColour = border;
    }
    bool GetTypeValue() const { return m_typeValue; }
    void SetTypeValue(bool on) { m_typeValue = on; }
    // While set, drags leave the value alone (a selector drives it); listeners still hear them.
    bool IsSelectorDriven() const { return m_selectorDriven; }
    void SetSelectorDriven(bool on) { m_selectorDriven = on; }
    // While cleared, a press on a fader or bar sets the value at the pointer wherever it lands.
    bool GetJumpOnlyOutsideThumb() const { return m_jumpOnlyOutsideThumb; }
    void SetJumpOnlyOutsideThumb(bool on) { m_jumpOnlyOutsideThumb = on; }
    // The developer tools' selection: Shift-drags then move the component, not the value.
    bool IsInspectorSelected() const { return m_inspectorSelected; }
    void SetInspectorSelected(bool on) { m_inspectorSelected = on; }

protected:
    Slider(const std::string& name, const SliderAttributes& attributes,
           DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int32_t>& paramIds);

    // The parameter the slider talks to (the current entry).
    IParameterController& Controller();
    bool LearnTakesMouse();
    // The three rules of GetSensitivity, for subclasses that apply them only sometimes.
    float SpecialSensitivity(const juce::MouseEvent& e, bool& matched);
    // The hover colour of the component, or the unset colour.
    juce::Colour GetHoverColour();
    // Draws image into area again with its alpha filled with colour; nothing for a
    // transparent colour.
    static void Tint(juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour);
    // Draws what the MIDI-learn overlay asks over area: the image tinted, or area filled.
    void PaintOverlay(juce::Graphics& g, const juce::Image* image, juce::Rectangle<int> area);
    void SetValueCount(int32_t count) { m_valueCount = count; }
    void SetFineMode(bool on) { m_fineMode = on; }
    int32_t GetDiscreteValueOffset() const { return m_discreteValueOffset; }

    // The creator's steps after construction, shared with the double and hoverable knobs.
    static void LoadSliderImage(Slider& slider, const SliderAttributes& attributes, const std::string& title,
                                const std::string& what);
    // The view's attributes, the MIDI hook and the parameter tooltip, with which every plain
    // knob's creator binds the knob it built.
    static void BindCreated(Slider& slider, const rapidxml::xml_node<>& node, const std::string& title,
                            DeclarativeUI::SShared& context, const DeclarativeUI::ParametersAttributes& params,
                            BasicMidiAssignmentManager* midiManager);

private:
    void Construct(const SliderAttributes& attributes);
    void PaintVerticalBar(juce::Graphics& g, float v);
    void PaintHorizontalBar(juce::Graphics& g, float v);
    void PaintText(juce::Graphics& g);
    void PaintIcon(juce::Graphics& g, float v);
    void CommitTypedText(const std::string& text);

    bool m_moved = false;
    int32_t m_imageCount = 0;
    int32_t m_valueCount = -1;
    int32_t m_discretizationSteps = -1;
    float m_dragValue = 0.0f;
    float m_lastMouseX = 0.0f;
    float m_lastMouseY = 0.0f;
    int32_t m_style = kRotaryKnob;
    bool m_styleReverse = false;
    bool m_circular = false;
    int32_t m_faderCursorSize = 0;
    MappingTools::PotardMappingHolder m_mapping;
    float m_fineRemainder = 0.0f;
    bool m_fineMode = false;
    bool m_fineTune = true;
    bool m_followMouse = false;
    TimerReset m_resetTimer;
    int32_t m_discreteValueOffset = 0;
    float m_origin = 0.0f;
    int32_t m_imageIndex = 1;
    int32_t m_croppingMin = 0;
    int32_t m_croppingMax = 0;
    struct OwnSignals;
    std::unique_ptr<OwnSignals> m_signals;
    std::unique_ptr<juce::TextEditor> m_textEditor;
    juce::Colour m_focusedBackgroundColour{UnsetColour};
    juce::Colour m_focusedBorderColour{UnsetColour};
    bool m_typeValue = false;
    bool m_showGhost = false;
    float m_ghostValue = -1.0f;
    int32_t m_ghostImageIndex = 1;
    float m_innerWidth = 1.0f;
    int32_t m_shiftPx = 0;
    int32_t m_initialHeight = 0;
    bool m_unboundedDrag = true;
    bool m_gestureActive = false;
    bool m_selectorDriven = false;
    bool m_jumpOnlyOutsideThumb = true;
    bool m_inspectorSelected = false;
};

} // namespace Tarvel::JuceTarvelLib
