// Shared pieces of the tutorial editor tests: an overlay with a chosen render scale and
// documents parsed from text.
#pragma once

#include "rest/tutoeditor/StepController.h"
#include "rest/tutorials/TutoZoneSelection.h"

#include <rapidxml.hpp>
#include <rapidxml_print.hpp>

#include <iterator>
#include <memory>
#include <string>

namespace TutoEditorTest
{

class ScaledZoneSelection : public Tarvel::JuceTarvelLib::TutoZoneSelection
{
public:
    explicit ScaledZoneSelection(float s = 1.0f)
        : TutoZoneSelection("zones")
        , scale(s)
    {
    }
    float GetRenderScale() const override { return scale; }
    float scale;
};

// Whether the component paints its highlight: the red wash over its middle.
inline bool IsHighlighted(Tarvel::JuceTarvelLib::DeclarativeUI::SmartComponent& component)
{
    if (component.getWidth() <= 0 || component.getHeight() <= 0)
        component.setSize(20, 20);
    const juce::Image image = component.createComponentSnapshot(component.getLocalBounds(), false, 1.0f);
    const juce::Colour middle = image.getPixelAt(component.getWidth() / 2, component.getHeight() / 2);
    return middle.getRed() > 0 && middle.getGreen() == 0 && middle.getAlpha() > 0;
}

// A plain click event on the component (the controller only looks at the component).
inline juce::MouseEvent ClickOn(juce::Component& component)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &component, &component, juce::Time(), {}, juce::Time(), 1, false);
}

// A document over its own copy of the text.
struct ParsedText
{
    explicit ParsedText(std::string xml)
        : text(std::move(xml))
    {
        text.push_back('\0');
        document.parse<0>(text.data());
    }
    rapidxml::xml_node<>* Screen() { return document.first_node("rootnode")->first_node("screen"); }
    std::string Print(rapidxml::xml_node<>* node)
    {
        std::string out;
        rapidxml::print(std::back_inserter(out), *node, rapidxml::print_no_indenting);
        return out;
    }
    std::string text;
    rapidxml::xml_document<> document;
};

} // namespace TutoEditorTest
