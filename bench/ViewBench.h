// Setup shared by the benchmarks that render a view component with OpenGL.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

#include <juce_opengl/juce_opengl.h>

#include "core/view/ViewComp.h"

namespace ViewBench
{

// Runs the message loop until done answers true; false after 10 s.
inline bool Pump(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }
    return true;
}

// Attaches the view's context and waits for its first frames; false, with the benchmark
// skipped, when none come.
inline bool AttachAndWaitForFrames(benchmark::State& state, Tarvel::JuceTarvelLib::DeclarativeUI::ViewComp& comp)
{
    comp.AttachToParentGLContext();
    if (Pump([&] {
            if (comp.GetContext() != nullptr)
                comp.GetContext()->triggerRepaint();
            return comp.GetFrameCount() >= 3;
        }))
        return true;
    state.SkipWithError("no OpenGL frames");
    return false;
}

} // namespace ViewBench
