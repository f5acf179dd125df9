#pragma once

// A scrolling display of live streams: audio streams drawn as a filled envelope between each
// pixel column's minimum and maximum, value streams as a line of one value per column. On a
// timer the widget pulls the streams' samples into rings that hold the last seconds shown;
// the renderer reduces the rings to columns (only the new ones; the rest scroll) and draws
// them with OpenGL, the newest at the right edge. The time and value grid is painted in
// software.
//
// Thread: the message thread, except RenderOpenGLContent, which runs in the view's OpenGL pass
// under the message manager's lock; that lock keeps the two apart, so the widget takes none of
// its own. Producers write the streams' rings from their own threads and may hold a stream's
// lock word while they write.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <juce_events/juce_events.h>

#include "core/binding/IViewControlledWithParamList.h"
#include "core/component/SmartComponent.h"
#include "core/graphics/gl/GLGeometry.h"

namespace Tarvel::JuceTarvelLib
{

struct StreamRecord;

namespace DeclarativeUI
{
class SShared;
}

class StreamFeedbackTracer : public DeclarativeUI::SmartComponent,
                             public DeclarativeUI::IViewControlledWithParamList,
                             public juce::Timer
{
public:
    enum ValueType : int32_t
    {
        Middle = 0,
        Minimum = 1,
        Maximum = 2,
    };

    struct Stream
    {
        // The last samples, oldest at head; always full once a rate is known.
        std::vector<float> ring;
        size_t head = 0;
        std::shared_ptr<StreamRecord> record;
        bool shown = true;
        juce::Colour colour;
        juce::Colour lineColour{0x00FFFFFFu};
        float lineThickness = 2.0f;
        float defaultValue = 0.0f;
        bool invert = false;
        bool mirror = false;
        bool plain = false;
        bool gradient = false;
        float gradientAlpha = 0.7f;
        int32_t valueType = Middle;
        // Drawing state, rebuilt by the renderer.
        GLPoints points;
        GLPoints polygon; // audio: the closed envelope
        std::vector<float> lineVertices;
        std::vector<float> outlineVertices;
        GLPoints gradientPolygon;

        // Sample i of the ring, 0 the oldest.
        float At(size_t i) const { return ring[(head + i) % ring.size()]; }
    };

    // Tries at the lock word of a stream before the tick gives up.
    static constexpr int kLockTries = 3;

    StreamFeedbackTracer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                         float secondsShown, uint64_t audioStreams, uint64_t valueStreams,
                         const std::vector<int32_t>& streamIds, const std::vector<std::string>& bindingNames);
    ~StreamFeedbackTracer() override;

    // The "streamfeedbacktracer" element. Errors are Tarvel::CException.
    static std::unique_ptr<StreamFeedbackTracer> Create(const XmlNode& node, const std::string& name,
                                                        DeclarativeUI::SShared& context,
                                                        DeclarativeUI::IParameterControllerGenerator* generator);
    using SmartComponent::InitFromXML;
    virtual void InitFromXML(const XmlNode& node, DeclarativeUI::SShared& context);

    // SmartComponent
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenLayout() override;
    void NotifyVisibilityChanged(bool visible) override;
    void PaintDrawables(juce::Graphics& g) override;
    void RenderOpenGLContent() override;
    // IViewControlled
    void UpdateViewFromModel(int32_t id) override;
    // juce::Timer
    void timerCallback() override;

    void ResetBuffers(float rate);
    // Pulls a whole number of columns from every stream; false when the tick was skipped
    // because a producer held a lock word.
    bool PullStreams();
    // Reduces the rings to the column points and vertex lists, as the renderer does.
    void BuildGeometry();
    void ClearDisplayBuffers();
    void ShowStream(int index, int visible);
    // Samples per pixel column, at least 1.
    size_t GetColumnStep() const;

    size_t GetStreamCount() const { return m_streams.size(); }
    const Stream& GetStream(size_t k) const { return m_streams[k]; }
    Stream& GetStream(size_t k) { return m_streams[k]; }
    float GetSampleRate() const { return m_sampleRate; }
    size_t GetColumnsToRebuild() const { return m_columnsToRebuild; }
    float GetDrawingHeight() const { return m_drawingHeight; }
    float GetVerticalMargin() const { return m_verticalMargin; }
    bool IsAudioStream(size_t k) const { return k < m_audioStreams; }

    bool bipolar = false;
    float relativePadding = 0.05f;
    std::vector<float> xGridTimes;
    std::vector<float> yGridValues;
    float gridThickness = 1.0f;
    juce::Colour gridColour{0xFFFFE4C4u};

protected:
    // Drawn after the streams, in the same projection (y up).
    virtual void RenderOverStreams() {}
    void ReduceStream(Stream& stream, bool audio, size_t columns);
    void DrawStreams();

    uint64_t m_audioStreams;
    float m_secondsShown;
    std::vector<int32_t> m_streamIds;
    std::vector<Stream> m_streams;
    float m_sampleRate = 0.0f;
    bool m_flushPending = false;
    size_t m_columnsToRebuild = 0;
    float m_verticalMargin = 0.0f;
    float m_drawingHeight = 0.0f;
    std::vector<float> m_pulled;
};

} // namespace Tarvel::JuceTarvelLib
