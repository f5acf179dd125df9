#pragma once

// The base of every slider of the declarative interface: a smart component bound to one or
// more parameters that turns drags, wheel turns and double-clicks into normalised values,
// writes them through the parameter's controller and keeps its view in step. Views derive
// from it and paint; the composer joins a view with feature mixins and overrides the
// feature hooks below by asking each mixin in turn.
//
// Terms: the parameter value p is the controller's normalised value; the slider value s is
// p, or 1 - p with "reverse". Drags, the wheel and painting work on s.
//
// Thread: message thread only (mouse events, timers, slots, parameter notifications).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"
#include "ISliderAttribute.h"
#include "ISliderTimers.h"
#include "SliderValueModel.h"

namespace Tarvel::JuceTarvelLib
{

// A range painted by a feature: from, to, the value inside it and the alphas at its ends.
struct SliderValueRange
{
    float from = 0.f;
    float to = 0.f;
    float value = 0.f;
    float startAlpha = 1.f;
    float endAlpha = 1.f;
};

class ISlider : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, public ISliderAttribute
{
public:
    // Mouse event kinds of HandleMouseEvent.
    enum MouseEventKind : int32_t
    {
        ButtonDown = 0,
        ButtonUp = 1,
        Drag = 2,
        DoubleClick = 3,
        WheelDrag = 4,
        EnterExit = 5,
        Move = 6,
    };

    ISlider(const std::string& name, const ISliderAttribute& attributes,
            DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int32_t>& paramIds);
    ~ISlider() override;

    // juce::Component and SmartComponent
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    // Focused: the arrow keys move the value by a step of its mapping (up and right raise it),
    // Page Up and Page Down by a page (SliderMath::KeyboardStepsOf), Home puts the default back.
    bool keyPressed(const juce::KeyPress& key) override;
    void UpdateAfterChildrenLoading() override;
    const AttributeTable& GetAttributeDescriptors() const override;
    using SmartComponent::RegisterSignalImpl;
    using SmartComponent::RegisterSlotImpl;

    // IViewControlled
    void UpdateViewFromModel(int32_t id) override;
    void NotifyValuePair(float first, float second) override;
    void SetParamIdForIndex(int32_t index, int32_t id) override;

    // The view-level refresh for a changed parameter.
    virtual void OnParamValueChanged(int32_t paramId);
    // The value text of a parameter: its step, or its mapped value through the holder's text.
    virtual std::string GetParamValueString(int32_t paramId);
    // The tooltip lines: none without "slider-tooltip", else the standard line through the
    // template.
    virtual void FillTooltip(std::vector<DeclarativeUI::ParamTooltipInfo>& lines);

    // Operations views and the composer override.
    virtual void SetActiveParamIndex(size_t index);
    virtual bool IsBipolarView(int32_t paramId) const;
    virtual juce::Rectangle<float> GetThumbBounds(float value, float size) const;
    virtual void PaintSpan(juce::Graphics& g, float start, float length, juce::Colour colour, juce::Colour overlay,
                           bool mirrored);
    // ticks: draw the region's ends (it is editable); glow: the region is hovered.
    virtual void PaintHighlightedRegion(juce::Graphics& g, float from, float to, juce::Colour colour,
                                        juce::Colour overlay, bool ticks, bool glow);
    virtual void PaintMarker(juce::Graphics& g, float value, juce::Colour colour, juce::Colour overlay,
                             int32_t paramId);
    virtual void RepaintMarkers(float oldValue, float newValue);
    virtual void RepaintSpan(float from, float to);
    virtual void PaintValueRange(juce::Graphics& g, const SliderValueRange& range, juce::Colour colour,
                                 juce::Colour overlay, int32_t paramId);
    virtual void LoadViewAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context);
    virtual bool HandleMouseEvent(int32_t kind, const juce::MouseEvent& e, int32_t& paramId);
    virtual bool HandleMouseWheel(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel, int32_t& paramId);
    virtual bool FeaturesTakeMouse() const { return true; }
    virtual float GetSensitivity(const juce::MouseEvent& e, int32_t paramId);
    virtual DragValue ComputeDragValue(float base, float delta, int32_t paramId);
    virtual float ApplyNormalizedValue(float value, int32_t paramId, const MappingTools::PotardMappingHolder& mapping,
                                       bool fine);
    virtual bool IsFeatureHoverZone() const;
    virtual std::string_view GetViewName() const { return "slider"; }
    virtual std::string_view GetFeatureSetName() const { return {}; }

    // Value operations for the timers, features and other widgets.
    void SetNormalizedValue(float s);
    float ComputeAndApplyValue(float s, int32_t paramId = -1);
    void BeginDrag(const juce::MouseEvent& e, int32_t paramId, float s);
    float MouseDrag(const juce::MouseEvent& e, int32_t paramId, float s, float sensitivity, bool apply, bool restart);
    float GetDragDistance(const juce::MouseEvent& e) const;
    float GetEffectiveSensitivity(const juce::MouseEvent& e, int32_t paramId);
    float GetDisplayValue(int32_t paramId);
    std::string GetValueText(int32_t paramId, bool useParamTexts, bool appendUnit, int32_t precision);

    // The slider value of a parameter (-1: the active one), and its parameter facts.
    float GetSliderValue(int32_t paramId);
    SliderParamFacts GetParamFacts(int32_t paramId);
    // The id of the active parameter and of the displayed one.
    int32_t GetActiveParamId();
    int32_t GetDisplayedParamId() const;
    // The MIDI-learn overlay of the active parameter while enabled, else transparent white.
    juce::Colour GetMidiLearnOverlay();
    // Whether a MIDI-learn mode captures the parameter's gestures.
    bool IsMidiLearnCapturing(int32_t paramId);
    // The component and all its parents are enabled.
    bool IsEnabledForEvents() const;
    // Height over the reference height; 1 until that is known.
    float GetHeightScale() const;
    // Set while the developer inspector has selected this slider: Shift-drags then belong to
    // the inspector and leave the value alone.
    void SetInspectorSelected(bool on) { mInspectorSelected = on; }
    bool IsInspectorSelected() const { return mInspectorSelected; }

    // Where the pointer goes when the drag of e ends ("drag-release-pos"), on the screen;
    // none for "clip-to-bounds".
    std::optional<juce::Point<float>> GetReleasePointerPosition(const juce::MouseEvent& e);

    ISliderTimerReset& GetResetTimer() { return *mResetTimer; }
    ISliderTimerHover& GetHoverTimer() { return *mHoverTimer; }

    // Drag state (see SliderDrag).
    SliderDrag mDrag;
    float& mGuiOldValueNormalized = mDrag.mGuiOldValueNormalized;
    int32_t& mDragParamId = mDrag.mDragParamId;
    float mWheelOffset = 0.f;
    float mSmoothWheelAccumulator = 0.f;
    int32_t mDragEventKind = Drag;
    float mRoundingRemainder = 0.f;
    float mHoverAmount = 0.f;
    bool mDragSuppressed = false;
    bool mIsDragging = false;
    int32_t mBaseHeight = 0;
    size_t mParamIdxToPaint = 0;
    float mLastShownValue = -1.f;
    int32_t mViewPaintMode = 0;
    int32_t mMouseParamId = -1;
    int32_t mClickDistanceThreshold = 4;
    juce::Time mLastWheelTime;
    int mLastWheelCount = -1; // the desktop's wheel count at mLastWheelTime
    float mGhostValue = -1.f;

protected:
    // Emits "ValueScaledChanged" (paramId, mapped value).
    void EmitValueScaled(double paramId, double mapped);

private:
    struct SliderSignals;
    // The controller of an id, through the one looked up when the drag began while the id and
    // the binding are the same: a drag asks for it several times per mouse event.
    IParameterController& ControllerOf(int32_t paramId);
    struct DragController
    {
        IParameterController* controller = nullptr;
        int32_t paramId = -1;
        uint32_t binding = 0;
    };
    DragController mDragController;
    std::unique_ptr<SliderSignals> mSignals;
    std::unique_ptr<ISliderTimerReset> mResetTimer;
    std::unique_ptr<ISliderTimerHover> mHoverTimer;
    juce::Point<float> mButtonDownScreenPos;
    bool mInspectorSelected = false;
};

} // namespace Tarvel::JuceTarvelLib
