#pragma once

#include <memory>

// The first OpenGL context a program asks for loads the system's OpenGL driver (Mesa's, a
// library of 30 MB or more with LLVM's beside it): tens of milliseconds of relocations, taken
// on the thread that asks, the message thread that would meanwhile show the window. Asking the
// driver for its configurations over a display connection of its own, on a thread of its own,
// loads it while the program builds its interface; the window's context then finds it loaded.
namespace Tarvel::Platform
{

class OpenGLDriverPreload
{
public:
    // Starts the thread; does nothing without a display. Call after the toolkit opened its
    // display, from the thread that did.
    OpenGLDriverPreload();
    // Waits for the thread and closes its connection (a driver unloaded with it would be
    // loaded again by the next context).
    ~OpenGLDriverPreload();
    OpenGLDriverPreload(const OpenGLDriverPreload&) = delete;
    OpenGLDriverPreload& operator=(const OpenGLDriverPreload&) = delete;

    // Whether the driver answered (waits for the thread); for tests.
    bool Answered();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace Tarvel::Platform
