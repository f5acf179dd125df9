// Frame time of a view component rendering 200 OpenGL-rendered components with one small
// dirty area per frame, against JUCE's own painting of the same tree (plain components with
// the same drawing) through an OpenGLContext. Both windows render uncapped, so a frame is
// what the work costs. Goal: within 1.5x. Needs a display: without one the program runs
// itself again under xvfb-run (Mesa's software OpenGL).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <unistd.h>

#include <juce_opengl/juce_opengl.h>

#include "UnderXvfb.h"
#include "core/view/BaseView.h"
#include "core/component/OpenGLRenderedSmartComponent.h"
#include "core/view/ViewComp.h"
#include "JuceBenchMain.h"
#include "ViewBench.h"
#include "core/graphics/TFont.h"
#include "core/graphics/TarvelImageManager.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

constexpr int kColumns = 20;
constexpr int kRows = 10;
constexpr int kCell = 40;
constexpr int kWidth = kColumns * kCell;
constexpr int kHeight = kRows * kCell;

void PaintCell(juce::Graphics& g, juce::Rectangle<int> bounds, int index)
{
    g.setColour(juce::Colour::fromHSV(static_cast<float>(index % 20) / 20.0f, 0.6f, 0.8f, 1.0f));
    g.fillRoundedRectangle(bounds.toFloat().reduced(2.0f), 4.0f);
    g.setColour(juce::Colours::white);
    g.drawText(juce::String(index), bounds, juce::Justification::centred);
}

class GLCell : public OpenGLRenderedSmartComponent
{
public:
    explicit GLCell(int index)
        : OpenGLRenderedSmartComponent("cell")
        , m_index(index)
    {
    }
    void paint(juce::Graphics& g) override { PaintCell(g, getLocalBounds(), m_index); }

private:
    int m_index;
};

class PlainCell : public juce::Component
{
public:
    explicit PlainCell(int index)
        : m_index(index)
    {
    }
    void paint(juce::Graphics& g) override { PaintCell(g, getLocalBounds(), m_index); }

private:
    int m_index;
};

using ViewBench::Pump;

// Counts JUCE's frames for the plain tree (its renderer draws nothing itself).
class FrameCounter : public juce::OpenGLRenderer
{
public:
    void newOpenGLContextCreated() override {}
    void renderOpenGL() override
    {
        juce::gl::glClearColor(0, 0, 0, 1);
        juce::gl::glClear(juce::gl::GL_COLOR_BUFFER_BIT);
        ++frames;
    }
    void openGLContextClosing() override {}
    std::atomic<uint64_t> frames{0};
};

void BM_ViewCompFrame(benchmark::State& state)
{
    ViewComp comp("View");
    BaseView view(&comp);
    view.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    view.setVisible(true);
    comp.SetHostView(&view);
    comp.SetSize(kWidth, kHeight);
    comp.SetMaxFrameRate(0);
    std::vector<GLCell*> cells;
    for (int i = 0; i < kColumns * kRows; ++i)
    {
        auto* cell = new GLCell(i);
        cell->setBounds((i % kColumns) * kCell, (i / kColumns) * kCell, kCell, kCell);
        comp.addAndMakeVisible(cell);
        comp.AddSmartChild(cell);
        cell->AttachToParentGLContext();
        cells.push_back(cell);
    }
    if (!ViewBench::AttachAndWaitForFrames(state, comp))
        return;
    size_t next = 0;
    for (auto _ : state)
    {
        const uint64_t frames = comp.GetFrameCount();
        cells[next++ % cells.size()]->repaint(5, 5, 10, 10);
        Pump([&] { return comp.GetFrameCount() > frames; });
    }
    comp.ReleaseContext();
    view.removeFromDesktop();
}

void BM_JuceOpenGLFrame(benchmark::State& state)
{
    juce::Component root;
    root.setSize(kWidth, kHeight);
    std::vector<std::unique_ptr<PlainCell>> cells;
    for (int i = 0; i < kColumns * kRows; ++i)
    {
        cells.push_back(std::make_unique<PlainCell>(i));
        cells.back()->setBounds((i % kColumns) * kCell, (i / kColumns) * kCell, kCell, kCell);
        root.addAndMakeVisible(*cells.back());
    }
    root.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    root.setVisible(true);
    FrameCounter counter;
    juce::OpenGLContext context;
    context.setRenderer(&counter);
    context.setContinuousRepainting(false);
    context.attachTo(root);
    if (!Pump([&] {
            context.triggerRepaint();
            return counter.frames >= 3;
        }))
    {
        state.SkipWithError("no OpenGL frames");
        return;
    }
    size_t next = 0;
    for (auto _ : state)
    {
        const uint64_t frames = counter.frames;
        cells[next++ % cells.size()]->repaint(5, 5, 10, 10);
        Pump([&] { return counter.frames > frames; });
    }
    context.detach();
    root.removeFromDesktop();
}

BENCHMARK(BM_ViewCompFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_JuceOpenGLFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    RunUnderXvfbWithoutDisplay(argc, argv);
    // What is measured is OpenGL drawing: on a software rasterizer the view would otherwise
    // give its context up and paint in software, leaving no OpenGL frame to time.
    ::setenv("QC_RENDERER", "opengl", 1);
    return JuceBenchMain::Run(argc, argv, "BM_ViewCompFrame/real_time", "BM_JuceOpenGLFrame/real_time",
                              "frame of a view with 200 OpenGL-rendered components / JUCE's painting", 1.5, [] {
                                  TFont::DestroyInstance();
                                  TarvelImageManager::DestroyInstance();
                              });
}
