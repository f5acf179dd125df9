#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <future>
#include <thread>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "Controller/App/LaunchOptions.h"
#include "gui/app/WindowFit.h"
#include "gui/app/WindowPlacement.h"
#include "platform/WindowSizeHints.h"

namespace Tarvel
{
class XEventQueueWatch;
class JuceTimerWatch;
} // namespace Tarvel

namespace Tarvel::JuceTarvelLib
{
class InputMethod;
class WorkAreaWatch;
} // namespace Tarvel::JuceTarvelLib

namespace Tarvel::Platform
{
class HeldDisplayConnection;
} // namespace Tarvel::Platform

namespace Tarvel::Quillet
{
class QuilletController;
}

namespace Tarvel::Baltaro
{

class ConsoleView;
class ScreenshotWriter;

// Quillet Console's single object: its main window and its JUCE application at once. The
// window is made in the constructor (on the desktop, still hidden); initialise creates the
// controller and the view, binds them and shows the window, whatever the controller's
// initialisation does; shutdown unbinds them and deletes the view, then the controller with
// its threads, and only then the singletons they use (the log last).
//
// One instance per user is kept by the program's entry (a per-user lock, see
// moreThanOneInstanceAllowed). Message thread only.
class BaltaroApplication : public juce::DocumentWindow, public juce::JUCEApplication
{
public:
    static constexpr const char* kTitle = "Quillet Console";
    static constexpr const char* kVersion = "1.3.1.1122";

    // Where the program writes a picture of the interface once it shows the unit's state,
    // then quits (exit code 0, non-zero when it cannot); empty: it runs as usual. Set by the
    // entry before the runner creates the application.
    static std::string screenshotPath;
    // The connection the program's entry found the X server with, closed once the window has
    // its own (a server without other clients would reset in between).
    static std::unique_ptr<Platform::HeldDisplayConnection> displayProbe;
    // The log's file work (its configuration read, the rotation counter advanced, the file
    // opened) on a thread of its own while the toolkit opens the display and builds the window,
    // which waits mostly on the X server: the entry calls it just before the runner. initialise
    // then sets the log up where it always did, taking what was prepared.
    static void StartLogSetUp();
    // Called by the runner's maker of the application, before the window makes JUCE's desktop:
    // the quit signals are taken, JUCE's display opens, and the file work of the threads the
    // entry started (the log's set-up, the font files' read) ends. The desktop, as it is made,
    // asks gsettings for the theme and the scale and closes each child's pipe twice: the second
    // close would close whatever file another thread opened meanwhile under the same number. A
    // quit signal while the start waits here (a read a special file holds) ends it at the
    // signal's deadline, saying so.
    static void EndStartFileWork();

    BaltaroApplication();
    ~BaltaroApplication() override;

    // juce::JUCEApplication
    const juce::String getApplicationName() override { return kTitle; }
    const juce::String getApplicationVersion() override { return kVersion; }
    // JUCE's own check is machine-wide here; the entry holds a per-user lock instead, so JUCE
    // is told that more than one may run.
    bool moreThanOneInstanceAllowed() override { return true; }
    // A second start never reaches a running instance; nothing would be done with it anyway.
    void anotherInstanceStarted(const juce::String&) override {}
    void initialise(const juce::String& commandLineParameters) override;
    void shutdown() override;
    // A quit asked for (the window's close button, a signal) during a firmware update waits,
    // with the window up, until the unit is back.
    void systemRequestedQuit() override;

    // juce::DocumentWindow
    void closeButtonPressed() override;
    void resized() override;
    // The window manager no longer holds the window at a size of its own: said once.
    void EndSizeHold();
    void moved() override;
    // The window follows the view's size: the window manager is told the new fixed size
    // before the window asks for it, or it would keep the old one.
    void childBoundsChanged(juce::Component* child) override;
    // Names the native window for desktop tools too (UTF-8 _NET_WM_NAME) whenever one is made:
    // JUCE tells a component of its new peer through this call.
    void parentHierarchyChanged() override;
    // JUCE found its displays anew (a scale change): each gets its work area back.
    void parentSizeChanged() override;

    Quillet::QuilletController* GetController() const { return controller.get(); }
    ConsoleView* GetView() const { return view.get(); }
    const LaunchOptions& GetLaunchOptions() const { return options; }

private:
    void InitialiseController();
    // A folder the console keeps things in that it cannot write (a read-only home) is said
    // once, on standard error, in the log and in the settings window: what it holds is lost.
    void SayUnusableFolders();
    void ShowWindow();
    void SaveWindowPosition();
    // Tells the window manager which sizes the window takes: the window's own sizes (min and
    // max, the aspect), or this one size alone while the window is
    // between sizes. Written again after every move and resize, as JUCE's own hints replace them.
    void FixWindowSize();
    void FixWindowSize(int width, int height);
    // Writes the hints, and has JUCE's own writes of the window's hints carry the same sizes.
    void WriteSizeHints(Platform::WindowId window, const Platform::WindowSizeRange& range);
    // The window's size at each of its sizes, border included, in component units.
    std::vector<juce::Point<int>> WindowSizes();
    // The index of the size nearest this one among those that fit the screen; -1: none known,
    // or the current one.
    int NearestWindowSize(int width, int height);
    // The window's size, scale, place and hints by the one rule (WindowFit) for the monitor it
    // is on, at each event that may change them: a scale change, a work area or screen that
    // changes, a size the view takes, the window manager's configure (a move onto another
    // monitor). A smaller size or a lower scale is said once in the log.
    void Refit();
    // At the start: on the monitor of the saved place (else the primary one), the user's size
    // where it fits, else by the rule.
    void FitAtStart();
    // Whether the window manager's frame of the window is known.
    bool FrameKnown() const;
    // The display's monitor in the screen's pixels.
    static WindowFit::Box MonitorOf(const juce::Displays::Display& display);
    // What the rule is asked for the window on this display, in the screen's pixels.
    WindowFit::Ask AskFor(const juce::Displays::Display& display);
    // The place the rule gave, in the display's units: of the content's corner, or of a corner
    // this many pixels left of it and above it (the frame's); inside the area the rule kept.
    static juce::Point<int> UnitsOf(const juce::Displays::Display& display, const WindowFit::Result& placed, int left,
                                    int top);
    // Takes this scale for the window (JUCE's global factor), the window keeping its size in
    // units.
    void Rescale(double scale);
    // The folder of the running program, where the agent lives.
    static std::string ProgramFolder();
    // Where log.conf is (empty: nowhere) and the folder the log goes in.
    static std::string FindLogConfiguration();
    // Waits for the thread of StartLogSetUp, when there is one.
    static void FinishLogSetUp();
    // The quit signals' handler and the late quit's log line; once a process.
    static void TakeQuitSignals();
    // Sets our end on a lost display (Platform::EndOnLostDisplay), which keeps the preferences
    // once the controller is made.
    static void EndOnLostDisplay();

    std::unique_ptr<Quillet::QuilletController> controller;
    std::unique_ptr<ConsoleView> view;
    std::unique_ptr<ScreenshotWriter> screenshot;
    std::unique_ptr<XEventQueueWatch> xEvents;               // typed keys and clicks never left in Xlib's queue
    std::unique_ptr<JuceTarvelLib::InputMethod> inputMethod; // dead keys, Compose, XIM input methods
    // The screens' parts that panels leave free, which the window is fitted and kept inside.
    std::unique_ptr<JuceTarvelLib::WorkAreaWatch> workArea;
    // Names the JUCE timers that run when their thread wakes far more often than a console at
    // rest makes it ("timers" category, debug).
    std::unique_ptr<JuceTimerWatch> timerWatch;
    static constexpr double kTimerThreadWakeUpBound = 100.0;
    LaunchOptions options;
    // Ends the children the toolkit left, then starts the agent unless it runs, on a thread of
    // its own, once the window has shown its first frame (StartAgentLaunch); joined at its end,
    // on the message thread, which then lets the OpenGL driver load (EndAgentLaunch), and by the
    // quit (a quit ended at its deadline ends the process at once), after which none starts.
    std::thread agentLaunchThread;
    bool agentLaunchClosed = false;
    void StartAgentLaunch();
    void EndAgentLaunch();
    std::string scaleSource; // where the desktop's scale came from; empty: it said none
    double windowScale = 1.0;
    void* namedWindow = nullptr;    // the native window last given its name
    bool frameKeptOnScreen = false; // the window's frame was known and kept on the screen once
    bool rescaling = false;         // while JUCE takes a new scale for the window
    std::string shrinkSaid;         // what the log said of the screen too small, empty: nothing
    WindowFit::Box fittedMonitor;   // the monitor the window was fitted to last
    bool refitting = false;         // while the rule's result is applied
    // Where the window was left, read at the start.
    std::optional<WindowPlacement::Position> savedPlace;
    // The size the window keeps: its content's size with the border (0: not known yet). A late
    // configure event can still carry the size the window had before, and fixing the hints
    // at that size would pin the window there.
    int fixedWidth = 0;
    int fixedHeight = 0;
    int previousWidth = 0; // the size it kept before, which a stale event carries
    int previousHeight = 0;
    // Sizes asked for again since the content last changed size (see resized).
    static constexpr int kMaxStaleSizeRequests = 3;
    int staleSizeRequests = 0;
    int insistedWidth = 0; // the size of the window manager's they answer, 0: none
    int insistedHeight = 0;
    bool askingAgain = false; // while the size kept is asked for again
    unsigned sizeAnswers = 0; // answers to sizes seen, posted; the latest alone is given
    // The latest answer posted and its number, until it is given (once: by the message loop,
    // or first by a size key).
    std::function<void()> pendingSizeAnswer;
    unsigned pendingAnswerNumber = 0;
    void GiveSizeAnswer(unsigned answer);
    Platform::WindowSizeRange keptHints;
    // Whether the window manager has the window maximised now (a round trip).
    bool WindowManagerMaximised();
    // A change of the window manager's state of the window (a maximise, its end).
    void WindowStateChanged();
    unsigned long ownResizeSerial = 0; // of the last size the window asked for, 0: none
    bool answeringResize = false;      // while the view takes the size that answers one
    bool answeringMaximise = false;    // the same, the size answered a maximised window's
    // A window manager that keeps the window at a size of its own (a tiling one: i3's tile, a
    // full screen) after the answers: the interface stays at one of its sizes, the largest
    // that fits, in the middle of the window, on the interface's background.
    bool heldBySize = false;
    int heldSizePick = -1;       // the size asked of the view for it, until the view has it
    std::string heldUserChoice;  // the size the user chose while held, empty: none
    bool placingContent = false; // while the view is moved inside the window
    bool askingFromHold = false; // while a size the user chose is asked for, held
    void PlaceInsideHeldSize();
    double heldScaleFrom = 0.0;       // the scale before a kept size lowered it, 0: none
    double heldGlobalScaleFrom = 1.0; // JUCE's global factor then
    // JUCE's global scale factor the size hints are written at.
    double HintsGlobalScale() const;
    // A window manager that keeps its size without a word (sway's XWayland, whose tiles are
    // maximised windows): no configure event follows the answer to its size, and the window on
    // the server keeps the manager's size, which the window then takes as one that insists.
    // Looked at a while after each answer, for a maximised window.
    void CheckKeptSize();
    // Says the size the window manager keeps, in the screen's pixels, once for each size it
    // keeps the window at.
    void SayHeld(int pixelWidth, int pixelHeight);
    int heldSaidWidth = 0; // the held size said last, 0: none
    int heldSaidHeight = 0;
    // A length in the window's units in the screen's pixels.
    int PixelsOf(int units) const;
    static constexpr int kKeptSizeCheckMs = 1000;
    struct KeptSizeCheck : juce::Timer
    {
        std::function<void()> check;
        void timerCallback() override
        {
            stopTimer();
            check();
        }
    };
    KeptSizeCheck keptSizeCheck;
    unsigned long keptSizeSerial = 0; // the configure event the check follows
    bool keepSizeWhileMaximised = false;
    // Quits now, or once the firmware update under way is over.
    void QuitUnlessUpdating();
    struct QuitAfterUpdate : juce::Timer
    {
        std::function<void()> check;
        void timerCallback() override { check(); }
    };
    QuitAfterUpdate quitAfterUpdate;
};

} // namespace Tarvel::Baltaro
