#pragma once

// The dB scale beside a level meter (tag "meterscale"): a label per mark ("0", "-6", ...) at
// the height where the meter's bar ends for that level. The console's meters show the linear
// level (1 = 0 dB), so a mark of d dB sits at 10^(d / 20) of the height from the bottom; give
// the scale the meter's y and height. A mark that would overlap the one above it is left out
// (the low marks crowd at the bottom of a short meter). Text colour, size and justification
// are the component's text attributes.
//
// Thread: the message thread only.

#include <string>
#include <vector>

#include "core/component/SmartComponent.h"

namespace Tarvel::Baltaro
{

class MeterScale : public JuceTarvelLib::DeclarativeUI::SmartComponent
{
public:
    struct Label
    {
        std::string text;
        juce::Rectangle<float> area;
    };

    explicit MeterScale(const std::string& name);

    // "marks": dB values separated by commas (default "0,-6,-12,-24,-48"); errors are
    // Tarvel::CException naming the component.
    void ReadExtraAttributes(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                             JuceTarvelLib::DeclarativeUI::SShared& context) override;
    void PaintDrawables(juce::Graphics& g) override;

    // The labels drawn at the current size, top to bottom.
    std::vector<Label> GetLabels() const;

    std::vector<float> marks{0.0f, -6.0f, -12.0f, -24.0f, -48.0f};
};

} // namespace Tarvel::Baltaro
