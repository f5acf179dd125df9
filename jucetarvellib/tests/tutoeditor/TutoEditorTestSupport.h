// Shared pieces of the tutorial editor tests: an overlay with a chosen render scale and
// documents parsed from text.
#pragma once

#include "tools/tutoeditor/StepController.h"
#include "tutorials/TutoZoneSelection.h"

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
    explicit ScaledZoneSelection(float s = 1.0f) : TutoZoneSelection("zones"), scale(s) {}
    float GetRenderScale() const override { return scale; }
    float scale;
};

// A document over its own copy of the text.
struct ParsedText
{
    explicit ParsedText(std::string xml) : text(std::move(xml))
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
