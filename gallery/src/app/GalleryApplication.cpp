#include "app/GalleryApplication.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <mutex>

#include "CLog.h"
#include "Resources.h"
#include "XEventQueueWatch.h"
#include "app/GalleryView.h"
#include "rest/builder/RestFamilies.h"
#include "devtools/debug/DebugWindow.h"
#include "DesktopScaleFollower.h"
#include "core/graphics/TFont.h"
#include "core/graphics/WindowPaintPacer.h"
#include "core/graphics/TLookAndFeel.h"
#include "core/graphics/TarvelImageManager.h"
#include "host/GeneratedLiveDisplays.h"
#include "host/GeneratedSamples.h"
#include "host/GeneratedSignal.h"
#include "host/GeneratedStream.h"
#include "host/InstrumentParameters.h"
#include "host/SamplesManager.h"
#include "platform/ProcessLauncher.h"
#include "platform/PlatformFolders.h"
#include "platform/LostDisplay.h"
#include "platform/OpenGLDriverPreload.h"
#include "platform/QuitSignals.h"

namespace Tarvel::Gallery
{

class GalleryApplication::Window : public juce::DocumentWindow
{
public:
    // The native window is made only once the window has its size: one made first, at a
    // default size, can be sent back to that size by a configure event the window manager
    // issued before the resize (seen under openbox on a loaded machine).
    explicit Window(GalleryView& view)
        : juce::DocumentWindow(kTitle, juce::Colours::black, juce::DocumentWindow::closeButton, false)
        , m_view(view)
    {
        setUsingNativeTitleBar(true);
        setResizable(false, false);
        if (view.getWidth() <= 0 || view.getHeight() <= 0)
            view.setSize(1000, 700);
        FitTheScreen(view.getWidth(), view.getHeight());
        setContentNonOwned(&view, true);
        centreWithSize(getWidth(), getHeight());
        // Should the window still be larger than the screen, its top left corner stays on it,
        // the title bar within reach.
        if (const juce::Displays::Display* display =
                juce::Desktop::getInstance().getDisplays().getDisplayForRect(getBounds()))
            setTopLeftPosition(std::max(getX(), display->userArea.getX()), std::max(getY(), display->userArea.getY()));
        m_width = getWidth();
        m_height = getHeight();
        addToDesktop();
        setVisible(true);
    }
    // Asks first while the tutorial editor has unsaved edits.
    void closeButtonPressed() override
    {
        m_view.QuitAfterAsking([] { juce::JUCEApplicationBase::quit(); });
    }

    // A stale size from the window manager is answered with the window's own size again, a
    // few times, rather than shrinking the pages to it.
    void resized() override
    {
        if (m_width > 0 && (getWidth() != m_width || getHeight() != m_height) && m_staleSizeRequests < 5)
        {
            ++m_staleSizeRequests;
            juce::Component::SafePointer<Window> self(this);
            juce::MessageManager::callAsync([self] {
                if (self != nullptr)
                    self->setSize(self->m_width, self->m_height);
            });
            return;
        }
        juce::DocumentWindow::resized();
    }

private:
    // The pages are laid out at one size. On a screen whose work area is smaller than a window
    // of that size with its frame (800 x 480), the interface is scaled down as a whole until
    // the window fits, as the console scales its own, rather than reaching past the screen's
    // edges out of reach: the global scale factor, which the desktop's scale is made of too.
    static void FitTheScreen(int width, int height)
    {
        juce::Desktop& desktop = juce::Desktop::getInstance();
        const juce::Displays::Display* display = desktop.getDisplays().getPrimaryDisplay();
        if (display == nullptr || width <= 0 || height <= 0)
            return;
        // In the screen's pixels: the work area, the window and a frame not known yet (a
        // title bar and borders).
        constexpr int kFrameWidth = 10, kFrameHeight = 40;
        const double scale = display->scale;
        const double roomWidth = display->userArea.getWidth() * scale - kFrameWidth;
        const double roomHeight = display->userArea.getHeight() * scale - kFrameHeight;
        const double fit = std::min(roomWidth / (width * scale), roomHeight / (height * scale));
        if (fit >= 1.0 || fit <= 0.0)
            return;
        desktop.setGlobalScaleFactor(desktop.getGlobalScaleFactor() * static_cast<float>(fit));
    }

    GalleryView& m_view;
    int m_width = 0;
    int m_height = 0;
    int m_staleSizeRequests = 0;
};

GalleryApplication::GalleryApplication() = default;
GalleryApplication::~GalleryApplication() = default;

void GalleryApplication::initialise(const juce::String& commandLine)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // The toolkit's desktop asks gsettings for the theme and the scale as it is made, and gives
    // up on a slow answer without ending the child: one held before it reached gsettings would
    // keep this program's descriptors after it ended. Off the window's way: the look-up reads
    // every process's entry.
    juce::Desktop::getInstance();
    // Made, the desktop has opened the toolkit's display and set the toolkit's handler of a
    // lost connection, whose end by exit() would run the static destructors under the
    // gallery's threads: ours replaces it before any of them starts.
    Platform::EndOnLostDisplay("tarvel-gallery", nullptr);
    std::promise<void> swept;
    m_childrenSwept = swept.get_future();
    std::thread([done = std::move(swept)]() mutable {
        Platform::EndChildrenLeftBehind({Platform::kToolkitSettingsProgram});
        done.set_value();
    }).detach();
    m_xEvents = std::make_unique<XEventQueueWatch>();
    // SIGTERM ends the gallery as its close button does, its window's images freed.
    Platform::SetLateQuitLog("tarvel-gallery", nullptr);
    Platform::InstallQuitSignals([] {
        juce::MessageManager::callAsync([] {
            // The message thread took the quit: it has the quit's time to end.
            Platform::StartQuitDeadline(Platform::kQuitLimit);
            Platform::QuitWaitsFor("the quit's steps");
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
    });
    std::string logFolder;
    if (Resources::GetInstance()->FindFile("log.conf", logFolder))
    {
        CLog* log = CLog::GetInstance();
        if (std::string stateHome; Platform::GetStateHome(stateHome))
            log->SetLogFolder(stateHome + "/Tarvel/Tarvel Gallery");
        std::lock_guard<std::mutex> lock(log->GetMutex());
        // The shared configuration names the console's file: the gallery's log is its own.
        log->InitLog(logFolder + "log.conf", "tarvel-gallery.log");
    }
    juce::LookAndFeel::setDefaultLookAndFeel(JuceTarvelLib::TLookAndFeel::GetInstance());
    // The pages use the editors and instruments as well as the core's families.
    JuceTarvelLib::RegisterRestFamilies();
    // The gallery offers the developer's tools over its pages.
    JuceTarvelLib::Debug::RegisterDebugTools();

    m_parameters = std::make_unique<InstrumentParameters>();
    // The sample library is written on the first start, into the gallery's own data folder.
    const std::string sampleRoot = GallerySampleRoot();
    std::string sampleError;
    if (sampleRoot.empty() || !WriteGeneratedSamples(sampleRoot, sampleError))
        CLog::Log("samples", CLog::Error, "The gallery's sample library is incomplete: ",
                  sampleRoot.empty() ? std::string("no data folder") : sampleError);
    m_samples = std::make_unique<SamplesManager>(*m_parameters, sampleRoot,
                                                 std::vector<std::string>{"Sample 1 Path", "Sample 2 Path"});
    // The instrument starts with a sample in each slot, as a product starts with its default sound.
    for (const auto& [slot, file] : {std::pair{"Sample 1 Path", "/Factory/Drums/Kick.wav"},
                                     std::pair{"Sample 2 Path", "/Factory/Drums/Snare.wav"}})
        m_samples->LoadSample(sampleRoot + file, static_cast<uint32_t>(m_parameters->Find(slot)), false);
    const bool trace = commandLine.contains("--trace-parameters");
    m_parameters->onChange = [this, trace](const InstrumentParameter& parameter) {
        if (m_samples != nullptr)
            m_samples->ParameterChanged(parameter);
        if (!trace || parameter.output)
            return;
        std::printf("parameter %s = %s\n", parameter.name.c_str(), m_parameters->ValueText(parameter).c_str());
        std::fflush(stdout);
    };
    m_signal = std::make_unique<GeneratedSignal>(*m_parameters);
    m_stream = std::make_unique<GeneratedStream>(*m_parameters);
    m_liveDisplays = std::make_unique<GeneratedLiveDisplays>(*m_parameters);
    m_view = std::make_unique<GalleryView>(*m_parameters);
    m_view->SetSamplesManager(m_samples.get());
    // The generators run while a page that shows what they write is on screen: the start page
    // and the pages without meters or live displays rest.
    m_view->onPageOpened = [this, trace](const std::string& id) {
        const auto shows = [this](const auto& parameters) {
            return std::any_of(parameters.begin(), parameters.end(),
                               [this](std::string_view name) { return m_view->PageShowsParameter(name); });
        };
        m_signal->Run(shows(GeneratedSignal::kParameters));
        m_stream->Run(shows(GeneratedStream::kParameters));
        m_liveDisplays->Run(shows(GeneratedLiveDisplays::kParameters));
        if (!trace)
            return;
        std::printf("page %s opened\n", id.c_str());
        std::fflush(stdout);
    };
    m_view->BuildStartPage();
    JuceTarvelLib::FollowDesktopScale(); // a 2x desktop shows the pages at their size
    m_window = std::make_unique<Window>(*m_view);
    // Its paint timer rests while nothing changes on the page, as the console's does.
    JuceTarvelLib::PaceWindowPaints(*m_window);
    // The sample views draw with OpenGL; where the machine's OpenGL is the processor's, the
    // view paints in software and they stay empty.
    m_view->AttachOpenGLContext();
    m_view->grabKeyboardFocus();
}

void GalleryApplication::shutdown()
{
    JUCE_ASSERT_MESSAGE_THREAD
    Platform::StartQuitDeadline(Platform::kQuitLimit, false);
    if (m_childrenSwept.valid())
    {
        Platform::QuitWaitsFor("the end of the children the toolkit left at the start");
        m_childrenSwept.wait();
    }
    // Nothing is torn down while the OpenGL driver is still being loaded into the process.
    Platform::QuitWaitsFor("the OpenGL driver's load");
    Platform::OpenGLDriverPreload::WaitForAll();
    Platform::QuitWaitsFor("the gallery's window and view");
    // The quit has begun: a later signal posts nothing into a message manager going away.
    Platform::StopQuitSignals();
    // A drag image snapping back, or a fading tooltip, is a desktop window of its own: it goes
    // while the display it lives on is still open.
    juce::Desktop::getInstance().getAnimator().cancelAllAnimations(false);
    m_xEvents.reset();
    m_window.reset();
    m_view.reset();
    m_signal.reset();
    m_stream.reset();
    m_liveDisplays.reset();
    m_samples.reset();
    m_parameters.reset();
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    JuceTarvelLib::TLookAndFeel::DestroyInstance();
    JuceTarvelLib::TarvelImageManager::DestroyInstance();
    JuceTarvelLib::TFont::DestroyInstance();
    CLog::DestroyInstance();
}

} // namespace Tarvel::Gallery
