#pragma once

// The scale of a control (tag "graduation"): labelled graduation lines and shorter
// sub-graduation lines along one side, vertical or horizontal, spaced by a value mapping so
// that the scale matches a slider or knob using the same mapping. The mapping is a
// parameter's or is given by the mapping attributes. No mouse behaviour.
//
// Thread: the message thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/component/SmartComponent.h"
#include "math/mapping/PotardMappingHolder.h"

namespace Tarvel::JuceTarvelLib
{

class GraduationComponent : public DeclarativeUI::SmartComponent
{
public:
    enum Style : int32_t
    {
        BottomToTop = 0,
        TopToBottom = 1,
        LeftToRight = 2,
        RightToLeft = 3,
    };

    struct Graduation
    {
        float position = 0.0f;
        float value = 0.0f;
    };

    explicit GraduationComponent(const std::string& name);

    // Errors are Tarvel::CException: mapping attributes beside "param", an unknown style, a
    // step that is not above 0 (or a sub-step above the step, which would never end).
    void ReadExtraAttributes(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                             DeclarativeUI::SShared& context) override;
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenLayout() override;
    void PaintDrawables(juce::Graphics& g) override;

    // Rebuilds both lists from the current size and settings.
    void Recompute();

    const std::vector<Graduation>& GetGraduations() const { return m_graduations; }
    const std::vector<float>& GetSubGraduations() const { return m_subGraduations; }

    int32_t padding = 0;
    MappingTools::PotardMappingHolder mapping;
    float graduationStep = 0.1f;
    std::optional<float> subGraduationStep;
    Style style = BottomToTop;
    float factor = 1.0f;
    int32_t minDistance = 15;
    int32_t subGraduationMinDistance = 5;
    bool drawText = true;
    float graduationLineWidth = 8.0f;
    float subGraduationLineWidth = 6.0f;
    float graduationLineDistance = 4.0f;
    juce::Colour graduationColour;
    bool graduationColourSet = false;

private:
    std::vector<Graduation> m_graduations;
    std::vector<float> m_subGraduations;
};

} // namespace Tarvel::JuceTarvelLib
