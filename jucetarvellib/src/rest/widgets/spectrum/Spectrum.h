#pragma once

// A live frequency spectrum of one or more stream-data parameters. On a timer the widget pulls
// the streams' samples, cuts them into overlapping Hann-windowed frames, transforms them,
// reduces the bins to one value per pixel column of a logarithmic or linear frequency axis,
// tilts, averages over time and converts to dB. The grid and the curves are drawn with OpenGL,
// the frequency and dB labels in software over them.
//
// Thread: the message thread, except RenderOpenGLContent, which runs in the view's OpenGL pass
// under the message manager's lock; that lock keeps the two apart, so the widget takes none of
// its own. The streams' producers write their rings from their own threads.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <juce_events/juce_events.h>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"
#include "core/graphics/gl/GLGeometry.h"
#include "math/mapping/ExponentialPotardMapping.h"

namespace Tarvel::JuceTarvelLib
{

struct StreamRecord;
class SpectrumFFT;

namespace DeclarativeUI
{
class SShared;
}

// log10 from the float's exponent and a cubic of its mantissa; within 0.0003 of log10.
float FastLog10(float x);
// out[0] = a, then count - 1 steps to b: linear (mode 0) or geometric (1: base 2, 2: base 10).
void FillSpacedValues(float a, float b, int mode, float* out, size_t count);

// The column values of a magnitude spectrum: per column, the larger of the magnitudes
// interpolated at its two edges and every bin between them. bins + 1 magnitudes are read.
void ReduceBinsToColumns(const float* magnitudes, size_t bins, float binWidth, const float* edges, size_t columns,
                         float* peaks);

class Spectrum : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, public juce::Timer
{
public:
    enum DisplayMode : int32_t
    {
        CurveMode = 0,
        GradientMode = 1,
        PlainCurveMode = 2,
        CurveGradientMode = 3,
        PlainCurveOutlinedMode = 4,
    };

    struct Stream
    {
        std::shared_ptr<StreamRecord> record;
        size_t fill = 0; // samples already in the current frame
        std::vector<float> frame;
        std::vector<float> overlap;
        std::vector<float> smoothed; // per column
        std::vector<float> db;       // per column
        bool hasData = false;
        bool display = true;
        juce::Colour colour{0x00FFFFFFu};
        juce::Colour outlineColour{0x00FFFFFFu};
        // Drawing buffers, sized per layout.
        GLPoints curve;
        GLPoints gradient; // (x, opacity 0..1)
        std::vector<float> stroke;
        GLPoints fillPolygon;
    };

    struct GridLine
    {
        float x = 0.0f;
        bool isShort = false;
        std::string label;
    };

    Spectrum(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
             const std::vector<int32_t>& paramIds, float mappingOrder);
    ~Spectrum() override;

    // The "spectrum" element. Errors are Tarvel::CException.
    static std::unique_ptr<Spectrum> Create(const XmlNode& node, const std::string& name,
                                            DeclarativeUI::SShared& context,
                                            DeclarativeUI::IParameterControllerGenerator* generator);
    using SmartComponent::InitFromXML;
    virtual void InitFromXML(const XmlNode& node, const std::string& name, DeclarativeUI::SShared& context,
                             size_t streamCount);

    // SmartComponent
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void UpdateChildrenLayout() override;
    void PaintDrawables(juce::Graphics& g) override;
    void RenderOpenGLContent() override;
    void mouseDown(const juce::MouseEvent& event) override;
    // IViewControlled
    void UpdateViewFromModel(int32_t id) override;
    // juce::Timer
    void timerCallback() override;

    // The rate of the streams: rebuilds the transform, the frames and the column tables.
    void SetSampleRate(float rate);
    void SetDrawWidth(size_t width);
    // Pulls what the streams hold and analyses every full frame; true when a frame was done.
    bool PullAndAnalyse();
    // Frequency in Hz to column position.
    float FrequencyToX(float frequency) const;
    // Whether a rate built the transform and the frames: nothing is pulled before.
    bool IsReady() const;

    // Slots, by stream number from 1; numbers outside 1..count are ignored.
    void SetSpectrumColour(const std::string& text);
    void SetSpectrumColourForIndex(const std::string& text, int number);
    void SetSpectrumOutlineColourForIndex(const std::string& text, int number);
    void DisplaySpectrum(int number, int show);
    void SetDbScale(int minimum, int maximum);

    // What the renderer draws, computed as it does (OpenGL coordinates, y up); false when the
    // stream is not drawn this frame.
    bool BuildCurve(size_t stream);
    // The y of a dB line (OpenGL coordinates), and the grid's range for this frame.
    void GetGridRange(float& top, float& bottom) const;

    const std::vector<Stream>& GetStreams() const { return m_streams; }
    std::vector<Stream>& GetStreams() { return m_streams; }
    float GetSampleRate() const { return m_sampleRate; }
    size_t GetWindowLength() const { return m_windowLength; }
    size_t GetHop() const { return m_hop; }
    float GetAlpha() const { return m_alpha; }
    size_t GetDrawWidth() const { return m_drawWidth; }
    float GetBinWidth() const { return m_binWidth; }
    const std::vector<float>& GetColumnCentres() const { return m_centres; }
    const std::vector<float>& GetColumnEdges() const { return m_edges; }
    const std::vector<GridLine>& GetMinorLines() const { return m_minorLines; }
    const std::vector<GridLine>& GetMajorLines() const { return m_majorLines; }
    float GetFontHeight() const;

    // Configuration, from the attributes.
    bool logAxis = true;
    int32_t displayMode = CurveMode;
    int32_t dbLinesInterval = 12;
    float paddingRatio = 0.0f;
    float minDb = -160.0f;
    float maxDb = 0.0f;
    bool dbAutoScale = false;
    bool wantExpAlphaMapping = false;
    bool fillPrettyAlpha = false;
    bool displayFrequencyLabels = true;
    bool displayVerticalLines = true;
    bool displayAmplitudeLabels = true;
    bool frequencyLabelsOnTop = true;
    bool flipCurve = false;
    bool clipCurveInBounds = true;
    bool windowFollowsSampleRate = false;
    float minFrequency = 1.0f;
    float maxFrequency = 22050.0f;
    float timeAverageMs = 70.0f;
    int32_t pullPeriodMs = 10;
    float curveThickness = 4.0f;
    size_t windowSize = 16384;
    float overlapFactor = -1.0f;
    float hopSizeMs = -1.0f;
    float tiltAmount = 0.0f;
    float tiltCentre = 1000.0f;
    juce::Colour gridColour{0xFF4F4F4Fu};
    juce::Colour gridHighlightColour{0xFF717171u};
    juce::Colour boldLinesColour{0xFF717171u};
    juce::Colour amplitudeLabelsColour{0xFF717171u};

protected:
    // Repaint after new data or a click: the label strip in software, else the OpenGL frame.
    void RepaintAfterData();
    void BuildFrequencyTables();
    void AnalyseFrame(Stream& stream);
    void DecayStream(Stream& stream);
    void DrawGradientColumns(const Stream& stream) const;
    void DrawFadeQuad(const Stream& stream) const;
    Stream* StreamAt(int number);

    std::vector<int32_t> m_paramIds;
    std::vector<Stream> m_streams;
    Tarvel::MappingTools::ExponentialPotardMapping m_opacityMapping;

    float m_sampleRate = 0.0f;
    size_t m_windowLength = 16384;
    size_t m_hop = 16384;
    std::unique_ptr<SpectrumFFT> m_fft;
    std::vector<float> m_window;
    float m_windowGain = 1.0f;
    std::vector<float> m_magnitudes; // N/2 + 1
    std::vector<float> m_readBuffer;
    float m_binWidth = 0.0f;
    float m_alpha = 1.0f;
    size_t m_drawWidth = 0;
    std::vector<float> m_centres;
    std::vector<float> m_edges;
    std::vector<float> m_peaks;
    std::vector<float> m_tiltGains;
    std::vector<GridLine> m_minorLines;
    std::vector<GridLine> m_majorLines;
};

} // namespace Tarvel::JuceTarvelLib
