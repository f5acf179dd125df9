#pragma once

// The waveform of one audio file whose path is a data parameter's value
// ("samplewaveformviewer"), drawn with OpenGL: one min-max stroke per pixel column while more
// frames than pixels are visible, a polyline through the frames when zoomed in, with a soft
// glow and a centre line. It reads the file itself on a zero-delay timer after the parameter
// changes, animates the new waveform in, zooms through "NewZoom" and publishes the sample's
// length.
//
// Thread: the message thread, except the drawing and its rebuild of the lists, which run on the
// OpenGL render thread while it holds the message manager's lock, so neither needs a lock of
// its own.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <rapidxml.hpp>

#include "rest/Samples/SampleFile.h"
#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class SampleWaveformViewer : public DeclarativeUI::SmartComponent,
                             public DeclarativeUI::IViewControlled,
                             public juce::MultiTimer
{
public:
    enum Timers
    {
        kLoadTimer = 0,
        kAppearTimer = 1
    };

    // The creator of "samplewaveformviewer". Errors are Tarvel::CException.
    static std::unique_ptr<SampleWaveformViewer> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                        DeclarativeUI::SShared& context,
                                                        DeclarativeUI::IParameterControllerGenerator* generator);

    SampleWaveformViewer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                         int32_t paramId);
    ~SampleWaveformViewer() override;

    virtual bool OpenFile(const std::string& path, SampleFile& reader);
    // The frames read (0 when the read came back short). A stereo file keeps its right channel.
    virtual double ReadSamples(const std::string& path, SampleFile& reader, std::vector<float>& samples);
    virtual bool LoadFile(const std::string& path);

    void mouseDown(const juce::MouseEvent& e) override;
    void InitAfterAllGUILoaded() override;
    void RenderOpenGLContent() override;
    void UpdateChildrenLayout() override;
    void UpdateViewFromModel(int32_t id) override;
    void timerCallback(int timerId) override;

    void EmitLength();
    // Reduces the samples to the lists drawn for the current zoom and width.
    void Rebuild();

    const std::vector<std::pair<float, float>>& GetPoints() const { return m_points; }
    const std::vector<float>& GetLows() const { return m_lows; }
    const std::vector<float>& GetHighs() const { return m_highs; }
    const std::vector<float>& GetSamples() const { return m_samples; }
    bool IsPointsMode() const { return m_pointsMode; }
    double GetLength() const { return m_length; }
    double GetZoomStart() const { return m_zoomStart; }
    double GetZoomEnd() const { return m_zoomEnd; }
    float GetAnimValue() const { return m_animValue; }
    const std::string& GetNewPath() const { return m_newPath; }
    bool IsFileOpen() const { return m_reader.IsOpen(); }

    juce::Colour curveColour{0x00000000u};
    juce::Colour glowColour{0x00000000u};

private:
    struct OwnSignals;

    void Draw(float w, float h);

    int32_t m_paramId;
    SampleFile m_reader;
    std::string m_newPath;
    std::string m_currentPath;
    std::vector<float> m_samples;
    double m_zoomStart = 0.0;
    double m_zoomEnd = 1.0;
    double m_length = 0.0;
    float m_animProgress = 1.0f;
    float m_animValue = 1.0f;
    bool m_zoomNotify = true;
    std::vector<std::pair<float, float>> m_points;
    std::vector<float> m_lows;
    std::vector<float> m_highs;
    bool m_pointsMode = false;
    bool m_needsRebuild = true;
    std::unique_ptr<OwnSignals> m_signals;
};

} // namespace Tarvel::JuceTarvelLib
