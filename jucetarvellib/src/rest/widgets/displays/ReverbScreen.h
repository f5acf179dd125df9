#pragma once

// A passive picture for a reverb: a wire-frame box in perspective, like a room, whose size
// follows the first parameter and whose translucent fill follows the second.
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

class ReverbScreen : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    ReverbScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<int32_t>& paramIds, juce::Colour colour);

    // The "reverb-screen" element. Errors are Tarvel::CException.
    static std::unique_ptr<ReverbScreen> Create(const XmlNode& node, const std::string& name,
                                                DeclarativeUI::SShared& context,
                                                DeclarativeUI::IParameterControllerGenerator* generator);

    void PaintDrawables(juce::Graphics& g) override;
    void UpdateViewFromModel(int32_t id) override;

    // The box's outline: front and back rectangles and the four edges between them.
    juce::Path BoxPath() const;
    // The fill's alpha for a fill level.
    static uint8_t FillAlpha(float level);

    juce::Colour colour;
    float size = 0.0f;
    float fill = 0.0f;
};

} // namespace Tarvel::JuceTarvelLib
