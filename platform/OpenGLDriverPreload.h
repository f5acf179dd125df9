#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

// The first OpenGL context a program asks for loads the system's OpenGL driver (Mesa's, a
// library of 30 MB or more with LLVM's beside it): tens of milliseconds of relocations, taken
// on the thread that asks, which for JUCE's contexts is the message thread. Asking the driver
// for its configurations over a display connection of its own, on a thread of its own, loads
// it there; a context made once that is done finds it loaded. While the driver loads, the
// dynamic loader holds the lock that every new thread of the process needs: load it once the
// program has started its threads, not while it builds its interface. The preload also asks a
// context of its own for the driver's version and renderer: a window that would paint in
// software on them makes no context of the toolkit's, whose render thread only finds that out.
namespace Tarvel::Platform
{

class OpenGLDriverPreload
{
public:
    // Starts the thread; does nothing without a display. Call after the toolkit opened its
    // display, from the thread that did. loaded, when given, is called once the driver has
    // answered or could not (on the preload's thread; at once, on the calling thread, without
    // a display).
    explicit OpenGLDriverPreload(std::function<void()> loaded = {});
    // Waits for the thread and closes its connection (a driver unloaded with it would be
    // loaded again by the next context).
    ~OpenGLDriverPreload();
    OpenGLDriverPreload(const OpenGLDriverPreload&) = delete;
    OpenGLDriverPreload& operator=(const OpenGLDriverPreload&) = delete;

    // Whether the driver answered (waits for the thread); for tests.
    bool Answered();
    // The version and renderer a context of the driver reported, once loaded has been called
    // (before: being written); empty when no context could be made.
    const std::string& Version() const;
    const std::string& Renderer() const;

    // Waits until no preload of the process is still loading the driver; true when one was.
    // A quit calls it before it tears anything down: the driver loads into the process while
    // the display, the input method and the libraries the quit closes are still whole. A load
    // that has not ended within kQuitWait (a driver reading a FIFO never does) ends the process
    // there (EndQuitNow in QuitSignals.h): nothing may be torn down under it.
    static bool WaitForAll();
    static constexpr std::chrono::milliseconds kQuitWait{4000};

private:
    struct State;
    static void AskTheDriver(State& state);
    std::unique_ptr<State> m_state;
};

} // namespace Tarvel::Platform
