#pragma once

// The input of an envelope follower and its output scrolling together over the last four
// seconds, with a bar at the follower's threshold: a stream tracer with one audio stream
// ("audio-in"), one value stream ("env-follower-out") and a threshold parameter in dB.
//
// Thread: as StreamFeedbackTracer.

#include "rest/widgets/streams/StreamFeedbackTracer.h"

namespace Tarvel::JuceTarvelLib
{

class EnvFollowerVisualizer : public StreamFeedbackTracer
{
public:
    EnvFollowerVisualizer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                          int32_t audioId, int32_t envelopeId, int32_t thresholdId);

    // The "env-follower-visualizer" element. Errors are Tarvel::CException.
    static std::unique_ptr<EnvFollowerVisualizer> Create(const XmlNode& node, const std::string& name,
                                                         DeclarativeUI::SShared& context,
                                                         DeclarativeUI::IParameterControllerGenerator* generator);
    using StreamFeedbackTracer::InitFromXML;
    void InitFromXML(const XmlNode& node, DeclarativeUI::SShared& context) override;
    void UpdateViewFromModel(int32_t id) override;

    void DisplayThreshold(int value);
    // The bar's bottom edge, from the component's bottom (OpenGL coordinates).
    float GetThresholdBarY() const;
    float GetThreshold() const { return m_threshold; }
    bool IsThresholdShown() const { return m_showThreshold; }

    juce::Colour thresholdColour{0xFFFFFFFFu};

protected:
    void RenderOverStreams() override;

private:
    int32_t m_thresholdId;
    float m_threshold = 0.0f;
    bool m_showThreshold = true;
};

} // namespace Tarvel::JuceTarvelLib
