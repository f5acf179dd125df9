#pragma once

// The device level meter: a vertical bar drawn with OpenGL, coloured by level zones (an
// optional low-load zone, the signal zone and the load zone above a threshold the device can
// choose), with a peak marker whose hold time the device can choose, and a soft glow around
// the bar made by blurring an offscreen copy of it. The framework's software meter gives the
// value mapping and the ballistics; this class paints nothing in software.
//
// Thread: creation, parameter notifications and ballistics ticks on the message thread;
// RenderOpenGLContent and OpenGLContextClosing on the render thread. The render thread reads
// the level, the peak and the load threshold through atomics, and owns the frame buffer: the
// message thread only marks it stale after a layout change.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "widgets/meters/SoftVuMeter.h"

namespace juce
{
class OpenGLFrameBuffer;
}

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

    void PaintDrawables(juce::Graphics&) override {}
    void RenderOpenGLContent() override;
    void OpenGLContextClosing() override;
    void UpdateChildrenLayout() override;
    void UpdateViewFromModel(int32_t id) override;
    void OnLevelChanged() override;
    void OnPeakChanged() override;

    // The load threshold of selector item index (0 to 4); other indexes change nothing.
    void SelectLoadThreshold(int32_t index);
    // Holds the peak index seconds, or for ever; entering or leaving for ever restarts the
    // level and the peak from 0.
    void SelectPeakHold(int32_t index, bool infinite);

    // Draws the zones and the peak marker into rectangle r (OpenGL units, y up) with the
    // current OpenGL state.
    void DrawBars(float level, float peak, juce::Rectangle<float> r);

    float GetLoadThreshold() const { return m_loadThreshold.load(); }
    float GetLowLoadThreshold() const { return m_lowLoadThreshold; }
    bool IsFrameBufferStale() const { return m_frameBufferStale.load(); }

    juce::Colour signalColour{0xFF0000FFu};
    juce::Colour loadColour{0xFFFFA500u};
    juce::Colour lowLoadColour;
    bool lowLoadZone = false;
    float glowSize = 0.37f;

private:
    void Publish();
    void ReleaseFrameBuffer();

    std::atomic<float> m_loadThreshold;
    float m_lowLoadThreshold;
    // What the render pass reads: written by the message thread after every ballistics step.
    std::atomic<float> m_renderLevel{0.0f};
    std::atomic<float> m_renderPeak{0.0f};
    std::atomic<bool> m_frameBufferStale{false};
    // Render thread only.
    std::unique_ptr<juce::OpenGLFrameBuffer> m_frameBuffer;
};

} // namespace Tarvel::Baltaro
