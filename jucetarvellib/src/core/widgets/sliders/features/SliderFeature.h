#pragma once

// The interface of a slider feature mixin. A feature keeps no pointer to its slider: the
// composer that derives from it answers GetSlider. Besides these, a feature may provide any
// of the hooks the composer looks for (Paint, HitTest, HandleMouseEvent, HandleMouseWheel,
// GetSensitivity, ComputeDragValue, FillTooltip, OnParamValueChanged, AddAttributeDescriptors,
// Init); the composer calls exactly those a feature has.

#include <juce_graphics/juce_graphics.h>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class ISlider;

// Threads: message thread, as the slider it is part of.
class SliderFeature
{
public:
    virtual ~SliderFeature() = default;
    virtual ISlider* GetSlider() = 0;
    virtual const ISlider* GetSlider() const = 0;
    // Where a value popup may be anchored, in the slider's coordinates; none by default.
    virtual juce::Point<int> GetPopupAnchor() const { return DeclarativeUI::SmartComponent::NoPopupAnchor; }
};

// The mixin of the feature set without features.
class WithNoFeature : public SliderFeature
{
};

} // namespace Tarvel::JuceTarvelLib
