#pragma once

// The transfer curve of a soft-clipping distortion whose drive is a parameter: out = tanh(k in)
// from the bottom-left to the top-right corner, steeper as the drive rises, over a background
// split into four quadrants by a cross through the centre.
//
// Thread: the message thread only.

#include <string>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class DistortionScreen : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    DistortionScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId);

    // The steepness k of a drive 0..1, interpolated in its table.
    static float Steepness(float drive);
    // The curve's points for the current size and drive.
    juce::Path CurvePath() const;

    void PaintDrawables(juce::Graphics& g) override;
    void UpdateChildrenLayout() override;
    void UpdateViewFromModel(int32_t id) override;

    float lineThickness = 3.0f;
    float drive = 0.0f;
};

} // namespace Tarvel::JuceTarvelLib
