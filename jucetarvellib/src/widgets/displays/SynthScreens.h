#pragma once

// Small screens of a synthesizer's sections, each a picture of what its parameters do, drawn
// again whenever one of them changes: the delay that a dispersion gives each frequency. A screen
// takes the normalized values of its parameter list in order; one missing from the description
// counts as its middle.
//
// The screens paint their background colour and their curve in the foreground colour.
//
// Thread: the message thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "binding/IViewControlled.h"
#include "component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class ParameterCurveScreen : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    ParameterCurveScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                         const std::vector<int32_t>& paramIds);

    // The curve's height, 0 (bottom) to 1 (top), at x in [0, 1] for these parameter values.
    virtual float CurveAt(float x, const std::vector<float>& values) const = 0;
    // The value of the parameter at that index of the list, its middle when there is none.
    static float ValueAt(const std::vector<float>& values, size_t index);

    // The curve across the screen's width, one point per pixel column.
    juce::Path CurvePath() const;
    const std::vector<float>& Values() const { return m_values; }

    void PaintDrawables(juce::Graphics& g) override;
    void UpdateViewFromModel(int32_t id) override;

    float lineThickness = 2.0f;

private:
    std::vector<float> m_values;
};

// The group delay a dispersion gives each frequency: the parameters are its amount and the
// frequency about which the delay is centred.
class DispersionPanel : public ParameterCurveScreen
{
public:
    using ParameterCurveScreen::ParameterCurveScreen;
    float CurveAt(float x, const std::vector<float>& values) const override;
};

} // namespace Tarvel::JuceTarvelLib
