#include "rest/widgets/displays/GLAnimatedImage.h"

#include "core/graphics/gl/GLHelpers.h"

namespace Tarvel::JuceTarvelLib
{

GLAnimatedImage::GLAnimatedImage(const std::string& name)
    : SmartComponent(name)
{
    SetOpenGLRendered(true);
}

// A texture frees its handle only with its own context current; otherwise the handle goes with
// the context.
GLAnimatedImage::~GLAnimatedImage() = default;

void GLAnimatedImage::SetOverrideImage(const juce::Image& image, bool flush)
{
    if (flush)
        cacheStale = true;
    if (image.getPixelData() == currentImage.getPixelData())
        return;
    currentImage = image;
    TriggerGLRepaint();
}

void GLAnimatedImage::UpdateChildrenLayout()
{
    cacheStale = true;
}

void GLAnimatedImage::OpenGLContextClosing()
{
    FlushTextures();
}

void GLAnimatedImage::FlushTextures()
{
    for (auto& [key, entry] : textureCache)
        if (entry.texture != nullptr)
            entry.texture->release();
    textureCache.clear();
}

void GLAnimatedImage::RenderOpenGLContent()
{
    using namespace juce::gl;
    if (juce::OpenGLContext::getCurrentContext() == nullptr || !currentImage.isValid())
        return;
    if (cacheStale)
    {
        FlushTextures();
        cacheStale = false;
    }
    CachedTexture& entry = textureCache[currentImage.getPixelData()];
    if (entry.texture == nullptr)
    {
        entry.image = currentImage;
        entry.texture = std::make_unique<juce::OpenGLTexture>();
        entry.texture->loadImage(currentImage);
        ++uploads;
    }
    if (entry.texture == nullptr)
        return;
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    // The fixed-function texture stage multiplies by the current colour: opaque white shows the
    // image as it is.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    DrawTextureQuad(entry.texture->getTextureID(),
                    {0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight())}, false, false);
}

} // namespace Tarvel::JuceTarvelLib
