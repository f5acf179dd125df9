/*
 * Loads the audio file named by a parameter and draws its waveform in one of two forms.
 * UpdateViewFromModel stores the path and starts a one-shot timer; its callback runs LoadFile,
 * which fills m_samples and m_length, and then starts the appear animation. Rebuild reduces the
 * samples to either a polyline or a low and a high per column, and m_pointsMode tells Draw which
 * of the two is current. Changes of file or zoom only raise m_needsRebuild for the next drawing,
 * while a layout change rebuilds at once.
 */
#include "rest/sampleviews/SampleWaveformViewer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <boost/signals2/signal.hpp>
#include <juce_opengl/juce_opengl.h>

#include "CException.h"
#include "CLog.h"
#include "core/binding/ParametersAttributes.h"
#include "core/graphics/TColour.h"
#include "core/graphics/gl/OpenGLRenderContext.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// Half-way values go to the even neighbour, as the drawing's alphas are specified.
float SampleWaveformViewerHalfAlpha(juce::Colour colour)
{
    // The result stays on the 0 to 255 scale. In the default rounding mode 255 gives 127.5 and so
    // 128, while 253 gives 126.5 and so 126.
    return std::min(255.0f, std::nearbyint(static_cast<float>(colour.getAlpha()) * 0.5f));
}

void SampleWaveformViewerSetColour(juce::Colour colour, float alpha)
{
    using namespace juce::gl;
    // The given alpha replaces the colour's own and is on the 0 to 255 scale: 51 becomes 0.2.
    glColor4f(colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(), alpha / 255.0f);
}
} // namespace

struct SampleWaveformViewer::OwnSignals
{
    boost::signals2::signal<void(double, double)> zoomChanged;
    boost::signals2::signal<void(double)> lengthChanged;
    boost::signals2::signal<void(int)> sampleLength;
    boost::signals2::signal<void(double, double)> sampleLengthAndRate;
    boost::signals2::signal<void(int)> emptySample;
    boost::signals2::signal<void()> clickOnEmptyWaveform;
};

std::unique_ptr<SampleWaveformViewer> SampleWaveformViewer::Create(const rapidxml::xml_node<>& node,
                                                                   const std::string& name, SShared& context,
                                                                   IParameterControllerGenerator* generator)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    auto viewer = std::make_unique<SampleWaveformViewer>(name, generator, parameters.paramId);
    const rapidxml::xml_node<>* style = context.GetNodeStyle(&node);
    if (const XmlAttribute* a = GetAttribute("curve-color", &node, style))
        viewer->curveColour = TColour::GetColourAttribute(a, context);
    if (const XmlAttribute* a = GetAttribute("glow-color", &node, style))
        viewer->glowColour = TColour::GetColourAttribute(a, context);
    return viewer;
}

// A negative paramId gives the base class an empty parameter list, so the viewer is bound to no
// parameter.
SampleWaveformViewer::SampleWaveformViewer(const std::string& name, IParameterControllerGenerator* generator,
                                           int32_t paramId)
    : SmartComponent(name)
    , IViewControlled(generator, paramId >= 0 ? std::vector<int32_t>{paramId} : std::vector<int32_t>{}, this)
    , m_paramId(paramId)
    , m_signals(std::make_unique<OwnSignals>())
{
    RegisterSignal("ZoomChanged", &m_signals->zoomChanged);
    RegisterSignal("LengthChanged", &m_signals->lengthChanged);
    RegisterSignal("SampleLength", &m_signals->sampleLength);
    RegisterSignal("SampleLengthAndSR", &m_signals->sampleLengthAndRate);
    RegisterSignal("EmptySample", &m_signals->emptySample);
    RegisterSignal("ClickOnEmptyWaveform", &m_signals->clickOnEmptyWaveform);
    RegisterSlot<void(double, double)>("NewZoom", [this](double width, double start) {
        m_zoomStart = start;
        m_zoomEnd = start + width;
        m_needsRebuild = true;
    });
    SetOpenGLRendered(true);
}

SampleWaveformViewer::~SampleWaveformViewer()
{
    // The timers stop first, so that no callback can reach the members while they are being taken
    // down.
    stopTimer(kLoadTimer);
    stopTimer(kAppearTimer);
    try
    {
        m_reader.Close();
    }
    catch (const std::exception&)
    {
        // Without the audio-file library nothing was opened.
    }
}

bool SampleWaveformViewer::OpenFile(const std::string& path, SampleFile& reader)
{
    return reader.Open(path);
}

double SampleWaveformViewer::ReadSamples(const std::string&, SampleFile& reader, std::vector<float>& samples)
{
    std::vector<float> left;
    std::vector<float> right;
    const bool complete = reader.ReadUpTo(left, right, 0);
    samples = reader.GetInfo().channels == 2 ? std::move(right) : std::move(left);
    // A short read keeps the samples it got but reports length 0, which Rebuild turns into a flat
    // line.
    return complete ? static_cast<double>(samples.size()) : 0.0;
}

bool SampleWaveformViewer::LoadFile(const std::string& path)
{
    // The path may be m_newPath itself, as timerCallback passes it. Clearing m_newPath then
    // empties the path too, so it must not be used after that.
    if (path.empty())
    {
        m_samples.clear();
        m_newPath.clear();
        return false;
    }
    if (!OpenFile(path, m_reader) || m_reader.GetInfo().channels > 2)
    {
        const char* error = SampleFile::LastErrorText();
        if (error != nullptr && *error != '\0')
            TLOG("internal", CLog::Error, "Failed to read file " << path << " with error: " << error);
        // m_newPath is kept here, unlike in the branches for an empty path and a negative frame
        // count, so a click on a file that failed to open is not reported as a click on an empty
        // waveform.
        m_samples.clear();
        // A file refused for its channel count was opened: it is not kept open.
        m_reader.Close();
        return false;
    }
    if (m_reader.GetInfo().frames < 0)
    {
        m_samples.clear();
        m_newPath.clear();
        m_reader.Close();
        return false;
    }
    m_length = ReadSamples(path, m_reader, m_samples);
    m_reader.Close();
    m_zoomStart = 0.0;
    m_zoomEnd = 1.0;
    m_zoomNotify = true;
    m_needsRebuild = true;
    // The zoom fields are reset before the signal, so a handler that answers with NewZoom is not
    // overwritten.
    m_signals->zoomChanged(1.0, 0.0);
    EmitLength();
    return true;
}

void SampleWaveformViewer::EmitLength()
{
    // LoadFile calls this after closing the reader, so it relies on GetInfo still giving the rate
    // then. A rate of 0 yields a length of 0 seconds; 96000 frames at 48000 yield 2.0.
    const double rate = m_reader.GetInfo().samplerate;
    m_signals->lengthChanged(rate != 0.0 ? m_length / rate : 0.0);
    m_signals->sampleLength(static_cast<int>(m_length));
    m_signals->sampleLengthAndRate(m_length, rate);
}

void SampleWaveformViewer::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (id != m_paramId)
        return;
    const std::string_view raw = GetParameterController(id).GetTextValue();
    // The text is cut at its first NUL, or kept whole when there is none.
    m_newPath.assign(raw.substr(0, std::min(raw.size(), raw.find('\0'))));
    m_signals->emptySample(m_newPath.empty() ? 1 : 0);
    // The file is read after the current notification has gone round.
    if (!isTimerRunning(kLoadTimer))
        startTimer(kLoadTimer, 0);
}

void SampleWaveformViewer::timerCallback(int timerId)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (timerId == kLoadTimer)
    {
        // The timer would otherwise repeat; stopping it first makes it fire once per request, also
        // on the early return below.
        stopTimer(kLoadTimer);
        // Compared as paths rather than text, so "a//b" and "a/b" count as the same file and are
        // not loaded again.
        if (std::filesystem::u8path(m_newPath) == std::filesystem::u8path(m_currentPath))
            return;
        m_needsRebuild = true;
        // Recorded before the load, so a path that fails is not tried again until a different one
        // has come in between.
        m_currentPath = m_newPath;
        bool loaded = false;
        try
        {
            loaded = LoadFile(m_newPath);
        }
        catch (const std::exception& error)
        {
            // The audio-file library is missing or failed: a failed load.
            TLOG("internal", CLog::Error, "Failed to read file " << m_newPath << " with error: " << error.what());
            m_samples.clear();
            try
            {
                m_reader.Close();
            }
            catch (const std::exception&)
            {
            }
        }
        if (loaded)
        {
            m_zoomNotify = true;
            // One step below zero, so the first tick brings the progress to 0 and the waveform
            // starts flat. If the animation is already running, it simply starts over.
            m_animProgress = -0.1f;
            if (!isTimerRunning(kAppearTimer))
                startTimer(kAppearTimer, 33);
        }
        // A failed load also repaints, so that the waveform it dropped leaves the screen.
        repaint();
        return;
    }
    if (timerId == kAppearTimer)
    {
        m_animProgress += 0.1f;
        const float u = 1.0f - m_animProgress;
        // Eases from 0 to 1 with a slight overshoot: progress 0.5 gives about 0.958 and 0.7 about
        // 1.013. The end value is set exactly below, because the summed steps of 0.1 need not hit
        // 1.0.
        m_animValue = 1.0f - (u * u * u - std::sin(u * 3.1415927f) * u * 0.16666667f);
        if (m_animProgress >= 1.0f)
        {
            m_animValue = 1.0f;
            stopTimer(kAppearTimer);
        }
        repaint();
    }
}

void SampleWaveformViewer::Rebuild()
{
    m_needsRebuild = false;
    const int w = getWidth();
    // With nothing to show, all lists are emptied, and RenderOpenGLContent asks for another
    // rebuild at each drawing until there is something.
    if (w < 1 || m_samples.empty())
    {
        m_points.clear();
        m_lows.clear();
        m_highs.clear();
        return;
    }
    const double length = m_length;
    const double first = m_zoomStart * length;
    const double visible = (m_zoomEnd - m_zoomStart) * length;
    const auto count = static_cast<int64_t>(m_samples.size());
    // More frames than pixels call for columns: 48000 visible frames at a width of 480 make 100
    // frames per column and 479 columns.
    if (visible > static_cast<double>(w))
    {
        m_pointsMode = false;
        const double perColumn = visible / static_cast<double>(w);
        m_lows.resize(static_cast<size_t>(w - 1), 0.0f);
        m_highs.resize(static_cast<size_t>(w - 1), 0.0f);
        for (int x = 0; x < w - 1; ++x)
        {
            // Each column starts one frame early so that it meets its left neighbour. At 100
            // frames per column, column 0 covers frames 0 to 99 and column 1 covers 99 to 199.
            const double from = std::max(first + x * perColumn - 1.0, 0.0);
            const double to = std::min(length - 1.0, first + (x + 1) * perColumn);
            if (to < from)
                break;
            // m_length comes from the overridable ReadSamples and need not match the vector, so
            // the indices are bounded by count.
            const auto i0 = std::min(static_cast<int64_t>(from), count - 1);
            const auto i1 = std::clamp(static_cast<int64_t>(to), i0, count);
            float low = m_samples[static_cast<size_t>(i0)];
            float high = low;
            for (int64_t i = i0 + 1; i < i1; ++i)
            {
                low = std::min(low, m_samples[static_cast<size_t>(i)]);
                high = std::max(high, m_samples[static_cast<size_t>(i)]);
            }
            // The sign is flipped because y grows downwards in this projection; a low of -0.5
            // becomes 0.5, below the middle.
            m_lows[static_cast<size_t>(x)] = std::clamp(-low, -1.0f, 1.0f);
            m_highs[static_cast<size_t>(x)] = std::clamp(-high, -1.0f, 1.0f);
        }
        return;
    }
    m_pointsMode = true;
    m_points.clear();
    const auto width = static_cast<float>(w);
    if (visible <= 1.0)
    {
        // Also reached with a length of 0 or a reversed zoom: a flat line across the full width.
        m_points = {{0.0f, 0.0f}, {width, 0.0f}};
        return;
    }
    const double perFrame = static_cast<double>(w) / visible;
    // Shifts the points left by the fractional part of the visible range. With 10.5 visible frames
    // at a width of 420, a frame takes 40 pixels and the offset is -0.5, so the points lie at -20,
    // 20 and so on up to 420.
    const double offset = std::floor(visible) - visible;
    const auto i0 = static_cast<int64_t>(first);
    m_points.reserve(static_cast<size_t>(std::ceil(visible)));
    for (int64_t k = 0; i0 + k < count; ++k)
    {
        if (i0 + k < 0)
            continue;
        const float y = -std::clamp(m_samples[static_cast<size_t>(i0 + k)], -1.0f, 1.0f);
        const auto x = static_cast<float>((static_cast<double>(k) + offset) * perFrame);
        m_points.emplace_back(x, y);
        if (x >= width)
            break;
    }
    // When the samples end before the right edge, the last point is moved just past it so that the
    // line spans the width. Ten frames at a width of 400 would otherwise stop at 360.
    if (!m_points.empty() && m_points.back().first < width)
        m_points.back().first = width + 1.0f;
}

void SampleWaveformViewer::RenderOpenGLContent()
{
    using namespace juce::gl;
    if (juce::OpenGLContext::getCurrentContext() == nullptr)
        return;
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    if ((m_pointsMode && m_points.empty()) || (!m_pointsMode && (m_lows.empty() || m_highs.empty())))
        m_needsRebuild = true;
    if (m_needsRebuild)
        Rebuild();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The top is 0 and y grows downwards, which the negated values from Rebuild expect.
    glOrtho(0.0, w - 1.0, h, 0.0, -(w - 1.0), 0.0);
    glMatrixMode(GL_MODELVIEW);
    // Saves the blend state, the line width and the smoothing switch that are changed from here
    // on, including in Draw, so that later drawing finds them as they were.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_LINE_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Draw(w, h);
    glPopAttrib();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    if (m_zoomNotify)
    {
        m_zoomNotify = false;
        if (m_zoomEnd != m_zoomStart)
            m_signals->zoomChanged(m_zoomEnd - m_zoomStart, m_zoomStart);
    }
}

void SampleWaveformViewer::Draw(float w, float h)
{
    using namespace juce::gl;
    const OpenGLRenderContext* context = GetRenderContext();
    const float b = 2.0f * (context != nullptr ? context->renderScale : 1.0f);
    const float height = h * m_animValue;
    // At a height of 200 and full animation the waveform reaches 80 to either side of the middle
    // at 100, and the glow adds 10 more. Both grow with m_animValue, while the centre line stays
    // put.
    const float amplitude = 0.4f * height;
    const float glow = 0.05f * height;
    const float mid = h / 2.0f;
    const bool drawPoints = m_pointsMode && m_points.size() >= 2;
    const bool drawColumns = !drawPoints && m_lows.size() == m_highs.size();

    glEnable(GL_LINE_SMOOTH);
    glLineWidth(b / 2.0f);
    SampleWaveformViewerSetColour(curveColour, SampleWaveformViewerHalfAlpha(curveColour));
    glBegin(GL_LINES);
    glVertex2f(0.0f, mid);
    glVertex2f(w, mid);
    glEnd();

    glLineWidth(b);
    SampleWaveformViewerSetColour(curveColour, static_cast<float>(curveColour.getAlpha()));
    if (drawPoints)
    {
        glBegin(GL_LINE_STRIP);
        for (const auto& [x, y] : m_points)
            glVertex2f(x, amplitude * y + mid);
        glEnd();
    }
    else if (drawColumns)
    {
        glBegin(GL_LINE_STRIP);
        for (size_t i = 0; i < m_lows.size(); ++i)
        {
            const auto x = static_cast<float>(i);
            // The extra pixel on each side keeps a silent column visible as a stroke two pixels
            // high. All columns share one strip, so neighbours are joined.
            glVertex2f(x, amplitude * m_highs[i] + mid - 1.0f);
            glVertex2f(x, amplitude * m_lows[i] + mid + 1.0f);
        }
        glEnd();
    }
    glDisable(GL_LINE_SMOOTH);

    if (drawPoints)
    {
        const float a = 51.0f;
        glBegin(GL_QUADS);
        for (size_t i = 0; i + 1 < m_points.size(); ++i)
        {
            const float px = m_points[i].first;
            const float py = amplitude * m_points[i].second + mid;
            const float qx = m_points[i + 1].first;
            const float qy = amplitude * m_points[i + 1].second + mid;
            // One quad above and one below each segment; the colour fades from the line's alpha to
            // 0 at the outer edge because OpenGL blends between the vertices.
            for (const float side : {glow, -glow})
            {
                SampleWaveformViewerSetColour(glowColour, a);
                glVertex2f(px, py);
                glVertex2f(qx, qy);
                SampleWaveformViewerSetColour(glowColour, 0.0f);
                glVertex2f(qx, qy + side);
                glVertex2f(px, py + side);
            }
        }
        glEnd();
    }
    else if (drawColumns)
    {
        const float a = 26.0f;
        glBegin(GL_LINES);
        for (size_t i = 0; i < m_lows.size(); ++i)
        {
            const auto x = static_cast<float>(i);
            const float top = amplitude * m_highs[i] + mid - 1.0f;
            const float bottom = amplitude * m_lows[i] + mid + 1.0f;
            // Vertices pair up into two lines, one up from the top and one down from the bottom.
            // The second runs from its faint end inwards, so both faint vertices share one colour
            // call.
            SampleWaveformViewerSetColour(glowColour, a);
            glVertex2f(x, top);
            SampleWaveformViewerSetColour(glowColour, 0.0f);
            glVertex2f(x, top - glow);
            glVertex2f(x, bottom + glow);
            SampleWaveformViewerSetColour(glowColour, a);
            glVertex2f(x, bottom);
        }
        glEnd();
    }
}

void SampleWaveformViewer::mouseDown(const juce::MouseEvent&)
{
    // Tests the path rather than the samples, so a click before the pending load has run already
    // counts as non-empty.
    if (m_newPath.empty())
        m_signals->clickOnEmptyWaveform();
}

void SampleWaveformViewer::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    // Repeats the length once the whole interface exists; with no file loaded yet it reports
    // zeros.
    EmitLength();
}

void SampleWaveformViewer::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    m_needsRebuild = true;
    // The number of columns and the point spacing depend on the width, so the lists already fit
    // the new size when this returns.
    Rebuild();
}

} // namespace Tarvel::JuceTarvelLib
