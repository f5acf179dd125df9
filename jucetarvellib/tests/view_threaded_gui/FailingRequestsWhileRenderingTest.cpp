// Another thread's X requests fail while the render thread draws frames continuously, as
// JUCE's requests for atoms that only a window manager makes fail on a display without one:
// neither thread stops. The render thread asks the X server about its drawable every frame;
// doing that outside the display lock lets it take in another thread's error while that
// thread holds the lock and waits for its reply, and both wait for each other.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "JuceDisplayRequests.h"
#include "ViewGLSupport.h"
#include "core/view/IOpenGLBackground.h"

using namespace ViewGL;

namespace
{

class AnimatedBackground : public SmartComponent, public IOpenGLBackground
{
public:
    AnimatedBackground()
        : SmartComponent("background")
    {
    }
    void RenderOpenGLBackground(float) override {}
};

// Ends the process when the test has not finished within the limit: threads that wait for
// each other can be neither joined nor left behind.
class Watchdog
{
public:
    explicit Watchdog(std::chrono::seconds limit)
        : m_thread([this, limit] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_finished.wait_for(lock, limit, [this] { return m_done; }))
            {
                std::fprintf(stderr, "the render thread and the asking thread wait for each other\n");
                std::_Exit(1);
            }
        })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_finished.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace

TEST(ViewGLThreads, FramesGoOnWhileAnotherThreadsRequestsFail)
{
    GLView gl(300, 200);
    auto* background = new AnimatedBackground;
    gl.comp.AddSmartChild(background);
    gl.comp.SetOpenGLBackground(background); // continuous frames
    ASSERT_TRUE(gl.Attach());
    const auto window = reinterpret_cast<uint64_t>(gl.view.getPeer()->getNativeHandle());

    const Watchdog watchdog(60s);
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    // As JUCE sets and reads a window's state.
    std::thread asker([&] {
        while (!stop.load())
        {
            FailingRequestThenReply(window);
            rounds.fetch_add(1);
        }
    });
    const uint64_t frames = gl.comp.GetFrameCount();
    EXPECT_TRUE(PumpUntil([&] { return rounds.load() >= 300 && gl.comp.GetFrameCount() >= frames + 30; }, 40s))
        << rounds.load() << " rounds, " << gl.comp.GetFrameCount() - frames << " frames";
    stop.store(true);
    asker.join();
}
