#pragma once

// Shows one image at a time through OpenGL, for images that change often (the frames of an
// animation, handed over through SetOverrideImage). Each distinct image shown gets one texture,
// so an animation cycling through the same frames uploads each frame once until the cache is
// flushed (a layout change, SetOverrideImage with flush, the context closing). Nothing is
// painted in software.
//
// Thread: SetOverrideImage and the layout on the message thread; rendering and the context's
// closing on the render thread, under the message manager's lock the view takes for the frame,
// which keeps the two apart (the widget takes no lock of its own).

#include <memory>
#include <unordered_map>

#include <juce_opengl/juce_opengl.h>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class GLAnimatedImage : public DeclarativeUI::SmartComponent
{
public:
    explicit GLAnimatedImage(const std::string& name);
    ~GLAnimatedImage() override;

    void SetOverrideImage(const juce::Image& image) override { SetOverrideImage(image, false); }
    // flush: drop every cached texture before the next frame.
    void SetOverrideImage(const juce::Image& image, bool flush);
    void RenderOpenGLContent() override;
    void OpenGLContextClosing() override;
    void UpdateChildrenLayout() override;
    void PaintDrawables(juce::Graphics&) override {}

    const juce::Image& GetCurrentImage() const { return currentImage; }
    size_t GetCachedTextureCount() const { return textureCache.size(); }
    // Textures loaded since construction (render thread).
    int GetUploadCount() const { return uploads; }

private:
    // The entry keeps its image referenced: the pixel data is the key, and data that was
    // freed could be reused by another image, which would then show a stale texture.
    struct CachedTexture
    {
        juce::Image image;
        std::unique_ptr<juce::OpenGLTexture> texture;
    };

    void FlushTextures();

    juce::Image currentImage;
    std::unordered_map<const juce::ImagePixelData*, CachedTexture> textureCache;
    bool cacheStale = false;
    int uploads = 0;
};

} // namespace Tarvel::JuceTarvelLib
