#pragma once

// A horizontal ruler of a time axis from 0 to a maximum time ("timeruler"): ticks and decimal
// labels in a strip at its top, zoom by a vertical drag (or a pinch), scroll by a horizontal one
// (or the wheel). It zooms by growing wider than its parent and moving to a negative x, the
// parent clipping it to the visible window, and publishes that window as "ZoomChanged"
// (visible fraction, start fraction); "NewZoom" takes the same pair, so rulers can be chained.
//
// Thread: the message thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

class TimeRuler : public DeclarativeUI::SmartComponent
{
public:
    static constexpr int kDefaultMaxZoom = 256;

    TimeRuler(const std::string& name, float maxTime, int rulerHeight, float defaultZoom);

    // The creator of "timeruler".
    static std::unique_ptr<TimeRuler> Create(const rapidxml::xml_node<>& node, const std::string& title,
                                             DeclarativeUI::SShared& context);

    void ApplyZoomFactor(float factor);
    // Open to the auto-scroll behaviour, which scrolls the ruler while a point is dragged out.
    void ScrollBy(int dx);
    void ResetZoomTo(float target);
    void SetMaxTime(float value);
    void EmitZoomChanged();
    void AutoZoom(double fraction);
    void NewZoom(double visibleFraction, double startFraction);

    // Settings the creator applies after construction.
    void SetZoomReset(bool on, bool autoReset);
    void SetMaxZoom(int maxZoom);
    void SetMinTimeInterval(float interval);
    void SetDisplayMouse(bool on) { m_displayMouse = on; }
    void SetTrackpad(bool scroll, bool zoom);
    // Replaces the tick steps when the text is a comma-separated list of decimals; false (the
    // steps kept) otherwise.
    bool SetTickSteps(const std::string& text);

    float GetZoom() const { return m_zoom; }
    int GetMaxZoom() const { return m_maxZoom; }
    float GetMaxTime() const { return m_maxTime; }
    int GetBaseWidth() const { return m_baseWidth; }
    float GetRulerFraction() const { return m_rulerFraction; }
    int GetStripHeight() const;
    const std::vector<float>& GetTickSteps() const { return m_tickSteps; }
    // The anchor of the zoom, in the parent's coordinates (the auto-scroll shifts it).
    int GetAnchorX() const { return m_anchorX; }
    void SetAnchorX(int x) { m_anchorX = x; }
    float GetAnchorFraction() const { return m_anchorFraction; }

    // Tick step and label step for a label width and a pixel density (1 and 1 when none fits).
    static std::pair<float, float> ChooseSteps(const std::vector<float>& steps, float labelWidth, float pixelsPerUnit);
    // "%.f", "%.2f" or "%.3f" by what the value is a multiple of.
    static std::string LabelText(float value);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify(const juce::MouseEvent& e, float scaleFactor) override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void PaintDrawables(juce::Graphics& g) override;
    void UpdateChildrenLayout() override;

    boost::signals2::signal<void(double, double)> zoomChangedSignal;
    boost::signals2::signal<void()> autoZoomResetSignal;

protected:
    // The area of the display holding a screen point, none when no display does (a seam for
    // tests without a screen).
    virtual std::optional<juce::Rectangle<int>> DisplayAreaAt(juce::Point<int> screen) const;

private:
    // The pointer position in the coordinates the drag measures in.
    juce::Point<int> Measure(juce::Point<int> screen, int localY) const;

    float m_maxTime;
    float m_rulerFraction = 1.0f;
    int m_rulerHeight;
    int m_baseWidth = 0;
    float m_zoom = 1.0f;
    float m_anchorFraction = 0.0f;
    int m_anchorX = 0;
    int m_lastX = 0, m_lastY = 0;
    bool m_gestureStarted = false;
    int m_lastHeight = 0, m_lastWidth = 0;
    bool m_dragging = false;
    bool m_zoomReset = false;
    bool m_autoZoomReset = false;
    float m_defaultZoom;
    int m_maxZoom = kDefaultMaxZoom;
    float m_minTimeInterval = -1.0f;
    bool m_displayMouse = true;
    bool m_trackpadScroll = false;
    bool m_trackpadZoom = false;
    std::vector<float> m_tickSteps{0.125f, 0.25f, 0.5f, 1.0f, 5.0f, 10.0f, 20.0f, 100.0f, 500.0f, 1000.0f};
    bool m_inZoomUpdate = false;
    bool m_emitting = false;
    bool m_fractionPending = false;
    juce::Rectangle<int> m_pressDisplay;

    // What a paint lays out, kept between paints: the label width (a text measure) for the font
    // and maximum time, and each label's glyphs for the font and box they were laid out in.
    // Laying text out costs more than drawing it, and a repaint at the same zoom and scroll
    // draws the same labels in the same places.
    struct LabelLayout
    {
        float time = 0.0f;
        int x = 0;
        juce::GlyphArrangement glyphs;
    };
    struct LabelLayouts
    {
        bool measured = false;
        juce::Font font;
        float maxTime = 0.0f;
        int labelWidth = 0;
        int top = -1, height = -1;
        std::vector<LabelLayout> labels;
    } m_labelLayouts;
    int LabelWidth(const juce::Font& font);
    const juce::GlyphArrangement& LabelGlyphs(float time, juce::Rectangle<int> box);
};

} // namespace Tarvel::JuceTarvelLib
