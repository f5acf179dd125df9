#pragma once

// The device level meter: a vertical bar drawn with OpenGL, coloured by level zones (an
// optional low-load zone, the signal zone and the load zone above a threshold the device can
// choose), with a peak marker whose hold time the device can choose, and a soft glow around
// the bar: the bar blurred along x, worked out per column once for each zone's colour and size
// and drawn as strips, so that a frame needs no offscreen picture of the bar. Where the window
// paints in software (no OpenGL context, or one the processor draws) the same pieces and glow
// are painted with juce::Graphics instead, each piece's row made once as a picture one pixel
// high and tiled down its rows, and only the rows a change reaches are repainted. The framework's
// software meter gives the value mapping and the ballistics.
//
// Thread: creation, parameter notifications, ballistics ticks and software painting on the
// message thread; RenderOpenGLContent on the render thread, which reads the level, the peak
// and the load threshold through atomics.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/widgets/meters/SoftVuMeter.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{
class UIBuilder;
}

namespace Tarvel::Baltaro
{

class BaltaroVuMeter : public JuceTarvelLib::SoftVuMeter
{
public:
    using XmlNode = rapidxml::xml_node<>;

    // Load thresholds of the selector's first five items, in dB.
    static constexpr float kLoadThresholdsDb[] = {-1.0f, -3.0f, -6.0f, -9.0f, -12.0f};
    static constexpr float kDefaultLoadDb = -3.0f;
    static constexpr float kLowLoadDb = -36.0f;
    // Meter ticks per second of peak hold.
    static constexpr int32_t kTicksPerSecond = 25;

    // Reads the node: "glow-size", the parameters ("param", then up to two titled ones: the
    // load-threshold and the peak-hold selectors), the framework meter's attributes and the
    // colours.
    static BaltaroVuMeter* Create(const XmlNode& node, const std::string& name,
                                  JuceTarvelLib::DeclarativeUI::UIBuilder& builder);

    BaltaroVuMeter(const std::string& name, JuceTarvelLib::DeclarativeUI::IParameterControllerGenerator* generator,
                   int32_t paramId);
    ~BaltaroVuMeter() override;

    // Paints the meter unless an OpenGL context draws it.
    void PaintDrawables(juce::Graphics& g) override;
    void RenderOpenGLContent() override;
    void UpdateViewFromModel(int32_t id) override;
    void OnLevelChanged() override;
    void OnPeakChanged() override;
    // With OpenGL a change asks for a frame over the meter and leaves the software layer
    // alone; painted in software it repaints the rows between the bar and the peak marker as
    // last painted and as they are now.
    void RepaintLevels() override;
    void ChangedWhileNotShown() override { m_paintedKnown = false; }
    void resized() override;
    // Whether an attached OpenGL context draws the meter now.
    bool DrawnWithOpenGL() const;

    // The load threshold of selector item index (0 to 4); other indexes change nothing.
    void SelectLoadThreshold(int32_t index);
    // Holds the peak index seconds, or for ever; entering or leaving for ever restarts the
    // level and the peak from 0.
    void SelectPeakHold(int32_t index, bool infinite);

    // Draws the zones and the peak marker into rectangle r (OpenGL units, y up) with the
    // current OpenGL state.
    void DrawBars(float level, float peak, juce::Rectangle<float> r);
    // Each piece of the bar (a zone or the peak marker) as x, width, bottom, top and colour.
    using PieceFunction = std::function<void(float, float, float, float, juce::Colour)>;
    void ForEachPiece(float level, float peak, juce::Rectangle<float> r, const PieceFunction& piece) const;

    // What a piece's row (its glow and bar across the meter's width) is made from.
    struct RowKey
    {
        uint32_t argb = 0;
        int width = 0;
        float x = 0.0f;
        float pieceWidth = 0.0f;
        float sigma = 0.0f;
    };

    float GetLoadThreshold() const { return m_loadThreshold.load(); }
    float GetLowLoadThreshold() const { return m_lowLoadThreshold; }

    juce::Colour signalColour{0xFF0000FFu};
    juce::Colour loadColour{0xFFFFA500u};
    juce::Colour lowLoadColour;
    bool lowLoadZone = false;
    float glowSize = 0.37f;

private:
    void Publish();
    // A piece's row painted in software (its glow, then the piece), made once (message thread).
    const juce::Image& PaintedRow(const RowKey& key);
    // A piece's glow row for the OpenGL pass, worked out once (render thread).
    const std::vector<juce::Colour>& RenderedGlow(const RowKey& key);
    // The whole meter, in whichever renderer draws it.
    void RepaintMeter();
    // The rows, from the top as painted, that the bar's end and the peak marker take at these
    // positions, with the gaps and edge rows around them.
    juce::Range<float> RowsOf(float levelPosition, float peakPosition, bool peakMarker) const;

    std::atomic<float> m_loadThreshold;
    float m_lowLoadThreshold;
    // What the render pass reads: written by the message thread after every ballistics step.
    std::atomic<float> m_renderLevel{0.0f};
    std::atomic<float> m_renderPeak{0.0f};
    // What the last software repaint asked for; unknown until the first, after a change
    // while hidden and after a new size.
    bool m_paintedKnown = false;
    float m_paintedLevel = 0.0f;
    float m_paintedPeak = 0.0f;
    // The rows made so far: the software paint's (message thread) and the OpenGL pass's glows
    // (render thread).
    std::vector<std::pair<RowKey, juce::Image>> m_paintedRows;
    std::vector<std::pair<RowKey, std::vector<juce::Colour>>> m_renderedGlows;
};

} // namespace Tarvel::Baltaro
