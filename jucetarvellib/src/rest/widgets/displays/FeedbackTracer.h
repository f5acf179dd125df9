#pragma once

// The recent history of a stream of values that a parameter delivers in blocks (an envelope's
// or a modulation source's output), drawn as a line that scrolls from the right edge to the
// left over a grid. The grid, frame, graduations and baseline are painted in software; the
// line is drawn by the "common/FeedbackTracer" shader. The history is kept as a compressed
// polyline: runs along a steady slope share one vertex, at most 8 samples long.
//
// Thread: the message thread, except RenderOpenGLContent, which runs in the view's OpenGL pass
// under the message manager's lock; that lock is what keeps the two apart, so the tracer takes
// none of its own.

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

class FeedbackTracer : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    struct HistoryVertex
    {
        float length = 0.0f; // samples from the previous vertex (0 for the first)
        float value = 0.0f;
    };
    enum DataType : int32_t
    {
        FloatData = 0,
        ByteData = 1,
    };
    // Nanoseconds of a steady clock.
    using Clock = std::function<int64_t()>;

    FeedbackTracer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId,
                   Clock clock = {});
    ~FeedbackTracer() override;

    // The "feedbacktracer" element: the tracer bound to its first parameter, with the
    // element's attributes read. Errors are Tarvel::CException.
    static std::unique_ptr<FeedbackTracer> Create(const XmlNode& node, const std::string& name,
                                                  DeclarativeUI::SShared& context,
                                                  DeclarativeUI::IParameterControllerGenerator* generator);
    void ReadTracerAttributes(const XmlNode& node, DeclarativeUI::SShared& context);

    // SmartComponent
    void UpdateAfterChildrenLoading() override;
    void PaintDrawables(juce::Graphics& g) override;
    void RenderOpenGLContent() override;
    bool RegisterSlotImpl(const std::string& name) override;
    // IViewControlled
    void UpdateViewFromModel(int32_t id) override;
    void SetParamIdForIndex(int32_t index, int32_t id) override;

    // Appends a block of samples to the history (what a parameter update does with its data).
    void AddSamples(const float* samples, size_t count);
    void SetFeedbackColourText(const std::string& text);
    void ShowFeedback(bool show);
    void ClearHistory();

    // The trace's points in OpenGL coordinates (y up), oldest first, for a W x H component.
    std::vector<juce::Point<float>> ComputeTracePoints(float width, float height) const;
    // The effective thickness J.
    float GetEffectiveThickness() const;
    // The colour of vertical grid line i among `grid` divisions.
    static juce::Colour GridLineColour(juce::Colour gridColour, uint64_t grid, uint64_t i);

    const std::deque<HistoryVertex>& GetHistory() const { return history; }
    uint64_t GetSampleCount() const { return sampleCount; }
    uint64_t GetHistorySize() const { return historySize; }
    void SetHistorySize(uint64_t size) { historySize = size; }
    // OpenGL frames asked for by parameter updates, slots and settings.
    int GetTraceRequestCount() const { return traceRequests; }
    float GetElapsedSeconds() const { return elapsedSeconds; }

    juce::Colour feedbackColour{0xFFFF0000u};
    juce::Colour centreColour{0x00FFFFFFu};
    juce::Colour gridColour{0x00FFFFFFu};
    juce::Colour graduationColour{0x00FFFFFFu};
    float lineThickness = 1.0f;
    bool thicknessRelativeToWidth = true;
    int32_t dataType = FloatData;
    bool pretty = true;
    bool prettyDoubleGradient = false;
    bool bipolar = false;
    bool withAlpha = false;
    bool withAlphaDoubleGradient = false;
    bool graduationGradient = false;
    float glowSize = 0.0f;
    bool pulse = false;
    uint64_t horizontalGrid = 1;
    uint64_t verticalGrid = 1;

private:
    void RequestTrace();
    void TrimFront(uint64_t excess);
    void PaintGraduations(juce::Graphics& g, float w, float h, float j) const;

    Clock clock;
    int64_t previousRenderTime = 0;
    float elapsedSeconds = 0.0f;
    float timePhase = 0.0f;
    uint64_t sampleCount = 0;
    std::deque<HistoryVertex> history;
    std::vector<juce::Point<float>> points;
    uint64_t historySize = 0;
    float flatValue = -1.0f;
    bool feedbackShown = true;
    bool thicknessConverted = false;
    int traceRequests = 0;
};

} // namespace Tarvel::JuceTarvelLib
