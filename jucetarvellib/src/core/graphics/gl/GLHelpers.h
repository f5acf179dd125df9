#pragma once

// Drawing helpers of the widgets that render with OpenGL: frame-buffer passes, fixed-function
// rings, discs, bands, stencil fills and textured quads, the batched polyline shader feed and
// the OpenGL error check. Colours are ARGB; a channel byte c is c / 255.
//
// Thread: the OpenGL render thread, with the context current.

#include <functional>
#include <string>
#include <vector>

#include <juce_opengl/juce_opengl.h>

#include "core/graphics/gl/GLGeometry.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
struct OpenGLRenderContext;
}

using GLDrawFunction = std::function<void()>;

// Draws into the frame buffer with the matrix and attribute state saved and restored around
// it; clears to clearColour first when clear is set. The function is released afterwards.
void RenderIntoFrameBuffer(juce::OpenGLFrameBuffer* frameBuffer, GLDrawFunction draw, juce::Colour clearColour,
                           bool clear);
// Draws into the frame buffer with an orthographic projection of the projection area (or of
// the frame buffer when the area is empty); the texture id, or -1 without a frame buffer.
int RenderToFrameBuffer(juce::OpenGLFrameBuffer* frameBuffer, GLDrawFunction draw, juce::Rectangle<int> projectionArea);
void DrawTextureQuad(GLuint textureId, juce::Rectangle<float> area, bool flip, bool clear);
// One quad over (x0, y0)-(x1, y1) with texture corners (0,0), (0,1), (1,1), (1,0) (reversed
// when flipped), in the current projection.
void DrawTexturedRectangle(float x0, float y0, float x1, float y1, bool flip = false);

// The fixed-function colour.
void SetGLColour(juce::Colour colour);
// A triangle strip of x, y pairs in the current projection; nothing under two points.
void DrawTriangleStrip(const std::vector<float>& vertices);
// An orthographic projection of (0, width) × (0, height) with alpha blending on, while the
// object lives; the matrices and the colour-buffer state are restored after.
class ScopedOrthoBlend
{
public:
    ScopedOrthoBlend(double width, double height, double zNear = -1.0, double zFar = 1.0);
    ~ScopedOrthoBlend();
    ScopedOrthoBlend(const ScopedOrthoBlend&) = delete;
    ScopedOrthoBlend& operator=(const ScopedOrthoBlend&) = delete;
};

void FillEllipse(juce::Point<float> centre, float rx, float ry, juce::Colour colour);
void DrawEllipseRing(juce::Point<float> centre, float rx, float ry, juce::Colour colour, float thickness);
void DrawAnnulusSegment(float radius1, float radius2, juce::Point<float> centre, juce::Colour colour1,
                        juce::Colour colour2, float startAngle, float endAngle, int segments);
void DrawPolylineBand(const GLPoints& points, juce::Colour edgeColour, juce::Colour outerColour);
void FillPolygonWithStencil(const GLPoints& points, GLDrawFunction fill);
void DrawEdgeShading(float width, float height, float bandWidth, float bandHeight);

// Sets the polyline shader's uniforms for one batch.
using GLUniformFunction = std::function<void(juce::OpenGLShaderProgram& program)>;
// Draws count points as quads of the polyline shader, at most 64 points per draw; returns
// the number of quads drawn. The uniform function is released at the end.
int LayoutSegments(const juce::Point<float>* points, int count, float lineWidth, juce::Rectangle<float> area,
                   GLUniformFunction uniforms, juce::OpenGLShaderProgram& program);

// Sets a uniform of the program when the program has it.
void SetUniform(juce::OpenGLShaderProgram& program, const char* name, float value);
void SetUniform(juce::OpenGLShaderProgram& program, const char* name, int value);

// "GL_INVALID_ENUM" and the others; "Unknown error" for any other code.
const char* OpenGLErrorName(GLenum code);
// Logs every pending OpenGL error with the place of the check; returns how many there were.
int CheckOpenGLErrorAt(const char* file, int line);
#define CheckOpenGLError() ::Tarvel::JuceTarvelLib::CheckOpenGLErrorAt(__FILE__, __LINE__)

} // namespace Tarvel::JuceTarvelLib
