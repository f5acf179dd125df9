#include "OpenGLDriverPreload.h"

#include "QuitSignals.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <GL/glx.h>
#include <X11/Xlib.h>

namespace Tarvel::Platform
{
namespace
{

// The preloads still loading the driver, for a quit to wait on.
struct Loading
{
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;
};

Loading& LoadingNow()
{
    static Loading* loading = new Loading; // outlives every thread, static destruction too
    return *loading;
}

// A pause before the driver is asked (QC_GL_PRELOAD_PAUSE_MS): a slow disk's load, so that a
// quit can come while the driver is still loading.
std::chrono::milliseconds PauseBeforeLoad()
{
    const char* pause = std::getenv("QC_GL_PRELOAD_PAUSE_MS");
    return std::chrono::milliseconds(pause != nullptr ? std::strtol(pause, nullptr, 10) : 0);
}

} // namespace

struct OpenGLDriverPreload::State
{
    std::thread thread;
    ::Display* display = nullptr;
    bool answered = false;

    void Join()
    {
        if (thread.joinable())
            thread.join();
    }
};

OpenGLDriverPreload::OpenGLDriverPreload(std::function<void()> loaded)
    : m_state(std::make_unique<State>())
{
    const char* name = std::getenv("DISPLAY");
    // Xlib from two threads: a no-op when the toolkit has made it so already.
    if (name == nullptr || *name == '\0' || ::XInitThreads() == 0)
    {
        if (loaded)
            loaded();
        return;
    }
    State* state = m_state.get();
    {
        const std::lock_guard<std::mutex> lock(LoadingNow().mutex);
        ++LoadingNow().count;
    }
    m_state->thread = std::thread([state, loaded = std::move(loaded)] {
        if (const auto pause = PauseBeforeLoad(); pause.count() > 0)
            std::this_thread::sleep_for(pause);
        state->display = ::XOpenDisplay(nullptr);
        if (state->display != nullptr)
        {
            const int attributes[] = {GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DOUBLEBUFFER, True, None};
            int count = 0;
            if (GLXFBConfig* configs =
                    ::glXChooseFBConfig(state->display, DefaultScreen(state->display), attributes, &count))
            {
                state->answered = count > 0;
                ::XFree(configs);
            }
        }
        {
            const std::lock_guard<std::mutex> lock(LoadingNow().mutex);
            --LoadingNow().count;
        }
        LoadingNow().ended.notify_all();
        if (loaded)
            loaded();
    });
}

bool OpenGLDriverPreload::WaitForAll()
{
    Loading& loading = LoadingNow();
    std::unique_lock<std::mutex> lock(loading.mutex);
    const bool waited = loading.count > 0;
    if (!loading.ended.wait_for(lock, kQuitWait, [&] { return loading.count == 0; }))
    {
        lock.unlock();
        EndQuitNow("the OpenGL driver's load");
    }
    return waited;
}

OpenGLDriverPreload::~OpenGLDriverPreload()
{
    m_state->Join();
    if (m_state->display != nullptr)
        ::XCloseDisplay(m_state->display);
}

bool OpenGLDriverPreload::Answered()
{
    m_state->Join();
    return m_state->answered;
}

} // namespace Tarvel::Platform
