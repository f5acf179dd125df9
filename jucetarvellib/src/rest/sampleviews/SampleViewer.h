#pragma once

// The waveform of one slot of a shared sample memory (tag "sampleviewer"), filled with
// OpenGL: per pixel column the range between the smallest and the largest sample of its
// frames, or, zoomed in beyond one frame per column, a thin band through an interpolated
// curve. It follows its slot, zooms through "NewZoom" and reports the sample's length.
//
// Thread: the message thread, except the drawing and its rebuild of the outlines, which run
// on the OpenGL render thread while it holds the message manager's lock.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <rapidxml.hpp>

#include "core/component/SmartComponent.h"
#include "rest/sampleviews/MultiSampleMemory.h"

namespace Tarvel::JuceTarvelLib
{

class SampleViewer : public DeclarativeUI::SmartComponent, public MultiSampleMemory::Listener
{
public:
    // The creator of "sampleviewer" (memory found by "memory-index", none when no memory has
    // that index). Errors are Tarvel::CException.
    static std::unique_ptr<SampleViewer> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                DeclarativeUI::SShared& context, MultiSampleMemory* memory);

    SampleViewer(const std::string& name, MultiSampleMemory* memory, int64_t slot);
    ~SampleViewer() override;

    virtual void BeforeCurves() {}
    virtual void AfterCurves() {}
    virtual void GetMargins(float width, float height, float& x, float& y);

    void mouseDown(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintDrawables(juce::Graphics& g) override;
    void RenderOpenGLContent() override;
    void UpdateChildrenLayout() override;

    void SampleSlotChanged(size_t slot) override;
    void MemoryDeleted() override {}

    // Rebuilds the outlines of the channels from the sample, the zoom and the size.
    void BuildCurves();
    const std::vector<float>& GetCurve(size_t channel) const { return m_curves[channel]; }
    double GetZoomStart() const { return m_zoomStart; }
    double GetZoomEnd() const { return m_zoomEnd; }
    bool NeedsRebuild() const { return m_needsRebuild; }

    juce::Colour curveColour{0xFFFFFFFFu};

private:
    struct OwnSignals;

    float m_marginX = 0.0f;
    float m_marginY = 0.0f;
    float m_drawHeight = 0.0f;
    float m_drawWidth = 0.0f;
    std::vector<float> m_curves[2];
    bool m_needsRebuild = false;
    double m_zoomStart = 0.0;
    double m_zoomEnd = 1.0;
    bool m_zoomNotify = true;
    std::unique_ptr<OwnSignals> m_signals;
    DeclarativeUI::SShared* m_context = nullptr;
};

} // namespace Tarvel::JuceTarvelLib
