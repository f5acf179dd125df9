// A base view with its view component in a window, rendering through OpenGL under Xvfb, and a
// way to run OpenGL code on the render thread after a frame.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>
#include <juce_opengl/juce_opengl.h>

#include "core/view/BaseView.h"
#include "core/view/ViewComp.h"
#include "MessagePump.h"

namespace ViewGL
{
using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;
using namespace std::chrono_literals;

inline bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s)
{
    return TestSupport::PumpMessagesUntil(condition, limit);
}

// Runs a job on the render thread right after a frame of the view, with the context current.
class ProbeView : public ViewComp
{
public:
    using ViewComp::ViewComp;
    void renderOpenGL() override
    {
        // Taken before the frame, so that the frame that runs it began after it was given, and
        // shows every change made before.
        std::function<void()> job;
        std::function<void()> atStart;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            job = std::exchange(m_job, {});
            atStart = std::exchange(m_beforeFrame, {});
        }
        if (atStart)
            atStart();
        const uint64_t before = GetFrameCount();
        ViewComp::renderOpenGL();
        if (GetFrameCount() != before)
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_regions.push_back(GetLastFrameRegion());
        }
        if (GetFrameCount() == before)
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            if (job && !m_job)
                m_job = std::move(job);
            return;
        }
        if (job)
        {
            job();
            m_jobsDone.fetch_add(1);
        }
    }
    // Renders a frame and runs job after it; false when no frame came.
    bool RunAfterFrame(std::function<void()> job)
    {
        const int done = m_jobsDone.load();
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_job = std::move(job);
        }
        return PumpUntil([&] {
            if (GetContext() != nullptr)
                GetContext()->triggerRepaint();
            return m_jobsDone.load() > done;
        });
    }
    // Runs job on the render thread, with the context current, as the next frame begins (after
    // JUCE made the context current, before the view draws).
    void RunAsFrameBegins(std::function<void()> job)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_beforeFrame = std::move(job);
    }
    bool WaitForFrames(uint64_t count)
    {
        const uint64_t target = GetFrameCount() + count;
        return PumpUntil([&] {
            if (GetContext() != nullptr)
                GetContext()->triggerRepaint();
            return GetFrameCount() >= target;
        });
    }

    // The regions the frames drew since the last call.
    std::vector<juce::RectangleList<int>> TakeFrameRegions()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return std::exchange(m_regions, {});
    }

private:
    std::vector<juce::RectangleList<int>> m_regions;
    std::mutex m_mutex;
    std::function<void()> m_job;
    std::function<void()> m_beforeFrame;
    std::atomic<int> m_jobsDone{0};
};

// The view in a window at the screen's top-left corner, the context attached and its first
// frame rendered.
struct GLView
{
    explicit GLView(int width = 200, int height = 100)
        : view(&comp)
    {
        view.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        view.setVisible(true);
        comp.SetHostView(&view);
        comp.SetSize(width, height);
    }
    ~GLView()
    {
        comp.ReleaseContext();
        view.removeFromDesktop();
    }
    bool Attach()
    {
        comp.AttachToParentGLContext();
        return PumpUntil([&] { return !view.GetOpenGLVersion().empty(); }) && comp.WaitForFrames(1);
    }
    ProbeView comp{"Test View"};
    BaseView view;
};

// Reads one pixel of the frame (OpenGL rows count from the bottom).
inline juce::Colour ReadPixel(int x, int y)
{
    using namespace juce::gl;
    uint8_t rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return juce::Colour(rgba[0], rgba[1], rgba[2], rgba[3]);
}

inline bool Near(juce::Colour a, juce::Colour b, int tolerance = 8)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

} // namespace ViewGL
