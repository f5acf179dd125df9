#pragma once

// The look of a result list and its header, read from an interface-description element (or
// its predefined style). One reader serves every caller's form.
//
// Thread: the message thread (the builder's).

#include <string>

#include <juce_graphics/juce_graphics.h>
#include <rapidxml.hpp>

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

struct ResultListStyle
{
    juce::Colour titleColour;
    juce::Colour headerColour;
    juce::Colour barColour;
    std::string titleFontName;
    std::string fontName;
    float titleFontSize = 0;
    float fontSize = 0;
    float scrollBarWidth = 0;
    float rowHeight = 0;
    float sideMargin = 0;
    juce::Colour backgroundHoverColour;
    juce::Colour backgroundActiveColour;
    juce::Colour textHoverColour;
    juce::Colour textActiveColour;
    juce::Colour secondaryTextColour;
    std::string nonClickableIcon;
    bool displayTitle = true;

    // A missing required attribute throws Tarvel::CException "Attribute (NAME) required not
    // defined". The title names the widget in other errors.
    static ResultListStyle InitFromXML(const rapidxml::xml_node<>& node, const std::string& title,
                                       const DeclarativeUI::SShared& context);
    static ResultListStyle InitFromXML(const rapidxml::xml_node<>& node, const DeclarativeUI::SShared& context);
    static void InitFromXML(ResultListStyle& style, const DeclarativeUI::SShared& context,
                            const std::string& componentName, const rapidxml::xml_node<>& node);
    // Without a build context: no predefined style and no constants.
    static ResultListStyle InitFromXML(const rapidxml::xml_node<>& node);
};

} // namespace Tarvel::JuceTarvelLib
