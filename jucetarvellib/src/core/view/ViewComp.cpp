// The root component of a built interface and its OpenGL rendering.
#include "core/view/ViewComp.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "CLog.h"
#include "core/builder/UIBuilder.h"
#include "core/component/HoverPass.h"
#include "core/view/BaseView.h"
#include "core/widgets/windows/IGuiErrorPopup.h"
#include "core/view/IOpenGLBackground.h"
#include "core/graphics/TarvelImageManager.h"
#include "core/graphics/WindowPaintPacer.h"
#include "core/graphics/gl/BackBufferAge.h"
#include "core/graphics/gl/DisplayGlx.h"
#include "platform/OpenGLDriverPreload.h"
#include "platform/ProcessLauncher.h"
#include "platform/SharedWait.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

using namespace juce::gl;

namespace
{

std::mutex& SettingsMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::string& ProductPageBase()
{
    static std::string address;
    return address;
}
std::string& FrameworkProductName()
{
    static std::string name;
    return name;
}
ViewComp::AlertPresenter& Presenter()
{
    static ViewComp::AlertPresenter presenter;
    return presenter;
}

int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

float LargestDisplayScale()
{
    double largest = 1.0;
    for (const juce::Displays::Display& display : juce::Desktop::getInstance().getDisplays().displays)
        largest = std::max(largest, display.scale);
    return static_cast<float>(largest);
}

constexpr auto kLockWaitLimit = std::chrono::milliseconds(200);
// Frames whose regions are kept for a back buffer that is older than the last frame.
constexpr size_t kDamageHistory = 4;
// Past this many rectangles a frame draws the box around them instead.
constexpr int kMaxDamageRectangles = 64;

} // namespace

// Watches the render thread's waits for the message-manager lock and aborts one that lasts
// longer than kLockWaitLimit, on a timer of the process's shared wait: a context costs no
// thread of its own beside JUCE's render thread.
struct ViewComp::LockWatchdog
{
    explicit LockWatchdog(juce::MessageManager::Lock& lock)
        : m_lock(lock)
        , m_timer(Platform::SharedWait::Instance().AddTimer([this] { OnTime(); }))
    {
    }
    ~LockWatchdog() { Platform::SharedWait::Instance().Remove(m_timer); }
    LockWatchdog(const LockWatchdog&) = delete;
    LockWatchdog& operator=(const LockWatchdog&) = delete;

    void WaitStarts()
    {
        std::chrono::steady_clock::time_point since;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_waiting = true;
            since = m_since = std::chrono::steady_clock::now();
        }
        Platform::SharedWait::Instance().WakeAt(m_timer, since + kLockWaitLimit);
    }
    void WaitEnds()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_waiting = false;
    }

private:
    // On the shared wait's thread; a wait that ended, or began again since, is left alone.
    void OnTime()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (!m_waiting || std::chrono::steady_clock::now() < m_since + kLockWaitLimit)
            return;
        m_lock.abort();
        m_waiting = false;
    }

    juce::MessageManager::Lock& m_lock;
    std::mutex m_mutex;
    bool m_waiting = false; // guarded by m_mutex
    std::chrono::steady_clock::time_point m_since;
    const Platform::SharedWait::Id m_timer;
};

// Painted in software, the view paints the areas that changed one by one, not the box around
// them: JUCE paints a window's changes in one pass clipped to their union, but walks every
// component that meets the union's bounding box, and the frame's clip grows with each opaque
// one it takes out. Meters a few pixels wide moving across a mixer made every frame walk the
// whole mixer. Each column of areas this view was asked to repaint (the areas of the same left
// and right edges, as a meter's) is painted on its own, clipped to its areas alone, and what else
// the window's pass asks of the view (an exposed area, a repaint from above) as JUCE would.
// An OpenGL context replaces this with its texture and puts it back when it closes.
class ViewComp::RegionPainter final : public juce::CachedComponentImage
{
public:
    explicit RegionPainter(ViewComp& owner)
        : m_owner(owner)
    {
    }

    void paint(juce::Graphics& g) override
    {
        const ScopedHoverPass hover; // the pointer stays put within the pass
        juce::RectangleList<int> areas;
        std::swap(areas, m_areas);
        const bool all = std::exchange(m_all, false);
        areas.consolidate();
        // Past a few dozen areas one walk costs less than as many.
        if (all || areas.isEmpty() || areas.getNumRectangles() > kMostAreas)
        {
            m_owner.paintEntireComponent(g, false);
            return;
        }
        m_owner.BeginRegionFrame(areas);
        for (const juce::RectangleList<int>& walk : Walks(areas))
        {
            const juce::Graphics::ScopedSaveState saved(g);
            if (g.reduceClipRegion(walk))
                m_owner.paintEntireComponent(g, false);
        }
        {
            const juce::Graphics::ScopedSaveState saved(g);
            for (const juce::Rectangle<int>& area : areas)
                g.excludeClipRegion(area);
            if (!g.isClipEmpty())
                m_owner.paintEntireComponent(g, false);
        }
        m_owner.EndRegionFrame();
    }

    bool invalidateAll() override
    {
        m_all = true;
        m_areas.clear();
        return true;
    }

    bool invalidate(const juce::Rectangle<int>& area) override
    {
        if (m_all)
            return true;
        m_areas.add(area.getIntersection(m_owner.getLocalBounds()));
        // A view that is not painted for a while (its window hidden) keeps no long list.
        if (m_areas.getNumRectangles() > kMostAreas * 4)
            invalidateAll();
        return true;
    }

    void releaseResources() override {}

private:
    // The areas a paint walks at once. The areas of one column (a meter's bar end and its
    // marker's old and new places) lie under the same components, and so do columns side by
    // side (the two meters of a pair, a strip's meters): they are painted in one walk, clipped
    // to them alone. A walk is as costly as the components its areas' box meets, whatever its
    // clip: columns further apart, or a row of them wider than a few meters, walk on their own.
    static std::vector<juce::RectangleList<int>> Walks(const juce::RectangleList<int>& areas)
    {
        std::vector<juce::RectangleList<int>> walks;
        for (const juce::Rectangle<int>& area : areas)
        {
            const auto column = std::find_if(walks.begin(), walks.end(), [&](const juce::RectangleList<int>& c) {
                const juce::Rectangle<int> first = c.getRectangle(0);
                return first.getX() == area.getX() && first.getWidth() == area.getWidth();
            });
            if (column == walks.end())
                walks.emplace_back(area);
            else
                column->addWithoutMerging(area);
        }
        std::sort(walks.begin(), walks.end(), [](const juce::RectangleList<int>& a, const juce::RectangleList<int>& b) {
            return a.getRectangle(0).getX() < b.getRectangle(0).getX();
        });
        std::vector<juce::RectangleList<int>> joined;
        for (juce::RectangleList<int>& walk : walks)
        {
            const juce::Rectangle<int> box = walk.getBounds();
            const auto near = std::find_if(joined.begin(), joined.end(), [&](const juce::RectangleList<int>& j) {
                const juce::Rectangle<int> both = j.getBounds().getUnion(box);
                const int gap = std::max(box.getX() - j.getBounds().getRight(), j.getBounds().getX() - box.getRight());
                return gap <= kJoinedGap && both.getWidth() <= kJoinedWidth;
            });
            if (near == joined.end())
                joined.push_back(std::move(walk));
            else
                for (const juce::Rectangle<int>& area : walk)
                    near->addWithoutMerging(area);
        }
        return joined;
    }

    static constexpr int kMostAreas = 48;
    // Pixels between two columns walked as one, and the widest row of columns a walk takes.
    static constexpr int kJoinedGap = 12;
    static constexpr int kJoinedWidth = 64;

    ViewComp& m_owner;
    // Asked since the last paint, in the view's coordinates; the RectangleList keeps them apart,
    // so no pixel is painted twice.
    juce::RectangleList<int> m_areas;
    bool m_all = true;
};

ViewComp::ViewComp(const std::string& name)
    : OpenGLRenderedSmartComponent(name)
{
    setCachedComponentImage(new RegionPainter(*this));
    RegisterSignal("GuiWillRebuild", &guiWillRebuild);
    RegisterSlot<void(int)>("SetOpenGLRendering", [this](int value) { m_renderingEnabled = value == 0; });
    m_renderContext = std::make_unique<OpenGLRenderContext>();
    m_renderContext->root = this;
    m_renderContext->requestFrame = [this] { RequestFullFrame(); };
    m_renderContext->requestFrameFor = [this](juce::Rectangle<int> area) { RequestFrameFor(area); };
    SetRenderContext(m_renderContext.get());
    SetBackgroundColour(juce::Colour(0xEE2A2A2Au));
    setOpaque(true);
}

ViewComp::~ViewComp()
{
    m_contextCheck.stopTimer();
    ReleaseContext();
    // The children go while the render context they point to still exists.
    DeleteAllSmartChildren();
    SetRenderContext(nullptr);
}

void ViewComp::SetHostView(BaseView* view)
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_hostView = view;
    if (view == nullptr)
        return;
    setVisible(true);
    view->addAndMakeVisible(this);
    setVisible(true);
    setBounds(0, 0, getWidth(), getHeight());
    UIBuilder* builder = view->GetBuilder();
    if (builder == nullptr || builder->GetLastError().empty())
    {
        view->SetGuiLoaded(true);
        return;
    }
    if (auto* popup = dynamic_cast<IGuiErrorPopup*>(GetChild("MessagePopup", true)))
    {
        m_errorPopup = popup;
        popup->SetTitle("Error on GUI loading");
        popup->SetMessage(builder->GetLastError());
        popup->SetButton(0, "Ok", [popup] { popup->ClosePopup(); });
        popup->SetButton(1, "Reinstall", [popup] {
            OpenProductPage();
            popup->ClosePopup();
        });
        popup->ShowButton(0, true);
        popup->ShowButton(1, true);
        popup->ShowPopup();
        view->SetGuiLoaded(true);
        return;
    }
    ShowLoadingErrorAlert();
    view->SetGuiLoaded(false);
}

void ViewComp::ShowLoadingErrorAlert()
{
    const std::string title = "Error while loading the plugin interface";
    const std::string message = "Something went wrong, we strongly recommend you to reinstall the product.";
    const auto done = [](bool reinstall) {
        if (reinstall)
            OpenProductPage();
    };
    AlertPresenter presenter;
    {
        std::lock_guard<std::mutex> guard(SettingsMutex());
        presenter = Presenter();
    }
    if (presenter)
    {
        presenter(title, message, done);
        return;
    }
    juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::WarningIcon, title, message, "Reinstall", "Cancel",
                                       nullptr,
                                       juce::ModalCallbackFunction::create([done](int result) { done(result == 1); }));
}

void ViewComp::SetAlertPresenter(AlertPresenter presenter)
{
    std::lock_guard<std::mutex> guard(SettingsMutex());
    Presenter() = std::move(presenter);
}

void ViewComp::SetProductPageBaseAddress(const std::string& address)
{
    std::lock_guard<std::mutex> guard(SettingsMutex());
    ProductPageBase() = address;
}

void ViewComp::SetFrameworkProductName(const std::string& name)
{
    std::lock_guard<std::mutex> guard(SettingsMutex());
    FrameworkProductName() = name;
}

std::string ViewComp::GetProductPageAddress()
{
    std::lock_guard<std::mutex> guard(SettingsMutex());
    if (ProductPageBase().empty())
        return {};
    return ProductPageBase() + FrameworkProductName() + "/resources";
}

void ViewComp::OpenProductPage()
{
    const std::string address = GetProductPageAddress();
    if (address.empty())
    {
        CLog::Log("gui", CLog::Info, "No product page address is set: nothing to open");
        return;
    }
    std::string error;
    if (!Platform::StartDetachedProcess("/usr/bin/xdg-open", {"xdg-open", address}, &error))
        CLog::Log("gui", CLog::Warning, "Cannot open the product page: ", error);
}

// ---- OpenGL context ------------------------------------------------------------------------

void ViewComp::CreateContext()
{
    ReleaseContext();
    // The driver comes up on the window's connection: a server gone meanwhile (the first frame
    // shown, then the session ended) must end the program as a lost display does.
    SyncWithTheDisplay();
    m_detaching = false;
    m_versionReported = false;
    m_context = std::make_unique<juce::OpenGLContext>();
    if (m_contextHook)
        m_contextHook(*m_context);
    m_context->setContinuousRepainting(false);
    // The tree draws itself in the pass; JUCE's own layer over it would be one more picture of
    // the whole window each frame, with nothing in it unless the host view shows its error panel.
    m_context->setComponentPaintingEnabled(!m_hostView->IsGuiLoaded());
    m_context->setImageCacheSize(67108864);
    m_context->setRenderer(this);
    const GlxFrameBufferWish wish;
    juce::OpenGLPixelFormat format(wish.colourBits, wish.alphaBits, wish.depthBits, wish.stencilBits);
    format.multisamplingLevel = m_multisampling ? 4 : 0;
    m_context->setPixelFormat(format);
    m_context->setMultisamplingEnabled(m_multisampling);
    m_watchdog = std::make_unique<LockWatchdog>(m_renderLock);
    m_self = this;
    // Painted before JUCE installs the context's cached image on the host, which paints nothing.
    m_softwarePicture = PaintSoftwarePicture();
    m_context->attachTo(*m_hostView);
    if (auto* popup = dynamic_cast<SmartComponent*>(m_errorPopup))
        popup->UpdateChildrenLayout();
}

void ViewComp::AttachToParentGLContext()
{
    JUCE_ASSERT_MESSAGE_THREAD
    // A tree rebuilt before the first frame gets the context that frame brings.
    if (m_attachAfterFrame)
        return;
    // A preload still loading holds it back (an attach of a rebuilt tree comes meanwhile); one
    // that told its end did so as its last step: its thread is ending, if not gone.
    if (m_firstFrameLoadsEnded && (m_driverLoad == nullptr || m_driverLoadEnded))
    {
        if (m_driverLoad != nullptr)
            m_driverLoad->Answered();
        std::exchange(m_firstFrameLoadsEnded, {})();
    }
    if (m_hostView == nullptr)
        return;
    // JUCE makes the context without asking the display, and its render thread crashes where
    // the server has no GLX or no frame buffer for it: such a window is painted in software.
    std::string noContext;
    WithTheDisplay([&noContext](void* display) { noContext = WhyNoGlxContext(display, GlxFrameBufferWish{}); });
    if (!noContext.empty())
    {
        ReleaseContext();
        if (!std::exchange(m_noGlxReported, true))
            CLog::Log("init", CLog::Notice, "Renderer: software (", noContext + ")");
        return;
    }
    // The preload's own context has asked the driver already: the answer a first context would
    // report, without a render thread to learn it.
    if (!m_foundVersion.has_value() && m_driverLoad != nullptr && !m_driverLoad->Version().empty())
        HandleOpenGLVersion(m_driverLoad->Version().c_str(), m_driverLoad->Renderer());
    // The driver found before paints this tree in software too: no context comes up again (a
    // render thread, tens of milliseconds) only to be dropped.
    if (m_foundVersion.has_value() && !SoftwareVerdict(*m_foundVersion, m_foundRenderer).empty())
    {
        ReleaseContext();
        return;
    }
    CreateContext();
    m_renderContext->openGLContext = m_context.get();
    m_renderContext->root = this;
    // The context comes up on its own thread, which reports the version it found; without a
    // report the context could not be made and the tree stays painted in software.
    m_contextCheck.onTimeout = [this, context = m_context.get()] {
        if (m_context.get() != context || m_versionReported)
            return;
        HandleOpenGLVersion(nullptr);
    };
    m_contextCheck.startTimer(m_contextCheckDelayMs);
}

void ViewComp::ReleaseDriverLoad()
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_driverLoadHeld = false;
    if (m_heldDriverLoad && m_driverLoad == nullptr)
        m_driverLoad = std::make_unique<Platform::OpenGLDriverPreload>(std::exchange(m_heldDriverLoad, {}));
}

void ViewComp::WhenFirstFrameShown(std::function<void()> shown)
{
    if (shown == nullptr)
        return;
    if (m_firstFrameTold)
        juce::MessageManager::callAsync(std::move(shown));
    else if (m_firstFrameShown == nullptr)
        m_firstFrameShown = std::move(shown);
    else
        m_firstFrameShown = [before = std::move(m_firstFrameShown), after = std::move(shown)] {
            before();
            after();
        };
}

void ViewComp::TellFirstFrameShown()
{
    m_firstFrameTold = true;
    // Posted: it may start threads or work that does not belong inside a paint.
    if (auto shown = std::exchange(m_firstFrameShown, {}))
        juce::MessageManager::callAsync(std::move(shown));
}

void ViewComp::AttachToParentGLContextAfterFirstFrame()
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_attachAfterFrame = true;
    m_firstFrameWait.onTimeout = [this] {
        if (!std::exchange(m_attachAfterFrame, false))
            return;
        TellFirstFrameShown();
        AttachToParentGLContext();
    };
    m_firstFrameWait.startTimer(1000);
    repaint();
}

void ViewComp::HandleOpenGLVersion(const char* version, const std::string& renderer)
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_versionReported = true;
    if (version == nullptr || version[0] == '\0')
    {
        CLog::Log("gui", CLog::Warning, "glGetString returned nullptr");
        ReleaseContext();
        CLog::Log("init", CLog::Notice, "Renderer: software (no usable OpenGL context)");
        return;
    }
    if (m_hostView != nullptr)
        m_hostView->SetOpenGLVersion(version);
    if (m_context != nullptr)
        m_context->setContinuousRepainting(m_openGLBackground != nullptr);
    // The driver stays for the process: a tree built later asks it no more.
    m_foundVersion = version;
    m_foundRenderer = renderer;
    if (const std::string software = SoftwareVerdict(version, renderer); !software.empty())
    {
        ReleaseContext();
        CLog::Log("init", CLog::Notice, "Renderer: software (", software + ")");
    }
    else if (m_context != nullptr)
        CLog::Log("init", CLog::Notice, "Renderer: OpenGL ", std::string(version) + " (" + renderer + ")");
    TLOG("gui", CLog::Notice, "Found OpenGl version : " << (version[0] - '0'));
    TLOG("timing", CLog::Notice,
         "[Images] Total Loading time : " << TarvelImageManager::GetInstance()->GetLoadTimeMicroseconds() / 1000
                                          << " ms.");
}

std::string ViewComp::SoftwareVerdict(const std::string& version, const std::string& renderer) const
{
    if (version.empty() || version[0] <= '1')
        return "OpenGL below 2: " + version;
    // OpenGL drawn by the processor costs several times what JUCE's own painting of the changed
    // areas does: without an animated background such a machine paints in software too.
    const char* choice = std::getenv("QC_RENDERER");
    const bool rasterizerKept = choice != nullptr && std::string(choice) == "opengl";
    if (IsSoftwareRasterizer(renderer) && m_openGLBackground == nullptr && !rasterizerKept)
        return "OpenGL " + version + " is the software rasterizer " + renderer;
    return {};
}

void ViewComp::ReleaseContext()
{
    if (m_context == nullptr)
    {
        m_watchdog.reset();
        return;
    }
    // A frame waiting for the message thread must give up before JUCE waits for the frame.
    m_detaching = true;
    m_renderLock.abort();
    m_context->detach();
    m_context.reset();
    m_watchdog.reset();
    m_renderContext->openGLContext = nullptr;
    m_frameRendered = false;
    // Its GL objects went with the context.
    m_softwarePicture = {};
    m_pictureTexture = 0;
    m_pictureFrameBuffer = 0;
}

juce::Image ViewComp::PaintSoftwarePicture()
{
    const juce::Displays::Display* display =
        juce::Desktop::getInstance().getDisplays().getDisplayForRect(getScreenBounds());
    const float scale = display != nullptr && display->scale > 0.0 ? static_cast<float>(display->scale) : 1.0f;
    const int width = juce::roundToInt(static_cast<float>(getWidth()) * scale);
    const int height = juce::roundToInt(static_cast<float>(getHeight()) * scale);
    if (width <= 0 || height <= 0)
        return {};
    juce::Image picture(juce::Image::ARGB, width, height, true);
    juce::Graphics g(picture);
    g.addTransform(juce::AffineTransform::scale(scale));
    paintEntireComponent(g, true);
    return picture;
}

void ViewComp::ShowSoftwarePicture(const char* why)
{
    if (m_frameRendered || !m_softwarePicture.isValid() || glBlitFramebuffer == nullptr || glGenFramebuffers == nullptr)
        return;
    const GLuint target = m_context != nullptr ? m_context->getFrameBufferID() : 0;
    const int width = m_softwarePicture.getWidth();
    const int height = m_softwarePicture.getHeight();
    if (m_pictureFrameBuffer == 0)
    {
        const juce::Image::BitmapData pixels(m_softwarePicture, juce::Image::BitmapData::readOnly);
        glGenTextures(1, &m_pictureTexture);
        glBindTexture(GL_TEXTURE_2D, m_pictureTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, pixels.lineStride / pixels.pixelStride);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &m_pictureFrameBuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_pictureFrameBuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_pictureTexture, 0);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        if (!complete)
        {
            ReleaseSoftwarePicture();
            return;
        }
    }
    // Over the whole viewport JUCE set for the window; the picture's first row is the window's
    // top, the frame buffer's first row its bottom.
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_pictureFrameBuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    glBlitFramebuffer(0, 0, width, height, viewport[0], viewport[1] + viewport[3], viewport[0] + viewport[2],
                      viewport[1], GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    TLOG("render", CLog::Debug, "Frame not drawn (" << why << "): the picture painted in software shown");
}

void ViewComp::ReleaseSoftwarePicture()
{
    if (m_pictureFrameBuffer != 0)
        glDeleteFramebuffers(1, &m_pictureFrameBuffer);
    if (m_pictureTexture != 0)
        glDeleteTextures(1, &m_pictureTexture);
    m_pictureFrameBuffer = 0;
    m_pictureTexture = 0;
    m_softwarePicture = {};
}

void ViewComp::RequestFullFrame()
{
    {
        std::lock_guard<std::mutex> guard(m_damageMutex);
        m_fullFramePending = true;
    }
    RequestFrame();
}

void ViewComp::RequestFrameFor(juce::Rectangle<int> area)
{
    {
        std::lock_guard<std::mutex> guard(m_damageMutex);
        m_pendingDamage.add(area);
    }
    RequestFrame();
}

juce::RectangleList<int> ViewComp::GetLastFrameRegion() const
{
    std::lock_guard<std::mutex> guard(m_damageMutex);
    return m_lastFrameRegion;
}

const char* ViewComp::ChooseFrameRegion(juce::RectangleList<int>& region)
{
    const juce::Rectangle<int> bounds = getLocalBounds();
    juce::RectangleList<int> damage;
    bool asked = false;
    {
        std::lock_guard<std::mutex> guard(m_damageMutex);
        damage.swapWith(m_pendingDamage);
        asked = std::exchange(m_fullFramePending, false);
    }
    // What the tree repainted in software since the last frame goes into the texture now.
    if (CachedTexture* texture = GetCachedTexture())
        damage.add(texture->GetInvalidRegion());
    damage.clipTo(bounds);

    // A whole frame for anything this bookkeeping cannot follow: a request that names no area,
    // a new size or scale, an animated background, the repaint highlight. Components that draw
    // with OpenGL say what changed through repaint or TriggerGLRepaint, and draw inside their
    // bounds.
    // The window's own size too: a window manager may resize it after the interface changed
    // its size, and a resized drawable's back buffer starts anew.
    const std::array<int, 6> target{m_frameDrawable[0],
                                    m_frameDrawable[1],
                                    m_frameViewport[2],
                                    m_frameViewport[3],
                                    static_cast<int>(static_cast<float>(getWidth()) * m_renderContext->pixelScale),
                                    static_cast<int>(static_cast<float>(getHeight()) * m_renderContext->pixelScale)};
    if (target != m_lastFrameTarget)
        TLOG("render", CLog::Debug,
             "Frame target: window " << target[0] << "x" << target[1] << ", viewport " << target[2] << "x" << target[3]
                                     << ", interface " << target[4] << "x" << target[5]);
    // The driver may give a resized drawable its buffers of the new size only at the frame
    // after the first that saw the size (Mesa's software rasterizer does, when the window was
    // resized between its look at the drawable and the view's): the buffer that frame leaves
    // holds nothing, whatever age it is said or taken to have.
    const bool newSize = target != m_lastFrameTarget;
    const bool afterNewSize = std::exchange(m_lastFrameNewSize, newSize);
    const char* whole = nullptr;
    if (asked)
        whole = "asked for";
    else if (newSize)
        whole = "new size";
    else if (afterNewSize)
        whole = "the frame after a new size";
    else if (m_openGLBackground != nullptr)
        whole = "animated background";
    else if (m_highlightRepaints)
        whole = "repaint highlight";
    m_lastFrameTarget = target;

    // The back buffer lacks the changes of every frame drawn since the one it holds.
    const int age = whole != nullptr ? 0 : m_frameBackBufferAge;
    if (whole == nullptr && (age <= 0 || static_cast<size_t>(age - 1) > m_damageHistory.size()))
        whole = "back buffer of unknown content";
    if (whole == nullptr)
    {
        region = damage;
        for (size_t i = 0; i + 1 < static_cast<size_t>(age); ++i)
        {
            if (m_damageHistory[i].first)
                whole = "back buffer older than the last whole frame";
            region.add(m_damageHistory[i].second);
        }
        region.consolidate();
        if (region.getNumRectangles() > kMaxDamageRectangles)
            region = juce::RectangleList<int>(region.getBounds());
        // Most of the window: drawing all of it costs as much.
        int64_t area = 0;
        for (const juce::Rectangle<int>& r : region)
            area += static_cast<int64_t>(r.getWidth()) * r.getHeight();
        if (whole == nullptr && area * 2 > static_cast<int64_t>(bounds.getWidth()) * bounds.getHeight())
            whole = "most of it changed";
    }
    m_damageHistory.emplace_front(whole != nullptr, damage);
    while (m_damageHistory.size() > kDamageHistory)
        m_damageHistory.pop_back();
    if (whole != nullptr)
        region = juce::RectangleList<int>(bounds);
    {
        std::lock_guard<std::mutex> guard(m_damageMutex);
        m_lastFrameRegion = region;
    }
    return whole;
}

void ViewComp::SetOpenGLBackground(IOpenGLBackground* background)
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_openGLBackground = background;
    RequestFullFrame();
    if (m_context != nullptr && m_versionReported)
        m_context->setContinuousRepainting(background != nullptr);
}

void ViewComp::newOpenGLContextCreated()
{
    const auto* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const bool found = text != nullptr;
    std::string version = found ? std::string(text) : std::string();
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string rendererName = renderer != nullptr ? renderer : "";
    m_contextCreatedPending = true;
    juce::MessageManager::callAsync(
        [safe = m_self, context = m_context.get(), found, version = std::move(version), rendererName] {
            if (safe != nullptr && safe->m_context.get() == context)
                safe->HandleOpenGLVersion(found ? version.c_str() : nullptr, rendererName);
        });
}

void ViewComp::renderOpenGL()
{
    if (m_detaching)
        return;
    if (!m_renderingEnabled)
    {
        ShowSoftwarePicture("rendering off");
        return;
    }
    // The viewport JUCE set for the window as it knows it, the window's own size and its back
    // buffer's age: asked before the message thread is held (they may ask the X server).
    glGetIntegerv(GL_VIEWPORT, m_frameViewport.data());
    QueryDrawableSize(m_frameDrawable[0], m_frameDrawable[1]);
    m_frameBackBufferAge = QueryBackBufferAge();
    // At most maxFrameRate frames a second: the context itself has no limit.
    if (m_maxFrameRate > 0 && m_lastFrameStart != 0)
    {
        const int64_t earliest = m_lastFrameStart + 1000000000LL / m_maxFrameRate;
        const int64_t wait = earliest - SteadyNanoseconds();
        if (wait > 0)
            std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
    }
    m_lastFrameStart = SteadyNanoseconds();
    if (m_watchdog != nullptr)
        m_watchdog->WaitStarts();
    const juce::MessageManager::Lock::ScopedTryLockType lock(m_renderLock);
    if (m_watchdog != nullptr)
        m_watchdog->WaitEnds();
    if (m_detaching)
        return;
    // Frames are drawn only when asked for: one skipped because the message thread was busy
    // (building the interface, say) is asked for again, or what changed meanwhile would not
    // show until the next change.
    if (!lock.isLocked() || (m_hostView != nullptr && !m_hostView->CanRenderFrame()))
    {
        ShowSoftwarePicture(lock.isLocked() ? "the host is not ready" : "the message thread is busy");
        m_frameRequest.triggerAsyncUpdate();
        return;
    }
    if (!isVisible() || isInCachedImageTree())
    {
        ShowSoftwarePicture("the view is not shown");
        return;
    }
    if (m_contextCreatedPending.exchange(false))
        OpenGLContextCreated();

    const int64_t now = SteadyNanoseconds();
    if (m_lastFrameTime != 0)
        m_animationTime += static_cast<float>(static_cast<double>(now - m_lastFrameTime) / 1000.0 * 1.0e-6);
    m_lastFrameTime = now;
    OpenGLRenderContext& rc = *m_renderContext;
    rc.animationTime = m_animationTime;
    rc.UpdateScales(m_context != nullptr ? static_cast<float>(m_context->getRenderingScale()) : 1.0f,
                    LargestDisplayScale());
    rc.BeginFrame();

    // Only what changed is drawn when the back buffer still holds the rest: each changed area
    // is cleared and the tree drawn again inside it (the texture is brought up to date once).
    juce::RectangleList<int> region;
    const char* whole = ChooseFrameRegion(region);
    const bool partial = whole == nullptr;
    if (!partial)
        RenderTree();
    else
    {
        const int height = getHeight();
        for (const juce::Rectangle<int>& area : region)
        {
            rc.damageScissor = juce::Rectangle<float>(static_cast<float>(area.getX()) * rc.pixelScale,
                                                      static_cast<float>(height - area.getBottom()) * rc.pixelScale,
                                                      static_cast<float>(area.getWidth()) * rc.pixelScale,
                                                      static_cast<float>(area.getHeight()) * rc.pixelScale)
                                   .getSmallestIntegerContainer();
            rc.hasDamageScissor = true;
            RenderTree();
        }
        rc.hasDamageScissor = false;
    }
    rc.CountDownCacheLifetimes();
    if (!m_frameRendered)
        ReleaseSoftwarePicture();
    m_frameRendered = true;
    const uint64_t frame = ++m_frameCount;
    TLOG("render", CLog::Debug,
         "Frame " << frame << " rendered with OpenGL, "
                  << (partial ? "part " + region.getBounds().toString().toStdString()
                              : "whole (" + std::string(whole) + ")"));
}

void ViewComp::RenderTree()
{
    OpenGLRenderContext& rc = *m_renderContext;
    rc.PushClip({0, 0, getWidth(), getHeight()});
    rc.ApplyClip();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (m_openGLBackground != nullptr)
        m_openGLBackground->RenderOpenGLBackground(m_animationTime);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ONE);
    RenderOpenGL({0, 0});
    rc.ApplyClip();
    rc.PopClip();
    glDisable(GL_SCISSOR_TEST);
}

void ViewComp::OpenGLContextCreated()
{
    OpenGLRenderedSmartComponent::OpenGLContextCreated();
    // Repaints end here and ask for a frame; the host's own layer drops what it painted of
    // this component in software before the texture existed.
    if (CachedTexture* texture = GetCachedTexture())
        texture->StopRepaintsHere([this] { m_frameRequest.triggerAsyncUpdate(); });
    RequestFullFrame();
    if (m_hostView != nullptr)
        m_hostView->repaint();
}

void ViewComp::OpenGLContextClosing()
{
    OpenGLRenderedSmartComponent::OpenGLContextClosing();
    // Painted in software again: by areas.
    if (getCachedComponentImage() == nullptr)
        setCachedComponentImage(new RegionPainter(*this));
}

void ViewComp::BeginRegionFrame(const juce::RectangleList<int>& areas)
{
    m_regionFrame = true;
    m_regionFrameCounted = false;
    m_regionFrameAreas = areas.getNumRectangles();
    m_regionFrameBounds = areas.getBounds();
}

void ViewComp::EndRegionFrame()
{
    m_regionFrame = false;
}

void ViewComp::openGLContextClosing()
{
    // JUCE closes the context on the message thread, which waits for it meanwhile.
    OpenGLContextClosing();
    m_renderContext->FreeTextureCache();
    m_renderContext->programs.clear();
    m_renderContext->currentProgram.clear();
    ReleaseSoftwarePicture();
    m_frameRendered = false;
}

// ---- Layout ----------------------------------------------------------------------------------

void ViewComp::SetChangingResolution(bool changing)
{
    m_inSetSize = changing;
    if (!changing)
        UpdateRendererBounds();
}

void ViewComp::SetSize(int width, int height)
{
    m_requestedHeight = height;
    if (m_inSetSize)
    {
        setBounds(getX(), getY(), width, height);
        return;
    }
    m_inSetSize = true;
    setBounds(getX(), getY(), width, height);
    UpdateRendererBounds();
    m_inSetSize = false;
    m_lastFrameTime = SteadyNanoseconds();
    m_animationTime = 0.0f;
}

void ViewComp::UpdateChildrenLayout()
{
    OpenGLRenderedSmartComponent::UpdateChildrenLayout();
    if (m_initialWidth == 0.0f)
        m_initialWidth = static_cast<float>(getWidth());
    if (OpenGLRenderContext* context = GetRenderContext())
        context->BeginFrame();
    if (!m_inSetSize)
        UpdateRendererBounds();
}

void ViewComp::UpdateScaleFactor()
{
    SmartComponent::UpdateScaleFactor();
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    const juce::Displays::Display* display =
        juce::Desktop::getInstance().getDisplays().getDisplayForPoint(getScreenBounds().getCentre());
    if (display != nullptr && display->scale > 0.0)
        m_renderContext->UpdateScales(m_renderContext->pixelScale, static_cast<float>(display->scale));
}

void ViewComp::UpdateRendererBounds()
{
    if (m_hostView != nullptr)
        m_hostView->setBounds(m_hostView->getX(), m_hostView->getY(), getWidth(), getHeight());
}

int ViewComp::GetSpaceBelowOnScreen() const
{
    const juce::Displays::Display* display =
        juce::Desktop::getInstance().getDisplays().getDisplayForPoint(getScreenPosition());
    if (display == nullptr)
        return std::numeric_limits<int>::max();
    int space = display->userArea.getBottom() - getY();
    if (getParentComponent() != nullptr)
        if (const juce::ComponentPeer* peer = getPeer())
        {
            // The window manager's frame stands for the padded border and caption metrics.
            if (const auto frame = peer->getFrameSizeIfPresent())
                space -= frame->getTop() + frame->getBottom();
        }
    return space;
}

void ViewComp::PaintOver(juce::Graphics& g)
{
    OpenGLRenderedSmartComponent::PaintOver(g);
    // Without OpenGL every paint of the window is a frame; with it, this paint fills the texture
    // (or comes before the first frame).
    // A window's paint by areas is one frame, counted and logged at its first area.
    if (m_context == nullptr && !(m_regionFrame && std::exchange(m_regionFrameCounted, true)))
    {
        const uint64_t frame = ++m_frameCount;
        if (m_regionFrame)
            TLOG("render", CLog::Debug,
                 "Frame " << frame << " painted in software, part " << m_regionFrameBounds.toString().toStdString()
                          << " in " << m_regionFrameAreas << " areas");
        else
            TLOG("render", CLog::Debug,
                 "Frame " << frame << " painted in software, part " << g.getClipBounds().toString().toStdString());
        // A frame painted before the server shows the window is lost; the one after it counts.
        if (m_attachAfterFrame && getPeer() != nullptr && WindowIsViewable(*getPeer()))
        {
            m_attachAfterFrame = false;
            m_firstFrameWait.stopTimer();
            TellFirstFrameShown();
            auto attach = [self = juce::Component::SafePointer<ViewComp>(this)] {
                juce::MessageManager::callAsync([self] {
                    if (self == nullptr)
                        return;
                    self->m_driverLoadEnded = true;
                    self->AttachToParentGLContext();
                });
            };
            if (m_driverLoad != nullptr)
                attach();
            else if (m_driverLoadHeld)
                m_heldDriverLoad = std::move(attach);
            else
                m_driverLoad = std::make_unique<Platform::OpenGLDriverPreload>(std::move(attach));
        }
    }
    if (!m_highlightRepaints)
        return;
    g.setColour(juce::Colour::fromHSV(m_random.nextFloat(), 0.7f, 0.7f, 64.0f / 255.0f));
    g.fillRect(g.getClipBounds());
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
