// The hoverable knob.
#include "core/widgets/knobs/HoverableSlider.h"

#include <algorithm>
#include <cstdlib>

#include "CException.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

void HoverableSlider::mouseEnter(const juce::MouseEvent&)
{
    // The stored text is an attribute name, not a picture: PaintDrawables looks the strip up by it
    // at paint time and also compares it to decide whether the frame must be scaled.
    m_currentImageAttribute = "hover-image";
}

void HoverableSlider::mouseExit(const juce::MouseEvent&)
{
    m_currentImageAttribute = "image";
}

// Distances are compared squared, so no root is needed. A knob 40 wide with the default factor 1
// has the limit 0.25 * 1600 = 400, a circle of radius 20 whose edge is already outside. The factor
// scales the square: 0.25 gives the limit 100 and so half the radius.
bool HoverableSlider::hitTest(int x, int y)
{
    const double w = getWidth();
    const double dx = x - w / 2.0;
    const double dy = y - getHeight() / 2.0;
    if (dx * dx + dy * dy >= static_cast<double>(m_hitRadius) * 0.25 * w * w)
        return false;
    // Inside the circle the base test still counts, so a transparent pixel of the "image" frame
    // can refuse the pointer even while the hover strip is showing.
    return Slider::hitTest(x, y);
}

void HoverableSlider::PaintDrawables(juce::Graphics& g)
{
    const juce::Image frame = GetImageStripFrame(m_currentImageAttribute, GetImageIndex());
    if (!frame.isValid())
        return;
    juce::Rectangle<int> area = getLocalBounds();
    if (m_currentImageAttribute != "hover-image")
    {
        // The factor k is the ratio of the two frame widths, so both strips keep their relative
        // size whatever size the component has. With a normal frame 20 wide, a hover frame 40 wide
        // and a component of 40 x 40, k is 0.5 and the area becomes 10, 10, 20, 20. Without a
        // usable hover frame k stays 1 and the picture fills the component.
        const juce::Image hover = GetImageStripFrame("hover-image", GetImageIndex());
        const double k =
            hover.isValid() && hover.getWidth() > 0 ? static_cast<double>(frame.getWidth()) / hover.getWidth() : 1.0;
        const double w = getWidth();
        const double h = getHeight();
        area = {static_cast<int>((1.0 - k) * w * 0.5), static_cast<int>(h * (1.0 - k) * 0.5), static_cast<int>(w * k),
                static_cast<int>(h * k)};
    }
    g.setOpacity(1.0f);
    g.drawImage(frame, area.toFloat(), juce::RectanglePlacement::stretchToFit);
    PaintOverlay(g, &frame, area);
    Tint(g, frame, area, GetForeground().GetColour());
}

std::unique_ptr<HoverableSlider> HoverableSlider::Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                         DeclarativeUI::SShared& context,
                                                         BasicMidiAssignmentManager* midiManager)
{
    const DeclarativeUI::ParametersAttributes params =
        DeclarativeUI::GetParametersAttributes(node, title, context, "param");
    const SliderAttributes a = ReadSliderAttributes(node, context);
    auto slider = std::make_unique<HoverableSlider>(title, a, context.parameterControllerGenerator, params.paramId);
    if (!slider->LoadImageStripAttribute("image", a.imageName))
        THROW_TARVEL_EXCEPTION("Can't find image strip " + a.imageName + " for slider " + title);
    BindCreated(*slider, node, title, context, params, midiManager);

    const XmlNode* style = context.GetNodeStyle(&node);
    const XmlAttribute* hover = GetAttribute("hover-image", &node, style);
    if (hover == nullptr)
        ThrowRequiredAttribute("hover-image", {}, TARVEL_SOURCE_FILE_NAME, __LINE__);
    // A hover strip that does not load leaves the knob without hover look.
    slider->LoadImageStripAttribute("hover-image", context.ExpandConstants(std::string(ValueOf(*hover))));
    if (const XmlAttribute* radius = GetAttribute("hit-radius", &node, style))
    {
        // Text without a leading number converts to 0, which the test below drops, so the default
        // factor stays.
        const double value = std::strtod(std::string(ValueOf(*radius)).c_str(), nullptr);
        if (value > 0.0)
            slider->m_hitRadius = static_cast<float>(value);
    }
    // The sizes start at 0, so a hover strip that reports none loses the comparison and "image"
    // sets the size.
    int imageWidth = 0, imageHeight = 0, hoverWidth = 0, hoverHeight = 0;
    slider->GetImageStripFrameSize("image", 1, imageWidth, imageHeight);
    slider->GetImageStripFrameSize("hover-image", 1, hoverWidth, hoverHeight);
    const char* sizing = hoverWidth < imageWidth ? "image" : "hover-image";
    int width = 0, height = 0;
    // Width and height are decided separately: one that was already set stays, and a missing one
    // comes from the frame.
    if (slider->GetImageStripFrameSize(sizing, 1, width, height))
        slider->setSize(slider->getWidth() > 0 ? slider->getWidth() : width,
                        slider->getHeight() > 0 ? slider->getHeight() : height);
    return slider;
}

} // namespace Tarvel::JuceTarvelLib
