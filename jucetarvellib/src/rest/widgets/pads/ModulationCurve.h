#pragma once

// A curve from a start level to an end level over a normalised position, bent by a middle
// point: a quadratic Bézier whose control point is the middle point. The three points are
// dragged; four parameters hold the start level, the middle's position and level and the end
// level.
//
// Thread: the message thread only.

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

class ModulationCurve : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    enum ActivePoint
    {
        None = -1,
        Start = 1,
        Middle = 2,
        End = 3,
    };

    ModulationCurve(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                    const std::vector<int32_t>& paramIds);

    // The "modulation-curve" element. Errors are Tarvel::CException.
    static std::unique_ptr<ModulationCurve> Create(const XmlNode& node, const std::string& name,
                                                   DeclarativeUI::SShared& context,
                                                   DeclarativeUI::IParameterControllerGenerator* generator);

    void PaintDrawables(juce::Graphics& g) override;
    void UpdateViewFromModel(int32_t id) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    // Value to pixel, and pixel to value as the mouse uses it.
    float X(float v) const;
    float Y(float v) const;
    juce::Point<float> ValueAt(juce::Point<float> pixel) const;
    int GetActivePoint() const { return m_active; }

    juce::Colour lineColour{0x00000000u};
    juce::Colour arrowColour{0x00000000u};
    juce::Colour backgroundColour{0x00000000u};
    float start = 0.0f, middleX = 0.0f, middleY = 0.0f, end = 0.0f;

private:
    std::vector<int32_t> ParamsOf(int point) const;
    void Write(int point, float x, float y);
    void Reread();

    int m_active = None;
    juce::Point<float> m_press;
    juce::Point<float> m_pointAtPress;
};

} // namespace Tarvel::JuceTarvelLib
