#include "gui/meters/BaltaroVuMeter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <juce_opengl/juce_opengl.h>

#include "binding/ParametersAttributes.h"
#include "builder/UIBuilder.h"
#include "graphics/TColour.h"
#include "graphics/gl/GLHelpers.h"
#include "graphics/gl/OpenGLRenderContext.h"
#include "language/SShared.h"
#include "language/XMLUtils.h"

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

// The frame buffer's GL objects went with the context or were freed by the closing hook;
// without a current context only the wrapper is left to delete.
BaltaroVuMeter::~BaltaroVuMeter()
{
    ReleaseFrameBuffer();
}

void BaltaroVuMeter::ReleaseFrameBuffer()
{
    if (m_frameBuffer == nullptr)
        return;
    if (juce::OpenGLContext::getCurrentContext() != nullptr)
        m_frameBuffer->release();
    m_frameBuffer.reset();
}

void BaltaroVuMeter::OpenGLContextClosing()
{
    SoftVuMeter::OpenGLContextClosing();
    ReleaseFrameBuffer();
    m_frameBufferStale = false;
}

// The frame buffer belongs to the render thread: a new size only marks it, and the next
// pass remakes it with the context current.
void BaltaroVuMeter::UpdateChildrenLayout()
{
    m_frameBufferStale = true;
    SoftVuMeter::UpdateChildrenLayout();
}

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
    SoftVuMeter::UpdateViewFromModel(id);
    TriggerGLRepaint();
}

void BaltaroVuMeter::SelectLoadThreshold(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(std::size(kLoadThresholdsDb)))
        return;
    m_loadThreshold = PositionOfDb(kLoadThresholdsDb[index]);
    repaint();
    TriggerGLRepaint();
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
    TriggerGLRepaint();
}

void BaltaroVuMeter::DrawBars(float levelPosition, float peakPosition, juce::Rectangle<float> r)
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
            DrawPiece(x, width, y, y + lowLoadTop, colourOf(lowLoadColour));
            gap = 2.0f * s;
        }
    }
    const float signalBottom = y + gap + lowLoadTop;
    const float signalTop = y + std::min(levelPosition, threshold) * height;
    if (signalTop > signalBottom)
        DrawPiece(x, width, signalBottom, signalTop, colourOf(signalColour));
    if (levelPosition > threshold)
    {
        const float gaps = gap + 2.0f * s;
        const float length = (levelPosition - threshold) * height - gaps;
        if (length > 0.0f)
        {
            const float bottom = y + threshold * height + 2.0f * s;
            DrawPiece(x, width, bottom, bottom + length, colourOf(loadColour));
        }
    }
    if (peakPosition > levelPosition)
    {
        const float top = y + peakPosition * height;
        const float bottom = top - height * peakCursorRatio;
        DrawPiece(x, width, bottom, top, colourOf(peakPosition > threshold ? loadColour : signalColour));
    }
}

void BaltaroVuMeter::RenderOpenGLContent()
{
    OpenGLRenderContext* context = GetRenderContext();
    if (context == nullptr)
        return;
    if (m_frameBufferStale.exchange(false))
        ReleaseFrameBuffer();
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

    juce::OpenGLContext* gl = juce::OpenGLContext::getCurrentContext();
    if (m_frameBuffer == nullptr && gl != nullptr)
    {
        m_frameBuffer = std::make_unique<juce::OpenGLFrameBuffer>();
        if (!m_frameBuffer->initialise(*gl, w, h))
            m_frameBuffer.reset();
    }
    if (m_frameBuffer != nullptr)
    {
        RenderIntoFrameBuffer(
            m_frameBuffer.get(),
            [&] {
                Ortho(w, h);
                glMatrixMode(GL_MODELVIEW);
                glLoadIdentity();
                DrawBars(levelPosition, peakPosition, bar);
            },
            juce::Colours::transparentBlack, true);
        context->ApplyClip();

        Ortho(w, h);
        const std::string blur = "common/BlurX";
        context->UseShaderProgram(blur);
        const auto found = context->programs.find(blur);
        if (context->currentProgram == blur && found != context->programs.end() && found->second != nullptr)
        {
            SetUniform(*found->second, "width", fw);
            SetUniform(*found->second, "sourceTexture", 0);
            SetUniform(*found->second, "sigma", 4.0f * GetRenderScale());
            SetUniform(*found->second, "glowMultiplier", 1.4f);
        }
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glActiveTexture(GL_TEXTURE0);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, m_frameBuffer->getTextureID());
        DrawTexturedRectangle(0.0f, 0.0f, fw, fh);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
        context->UseShaderProgram("common/Default");
    }
    Ortho(w, h);
    DrawBars(levelPosition, peakPosition, bar);
}

} // namespace Tarvel::Baltaro
