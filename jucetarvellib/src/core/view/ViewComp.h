#pragma once

// The root component of an interface built from a description: the builder creates the tree
// inside it. It sits in the top-level view that hosts it (a BaseView), renders the tree through
// one OpenGL context attached to that view when the machine has OpenGL 2 or later, offers
// drag-and-drop to its descendants, and shows the host builder's loading error.
//
// Rendering on stock JUCE: JUCE paints the host view's components into its own layer after
// renderOpenGL, so the view component's own software painting (its tree, minus the
// OpenGL-rendered components) goes into its texture like any OpenGL-rendered component, and
// the OpenGL walk then draws the tree's OpenGL content over it.
//
// Thread: the message thread, except the OpenGLRenderer hooks, which run on the context's
// thread. Those touch components only while they hold the message-manager lock (tried, not
// waited for when the message thread is detaching the context); a frame that cannot take it
// is skipped.

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <mutex>
#include <string>
#include <utility>

#include <boost/signals2/signal.hpp>
#include <juce_opengl/juce_opengl.h>

#include "core/graphics/gl/OpenGLRenderContext.h"
#include "core/component/IResizableView.h"
#include "core/component/OpenGLRenderedSmartComponent.h"

namespace Tarvel::Platform
{
class OpenGLDriverPreload;
}

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

class BaseView;
class IOpenGLBackground;
class IGuiErrorPopup;

class ViewComp : public OpenGLRenderedSmartComponent,
                 public juce::DragAndDropContainer,
                 public juce::OpenGLRenderer,
                 public IResizableView
{
public:
    explicit ViewComp(const std::string& name);
    ~ViewComp() override;

    // Joins the host view (as its topmost child) and shows its builder's loading error, in the
    // interface's "MessagePopup" when there is one, else in an alert box and the view's panel.
    void SetHostView(BaseView* view);
    BaseView* GetHostView() const { return m_hostView; }

    // Creates the OpenGL context on the host view; OpenGL stays off without OpenGL 2.
    void AttachToParentGLContext() override;
    // The same once the window has shown a frame painted in software: a context's driver takes
    // tens of milliseconds to come up (and to be found a software rasterizer), which the first
    // sight of the window then does not wait for.
    void AttachToParentGLContextAfterFirstFrame();
    // done runs once, on the message thread, when the wait for the first frame is over and no
    // driver load of the view runs off the message thread any more (the preload's thread has
    // ended): the program's other start threads can come then without a thread more beside it.
    void WhenFirstFrameLoadsEnd(std::function<void()> done) { m_firstFrameLoadsEnded = std::move(done); }
    // shown runs once, on the message thread, after the window has shown its first frame (or the
    // wait for that frame gave up): start work that need not come before the window does. Each
    // call adds its work after the earlier calls'; once the frame is out, it is posted at once.
    void WhenFirstFrameShown(std::function<void()> shown);
    // The driver's preload after the first frame waits until ReleaseDriverLoad: a start thread of
    // the program is still running, and the preload's would be a thread beside it. Message thread.
    void HoldDriverLoad() { m_driverLoadHeld = true; }
    void ReleaseDriverLoad();
    void UpdateChildrenLayout() override;
    void UpdateScaleFactor() override;
    void SetSize(int width, int height) override;
    int GetSpaceBelowOnScreen() const override;
    void PaintOver(juce::Graphics& g) override;
    // Gives the host view this component's size.
    virtual void UpdateRendererBounds();

    void OpenGLContextCreated() override;
    void OpenGLContextClosing() override;

    // juce::OpenGLRenderer
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    // The version text the context reported (message thread): stored in the host view; OpenGL
    // stays on only for major version 2 or later. Null: no version, OpenGL off. On a software
    // rasterizer (renderer) OpenGL stays on only for an OpenGL background, or when the
    // environment variable QC_RENDERER is "opengl".
    void HandleOpenGLVersion(const char* version, const std::string& renderer = {});
    // Detaches and deletes the context.
    void ReleaseContext();
    // Lets a render frame that waits for the message thread give up (it skips the frame): the
    // host calls it before anything that may make JUCE detach the context.
    void AbortRenderLockWait() { m_renderLock.abort(); }

    void SetOpenGLBackground(IOpenGLBackground* background);
    IOpenGLBackground* GetOpenGLBackground() const { return m_openGLBackground; }
    bool IsRenderingEnabled() const { return m_renderingEnabled.load(); }
    void SetHighlightRepaints(bool on)
    {
        m_highlightRepaints = on;
        RequestFullFrame();
    }
    bool IsHighlightingRepaints() const { return m_highlightRepaints; }
    void SetMultisampling(bool on) { m_multisampling = on; }
    void SetMaxFrameRate(int framesPerSecond) { m_maxFrameRate = framesPerSecond; }
    // Called with every new context before it is attached.
    void SetContextHook(std::function<void(juce::OpenGLContext&)> hook) { m_contextHook = std::move(hook); }
    juce::OpenGLContext* GetContext() const { return m_context.get(); }
    bool HasRenderedFrame() const { return m_frameRendered.load(); }
    // Frames rendered since construction: OpenGL frames, or software paints while the tree is
    // painted in software. Each is also logged at debug level in the category "render".
    uint64_t GetFrameCount() const { return m_frameCount.load(); }
    // Asks for an OpenGL frame. Requests made while the message thread handles one message
    // (every meter moving on one tick, several repaints) are answered by one frame.
    void RequestFrame() { m_frameRequest.triggerAsyncUpdate(); }
    // Asks for a frame that redraws the whole window, or one that redraws at least area (in this
    // component's coordinates). Any thread.
    void RequestFullFrame();
    void RequestFrameFor(juce::Rectangle<int> area);
    // The part of the window the last OpenGL frame drew, in this component's coordinates: all
    // of it, or the areas that changed since the frame the back buffer held.
    juce::RectangleList<int> GetLastFrameRegion() const;
    float GetAnimationTime() const { return m_animationTime; }
    OpenGLRenderContext& GetViewRenderContext() { return *m_renderContext; }
    IGuiErrorPopup* GetErrorPopup() const { return m_errorPopup; }
    // The builder marks the view while it changes the resolution: the size changes made
    // meanwhile only set the bounds, and the host view follows once the mark is cleared.
    void SetChangingResolution(bool changing);
    bool IsInSetSize() const { return m_inSetSize; }
    int GetRequestedHeight() const override { return m_requestedHeight; }
    float GetInitialWidth() const { return m_initialWidth; }

    // The product page the loading error offers: base address (a setting, empty by default:
    // nothing is opened), the product name, then "/resources".
    static void SetProductPageBaseAddress(const std::string& address);
    static void SetFrameworkProductName(const std::string& name);
    static std::string GetProductPageAddress();
    // Opens the product page in the default browser (no-op without a base address).
    static void OpenProductPage();
    // Shows the loading-error alert; the callback receives true for "Reinstall". Tests replace it.
    using AlertPresenter = std::function<void(const std::string& title, const std::string& message,
                                              std::function<void(bool reinstall)> done)>;
    static void SetAlertPresenter(AlertPresenter presenter);
    void SetContextCheckDelay(int milliseconds) { m_contextCheckDelayMs = milliseconds; }

    // Emitted by the builder before a deferred rebuild.
    boost::signals2::signal<void()> guiWillRebuild;

private:
    class RegionPainter;

    // A software paint of the window by areas (RegionPainter): one frame for all of them.
    void BeginRegionFrame(const juce::RectangleList<int>& areas);
    void EndRegionFrame();

    void CreateContext();
    // Posts WhenFirstFrameShown's work, once.
    void TellFirstFrameShown();
    // The part of the window this frame must draw (render thread, message-manager lock held):
    // null, or why it draws all of it. What changed accumulates between frames; the back
    // buffer's age says how many frames' changes it lacks.
    const char* ChooseFrameRegion(juce::RectangleList<int>& region);
    void RenderTree();
    void ShowLoadingErrorAlert();
    // JUCE swaps the buffers after every frame, drawn or not, and the first frames' back buffer
    // holds nothing (black): until the context has drawn a frame, one that cannot draw the tree
    // (the message thread busy) copies this picture of it into the back buffer instead, so that
    // the window keeps showing what it showed in software. Painted on the message thread as the
    // context is made, used and released on the render thread (the context current).
    juce::Image PaintSoftwarePicture();
    void ShowSoftwarePicture(const char* why);
    void ReleaseSoftwarePicture();

    std::string m_unusedText;
    std::unique_ptr<juce::OpenGLContext> m_context;
    std::atomic<bool> m_renderingEnabled{true};
    bool m_multisampling = false;
    int m_maxFrameRate = 50;
    std::atomic<bool> m_frameRendered{false};
    std::atomic<uint64_t> m_frameCount{0};
    // The software paint by areas under way (message thread).
    bool m_regionFrame = false;
    bool m_regionFrameCounted = false;
    int m_regionFrameAreas = 0;
    juce::Rectangle<int> m_regionFrameBounds;
    // Posts the frame request once the message in hand is done: the render thread takes its
    // request flags before it waits for the message thread, so requests made while that message
    // is still running would each cost a frame.
    struct FrameRequest : juce::AsyncUpdater
    {
        explicit FrameRequest(ViewComp& view)
            : owner(view)
        {
        }
        ~FrameRequest() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override
        {
            if (owner.m_context != nullptr)
                owner.m_context->triggerRepaint();
        }
        ViewComp& owner;
    };
    FrameRequest m_frameRequest{*this};
    IOpenGLBackground* m_openGLBackground = nullptr;
    int64_t m_lastFrameTime = 0;
    float m_animationTime = 0.0f;
    BaseView* m_hostView = nullptr;
    bool m_inSetSize = false;
    float m_initialWidth = 0.0f;
    int m_requestedHeight = 0;
    std::atomic<bool> m_highlightRepaints{false};
    IGuiErrorPopup* m_errorPopup = nullptr;
    std::unique_ptr<OpenGLRenderContext> m_renderContext;
    std::function<void(juce::OpenGLContext&)> m_contextHook;

    // The render thread's hold on the message thread, and the flag that stops it asking once
    // the message thread starts detaching the context (it would wait for the render thread).
    juce::MessageManager::Lock m_renderLock;
    std::atomic<bool> m_detaching{false};
    // Gives up a wait for the lock that lasts too long, so that a detach started by JUCE itself
    // (the host hidden or leaving the desktop) never waits for a render thread that waits for it.
    struct LockWatchdog;
    std::unique_ptr<LockWatchdog> m_watchdog;
    // No report from the context this long after attaching: it could not be made.
    int m_contextCheckDelayMs = 10000;
    // Fires once, after the delay, to see whether the context reported its version. A member
    // rather than a detached delayed call, so that nothing outlives the view.
    struct ContextCheck : juce::Timer
    {
        std::function<void()> onTimeout;
        void timerCallback() override
        {
            stopTimer();
            if (onTimeout)
                onTimeout();
        }
    };
    ContextCheck m_contextCheck;
    // Set until the first frame after which the context is to be attached; the wait gives up
    // after a while (a window that is never shown still gets its context).
    bool m_attachAfterFrame = false;
    ContextCheck m_firstFrameWait;
    // After the first frame the OpenGL driver loads on a thread of its own, and the context is
    // attached once it is in: JUCE would load it on the message thread. Kept while the view
    // lives, so that the driver stays loaded for the next context.
    std::unique_ptr<Platform::OpenGLDriverPreload> m_driverLoad;
    bool m_driverLoadEnded = false;               // the preload told its end (message thread)
    bool m_driverLoadHeld = false;                // HoldDriverLoad, until ReleaseDriverLoad
    std::function<void()> m_heldDriverLoad;       // the preload's end, asked while held
    std::function<void()> m_firstFrameLoadsEnded; // WhenFirstFrameLoadsEnd's, until it ran
    std::function<void()> m_firstFrameShown;      // WhenFirstFrameShown's, until it ran
    bool m_firstFrameTold = false;                // WhenFirstFrameShown's work was posted
    bool m_versionReported = false;
    // The version and renderer the driver reported to the first context: a rebuilt tree that
    // would paint in software on them makes no context (SoftwareVerdict).
    std::optional<std::string> m_foundVersion;
    std::string m_foundRenderer;
    // Why a tree on this driver paints in software (OpenGL below 2, or the software rasterizer
    // with no animated background and QC_RENDERER not "opengl"); empty when it draws with OpenGL.
    std::string SoftwareVerdict(const std::string& version, const std::string& renderer) const;
    // The display's lack of GLX is logged once, not at each rebuild of the tree.
    bool m_noGlxReported = false;
    // Set by the render thread when the context is ready; the tree learns of it in the first
    // frame that holds the lock.
    std::atomic<bool> m_contextCreatedPending{false};
    bool m_renderContextFresh = false;
    juce::Random m_random;
    int64_t m_lastFrameStart = 0;
    // Made on the message thread, copied by the render thread to post back to this view.
    juce::Component::SafePointer<ViewComp> m_self;

    // What changed since the last frame and whether a whole frame was asked for, and the region
    // the last frame drew: guarded by m_damageMutex, which requests from any thread take.
    mutable std::mutex m_damageMutex;
    juce::RectangleList<int> m_pendingDamage;
    bool m_fullFramePending = true;
    juce::RectangleList<int> m_lastFrameRegion;
    // Render thread only: the changes of the frames before (newest first; true: a whole frame),
    // the size the last frame was drawn for (and whether that size was new), and what this frame
    // asked of the window system.
    std::deque<std::pair<bool, juce::RectangleList<int>>> m_damageHistory;
    std::array<int, 6> m_lastFrameTarget{};
    bool m_lastFrameNewSize = false;
    std::array<GLint, 4> m_frameViewport{};
    std::array<int, 2> m_frameDrawable{};
    int m_frameBackBufferAge = 0;
    // The window's picture painted in software, and its texture and frame buffer.
    juce::Image m_softwarePicture;
    GLuint m_pictureTexture = 0;
    GLuint m_pictureFrameBuffer = 0;
};

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
