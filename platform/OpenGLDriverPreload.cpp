#include "OpenGLDriverPreload.h"

#include "QuitSignals.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <pthread.h>

#include <GL/gl.h>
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
    std::string version;
    std::string renderer;

    void Join()
    {
        if (thread.joinable())
            thread.join();
    }
};

// A context of the driver's own on a 1 x 1 pbuffer of the preload's connection, current for the
// two strings and gone again: the version and the renderer a context of the window would report,
// without a context (and its render thread) of the toolkit's. Nothing is learnt where the server
// makes no such context; its X error goes to the process's handler (the toolkit's, which logs it).
void OpenGLDriverPreload::AskTheDriver(State& state)
{
    const int attributes[] = {GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, None};
    int count = 0;
    GLXFBConfig* configs = ::glXChooseFBConfig(state.display, DefaultScreen(state.display), attributes, &count);
    if (configs == nullptr)
        return;
    if (count > 0)
    {
        const int size[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
        const GLXPbuffer surface = ::glXCreatePbuffer(state.display, configs[0], size);
        const GLXContext context = ::glXCreateNewContext(state.display, configs[0], GLX_RGBA_TYPE, nullptr, True);
        if (surface != 0 && context != nullptr && ::glXMakeContextCurrent(state.display, surface, surface, context))
        {
            const auto* version = reinterpret_cast<const char*>(::glGetString(GL_VERSION));
            const auto* renderer = reinterpret_cast<const char*>(::glGetString(GL_RENDERER));
            if (version != nullptr && renderer != nullptr)
            {
                state.version = version;
                state.renderer = renderer;
            }
            ::glXMakeContextCurrent(state.display, None, None, nullptr);
        }
        if (context != nullptr)
            ::glXDestroyContext(state.display, context);
        if (surface != 0)
            ::glXDestroyPbuffer(state.display, surface);
    }
    ::XFree(configs);
}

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
        pthread_setname_np(pthread_self(), "GL driver load");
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
            if (state->answered)
                AskTheDriver(*state);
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

const std::string& OpenGLDriverPreload::Version() const
{
    return m_state->version;
}

const std::string& OpenGLDriverPreload::Renderer() const
{
    return m_state->renderer;
}

} // namespace Tarvel::Platform
