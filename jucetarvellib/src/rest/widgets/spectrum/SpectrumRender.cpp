// What the spectrum shows: the dB grid, the frequency lines and the curves through OpenGL, the
// labels in software over them.
#include "rest/widgets/spectrum/Spectrum.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <juce_opengl/juce_opengl.h>

#include "core/graphics/TDrawable.h"
#include "core/graphics/gl/GLHelpers.h"
#include "core/graphics/gl/OpenGLRenderContext.h"

namespace Tarvel::JuceTarvelLib
{

using namespace juce::gl;

namespace
{

// True once both limits have left the extreme values that mouseDown writes. The exact float
// comparison is sound because those values are assigned, never computed.
bool AutoRangeStarted(float minimum, float maximum)
{
    return maximum != -std::numeric_limits<float>::max() && minimum != std::numeric_limits<float>::max();
}

// trunc(top) - (trunc(top) mod interval), the remainder taking the sign of trunc(top).
int FirstLevel(float top, int interval)
{
    // Both steps round towards zero, so a negative top starts above itself: top -5 with interval
    // 12 gives -5 - (-5) = 0, while top 40 gives 36. Callers must drop a first level that lies
    // outside the range.
    const int t = static_cast<int>(top);
    return t - t % interval;
}
} // namespace

float Spectrum::GetFontHeight() const
{
    return const_cast<Spectrum*>(this)->GetCurrentDrawable().GetTextDrawable().GetFont().getHeight();
}

void Spectrum::GetGridRange(float& top, float& bottom) const
{
    if (!AutoRangeStarted(minDb, maxDb))
    {
        top = -180.0f;
        bottom = -220.0f;
        return;
    }
    top = std::min(maxDb, 36.0f);
    bottom = std::max(minDb, -280.0f);
}

// Fills the stream's drawing buffers for the current mode. With dbAutoScale it also widens minDb
// and maxDb, which all streams share, so a stream built later in the frame may be scaled to a
// wider range than an earlier one.
bool Spectrum::BuildCurve(size_t index)
{
    Stream& stream = m_streams[index];
    // The smallest size bounds every index below, whichever buffer is shorter than the draw width.
    const size_t n = std::min({m_drawWidth, stream.db.size(), stream.curve.size(), stream.gradient.size()});
    if (n == 0)
        return false;
    for (size_t j = 0; j < n; ++j)
    {
        const float v = stream.db[j];
        if (dbAutoScale)
        {
            // After a reset the first value replaces both limits: -70 gives min -70 and max -70.
            // From then on the range only widens until the next click.
            minDb = std::max(std::min(minDb, v), -280.0f);
            maxDb = std::min(std::max(maxDb, v), 36.0f);
        }
        stream.curve[j] = {static_cast<float>(j), v};
        stream.gradient[j] = {static_cast<float>(j), v};
    }
    // An empty range has no scale: no curve this frame.
    const float range = maxDb - minDb;
    // A flat spectrum under automatic scaling gives range 0, which would divide by zero; isfinite
    // also rejects NaN and the infinite difference of reset limits.
    if (!(range != 0.0f) || !std::isfinite(range))
        return false;
    const float height = static_cast<float>(getHeight());
    const int mode = displayMode;
    if (mode != GradientMode)
        for (size_t j = 0; j < n; ++j)
        {
            // std::clamp needs its bounds in order, so they are sorted here; minDb above maxDb
            // then simply turns the axis over.
            const float v = clipCurveInBounds ? std::clamp(stream.db[j], std::min(minDb, maxDb), std::max(minDb, maxDb))
                                              : stream.db[j];
            // With -160..0 dB and height 200, a value of -40 lands at 120 / 160 * 200 = 150 above
            // the bottom.
            stream.curve[j].y = (v - minDb) / range * height;
        }
    if (mode == CurveMode || mode == PlainCurveOutlinedMode)
    {
        stream.stroke.clear();
        StrokePolyline(stream.curve, GetRenderScale() * curveThickness, stream.stroke);
    }
    if (mode == PlainCurveMode || mode == CurveGradientMode || mode == PlainCurveOutlinedMode)
    {
        // The two extra corners close the area under the curve along y = 0. They go right then
        // left, since the curve ends at the right; the other order would make the outline cross
        // itself.
        stream.fillPolygon.assign(stream.curve.begin(), stream.curve.begin() + static_cast<std::ptrdiff_t>(n));
        stream.fillPolygon.push_back({static_cast<float>(n), 0.0f});
        stream.fillPolygon.push_back({0.0f, 0.0f});
    }
    if (mode == GradientMode || mode == CurveGradientMode)
        for (size_t j = 0; j < n; ++j)
        {
            // Clamped even when clipCurveInBounds is off, because an opacity has to stay within
            // 0..1.
            float t = (std::clamp(stream.db[j], std::min(minDb, maxDb), std::max(minDb, maxDb)) - minDb) / range;
            if (wantExpAlphaMapping)
                t = m_opacityMapping.Map(t);
            stream.gradient[j].y = t;
        }
    return true;
}

void Spectrum::DrawGradientColumns(const Stream& stream) const
{
    const float height = static_cast<float>(getHeight());
    const float alpha = static_cast<float>(stream.colour.getAlpha());
    for (const juce::Point<float>& p : stream.gradient)
    {
        // Alpha 200 at opacity 0.5 gives 100. The limits on both sides keep the narrowing to a
        // byte from wrapping round.
        const long a = std::min(255L, std::lround(alpha * p.y));
        SetGLColour(stream.colour.withAlpha(static_cast<uint8_t>(std::max(0L, a))));
        glRectf(p.x, 0.0f, p.x + 1.0f, height);
    }
}

void Spectrum::DrawFadeQuad(const Stream& stream) const
{
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    glBegin(GL_QUADS);
    SetGLColour(stream.colour);
    glVertex2f(0.0f, height);
    glVertex2f(width, height);
    // The cast selects the byte overload of withAlpha; a plain 0 would be ambiguous between byte
    // and float.
    SetGLColour(stream.colour.withAlpha(static_cast<uint8_t>(0)));
    glVertex2f(width, 0.0f);
    glVertex2f(0.0f, 0.0f);
    glEnd();
}

// Draws back to front: grid, frequency lines, then streams in index order. The grid range is read
// before BuildCurve runs, so under automatic scaling the grid shows the limits left by the
// previous frame.
void Spectrum::RenderOpenGLContent()
{
    if (GetRenderContext() == nullptr || juce::OpenGLContext::getCurrentContext() == nullptr)
        return;
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    const float s = GetRenderScale();
    const float h = GetFontHeight();
    const float drawWidth = static_cast<float>(m_drawWidth);

    const ScopedOrthoBlend projection(width, height);

    float top = 0.0f;
    float bottom = 0.0f;
    GetGridRange(top, bottom);
    SetGLColour(gridColour);
    if (displayMode != GradientMode && top != bottom)
    {
        // Slightly wider than the 3 * h label box of PaintDrawables, which leaves a gap between
        // the text and the lines.
        const float labelWidth = displayAmplitudeLabels ? 3.2f * h : 0.0f;
        // At least 1: an interval of 0 would divide by zero in FirstLevel and never end the loop.
        const int interval = std::max(1, dbLinesInterval);
        for (int level = FirstLevel(top, interval); level > static_cast<int>(bottom); level -= interval)
        {
            const float y = (static_cast<float>(level) - bottom) / (top - bottom) * height;
            // Drops lines within about one text height of the range's top end, and also a first
            // level above top, where height - y is negative. PaintDrawables applies the same
            // limit, so a line and its label disappear together.
            if (height - y <= 1.1f * h)
                continue;
            // The flipped projection is set up only further down, so the grid mirrors its
            // coordinates by hand.
            if (flipCurve)
                glRectf(labelWidth, height - y, drawWidth, height - y - s);
            else
                glRectf(labelWidth, y, drawWidth, y + s);
        }
    }
    if (displayVerticalLines)
    {
        const float labelHeight = displayFrequencyLabels ? h : 0.0f;
        for (const GridLine& line : m_minorLines)
        {
            const float y0 = line.isShort ? labelHeight : 0.0f;
            if (frequencyLabelsOnTop)
                glRectf(line.x, 0.0f, line.x + s, height - y0);
            else
                glRectf(line.x, y0, line.x + s, height);
        }
        SetGLColour(boldLinesColour);
        for (const GridLine& line : m_majorLines)
        {
            if (frequencyLabelsOnTop)
                glRectf(line.x, 0.0f, line.x + 2.0f * s, height - labelHeight);
            else
                glRectf(line.x, labelHeight, line.x + 2.0f * s, height);
        }
    }
    if (flipCurve)
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Bottom and top are swapped, putting y = 0 at the upper edge, so BuildCurve's coordinates
        // serve both orientations unchanged.
        glOrtho(0.0, width, height, 0.0, -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
    }

    for (size_t i = 0; i < m_streams.size(); ++i)
    {
        const Stream& stream = m_streams[i];
        if (!stream.hasData || !stream.display)
            continue;
        // The outlined mode is exempt because its outline has a colour of its own. Streams skipped
        // here or above never reach BuildCurve and so do not widen the automatic range.
        if (displayMode != PlainCurveOutlinedMode && stream.colour.getAlpha() == 0)
            continue;
        if (!BuildCurve(i))
            continue;
        const auto plainFill = [this, &stream, width, height] {
            if (fillPrettyAlpha)
                FillPolygonWithStencil(stream.fillPolygon, [this, &stream] { DrawFadeQuad(stream); });
            else
                FillPolygonWithStencil(stream.fillPolygon, [&stream, width, height] {
                    SetGLColour(stream.colour);
                    glRectf(0.0f, 0.0f, width, height);
                });
        };
        switch (displayMode)
        {
        case CurveMode:
            SetGLColour(stream.colour);
            DrawTriangleStrip(stream.stroke);
            break;
        case GradientMode:
            DrawGradientColumns(stream);
            break;
        case PlainCurveMode:
            plainFill();
            break;
        case CurveGradientMode:
            FillPolygonWithStencil(stream.fillPolygon, [this, &stream] { DrawGradientColumns(stream); });
            break;
        case PlainCurveOutlinedMode:
            // Fill first, so that the outline stays visible on top of it.
            plainFill();
            SetGLColour(stream.outlineColour);
            DrawTriangleStrip(stream.stroke);
            break;
        default:
            break;
        }
    }
}

void Spectrum::PaintDrawables(juce::Graphics& g)
{
    const float height = static_cast<float>(getHeight());
    const float h = GetFontHeight();
    const juce::Font font = GetCurrentDrawable().GetTextDrawable().GetFont();
    if (displayFrequencyLabels)
    {
        g.setColour(gridHighlightColour);
        g.setFont(font);
        for (const GridLine& line : m_majorLines)
        {
            // Half of the 100 pixel text box, which centres the label on its line.
            const int x = static_cast<int>(line.x - 50.0f);
            if (frequencyLabelsOnTop)
                g.drawText(line.label,
                           juce::Rectangle<float>(static_cast<float>(x), 0.0f, 100.0f,
                                                  static_cast<float>(static_cast<int>(h))),
                           juce::Justification::centred, false);
            else
                g.drawText(line.label,
                           juce::Rectangle<float>(static_cast<float>(x),
                                                  static_cast<float>(static_cast<int>(height - 0.8f * h)), 100.0f,
                                                  static_cast<float>(static_cast<int>(h))),
                           juce::Justification::centredBottom, false);
        }
    }
    float top = 0.0f;
    float bottom = 0.0f;
    GetGridRange(top, bottom);
    if (displayMode == GradientMode || !displayAmplitudeLabels || top == bottom)
        return;
    const float w = 3.0f * h;
    g.setColour(amplitudeLabelsColour);
    g.setFont(font);
    const int interval = std::max(1, dbLinesInterval);
    const int topLevel = static_cast<int>(top);
    const int bottomLevel = static_cast<int>(bottom);
    for (int level = FirstLevel(top, interval); level > bottomLevel; level -= interval)
    {
        if (level == topLevel || level == bottomLevel)
            continue;
        // Software coordinates run downwards: with range 0..-160 and height 320, level -24 lies at
        // 48.
        float y = (top - static_cast<float>(level)) / (top - bottom) * height;
        if (y <= 1.1f * h)
            continue;
        y -= 0.5f * h;
        // Mirrors the whole text row, not just its top edge. With h = 10 and a line at 48, y is 43
        // and the flipped row starts at 320 - 43 - 10 = 267, centred on 272 = 320 - 48.
        const float rowY =
            flipCurve ? static_cast<float>(static_cast<int>(height - y - h)) : static_cast<float>(static_cast<int>(y));
        g.drawText(std::to_string(level) + "dB",
                   juce::Rectangle<float>(0.0f, rowY, static_cast<float>(static_cast<int>(w)),
                                          static_cast<float>(static_cast<int>(h))),
                   juce::Justification::centredRight, false);
    }
}

void Spectrum::mouseDown(const juce::MouseEvent&)
{
    // A click restarts the automatic range; the component's own click signals do not run.
    if (!dbAutoScale)
        return;
    // Each limit starts at the opposite extreme, so any value BuildCurve meets next replaces both.
    minDb = std::numeric_limits<float>::max();
    maxDb = -std::numeric_limits<float>::max();
    RepaintAfterData();
}

void Spectrum::RepaintAfterData()
{
    // Covers the dB label column only: those labels can move with the automatic range, whereas the
    // frequency labels do not depend on the data.
    if (displayMode != GradientMode && displayAmplitudeLabels)
        repaint(0, 0, static_cast<int>(3.0f * GetFontHeight()), getHeight());
    // The curves live in the OpenGL frame, which a software repaint need not redraw.
    TriggerGLRepaint();
}

} // namespace Tarvel::JuceTarvelLib
