#include "gui/app/BaltaroApplication.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <sstream>
#include <system_error>
#include <thread>

#include <pthread.h>

#include "CLog.h"
#include "Controller/Quillet/QuilletController.h"
#include "Resources.h"
#include "JuceSizeHints.h"
#include "JuceTimerWatch.h"
#include "XEventQueueWatch.h"
#include "DesktopScaleFollower.h"
#include "InputMethod.h"
#include "ShortcutKeys.h"
#include "ToolkitAtoms.h"
#include "WorkArea.h"
#include "core/graphics/DisplayRefreshRate.h"
#include "core/graphics/WindowPaintPacer.h"
#include "core/graphics/TFont.h"
#include "core/graphics/TLookAndFeel.h"
#include "core/graphics/TarvelImageManager.h"
#include "gui/app/AgentLauncher.h"
#include "gui/app/CommandLine.h"
#include "gui/app/ConsoleDialog.h"
#include "gui/app/ConsoleView.h"
#include "gui/app/ScreenshotWriter.h"
#include "gui/app/WindowIcon.h"
#include "gui/app/WindowPlacement.h"
#include "platform/PlatformFolders.h"
#include "platform/DesktopScale.h"
#include "platform/DesktopWindows.h"
#include "platform/LostDisplay.h"
#include "platform/OpenGLDriverPreload.h"
#include "platform/ProcessLauncher.h"
#include "platform/QuitSignals.h"
#include "platform/WindowSizeHints.h"

namespace Tarvel::Baltaro
{

using JuceTarvelLib::TLookAndFeel;

std::string BaltaroApplication::screenshotPath;
std::unique_ptr<Platform::HeldDisplayConnection> BaltaroApplication::displayProbe;

namespace
{

void EndChildrenTheToolkitLeft()
{
    if (const int left = Platform::EndChildrenLeftBehind({Platform::kToolkitSettingsProgram}); left > 0)
        TLOG("init", CLog::Warning, "Ended " << left << " child process(es) the toolkit left at its start");
}

std::mutex logSetUpMutex;
std::future<void> logSetUp;

} // namespace

std::string BaltaroApplication::FindLogConfiguration()
{
    std::string folder;
    if (!Resources::GetInstance()->FindFile("log.conf", folder))
        return std::string();
    // Log files of their own, under $XDG_STATE_HOME, where the documents say.
    if (std::string stateHome; Platform::GetStateHome(stateHome))
        CLog::GetInstance()->SetLogFolder(stateHome + "/Tarvel/Quillet Console");
    return folder;
}

void BaltaroApplication::StartLogSetUp()
{
    std::lock_guard<std::mutex> lock(logSetUpMutex);
    if (logSetUp.valid())
        return;
    // On a thread of its own, detached: a start held meanwhile and ended at the quit's deadline
    // leaves no thread unjoined.
    std::promise<void> prepared;
    std::future<void> done = prepared.get_future();
    try
    {
        std::thread([prepared = std::move(prepared)]() mutable {
            try
            {
                if (const std::string folder = FindLogConfiguration(); !folder.empty())
                    CLog::GetInstance()->PrepareLog(folder + "log.conf");
                prepared.set_value();
            }
            catch (...)
            {
                prepared.set_exception(std::current_exception());
            }
        }).detach();
        logSetUp = std::move(done);
    }
    catch (const std::system_error&)
    {
        // No thread: initialise does the file work itself.
    }
}

void BaltaroApplication::TakeQuitSignals()
{
    // A session's end or a service manager closes the console the way its window does.
    // Past the quit's deadline the console logs what it still waited for, and ends.
    Platform::SetLateQuitLog("quillet-console", [](const std::string& line) { TLOG("exit", CLog::Error, line); });
    Platform::InstallQuitSignals([] {
        juce::MessageManager::callAsync([] {
            Platform::StartQuitDeadline(Platform::kQuitLimit);
            Platform::QuitWaitsFor("the quit's first steps");
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
    });
}

void BaltaroApplication::EndStartFileWork()
{
    TakeQuitSignals();
    // Its connection's opening goes on beside the reads.
    JuceTarvelLib::OpenToolkitDisplay();
    // The first cursor of a theme has the cursor library read the theme and ask the server
    // about the display (half a millisecond, paid by the first text field the build makes);
    // the library keeps what it learnt for the connection. Made and let go here, while the
    // font files are still read, the text fields' cursors come from that.
    {
        const juce::MouseCursor textCursor(juce::MouseCursor::IBeamCursor);
    }
    JuceTarvelLib::TFont::EndReadAhead();
    // Waited for, not taken: initialise takes what it prepared.
    std::lock_guard<std::mutex> lock(logSetUpMutex);
    if (logSetUp.valid())
        logSetUp.wait();
}

void BaltaroApplication::FinishLogSetUp()
{
    std::future<void> started;
    {
        std::lock_guard<std::mutex> lock(logSetUpMutex);
        started = std::move(logSetUp);
    }
    if (started.valid())
        started.get();
}

BaltaroApplication::BaltaroApplication()
    : juce::DocumentWindow(kTitle, juce::Colour(0xFF000000),
                           juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false)
{
    setUsingNativeTitleBar(true);
    setResizable(false, false);
    setBackgroundColour(juce::Colour(0xFF000000));
    setWantsKeyboardFocus(true);
    // Made, the desktop has opened the toolkit's display and set the toolkit's handler of a
    // lost connection, whose end by exit() would run the static destructors under the
    // console's threads: ours replaces it before the window, the view and the controller.
    juce::Desktop::getInstance();
    EndOnLostDisplay();
    // Before the window exists: it reads its display's refresh rate when it is made.
    JuceTarvelLib::GiveDisplaysWithoutRateTheStandardRate();
    // A 2x or 1.5x desktop shows the window at its size, not at half of it.
    scaleSource = JuceTarvelLib::FollowDesktopScale(&windowScale);
    // A scale changed while the console runs counts at its next start.
    JuceTarvelLib::KeepDesktopSettingsOfTheStart([this](bool ended) {
        // A daemon that ends takes its settings along: no scale was asked for.
        if (ended)
        {
            TLOG("window", CLog::Notice,
                 "The desktop's settings daemon ended; the console keeps " << windowScale << "x until its next start");
            return;
        }
        const Platform::DesktopScale now = Platform::ReadDesktopScale();
        TLOG("window", CLog::Notice,
             "The desktop's settings changed (scale " << now.factor << "x); the console keeps " << windowScale
                                                      << "x until its next start");
    });
    // Ctrl + 1, Ctrl + "," and the others on every keyboard layout (AZERTY, Cyrillic).
    JuceTarvelLib::TranslateShortcutKeys(BaltaroView::kShortcutCharacters);
    // Dead keys, Compose and input methods in the text fields.
    inputMethod = std::make_unique<JuceTarvelLib::InputMethod>();
    keptSizeCheck.check = [this] { CheckKeptSize(); };
    // Sized and placed inside the work area, and kept there when a panel comes or moves, or the
    // screen shrinks.
    workArea = std::make_unique<JuceTarvelLib::WorkAreaWatch>([this] { Refit(); });
    addToDesktop();
    displayProbe.reset(); // the window's connection is open
    // The console sits open all day, mostly still: its window's paint timer rests meanwhile.
    JuceTarvelLib::PaceWindowPaints(*this);
}

void BaltaroApplication::StartAgentLaunch()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (agentLaunchClosed || agentLaunchThread.joinable())
        return;
    // A picture of the interface is no user session: it starts no agent to linger after it.
    // Off the message thread: whether the agent runs is read from the kernel's lock table, a
    // read that waits for the other processors (tens of milliseconds on a busy machine).
    // The toolkit's desktop asks gsettings for the theme and the scale as it is made, and gives
    // up on a slow answer without ending the child: one held before it reached gsettings would
    // keep the instance lock and the window's connection after the console ended. They are
    // ended off the message thread too (the look-up reads every process's entry), and before
    // the agent is started, which is a child of the console as well; a quit that comes first
    // ends them itself.
    // The OpenGL driver's load after the first frame waits for this thread's end: it would be a
    // thread beside it.
    agentLaunchThread = std::thread([agent = screenshotPath.empty(), folder = ProgramFolder(),
                                     self = juce::Component::SafePointer<BaltaroApplication>(this)]() mutable {
        pthread_setname_np(pthread_self(), "Agent start");
        // A pause first (QC_AGENT_START_PAUSE_MS): a busy machine's slow look-ups.
        if (const char* pause = std::getenv("QC_AGENT_START_PAUSE_MS"))
            std::this_thread::sleep_for(std::chrono::milliseconds(std::strtol(pause, nullptr, 10)));
        EndChildrenTheToolkitLeft();
        if (agent)
            LaunchAgentIfNotRunning(folder);
        juce::MessageManager::callAsync([self] {
            if (self != nullptr)
                self->EndAgentLaunch();
        });
    });
}

void BaltaroApplication::EndAgentLaunch()
{
    JUCE_ASSERT_MESSAGE_THREAD
    // Posted as its last step: the thread is ending, if not gone.
    if (agentLaunchThread.joinable())
        agentLaunchThread.join();
    if (view)
        view->ReleaseDriverLoad();
}

BaltaroApplication::~BaltaroApplication()
{
    if (agentLaunchThread.joinable())
        agentLaunchThread.join();
    if (view)
        removeKeyListener(view.get());
    clearContentComponent();
    screenshot.reset();
    view.reset();
    controller.reset();
}

std::string BaltaroApplication::ProgramFolder()
{
    std::string executable;
    if (!Platform::GetExecutablePath(executable))
        return std::string();
    return std::filesystem::path(executable).parent_path().string();
}

void BaltaroApplication::initialise(const juce::String& commandLineParameters)
{
    JUCE_ASSERT_MESSAGE_THREAD
    xEvents = std::make_unique<XEventQueueWatch>();
    TakeQuitSignals(); // taken before the window, when the entry made the application
    const std::string commandLine = commandLineParameters.toStdString();
    TLOG("init", CLog::Notice, "App Initialise.");
    TLOG("init", CLog::Notice, "Command line:" << commandLine);

    juce::LookAndFeel::setDefaultLookAndFeel(TLookAndFeel::GetInstance());

    controller = std::make_unique<Quillet::QuilletController>();
    // A picture taken without anyone at the screen must not wait on a question.
    if (screenshotPath.empty())
        controller->SetDialogFactory(ConsoleDialog::MakeFactory());
    view = std::make_unique<ConsoleView>();
    // A picture is painted in software, and no one looks at the window meanwhile.
    view->SetOpenGLEnabled(screenshotPath.empty());
    // The window keeps the keyboard focus whenever no part of the view has it (when the window
    // manager focuses the window, after a size change): its shortcuts are the view's.
    addKeyListener(view.get());
    // The keys and the menu offer the sizes the window's rule keeps where the window is.
    view->SetSizeFitRule([this](size_t index) {
        const juce::Displays::Display* display =
            juce::Desktop::getInstance().getDisplays().getDisplayForRect(getBounds());
        if (display == nullptr)
            return true;
        const WindowFit::Ask ask = AskFor(*display);
        return ask.sizes.empty() || WindowFit::SizeFits(ask, index);
    });
    view->SetBeforeSizeStep([this] { GiveSizeAnswer(pendingAnswerNumber); });

    // After the window's first frame: a thread beside the window's making takes a core from it
    // on a busy machine (StartAgentLaunch).
    juce::Desktop::getInstance();
    view->HoldDriverLoad();
    view->WhenFirstFrameShown([self = juce::Component::SafePointer<BaltaroApplication>(this)] {
        if (self != nullptr)
            self->StartAgentLaunch();
    });

    options = ParseCommandLine(commandLine);

    // The file work done ahead is taken up: the log logs from here on, as it always did.
    FinishLogSetUp();
    if (const std::string logFolder = FindLogConfiguration(); !logFolder.empty())
    {
        CLog* log = CLog::GetInstance();
        {
            std::lock_guard<std::mutex> lock(log->GetMutex());
            log->InitLog(logFolder + "log.conf", std::string());
        }
        Resources::GetInstance()->SetResourcesFolder(logFolder);
    }

    SayUnusableFolders();
    // At rest the thread wakes some 16 times a second; a window's paint timer left at the
    // display's rate makes it several hundred.
    if (CLog::GetInstance()->IsEnabled("timers", CLog::Debug))
        timerWatch = std::make_unique<JuceTimerWatch>(
            kTimerThreadWakeUpBound, [](const std::string& line) { TLOG("timers", CLog::Debug, line); }, 10000);

    view->SetController(controller.get());
    controller->SetView(view.get());
    // A whole-unit preset carries the unit's channel names and hidden channels beside it.
    controller->UnitPreset().SetExtras(view->MakeUnitPresetExtras());
    // The window does not wait for a unit that is slow to give its identifier: past this, it
    // shows without units, and they join when they have been read.
    controller->SetFirstEnumerationWait(std::chrono::milliseconds(100));
    // The check thread comes once the OpenGL driver's load after the first frame has ended:
    // it starts by loading the update module, and the two are not threads beside each other.
    controller->HoldCheckThread();
    InitialiseController();
    view->WhenFirstFrameLoadsEnd([this] {
        if (controller)
            controller->StartCheckThread();
    });
    ShowWindow();
}

void BaltaroApplication::EndOnLostDisplay()
{
    Platform::EndOnLostDisplay("quillet-console", [] {
        // Another thread that met the loss leaves the preferences as the last change wrote them.
        auto* app = dynamic_cast<BaltaroApplication*>(juce::JUCEApplicationBase::getInstance());
        if (app != nullptr && app->controller && juce::MessageManager::existsAndIsCurrentThread())
            app->controller->StoredValues().KeepLastUnit();
    });
}

void BaltaroApplication::SayUnusableFolders()
{
    const struct
    {
        bool (*base)(std::string&);
        const char* lost;
    } uses[] = {{&Platform::GetConfigHome, "the preferences and the window's place are not kept"},
                {&Platform::GetStateHome, "the log is not kept"}};
    std::string notice;
    for (const auto& use : uses)
    {
        std::string base;
        std::string why;
        // Room for a file name of the longest the system takes, below the folder.
        if (!use.base(base) || Platform::MakeWritableFolder(base + "/Tarvel/Quillet Console", why, 1 + NAME_MAX))
            continue;
        const std::string line =
            std::string(use.lost) + ": " + base + "/Tarvel/Quillet Console cannot be written (" + why + ")";
        std::fprintf(stderr, "quillet-console: %s\n", line.c_str());
        TLOG("init", CLog::Warning, line);
        std::string sentence = line;
        sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
        notice += (notice.empty() ? "" : "\n") + sentence + ".";
    }
    view->SetFolderNotice(notice);
}

void BaltaroApplication::InitialiseController()
{
    // A controller that cannot start (no driver, an unreadable map) still leaves the window to
    // show what it could build: quitting here would leave the user with nothing on screen.
    try
    {
        controller->Init(options, false, true);
    }
    catch (const std::exception& error)
    {
        TLOG("init", CLog::Error, "Controller initialisation failed: " << error.what());
    }
    catch (...)
    {
        TLOG("init", CLog::Error, "Controller initialisation failed");
    }
}

void BaltaroApplication::ShowWindow()
{
    TLOG("gui", CLog::Info, "ZORP Window Initialization.");
    TLOG("init", CLog::Notice,
         "Window scale " << windowScale
                         << (scaleSource.empty() ? std::string(" (the display's)") : " (" + scaleSource + ")"));
    // Without a base interface the view has no size of its own; the window still shows.
    if (view->getWidth() <= 0 || view->getHeight() <= 0)
        view->setSize(800, 600);
    // Fitted to the monitor it opens on: the one of its saved place, else the main one.
    if (screenshotPath.empty())
        savedPlace = WindowPlacement::Load(WindowPlacement::FilePath());
    FitAtStart();
    setContentNonOwned(view.get(), true);
    setVisible(true);
    FixWindowSize();
    view->AttachOpenGLContextAfterFirstFrame();
    view->ShowUpgradeStatusBar(false);
    toFront(true);
    TLOG("init", CLog::Notice, "App Initialise done.");

    if (options.openSettings)
        view->OpenSettingsWhenShown();
    if (auto* boundsConstrainer = getConstrainer())
        boundsConstrainer->setBoundsForComponent(this, getBounds(), false, false, false, false);
    view->grabKeyboardFocus();
    controller->OnStartupFinished();

    if (!screenshotPath.empty())
    {
        // A picture of the unit asked for (--serial), never of another one shown in its place.
        const std::string serial = options.serial;
        const auto namesUnit = [serial](const USB::UniqueDeviceIdentifier& unit) {
            return serial.empty() || unit.serial == serial || unit.uid == serial;
        };
        screenshot = std::make_unique<ScreenshotWriter>(
            *view, screenshotPath,
            [this, namesUnit] {
                if (controller->Session().Unit().StateController() == nullptr ||
                    !namesUnit(controller->Session().GetCurrentDeviceIdentifier()))
                    return false;
                try
                {
                    return controller->GetParameters().GetParamByName("IsInit").value.GetNumber() >= 0.5f;
                }
                catch (const std::exception&)
                {
                    return false;
                }
            },
            std::chrono::seconds(60), ScreenshotWriter::Finish{},
            [this, namesUnit, serial]() -> std::string {
                const UnitSession& session = controller->Session();
                if (serial.empty() || session.AreUnitsBeingRead())
                    return {};
                const auto& connected = session.GetConnectedDevices();
                if (std::any_of(connected.begin(), connected.end(), namesUnit))
                    return {};
                return "no unit " + serial + " is connected";
            });
    }
}

WindowFit::Box BaltaroApplication::MonitorOf(const juce::Displays::Display& display)
{
    return {display.topLeftPhysical.x, display.topLeftPhysical.y,
            juce::roundToInt(display.totalArea.getWidth() * display.scale),
            juce::roundToInt(display.totalArea.getHeight() * display.scale)};
}

WindowFit::Ask BaltaroApplication::AskFor(const juce::Displays::Display& display)
{
    WindowFit::Ask ask;
    const double scale = display.scale;
    ask.monitor = MonitorOf(display);
    // In the screen's own pixels: JUCE's units, rounded at the display's scale, would miss a
    // pixel or two (1365 of a 1366 screen at 3x).
    const juce::Rectangle<int> pixels = workArea != nullptr ? workArea->Pixels(display) : juce::Rectangle<int>();
    ask.workArea = {pixels.getX(), pixels.getY(), pixels.getWidth(), pixels.getHeight()};
    // JUCE gives the frame in the peer's units, which the global scale factor is not in, each
    // side truncated: the server's pixels where they can be read, once JUCE knows the frame.
    if (const juce::ComponentPeer* peer = getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent(); frame && frame->getTopAndBottom() > 0)
        {
            const double platform = peer->getPlatformScaleFactor();
            ask.frame = {juce::roundToInt(frame->getLeft() * platform), juce::roundToInt(frame->getTop() * platform),
                         juce::roundToInt(frame->getRight() * platform),
                         juce::roundToInt(frame->getBottom() * platform)};
            WindowFit::Frame server;
            if (JuceTarvelLib::FrameOnTheServer(reinterpret_cast<Platform::WindowId>(peer->getNativeHandle()),
                                                server.left, server.top, server.right, server.bottom) &&
                server.top > 0)
                ask.frame = server;
        }
    for (const juce::Point<int>& size : WindowSizes())
        ask.sizes.push_back({size.x, size.y});
    if (view != nullptr)
    {
        const std::vector<std::string> names = view->GetBaseSizes();
        const auto current = std::find(names.begin(), names.end(), view->GetCurrentBaseSize());
        ask.size = static_cast<size_t>(current - names.begin());
        if (names.size() != ask.sizes.size() || current == names.end())
            ask.sizes.clear();
    }
    ask.scale = windowScale;
    ask.x = display.topLeftPhysical.x + juce::roundToInt((getX() - display.totalArea.getX()) * scale);
    ask.y = display.topLeftPhysical.y + juce::roundToInt((getY() - display.totalArea.getY()) * scale);
    ask.keepWhileMaximised = keepSizeWhileMaximised;
    return ask;
}

bool BaltaroApplication::FrameKnown() const
{
    const juce::ComponentPeer* peer = getPeer();
    if (peer == nullptr)
        return false;
    const auto frame = peer->getFrameSizeIfPresent();
    return frame && (*frame).getTopAndBottom() > 0;
}

juce::Point<int> BaltaroApplication::UnitsOf(const juce::Displays::Display& display, const WindowFit::Result& placed,
                                             int left, int top)
{
    return {WindowFit::UnitFor(placed.window.x - left, placed.leftmost - left, placed.rightmost - left,
                               display.topLeftPhysical.x, display.totalArea.getX(), display.scale),
            WindowFit::UnitFor(placed.window.y - top, placed.topmost - top, placed.bottommost - top,
                               display.topLeftPhysical.y, display.totalArea.getY(), display.scale)};
}

void BaltaroApplication::FitAtStart()
{
    const juce::Displays* displays = &juce::Desktop::getInstance().getDisplays();
    // The monitor the saved place's corner is on, else the primary one; a place on none (a
    // monitor unplugged since) opens centred.
    juce::Rectangle<int> opening;
    if (const juce::Displays::Display* primary = displays->getPrimaryDisplay())
        opening = primary->totalArea;
    const bool onAMonitor =
        savedPlace && std::any_of(displays->displays.begin(), displays->displays.end(), [&](const auto& display) {
            return display.totalArea.contains(savedPlace->x, savedPlace->y);
        });
    if (onAMonitor)
        for (const juce::Displays::Display& display : displays->displays)
            if (display.totalArea.contains(savedPlace->x, savedPlace->y))
                opening = display.totalArea;
    if (savedPlace && !onAMonitor && screenshotPath.empty())
        TLOG("window", CLog::Notice, "The saved window position is off the screens; the window opens centred.");
    const auto find = [&] { return displays->getDisplayForRect(opening); };
    const juce::Displays::Display* display = find();
    if (display == nullptr)
    {
        centreWithSize(view->getWidth(), view->getHeight());
        return;
    }
    // A picture is taken at the interface's own size, whatever the screen, in the middle of it.
    if (!screenshotPath.empty())
    {
        setBounds(display->userArea.withSizeKeepingCentre(view->getWidth(), view->getHeight()));
        return;
    }
    setBounds(opening.getX(), opening.getY(), view->getWidth(), view->getHeight());
    WindowFit::Ask ask = AskFor(*display);
    // The window manager takes the place asked for as its frame's corner, which is the one saved.
    ask.centred = !onAMonitor;
    if (onAMonitor)
    {
        ask.x = display->topLeftPhysical.x +
                juce::roundToInt((savedPlace->x - display->totalArea.getX()) * display->scale) + ask.frame.left;
        ask.y = display->topLeftPhysical.y +
                juce::roundToInt((savedPlace->y - display->totalArea.getY()) * display->scale) + ask.frame.top;
    }
    const WindowFit::Result result = WindowFit::Fit(ask);
    const std::vector<std::string> names = view->GetBaseSizes();
    if (!ask.sizes.empty() && result.size != ask.size)
    {
        TLOG("init", CLog::Notice,
             "The window at " << names[ask.size] << " does not fit the screen; it opens at " << names[result.size]);
        try
        {
            view->SetWindowSize(static_cast<int>(result.size));
        }
        catch (const std::exception& error)
        {
            TLOG("gui", CLog::Warning, "The window size could not be chosen: " << error.what());
        }
    }
    if (result.scale != windowScale)
    {
        TLOG("init", CLog::Notice,
             "The window at " << windowScale << "x does not fit the screen (" << result.roomWidth << " x "
                              << result.roomHeight << " pixels to use); it opens at " << result.scale << "x");
        juce::Desktop::getInstance().setGlobalScaleFactor(
            static_cast<float>(juce::Desktop::getInstance().getGlobalScaleFactor() * result.scale / windowScale));
        workArea->Apply();
        windowScale = result.scale;
    }
    if (result.outcome == WindowFit::Outcome::TooLarge)
        TLOG("init", CLog::Warning,
             "At " << result.scale
                   << "x, the smallest scale its text is readable at, the window is still larger than the screen: "
                      "it keeps its top left corner on the screen");
    // Placed at the scale and size taken (JUCE found its displays anew at a new scale).
    display = find();
    if (display == nullptr)
        return;
    const juce::Point<int> corner = UnitsOf(*display, result, ask.frame.left, ask.frame.top);
    setBounds(corner.x, corner.y, view->getWidth(), view->getHeight());
    fittedMonitor = ask.monitor;
}

void BaltaroApplication::Refit()
{
    if (view == nullptr || getPeer() == nullptr || !isVisible() || !screenshotPath.empty() || heldBySize || rescaling ||
        refitting || fixedWidth <= 0 || fixedHeight <= 0)
        return;
    const juce::ScopedValueSetter<bool> guard(refitting, true);
    const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(getBounds());
    if (display == nullptr)
        return;
    WindowFit::Ask ask = AskFor(*display);
    if (ask.sizes.empty())
        return;
    fittedMonitor = ask.monitor;
    // A maximised window has the window manager's size: its hints follow the screen alone.
    if (WindowManagerMaximised())
    {
        FixWindowSize();
        return;
    }
    const WindowFit::Result result = WindowFit::Fit(ask);
    const std::vector<std::string> names = view->GetBaseSizes();
    if (result.outcome == WindowFit::Outcome::Asked)
    {
        shrinkSaid.clear();
    }
    else
    {
        std::ostringstream said;
        said << "The window no longer fits the screen (" << result.roomWidth << " x " << result.roomHeight
             << " pixels to use); it";
        if (result.scale < ask.scale)
            said << " shrinks to " << result.scale << "x";
        else if (result.outcome == WindowFit::Outcome::TooLarge)
            said << " is at " << result.scale << "x, the smallest scale its text is readable at: it keeps its top "
                 << "left corner on the screen";
        else
            said << " takes the size " << names[result.size];
        if (said.str() != shrinkSaid)
        {
            TLOG("window", CLog::Notice, said.str());
            // Below the smallest scale the window still does not fit: said too.
            if (result.outcome == WindowFit::Outcome::TooLarge && result.scale < ask.scale)
                TLOG("window", CLog::Warning,
                     "At " << result.scale
                           << "x, the smallest scale its text is readable at, the window is still larger than the "
                              "screen: it keeps its top left corner on the screen");
        }
        shrinkSaid = said.str();
    }
    if (result.scale < windowScale)
        Rescale(result.scale);
    if (result.size != ask.size)
    {
        try
        {
            view->SetWindowSize(static_cast<int>(result.size));
        }
        catch (const std::exception& error)
        {
            TLOG("gui", CLog::Warning, "The window size could not be chosen: " << error.what());
        }
    }
    // Placed at the scale and the size taken, frame included, inside the monitor's work area.
    display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(getBounds());
    if (display == nullptr)
        return;
    ask = AskFor(*display);
    ask.size = result.size;
    // Before the window manager has framed the window (and where it draws no frame of X's, as
    // sway does) the window's own corner goes inside the area: room kept for a frame to come
    // would move the window by it.
    if (!FrameKnown())
        ask.frame = {};
    const WindowFit::Result placed = WindowFit::Fit(ask);
    if (placed.window.x != ask.x || placed.window.y != ask.y)
    {
        // JUCE asks for the content's place, from which it takes the frame's corner itself.
        // Each way in units that keep the frame inside the area, the way that did not move too.
        const juce::Point<int> corner = UnitsOf(*display, placed, 0, 0);
        setTopLeftPosition(corner.x, corner.y);
    }
    FixWindowSize();
}

void BaltaroApplication::Rescale(double scale)
{
    {
        // JUCE takes the window's pixels meanwhile for a size in the new units that is none of
        // the window's: the window lets it pass.
        const juce::ScopedValueSetter<bool> guard(rescaling, true);
        juce::Desktop::getInstance().setGlobalScaleFactor(juce::Desktop::getInstance().getGlobalScaleFactor() *
                                                          static_cast<float>(scale / windowScale));
        workArea->Apply();
        windowScale = scale;
    }
    // Its own size again at the new scale, the hints first so that the window manager takes it.
    FixWindowSize(fixedWidth, fixedHeight);
    ownResizeSerial = JuceTarvelLib::NextRequestSerial();
    {
        const JuceTarvelLib::OwnBoundsRequests own;
        const juce::ScopedValueSetter<bool> again(askingAgain, true);
        setBounds(getX(), getY(), fixedWidth, fixedHeight);
    }
    if (view != nullptr)
        view->repaint();
}

void BaltaroApplication::SaveWindowPosition()
{
    if (!screenshotPath.empty() || !isShowing())
        return;
    // The window manager places a window by its frame: kept is the frame's corner, so that the
    // window comes back where it was rather than a title bar lower.
    int left = 0;
    int top = 0;
    if (const juce::ComponentPeer* peer = getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
        {
            left = frame->getLeft();
            top = frame->getTop();
        }
    WindowPlacement::Save(WindowPlacement::FilePath(), {getX() - left, getY() - top});
}

void BaltaroApplication::shutdown()
{
    JUCE_ASSERT_MESSAGE_THREAD
    TLOG("exit", CLog::Info, "Shutdown called");
    // Every wait from here on has a bound, and so has the quit; what is kept is saved first.
    Platform::StartQuitDeadline(Platform::kQuitLimit, false);
    SaveWindowPosition();
    // Nothing is torn down while the OpenGL driver is still being loaded into the process.
    Platform::QuitWaitsFor("the OpenGL driver's load");
    if (Platform::OpenGLDriverPreload::WaitForAll())
        TLOG("exit", CLog::Info, "The quit waited for the OpenGL driver's load");
    // The font files' read started ahead of the window, if a quit came first: JUCE's shutdown
    // deletes the list of faces it fills.
    Platform::QuitWaitsFor("the font files' read");
    JuceTarvelLib::TFont::EndReadAhead();
    Platform::QuitWaitsFor("the agent's start");
    agentLaunchClosed = true;
    if (agentLaunchThread.joinable())
        agentLaunchThread.join();
    // The quit has begun: a signal that comes now posts nothing into a message manager that
    // is going away.
    Platform::StopQuitSignals();
    // A display change asks gsettings again, the same way.
    Platform::QuitWaitsFor("the toolkit's settings programs");
    Platform::EndChildrenLeftBehind({Platform::kToolkitSettingsProgram});
    // A fading tooltip's stand-in is a desktop window of its own: it goes while the display
    // it lives on is still open.
    juce::Desktop::getInstance().getAnimator().cancelAllAnimations(false);
    screenshot.reset();
    if (auto* peer = getPeer())
        JuceTarvelLib::ForgetSizeHints(reinterpret_cast<Platform::WindowId>(peer->getNativeHandle()));
    inputMethod.reset();
    xEvents.reset();
    workArea.reset();
    timerWatch.reset();
    // The controller must not reach the view from here on. Both go here, the view first, and
    // the controller with every thread of its own (the units' polling, the checks, the
    // commands): before the look, the fonts, the images and the log they use.
    Platform::QuitWaitsFor("the view and the controller's threads (the units' polling, the checks)");
    if (controller)
        controller->SetView(nullptr);
    if (view)
        removeKeyListener(view.get());
    clearContentComponent();
    view.reset();
    controller.reset();
    Platform::QuitWaitsFor("the look, the fonts, the images and the log");
    Platform::SetLateQuitLog("quillet-console", nullptr);
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    TLookAndFeel::DestroyInstance();
    JuceTarvelLib::TarvelImageManager::DestroyInstance();
    JuceTarvelLib::TFont::DestroyInstance();
    CLog::DestroyInstance();
}

void BaltaroApplication::EndSizeHold()
{
    heldBySize = false;
    heldSizePick = -1;
    heldUserChoice.clear();
    heldSaidWidth = heldSaidHeight = 0;
    TLOG("window", CLog::Notice,
         "The window has its own size again: " << PixelsOf(getWidth()) << " x " << PixelsOf(getHeight()));
}

void BaltaroApplication::resized()
{
    // The interface is drawn at its own sizes only. A size the window manager chose (a user's
    // drag, a maximise) is answered with the nearest of them; a configure event it sent before
    // our last resize can still carry the old size, and fitting the content to it would shrink
    // the view back and pin the window there: the content's size is asked for again instead.
    // After a few answers the window takes what the window manager insists on.
    // A maximise, or its end, is the window manager's own size even where it is the size
    // before (the one it restores).
    if (rescaling)
        return;
    // Before the view is made and after it has gone (the quit's new look and feel lays the
    // window out again, at whatever size the window manager gave it): nothing to answer.
    if (view == nullptr)
    {
        juce::DocumentWindow::resized();
        return;
    }
    // Our own request, not yet the window manager's answer.
    if (heldBySize && askingFromHold)
    {
        PlaceInsideHeldSize();
        return;
    }
    // Sizes the window asked for are compared in the units it asked in: a size that comes back
    // rounded (1250 units at 0.85x are 1062.5 pixels, and come back as 1249 units) is still its
    // own, never one the window manager holds.
    const double unitPixels = PixelsOf(1000) / 1000.0;
    const auto same = [&](int width, int height) {
        return WindowFit::SameSize(getWidth(), width, unitPixels) &&
               WindowFit::SameSize(getHeight(), height, unitPixels);
    };
    bool ownSize = fixedWidth > 0 && fixedHeight > 0 && same(fixedWidth, fixedHeight);
    // Held, a size that is one of the window's own (i3 floating the window gives it the size it
    // asked for as it mapped): the hold ends there, at that size.
    if (heldBySize && !ownSize)
    {
        const std::vector<juce::Point<int>> sizes = WindowSizes();
        for (size_t i = 0; i < sizes.size(); ++i)
            if (same(sizes[i].x, sizes[i].y))
            {
                EndSizeHold();
                try
                {
                    const juce::ScopedValueSetter<bool> answering(answeringResize, true);
                    view->SetWindowSize(static_cast<int>(i));
                }
                catch (const std::exception& error)
                {
                    TLOG("gui", CLog::Warning, "The window size could not be chosen: " << error.what());
                }
                ownSize = same(fixedWidth, fixedHeight);
                break;
            }
    }
    // Our size asked for again is ours at once, before the window manager answers: not the
    // end of the answers. Nor is a size the window manager gives again after an answer; another
    // is a new one (a user's drag), answered anew.
    // The content keeps the size asked for where the window's came back rounded.
    const bool rounded = ownSize && (getWidth() != fixedWidth || getHeight() != fixedHeight);
    if (ownSize && askingAgain)
    {
        if (!rounded)
            juce::DocumentWindow::resized();
        return;
    }
    if (!ownSize && (getWidth() != insistedWidth || getHeight() != insistedHeight))
    {
        staleSizeRequests = 0;
        insistedWidth = getWidth();
        insistedHeight = getHeight();
    }
    if (ownSize)
    {
        staleSizeRequests = 0;
        insistedWidth = insistedHeight = 0;
        if (heldBySize)
        {
            EndSizeHold();
        }
    }
    else if (heldBySize)
    {
        // Held already: a tile split anew, a full screen. Answering would start the trade again.
        // The new size is said as the first was.
        SayHeld(PixelsOf(getWidth()), PixelsOf(getHeight()));
        PlaceInsideHeldSize();
        return;
    }
    if (fixedWidth > 0 && fixedHeight > 0 && !ownSize && staleSizeRequests < kMaxStaleSizeRequests)
    {
        ++staleSizeRequests;
        // A maximised window at a size of the user's takes the size the window manager makes of
        // the hints; another is made of hints that were not ours at the time (JUCE's): ours are
        // written again, and the window manager sizes the window anew.
        if (keepSizeWhileMaximised && WindowManagerMaximised())
        {
            if (auto* peer = getPeer())
                WriteSizeHints(reinterpret_cast<Platform::WindowId>(peer->getNativeHandle()), keptHints);
            return;
        }
        // Made before the window manager had our last size request: the answer to it comes
        // after. (Without the serials, one carrying the size before is taken for such.)
        const auto* peer = getPeer();
        const unsigned long configured =
            peer != nullptr
                ? JuceTarvelLib::LastConfigureSerial(reinterpret_cast<Platform::WindowId>(peer->getNativeHandle()))
                : 0;
        const bool stale = configured != 0 && ownResizeSerial != 0
                               ? configured < ownResizeSerial
                               : getWidth() == previousWidth && getHeight() == previousHeight;
        const int nearest = stale ? -1 : NearestWindowSize(getWidth(), getHeight());
        juce::Component::SafePointer<BaltaroApplication> self(this);
        const unsigned answer = ++sizeAnswers;
        if (screenshotPath.empty())
        {
            keptSizeSerial = configured;
            keptSizeCheck.startTimer(kKeptSizeCheckMs);
        }
        const bool maximisedThen =
            peer != nullptr &&
            Platform::IsWindowMaximised(reinterpret_cast<Platform::WindowId>(peer->getNativeHandle()));
        // Given from the message loop, or at once where a size key comes first (its step counts
        // from the size this answers).
        pendingAnswerNumber = answer;
        pendingSizeAnswer = [self, nearest, answer, maximisedThen] {
            // The window may have the size it keeps again by now (a size the window manager
            // passed through): nothing is left to answer. A size seen since has an answer of its
            // own, which is the one to give (asking for the size kept would undo it).
            const double unit = self != nullptr ? self->PixelsOf(1000) / 1000.0 : 1.0;
            if (self == nullptr || answer != self->sizeAnswers ||
                (WindowFit::SameSize(self->getWidth(), self->fixedWidth, unit) &&
                 WindowFit::SameSize(self->getHeight(), self->fixedHeight, unit)))
                return;
            // Nor when a maximise ended (or began) meanwhile: its own configure comes, and is
            // answered; this answer would undo it (a window asked for the maximised size just
            // after the maximise ended stays that large). A later configure of the same size (a
            // move) brings no answer of its own: this one stands.
            if (const auto* now = self->getPeer())
                if (Platform::IsWindowMaximised(reinterpret_cast<Platform::WindowId>(now->getNativeHandle())) !=
                    maximisedThen)
                    return;
            if (nearest >= 0)
            {
                // The answer to a maximise is laid out inside it and asks the window manager
                // for nothing: a size asked while maximised is the one it would restore at the
                // maximise's end.
                const juce::ScopedValueSetter<bool> answering(self->answeringResize, true);
                const juce::ScopedValueSetter<bool> inside(self->answeringMaximise, maximisedThen);
                self->view->SetWindowSize(nearest);
            }
            else
            {
                const JuceTarvelLib::OwnBoundsRequests own;
                const juce::ScopedValueSetter<bool> again(self->askingAgain, true);
                self->setSize(self->fixedWidth, self->fixedHeight);
            }
        };
        juce::MessageManager::callAsync([self, answer] {
            if (self != nullptr)
                self->GiveSizeAnswer(answer);
        });
        return;
    }
    if (fixedWidth > 0 && fixedHeight > 0 && !ownSize)
    {
        // The window manager insists: each answer was given the same size back. The window
        // takes it; the interface does not (laid out at a size of its own only).
        heldBySize = true;
        ++sizeAnswers; // an answer still posted would ask once more
        keptSizeCheck.stopTimer();
        SayHeld(PixelsOf(getWidth()), PixelsOf(getHeight()));
        PlaceInsideHeldSize();
        return;
    }
    if (!rounded)
        juce::DocumentWindow::resized();
    FixWindowSize();
    // The window manager may carry out a new size after the move that was to keep it on the
    // screen, or place the window anew: the size it confirms is checked again.
    Refit();
}

void BaltaroApplication::GiveSizeAnswer(unsigned answer)
{
    if (answer != pendingAnswerNumber || !pendingSizeAnswer)
        return;
    const std::function<void()> give = std::move(pendingSizeAnswer);
    pendingSizeAnswer = nullptr;
    give();
}

int BaltaroApplication::PixelsOf(int units) const
{
    const double scale = getPeer() != nullptr
                             ? getPeer()->getPlatformScaleFactor() * juce::Desktop::getInstance().getGlobalScaleFactor()
                             : 1.0;
    return juce::roundToInt(units * scale);
}

void BaltaroApplication::SayHeld(int pixelWidth, int pixelHeight)
{
    if (pixelWidth == heldSaidWidth && pixelHeight == heldSaidHeight)
        return;
    heldSaidWidth = pixelWidth;
    heldSaidHeight = pixelHeight;
    TLOG("init", CLog::Notice,
         "The window manager keeps the window at " << pixelWidth << " x " << pixelHeight
                                                   << ", not one of its sizes: the interface shows in the middle");
}

void BaltaroApplication::CheckKeptSize()
{
    auto* peer = getPeer();
    if (peer == nullptr || !isVisible() || heldBySize || fixedWidth <= 0 || fixedHeight <= 0 || insistedWidth <= 0)
        return;
    const auto window = reinterpret_cast<Platform::WindowId>(peer->getNativeHandle());
    // The window manager said something since (the size asked for, or its own again): the
    // answers go on in resized.
    if (JuceTarvelLib::LastConfigureSerial(window) != keptSizeSerial)
        return;
    // Only a window the manager has maximised (sway's tiles are): a floating one that a busy
    // manager has not resized yet would be taken for held.
    if (!WindowManagerMaximised())
        return;
    int width = 0, height = 0;
    if (!JuceTarvelLib::WindowSizeOnTheServer(window, width, height))
        return;
    const double scale = peer->getPlatformScaleFactor() * juce::Desktop::getInstance().getGlobalScaleFactor();
    // Within a pixel of the size asked is that size (each way of the trip rounds).
    if (std::abs(width - juce::roundToInt(fixedWidth * scale)) <= 1 &&
        std::abs(height - juce::roundToInt(fixedHeight * scale)) <= 1)
        return;
    heldBySize = true;
    ++sizeAnswers; // an answer still posted would ask once more
    SayHeld(width, height);
    // JUCE may take the window for the size it asked for: it reads the one it has, and the
    // interface is placed inside it again then. One that has it already (a maximised window,
    // which is not asked for another size) is placed now.
    JuceTarvelLib::ReadWindowBoundsAgain(window);
    PlaceInsideHeldSize();
}

void BaltaroApplication::moved()
{
    juce::DocumentWindow::moved();
    if (rescaling)
        return;
    // Put into the window manager's frame, the window is where the frame was made until the
    // manager places it (the next configure event, after which this runs again): no place of the
    // window's, nor its monitor (a window kept on the second monitor would be fitted to the
    // first, and moved onto it).
    if (const juce::ComponentPeer* peer = getPeer();
        peer != nullptr && JuceTarvelLib::BeingFramed(reinterpret_cast<Platform::WindowId>(peer->getNativeHandle())))
        return;
    FixWindowSize();
    // The window was centred before the window manager framed it: once the frame is known
    // (it comes with the move that frames the window), the frame too goes inside the work area.
    if (!frameKeptOnScreen)
        if (const juce::ComponentPeer* peer = getPeer())
            if (const auto frame = peer->getFrameSizeIfPresent(); frame && frame->getTopAndBottom() > 0)
            {
                frameKeptOnScreen = true;
                Refit();
                return;
            }
    // Moved onto another monitor (by the window manager, which may place a new window on a
    // monitor of its choice, or the user): fitted to that one.
    if (const juce::Displays::Display* display =
            juce::Desktop::getInstance().getDisplays().getDisplayForRect(getBounds()))
        if (const WindowFit::Box monitor = MonitorOf(*display); fittedMonitor != monitor)
            Refit();
}

void BaltaroApplication::WindowStateChanged()
{
    // The end of a maximise, with or without a new size: the hints reach the largest size
    // that fits again.
    if (keepSizeWhileMaximised && !WindowManagerMaximised())
        FixWindowSize();
}

bool BaltaroApplication::WindowManagerMaximised()
{
    auto* peer = getPeer();
    const bool now = peer != nullptr && screenshotPath.empty() &&
                     Platform::IsWindowMaximised(reinterpret_cast<Platform::WindowId>(peer->getNativeHandle()));
    if (!now)
        keepSizeWhileMaximised = false;
    return now;
}

void BaltaroApplication::FixWindowSize()
{
    if (fixedWidth > 0 && fixedHeight > 0)
    {
        FixWindowSize(fixedWidth, fixedHeight);
        return;
    }
    if (auto* peer = getPeer(); peer != nullptr && isVisible())
    {
        FixWindowSize(getWidth(), getHeight());
    }
}

double BaltaroApplication::HintsGlobalScale() const
{
    // Held at a lower scale than the window's own (a tile too small for it): the hints keep the
    // window's own scale, so that a window manager that lets the window float sizes it at one of
    // its own sizes, whichever tile they were written in (a slow console may not have heard yet
    // that the tile grew). From hints in the lower scale's pixels it makes a size that is none
    // of the window's (i3 turns 1000 x 648 into 999 x 648 by 0.95x's aspect), and the window
    // stays held there.
    if (heldBySize && heldScaleFrom > windowScale)
        return heldGlobalScaleFrom;
    return juce::Desktop::getInstance().getGlobalScaleFactor();
}

void BaltaroApplication::FixWindowSize(int width, int height)
{
    // The window manager counts the screen's pixels; a scaled desktop (2x, 1.5x) has more of
    // them to a component's unit. Hints in units would pin the window to a fraction of its
    // size, and each configure after that would shrink it again.
    auto* peer = getPeer();
    if (peer == nullptr || !isVisible())
        return;
    const double scale = peer->getPlatformScaleFactor() * HintsGlobalScale();
    const auto window = reinterpret_cast<Platform::WindowId>(peer->getNativeHandle());
    const int pixelWidth = juce::roundToInt(width * scale), pixelHeight = juce::roundToInt(height * scale);
    // A picture is taken at one size; a window with one size keeps it.
    const std::vector<juce::Point<int>> sizes =
        screenshotPath.empty() ? WindowSizes() : std::vector<juce::Point<int>>{};
    Platform::WindowSizeRange range;
    range.minWidth = range.maxWidth = pixelWidth;
    range.minHeight = range.maxHeight = pixelHeight;
    if (sizes.size() < 2 || width != fixedWidth || height != fixedHeight)
    {
        WriteSizeHints(window, range);
        return;
    }
    // By the rule: from the smallest size to the largest that fits the monitor the window is on
    // (the current one at least), at the interface's aspect. No resize steps: with the aspect
    // as well, openbox snaps every size asked for back to the current one.
    const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(getBounds());
    if (display == nullptr)
    {
        WriteSizeHints(window, range);
        return;
    }
    WindowFit::Ask ask = AskFor(*display);
    ask.scale = scale;
    if (ask.sizes.size() != sizes.size())
    {
        WriteSizeHints(window, range);
        return;
    }
    WriteSizeHints(window, WindowFit::Hints(ask));
}

void BaltaroApplication::WriteSizeHints(Platform::WindowId window, const Platform::WindowSizeRange& range)
{
    // On JUCE's own connection, after the hints JUCE wrote there itself and with the place it
    // gave the window; those it writes later (whenever it sets the window's bounds) carry the
    // same sizes.
    keptHints = range;
    if (!JuceTarvelLib::KeepSizeHintsInJuceWrites(window, range))
        Platform::SetWindowSizeRange(window, range);
}

std::vector<juce::Point<int>> BaltaroApplication::WindowSizes()
{
    std::vector<juce::Point<int>> sizes = view != nullptr ? view->ViewSizes() : std::vector<juce::Point<int>>{};
    const juce::BorderSize<int> border = getContentComponentBorder();
    for (juce::Point<int>& size : sizes)
        size += juce::Point<int>(border.getLeftAndRight(), border.getTopAndBottom());
    return sizes;
}

int BaltaroApplication::NearestWindowSize(int width, int height)
{
    const std::vector<juce::Point<int>> sizes = WindowSizes();
    int nearest = -1;
    int distance = 0;
    for (size_t i = 0; i < sizes.size(); ++i)
    {
        if (i > 0 && !view->SizeFitsScreen(i))
            continue;
        const int d = std::abs(sizes[i].x - width) + std::abs(sizes[i].y - height);
        if (nearest < 0 || d < distance)
        {
            nearest = static_cast<int>(i);
            distance = d;
        }
    }
    // The current size is asked for again by the caller.
    const std::vector<std::string> names = view->GetBaseSizes();
    if (nearest >= 0 && static_cast<size_t>(nearest) < names.size() && names[nearest] == view->GetCurrentBaseSize())
        return -1;
    return nearest;
}

void BaltaroApplication::PlaceInsideHeldSize()
{
    if (view == nullptr || getContentComponent() != view.get())
        return;
    const std::vector<juce::Point<int>> sizes = view->ViewSizes();
    // A window kept smaller than the smallest size (a tile on a 2x output, which XWayland shows
    // at half its pixels): the interface takes a lower scale that fits, as on a small screen,
    // and the scale it had again once the window grows back to it.
    if (!sizes.empty() && heldSizePick < 0)
    {
        const juce::Rectangle<int> units = getContentComponentBorder().subtractedFrom(getLocalBounds());
        const double scale = WindowFit::FittingScale({sizes.front().x, sizes.front().y}, PixelsOf(units.getWidth()),
                                                     PixelsOf(units.getHeight()), std::max(windowScale, heldScaleFrom));
        if (scale != windowScale)
        {
            if (heldScaleFrom <= windowScale)
            {
                heldScaleFrom = windowScale;
                heldGlobalScaleFrom = juce::Desktop::getInstance().getGlobalScaleFactor();
            }
            if (scale < windowScale)
                TLOG("window", CLog::Notice,
                     "The interface at " << windowScale << "x is larger than the window the window manager keeps: "
                                         << "it shows at " << scale << "x");
            else
                TLOG("window", CLog::Notice,
                     "The window the window manager keeps has room for the interface at " << scale << "x again");
            {
                const juce::ScopedValueSetter<bool> guard(rescaling, true);
                // From the factor before the first step down, so that the way back up ends on it
                // exactly (a step's rounding would leave the window a pixel short of its sizes).
                juce::Desktop::getInstance().setGlobalScaleFactor(
                    static_cast<float>(heldGlobalScaleFrom * scale / heldScaleFrom));
                workArea->Apply();
                windowScale = scale;
            }
            // The hints for the new size (at the window's own scale, see HintsGlobalScale).
            FixWindowSize();
        }
    }
    const juce::Rectangle<int> area = getContentComponentBorder().subtractedFrom(getLocalBounds());
    const std::vector<std::string> names = view->GetBaseSizes();
    const auto current = std::find(names.begin(), names.end(), view->GetCurrentBaseSize());
    if (!sizes.empty() && sizes.size() == names.size() && current != names.end() && heldSizePick < 0)
    {
        const auto fits = [&](size_t i) { return sizes[i].x <= area.getWidth() && sizes[i].y <= area.getHeight(); };
        // A size the user chose while held where it fits (again, after a tile too small for
        // it), else the largest that fits, else the smallest (its top left corner shows).
        const auto userChoice = std::find(names.begin(), names.end(), heldUserChoice);
        size_t chosen = 0;
        if (userChoice != names.end() && fits(static_cast<size_t>(userChoice - names.begin())))
        {
            chosen = static_cast<size_t>(userChoice - names.begin());
        }
        else
        {
            for (size_t i = 0; i < sizes.size(); ++i)
                if (fits(i))
                    chosen = i;
        }
        if (names[chosen] != *current)
        {
            heldSizePick = static_cast<int>(chosen);
            try
            {
                // The view takes it on its own time: it is placed again then.
                view->SetWindowSize(heldSizePick);
            }
            catch (const std::exception& error)
            {
                heldSizePick = -1;
                TLOG("gui", CLog::Warning, "The window size could not be chosen: " << error.what());
            }
        }
    }
    const juce::Point<int> corner(area.getX() + std::max(0, (area.getWidth() - view->getWidth()) / 2),
                                  area.getY() + std::max(0, (area.getHeight() - view->getHeight()) / 2));
    setBackgroundColour(view->BackgroundColour());
    if (view->getPosition() != corner)
    {
        const juce::ScopedValueSetter<bool> placing(placingContent, true);
        view->setTopLeftPosition(corner);
    }
    repaint();
}

void BaltaroApplication::childBoundsChanged(juce::Component* child)
{
    if (child != nullptr && child == getContentComponent() && (placingContent || heldBySize))
    {
        if (placingContent)
            return;
        const juce::BorderSize<int> border = getContentComponentBorder();
        const int width = child->getWidth() + border.getLeftAndRight();
        const int height = child->getHeight() + border.getTopAndBottom();
        if (width == fixedWidth && height == fixedHeight)
            return;
        const std::vector<std::string> names = view->GetBaseSizes();
        const bool picked = heldSizePick >= 0 && static_cast<size_t>(heldSizePick) < names.size() &&
                            names[static_cast<size_t>(heldSizePick)] == view->GetCurrentBaseSize();
        fixedWidth = width;
        fixedHeight = height;
        FixWindowSize(fixedWidth, fixedHeight);
        heldSizePick = -1;
        if (!picked)
            heldUserChoice = view->GetCurrentBaseSize();
        // A size the user chose is asked of the window manager too: one that floats the
        // window gives it (the hold ends then), a tiling one keeps its size.
        if (!picked)
        {
            ownResizeSerial = JuceTarvelLib::NextRequestSerial();
            const JuceTarvelLib::OwnBoundsRequests own;
            const juce::ScopedValueSetter<bool> asking(askingFromHold, true);
            setSize(width, height);
        }
        PlaceInsideHeldSize();
        return;
    }
    bool sizedByWindowManager = false; // the content's new size, while maximised
    if (child != nullptr && child == getContentComponent() && child->getWidth() > 0 && child->getHeight() > 0)
    {
        const juce::BorderSize<int> border = getContentComponentBorder();
        if (fixedWidth != child->getWidth() + border.getLeftAndRight() ||
            fixedHeight != child->getHeight() + border.getTopAndBottom())
        {
            previousWidth = fixedWidth;
            previousHeight = fixedHeight;
        }
        const int width = child->getWidth() + border.getLeftAndRight();
        const int height = child->getHeight() + border.getTopAndBottom();
        // A size the user chooses while the window manager has the window maximised (not the
        // answer to its maximise) is the one it keeps until the maximise ends.
        const bool sizeChanged = width != fixedWidth || height != fixedHeight;
        sizedByWindowManager = sizeChanged && fixedWidth > 0 && (answeringMaximise || WindowManagerMaximised());
        if (sizedByWindowManager && !answeringResize)
            keepSizeWhileMaximised = true;
        fixedWidth = width;
        fixedHeight = height;
        staleSizeRequests = 0;
        FixWindowSize(fixedWidth, fixedHeight);
    }
    // A maximised window is sized by the window manager, after the hints: JUCE's own resize
    // would write hints of JUCE's first, and the window manager could size the window by those.
    if (child != nullptr && child == getContentComponent() && sizedByWindowManager)
    {
        juce::Component::childBoundsChanged(child);
        return;
    }
    if (child != nullptr && child == getContentComponent())
        ownResizeSerial = JuceTarvelLib::NextRequestSerial();
    {
        const JuceTarvelLib::OwnBoundsRequests own;
        juce::DocumentWindow::childBoundsChanged(child);
    }
    if (child != nullptr && child == getContentComponent())
        Refit();
}

void BaltaroApplication::parentSizeChanged()
{
    juce::DocumentWindow::parentSizeChanged();
    if (workArea != nullptr && workArea->Apply() && !rescaling)
        Refit();
}

void BaltaroApplication::parentHierarchyChanged()
{
    juce::DocumentWindow::parentHierarchyChanged();
    auto* peer = getPeer();
    if (peer == nullptr || peer->getNativeHandle() == namedWindow)
        return;
    if (namedWindow != nullptr)
        JuceTarvelLib::ForgetSizeHints(reinterpret_cast<Platform::WindowId>(namedWindow));
    namedWindow = peer->getNativeHandle();
    const auto named = reinterpret_cast<Platform::WindowId>(namedWindow);
    // Its icon at each size a desktop draws it at, as the desktop's icon file has it.
    static const std::vector<Platform::WindowIconImage> icons = WindowIconImages();
    // On JUCE's own connection, after what JUCE wrote of the window: no connection of the
    // console's own is opened for them before the window shows.
    if (!JuceTarvelLib::WithTheDisplay([&](void* display) {
            Platform::SetWindowName(named, kTitle, display);
            Platform::SetWindowIcon(named, icons, display);
        }))
    {
        Platform::SetWindowName(named, kTitle);
        Platform::SetWindowIcon(named, icons);
    }
    if (screenshotPath.empty())
    {
        // JUCE's window that is not resizable refuses a maximise; its sizes are the hints'.
        const auto window = reinterpret_cast<Platform::WindowId>(namedWindow);
        if (!JuceTarvelLib::WithTheDisplay([&](void* display) { Platform::AllowResizeAndMaximise(window, display); }))
            Platform::AllowResizeAndMaximise(window);
        juce::Component::SafePointer<BaltaroApplication> self(this);
        JuceTarvelLib::OnWindowStateChange(window, [self] {
            if (self != nullptr)
                self->WindowStateChanged();
        });
        // A frame placed where the window was before (no move for JUCE) is checked all the same.
        JuceTarvelLib::OnFramePlaced(window, [self] {
            if (self != nullptr)
                self->moved();
        });
    }
}

void BaltaroApplication::closeButtonPressed()
{
    QuitUnlessUpdating();
}

void BaltaroApplication::systemRequestedQuit()
{
    QuitUnlessUpdating();
}

void BaltaroApplication::QuitUnlessUpdating()
{
    JUCE_ASSERT_MESSAGE_THREAD
    // The process finishes an update anyway: the window stays to show it through to its end.
    if (controller == nullptr || !controller->IsFirmwareUpdateUnderWay())
    {
        quitAfterUpdate.stopTimer();
        juce::JUCEApplicationBase::quit();
        return;
    }
    // Put off on purpose: the quit's deadline starts again once the update is through.
    Platform::HoldQuitDeadline();
    if (quitAfterUpdate.isTimerRunning())
        return;
    const std::string text = "A firmware update is under way: the console quits once the unit is back.";
    TLOG("usb", CLog::Notice, text);
    controller->SayFirmwareNote(text);
    quitAfterUpdate.check = [this] {
        if (controller == nullptr || !controller->IsFirmwareUpdateUnderWay())
            QuitUnlessUpdating();
    };
    quitAfterUpdate.startTimer(200);
}

} // namespace Tarvel::Baltaro
