#pragma once

// A knob drawn from one of two image strips ("hoverable_knob"): "image" normally and
// "hover-image" while the pointer is over it, with a circular hit zone. The component is
// sized for the wider strip; the narrower one is drawn smaller, centred.
//
// Thread: the message thread only.

#include <memory>
#include <string>

#include "core/widgets/knobs/Slider.h"

namespace Tarvel::JuceTarvelLib
{

class HoverableSlider : public Slider
{
public:
    using Slider::Slider;
    ~HoverableSlider() override = default;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    bool hitTest(int x, int y) override;
    void PaintDrawables(juce::Graphics& g) override;

    const std::string& GetCurrentImageAttribute() const { return m_currentImageAttribute; }
    float GetHitRadius() const { return m_hitRadius; }

    // The creator of "hoverable_knob".
    static std::unique_ptr<HoverableSlider> Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                   DeclarativeUI::SShared& context,
                                                   BasicMidiAssignmentManager* midiManager);

private:
    std::string m_currentImageAttribute = "image";
    // The squared radius of the hit circle, in quarters of the squared width.
    float m_hitRadius = 1.0f;
};

} // namespace Tarvel::JuceTarvelLib
