#pragma once

// "envelopemixer": a path of five points through the square of two mixing axes, shown turned
// by 45 degrees as a diamond ((0, 0) left, (1, 0) top, (1, 1) right, (0, 1) bottom). Points are
// dragged in both axes and drawn with images; segments are lines that other components
// highlight through slots. With "compute-coeff" every drag also writes the four bilinear corner
// weights of the dragged point.
//
// Parameters by position: X0, Y0, ..., X4, Y4, then the four corner weights. A weight the list
// does not bind is never written.
//
// Thread: the message thread only.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class EnvelopeMixer : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    struct Attributes
    {
        std::vector<std::string> imageFiles;
        int32_t mousePrecision = -1;
        int32_t finePrecision = -5;
        bool computeCoefficients = false;
        juce::Colour lineColour{0x00000000u};
        juce::Colour highlightColour{0x00000000u};
    };

    // Throws Tarvel::CException when a point coordinate has no parameter.
    EnvelopeMixer(const std::string& name, const Attributes& attributes,
                  DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int32_t>& paramIds);

    // The creator of "envelopemixer". Errors are Tarvel::CException.
    static std::unique_ptr<EnvelopeMixer> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                 DeclarativeUI::SShared& context,
                                                 DeclarativeUI::IParameterControllerGenerator* generator);

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int32_t id) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void PaintDrawables(juce::Graphics& g) override;

    juce::Point<int> ToPixel(float x, float y) const;
    juce::Point<float> ToValue(juce::Point<int> mouse) const;
    // The segment (1 ... 4) drawn in the highlight colour, 0 for none.
    int HighlightedSegment() const;

    Attributes attributes;
    int32_t precisionInUse = -1;
    juce::Point<float> pressPosition;
    juce::Point<float> valueAtPress;
    std::array<float, 5> xs{}, ys{};
    std::array<bool, 4> highlighted{};
    int32_t selectedPoint = -1;
    float imageWidthRatio = 0.0f, imageHeightRatio = 0.0f;

private:
    float Read(size_t position) const;
    void Write(size_t position, float value);
    void Refresh();
};

} // namespace Tarvel::JuceTarvelLib
