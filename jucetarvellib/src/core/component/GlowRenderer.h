#pragma once

// A glow: any OpenGL drawing blurred in two passes (along y into one frame buffer, then along
// x onto the target). The frame buffers stay between frames and are made again only when the
// area's size changes.
//
// Thread: the OpenGL render thread of the component's context, with the context current; the
// frame buffers are released there too.

#include <memory>

#include <juce_opengl/juce_opengl.h>

#include "core/graphics/gl/GLHelpers.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SmartComponent;
}

class GlowRenderer
{
public:
    GlowRenderer() = default;
    ~GlowRenderer();
    GlowRenderer(const GlowRenderer&) = delete;
    GlowRenderer& operator=(const GlowRenderer&) = delete;

    // Nothing without a component or its render context.
    void Render(DeclarativeUI::SmartComponent* component, juce::Rectangle<float> area, GLDrawFunction draw);
    void ReleaseFrameBuffers();

    float sigma = 1.0f;          // blur width, times the component's render scale
    float glowMultiplier = 1.0f; // intensity handed to the shaders

    const juce::OpenGLFrameBuffer* GetFirstPass() const { return firstPass.get(); }
    const juce::OpenGLFrameBuffer* GetSecondPass() const { return secondPass.get(); }

private:
    std::unique_ptr<juce::OpenGLFrameBuffer> firstPass;
    std::unique_ptr<juce::OpenGLFrameBuffer> secondPass;
    juce::Rectangle<float> lastArea;
};

} // namespace Tarvel::JuceTarvelLib
