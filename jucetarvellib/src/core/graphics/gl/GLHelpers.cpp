// OpenGL drawing helpers on the compatibility (fixed-function) profile.
#include "core/graphics/gl/GLHelpers.h"

#include <cmath>

#include "CLog.h"

namespace Tarvel::JuceTarvelLib
{

using namespace juce::gl;

namespace
{

// Draws the widgets' basic shapes, textures and frame-buffer passes with fixed-function OpenGL.
// Shape functions take their outlines from the geometry helpers, set a colour and send vertices
// through client-side arrays or glBegin/glEnd blocks. The frame-buffer passes bind a target,
// prepare the state, run the drawing function given to them and release the target. State handling
// differs: RenderIntoFrameBuffer and ScopedOrthoBlend restore what they saved, while
// RenderToFrameBuffer and DrawTextureQuad leave their projection and modelview matrices in place.
// Shapes use whatever projection and blending are current, so a pass or scope has to set these
// first.
void BlendForFrameBuffer()
{
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage accumulates in the buffer: drawing alpha 0.5 over
    // alpha 0.5 stores 0.5 * (1 - 0.5) + 0.5 = 0.75. With the colour factors it would store 0.5 *
    // 0.5 + 0.5 * 0.5 = 0.5, and the buffer would be too transparent when composited later.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ONE);
}

// Replaces both matrices without saving them. The origin is the bottom-left corner with y upwards,
// and the modelview matrix is left selected, so a transform made by the drawing code does not
// alter the projection.
void Ortho(double width, double height)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void DrawVertexArray(GLenum mode, const std::vector<float>& xy)
{
    if (xy.empty())
        return;
    // Client-side arrays: a buffer left bound by other drawing would turn the pointer into an offset.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    // OpenGL reads the vector's memory during glDrawArrays, so xy has to stay unchanged just until
    // that call returns.
    glVertexPointer(2, GL_FLOAT, 0, xy.data());
    glDrawArrays(mode, 0, static_cast<GLsizei>(xy.size() / 2));
    glDisableClientState(GL_VERTEX_ARRAY);
}

} // namespace

// Client arrays: Mesa's immediate mode reallocates a large buffer at every glEnd.
void DrawTexturedRectangle(float x0, float y0, float x1, float y1, bool flip)
{
    // Flipping swaps 0 and 1 on both texture axes, which is a half turn and not a mirror image:
    // corner (x0, y0) then samples (1, 1) instead of (0, 0).
    const float a = flip ? 1.0f : 0.0f;
    const float b = flip ? 0.0f : 1.0f;
    const float vertices[] = {x0, y0, x0, y1, x1, y1, x1, y0};
    const float texture[] = {a, a, a, b, b, b, b, a};
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, texture);
    glDrawArrays(GL_QUADS, 0, 4);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void RenderIntoFrameBuffer(juce::OpenGLFrameBuffer* frameBuffer, GLDrawFunction draw, juce::Colour clearColour,
                           bool clear)
{
    // Without a frame buffer draw is not called, but it is still released at the end.
    if (frameBuffer != nullptr)
    {
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        frameBuffer->makeCurrentRenderingTarget();
        const int w = frameBuffer->getWidth();
        const int h = frameBuffer->getHeight();
        glViewport(0, 0, w, h);
        // glClear obeys the scissor but not the viewport, so a clip rectangle left by the caller
        // would cut the clear short; the scissor is therefore set to the whole buffer.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, w, h);
        // The modelview matrix is the selected one here, so it alone is reset. The caller's
        // projection stays in force until draw sets another.
        glLoadIdentity();
        BlendForFrameBuffer();
        if (clear)
        {
            glClearColor(clearColour.getFloatRed(), clearColour.getFloatGreen(), clearColour.getFloatBlue(),
                         clearColour.getFloatAlpha());
            glClear(GL_COLOR_BUFFER_BIT);
        }
        if (draw)
            draw();
        frameBuffer->releaseAsRenderingTarget();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        // Popped last because the saved attributes include the matrix mode, which the matrix pops
        // above have just changed.
        glPopAttrib();
    }
    // draw is this function's own copy; emptying it destroys the captured objects before
    // returning.
    draw = nullptr;
}

int RenderToFrameBuffer(juce::OpenGLFrameBuffer* frameBuffer, GLDrawFunction draw, juce::Rectangle<int> projectionArea)
{
    if (frameBuffer == nullptr)
        return -1;
    // Both sides must be positive: an area of 200 x 0 falls back to the buffer's size. The area's
    // x and y are not used, as the projection starts at (0, 0).
    const bool useArea = projectionArea.getWidth() > 0 && projectionArea.getHeight() > 0;
    const int w = useArea ? projectionArea.getWidth() : frameBuffer->getWidth();
    const int h = useArea ? projectionArea.getHeight() : frameBuffer->getHeight();
    frameBuffer->makeCurrentRenderingTarget();
    Ortho(w, h);
    BlendForFrameBuffer();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (draw)
        draw();
    frameBuffer->releaseAsRenderingTarget();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    return static_cast<int>(frameBuffer->getTextureID());
}

void DrawTextureQuad(GLuint textureId, juce::Rectangle<float> area, bool flip, bool clear)
{
    const float w = area.getWidth();
    const float h = area.getHeight();
    // Only the size of area counts. Projection and quad both span (0, 0) to (w, h), so the texture
    // fills the current viewport wherever area lies.
    Ortho(w, h);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, textureId);
    if (clear)
        glClear(GL_COLOR_BUFFER_BIT);
    DrawTexturedRectangle(0.0f, 0.0f, w, h, flip);
    // Texturing is switched off again so that plain coloured shapes drawn next are not textured.
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void FillEllipse(juce::Point<float> centre, float rx, float ry, juce::Colour colour)
{
    // The centre is the hub of the fan, and the rim ends on its starting point, which closes the
    // disc. Radii of 10 give 20 steps, so 21 rim points and 22 vertices.
    std::vector<float> xy{centre.x, centre.y};
    for (const auto& p : EllipseRimPoints(centre, rx, ry))
    {
        xy.push_back(p.x);
        xy.push_back(p.y);
    }
    SetGLColour(colour);
    DrawVertexArray(GL_TRIANGLE_FAN, xy);
}

void DrawEllipseRing(juce::Point<float> centre, float rx, float ry, juce::Colour colour, float thickness)
{
    const float half = thickness / 2.0f;
    // The rim is computed around the origin so that dividing by the radii yields a unit direction,
    // which is then scaled to an outer and an inner radius. With rx = 10 and thickness 4 the ring
    // runs from 12 to 8 horizontally. A zero radius gives direction 0, which avoids the division
    // and flattens that axis onto the centre.
    const GLPoints rim = EllipseRimPoints({0.0f, 0.0f}, rx, ry);
    std::vector<float> xy;
    xy.reserve(rim.size() * 4);
    for (const auto& p : rim)
    {
        const float ux = rx != 0.0f ? p.x / rx : 0.0f;
        const float uy = ry != 0.0f ? p.y / ry : 0.0f;
        xy.push_back(centre.x + ux * (rx + half));
        xy.push_back(centre.y + uy * (ry + half));
        xy.push_back(centre.x + ux * (rx - half));
        xy.push_back(centre.y + uy * (ry - half));
    }
    SetGLColour(colour);
    DrawVertexArray(GL_QUAD_STRIP, xy);
}

void DrawAnnulusSegment(float radius1, float radius2, juce::Point<float> centre, juce::Colour colour1,
                        juce::Colour colour2, float startAngle, float endAngle, int segments)
{
    GLPoints first;
    GLPoints second;
    ArcPoints(first, centre, radius1, segments, startAngle, endAngle);
    ArcPoints(second, centre, radius2, segments, startAngle, endAngle);
    // ArcPoints adds nothing when endAngle is not above startAngle, so such a segment ends here,
    // before glBegin.
    if (first.size() < 2 || second.size() < 2)
        return;
    glBegin(GL_QUADS);
    for (size_t i = 0; i + 1 < first.size() && i + 1 < second.size(); ++i)
    {
        SetGLColour(colour1);
        glVertex2f(first[i].x, first[i].y);
        glVertex2f(first[i + 1].x, first[i + 1].y);
        SetGLColour(colour2);
        // The second arc is walked backwards so that the four corners go round the quad; in
        // forward order its sides would cross. The colours blend from colour1 at radius1 to
        // colour2 at radius2.
        glVertex2f(second[i + 1].x, second[i + 1].y);
        glVertex2f(second[i].x, second[i].y);
    }
    glEnd();
}

void DrawPolylineBand(const GLPoints& points, juce::Colour edgeColour, juce::Colour outerColour)
{
    const size_t n = points.size();
    if (n < 3)
        return;
    // A closed line repeats its first point at the end, so the neighbours across the seam are
    // points[n - 2] and points[1]. Both ends then get the same normal and the band joins without a
    // gap.
    const bool closed = points.front() == points.back();
    glBegin(GL_QUAD_STRIP);
    for (size_t i = 0; i < n; ++i)
    {
        const auto& p = points[i];
        juce::Point<float> before = i > 0 ? points[i - 1] : (closed ? points[n - 2] : p);
        juce::Point<float> after = i + 1 < n ? points[i + 1] : (closed ? points[1] : p);
        juce::Point<float> normal;
        const auto addNormal = [&normal](juce::Point<float> a, juce::Point<float> b) {
            const float length = a.getDistanceFrom(b);
            if (length > 0.0f)
                normal += juce::Point<float>(-(b.y - a.y) / length, (b.x - a.x) / length);
        };
        // Adding the unit normals of both adjoining segments gives the direction halfway between
        // them. A line going right and then up has normals (0, 1) and (-1, 0), so its corner uses
        // about (-0.71, 0.71). Segments of zero length add nothing, and if the line doubles back
        // the normals cancel and the band has no width there.
        addNormal(before, p);
        addNormal(p, after);
        const float length = std::hypot(normal.x, normal.y);
        if (length > 0.0f)
            normal /= length;
        SetGLColour(edgeColour);
        glVertex2f(p.x, p.y);
        SetGLColour(outerColour);
        glVertex2f(p.x + normal.x * 3.0f, p.y + normal.y * 3.0f);
    }
    glEnd();
}

void FillPolygonWithStencil(const GLPoints& points, GLDrawFunction fill)
{
    if (!points.empty())
    {
        glEnable(GL_STENCIL_TEST);
        glClear(GL_STENCIL_BUFFER_BIT);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        // The test fails for each fragment, so the fan draws no colour and merely inverts the
        // stencil where it covers a pixel. Pixels covered an odd number of times end with the low
        // bit set, which gives the even-odd interior even for concave outlines: a pixel under two
        // triangles is back at 0, one under three is inside.
        glStencilFunc(GL_NEVER, 0, 1);
        glStencilOp(GL_INVERT, GL_INVERT, GL_INVERT);
        std::vector<float> xy;
        for (const auto& p : points)
        {
            xy.push_back(p.x);
            xy.push_back(p.y);
        }
        DrawVertexArray(GL_TRIANGLE_FAN, xy);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glStencilFunc(GL_EQUAL, 1, 1);
        // Each pixel's stencil is zeroed when fill touches it, so overlapping shapes within fill
        // paint a pixel just once, as long as fill leaves the stencil state alone.
        glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
        if (fill)
            fill();
        glDisable(GL_STENCIL_TEST);
        glClear(GL_STENCIL_BUFFER_BIT);
    }
    fill = nullptr;
}

void DrawEdgeShading(float width, float height, float bandWidth, float bandHeight)
{
    const juce::Colour dark(static_cast<uint8_t>(0), 0, 0, static_cast<uint8_t>(153));
    const juce::Colour clear = juce::Colours::transparentBlack;
    const auto band = [&](float x0, float y0, float x1, float y1, bool horizontalFade, bool darkAtStart) {
        // Corners in order (x0,y0), (x1,y0), (x1,y1), (x0,y1); the dark edge is at the start
        // or end of the fade direction.
        const auto colourAt = [&](float x, float y) {
            // Exact comparison works because x and y are the same values that were passed in as
            // the band's corners. For the right band x0 is the inner edge and darkAtStart is
            // false, so x0 gets clear and x1 gets dark.
            const bool atStart = horizontalFade ? x == x0 : y == y0;
            SetGLColour(atStart == darkAtStart ? dark : clear);
        };
        colourAt(x0, y0);
        glVertex2f(x0, y0);
        colourAt(x1, y0);
        glVertex2f(x1, y0);
        colourAt(x1, y1);
        glVertex2f(x1, y1);
        colourAt(x0, y1);
        glVertex2f(x0, y1);
    };
    // The bands overlap in the corners. With source-alpha blending two layers of alpha 0.6 cover 1
    // - 0.4 * 0.4 = 0.84 at the outermost point.
    glBegin(GL_QUADS);
    band(0.0f, 0.0f, bandWidth, height, true, true);              // left
    band(width - bandWidth, 0.0f, width, height, true, false);    // right
    band(0.0f, 0.0f, width, bandHeight, false, true);             // top
    band(0.0f, height - bandHeight, width, height, false, false); // bottom
    glEnd();
}

void SetUniform(juce::OpenGLShaderProgram& program, const char* name, float value)
{
    // The location is -1 for a name the linked program does not use. glUniform writes to the
    // program in use, so program has to be in use already.
    const GLint location = glGetUniformLocation(program.getProgramID(), name);
    if (location >= 0)
        glUniform1f(location, value);
}

// Separate from the float version because OpenGL rejects glUniform1f on an int uniform; the
// argument's type picks the call, so 2 and 2.0f are not interchangeable.
void SetUniform(juce::OpenGLShaderProgram& program, const char* name, int value)
{
    const GLint location = glGetUniformLocation(program.getProgramID(), name);
    if (location >= 0)
        glUniform1i(location, value);
}

int LayoutSegments(const juce::Point<float>* points, int count, float lineWidth, juce::Rectangle<float> area,
                   GLUniformFunction uniforms, juce::OpenGLShaderProgram& program)
{
    const std::vector<PolylineBatch> batches = SplitPolylineBatches(points, count, lineWidth);
    const GLuint id = program.getProgramID();
    const float height = area.getHeight();
    int iter = 0;
    for (const PolylineBatch& batch : batches)
    {
        // Zeroed for each batch and uploaded at full length, so a short last batch does not leave
        // the previous batch's points in the shader's array.
        float segments[kPolylineBatchPoints * 2] = {};
        for (int i = 0; i < batch.count; ++i)
        {
            segments[2 * i] = points[batch.first + i].x;
            segments[2 * i + 1] = points[batch.first + i].y;
        }
        const GLint location = glGetUniformLocation(id, "segments");
        if (location >= 0)
            glUniform2fv(location, kPolylineBatchPoints, segments);
        SetUniform(program, "nb_segments", batch.count);
        SetUniform(program, "width", batch.right - batch.left);
        SetUniform(program, "total_width", area.getWidth());
        SetUniform(program, "offset_x", batch.left);
        SetUniform(program, "height", height);
        SetUniform(program, "iter", iter);
        // Runs after the standard uniforms, so the callback can override them for this batch.
        if (uniforms)
            uniforms(program);
        DrawTexturedRectangle(batch.left, 0.0f, batch.right, height);
        ++iter;
    }
    uniforms = nullptr;
    return iter;
}

const char* OpenGLErrorName(GLenum code)
{
    switch (code)
    {
    case GL_INVALID_ENUM:
        return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
        return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
        return "GL_INVALID_OPERATION";
    case GL_OUT_OF_MEMORY:
        return "GL_OUT_OF_MEMORY";
    default:
        return "Unknown error";
    }
}

int CheckOpenGLErrorAt(const char* file, int line)
{
    int found = 0;
    // A context without error reporting repeats its answer: a bound keeps the loop finite.
    for (GLenum code = glGetError(); code != GL_NO_ERROR && found < 64; code = glGetError())
    {
        ++found;
        // The number is logged beside the name because codes such as
        // GL_INVALID_FRAMEBUFFER_OPERATION have no name in OpenGLErrorName.
        TLOG("gui", CLog::Warning,
             "[OpenGL Error] " << code << ": " << OpenGLErrorName(code) << " at " << file << ":" << line);
    }
    return found;
}

void SetGLColour(juce::Colour c)
{
    // Legal between glBegin and glEnd, which the bands and annulus segments rely on for colours
    // per vertex. The colour stays current for later drawing.
    glColor4f(c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha());
}

void DrawTriangleStrip(const std::vector<float>& vertices)
{
    // The limit counts floats: two points pass but form no triangle, as a strip of n points yields
    // n - 2.
    if (vertices.size() < 4)
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices.data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(vertices.size() / 2));
    glDisableClientState(GL_VERTEX_ARRAY);
}

ScopedOrthoBlend::ScopedOrthoBlend(double width, double height, double zNear, double zFar)
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, width, 0.0, height, zNear, zFar);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // This attribute group holds both the blend switch and the blend function, so one pop undoes
    // the two calls below.
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

ScopedOrthoBlend::~ScopedOrthoBlend()
{
    glPopAttrib();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    // The modelview matrix is left selected, whatever mode was active before the constructor ran.
    glMatrixMode(GL_MODELVIEW);
}

} // namespace Tarvel::JuceTarvelLib
