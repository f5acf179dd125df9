// The OpenGL path under Xvfb (Mesa's software OpenGL): the view's frames over a built tree,
// the rendering switch, the textures of OpenGL-rendered components, the glow's frame buffers,
// the polyline batches and the error check.

#include <gtest/gtest.h>

#include "BuilderTestSupport.h"
#include "BasicToolsTestSupport.h"
#include "ViewGLSupport.h"
#include "core/graphics/gl/GLHelpers.h"
#include "core/component/GlowRenderer.h"
#include "devtools/debug/DebugWindow.h"

using namespace ViewGL;

namespace ViewGL
{
void ResizeCurrentDrawable(int width, int height);
}

namespace
{
// Fills itself with one colour; the texture shows what it painted last.
class Patch : public OpenGLRenderedSmartComponent
{
public:
    Patch()
        : OpenGLRenderedSmartComponent("patch")
    {
    }
    void paint(juce::Graphics& g) override { g.fillAll(colour); }
    juce::Colour colour = juce::Colours::red;
};

Patch* AddPatch(ViewComp& comp, juce::Rectangle<int> bounds)
{
    auto* patch = new Patch;
    patch->setBounds(bounds);
    comp.addAndMakeVisible(patch);
    comp.AddSmartChild(patch);
    patch->AttachToParentGLContext();
    return patch;
}
} // namespace

TEST(ViewGL, RendersABuiltDescriptionWithItsOverlayOverTheViewsTexture)
{
    GLView gl(200, 100);
    BuilderTestSupport::FakePresetManager presets;
    BasicMidiAssignmentManager midi;
    TestSupport::TempFolder folder("qc-viewgl");
    Tarvel::Resources::GetInstance()->AddNewResourcesPath(folder.Path().string());
    const std::string path = (folder.Path() / "main.xml").string();
    std::ofstream(path) << R"(<ui><components x="0" y="0" w="200" h="100">
        <box title="marked" x="20" y="10" w="40" h="30"/></components></ui>)";
    BuilderTestSupport::RecordingBuilder builder(&presets, &midi, &gl.comp);
    ASSERT_TRUE(builder.BuildUI(path));
    SmartComponent* marked = builder.FindComponent("marked");
    ASSERT_NE(marked, nullptr);
    marked->SetOpenGLOverlayColour(juce::Colours::red);
    ASSERT_TRUE(gl.Attach());
    EXPECT_EQ(gl.view.GetOpenGLVersion().substr(0, 1) >= "2", true) << gl.view.GetOpenGLVersion();

    juce::Colour inside, outside;
    ASSERT_TRUE(gl.comp.RunAfterFrame([&] {
        inside = ReadPixel(30, 100 - 20);
        outside = ReadPixel(150, 50);
    }));
    EXPECT_TRUE(Near(inside, juce::Colours::red)) << inside.toString();
    // The view's own painting (its dark background) comes through its texture.
    EXPECT_TRUE(Near(outside, juce::Colour(0x27, 0x27, 0x27), 12)) << outside.toString();
    EXPECT_TRUE(gl.comp.HasRenderedFrame());
}

TEST(ViewGL, SetOpenGLRenderingOneStopsFramesAndZeroResumesThem)
{
    GLView gl;
    ASSERT_TRUE(gl.Attach());
    SignalSlotEntry slot;
    ASSERT_TRUE(gl.comp.GetSlot("SetOpenGLRendering", slot));
    const auto set = boost::any_cast<std::function<void(int)>>(slot.value);
    set(1);
    // A frame already under way when rendering stops still ends.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    const uint64_t frames = gl.comp.GetFrameCount();
    for (int i = 0; i < 10; ++i)
    {
        gl.comp.GetContext()->triggerRepaint();
        gl.comp.repaint();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }
    EXPECT_EQ(gl.comp.GetFrameCount(), frames);
    set(0);
    EXPECT_TRUE(gl.comp.WaitForFrames(1));
}

TEST(ViewGL, ASmallRepaintRepaintsOnlyThatAreaOfTheTexture)
{
    GLView gl;
    Patch* patch = AddPatch(gl.comp, {0, 0, 200, 100});
    ASSERT_TRUE(gl.Attach());
    ASSERT_TRUE(gl.comp.WaitForFrames(2));
    ASSERT_NE(patch->GetCachedTexture(), nullptr);
    EXPECT_TRUE(patch->GetCachedTexture()->GetInvalidRegion().isEmpty());

    patch->colour = juce::Colours::lime;
    patch->repaint(10, 10, 20, 20);
    juce::Colour repainted, kept;
    ASSERT_TRUE(gl.comp.RunAfterFrame([&] {
        repainted = ReadPixel(15, 100 - 15);
        kept = ReadPixel(100, 50);
    }));
    EXPECT_TRUE(Near(repainted, juce::Colours::lime)) << repainted.toString();
    EXPECT_TRUE(Near(kept, juce::Colours::red)) << kept.toString();
}

// A frame draws only what changed: the back buffer keeps the rest of the last frame, so a
// repainted patch is drawn alone and its neighbour is still there; a request that names no area
// draws the whole window.
TEST(ViewGL, AChangeDrawsOnlyItsPartAndTheWindowKeepsTheRest)
{
    GLView gl(300, 100);
    Patch* left = AddPatch(gl.comp, {0, 0, 100, 100});
    Patch* right = AddPatch(gl.comp, {200, 0, 100, 100});
    right->colour = juce::Colours::blue;
    ASSERT_TRUE(gl.Attach());
    ASSERT_TRUE(gl.comp.WaitForFrames(3));
    // What the frames since a point drew, all together.
    const auto drawnSince = [&] {
        juce::RectangleList<int> drawn;
        for (const juce::RectangleList<int>& region : gl.comp.TakeFrameRegions())
            drawn.add(region);
        return drawn.getBounds();
    };
    drawnSince();
    ASSERT_TRUE(gl.comp.WaitForFrames(2));
    EXPECT_EQ(drawnSince(), juce::Rectangle<int>()) << "frames with nothing changed draw nothing";

    left->colour = juce::Colours::lime;
    left->repaint();
    juce::Colour changed, kept, between;
    ASSERT_TRUE(gl.comp.RunAfterFrame([&] {
        changed = ReadPixel(50, 50);
        kept = ReadPixel(250, 50);
        between = ReadPixel(150, 50);
    }));
    EXPECT_EQ(drawnSince(), juce::Rectangle<int>(0, 0, 100, 100));
    EXPECT_TRUE(Near(changed, juce::Colours::lime)) << changed.toString();
    EXPECT_TRUE(Near(kept, juce::Colours::blue)) << kept.toString();
    EXPECT_TRUE(Near(between, juce::Colour(0x27, 0x27, 0x27), 12)) << between.toString();

    gl.comp.RequestFullFrame();
    ASSERT_TRUE(gl.comp.RunAfterFrame([&] { kept = ReadPixel(250, 50); }));
    EXPECT_EQ(drawnSince(), gl.comp.getLocalBounds());
    EXPECT_TRUE(Near(kept, juce::Colours::blue)) << kept.toString();
}

// Components are laid out at the interface's scale already: the frame buffer holds their window
// pixels times the window's own rendering scale, whatever the interface scale, so that the
// texture is drawn one to one and stays sharp.
TEST(ViewGL, TheFrameBufferHoldsTheComponentsWindowPixels)
{
    GLView gl(300, 200);
    Patch* patch = AddPatch(gl.comp, {0, 0, 200, 100});
    ASSERT_TRUE(gl.Attach());
    ASSERT_TRUE(gl.comp.WaitForFrames(2));
    ASSERT_NE(patch->GetCachedTexture(), nullptr);
    ASSERT_NE(patch->GetCachedTexture()->GetFrameBuffer(), nullptr);
    EXPECT_EQ(patch->GetCachedTexture()->GetFrameBuffer()->getWidth(), 200);

    // An interface shown at half its described size: its components are half as large, and
    // their textures as large as they are on screen.
    gl.comp.GetViewRenderContext().renderScale = 0.5f;
    patch->setBounds(0, 0, 150, 60);
    ASSERT_TRUE(gl.comp.WaitForFrames(2));
    const juce::OpenGLFrameBuffer* frameBuffer = patch->GetCachedTexture()->GetFrameBuffer();
    ASSERT_NE(frameBuffer, nullptr);
    const float pixels = gl.comp.GetViewRenderContext().pixelScale;
    EXPECT_EQ(frameBuffer->getWidth(), static_cast<int>(150 * pixels));
    EXPECT_EQ(frameBuffer->getHeight(), static_cast<int>(60 * pixels));
    EXPECT_TRUE(patch->GetCachedTexture()->GetInvalidRegion().isEmpty()) << "painted whole";

    Patch* empty = AddPatch(gl.comp, {0, 0, 0, 40});
    ASSERT_TRUE(gl.comp.WaitForFrames(2)); // a zero-wide component renders nothing, without error
    EXPECT_EQ(empty->GetCachedTexture() != nullptr ? empty->GetCachedTexture()->GetFrameBuffer() : nullptr, nullptr);
}

TEST(ViewGL, ARecreatedContextInstallsAFreshTexture)
{
    GLView gl;
    Patch* patch = AddPatch(gl.comp, {0, 0, 100, 50});
    ASSERT_TRUE(gl.Attach());
    ASSERT_TRUE(gl.comp.WaitForFrames(1));
    ASSERT_NE(patch->GetCachedTexture(), nullptr);

    gl.comp.ReleaseContext();
    EXPECT_EQ(patch->GetCachedTexture(), nullptr);
    EXPECT_EQ(patch->getCachedComponentImage(), nullptr) << "painted in software meanwhile";
    EXPECT_FALSE(gl.comp.HasRenderedFrame());

    gl.view.SetOpenGLVersion({});
    ASSERT_TRUE(gl.Attach());
    ASSERT_TRUE(gl.comp.WaitForFrames(1));
    ASSERT_NE(patch->GetCachedTexture(), nullptr);
    EXPECT_NE(patch->GetCachedTexture()->GetFrameBuffer(), nullptr);
}

TEST(ViewGL, TheGlowKeepsItsFrameBuffersUntilTheSizeChanges)
{
    GLView gl;
    ASSERT_TRUE(gl.Attach());
    GlowRenderer glow;
    glow.sigma = 2.0f;
    const auto draw = [] {
        using namespace juce::gl;
        glColor4f(1, 1, 1, 1);
        glRectf(10, 10, 30, 30);
    };
    const juce::OpenGLFrameBuffer* first = nullptr;
    GLuint firstId = 0;
    bool reused = false;
    int remadeHeight = 0;
    juce::Colour glowPixel;
    ASSERT_TRUE(gl.comp.RunAfterFrame([&] {
        glow.Render(&gl.comp, {0, 0, 64, 40}, draw);
        first = glow.GetFirstPass();
        firstId = first != nullptr ? first->getFrameBufferID() : 0;
        glow.Render(&gl.comp, {0, 0, 64, 40}, draw);
        reused =
            glow.GetFirstPass() == first && first->getFrameBufferID() == firstId && glow.GetSecondPass() != nullptr;
        glowPixel = ReadPixel(20, 20);
        glow.Render(&gl.comp, {0, 0, 64, 41}, draw);
        remadeHeight = glow.GetFirstPass() != nullptr ? glow.GetFirstPass()->getHeight() : 0;
        glow.ReleaseFrameBuffers();
    }));
    EXPECT_NE(first, nullptr);
    EXPECT_TRUE(reused);
    EXPECT_EQ(remadeHeight, 41);
    EXPECT_GT(glowPixel.getRed(), 0) << "the blurred square shows";
}

TEST(ViewGL, LayoutSegmentsOfAHundredPointsDrawsTwoQuads)
{
    GLView gl;
    ASSERT_TRUE(gl.Attach());
    int quads = 0;
    int uniformCalls = 0;
    ASSERT_TRUE(gl.comp.RunAfterFrame([&] {
        juce::OpenGLShaderProgram program(*juce::OpenGLContext::getCurrentContext());
        program.addVertexShader("#version 120\nvoid main() { gl_Position = ftransform(); }\n");
        program.addFragmentShader("#version 120\nuniform vec2 segments[64];\nuniform int nb_segments;\n"
                                  "void main() { gl_FragColor = vec4(segments[0], float(nb_segments), 1.0); }\n");
        program.link();
        program.use();
        std::vector<juce::Point<float>> points;
        for (int i = 0; i < 100; ++i)
            points.emplace_back(static_cast<float>(i), 50.0f);
        quads = LayoutSegments(
            points.data(), 100, 2.0f, {0, 0, 200, 100}, [&](juce::OpenGLShaderProgram&) { ++uniformCalls; }, program);
        juce::gl::glUseProgram(0);
    }));
    EXPECT_EQ(quads, 2);
    EXPECT_EQ(uniformCalls, 2);
}

TEST(ViewGL, CheckOpenGLErrorNamesEveryPendingError)
{
    GLView gl;
    ASSERT_TRUE(gl.Attach());
    TestSupport::LogCapture log;
    int first = -1, second = -1;
    int line = 0;
    ASSERT_TRUE(gl.comp.RunAfterFrame([&] {
        juce::gl::glEnable(0xFFFF);
        line = __LINE__ + 1;
        first = CheckOpenGLError();
        second = CheckOpenGLError();
    }));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(
        log.Contains("gui", CLog::Warning,
                     "[OpenGL Error] 1280: GL_INVALID_ENUM at " + std::string(__FILE__) + ":" + std::to_string(line)));
}

namespace
{
// Records the projection matrix its OpenGL hooks run with.
class ProjectionProbe : public Patch
{
public:
    void RenderOpenGLUnder() override { under = IsIdentity(); }
    void RenderOpenGLOver() override { over = IsIdentity(); }
    static bool IsIdentity()
    {
        float m[16] = {};
        juce::gl::glGetFloatv(juce::gl::GL_PROJECTION_MATRIX, m);
        for (int i = 0; i < 16; ++i)
            if (m[i] != (i % 5 == 0 ? 1.0f : 0.0f))
                return false;
        return true;
    }
    std::atomic<bool> under{false}, over{false};
};
} // namespace

TEST(ViewGL, HooksUnderAndOverTheTextureRunWithAnIdentityProjection)
{
    GLView gl;
    auto* probe = new ProjectionProbe;
    probe->setBounds(0, 0, 50, 50);
    gl.comp.addAndMakeVisible(probe);
    gl.comp.AddSmartChild(probe);
    probe->AttachToParentGLContext();
    ASSERT_TRUE(gl.Attach());
    int depthBefore = 0, depthAfter = 0;
    ASSERT_TRUE(gl.comp.RunAfterFrame([&] {
        using namespace juce::gl;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 7, 0, 3, -1, 1); // not the identity: the hooks get one of their own
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depthBefore);
        probe->RenderOpenGLContent();
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depthAfter);
    }));
    EXPECT_TRUE(probe->under.load());
    EXPECT_TRUE(probe->over.load());
    EXPECT_EQ(depthAfter, depthBefore) << "every push is popped";
}

TEST(ViewGL, ARebuildReopensTheDebugWindowWhereItWas)
{
    struct RebuildingView : BaseView
    {
        using BaseView::BaseView;
        bool Rebuild() override
        {
            ++rebuilds;
            return true;
        }
        int rebuilds = 0;
    };
    Tarvel::JuceTarvelLib::Debug::RegisterDebugTools();
    ViewComp comp("v");
    RebuildingView view(&comp);
    BuilderTestSupport::FakePresetManager presets;
    BasicMidiAssignmentManager midi;
    BuilderTestSupport::PlainBuilder builder(&presets, &midi, &comp);
    view.SetBuilder(&builder);

    view.RequestRebuild(10);
    ASSERT_TRUE(PumpUntil([&] { return view.rebuilds == 1; }));
    EXPECT_EQ(builder.GetDebugWindow(), nullptr) << "no window was open: none opens";

    builder.OpenDebugWindow();
    ASSERT_NE(builder.GetDebugWindow(), nullptr);
    builder.GetDebugWindow()->setBounds(120, 130, 500, 600);
    const juce::Rectangle<int> bounds = builder.GetDebugWindow()->getBounds();
    view.RequestRebuild(10);
    ASSERT_TRUE(PumpUntil([&] { return view.rebuilds == 2; }));
    ASSERT_NE(builder.GetDebugWindow(), nullptr);
    EXPECT_EQ(builder.GetDebugWindow()->getBounds(), bounds);
    builder.CloseDebugWindow();
}

// A frame asked for while the view cannot draw (the message thread busy, or the host not
// ready) is drawn once it can, without a further change asking again.
TEST(ViewGL, AFrameThatCouldNotBeDrawnIsDrawnLater)
{
    struct HesitantView : BaseView
    {
        explicit HesitantView(ViewComp* comp)
            : BaseView(comp)
        {
        }
        bool CanRenderFrame() override { return refusals.fetch_sub(1) <= 0; }
        std::atomic<int> refusals{0};
    };
    ProbeView comp{"Test View"};
    HesitantView view(&comp);
    view.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    view.setVisible(true);
    comp.SetHostView(&view);
    comp.SetSize(200, 100);
    comp.AttachToParentGLContext();
    ASSERT_TRUE(PumpUntil([&] { return !view.GetOpenGLVersion().empty(); }) && comp.WaitForFrames(1));
    // Quiet first: no frame is pending.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(300);

    const uint64_t frames = comp.GetFrameCount();
    view.refusals = 3;
    comp.RequestFrame();
    EXPECT_TRUE(PumpUntil([&] { return comp.GetFrameCount() > frames; }, 10s)) << "the frame was lost";
    comp.ReleaseContext();
    view.removeFromDesktop();
}

// A window resized between the driver's look at its drawable, as the frame begins, and the
// view's: the driver gives the drawable buffers of the new size, without their picture, only at
// the frame after. Mesa's software rasterizer keeps its back buffer without saying its age,
// which the view's partial frames count on: a change after the resize must not draw its part
// alone over that empty buffer.
TEST(ViewGL, AWindowResizedAsAFrameBeginsIsDrawnWholeOnceItsBuffersFollow)
{
    GLView gl(300, 100);
    AddPatch(gl.comp, {0, 0, 100, 100});
    Patch* right = AddPatch(gl.comp, {200, 0, 100, 100});
    right->colour = juce::Colours::blue;
    ASSERT_TRUE(gl.Attach());
    ASSERT_TRUE(gl.comp.WaitForFrames(3));
    for (const int width : {320, 300, 340})
    {
        SCOPED_TRACE(width);
        gl.comp.RunAsFrameBegins([width] { ResizeCurrentDrawable(width, 100); });
        ASSERT_TRUE(gl.comp.WaitForFrames(1));
        // A change of one patch alone, in the frames after the resize.
        for (int frame = 0; frame < 2; ++frame)
        {
            Patch* left = static_cast<Patch*>(gl.comp.getChildComponent(0));
            left->colour = frame == 0 ? juce::Colours::lime : juce::Colours::yellow;
            left->repaint();
            juce::Colour kept;
            ASSERT_TRUE(gl.comp.RunAfterFrame([&] { kept = ReadPixel(250, 50); }));
            EXPECT_TRUE(Near(kept, juce::Colours::blue)) << "frame " << frame << ": " << kept.toString();
        }
    }
}
