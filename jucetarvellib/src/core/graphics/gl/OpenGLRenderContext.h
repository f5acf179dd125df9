#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <juce_opengl/juce_opengl.h>

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

// The state one tree of smart components shares while it renders with OpenGL. Drawables find
// it up their parent chain and read its render scale. Used on the thread where the OpenGL
// context is current; it takes no lock.
struct OpenGLRenderContext
{
    juce::Component* root = nullptr;                // the root smart component, not owned
    juce::OpenGLContext* openGLContext = nullptr;   // not owned
    juce::AffineTransform transform;                // current transform of the traversal
    juce::Image readbackImage;                      // frame-buffer copy
    uint8_t* readbackPixels = nullptr;              // into readbackImage
    std::deque<juce::Rectangle<int>> clipStack;     // scissor rectangles, top = last pushed
    std::deque<juce::Rectangle<int>> viewportStack; // viewports, top = last pushed
    std::string currentProgram;                     // shader program in use
    std::map<std::string, std::unique_ptr<juce::OpenGLShaderProgram>> programs;
    float renderScale = 1.0f;   // scale of the interface
    float desktopScale = 1.0f;  // largest display scale, at least 1
    float pixelScale = 1.0f;    // OpenGL rendering scale of the window
    bool needsOpenGL = false;   // some component renders with OpenGL
    float animationTime = 0.0f; // seconds, advanced by the view each frame
    // Textures the tree's widgets keep between frames, by key; freed when the context closes.
    std::map<std::string, std::unique_ptr<juce::OpenGLTexture>> textureCache;
    // Frames left before a cache is dropped; 0 or less: kept. The texture cache, and the
    // read-back image.
    int textureCacheFrames = 0;
    int readbackCacheFrames = 0;
    // Asks the view for a frame; requests made in one turn of the message loop share it. Set by
    // the view; without it a request goes to the OpenGL context at once. requestFrameFor names
    // the part of the root (in its coordinates) that changed; requestFrame asks for all of it.
    std::function<void()> requestFrame;
    std::function<void(juce::Rectangle<int>)> requestFrameFor;
    // While set, the clips stay inside damageScissor (pixels, bottom-left origin): the view
    // redraws only the part of the window that changed, and components outside it are skipped.
    bool hasDamageScissor = false;
    juce::Rectangle<int> damageScissor;

    // transform = transform followed by t.
    void ApplyTransform(const juce::AffineTransform& t) { transform = transform.followedBy(t); }
    // r is in OpenGL's bottom-left coordinates, in interface units; it is scaled to pixels,
    // pushed as viewport, and pushed as scissor intersected with the current one (the empty
    // rectangle when they do not overlap).
    void PushClip(juce::Rectangle<int> r);
    // Scissor and viewport from the tops of the stacks (the OpenGL context must be current).
    void ApplyClip() const;
    void PopClip();
    // Compiles the program from its shader files on first use, then uses it; "common/Default"
    // is the fixed-function pipeline. The OpenGL context must be current.
    void UseShaderProgram(const std::string& name);
    static std::string GetShaderPath(const std::string& program, const std::string& fileName);
    void PrepareReadbackImage();
    void ReadFramebuffer();
    // Adapts the state to the root's current size: empty stacks, identity transform, and a
    // read-back image large enough.
    void BeginFrame();
    // Counts both cache lifetimes down by one frame, dropping a cache whose count reaches 0.
    void CountDownCacheLifetimes();
    // Frees every cached texture (the OpenGL context must be current).
    void FreeTextureCache();
    // Takes the window's OpenGL rendering scale and the largest display scale (at least 1)
    // when they differ and are positive.
    void UpdateScales(float renderingScale, float displayScale);
};

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
