// The texture-backed smart component: dirty areas painted in software into a frame buffer,
// the frame buffer drawn by the OpenGL pass.
#include "core/component/OpenGLRenderedSmartComponent.h"

#include <cmath>

#include "core/graphics/gl/OpenGLRenderContext.h"
#include "core/graphics/gl/GLHelpers.h"

namespace Tarvel::JuceTarvelLib
{

using namespace juce::gl;

OpenGLRenderedSmartComponent::CachedTexture::~CachedTexture()
{
    ReleaseFrameBuffer();
}

// One rectangle for the whole component replaces the pending ones; a component without a size
// leaves the region empty.
bool OpenGLRenderedSmartComponent::CachedTexture::invalidateAll()
{
    m_invalidRegion.clear();
    if (m_owner.getWidth() > 0 && m_owner.getHeight() > 0)
        m_invalidRegion.add(juce::Rectangle<int>(0, 0, m_owner.getWidth(), m_owner.getHeight()));
    return Invalidated();
}

bool OpenGLRenderedSmartComponent::CachedTexture::invalidate(const juce::Rectangle<int>& area)
{
    m_invalidRegion.add(area);
    return Invalidated();
}

// The result tells the toolkit whether the repaint should go on to the parent. With a callback
// set, the callback takes over and the repaint stops here.
bool OpenGLRenderedSmartComponent::CachedTexture::Invalidated()
{
    if (!m_onInvalidated)
        return true;
    m_onInvalidated();
    return false;
}

// Without a current context the frame buffer is kept, whereas ReleaseFrameBuffer would drop it.
void OpenGLRenderedSmartComponent::CachedTexture::releaseResources()
{
    if (m_frameBuffer != nullptr && juce::OpenGLContext::getCurrentContext() != nullptr)
        ReleaseFrameBuffer();
}

void OpenGLRenderedSmartComponent::CachedTexture::ReleaseFrameBuffer()
{
    if (m_frameBuffer == nullptr)
        return;
    // Without a current context the GL objects went with their context.
    if (juce::OpenGLContext::getCurrentContext() != nullptr)
    {
        m_frameBuffer->releaseAsRenderingTarget();
        m_frameBuffer->release();
    }
    m_frameBuffer.reset();
}

bool OpenGLRenderedSmartComponent::CachedTexture::EnsureFrameBuffer(float scale, juce::OpenGLContext& context)
{
    if (m_frameBuffer == nullptr)
        m_frameBuffer = std::make_unique<juce::OpenGLFrameBuffer>();
    // Truncated to whole pixels: a width of 101 at scale 1.5 gives 151. A change of scale alone
    // therefore also makes a new buffer.
    const int w = static_cast<int>(static_cast<float>(m_owner.getWidth()) * scale);
    const int h = static_cast<int>(static_cast<float>(m_owner.getHeight()) * scale);
    if (m_frameBuffer->isValid() && m_frameBuffer->getWidth() == w && m_frameBuffer->getHeight() == h)
        return true;
    m_frameBuffer->release();
    if (w <= 0 || h <= 0 || !m_frameBuffer->initialise(context, w, h) || m_frameBuffer->getTextureID() == 0 ||
        m_frameBuffer->getFrameBufferID() == 0)
    {
        // Leaves the buffer invalid, so the next frame tries to set it up again.
        m_frameBuffer->release();
        return false;
    }
    // A new buffer holds nothing of the old picture, so the whole component has to be painted into
    // it.
    invalidateAll();
    return true;
}

// Returns the texture's name, or -1 without a context or a usable buffer; the dirty region then
// waits for a later frame. With nothing dirty, the texture of the last painting is returned as it
// is.
int OpenGLRenderedSmartComponent::CachedTexture::RenderToTexture(float scale)
{
    juce::OpenGLContext* context = juce::OpenGLContext::getCurrentContext();
    if (context == nullptr || !EnsureFrameBuffer(scale, *context))
        return -1;
    if (!m_invalidRegion.isEmpty())
    {
        juce::RectangleList<int> scaled;
        for (const juce::Rectangle<int>& r : m_invalidRegion)
        {
            // Rounded outwards so that partly covered pixels are repainted too: x 1 and width 3 at
            // scale 1.5 span 1.5 to 6, which becomes x 1 and width 5.
            const auto f = r.toFloat() * scale;
            const int x = static_cast<int>(std::floor(f.getX()));
            const int y = static_cast<int>(std::floor(f.getY()));
            scaled.addWithoutMerging(
                {x, y, static_cast<int>(std::ceil(f.getRight())) - x, static_cast<int>(std::ceil(f.getBottom())) - y});
        }
        const int fbHeight = m_frameBuffer->getHeight();
        // The dirty areas are emptied first, since translucent painting would otherwise pile up on
        // the old pixels. The scissor confines each clear to its rectangle.
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glEnable(GL_SCISSOR_TEST);
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        context->extensions.glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer->getFrameBufferID());
        for (const juce::Rectangle<int>& r : scaled)
        {
            // OpenGL counts rows from the bottom, the component from the top: in a buffer 100
            // high, y 10 with height 20 becomes 70.
            glScissor(r.getX(), fbHeight - r.getY() - r.getHeight(), r.getWidth(), r.getHeight());
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);
        context->extensions.glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        {
            // The inner scope ends the graphics context, and with it any drawing still queued,
            // before the previous frame buffer is bound again.
            std::unique_ptr<juce::LowLevelGraphicsContext> low = juce::createOpenGLGraphicsContext(
                *context, m_frameBuffer->getFrameBufferID(), m_frameBuffer->getWidth(), fbHeight);
            juce::Graphics g(*low);
            // The clip is already in buffer pixels, so it has to come before the transform, which
            // would scale it a second time.
            g.reduceClipRegion(scaled);
            g.addTransform(juce::AffineTransform::scale(scale));
            // Paints the component and its children directly, past the cached image that this
            // object is.
            m_owner.paintEntireComponent(g, false);
        }
        context->extensions.glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        m_invalidRegion.clear();
    }
    return static_cast<int>(m_frameBuffer->getTextureID());
}

OpenGLRenderedSmartComponent::OpenGLRenderedSmartComponent(const std::string& name)
    : SmartComponent(name)
{
    SetOpenGLRendered(true);
}

// The component owns the installed image and deletes the one it replaces; m_cachedTexture only
// points at it and becomes null when the image is removed.
void OpenGLRenderedSmartComponent::InstallCachedTexture(juce::CachedComponentImage* image)
{
    if (getCachedComponentImage() != image)
        setCachedComponentImage(image);
    m_cachedTexture = dynamic_cast<CachedTexture*>(getCachedComponentImage());
}

void OpenGLRenderedSmartComponent::OpenGLContextCreated()
{
    SmartComponent::OpenGLContextCreated();
    InstallCachedTexture(new CachedTexture(*this));
}

void OpenGLRenderedSmartComponent::OpenGLContextClosing()
{
    // The OpenGL objects go first, while their context is still current; removing the image then
    // deletes the CachedTexture.
    if (m_cachedTexture != nullptr && m_cachedTexture->GetFrameBuffer() != nullptr &&
        juce::OpenGLContext::getCurrentContext() != nullptr)
        m_cachedTexture->ReleaseFrameBuffer();
    InstallCachedTexture(nullptr);
    SmartComponent::OpenGLContextClosing();
}

void OpenGLRenderedSmartComponent::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    // Children may have moved, so their old places need repainting as well as their new ones.
    if (m_cachedTexture != nullptr)
        m_cachedTexture->invalidateAll();
}

void OpenGLRenderedSmartComponent::RenderOpenGLContent()
{
    // Before the context is created and after it closes there is no texture, and the under and
    // over drawing is left out too.
    if (m_cachedTexture == nullptr)
        return;
    const auto withIdentityProjection = [](const auto& draw) {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        draw();
        // The mode is set again because draw may have switched to another matrix, and the pop has
        // to hit the projection.
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
    };
    withIdentityProjection([this] { RenderOpenGLUnder(); });
    // Saves the blend state and the clear colour, which RenderToTexture and the texture drawing
    // below change.
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    DeclarativeUI::OpenGLRenderContext* context = GetRenderContext();
    // The component's size is already that of the interface's resolution, in window pixels: the
    // texture takes the OpenGL target's pixels per window pixel, the rendering scale of the
    // window, so that it is drawn one to one (a smaller interface scale would blur it).
    const int id = m_cachedTexture->RenderToTexture(context != nullptr ? context->pixelScale : 1.0f);
    // Software painting on OpenGL binds programs of its own behind the render context's back.
    glUseProgram(0);
    // The direct glUseProgram call bypasses UseShaderProgram, so the context's record of the
    // current program is set by hand.
    if (context != nullptr)
        context->currentProgram = "common/Default";
    if (id >= 0 && context != nullptr)
    {
        // The painted texture has its colours already multiplied by alpha. Half-transparent white
        // is stored as 0.5 and shows as 0.5 over black; multiplying by alpha again would give
        // 0.25.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_BLEND);
        context->ApplyClip();
        context->UseShaderProgram("common/Texture");
        if (const auto found = context->programs.find("common/Texture");
            found != context->programs.end() && found->second != nullptr)
            SetUniform(*found->second, "texture0", 0);
        glColor4f(1.0f, 1.0f, 1.0f, 0.0f);
        DrawTextureQuad(static_cast<GLuint>(id),
                        {0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight())}, false, false);
        context->UseShaderProgram("common/Default");
    }
    glPopAttrib();
    // Comes after the attributes are restored, so this drawing does not inherit the texture's
    // blending.
    withIdentityProjection([this] { RenderOpenGLOver(); });
}

} // namespace Tarvel::JuceTarvelLib
