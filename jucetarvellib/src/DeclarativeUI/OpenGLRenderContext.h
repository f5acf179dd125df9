#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>

#include <juce_opengl/juce_opengl.h>

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

class SmartComponent;

// The state one tree of smart components shares while it renders with OpenGL. Drawables find
// it up their parent chain and read its render scale. Used on the thread where the OpenGL
// context is current; it takes no lock.
struct OpenGLRenderContext
{
    SmartComponent* root = nullptr;                    // not owned
    juce::OpenGLContext* openGLContext = nullptr;      // not owned
    juce::AffineTransform transform;                   // current transform of the traversal
    juce::Image readbackImage;                         // frame-buffer copy
    uint8_t* readbackPixels = nullptr;                 // into readbackImage
    std::deque<juce::Rectangle<int>> clipStack;        // scissor rectangles, top = last pushed
    std::deque<juce::Rectangle<int>> viewportStack;    // viewports, top = last pushed
    std::string currentProgram;                        // shader program in use
    std::map<std::string, std::unique_ptr<juce::OpenGLShaderProgram>> programs;
    float renderScale = 1.0f;                          // scale of the interface
    float desktopScale = 1.0f;                         // largest display scale, at least 1
    float pixelScale = 1.0f;                           // OpenGL rendering scale of the window
    bool needsOpenGL = false;                          // some component renders with OpenGL
};

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
