// Two-pass blur of an OpenGL drawing into a glow.
#include "core/component/GlowRenderer.h"

#include "core/graphics/gl/OpenGLRenderContext.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

using namespace juce::gl;

namespace
{

void Release(std::unique_ptr<juce::OpenGLFrameBuffer>& frameBuffer)
{
    if (frameBuffer == nullptr)
        return;
    // GL objects can only go while a context is current; without one they went with it.
    if (juce::OpenGLContext::getCurrentContext() != nullptr)
        frameBuffer->release();
    frameBuffer.reset();
}

// An existing buffer is returned without comparing its size; Render releases both when the area's
// size differs from lastArea. A failed initialise leaves the pointer null, so the next frame tries
// again.
bool Ensure(std::unique_ptr<juce::OpenGLFrameBuffer>& frameBuffer, int width, int height)
{
    if (frameBuffer != nullptr)
        return true;
    juce::OpenGLContext* context = juce::OpenGLContext::getCurrentContext();
    if (context == nullptr)
        return false;
    frameBuffer = std::make_unique<juce::OpenGLFrameBuffer>();
    if (!frameBuffer->initialise(*context, width, height))
    {
        frameBuffer.reset();
        return false;
    }
    return true;
}

void BlurPass(DeclarativeUI::OpenGLRenderContext& context, const char* program, const char* sizeName, float size,
              float sigma, float multiplier)
{
    // The program has to be in use before its uniforms are set, as OpenGL writes them to the
    // current program. It stays in use afterwards, so the caller draws its quad and then goes back
    // to the default program.
    context.UseShaderProgram(program);
    const auto found = context.programs.find(program);
    if (found != context.programs.end() && found->second != nullptr)
    {
        SetUniform(*found->second, sizeName, size);
        SetUniform(*found->second, "sourceTexture", 0);
        SetUniform(*found->second, "sigma", sigma);
        SetUniform(*found->second, "glowMultiplier", multiplier);
    }
    // White leaves the texture's colours untinted where the vertex colour is multiplied in.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void Quad(GLuint texture, float x0, float y0, float x1, float y1)
{
    glEnable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    DrawTexturedRectangle(x0, y0, x1, y1);
    // Unbinding keeps the texture from still being bound as a source when a later frame draws into
    // the buffer it belongs to.
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

} // namespace

GlowRenderer::~GlowRenderer()
{
    ReleaseFrameBuffers();
}

void GlowRenderer::ReleaseFrameBuffers()
{
    Release(firstPass);
    Release(secondPass);
}

void GlowRenderer::Render(DeclarativeUI::SmartComponent* component, juce::Rectangle<float> area, GLDrawFunction draw)
{
    if (component == nullptr)
        return;
    DeclarativeUI::OpenGLRenderContext* context = component->GetRenderContext();
    if (context == nullptr)
        return;
    if (area.getWidth() != lastArea.getWidth() || area.getHeight() != lastArea.getHeight())
        ReleaseFrameBuffers();
    // The sizes are truncated, so a side of 0.8 becomes 0 and nothing is drawn.
    const int w = static_cast<int>(area.getWidth());
    const int h = static_cast<int>(area.getHeight());
    if (w <= 0 || h <= 0 || !Ensure(firstPass, w, h) || !Ensure(secondPass, w, h))
        return;
    // With a sigma of 2 and a render scale of 1.5 the shaders get 3, so the glow grows with the
    // interface.
    const float scaledSigma = component->GetRenderScale() * sigma;
    const float width = area.getWidth();
    const float height = area.getHeight();

    RenderIntoFrameBuffer(firstPass.get(), std::move(draw), juce::Colours::transparentBlack, true);
    const GLuint firstTexture = firstPass->getTextureID();
    // A second buffer is needed because a texture cannot be sampled while it is the target being
    // drawn into.
    RenderIntoFrameBuffer(
        secondPass.get(),
        [&] {
            // One unit is one unit of the area, with the origin at a corner, so the quad from 0, 0
            // to width, height fills the buffer wherever the area lies on the target.
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            BlurPass(*context, "common/ConvoBlurY", "height", height, scaledSigma, glowMultiplier);
            Quad(firstTexture, 0.0f, 0.0f, width, height);
            context->UseShaderProgram("common/Default");
        },
        juce::Colours::transparentBlack, true);

    // Drawn with the projection in force outside the buffers, hence the area's own coordinates
    // here.
    BlurPass(*context, "common/ConvoBlurX", "width", width, scaledSigma, glowMultiplier);
    Quad(secondPass->getTextureID(), area.getX(), area.getY(), area.getRight(), area.getBottom());
    context->UseShaderProgram("common/Default");
    // Only the size is compared on the next call, so an area that merely moves keeps its buffers.
    lastArea = area;
}

} // namespace Tarvel::JuceTarvelLib
