// Smart components in a real window (the binary runs under Xvfb with GLX): the pointer
// crossing a mouse group, shader programs, and the OpenGL pass over a tree.

#include <atomic>
#include <chrono>
#include <functional>

#include <gtest/gtest.h>
#include <juce_opengl/juce_opengl.h>

#include "ComponentTestSupport.h"
#include "ImageFixtures.h"
#include "core/graphics/gl/OpenGLRenderContext.h"
#include "core/component/AccessibilityLayers.h"
#include "core/component/SmartComponentMouseGroup.h"
#include "MessagePump.h"

using namespace ComponentTest;
using namespace std::chrono_literals;

namespace
{
// The result tells whether the condition was met within the limit. Callers assert it, so that a
// window event or a frame that does not arrive fails the test instead of hanging it.
bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s)
{
    return TestSupport::PumpMessagesUntil(condition, limit);
}

// Runs the message loop until every message posted so far has been handled.
void Settle()
{
    // The flag is shared with the callback rather than captured by reference: if the wait times
    // out, Settle returns while the callback may still be queued, and a reference to a local would
    // then dangle.
    auto done = std::make_shared<bool>(false);
    juce::MessageManager::callAsync([done] { *done = true; });
    // A fatal assertion returns from the function it stands in, so a failure here ends Settle but
    // the calling test carries on.
    ASSERT_TRUE(PumpUntil([done] { return *done; }));
}

// A top-level window around a smart component, at the screen's top-left corner.
template <class C>
struct OnScreen
{
    explicit OnScreen(juce::Rectangle<int> bounds)
        : component("window")
    {
        component.setBounds(bounds);
        component.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        component.setVisible(true);
    }
    // Takes the native window down while the component is still whole, before the member itself is
    // destroyed.
    ~OnScreen() { component.removeFromDesktop(); }
    // Moves the pointer to a position in the window's coordinates (outside it too).
    void MoveMouse(juce::Point<float> position)
    {
        juce::ComponentPeer* peer = component.getPeer();
        ASSERT_NE(peer, nullptr);
        // The event goes straight to the window's peer, so the real pointer is not needed. The
        // empty modifiers mean that no button is down, which makes this a move and not a drag.
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position, {},
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               juce::Time::currentTimeMillis());
        // Signals that are sent through posted messages have to be delivered before the test reads
        // the recorder.
        Settle();
    }
    C component;
};
} // namespace

TEST(SmartComponentOnScreen, MouseGroupReportsEnteringAndLeavingTheWholeArea)
{
    OnScreen<SmartComponentMouseGroup> window({0, 0, 200, 200});
    AddChild(window.component, "child", {50, 50, 100, 100});
    SignalRecorder signals;
    signals.Watch(window.component, {"MouseEnterVoid", "MouseExitVoid", "MouseIsOverGroup"});
    const std::vector<std::string> entered{"MouseEnterVoid", "MouseIsOverGroup(1)"};
    const std::vector<std::string> left{"MouseExitVoid", "MouseIsOverGroup(0)"};

    window.MoveMouse({10, 10});
    EXPECT_EQ(signals.Take(), entered);
    // The child covers (50, 50) to (150, 150), so this move leaves the background and enters the
    // child. The group has to recognise both as staying inside. The checks also rely on Take()
    // emptying the recorder, otherwise the first entry would show up again.
    window.MoveMouse({60, 60}); // onto the child
    window.MoveMouse({12, 12}); // back onto the background
    window.MoveMouse({70, 70});
    EXPECT_TRUE(signals.Take().empty()) << "moves inside the group report nothing";
    window.MoveMouse({400, 400});
    EXPECT_EQ(signals.Take(), left);
    // Coming back directly over the child counts as entering the group just as coming over the
    // background does.
    window.MoveMouse({60, 60});
    EXPECT_EQ(signals.Take(), entered);

    SignalSlotEntry slot;
    ASSERT_TRUE(window.component.GetSlot("DisableMouseEvents", slot));
    // The slot travels in a boost::any, and any_cast throws unless the type matches exactly, so it
    // has to be std::function<void(int)>. An argument of 1 disables the mouse events and 0 enables
    // them again.
    boost::any_cast<std::function<void(int)>>(slot.value)(1);
    window.MoveMouse({400, 400});
    boost::any_cast<std::function<void(int)>>(slot.value)(0);
    // A slightly different point makes this a new move. The group learns from it that the pointer
    // is outside, yet sends no MouseExitVoid for the departure it did not report.
    window.MoveMouse({401, 401});
    EXPECT_TRUE(signals.Take().empty()) << "a leave while disabled is not replayed";
    EXPECT_FALSE(window.component.IsMouseInGroup());
}

namespace
{
// Renders a smart component tree through OpenGL once and keeps what the test asks for.
class TestRenderer : public juce::OpenGLRenderer
{
public:
    std::function<void()> onRender;
    std::function<void()> onClosing;
    // Written on the context's render thread and read by the test thread, hence atomic.
    std::atomic<bool> rendered{false};

    void newOpenGLContextCreated() override {}
    void openGLContextClosing() override
    {
        if (onClosing)
            onClosing();
    }
    void renderOpenGL() override
    {
        // Later frames, for instance after the window is exposed, must not run the callback again
        // and overwrite results that the test is reading.
        if (rendered)
            return;
        if (onRender)
            onRender();
        // Set last, so that everything onRender stored is complete and visible to the test thread
        // once it sees the flag.
        rendered = true;
    }
};

struct GLWindow
{
    explicit GLWindow(TestRenderer& renderer)
        : window({0, 0, 100, 80})
    {
        // GL objects are freed on the render thread, before the context goes.
        renderer.onClosing = [this] { renderContext.programs.clear(); };
        // JUCE requires the renderer to be set before the context is attached. With continuous
        // repainting off, frames are drawn on request, and with component painting off the
        // ordinary paint methods do not draw into the GL frame.
        context.setRenderer(&renderer);
        context.setComponentPaintingEnabled(false);
        context.setContinuousRepainting(false);
        context.attachTo(window.component);
        renderContext.root = &window.component;
        renderContext.openGLContext = &context;
        window.component.SetRenderContext(&renderContext);
    }
    // Detaching ends in openGLContextClosing, which clears renderContext.programs. It is done in
    // the destructor's body because the members are still alive there. The TestRenderer must
    // outlive this object for the same reason, so tests declare it first.
    ~GLWindow() { context.detach(); }
    bool Render(TestRenderer& renderer)
    {
        // This merely requests a frame, which the render thread draws later. As rendered is not
        // reset, one renderer serves for one frame.
        context.triggerRepaint();
        return PumpUntil([&] { return renderer.rendered.load(); });
    }
    OnScreen<SmartComponent> window;
    juce::OpenGLContext context;
    OpenGLRenderContext renderContext;
};

// Has to run inside onRender, where the GL context is current. The y coordinate counts from the
// bottom of the window, the reverse of component coordinates.
juce::Colour PixelAt(int x, int y)
{
    using namespace juce::gl;
    uint8_t rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return juce::Colour(rgba[0], rgba[1], rgba[2], rgba[3]);
}
} // namespace

TEST(SmartComponentOnScreen, RenderOpenGLDrawsAChildsOverlayInItsArea)
{
    TestRenderer renderer;
    GLWindow gl(renderer);
    SmartComponent* child = AddChild(gl.window.component, "child", {20, 10, 40, 30});
    child->AttachToParentGLContext();
    child->SetOpenGLOverlayColour(juce::Colours::red);
    juce::Colour inside, outside;
    renderer.onRender = [&] {
        using namespace juce::gl;
        // A scissor rectangle left enabled would limit glClear to part of the frame. The clear
        // colour is opaque so that the outside pixel equals Colours::black, alpha included.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        OpenGLRenderContext& rc = gl.renderContext;
        rc.pixelScale = static_cast<float>(gl.context.getRenderingScale());
        // The whole window is the outermost clip for the tree, and the push needs its matching
        // PopClip after the render.
        rc.PushClip({0, 0, 100, 80});
        gl.window.component.RenderOpenGL({0, 0});
        rc.PopClip();
        glDisable(GL_SCISSOR_TEST);
        glFinish();
        // OpenGL rows count from the bottom: the child spans y 40..70 there.
        inside = PixelAt(40, 55);
        // The child spans x 20..60, so 40 lies in its middle and 10 lies to its left, on the
        // cleared background.
        outside = PixelAt(10, 55);
    };
    ASSERT_TRUE(gl.Render(renderer));
    EXPECT_EQ(inside, juce::Colours::red);
    EXPECT_EQ(outside, juce::Colours::black);
}

TEST(SmartComponentOnScreen, ShaderProgramsCompileOnceAndMissingFilesAreLogged)
{
    GraphicsTest::ScopedResources resources("componentshaders");
    // The program name "test/Flat" is the folder below shaders, and it must hold vertex.glsl and
    // fragment.glsl.
    GraphicsTest::WriteFile(resources.Resources() / "shaders/test/Flat/vertex.glsl",
                            std::string("#version 120\nvoid main() { gl_Position = ftransform(); }\n"));
    GraphicsTest::WriteFile(resources.Resources() / "shaders/test/Flat/fragment.glsl",
                            std::string("#version 120\nvoid main() { gl_FragColor = gl_Color; }\n"));
    TestRenderer renderer;
    GLWindow gl(renderer);
    ComponentLog log;
    const juce::OpenGLShaderProgram* first = nullptr;
    const juce::OpenGLShaderProgram* second = nullptr;
    int inUse = -1;
    size_t programs = 0;
    // Starts with the value that would fail the check, so the test cannot pass without the
    // callback having run.
    bool missingCompiled = true;
    renderer.onRender = [&] {
        using namespace juce::gl;
        OpenGLRenderContext& rc = gl.renderContext;
        rc.UseShaderProgram("test/Flat");
        first = rc.programs.at("test/Flat").get();
        // Switching away and back makes the second use of test/Flat a real change of program. The
        // pointer must still be the same, which shows that the program was kept and not compiled
        // again.
        rc.UseShaderProgram("common/Default");
        rc.UseShaderProgram("test/Flat");
        second = rc.programs.at("test/Flat").get();
        // Read before the missing program is requested, since that request may change what is
        // bound.
        glGetIntegerv(GL_CURRENT_PROGRAM, &inUse);
        rc.UseShaderProgram("test/Missing");
        missingCompiled = rc.programs.at("test/Missing")->getProgramID() != 0 &&
                          rc.programs.at("test/Missing")->getLastError().isEmpty();
        // The two entries are test/Flat and test/Missing: a failed program keeps its entry, and
        // common/Default adds none.
        programs = rc.programs.size();
    };
    ASSERT_TRUE(gl.Render(renderer));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // first may still be dereferenced here because the programs are freed when the context closes,
    // which happens when gl goes out of scope.
    EXPECT_EQ(static_cast<unsigned>(inUse), first->getProgramID());
    EXPECT_EQ(programs, 2u);
    EXPECT_FALSE(missingCompiled);
    bool logged = false;
    for (const std::string& line : log.Of("gui"))
        logged = logged || line.find("shaders/test/Missing/vertex.glsl cannot be read") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST(SmartComponentOnScreen, DirtyCacheIsPaintedFromAFreshSnapshot)
{
    SmartComponent parent("parent");
    parent.setBounds(0, 0, 40, 20);
    SmartComponent* child = AddChild(parent, "child", {0, 0, 40, 20});
    child->SetBackgroundColour(juce::Colours::red);
    const auto paintAt = [&](int x, int y) {
        juce::Image image(juce::Image::ARGB, 40, 20, true);
        juce::Graphics g(image);
        // Paints into a new transparent image on each call, so a colour found there comes from
        // this paint and not from an earlier one.
        parent.paintEntireComponent(g, true);
        return image.getPixelAt(x, y);
    };
    // The second argument marks the snapshot as out of date. After the child turns blue the parent
    // still paints red, until this same call asks for a new snapshot.
    parent.SetCache(true, true);
    EXPECT_EQ(paintAt(10, 10), juce::Colours::red);
    EXPECT_TRUE(parent.GetCachedImage().isValid());
    child->SetBackgroundColour(juce::Colours::blue);
    EXPECT_EQ(paintAt(10, 10), juce::Colours::red) << "the snapshot stands for the children";
    parent.SetCache(true, true);
    EXPECT_EQ(paintAt(10, 10), juce::Colours::blue);
}

TEST(SmartComponentOnScreen, TheFocusRingIsNotCutByAnAncestorsShape)
{
    // The parent's paint over its children keeps within its grandparent's rounded shape; the
    // ring around its focused child, drawn after it, does not.
    OnScreen<SmartComponent> window({0, 0, 60, 40});
    SmartComponent& rounded = window.component;
    // The corner's circle has its centre at (20, 20) and a radius of 20. The middle of pixel (2,
    // 8) is about 20.9 away from it, so the pixel lies outside the rounded shape, and so does (8,
    // 2) by symmetry. The focused child starts at (4, 4), which puts both pixels on the ring
    // around it.
    rounded.SetRoundedCornersSize(20.0f);
    rounded.SetRoundedCorners(SideAll);
    rounded.SetClipChildren(true, false);
    SmartComponent* parent = AddChild(rounded, "parent", {0, 0, 60, 40});
    SmartComponent* focused = AddChild(*parent, "focused", {4, 4, 10, 10});
    AccessibilityLayer layer(nullptr, "layer");
    focused->SetAccessibilityLayer(&layer);
    focused->setWantsKeyboardFocus(true);
    focused->GrabFocusFromKeys();
    // Keyboard focus is granted by the window system and arrives as a message, so the ring may not
    // show at once.
    ASSERT_TRUE(PumpUntil([&] { return focused->ShowsFocusRing(); }));
    const juce::Image image = rounded.createComponentSnapshot(rounded.getLocalBounds());
    EXPECT_EQ(image.getPixelAt(2, 8), juce::Colour(SmartComponent::FocusRingColour)) << "outside the shape";
    EXPECT_EQ(image.getPixelAt(8, 2), juce::Colour(SmartComponent::FocusRingColour)) << "outside the shape";
    // layer was declared after window and is destroyed first, so the component has to let go of it
    // here.
    focused->SetAccessibilityLayer(nullptr);
}
