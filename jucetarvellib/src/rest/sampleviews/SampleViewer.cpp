/*
 * Keeps a closed outline for each drawn channel of one sample slot and fills it with OpenGL. Slot
 * changes, zoom requests and layout only raise m_needsRebuild; the next RenderOpenGLContent sees
 * the flag, has BuildCurves recompute the outlines and then draws them. An empty first outline is
 * the shared sign for "no waveform": it decides whether the described look is painted and whether
 * a click is reported. The zoom is held as start and end fractions of the sample, 0 to 1 for all
 * of it, while the signals and the slot carry it as width and start.
 */
#include "rest/sampleviews/SampleViewer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <boost/signals2/signal.hpp>

#include "math/ArithmeticExpression.h"
#include "CException.h"
#include "core/graphics/TColour.h"
#include "core/graphics/gl/GLHelpers.h"
#include "core/graphics/gl/OpenGLRenderContext.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

struct SampleViewer::OwnSignals
{
    boost::signals2::signal<void(double, double)> zoomChanged;
    boost::signals2::signal<void(double)> lengthChanged;
    boost::signals2::signal<void(int)> sampleLength;
    boost::signals2::signal<void(double, double)> sampleLengthAndRate;
    boost::signals2::signal<void()> clickOnEmptyWaveform;
};

std::unique_ptr<SampleViewer> SampleViewer::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                   SShared& context, MultiSampleMemory* memory)
{
    const XmlAttribute* listen = FindAttribute(node, "listen-slot");
    if (listen == nullptr)
        ThrowRequiredAttribute("listen-slot", name, TARVEL_SOURCE_FILE_NAME, __LINE__);
    // Constants are expanded before the comparison, so a constant may itself stand for "all".
    const std::string text = context.ExpandConstants(std::string(ValueOf(*listen)));
    int64_t slot = -1;
    // "all" leaves the slot at -1, which becomes the largest size_t wherever slotIndex is cast for
    // the memory.
    if (text != "all")
        slot =
            static_cast<int64_t>(static_cast<uint64_t>(ArithmeticExpression::Evaluate(text, context.doubleConstants)));
    auto viewer = std::make_unique<SampleViewer>(name, memory, slot);
    // Set only after construction: on a viewer built without Create, SetCurveColor leaves the
    // colour alone and just repaints.
    viewer->m_context = &context;
    const rapidxml::xml_node<>* style = context.GetNodeStyle(&node);
    if (const XmlAttribute* a = GetAttribute("curve-color", &node, style))
        viewer->curveColour = TColour::GetColourAttribute(a, context);
    return viewer;
}

SampleViewer::SampleViewer(const std::string& name, MultiSampleMemory* sampleMemory, int64_t slot)
    : SmartComponent(name)
    , m_signals(std::make_unique<OwnSignals>())
{
    slotIndex = slot;
    memory = sampleMemory;
    if (memory != nullptr)
        memory->AddListener(this, static_cast<size_t>(slot));
    RegisterSignal("ZoomChanged", &m_signals->zoomChanged);
    RegisterSignal("LengthChanged", &m_signals->lengthChanged);
    RegisterSignal("SampleLength", &m_signals->sampleLength);
    RegisterSignal("SampleLengthAndSR", &m_signals->sampleLengthAndRate);
    RegisterSignal("ClickOnEmptyWaveform", &m_signals->clickOnEmptyWaveform);
    // Width and start are stored as start and end: NewZoom(0.25, 0.5) shows 0.5 to 0.75.
    // m_zoomNotify is not raised, so a request does not by itself cause a ZoomChanged in reply.
    RegisterSlot<void(double, double)>("NewZoom", [this](double width, double start) {
        m_zoomStart = start;
        m_zoomEnd = start + width;
        m_needsRebuild = true;
    });
    RegisterSlot<void(int)>("ListenSlot", [this](int newSlot) {
        if (memory == nullptr)
            return;
        // The removal needs the old slotIndex, so it must come before the assignment.
        // SampleSlotChanged is then called directly, because the new slot's sample may have been
        // there all along.
        memory->RemoveListener(this, static_cast<size_t>(slotIndex));
        slotIndex = newSlot;
        memory->AddListener(this, static_cast<size_t>(static_cast<int64_t>(newSlot)));
        SampleSlotChanged(static_cast<size_t>(slotIndex));
    });
    RegisterSlot<void(const std::string&)>("SetCurveColor", [this](const std::string& colour) {
        if (m_context != nullptr)
            curveColour = TColour::ParseColour(*m_context, colour);
        repaint();
    });
    SetOpenGLRendered(true);
}

// Defaulted here, where OwnSignals is complete; the unique_ptr could not delete it from the
// header.
SampleViewer::~SampleViewer() = default;

void SampleViewer::GetMargins(float, float height, float& x, float& y)
{
    x = 0.0f;
    y = 0.05f * height;
}

// The argument is ignored and slotIndex decides which sample is read. The zoom is reset before any
// signal goes out, so a handler that answers with NewZoom has the last word.
void SampleViewer::SampleSlotChanged(size_t)
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_zoomNotify = true;
    m_zoomStart = 0.0;
    m_zoomEnd = 1.0;
    m_needsRebuild = true;
    m_signals->zoomChanged(1.0, 0.0);
    const MultiSampleMemory::SampleData* sample =
        memory != nullptr ? memory->GetSample(static_cast<size_t>(slotIndex)) : nullptr;
    if (sample != nullptr && sample->numChannels != 0)
    {
        const int n = static_cast<int>(sample->numFrames);
        // The length is in seconds: 88200 frames at a rate of 44100 give 2.0.
        m_signals->lengthChanged(static_cast<double>(static_cast<float>(n) / sample->sampleRate));
        m_signals->sampleLength(n);
        m_signals->sampleLengthAndRate(static_cast<double>(n), static_cast<double>(sample->sampleRate));
    }
    else
    {
        // Without a sample the rate is given as 1.0, so a receiver that divides the length by it
        // gets 0 rather than a division by zero.
        m_signals->sampleLength(0);
        m_signals->sampleLengthAndRate(0.0, 1.0);
    }
    m_needsRebuild = true;
    repaint();
}

void SampleViewer::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    m_needsRebuild = true;
}

void SampleViewer::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    GetMargins(w, h, m_marginX, m_marginY);
    // With the default margins a height of 200 loses 10 at the top and at the bottom, which leaves
    // 180.
    m_drawHeight = h - 2.0f * m_marginY;
    m_drawWidth = w - 2.0f * m_marginX;
    m_needsRebuild = true;
}

void SampleViewer::BuildCurves()
{
    m_curves[0].clear();
    m_curves[1].clear();
    const MultiSampleMemory::SampleData* sample =
        memory != nullptr ? memory->GetSample(static_cast<size_t>(slotIndex)) : nullptr;
    if (sample == nullptr || sample->numChannels == 0)
        return;
    // y grows upwards, matching the projection in RenderOpenGLContent. At a height of 200 with the
    // default margins, half is 90 and centre 100, so a sample of 1.0 lands at 190 and one of -1.0
    // at 10.
    const float half = m_drawHeight / 2.0f;
    const float centre = static_cast<float>(getHeight()) / 2.0f;
    const int cols = static_cast<int>(m_drawWidth);
    const uint64_t frames = sample->numFrames;
    const double visible = (m_zoomEnd - m_zoomStart) * static_cast<double>(frames);
    // A zero or reversed zoom range also ends with both outlines empty, as if there were no
    // sample.
    if (visible <= 0.0 || cols <= 0)
        return;
    const auto perColumn = static_cast<float>(visible / static_cast<double>(m_drawWidth));
    const float thinnest = 4.0f * GetRenderScale();
    // Two outlines are built only for exactly two channels; with any other count channel 0 stands
    // for the sample.
    const int channels = sample->numChannels == 2 ? 2 : 1;
    for (int c = 0; c < channels; ++c)
    {
        const std::vector<float>& data = sample->channels[c];
        // Frames outside the sample read as silence, because the interpolation also asks for one
        // frame before and two after its position.
        const auto at = [&](int64_t i) {
            return i >= 0 && static_cast<uint64_t>(i) < frames && static_cast<size_t>(i) < data.size()
                       ? data[static_cast<size_t>(i)]
                       : 0.0f;
        };
        std::vector<float>& curve = m_curves[c];
        // Each column has an upper and a lower point of two floats each, hence four floats per
        // column.
        curve.assign(static_cast<size_t>(4 * cols), 0.0f);
        auto pos = static_cast<float>(static_cast<double>(frames) * m_zoomStart);
        auto start = static_cast<uint64_t>(std::max(pos, 0.0f));
        float previousTop = 0.0f;
        float previousBottom = 0.0f;
        for (int j = 0; j < cols; ++j)
        {
            const float next = pos + perColumn;
            // This end becomes the next column's start, so neighbouring columns neither skip a
            // frame nor count one twice.
            const uint64_t end = std::min<uint64_t>(frames, static_cast<uint64_t>(std::max(next, 0.0f)));
            float lo = std::numeric_limits<float>::max();
            float hi = -std::numeric_limits<float>::max();
            if (perColumn >= 1.0f)
            {
                for (uint64_t i = start; i < end && i < data.size(); ++i)
                {
                    lo = std::min(lo, data[i]);
                    hi = std::max(hi, data[i]);
                }
            }
            else
            {
                const auto i = static_cast<int64_t>(std::floor(pos));
                const float x = pos - static_cast<float>(i);
                const float ym1 = at(i - 1), y0 = at(i), y1 = at(i + 1), y2 = at(i + 2);
                // A fifth-degree polynomial between two frames: x = 0 gives y0 and x = 1 gives y1.
                // Its slopes there are (y1 - ym1) / 2 and (y2 - y0) / 2, and the second
                // derivatives match as well, so the pieces join without a kink.
                const float c0 = y0;
                const float c1 = (y1 - ym1) / 2.0f;
                const float c2 = (ym1 + y1) / 2.0f - y0;
                const float c3 = 4.5f * (y1 - y0) - 1.5f * (y2 - ym1);
                const float c4 = 2.5f * (y2 - ym1) - 7.5f * (y1 - y0);
                const float c5 = 3.0f * (y1 - y0) + ym1 - y2;
                lo = hi = ((((c5 * x + c4) * x + c3) * x + c2) * x + c1) * x + c0;
            }
            float top = 0.0f;
            float bottom = 0.0f;
            if (lo > hi)
            {
                // An empty frame range (single-precision steps at the very end): the column
                // repeats the one before rather than spanning the float range.
                top = previousTop;
                bottom = previousBottom;
            }
            else
            {
                top = hi * half + centre;
                // Keeps the band at least thinnest high. Silence at centre 100 and a render scale
                // of 1 gives top 100 and bottom 96 instead of an invisible line.
                bottom = std::min(lo * half + centre, top - thinnest);
            }
            const float px = static_cast<float>(j) + m_marginX;
            const auto upper = static_cast<size_t>(2 * j);
            // The lower edge is stored from right to left, so the points run once around the
            // shape. With 3 columns, column 0 uses indices 0 and 10, and column 2 uses 4 and 6.
            const auto lower = static_cast<size_t>(2 * (2 * cols - 1 - j));
            curve[upper] = px;
            curve[upper + 1] = top;
            curve[lower] = px;
            curve[lower + 1] = bottom;
            previousTop = top;
            previousBottom = bottom;
            pos = next;
            start = end;
        }
    }
}

void SampleViewer::RenderOpenGLContent()
{
    using namespace juce::gl;
    if (GetRenderContext() == nullptr || juce::OpenGLContext::getCurrentContext() == nullptr)
        return;
    if (m_needsRebuild)
    {
        BuildCurves();
        m_needsRebuild = false;
        // PaintDrawables depends on whether the first outline is empty, which may just have
        // changed.
        repaint();
    }
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, w, 0.0, h, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    // Both hooks run inside the pixel projection, with the origin at the bottom left, so overrides
    // can draw in the coordinates of the curves.
    BeforeCurves();
    if (!m_curves[0].empty())
    {
        for (const std::vector<float>& curve : m_curves)
        {
            if (curve.empty())
                continue;
            GLPoints points;
            for (size_t i = 0; i + 1 < curve.size(); i += 2)
                points.emplace_back(curve[i], curve[i + 1]);
            const juce::Colour colour = curveColour;
            // The quad covers the whole component; the shape comes from the points passed with it.
            FillPolygonWithStencil(points, [colour, w, h] {
                glColor4f(colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(), colour.getFloatAlpha());
                glBegin(GL_QUADS);
                glVertex2f(0.0f, 0.0f);
                glVertex2f(w, 0.0f);
                glVertex2f(w, h);
                glVertex2f(0.0f, h);
                glEnd();
            });
        }
    }
    AfterCurves();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    // Repeats the zoom once from the drawing, also on the first frame since the flag starts out
    // true. A zero-width zoom is not sent, but still uses up the flag.
    if (m_zoomNotify)
    {
        m_zoomNotify = false;
        if (m_zoomEnd != m_zoomStart)
            m_signals->zoomChanged(m_zoomEnd - m_zoomStart, m_zoomStart);
    }
}

void SampleViewer::PaintDrawables(juce::Graphics& g)
{
    // The description's look stands for an empty viewer; a waveform covers it.
    if (m_curves[0].empty())
        SmartComponent::PaintDrawables(g);
}

void SampleViewer::mouseDown(const juce::MouseEvent&)
{
    if (m_curves[0].empty())
        m_signals->clickOnEmptyWaveform();
}

} // namespace Tarvel::JuceTarvelLib
