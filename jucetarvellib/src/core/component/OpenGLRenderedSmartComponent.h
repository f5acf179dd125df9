#pragma once

// A smart component whose whole painted content, children included, is drawn into an OpenGL
// texture and shown by the view's OpenGL render pass instead of by JUCE's software painting.
// While the view's OpenGL context exists the component carries a CachedTexture as its JUCE
// cached component image: JUCE then paints nothing for it and reports every repaint to the
// cached image, which collects the dirty areas; the render pass repaints only those into the
// texture, at the render scale, and draws the texture over the component's area. Without a
// context JUCE paints the component in software like any other.
//
// Thread: layout and invalidation on the message thread; RenderOpenGLContent, RenderToTexture
// and the context hooks on the render thread, which holds the message-manager lock while it
// touches components (the view takes it for the whole pass).

#include <functional>
#include <memory>

#include <juce_opengl/juce_opengl.h>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class OpenGLRenderedSmartComponent : public DeclarativeUI::SmartComponent
{
public:
    class CachedTexture : public juce::CachedComponentImage
    {
    public:
        explicit CachedTexture(OpenGLRenderedSmartComponent& owner)
            : m_owner(owner)
        {
        }
        ~CachedTexture() override;

        void paint(juce::Graphics&) override {}
        bool invalidateAll() override;
        bool invalidate(const juce::Rectangle<int>& area) override;
        void releaseResources() override;

        // The texture id after repainting the dirty areas into it; -1 without a current
        // OpenGL context or when the frame buffer cannot be made (the dirty areas stay).
        int RenderToTexture(float scale);
        // Frees the frame buffer's GL objects (a context must be current) and the buffer.
        void ReleaseFrameBuffer();

        const juce::RectangleList<int>& GetInvalidRegion() const { return m_invalidRegion; }
        const juce::OpenGLFrameBuffer* GetFrameBuffer() const { return m_frameBuffer.get(); }

        // The root of an OpenGL-rendered tree ends a repaint request here instead of passing
        // it up to the host, whose own software layer would then repaint the area for nothing,
        // and calls onInvalidated to ask for a frame.
        void StopRepaintsHere(std::function<void()> onInvalidated) { m_onInvalidated = std::move(onInvalidated); }

    private:
        bool EnsureFrameBuffer(float scale, juce::OpenGLContext& context);
        bool Invalidated();

        OpenGLRenderedSmartComponent& m_owner;
        juce::RectangleList<int> m_invalidRegion;
        std::function<void()> m_onInvalidated;
        std::unique_ptr<juce::OpenGLFrameBuffer> m_frameBuffer;
    };

    explicit OpenGLRenderedSmartComponent(const std::string& name);

    void RenderOpenGLContent() override;
    void OpenGLContextCreated() override;
    void OpenGLContextClosing() override;
    void UpdateChildrenLayout() override;
    void UpdateGLRenderFlag() override {}
    bool NeedsOpenGLRendering() const override { return false; }

    // Drawn after and before the texture, with an identity projection.
    virtual void RenderOpenGLOver() {}
    virtual void RenderOpenGLUnder() {}

    // Installs image as the JUCE cached image when it differs from the installed one (JUCE
    // deletes the old one and repaints); null removes it. The message-manager lock must be
    // held (the message thread, or the render pass).
    void InstallCachedTexture(juce::CachedComponentImage* image);
    CachedTexture* GetCachedTexture() const { return m_cachedTexture; }

private:
    CachedTexture* m_cachedTexture = nullptr;
};

} // namespace Tarvel::JuceTarvelLib
