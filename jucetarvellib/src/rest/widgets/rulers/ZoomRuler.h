#pragma once

// A fixed-size ruler over a value axis from 0 to a maximum ("zoomruler"): it keeps a visible
// window [start, end] of the axis, draws ticks and labels for the values inside it, pans the
// window by a horizontal drag and zooms it around the pressed value by a vertical one, and
// publishes it as "ZoomChanged" (visible fraction, start fraction).
//
// Thread: the message thread only.

#include <memory>
#include <string>

#include <boost/signals2/signal.hpp>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

class ZoomRuler : public DeclarativeUI::SmartComponent
{
public:
    explicit ZoomRuler(const std::string& name);

    // The creator of "zoomruler".
    static std::unique_ptr<ZoomRuler> Create(const rapidxml::xml_node<>& node, const std::string& title,
                                             DeclarativeUI::SShared& context);

    void SetMaxValue(float value);
    void SetMaxZoomFactor(double factor);
    void SetDisplayMouse(bool on) { m_displayMouse = on; }
    void ResetZoom();
    void NewZoom(double visibleFraction, double startFraction);
    void EmitZoomChanged();

    double GetStart() const { return m_start; }
    double GetEnd() const { return m_end; }
    double GetMinRange() const { return m_minRange; }
    float GetMaxValue() const { return m_maxValue; }

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void PaintDrawables(juce::Graphics& g) override;
    void UpdateChildrenLayout() override;

    boost::signals2::signal<void(double, double)> zoomChangedSignal;

private:
    double m_start = 0.0;
    double m_end = 1.0;
    double m_anchor = 0.0;
    int m_lastX = 0, m_lastY = 0;
    float m_maxValue = 10.0f;
    double m_minRange = 1.0 / 512.0;
    bool m_displayMouse = false;
};

} // namespace Tarvel::JuceTarvelLib
