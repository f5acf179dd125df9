#pragma once

// The value arithmetic of a slider, apart from the component: sensitivity, the drag with
// its anchor, the rounding of applied values, the display value and the wheel's steps.
// ISlider feeds it the parameter's facts and the pointer's coordinates along the slider's
// axis, so that a drag gives exactly the same values whatever drives it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ISliderAttribute.h"

namespace Tarvel::JuceTarvelLib
{

// What the slider arithmetic needs to know of a bound parameter.
// Threads: values and arithmetic free of shared state; the sliders use them on the message thread.
struct SliderParamFacts
{
    int32_t numValues = 0; // 0 (or below 1) for a continuous parameter
    bool discrete = false;
};

// A feature's answer to a drag: the value, and whether the drag re-bases on it.
struct DragValue
{
    float value = 0.f;
    bool handled = false;
};

// The value that a slider writes for a slider value s, and what it emits with it.
struct AppliedValue
{
    float parameterValue = 0.f; // p, written to the parameter
    float sliderValue = 0.f;    // p again as a slider value (1 - p when reversed)
    int32_t step = -1;          // the step index of a discrete parameter, else -1
};

namespace SliderMath
{
constexpr float NoSensitivityOpinion = 1000.f;

// Normalised units per pixel. featureAnswer is the features' sensitivity (1000: none,
// -1000: the standard one inverted); length is the slider's length along its axis.
float EffectiveSensitivity(const ISliderAttribute& a, float featureAnswer, bool fineMode, const SliderParamFacts& param,
                           float length);

// Discrete parameters land on their steps; continuous ones with a display precision are
// rounded through their text (fine precision, or display precision plus the remainder).
AppliedValue ComputeAppliedValue(const ISliderAttribute& a, float s, const SliderParamFacts& param,
                                 const MappingTools::PotardMappingHolder& mapping, bool fine, float roundingRemainder);

// The step shown for a discrete parameter (offset included), else the mapped value of p.
float DisplayValue(const ISliderAttribute& a, float p, const SliderParamFacts& param,
                   const MappingTools::PotardMappingHolder& mapping);

// The new slider value after one "discrete-wheel" step; up when dy is not negative.
// A discrete parameter with fewer than two values does not move.
// The keyboard's steps of a parameter, in its mapped units: an arrow key moves by one step
// (one value of a discrete parameter; the last digit of the mapping's precision; else one unit
// where the range spans ten or more, a hundredth of it below), Page Up and Page Down by the
// whole steps in a tenth of the range (at least one step). A level of -60..6 dB moves by 1 and
// 6 dB, a 0..1 pan by 0.01 and 0.1.
struct KeyboardSteps
{
    float step = 0.f;
    float page = 0.f;
};
KeyboardSteps KeyboardStepsOf(const MappingTools::PotardMappingHolder& mapping, const SliderParamFacts& param);
// The normalised value of a parameter at p moved by delta mapped units, within its range.
float KeyboardMovedValue(const MappingTools::PotardMappingHolder& mapping, float p, float delta);

float DiscreteWheelValue(const ISliderAttribute& a, float s, bool up, const SliderParamFacts& param,
                         const MappingTools::PotardMappingHolder& parameterMapping);

// The text of the tooltip template with its first "@" replaced by the value text; the
// value text alone when the template is empty or has no "@".
std::string ApplyTooltipTemplate(const std::string& tooltipTemplate, const std::string& valueText);
} // namespace SliderMath

// The anchor of a drag and its arithmetic. Coordinates are along the slider's axis; local
// ones in the component, screen ones on the desktop. Up and right are positive.
class SliderDrag
{
public:
    struct Pointer
    {
        float local = 0.f;  // x (horizontal) or y
        float screen = 0.f; // the same on the screen
    };

    // The hooks of one drag step: the features' drag value and the write of the value.
    struct Hooks
    {
        std::function<DragValue(float base, float delta, int32_t paramId)> computeDragValue;
        std::function<float(float value, int32_t paramId, bool fine)> apply;
    };

    void Begin(int32_t paramId, float s, float sensitivity, Pointer pointer);
    // One drag step: the new slider value. wrap: the parameter is the displayed one and the
    // slider wraps. horizontal picks the sign of the local distance.
    float Step(const ISliderAttribute& a, bool horizontal, int32_t paramId, float s, float sensitivity, bool apply,
               bool restart, bool wrap, Pointer pointer, const Hooks& hooks);
    float Distance(bool horizontal, Pointer pointer) const;

    float mGuiOldValueNormalized = 0.f;
    int32_t mDragParamId = -1;
    float mDragSensitivity = 0.f;
    float mDragStartScreenPos = 0.f;
    float mDragStartPos = 0.f;
    bool mSensitivityChanged = false;
    bool mOutOfRange = false;
    // Where a drag that a step starts begins instead of at the step's own pointer (the wheel's
    // previous position), for the next step only.
    std::optional<Pointer> mStartFrom;
    // The last step, for the drag log.
    float mLastDistance = 0.f;
};

} // namespace Tarvel::JuceTarvelLib
