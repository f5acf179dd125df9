#include "OpenGLDriverPreload.h"

#include <cstdlib>
#include <thread>

#include <GL/glx.h>
#include <X11/Xlib.h>

namespace Tarvel::Platform
{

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
    m_state->thread = std::thread([state, loaded = std::move(loaded)] {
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
        if (loaded)
            loaded();
    });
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
