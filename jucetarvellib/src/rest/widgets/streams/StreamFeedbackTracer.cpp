/*
 * Shows the last seconds of several live streams as scrolling curves. Model updates attach a
 * record to each stream and size its ring from the sample rate; a timer then moves whole columns
 * of samples from the records' fifos into the rings and asks for a repaint. Rendering reduces the
 * rings to one point or one low/high pair per pixel column, rebuilding only the columns counted in
 * m_columnsToRebuild, and draws the result. Streams are indexed with the audio ones first, and all
 * rings share one length and one sample rate. The timer starts once the children are loaded.
 */
#include "rest/widgets/streams/StreamFeedbackTracer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include <juce_opengl/juce_opengl.h>

#include "CException.h"
#include "core/binding/IParameterData.h"
#include "core/binding/ParametersAttributes.h"
#include "core/binding/StreamRecord.h"
#include "core/graphics/TColour.h"
#include "core/graphics/TDrawable.h"
#include "core/graphics/gl/GLHelpers.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "math/ArithmeticExpression.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;
using namespace juce::gl;

namespace
{
// Polling period while a stream has no record yet or the component is not showing; the shorter
// period below applies once samples are being pulled.
constexpr int kIdlePeriodMs = 100;
constexpr int kPullPeriodMs = 20;

// The factor may come from an XML attribute of any size, so the product is clamped before it is
// narrowed to a byte: alpha 200 with factor 0.8 gives 160, with factor 2 it gives 255 instead of
// wrapping.
void SetScaledColour(juce::Colour c, float factor)
{
    const long alpha = std::min(255L, std::lround(static_cast<float>(c.getAlpha()) * factor));
    SetGLColour(c.withAlpha(static_cast<uint8_t>(std::max(0L, alpha))));
}

// The two gradients over the whole component, as a strip of quads with an alpha factor at
// each vertex.
void DrawGradient(juce::Colour colour, float width, float height, bool bipolar, bool audio, float g)
{
    struct Vertex
    {
        float x, y, factor;
    };
    // Vertices come in left/right pairs, one pair per row from the bottom up, as a quad strip
    // expects. Two rows make one quad; the bipolar cases add a middle row so that the alpha can
    // turn at the zero line. The audio factors are twice as large on the right as on the left, so
    // the older part fades; g is used by value streams only.
    const float middle = height / 2.0f;
    std::vector<Vertex> vertices;
    if (audio && bipolar)
        vertices = {{0, 0, 0.4f},          {width, 0, 0.8f},  {0, middle, 0.5f},
                    {width, middle, 1.0f}, {0, height, 0.4f}, {width, height, 0.8f}};
    else if (audio)
        vertices = {{0, 0, 0.5f}, {width, 0, 1.0f}, {0, height, 0.4f}, {width, height, 0.8f}};
    else if (bipolar)
        vertices = {{0, 0, g}, {width, 0, g}, {0, middle, 0}, {width, middle, 0}, {0, height, g}, {width, height, g}};
    else
        vertices = {{0, 0, g}, {width, 0, g}, {0, height, 0}, {width, height, 0}};
    glBegin(GL_QUAD_STRIP);
    for (const Vertex& v : vertices)
    {
        SetScaledColour(colour, v.factor);
        glVertex2f(v.x, v.y);
    }
    glEnd();
}

// Olli Niemitalo's 4-point, 5th-order, 2nd-order-osculating interpolation at fraction f.
float Osculating(float ym1, float y0, float y1, float y2, float f)
{
    // The curve gives y0 at f = 0 and y1 at f = 1, so neighbouring segments meet at the samples.
    // ym1 and y2 only shape the slope and curvature in between.
    const float c0 = y0;
    const float c1 = (y1 - ym1) / 2.0f;
    const float c2 = (y1 + ym1) / 2.0f - y0;
    const float c3 = 4.5f * (y1 - y0) - 1.5f * (y2 - ym1);
    const float c4 = 2.5f * (y2 - ym1) - 7.5f * (y1 - y0);
    const float c5 = 3.0f * (y1 - y0) + ym1 - y2;
    return ((((c5 * f + c4) * f + c3) * f + c2) * f + c1) * f + c0;
}

// Reads a comma-separated list in which each piece may be an arithmetic expression. An absent
// attribute gives an empty list, and a piece that cannot be evaluated fails the whole read.
std::vector<float> ReadList(std::string_view name, const XmlNode& node, const XmlNode* style, SShared& context)
{
    std::vector<float> values;
    const XmlAttribute* attribute = GetAttribute(name, &node, style);
    if (attribute == nullptr)
        return values;
    const std::string text = context.ExpandConstants(std::string(ValueOf(*attribute)));
    size_t start = 0;
    while (start <= text.size())
    {
        // Without a further comma, find returns npos and the minimum makes the last piece run to
        // the end of the text. For "1,2" the pieces start at 0 and 2; start then becomes 4, past
        // the size of 3, and the loop ends.
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string piece = text.substr(start, comma - start);
        try
        {
            values.push_back(static_cast<float>(ArithmeticExpression::Evaluate(piece, context.doubleConstants)));
        }
        catch (const std::exception&)
        {
            THROW_TARVEL_EXCEPTION("Cannot convert " + piece + " to float in attribute " + std::string(name));
        }
        start = comma + 1;
    }
    return values;
}

bool StreamFeedbackTracerReadBool(std::string_view name, const XmlNode& node, const XmlNode* style, bool current,
                                  SShared& context)
{
    return GetBoolAttributeOrDefault(name, &node, style, current, context.doubleConstants);
}
} // namespace

// bindingNames and streamIds may hold more entries than there are streams, as a derived class can
// append ordinary parameters. The streams take the leading entries, audio before value.
StreamFeedbackTracer::StreamFeedbackTracer(const std::string& name, IParameterControllerGenerator* generator,
                                           float secondsShown, uint64_t audioStreams, uint64_t valueStreams,
                                           const std::vector<int32_t>& streamIds,
                                           const std::vector<std::string>& bindingNames)
    : SmartComponent(name)
    , IViewControlledWithParamList(
          generator, this, static_cast<int32_t>(bindingNames.size()), bindingNames, streamIds,
          std::vector<std::string>(bindingNames.begin(),
                                   bindingNames.begin() +
                                       static_cast<std::ptrdiff_t>(std::min(bindingNames.size(), streamIds.size()))))
    , m_audioStreams(audioStreams)
    , m_secondsShown(secondsShown)
    , m_streamIds(streamIds)
{
    SetOpenGLRendered(true);
    m_streams.resize(static_cast<size_t>(audioStreams + valueStreams));
    for (size_t k = 0; k < m_streams.size(); ++k)
        m_streams[k].colour = juce::Colour(IsAudioStream(k) ? 0xFFFFE4C4u : 0xFFFF0000u);
    // Only the entries that back a stream have to be stream data; later ones are left unchecked. A
    // missing controller has no name to report, so the message falls back on the binding name.
    for (size_t k = 0; k < m_streams.size() && k < GetEntries().size(); ++k)
    {
        const ParamEntry& entry = GetEntries()[k];
        if (entry.controller == nullptr || !IsStreamData(*entry.controller))
            THROW_TARVEL_EXCEPTION(
                "StreamFeedbackTracer : " +
                (entry.controller != nullptr ? entry.controller->GetParameterName() : bindingNames[k]) +
                " param must be a stream data.");
    }
    RegisterSlot<void()>("ClearDisplayBuffers", [this] { ClearDisplayBuffers(); });
    RegisterSlot<void(int, int)>("ShowStream", [this](int k, int visible) { ShowStream(k, visible); });
}

StreamFeedbackTracer::~StreamFeedbackTracer()
{
    // The callback reads m_streams, so the timer stops while the members still exist.
    stopTimer();
}

std::unique_ptr<StreamFeedbackTracer> StreamFeedbackTracer::Create(const XmlNode& node, const std::string& name,
                                                                   SShared& context,
                                                                   IParameterControllerGenerator* generator)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    const XmlNode* style = context.GetNodeStyle(&node);
    const float seconds = GetFloatAttribute("nb-seconds-shown", &node, style, 3.0f, context.doubleConstants,
                                            std::numeric_limits<float>::max());
    const uint64_t noLimit = std::numeric_limits<uint64_t>::max();
    const uint64_t audio = GetUInt64Attribute("nb-audio-streams", &node, style, 0, context.doubleConstants, noLimit);
    const uint64_t values = GetUInt64Attribute("nb-val-streams", &node, style, 0, context.doubleConstants, noLimit);
    if (audio == 0 && values == 0)
        THROW_TARVEL_EXCEPTION(name + ": You must specify at least one stream");
    // Every stream needs a parameter of its own name; the first one missing fails the
    // creation, which also bounds the loop when a count is far beyond the parameters.
    std::vector<std::string> names;
    std::vector<int32_t> ids;
    // Appends one stream's name and id together, keeping both lists in the same order. The calls
    // below take the audio streams first, because the constructor tells the two kinds apart by
    // index: one audio and two value streams give AudioStream0, ValStream0, ValStream1.
    const auto take = [&](const std::string& stream) {
        const auto found = std::find(parameters.paramNames.begin(), parameters.paramNames.end(), stream);
        const size_t index = static_cast<size_t>(found - parameters.paramNames.begin());
        if (found == parameters.paramNames.end() || index >= parameters.paramIds.size())
            THROW_TARVEL_EXCEPTION(name + ": Missing required parameter " + stream + ".");
        names.push_back(stream);
        ids.push_back(parameters.paramIds[index]);
    };
    for (uint64_t i = 0; i < audio; ++i)
        take("AudioStream" + std::to_string(i));
    for (uint64_t j = 0; j < values; ++j)
        take("ValStream" + std::to_string(j));
    auto tracer = std::make_unique<StreamFeedbackTracer>(name, generator, seconds, audio, values, ids, names);
    // Called on the finished object, since a virtual call from the base constructor would not
    // reach an override.
    tracer->InitFromXML(node, context);
    return tracer;
}

// Current values serve as the defaults, so an absent attribute leaves a setting as it was; the two
// grid lists are the exception and become empty. New stream defaults reach the rings at the next
// ResetBuffers or ClearDisplayBuffers.
void StreamFeedbackTracer::InitFromXML(const XmlNode& node, SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const float noLimit = std::numeric_limits<float>::max();
    const auto number = [&](const std::string& name, float current) {
        return GetFloatAttribute(name, &node, style, current, context.doubleConstants, noLimit);
    };
    const auto colour = [&](const std::string& name, juce::Colour current) {
        return TColour::GetColourAttributeOrDefault(name, &node, style, current, context);
    };
    bipolar = StreamFeedbackTracerReadBool("bipolar", node, style, bipolar, context);
    const float padding = number("y-relative-padding", relativePadding);
    // The negated form also rejects NaN. At 0.5 the two margins would take up the whole height and
    // leave nothing to draw in, and the value is checked before it replaces the member.
    if (!(padding >= 0.0f && padding < 0.5f))
        THROW_TARVEL_EXCEPTION(std::string("StreamFeedbackTracer: ") + "y-relative-padding" +
                               " attribute's value must be 0 <= x < 0.5, but is " + std::to_string(padding));
    relativePadding = padding;
    for (size_t k = 0; k < m_streams.size(); ++k)
    {
        Stream& stream = m_streams[k];
        const bool audio = IsAudioStream(k);
        // Value streams are numbered from zero again in their attribute names: with one audio
        // stream, index 2 reads the "ValStream1" attributes.
        const std::string prefix = audio ? "AudioStream" + std::to_string(k)
                                         : "ValStream" + std::to_string(k - static_cast<size_t>(m_audioStreams));
        stream.colour = colour(prefix + "-color", stream.colour);
        stream.defaultValue = number(prefix + "-default", stream.defaultValue);
        stream.invert = StreamFeedbackTracerReadBool(prefix + "-invert", node, style, stream.invert, context);
        stream.lineThickness = number(prefix + "-line-thickness", stream.lineThickness);
        stream.mirror = StreamFeedbackTracerReadBool(prefix + "-mirror", node, style, stream.mirror, context);
        if (audio)
        {
            stream.plain = StreamFeedbackTracerReadBool(prefix + "-plain", node, style, stream.plain, context);
            stream.lineColour = colour(prefix + "-line-color", stream.lineColour);
            continue;
        }
        stream.gradient = StreamFeedbackTracerReadBool(prefix + "-gradient", node, style, stream.gradient, context);
        stream.gradientAlpha = number(prefix + "-gradient-alpha", stream.gradientAlpha);
        const std::string attribute = prefix + "-value-computing-type";
        if (const XmlAttribute* type = GetAttribute(attribute, &node, style))
        {
            const std::string text = context.ExpandConstants(std::string(ValueOf(*type)));
            if (text == "middle")
                stream.valueType = Middle;
            else if (text == "min")
                stream.valueType = Minimum;
            else if (text == "max")
                stream.valueType = Maximum;
            else
                THROW_TARVEL_EXCEPTION("StreamFeedbackTracer: Attribute " + attribute + " - value '" + text +
                                       "' not expected.");
        }
    }
    gridColour = colour("grid-lines-color", gridColour);
    gridThickness = number("grid-lines-thickness", gridThickness);
    xGridTimes = ReadList("x-grid-lines", node, style, context);
    yGridValues = ReadList("y-grid-lines", node, style, context);
}

void StreamFeedbackTracer::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // Goes through the virtual update, so parameters that a derived class bound besides the
    // streams are fetched as well. An id of -1 stands for an unbound entry.
    for (const ParamEntry& entry : GetEntries())
        if (entry.paramId != -1)
            UpdateViewFromModel(entry.paramId);
    startTimer(kIdlePeriodMs);
}

// Attaches the record behind a parameter to its streams and resizes the rings if the sample rate
// changed. Ids that belong to no stream are ignored.
void StreamFeedbackTracer::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (id == -1)
        return;
    bool bound = false;
    // The search goes on after a match because the same parameter may feed more than one stream.
    for (size_t k = 0; k < m_streamIds.size() && k < m_streams.size(); ++k)
    {
        if (m_streamIds[k] != id)
            continue;
        std::shared_ptr<StreamRecord> record = FindStreamRecord(GetParameterController(id));
        if (record == nullptr)
            return;
        m_streams[k].record = std::move(record);
        bound = true;
    }
    if (!bound)
        return;
    // One rate serves all rings, and ResetBuffers refills every one of them, so the first stream
    // that differs settles it.
    for (const Stream& stream : m_streams)
        if (stream.record != nullptr && stream.record->sampleRate.load() != m_sampleRate)
        {
            ResetBuffers(stream.record->sampleRate.load());
            break;
        }
}

void StreamFeedbackTracer::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    const float height = static_cast<float>(getHeight());
    const size_t width = static_cast<size_t>(std::max(0, getWidth()));
    // The points are cleared below, so no column can be reused by scrolling and the whole width
    // has to be rebuilt.
    m_columnsToRebuild = width;
    // With height 100 and relative padding 0.1 the margin is 10 and the drawing height 80.
    m_verticalMargin = height * relativePadding;
    m_drawingHeight = height - 2.0f * height * relativePadding;
    for (size_t k = 0; k < m_streams.size(); ++k)
    {
        Stream& stream = m_streams[k];
        // An audio stream keeps two rows, the upper edge from left to right followed by the lower
        // edge from right to left; a value stream keeps one. The extra places reserved below hold
        // the closing point of the polygon and the two corners on the zero line.
        const size_t points = IsAudioStream(k) ? 2 * width : width;
        stream.points.assign(points, {});
        stream.polygon.reserve(points + 1);
        stream.lineVertices.reserve(8 * points + 16);
        stream.outlineVertices.reserve(8 * points + 16);
        stream.gradientPolygon.reserve(points + 2);
    }
}

void StreamFeedbackTracer::NotifyVisibilityChanged(bool visible)
{
    m_columnsToRebuild = static_cast<size_t>(std::max(0, getWidth()));
    // The timer pulls nothing while the component is hidden, so old samples pile up in the fifos.
    // On the way back to visible the rings start from their defaults and the next pull drops that
    // backlog first.
    if (!isShowing() && visible)
    {
        ResetBuffers(m_sampleRate);
        m_flushPending = true;
    }
    SmartComponent::NotifyVisibilityChanged(visible);
}

// Gives every ring the same length, rate times seconds shown, and fills it with the stream's
// default: 48000 Hz over 3 s makes 144000 samples. A rate that is zero, negative or NaN changes
// nothing, so the existing rings stay.
void StreamFeedbackTracer::ResetBuffers(float rate)
{
    if (!(rate > 0.0f))
        return;
    m_sampleRate = rate;
    const double capacity = static_cast<double>(rate) * static_cast<double>(m_secondsShown);
    const size_t size = capacity > 0.0 ? static_cast<size_t>(capacity) : 0;
    for (Stream& stream : m_streams)
    {
        stream.ring.assign(size, stream.defaultValue);
        stream.head = 0;
    }
    m_columnsToRebuild = static_cast<size_t>(std::max(0, getWidth()));
}

void StreamFeedbackTracer::ClearDisplayBuffers()
{
    // The heads can stay where they are: with every slot equal, the write position makes no
    // difference.
    for (Stream& stream : m_streams)
        std::fill(stream.ring.begin(), stream.ring.end(), stream.defaultValue);
    m_columnsToRebuild = static_cast<size_t>(std::max(0, getWidth()));
}

// An index out of range is ignored, and only the low byte of visible counts. A hidden stream is
// still pulled, so its ring stays in step with the others and is up to date when shown again.
void StreamFeedbackTracer::ShowStream(int index, int visible)
{
    if (index < 0 || static_cast<size_t>(index) >= m_streams.size())
        return;
    m_streams[static_cast<size_t>(index)].shown = static_cast<uint8_t>(visible) != 0;
}

void StreamFeedbackTracer::timerCallback()
{
    // The timer is stopped and started again on each path, which lets every tick choose the period
    // of the next one.
    stopTimer();
    // One stream without a record holds back all of them, since they are read in equal amounts.
    for (const Stream& stream : m_streams)
        if (stream.record == nullptr)
        {
            startTimer(kIdlePeriodMs);
            return;
        }
    if (!isShowing())
    {
        startTimer(kIdlePeriodMs);
        return;
    }
    PullStreams();
    TriggerGLRepaint();
    startTimer(kPullPeriodMs);
}

// Number of samples that make up one pixel column when pulling: 144000 samples over 500 pixels
// give 288. It is never zero, because PullStreams divides by it.
size_t StreamFeedbackTracer::GetColumnStep() const
{
    const int width = getWidth();
    if (width <= 0)
        return 1;
    const float samples = std::trunc(m_secondsShown * m_sampleRate);
    const float step = std::trunc(samples / static_cast<float>(width));
    // A ring narrower than the widget has less than a sample per column: one at a time.
    return step >= 1.0f ? static_cast<size_t>(step) : 1;
}

// Moves the same number of samples from each fifo into its ring. The result is false only when a
// lock could not be taken; having nothing to read, or not being ready, counts as success.
bool StreamFeedbackTracer::PullStreams()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_streams.empty())
        return true;
    for (const Stream& stream : m_streams)
        if (stream.record == nullptr || stream.ring.empty())
            return true;
    if (m_flushPending)
    {
        for (Stream& stream : m_streams)
            stream.record->fifo.Flush();
        m_flushPending = false;
    }
    // The shortest fifo sets the amount, so that the streams stay aligned in time.
    size_t n = std::numeric_limits<size_t>::max();
    for (const Stream& stream : m_streams)
        n = std::min(n, stream.record->fifo.Available());
    const size_t step = GetColumnStep();
    // Whole columns only, as the picture scrolls by whole pixels: with 1000 samples available and
    // a step of 288, 864 are read as 3 columns and 136 wait in the fifo for a later tick.
    n -= n % step;
    if (n == 0)
        return true;

    // Every lock word first: a producer that died holding one must not stall the message
    // thread, and the rings stay in step when a tick is skipped.
    size_t held = 0;
    for (; held < m_streams.size(); ++held)
    {
        StreamRecord& record = *m_streams[held].record;
        bool taken = record.TryLock();
        for (int attempt = 1; !taken && attempt < kLockTries; ++attempt)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            taken = record.TryLock();
        }
        if (!taken)
            break;
    }
    if (held < m_streams.size())
    {
        // Exactly the locks below held were taken. Nothing has been read yet, so the samples are
        // still there for the next tick.
        for (size_t k = 0; k < held; ++k)
            m_streams[k].record->Unlock();
        return false;
    }
    for (Stream& stream : m_streams)
    {
        m_pulled.resize(n);
        const size_t got = stream.record->fifo.Read(m_pulled.data(), n);
        const size_t size = stream.ring.size();
        // Only the newest ring-full matters.
        const size_t skip = got > size ? got - size : 0;
        for (size_t i = skip; i < got; ++i)
        {
            float x = m_pulled[i];
            // A NaN or infinity would otherwise pass through the interpolation into the vertex
            // positions. The replacement comes before the inversion, which maps 0.2 to 0.8.
            if (!std::isfinite(x))
                x = stream.defaultValue;
            stream.ring[stream.head] = stream.invert ? 1.0f - x : x;
            stream.head = stream.head + 1 == size ? 0 : stream.head + 1;
        }
        stream.record->Unlock();
    }
    const size_t width = static_cast<size_t>(std::max(0, getWidth()));
    // Several pulls may happen before one frame is drawn, so the columns add up; beyond the full
    // width there is nothing more to rebuild.
    m_columnsToRebuild = std::min(width, m_columnsToRebuild + n / step);
    return true;
}

// Turns a ring into the vertices to draw. Only the last c columns are computed from samples; the
// others are shifted to the left, then the strokes and polygons are made anew from all points.
void StreamFeedbackTracer::ReduceStream(Stream& stream, bool audio, size_t c)
{
    const size_t width = static_cast<size_t>(std::max(0, getWidth()));
    const size_t g = stream.ring.size();
    // Empty lineVertices is what DrawStreams takes as nothing to draw.
    if (g == 0)
    {
        stream.lineVertices.clear();
        stream.polygon.clear();
        return;
    }
    // The points are sized by UpdateChildrenLayout; if the width no longer matches them, the
    // indices below would run out of range.
    if (width == 0 || stream.points.size() != (audio ? 2 * width : width))
        return;
    c = std::min(c, width);
    // At c equal to the width every column is recomputed, and at zero none has moved, so neither
    // case scrolls. With width 4 and c = 1, top points 1 to 3 move to 0 to 2 and bottom points 4
    // to 6 move to 5 to 7, which frees 3 and 4 for the new column.
    if (c < width && c > 0)
    {
        // Scroll: the top row left by c, the bottom row (stored reversed) right by c.
        std::move(stream.points.begin() + static_cast<std::ptrdiff_t>(c),
                  stream.points.begin() + static_cast<std::ptrdiff_t>(width), stream.points.begin());
        if (audio)
            std::move_backward(stream.points.begin() + static_cast<std::ptrdiff_t>(width),
                               stream.points.end() - static_cast<std::ptrdiff_t>(c), stream.points.end());
        for (juce::Point<float>& p : stream.points)
            p.x -= static_cast<float>(c);
    }
    const float s = GetRenderScale();
    const float t = stream.lineThickness;
    const float d = m_drawingHeight;
    const float height = static_cast<float>(getHeight());
    // Maps a value to a height above the bottom edge, clamped to the range shown. With height 100
    // and drawing height 80, bipolar values -1, 0 and 1 land at 10, 50 and 90.
    const auto place = [&](float v) {
        return bipolar ? height / 2.0f + (d / 2.0f) * std::clamp(v, -1.0f, 1.0f) : d * std::clamp(v, 0.0f, 1.0f);
    };
    const double perColumn = static_cast<double>(g) / static_cast<double>(width);
    const auto sample = [&](long index) {
        return index < 0 || static_cast<size_t>(index) >= g ? 0.0f : stream.At(static_cast<size_t>(index));
    };
    for (size_t i = width - c; i < width; ++i)
    {
        const double start = perColumn * static_cast<double>(i);
        float low = 0.0f;
        float high = 0.0f;
        if (perColumn >= 1.0)
        {
            // Both borders are rounded down, so neighbouring columns share no sample and leave
            // none out: at 2.88 samples per column, column 0 covers samples 0 and 1, column 1
            // covers 2 to 4. The from + 1 gives a column at least one sample.
            const size_t from = std::min(g, static_cast<size_t>(std::floor(start)));
            const size_t to = std::min(g, std::max(from + 1, static_cast<size_t>(std::floor(start + perColumn))));
            low = std::numeric_limits<float>::max();
            high = -std::numeric_limits<float>::max();
            for (size_t j = from; j < to; ++j)
            {
                const float v = stream.At(j);
                low = std::min(low, v);
                high = std::max(high, v);
            }
        }
        else
        {
            // Fewer samples than pixels: the column falls between two samples and is interpolated.
            // At 0.25 samples per column, column 5 starts at 1.25, so samples 0 to 3 are used with
            // f = 0.25. Neighbours outside the ring read as 0.
            const long base = static_cast<long>(std::floor(start));
            const float f = static_cast<float>(start - static_cast<double>(base));
            low = high = Osculating(sample(base - 1), sample(base), sample(base + 1), sample(base + 2), f);
        }
        const float x = static_cast<float>(i);
        if (!audio)
        {
            const float v = stream.valueType == Minimum   ? low
                            : stream.valueType == Maximum ? high
                                                          : (low + high) / 2.0f;
            stream.points[i] = {x, place(v)};
            continue;
        }
        // The envelope always includes the zero line, even if all samples of the column lie on one
        // side of it. The lower edge is kept at least one line thickness under the upper one, so
        // silence still shows as a line.
        const float topY = place(std::max(high, 0.0f));
        const float bottomY = std::min(place(std::min(low, 0.0f)), topY - s * t);
        stream.points[i] = {x, topY};
        stream.points[2 * width - 1 - i] = {x, bottomY};
    }
    if (audio)
    {
        stream.polygon.assign(stream.points.begin(), stream.points.end());
        // The two rows already run round the envelope, so repeating the first point closes it.
        stream.polygon.push_back(stream.points.front());
        stream.outlineVertices.clear();
        if (stream.lineColour.getAlpha() != 0)
        {
            // A bipolar envelope is outlined along both edges; otherwise the lower edge runs along
            // the bottom and only the upper row is stroked.
            if (bipolar)
                StrokePolyline(stream.points, s * t, stream.outlineVertices);
            else
                StrokePolyline(
                    GLPoints(stream.points.begin(), stream.points.begin() + static_cast<std::ptrdiff_t>(width)), s * t,
                    stream.outlineVertices);
        }
        stream.lineVertices.assign(1, 0.0f); // marks the envelope as present
        return;
    }
    stream.lineVertices.clear();
    StrokePolyline(stream.points, s * t, stream.lineVertices);
    stream.gradientPolygon.clear();
    if (stream.gradient)
    {
        // The curve is closed along the zero line, from the right edge back to its first point, so
        // the gradient fills the area between curve and zero.
        const float zero = bipolar ? height / 2.0f : 0.0f;
        stream.gradientPolygon.assign(stream.points.begin(), stream.points.end());
        stream.gradientPolygon.push_back({static_cast<float>(width), zero});
        stream.gradientPolygon.push_back({stream.points.front().x, zero});
    }
}

void StreamFeedbackTracer::BuildGeometry()
{
    for (size_t k = 0; k < m_streams.size(); ++k)
        ReduceStream(m_streams[k], IsAudioStream(k), m_columnsToRebuild);
    // Cleared only after the last stream, because all of them scroll by the same count.
    m_columnsToRebuild = 0;
}

void StreamFeedbackTracer::DrawStreams()
{
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    const auto drawOne = [&](const Stream& stream, bool audio) {
        if (audio)
        {
            if (stream.lineVertices.empty())
                return;
            // The callback paints the whole component, and the stencil confines that paint to the
            // polygon. This keeps the gradient fixed to the component while the shape scrolls
            // through it.
            FillPolygonWithStencil(stream.polygon, [&] {
                if (stream.plain)
                {
                    SetGLColour(stream.colour);
                    glRectf(0.0f, 0.0f, width, height);
                }
                else
                    DrawGradient(stream.colour, width, height, bipolar, true, 0.0f);
            });
            if (!stream.outlineVertices.empty())
            {
                SetGLColour(stream.lineColour);
                DrawTriangleStrip(stream.outlineVertices);
            }
            return;
        }
        if (stream.lineVertices.empty())
            return;
        if (stream.gradient && !stream.gradientPolygon.empty())
            FillPolygonWithStencil(stream.gradientPolygon, [&] {
                DrawGradient(stream.colour, width, height, bipolar, false, stream.gradientAlpha);
            });
        SetGLColour(stream.colour);
        DrawTriangleStrip(stream.lineVertices);
    };
    // The first pass draws the audio streams and the second the value streams, so the value curves
    // are never covered by an envelope.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t k = 0; k < m_streams.size(); ++k)
        {
            const bool audio = IsAudioStream(k);
            if ((pass == 0) != audio || !m_streams[k].shown)
                continue;
            drawOne(m_streams[k], audio);
            if (!m_streams[k].mirror)
                continue;
            // The mirror image is the same geometry drawn once more with top and bottom of the
            // projection swapped: at height 100, a point at 80 appears at 20. The former
            // projection is pushed first and restored afterwards for the streams that follow.
            glMatrixMode(GL_PROJECTION);
            glPushMatrix();
            glLoadIdentity();
            glOrtho(0.0, width, height, 0.0, -1.0, 1.0);
            glMatrixMode(GL_MODELVIEW);
            drawOne(m_streams[k], audio);
            glMatrixMode(GL_PROJECTION);
            glPopMatrix();
            glMatrixMode(GL_MODELVIEW);
        }
}

void StreamFeedbackTracer::RenderOpenGLContent()
{
    if (GetRenderContext() == nullptr || juce::OpenGLContext::getCurrentContext() == nullptr || !isShowing())
        return;
    // The order sets what lies on top: the zero line first, then the streams, then whatever a
    // derived class adds in RenderOverStreams. The projection object below has to live until the
    // end, since all of these draw in its coordinates.
    BuildGeometry();
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    const float s = GetRenderScale();
    const ScopedOrthoBlend projection(width, height);

    SetGLColour(GetCurrentDrawable().GetBorder().GetColour());
    if (bipolar)
        glRectf(0.0f, height / 2.0f - s, width, height / 2.0f + s);
    else
        glRectf(0.0f, 0.0f, width, 2.0f * s);
    DrawStreams();
    RenderOverStreams();
}

// Draws the grid through juce::Graphics, where y runs down from the top, unlike the OpenGL
// content.
void StreamFeedbackTracer::PaintDrawables(juce::Graphics& g)
{
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    const float thickness = std::round(GetRenderScale() * gridThickness);
    g.setColour(gridColour);
    // The check avoids a division by zero. Times count from the left edge: with 4 s shown over 400
    // pixels, a time of 1 gives a line at x = 100.
    if (m_secondsShown > 0.0f)
        for (const float time : xGridTimes)
            g.fillRect(juce::Rectangle<float>(std::floor(width * time / m_secondsShown), 0.0f, thickness, height));
    // Offset and factor map the value range onto 0 to 1. In the bipolar case with margin 10 and
    // drawing height 80, value 0 gives 10 + 80 - 1 * 80 * 0.5 = 50, and value 1 gives 10.
    const float offset = bipolar ? -1.0f : 0.0f;
    const float factor = bipolar ? 0.5f : 1.0f;
    for (const float value : yGridValues)
        g.fillRect(juce::Rectangle<float>(
            0.0f, std::floor(m_verticalMargin + m_drawingHeight - (value - offset) * m_drawingHeight * factor), width,
            thickness));
}

} // namespace Tarvel::JuceTarvelLib
