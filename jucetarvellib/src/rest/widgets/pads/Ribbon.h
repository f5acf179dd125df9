#pragma once

// A touch strip: pressing and sliding bends one parameter away from its centre 0.5 by the
// distance slid, and releasing springs it back to 0.5. A marker image shows where the strip is
// touched and disappears a second after the value is back at its centre.
//
// Thread: the message thread only.

#include <memory>
#include <string>

#include <juce_events/juce_events.h>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

class Ribbon : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, public juce::Timer
{
public:
    static constexpr int kHideDelayMs = 1000;

    Ribbon(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId);
    ~Ribbon() override;

    // The "ribbon" element. Errors are Tarvel::CException.
    static std::unique_ptr<Ribbon> Create(const XmlNode& node, const std::string& name, DeclarativeUI::SShared& context,
                                          DeclarativeUI::IParameterControllerGenerator* generator);

    void PaintDrawables(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void UpdateViewFromModel(int32_t id) override;
    void timerCallback() override;

    // The marker's left edge as painted now.
    int MarkerLeft() const;
    bool IsShown() const { return m_shown; }
    int GetPressX() const { return m_pressX; }

private:
    float Value() const;
    int ImageWidth() const;

    bool m_shown = false;
    int m_pressX = -1;
    int m_markerX = -1;
    bool m_dragging = false;
    bool m_pressed = false;
    bool m_released = false;
};

} // namespace Tarvel::JuceTarvelLib
