// Frame time of a view with 24 device meters (bars, zones and glow drawn with OpenGL) whose
// levels all change every frame, against the same view with 24 software meters painted by
// JUCE into the view's texture. Both views render uncapped, so a frame is what the work
// costs; the console itself caps them at 50 a second. Goal: within 2x. Needs a display:
// without one the program runs itself again under xvfb-run (Mesa's software OpenGL).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <vector>

#include <unistd.h>

#include "UnderXvfb.h"
#include "JuceBenchMain.h"
#include "ViewBench.h"
#include "Resources.h"
#include "core/graphics/TFont.h"
#include "core/graphics/TarvelImageManager.h"
#include "gui/meters/BaltaroVuMeter.h"
#include "core/view/BaseView.h"
#include "core/view/ViewComp.h"
#include "core/widgets/meters/SoftVuMeter.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

constexpr int kMeters = 24;
constexpr int kMeterWidth = 24;
constexpr int kMeterHeight = 256;

// Gives no controllers: the tests set the levels themselves.
class NoControllers : public IParameterControllerGenerator
{
public:
    IParameterController* CreateParameterController(int32_t, SmartComponent*, IViewControlled*) override
    {
        return nullptr;
    }
    void ReleaseParameterController(IParameterController*, int32_t) override {}
};

using ViewBench::Pump;

template <class Meter>
void RunFrames(benchmark::State& state, const std::function<void(Meter&)>& setUp)
{
    NoControllers generator;
    ViewComp comp("View");
    BaseView view(&comp);
    view.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    view.setVisible(true);
    comp.SetHostView(&view);
    comp.SetSize(kMeters * (kMeterWidth + 8), kMeterHeight + 16);
    comp.SetMaxFrameRate(0);
    std::vector<Meter*> meters;
    for (int i = 0; i < kMeters; ++i)
    {
        auto* meter = new Meter("meter", &generator, -1);
        meter->releaseTicks = 0;
        setUp(*meter);
        meter->setBounds(i * (kMeterWidth + 8), 8, kMeterWidth, kMeterHeight);
        comp.addAndMakeVisible(meter);
        comp.AddSmartChild(meter);
        meter->AttachToParentGLContext();
        meters.push_back(meter);
    }
    if (!ViewBench::AttachAndWaitForFrames(state, comp))
        return;
    int step = 0;
    for (auto _ : state)
    {
        const uint64_t frames = comp.GetFrameCount();
        ++step;
        for (size_t i = 0; i < meters.size(); ++i)
        {
            meters[i]->targetLevel = static_cast<float>((step * 7 + static_cast<int>(i) * 13) % 100) / 100.0f;
            meters[i]->UpdateLevels();
        }
        Pump([&] {
            if (comp.GetContext() != nullptr)
                comp.GetContext()->triggerRepaint();
            return comp.GetFrameCount() > frames;
        });
    }
    comp.ReleaseContext();
    view.removeFromDesktop();
}

void BM_DeviceMeterFrame(benchmark::State& state)
{
    RunFrames<Tarvel::Baltaro::BaltaroVuMeter>(state, [](Tarvel::Baltaro::BaltaroVuMeter& meter) {
        meter.SetOpenGLRendered(true);
        meter.lowLoadColour = juce::Colours::green;
        meter.lowLoadZone = true;
    });
}

void BM_SoftMeterFrame(benchmark::State& state)
{
    RunFrames<SoftVuMeter>(state, [](SoftVuMeter& meter) {
        meter.colourBands = {{0.0f, juce::Colours::green, {}, false},
                             {0.21f, juce::Colours::blue, {}, false},
                             {0.925f, juce::Colours::orange, {}, false}};
    });
}

BENCHMARK(BM_DeviceMeterFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SoftMeterFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    RunUnderXvfbWithoutDisplay(argc, argv);
    // What is measured is OpenGL drawing: on a software rasterizer the view would otherwise
    // give its context up and paint in software, leaving no OpenGL frame to time.
    ::setenv("QC_RENDERER", "opengl", 1);
    Tarvel::Resources::GetInstance()->AddNewResourcesPath(QC_BENCH_RESOURCE_DIR);
    return JuceBenchMain::Run(argc, argv, "BM_DeviceMeterFrame/real_time", "BM_SoftMeterFrame/real_time",
                              "frame of 24 device meters / 24 software meters", 2.0, [] {
                                  TFont::DestroyInstance();
                                  TarvelImageManager::DestroyInstance();
                              });
}
