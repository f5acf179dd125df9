// The first frame of a window over the start's font set-up, in a fresh process each time (the
// search below is once a process): as the console starts, the folders of the faces it draws
// with are found on a thread of their own while JUCE opens the display and makes the window,
// and the toolkit's font scan takes their answer (FindProgramFontFoldersAhead, then
// LimitToolkitFontScan); against the same start with the folders found on the message thread
// when the scan is limited, as before. Each start runs this program again with the way to use;
// it times from its main to its window's first paint, and the message thread's wait for the
// folders (the limit of the scan: the search itself, or what is left of it ahead). 31 starts of
// each, alternating; the ratios are the medians of the first way over those of the second, the
// wait's with a goal (the first frame's moves by a few percent, within the load's noise on a
// shared machine). Without a display it starts again under xvfb-run; without one at all it
// reports nothing. It never fails.
#include "UnderXvfb.h"
#include "platform/FontFaces.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

using Clock = std::chrono::steady_clock;
constexpr int kStarts = 31;

juce::JUCEApplicationBase* NoApplication()
{
    return nullptr;
}

// A window that draws a line of text with the toolkit's fonts, and notes its first paint.
class FirstFrame : public juce::Component
{
public:
    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colours::black);
        g.setColour(juce::Colours::white);
        g.setFont(juce::Font(juce::Font::getDefaultSansSerifFontName(), 18.0f, juce::Font::plain));
        g.drawText("Quillet Console", getLocalBounds(), juce::Justification::centred);
        painted = true;
    }
    bool painted = false;
};

struct Figures
{
    double firstFrameMs = -1.0; // from main to the first paint; -1 when nothing was painted
    double waitMs = -1.0;       // the message thread's wait for the folders
};

// One start.
Figures Start(bool ahead, Clock::time_point started)
{
    if (ahead)
        Tarvel::Platform::FindProgramFontFoldersAhead();
    juce::JUCEApplicationBase::createInstance = &NoApplication;
    juce::ScopedJuceInitialiser_GUI juce;
    FirstFrame window;
    window.setSize(480, 200);
    window.addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    window.setVisible(true);
    // The look and feel's fonts, as the framework's font table first asks for them.
    const Clock::time_point scan = Clock::now();
    Tarvel::Platform::LimitToolkitFontScan();
    const double waitMs = std::chrono::duration<double, std::milli>(Clock::now() - scan).count();
    const juce::StringArray names = juce::Font::findAllTypefaceNames();
    const auto limit = Clock::now() + std::chrono::seconds(10);
    while (!window.painted && Clock::now() < limit)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    window.removeFromDesktop();
    if (!window.painted || names.isEmpty())
        return {};
    return {ms, waitMs};
}

// Runs this program once for one start and reads its figures; none when it gave none.
Figures StartAgain(const char* self, bool ahead)
{
    int pipe[2];
    if (::pipe(pipe) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe[0]);
    std::array<char*, 4> args{const_cast<char*>(self), const_cast<char*>("--start"),
                              const_cast<char*>(ahead ? "ahead" : "here"), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self, &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    std::string out;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<size_t>(n));
    ::close(pipe[0]);
    if (spawned != 0)
        return {};
    int status = 0;
    ::waitpid(child, &status, 0);
    Figures figures;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(out.c_str(), "%lf %lf", &figures.firstFrameMs, &figures.waitMs) != 2)
        return {};
    return figures;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const Clock::time_point started = Clock::now();
    if (argc == 3 && std::string(argv[1]) == "--start")
    {
        const Figures figures = Start(std::string(argv[2]) == "ahead", started);
        std::printf("%.3f %.3f\n", figures.firstFrameMs, figures.waitMs);
        return figures.firstFrameMs < 0 ? 1 : 0;
    }
    RunUnderXvfbWithoutDisplay(argc, argv);
    if (std::getenv("DISPLAY") == nullptr)
    {
        std::printf("first frame: no display, nothing measured\n");
        return 0;
    }
    if (std::getenv("JUCE_FONT_PATH") != nullptr)
        ::unsetenv("JUCE_FONT_PATH"); // a folder list of the user's would leave fontconfig out
    std::vector<double> aheadFrame, hereFrame, aheadWait, hereWait;
    for (int i = 0; i < kStarts; ++i)
    {
        for (const bool ahead : {true, false})
        {
            const Figures figures = StartAgain(argv[0], ahead);
            if (figures.firstFrameMs < 0)
                continue;
            (ahead ? aheadFrame : hereFrame).push_back(figures.firstFrameMs);
            (ahead ? aheadWait : hereWait).push_back(figures.waitMs);
        }
    }
    if (aheadFrame.empty() || hereFrame.empty())
    {
        std::printf("first frame: a start painted nothing\n");
        return 0;
    }
    const double a = Median(aheadFrame), h = Median(hereFrame);
    const double aw = Median(aheadWait), hw = Median(hereWait);
    std::printf("first frame: %.2f ms with the font folders found ahead, %.2f ms found on the message thread "
                "(%zu and %zu starts); the message thread's wait for them %.2f and %.2f ms\n",
                a, h, aheadFrame.size(), hereFrame.size(), aw, hw);
    std::printf("first frame, font folders found ahead / on the message thread: %.2f\n", a / h);
    if (hw > 0)
        std::printf("ratio message thread's wait for the font folders, found ahead / found there: %.2f (goal: at "
                    "most 0.5)\n",
                    aw / hw);
    return 0;
}
