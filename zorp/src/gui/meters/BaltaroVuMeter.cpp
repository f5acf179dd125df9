#include "gui/meters/BaltaroVuMeter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include <juce_opengl/juce_opengl.h>

#include "core/binding/ParametersAttributes.h"
#include "core/builder/UIBuilder.h"
#include "core/graphics/TColour.h"
#include "core/graphics/gl/GLHelpers.h"
#include "core/graphics/gl/OpenGLRenderContext.h"
#include "core/widgets/meters/MeterCommon.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::Baltaro
{

using namespace JuceTarvelLib;
using namespace JuceTarvelLib::DeclarativeUI;
using namespace juce::gl;

namespace
{

float PositionOfDb(float db)
{
    return ToPpmPosition(std::pow(10.0f, db / 20.0f));
}

juce::Colour Lightened(juce::Colour c)
{
    const auto lift = [](uint8_t channel) {
        return static_cast<uint8_t>(255.0 - static_cast<double>(255 - channel) * 0.625);
    };
    return juce::Colour(lift(c.getRed()), lift(c.getGreen()), lift(c.getBlue()), c.getAlpha());
}

// One piece of the bar: a strip whose middle is lighter than its edges.
void DrawPiece(float x, float width, float bottom, float top, juce::Colour colour)
{
    const juce::Colour light = Lightened(colour);
    const float middle = x + width / 2.0f;
    const float right = x + width;
    const float vertices[] = {x, bottom, x, top, middle, bottom, middle, top, right, bottom, right, top};
    std::vector<uint8_t> colours;
    colours.reserve(24);
    for (const juce::Colour c : {colour, colour, light, light, colour, colour})
        colours.insert(colours.end(), {c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha()});
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours.data());
    glDrawArrays(GL_QUAD_STRIP, 0, 6);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// The glow of one piece: the piece's row as the bar draws it (its colour at the edges, lighter
// in the middle), blurred along x by a Gaussian of sigma pixels over two and a half sigmas and
// brightened by glowMultiplier, as one value per pixel column of a width-wide row. The bar
// has no vertical variation within a piece, so this row is the glow of every row of the piece:
// drawn as a strip it gives what blurring a picture of the bars would, without one.
std::vector<juce::Colour> GlowRow(int width, float x, float pieceWidth, juce::Colour colour, float sigma,
                                  float glowMultiplier)
{
    const juce::Colour light = Lightened(colour);
    const float middle = x + pieceWidth / 2.0f;
    // The row as drawn, sampled at the pixel centres (premultiplied, 0..1).
    std::vector<std::array<float, 4>> row(static_cast<size_t>(width), {0.0f, 0.0f, 0.0f, 0.0f});
    for (int i = 0; i < width; ++i)
    {
        const float centre = static_cast<float>(i) + 0.5f;
        if (centre < x || centre >= x + pieceWidth || pieceWidth <= 0.0f)
            continue;
        const float t = centre < middle ? (centre - x) / (middle - x) : (x + pieceWidth - centre) / (middle - x);
        const juce::Colour c = colour.interpolatedWith(light, std::clamp(t, 0.0f, 1.0f));
        const float a = c.getFloatAlpha();
        row[static_cast<size_t>(i)] = {c.getFloatRed() * a, c.getFloatGreen() * a, c.getFloatBlue() * a, a};
    }
    // A linearly filtered read at position p (pixels), clamped at the ends.
    const auto sample = [&](float p) {
        const float t = p - 0.5f;
        const float below = std::floor(t);
        const float f = t - below;
        const auto at = [&](int i) { return row[static_cast<size_t>(std::clamp(i, 0, width - 1))]; };
        const auto a = at(static_cast<int>(below));
        const auto b = at(static_cast<int>(below) + 1);
        std::array<float, 4> v{};
        for (size_t k = 0; k < 4; ++k)
            v[k] = a[k] + (b[k] - a[k]) * f;
        return v;
    };
    const float s = std::max(sigma, 0.0001f);
    const float reach = std::min(std::ceil(2.5f * s), 40.0f);
    std::vector<juce::Colour> glow(static_cast<size_t>(width));
    for (int i = 0; i < width; ++i)
    {
        const float centre = static_cast<float>(i) + 0.5f;
        std::array<float, 4> sum = row[static_cast<size_t>(i)];
        float total = 1.0f;
        for (int d = 1; d <= 39 && static_cast<float>(d) <= reach; d += 2)
        {
            const float d1 = static_cast<float>(d);
            const float d2 = d1 + 1.0f;
            const float w1 = std::exp(-(d1 * d1) / (2.0f * s * s));
            const float w2 = d2 > reach ? 0.0f : std::exp(-(d2 * d2) / (2.0f * s * s));
            const float w = w1 + w2;
            const float offset = (d1 * w1 + d2 * w2) / w;
            const auto right = sample(centre + offset);
            const auto left = sample(centre - offset);
            for (size_t k = 0; k < 4; ++k)
                sum[k] += w * (right[k] + left[k]);
            total += 2.0f * w;
        }
        const auto channel = [&](size_t k) { return std::clamp(sum[k] / total * glowMultiplier, 0.0f, 1.0f); };
        // Blended with the source's alpha, as a blurred picture of the bars was.
        glow[static_cast<size_t>(i)] = juce::Colour::fromFloatRGBA(channel(0), channel(1), channel(2), channel(3));
    }
    return glow;
}

// Draws a glow row over the rows bottom..top, one vertex pair per pixel column centre.
void DrawGlowStrip(const std::vector<juce::Colour>& glow, float bottom, float top)
{
    if (glow.empty() || top <= bottom)
        return;
    std::vector<float> vertices;
    std::vector<uint8_t> colours;
    vertices.reserve((glow.size() + 2) * 4);
    colours.reserve((glow.size() + 2) * 8);
    const auto add = [&](float x, juce::Colour c) {
        vertices.insert(vertices.end(), {x, bottom, x, top});
        for (int k = 0; k < 2; ++k)
            colours.insert(colours.end(), {c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha()});
    };
    add(0.0f, glow.front());
    for (size_t i = 0; i < glow.size(); ++i)
        add(static_cast<float>(i) + 0.5f, glow[i]);
    add(static_cast<float>(glow.size()), glow.back());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours.data());
    glDrawArrays(GL_QUAD_STRIP, 0, static_cast<GLsizei>(vertices.size() / 2));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// A piece painted in software, as DrawPiece draws it: y up from the bottom of a meter of the
// given height.
void PaintPiece(juce::Graphics& g, float height, float x, float width, float bottom, float top, juce::Colour colour)
{
    const juce::Colour light = Lightened(colour);
    const float middle = x + width / 2.0f;
    const juce::Rectangle<float> rows(x, height - top, width, top - bottom);
    g.setGradientFill(juce::ColourGradient(colour, x, 0.0f, light, middle, 0.0f, false));
    g.fillRect(rows.withRight(middle));
    g.setGradientFill(juce::ColourGradient(light, middle, 0.0f, colour, x + width, 0.0f, false));
    g.fillRect(rows.withLeft(middle));
}

// A glow row painted in software over the rows bottom..top, one column a pixel.
void PaintGlowStrip(juce::Graphics& g, float height, const std::vector<juce::Colour>& glow, float bottom, float top)
{
    if (top <= bottom)
        return;
    for (size_t i = 0; i < glow.size(); ++i)
    {
        if (glow[i].isTransparent())
            continue;
        g.setColour(glow[i]);
        g.fillRect(juce::Rectangle<float>(static_cast<float>(i), height - top, 1.0f, top - bottom));
    }
}

// The key of a piece's row: everything its picture depends on.
bool SameRow(const BaltaroVuMeter::RowKey& a, const BaltaroVuMeter::RowKey& b)
{
    return a.argb == b.argb && a.width == b.width && a.x == b.x && a.pieceWidth == b.pieceWidth && a.sigma == b.sigma;
}

// Rows between two changed areas of a meter up to which they are repainted as one.
constexpr float kJoinedGapRows = 8.0f;

// At most this many rows are kept (one a zone colour, with and without the disabled look); a
// meter that outgrows it (resized again and again) starts afresh.
constexpr size_t kKeptRows = 8;

void Ortho(int width, int height)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, width, 0.0, height, -10.0, 10.0);
}

} // namespace

BaltaroVuMeter* BaltaroVuMeter::Create(const XmlNode& node, const std::string& name, UIBuilder& builder)
{
    SShared& context = builder.GetContext();
    const XmlNode* style = context.GetNodeStyle(&node);
    const float glow =
        GetFloatAttribute("glow-size", &node, style, 0.37f, context.doubleConstants, std::numeric_limits<float>::max());
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    IParameterControllerGenerator* generator =
        context.parameterControllerGenerator != nullptr ? context.parameterControllerGenerator : &builder;

    auto meter = std::make_unique<BaltaroVuMeter>(name, generator, parameters.paramId);
    meter->glowSize = glow;
    // The first two titled parameters are the selectors; their titles play no part.
    std::vector<int32_t> selectors;
    for (size_t i = 0; i < parameters.paramNames.size() && i < parameters.paramIds.size() && selectors.size() < 2; ++i)
        selectors.push_back(parameters.paramIds[i]);
    if (!selectors.empty())
        meter->Init(selectors);
    meter->ReadMeterAttributes(node, context);
    meter->signalColour =
        TColour::GetColourAttributeOrDefault("signal-color", &node, style, juce::Colour(0xFF0000FFu), context);
    meter->loadColour =
        TColour::GetColourAttributeOrDefault("load-color", &node, style, juce::Colour(0xFFFFA500u), context);
    if (const XmlAttribute* lowLoad = GetAttribute("low-load-color", &node, style))
    {
        meter->lowLoadColour = TColour::GetColourAttribute(lowLoad, context);
        meter->lowLoadZone = true;
    }
    meter->SetOpenGLRendered(true);
    return meter.release();
}

BaltaroVuMeter::BaltaroVuMeter(const std::string& name, IParameterControllerGenerator* generator, int32_t paramId)
    : SoftVuMeter(name, generator, paramId)
    , m_loadThreshold(PositionOfDb(kDefaultLoadDb))
    , m_lowLoadThreshold(PositionOfDb(kLowLoadDb))
{
}

BaltaroVuMeter::~BaltaroVuMeter() = default;

void BaltaroVuMeter::Publish()
{
    m_renderLevel = level;
    m_renderPeak = peak;
}

void BaltaroVuMeter::OnLevelChanged()
{
    m_renderLevel = level;
}

void BaltaroVuMeter::OnPeakChanged()
{
    m_renderPeak = peak;
}

void BaltaroVuMeter::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto& entries = GetEntries();
    const auto isEntry = [&](size_t index) {
        return entries.size() > index && entries[index].controller != nullptr && entries[index].paramId == id &&
               entries[0].paramId != id;
    };
    if (isEntry(1))
    {
        SelectLoadThreshold(GetParameterControllerAt(1).GetValueIndex());
        return;
    }
    if (isEntry(2))
    {
        IParameterController& selector = GetParameterControllerAt(2);
        SelectPeakHold(selector.GetValueIndex(), selector.GetNormalizedValue() == 1.0f);
        return;
    }
    // The ticks draw the new level (at once when the meter has no ticks).
    SoftVuMeter::UpdateViewFromModel(id);
}

void BaltaroVuMeter::SelectLoadThreshold(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(std::size(kLoadThresholdsDb)))
        return;
    m_loadThreshold = PositionOfDb(kLoadThresholdsDb[index]);
    RepaintMeter();
}

bool BaltaroVuMeter::DrawnWithOpenGL() const
{
    const OpenGLRenderContext* context = GetRenderContext();
    return context != nullptr && context->openGLContext != nullptr && context->openGLContext->isAttached();
}

void BaltaroVuMeter::RepaintMeter()
{
    if (DrawnWithOpenGL())
        TriggerGLRepaint();
    else
    {
        m_paintedKnown = false;
        repaint();
    }
}

void BaltaroVuMeter::resized()
{
    SoftVuMeter::resized();
    m_paintedKnown = false;
}

juce::Range<float> BaltaroVuMeter::RowsOf(float levelPosition, float peakPosition, bool peakMarker) const
{
    const float height = static_cast<float>(getHeight());
    // The zones' gaps and the anti-aliased rows at either end.
    const float edge = 4.0f * GetRenderScale() + 2.0f;
    const float top = height - (peakMarker ? peakPosition : levelPosition) * height;
    const float bottom = peakMarker ? top + height * peakCursorRatio : top;
    return {top - edge, bottom + edge};
}

void BaltaroVuMeter::RepaintLevels()
{
    if (DrawnWithOpenGL())
    {
        TriggerGLRepaint();
        return;
    }
    const float l = std::clamp(FinitePosition(level), 0.0f, 1.0f);
    const float p = std::clamp(FinitePosition(peak), 0.0f, 1.0f);
    const bool known = std::exchange(m_paintedKnown, true);
    const float oldLevel = std::exchange(m_paintedLevel, l);
    const float oldPeak = std::exchange(m_paintedPeak, p);
    if (!known)
    {
        repaint();
        return;
    }
    // The bar changes only between its old and new ends; the marker at its old and new places.
    // Areas that overlap or nearly meet (a marker falling a few rows) are asked for as one: the
    // window clears, copies and waits for each area it paints on its own.
    std::array<juce::Range<float>, 3> rows;
    size_t count = 0;
    if (oldLevel != l)
        rows[count++] = RowsOf(oldLevel, oldPeak, false).getUnionWith(RowsOf(l, p, false));
    if (oldPeak != p || (oldLevel != l && (oldPeak > oldLevel) != (p > l)))
    {
        rows[count++] = RowsOf(oldLevel, oldPeak, true);
        rows[count++] = RowsOf(l, p, true);
    }
    std::sort(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(count),
              [](juce::Range<float> a, juce::Range<float> b) { return a.getStart() < b.getStart(); });
    const auto repaintRows = [this](juce::Range<float> range) {
        const int top = std::max(0, static_cast<int>(std::floor(range.getStart())));
        const int bottom = std::min(getHeight(), static_cast<int>(std::ceil(range.getEnd())));
        if (bottom > top)
            repaint(0, top, getWidth(), bottom - top);
    };
    for (size_t i = 0; i < count;)
    {
        juce::Range<float> joined = rows[i++];
        while (i < count && rows[i].getStart() <= joined.getEnd() + kJoinedGapRows)
            joined = joined.getUnionWith(rows[i++]);
        repaintRows(joined);
    }
}

void BaltaroVuMeter::PaintDrawables(juce::Graphics& g)
{
    if (DrawnWithOpenGL())
        return;
    const int w = getWidth();
    const int h = getHeight();
    if (w <= 0 || h <= 0)
        return;
    const float levelPosition = std::clamp(FinitePosition(level), 0.0f, 1.0f);
    const float peakPosition = std::clamp(FinitePosition(peak), 0.0f, 1.0f);
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    const float margin = fw * glowSize;
    const juce::Rectangle<float> bar(margin, 0.0f, fw - 2.0f * margin, fh);
    const float sigma = 4.0f * GetRenderScale();
    // Every row of a piece is the same (its glow, then the piece over it): one row made once,
    // tiled down the piece's rows. The pieces never share a row.
    ForEachPiece(levelPosition, peakPosition, bar,
                 [&](float x, float width, float bottom, float top, juce::Colour colour) {
                     if (top <= bottom)
                         return;
                     g.setTiledImageFill(PaintedRow({colour.getARGB(), w, x, width, sigma}), 0, 0, 1.0f);
                     g.fillRect(juce::Rectangle<float>(0.0f, fh - top, fw, top - bottom));
                 });
}

const juce::Image& BaltaroVuMeter::PaintedRow(const RowKey& key)
{
    for (const auto& [kept, image] : m_paintedRows)
        if (SameRow(kept, key))
            return image;
    if (m_paintedRows.size() >= kKeptRows)
        m_paintedRows.clear();
    juce::Image row(juce::Image::ARGB, std::max(key.width, 1), 1, true, juce::SoftwareImageType());
    {
        juce::Graphics g(row);
        const juce::Colour colour(key.argb);
        PaintGlowStrip(g, 1.0f, GlowRow(key.width, key.x, key.pieceWidth, colour, key.sigma, 1.4f), 0.0f, 1.0f);
        PaintPiece(g, 1.0f, key.x, key.pieceWidth, 0.0f, 1.0f, colour);
    }
    m_paintedRows.emplace_back(key, std::move(row));
    return m_paintedRows.back().second;
}

const std::vector<juce::Colour>& BaltaroVuMeter::RenderedGlow(const RowKey& key)
{
    for (const auto& [kept, keptGlow] : m_renderedGlows)
        if (SameRow(kept, key))
            return keptGlow;
    if (m_renderedGlows.size() >= kKeptRows)
        m_renderedGlows.clear();
    m_renderedGlows.emplace_back(key,
                                 GlowRow(key.width, key.x, key.pieceWidth, juce::Colour(key.argb), key.sigma, 1.4f));
    return m_renderedGlows.back().second;
}

void BaltaroVuMeter::SelectPeakHold(int32_t index, bool infinite)
{
    if (infinite != infinitePeak)
    {
        infinitePeak = infinite;
        level = 0.0f;
        peak = 0.0f;
        Publish();
    }
    UpdateLevels();
    peakHoldTicks = std::max(index, 0) * kTicksPerSecond;
    RepaintMeter();
}

void BaltaroVuMeter::DrawBars(float levelPosition, float peakPosition, juce::Rectangle<float> r)
{
    ForEachPiece(levelPosition, peakPosition, r, DrawPiece);
}

void BaltaroVuMeter::ForEachPiece(float levelPosition, float peakPosition, juce::Rectangle<float> r,
                                  const PieceFunction& piece) const
{
    const float s = GetRenderScale();
    const float x = r.getX();
    const float y = r.getY();
    const float width = r.getWidth();
    const float height = r.getHeight();
    const float threshold = m_loadThreshold.load();
    const bool enabled = isEnabled();
    const juce::Colour disabled = GetDisableColour();
    const auto colourOf = [&](juce::Colour zone) { return enabled ? zone : disabled; };

    float gap = 0.0f;
    float lowLoadTop = 0.0f;
    if (lowLoadZone)
    {
        lowLoadTop = std::min(m_lowLoadThreshold, levelPosition) * height;
        if (lowLoadTop > 0.00001f)
        {
            piece(x, width, y, y + lowLoadTop, colourOf(lowLoadColour));
            gap = 2.0f * s;
        }
    }
    const float signalBottom = y + gap + lowLoadTop;
    const float signalTop = y + std::min(levelPosition, threshold) * height;
    if (signalTop > signalBottom)
        piece(x, width, signalBottom, signalTop, colourOf(signalColour));
    if (levelPosition > threshold)
    {
        const float gaps = gap + 2.0f * s;
        const float length = (levelPosition - threshold) * height - gaps;
        if (length > 0.0f)
        {
            const float bottom = y + threshold * height + 2.0f * s;
            piece(x, width, bottom, bottom + length, colourOf(loadColour));
        }
    }
    if (peakPosition > levelPosition)
    {
        const float top = y + peakPosition * height;
        const float bottom = top - height * peakCursorRatio;
        piece(x, width, bottom, top, colourOf(peakPosition > threshold ? loadColour : signalColour));
    }
}

void BaltaroVuMeter::RenderOpenGLContent()
{
    OpenGLRenderContext* context = GetRenderContext();
    if (context == nullptr)
        return;
    const float levelPosition = std::clamp(m_renderLevel.load(), 0.0f, 1.0f);
    const float peakPosition = std::clamp(m_renderPeak.load(), 0.0f, 1.0f);
    const int w = getWidth();
    const int h = getHeight();
    if (w <= 0 || h <= 0)
        return;
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    const float margin = fw * glowSize;
    const juce::Rectangle<float> bar(margin, 0.0f, fw - 2.0f * margin, fh);

    Ortho(w, h);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const float sigma = 4.0f * GetRenderScale();
    ForEachPiece(levelPosition, peakPosition, bar,
                 [&](float x, float width, float bottom, float top, juce::Colour colour) {
                     DrawGlowStrip(RenderedGlow({colour.getARGB(), w, x, width, sigma}), bottom, top);
                 });
    DrawBars(levelPosition, peakPosition, bar);
}

} // namespace Tarvel::Baltaro
