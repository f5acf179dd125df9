#pragma once

#include <functional>

namespace Tarvel::JuceTarvelLib
{

// A modal dialog, a file chooser or a menu shown modally runs a message loop of its own
// inside the handler that opened it: whatever is posted meanwhile runs under that handler's
// frame, and freeing the interface the handler belongs to there frees it under its feet.
// Every nested loop the programs run holds a Scope; work that replaces an interface asks
// IsRunning and, when one runs, waits for its end through AfterAll.
//
// Threads: the message thread only.
class NestedLoop
{
public:
    class Scope
    {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    // Whether a nested loop runs now, under some handler.
    static bool IsRunning();
    // Runs fn once no nested loop runs any more: posted after the outermost ends, so that it
    // runs once the handler that opened it has returned (and waits again for a loop begun
    // meanwhile). Posted at once when none runs. Functions run in the order they came.
    static void AfterAll(std::function<void()> fn);
};

} // namespace Tarvel::JuceTarvelLib
