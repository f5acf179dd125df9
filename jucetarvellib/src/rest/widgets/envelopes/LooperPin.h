#pragma once

// The loop markers of the loopable envelope editors: LooperPin, the triangle pin dragged from
// point to point above the curve (it reports to its owner, which places it), and
// LooperPinAttributes, the drawing settings of the loop band between two pins.
//
// Thread: the message thread only.

#include <string>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

class LooperPin : public DeclarativeUI::SmartComponent
{
public:
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual void OnPinPressed(int pin) = 0;
        virtual int OnPinReleased(int pin) = 0;
        // position: the top-left the pin would move to.
        virtual void OnPinDragged(int pin, juce::Point<int> position) = 0;
    };

    // index 0 is the loop start, 1 its end.
    LooperPin(const std::string& name, int index, Owner* owner);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;

    int index;
    Owner* owner;
    juce::Point<int> dragStart;
};

struct LooperPinAttributes
{
    float pinSize = 0.07f; // edge as a fraction of the editor height
    juce::Colour pinColour{0xFFFFFFFFu};
    juce::Colour loopColour{0xFFFF0000u};
    bool supportEmptyLoop = false;
    bool loopOnLastPoint = false;
    float pinLineSize = 1.77f;

    void InitFromXML(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context);
    // The band between the pins, the two vertical lines and the two triangles.
    void DrawLoop(juce::Graphics& g, const juce::Component& startPin, const juce::Component& endPin, int height,
                  int top) const;
};

} // namespace Tarvel::JuceTarvelLib
