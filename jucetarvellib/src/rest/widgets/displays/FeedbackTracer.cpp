/*
 * Turns blocks of parameter data into a scrolling trace and paints the static graphics behind it.
 * UpdateViewFromModel decodes a block and hands it to AddSamples, which trims the old end of the
 * history, appends the new samples and asks for a frame through RequestTrace; RenderOpenGLContent
 * later converts the history to points for the shader. The segment lengths in the history add up
 * to sampleCount, and trimming, appending and clearing must keep that true because the horizontal
 * positions depend on it. Software graphics need repaint and the trace needs RequestTrace, so a
 * change that affects both calls both.
 */
#include "rest/widgets/displays/FeedbackTracer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "CException.h"
#include "core/binding/ParametersAttributes.h"
#include "core/graphics/TColour.h"
#include "core/graphics/gl/GLHelpers.h"
#include "core/graphics/gl/OpenGLRenderContext.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// A segment accepts slopes within 8 percent of its own, plus SlopeFloor, which leaves a level
// segment some room where a purely relative tolerance would be zero.
constexpr float SlopeTolerance = 0.08f;
constexpr float SlopeFloor = 0.001f;
constexpr float FlatTolerance = 0.001f;
constexpr float MaxSegmentLength = 8.0f;
constexpr size_t MaxTraceVertices = 1024;
// Zero points after the data, so that the segment feed may read whole blocks.
constexpr size_t TracePadding = 64;

// RenderOpenGLContent subtracts successive readings, so the source must not step backwards, as a
// wall clock can when it is adjusted.
int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Rounds to the nearest alpha and keeps the colour channels: an alpha of 255 at factor 0.35 is
// 89.25 and becomes 89. The cast to uint8_t selects the integer overload of withAlpha, not the one
// that takes a 0..1 float.
juce::Colour FeedbackTracerScaledAlpha(juce::Colour colour, float factor)
{
    const long alpha = std::lround(static_cast<float>(colour.getAlpha()) * factor);
    return colour.withAlpha(static_cast<uint8_t>(std::clamp(alpha, 0L, 255L)));
}

// A 1-pixel border drawn inside the rectangle.
void Outline(juce::Graphics& g, float x, float y, float w, float h)
{
    g.drawRect(juce::Rectangle<float>(x, y, w, h), 1.0f);
}

bool ReadBool(std::string_view name, const XmlNode& node, const XmlNode* style, bool current, SShared& context)
{
    return GetBoolAttributeOrDefault(name, &node, style, current, context.doubleConstants);
}
} // namespace

// An empty clock function falls back to the steady clock; passing one lets the caller control the
// animation time.
FeedbackTracer::FeedbackTracer(const std::string& name, IParameterControllerGenerator* generator, int32_t paramId,
                               Clock clockFunction)
    : SmartComponent(name)
    , IViewControlled(generator, paramId, this)
    , clock(clockFunction ? std::move(clockFunction) : Clock(SteadyNanoseconds))
{
    SetOpenGLRendered(true);
    // Without this first reading, the first drawn frame would add the clock's whole value to
    // elapsedSeconds.
    previousRenderTime = clock();
    // Several tracers should not pulse in step.
    timePhase = static_cast<float>(juce::Random::getSystemRandom().nextInt(100)) * 0.01f;
}

FeedbackTracer::~FeedbackTracer()
{
    history.clear();
}

// The tracer is built with its parameter before the attributes are read, because
// ReadTracerAttributes may take the history size from the bound controller. If reading throws, the
// unique_ptr frees the tracer.
std::unique_ptr<FeedbackTracer> FeedbackTracer::Create(const XmlNode& node, const std::string& name, SShared& context,
                                                       IParameterControllerGenerator* generator)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    auto tracer = std::make_unique<FeedbackTracer>(name, generator, parameters.paramId);
    tracer->ReadTracerAttributes(node, context);
    return tracer;
}

// Each field's present value serves as the default for its attribute, so an absent attribute
// leaves the field alone. The exceptions are the grid colour, the data type and the history size,
// which have defaults of their own.
void FeedbackTracer::ReadTracerAttributes(const XmlNode& node, SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const auto colour = [&](std::string_view name, juce::Colour current) {
        return TColour::GetColourAttributeOrDefault(name, &node, style, current, context);
    };
    feedbackColour = colour("feedback-color", feedbackColour);
    centreColour = colour("center-color", centreColour);
    graduationColour = colour("graduation-color", graduationColour);
    // Falls back to the graduation colour, so it has to be read after it.
    gridColour = colour("grid-color", graduationColour);
    const float noLimit = std::numeric_limits<float>::max();
    glowSize = GetFloatAttribute("glow-size", &node, style, glowSize, context.doubleConstants, noLimit);
    lineThickness = GetFloatAttribute("line-thickness", &node, style, lineThickness, context.doubleConstants, noLimit);
    thicknessRelativeToWidth =
        ReadBool("line-thickness-relative-to-width", node, style, thicknessRelativeToWidth, context);
    pretty = ReadBool("pretty", node, style, pretty, context);
    prettyDoubleGradient = ReadBool("pretty-double-gradient", node, style, prettyDoubleGradient, context);
    bipolar = ReadBool("bipolar", node, style, bipolar, context);
    withAlpha = ReadBool("with-alpha", node, style, withAlpha, context);
    withAlphaDoubleGradient = ReadBool("with-alpha-double-gradient", node, style, withAlphaDoubleGradient, context);
    graduationGradient = ReadBool("graduation-gradient", node, style, graduationGradient, context);
    pulse = ReadBool("pulse", node, style, pulse, context);
    const uint64_t noCount = std::numeric_limits<uint64_t>::max();
    horizontalGrid =
        GetUInt64Attribute("horizontal-grid", &node, style, horizontalGrid, context.doubleConstants, noCount);
    verticalGrid = GetUInt64Attribute("vertical-grid", &node, style, verticalGrid, context.doubleConstants, noCount);

    std::string type = "float";
    if (const XmlAttribute* attribute = GetAttribute("feedback-data-type", &node, style))
        type = context.ExpandConstants(std::string(ValueOf(*attribute)));
    if (type == "float")
        dataType = FloatData;
    else if (type == "byte")
        dataType = ByteData;
    else
        THROW_TARVEL_EXCEPTION(getName().toStdString() + ": feedback-data-type unknown: " + type);

    // With no size given, or 0, the byte length of the first parameter's current text is used. If
    // that is empty too, the size stays 0 and AddSamples drops every block until SetHistorySize is
    // called.
    historySize = GetUInt64Attribute("feedback-history-size", &node, style, 0, context.doubleConstants, noCount);
    if (historySize == 0 && GetParamCount() != 0 && GetEntries()[0].controller != nullptr &&
        GetEntries()[0].controller->IsTextValue())
        historySize = GetEntries()[0].controller->GetTextValue().size();
}

void FeedbackTracer::UpdateAfterChildrenLoading()
{
    // The conversion must happen once only: a thickness of 4 at width 200 becomes 0.02, and a
    // second division would make it 0.0001. A width of 0 leaves it pending for a later call.
    SmartComponent::UpdateAfterChildrenLoading();
    // From here on the thickness is a fraction of the width, so that it scales with it.
    if (thicknessRelativeToWidth && !thicknessConverted && getWidth() > 0)
    {
        lineThickness /= static_cast<float>(getWidth());
        thicknessConverted = true;
    }
}

bool FeedbackTracer::RegisterSlotImpl(const std::string& name)
{
    if (name == "SetFeedbackColor")
    {
        RegisterSlot<void(const std::string&)>(name, [this](const std::string& text) { SetFeedbackColourText(text); });
        return true;
    }
    // Both names share one handler, with the second inverting the value: SetUnipolar with 0 gives
    // (false == false), so bipolar becomes true. The baseline and graduations move as well as the
    // trace, hence both kinds of redraw.
    if (name == "SetBipolar" || name == "SetUnipolar")
    {
        const bool when = name == "SetBipolar";
        RegisterSlot<void(int)>(name, [this, when](int value) {
            bipolar = (value != 0) == when;
            repaint();
            RequestTrace();
        });
        return true;
    }
    if (name == "ShowFeedback")
    {
        RegisterSlot<void(int)>(name, [this](int value) { ShowFeedback(value != 0); });
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

// Shorter text is read as a plain number, so the alpha comes out as 0 when the leading digits are
// missing: "80FF0000" is half-transparent red, while "FF0000" is red with alpha 0.
void FeedbackTracer::SetFeedbackColourText(const std::string& text)
{
    // AARRGGBB in hexadecimal; anything else is a transparent trace.
    uint32_t argb = 0x00FFFFFFu;
    // strtoull skips leading blanks and accepts a sign, wrapping negative numbers, so the first
    // character must already be a hex digit. The cast matters because isxdigit is undefined for
    // negative char values.
    const bool plain = !text.empty() && std::isxdigit(static_cast<unsigned char>(text.front()));
    if (plain)
    {
        // strtoull sets errno on overflow but does not clear it on success, so a stale error would
        // otherwise reject good text.
        errno = 0;
        char* end = nullptr;
        const unsigned long long value = std::strtoull(text.c_str(), &end, 16);
        if (errno == 0 && end != nullptr && *end == '\0' && value <= 0xFFFFFFFFull)
            argb = static_cast<uint32_t>(value);
    }
    feedbackColour = juce::Colour(argb);
    // No repaint is needed, since the software-painted parts do not use this colour.
    RequestTrace();
}

void FeedbackTracer::ShowFeedback(bool show)
{
    if (show == feedbackShown)
        return;
    feedbackShown = show;
    // Blocks that arrive while hidden are dropped, so keeping the old samples would join them to
    // much later ones when the trace is shown again.
    if (!show)
        ClearHistory();
    // The graduations and the centre line are dimmed while the feedback is hidden.
    repaint();
    RequestTrace();
}

// The count and the vertices must be reset together to stay in agreement. Resetting flatValue
// makes the next flat history ask for a frame even at the level it had before. No redraw is
// requested here; that is left to the caller.
void FeedbackTracer::ClearHistory()
{
    sampleCount = 0;
    history.clear();
    flatValue = -1.0f;
}

void FeedbackTracer::SetParamIdForIndex(int32_t index, int32_t)
{
    // Only the first parameter feeds the trace, and with no samples held there is nothing of the
    // old parameter to erase.
    if (index != 0 || sampleCount == 0)
        return;
    ClearHistory();
    repaint();
    RequestTrace();
}

void FeedbackTracer::RequestTrace()
{
    ++traceRequests;
    TriggerGLRepaint();
}

void FeedbackTracer::UpdateViewFromModel(int32_t)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!feedbackShown || GetParamCount() == 0 || GetEntries()[0].controller == nullptr)
        return;
    const std::string_view block = GetEntries()[0].controller->GetTextValue();
    std::vector<float> samples;
    if (dataType == ByteData)
    {
        samples.reserve(block.size());
        // The cast to uint8_t comes first so that bytes above 127 do not turn negative where char
        // is signed. The scale maps 0 to 0 and 255 to about 1.
        for (const char c : block)
            samples.push_back(static_cast<float>(static_cast<uint8_t>(c)) * 0.003921569f);
    }
    else
    {
        // Whole floats only: a trailing partial float is ignored.
        samples.resize(block.size() / sizeof(float));
        // The bytes are copied because the text need not be aligned for float. Ten bytes give two
        // floats, and the last two bytes are not read.
        if (!samples.empty())
            std::memcpy(samples.data(), block.data(), samples.size() * sizeof(float));
    }
    AddSamples(samples.data(), samples.size());
}

// Removes the given number of samples from the old end, in whole segments where possible and by
// shortening the one the cut falls in. The newest vertex is never removed, so a trim that uses up
// the whole history leaves one vertex of length 0 for the next sample to connect to.
void FeedbackTracer::TrimFront(uint64_t excess)
{
    double remaining = static_cast<double>(excess);
    while (remaining > 0.0 && !history.empty())
    {
        HistoryVertex& first = history.front();
        // After a pop, the new front still carries the length of the segment that led to it. That
        // length is used up first, before the segment to the second vertex is touched.
        if (first.length >= remaining)
        {
            first.length -= static_cast<float>(remaining);
            return;
        }
        remaining -= first.length;
        if (history.size() == 1)
        {
            first.length = 0.0f;
            return;
        }
        HistoryVertex& second = history[1];
        if (second.length > remaining)
        {
            // The cut falls inside the first segment: the new first vertex lies on it.
            const float kept = second.length - static_cast<float>(remaining);
            // Moving the vertex along the segment keeps the remaining line where it was. For
            // values 0 and 1 that are 4 samples apart, cutting 1 keeps 3, and the new first value
            // is 1 - 1 * 3 / 4 = 0.25.
            first.value = second.value - (second.value - first.value) * kept / second.length;
            first.length = 0.0f;
            second.length = kept;
            return;
        }
        history.pop_front();
    }
}

// Trims first, then appends, merging samples into the last segment while they follow its slope.
// The pointer may be null only when count is 0.
void FeedbackTracer::AddSamples(const float* samples, size_t count)
{
    if (!feedbackShown)
        return;
    // Without a history length there is no horizontal scale to place samples on.
    if (historySize == 0)
        return;
    if (count > historySize)
    {
        // Only the newest samples fit: the block replaces the whole history.
        samples += count - historySize;
        count = static_cast<size_t>(historySize);
        ClearHistory();
    }
    // The trim is worked out from the total after the block, but applied to the old vertices
    // before appending. With a size of 100, 95 samples held and 10 arriving, 5 are cut; the 90
    // left plus the 10 new ones fill the history exactly.
    sampleCount += count;
    if (sampleCount > historySize)
    {
        const uint64_t excess = sampleCount - historySize;
        sampleCount = historySize;
        TrimFront(excess);
    }
    if (count == 0 && history.empty())
        return;

    // Resumes the slope of the last segment, so that a steady run can continue across block
    // boundaries. With a single vertex there is no slope yet; the maximum is a placeholder that is
    // never compared, because several is false until the first push.
    float slope = 0.0f;
    if (history.size() >= 2)
        slope = (history.back().value - history[history.size() - 2].value) / history.back().length;
    else if (history.size() == 1)
        slope = std::numeric_limits<float>::max();
    else
        history.push_back({0.0f, samples[0]});

    // This loop runs for every sample of every block: the last vertex is kept in registers and
    // written back when the next one starts (a deque keeps its elements in place on push_back),
    // and the slope's tolerance is worked out once per vertex.
    HistoryVertex* last = &history.back();
    // A lone vertex has no segment behind it to extend, so the first sample after it must start
    // one.
    bool several = history.size() > 1;
    float length = last->length;
    float value = last->value;
    float anchor = value;
    float run = 1.0f;
    float tolerance = std::abs(slope) * SlopeTolerance + SlopeFloor;
    for (size_t i = 0; i < count; ++i)
    {
        const float h = samples[i];
        // The average slope since the anchor, not the step from the previous sample, so small
        // deviations cannot add up unnoticed into a bend.
        const float candidate = (h - anchor) / run;
        // The values 0, 0.1, 0.2, 0.3 in an empty history give a starting vertex of length 0, then
        // one of length 1 at 0. The step to 0.1 misses slope 0 and starts a new vertex with slope
        // 0.1 and tolerance 0.009; 0.2 and 0.3 both average 0.1 from there and merge, so it ends
        // at 0.3 with length 3. The lengths 0 + 1 + 3 match the four samples.
        if (several && length < MaxSegmentLength && std::abs(slope - candidate) <= tolerance)
        {
            length += 1.0f;
            value = h;
            run += 1.0f;
        }
        else
        {
            // The finished vertex is written back before last moves on, otherwise its merged
            // length and value would be lost.
            last->length = length;
            last->value = value;
            history.push_back({1.0f, h});
            last = &history.back();
            several = true;
            length = 1.0f;
            value = h;
            slope = candidate;
            tolerance = std::abs(slope) * SlopeTolerance + SlopeFloor;
            anchor = h;
            run = 1.0f;
        }
    }
    // The final vertex is still only in the local variables, and the flatness test below reads the
    // deque.
    last->length = length;
    last->value = value;

    const float firstValue = history.front().value;
    // Only a full history can look the same after scrolling, since a partly filled one still grows
    // towards the left. The vertex count is compared first to avoid a scan in most busy cases:
    // level runs pack 8 samples to a vertex, so a size of 64 allows up to 10 vertices.
    const bool flat = sampleCount == historySize && history.size() <= historySize / 8 + 2 &&
                      std::all_of(history.begin(), history.end(), [firstValue](const HistoryVertex& v) {
                          return std::abs(v.value - firstValue) < FlatTolerance;
                      });
    if (!flat)
    {
        flatValue = -1.0f;
        RequestTrace();
        return;
    }
    // The old level must be saved before it is overwritten. The value -1 means that no flat level
    // is known.
    const float previous = flatValue;
    flatValue = history.back().value;
    // A full history that stays flat at the same value looks the same: no new frame.
    if (flatValue != -1.0f && flatValue == previous)
        return;
    RequestTrace();
}

float FeedbackTracer::GetEffectiveThickness() const
{
    // In relative mode lineThickness is a fraction once UpdateAfterChildrenLoading has converted
    // it: 0.02 gives 4 at width 200 and 8 at width 400. Otherwise it is multiplied by the render
    // scale.
    return (thicknessRelativeToWidth ? static_cast<float>(getWidth()) : GetRenderScale()) * lineThickness;
}

juce::Colour FeedbackTracer::GridLineColour(juce::Colour grid, uint64_t divisions, uint64_t i)
{
    if (divisions < 12)
        return grid;
    float factor;
    if (divisions == 12)
        factor = i % 3 == 0 ? 1.0f : 0.35f;
    else if (divisions == 16)
        factor = i % 4 == 0 ? 1.0f : 0.35f;
    else if (divisions == 32)
        factor = i % 8 == 0 ? 1.0f : (i % 4 == 0 ? 0.675f : 0.35f);
    else
        factor = i % 8 == 0 ? 1.0f : 0.35f;
    return FeedbackTracerScaledAlpha(grid, factor);
}

void FeedbackTracer::PaintDrawables(juce::Graphics& g)
{
    SmartComponent::PaintDrawables(g);
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float j = GetEffectiveThickness();

    // Counted in 64 bits: any grid count ends.
    if (horizontalGrid > 0)
        for (uint64_t i = 0; i <= horizontalGrid; ++i)
        {
            g.setColour(GridLineColour(gridColour, horizontalGrid, i));
            // The last line has to fit inside the component too: at width 202 with 4 divisions,
            // the left edges are 1, 51, 101, 151 and 201.
            Outline(g, static_cast<float>(i) * (w - 2.0f) / static_cast<float>(horizontalGrid) + 1.0f, 1.0f, 2.0f,
                    h - 2.0f);
        }
    g.setColour(GridLineColour(gridColour, horizontalGrid, horizontalGrid));
    Outline(g, 1.0f, 1.0f, w - 2.0f, 2.0f);
    Outline(g, 1.0f, h - 1.0f, w - 2.0f, 2.0f);

    g.setColour(FeedbackTracerScaledAlpha(gridColour, 0.35f));
    // Counts of 0 and 1 draw no inner lines, because the top and bottom edges are already drawn
    // above.
    for (uint64_t k = 1; k < verticalGrid; ++k)
        Outline(g, 1.0f, static_cast<float>(k) * (h - 2.0f) / static_cast<float>(verticalGrid) + 1.0f, w - 2.0f, 2.0f);

    PaintGraduations(g, w, h, j);
}

void FeedbackTracer::PaintGraduations(juce::Graphics& g, float w, float h, float j) const
{
    const auto setFill = [&](juce::Colour c) {
        if (graduationGradient)
        {
            // The fill fades from transparent at both ends to the full colour in the middle. A
            // bare 0 would be ambiguous between the integer and float overloads of withAlpha.
            juce::ColourGradient gradient(c.withAlpha(static_cast<uint8_t>(0)), j, 0.0f,
                                          c.withAlpha(static_cast<uint8_t>(0)), w - j, 0.0f, false);
            gradient.addColour(0.5, c);
            g.setGradientFill(gradient);
        }
        else
            g.setColour(c);
    };
    const float lineHeight = std::ceil(j / 2.0f);
    const float inner = h - 2.0f * j;
    if (graduationColour.getAlpha() != 0)
    {
        setFill(FeedbackTracerScaledAlpha(graduationColour, feedbackShown ? 1.0f : 0.1f));
        constexpr std::array<float, 4> unipolarLevels{0.625f, 0.75f, 0.875f, 1.0f};
        constexpr std::array<float, 4> bipolarLevels{0.0f, 0.25f, 0.75f, 1.0f};
        for (const float p : bipolar ? bipolarLevels : unipolarLevels)
        {
            // Software coordinates run downwards, so this mirrors the mapping in
            // ComputeTracePoints and the two must change together. In unipolar mode with j = 4 and
            // inner = 100, level 0.625 has offset 75 and its line starts at 4 + 75 - 1 = 78. The
            // level 0.5 is absent from both tables because it is the baseline, drawn last.
            const float offset = bipolar ? (1.0f - p) * inner : (2.0f - 2.0f * p) * inner;
            g.fillRect(juce::Rectangle<float>(j, std::round(j + offset - j / 4.0f), w - 2.0f * j, lineHeight));
        }
    }
    // Fully transparent white, the field's initial value, stands for a centre colour that was not
    // set.
    const juce::Colour centre = centreColour.getARGB() == 0x00FFFFFFu ? graduationColour : centreColour;
    setFill(FeedbackTracerScaledAlpha(centre, feedbackShown ? 1.0f : 0.5f));
    const float y = bipolar ? std::round(j + inner / 2.0f - j / 4.0f) : std::round(j + inner - j / 4.0f);
    g.fillRect(juce::Rectangle<float>(j, y, w - 2.0f * j, lineHeight));
}

std::vector<juce::Point<float>> FeedbackTracer::ComputeTracePoints(float width, float height) const
{
    std::vector<juce::Point<float>> out;
    if (history.empty() || historySize == 0)
        return out;
    const float j = GetEffectiveThickness();
    const double size = static_cast<double>(historySize);
    const float step = static_cast<float>(width / size);
    // A partly filled history is pushed to the right so that its newest sample meets the right
    // edge. With a size of 100, 25 samples and a width of 200, the trace starts at 150 and
    // advances 2 per sample, ending at 200.
    const float x0 = static_cast<float>(std::floor(static_cast<double>(historySize - sampleCount) * width / size));
    const float inner = height - 2.0f * j;
    float along = 0.0f;
    const size_t n = std::min(history.size(), MaxTraceVertices);
    out.reserve(n + TracePadding);
    for (size_t i = 0; i < n; ++i)
    {
        along += history[i].length;
        const float value = history[i].value;
        // Bipolar values span the full inner height. Unipolar ones use only 0.5 to 1, so 0.5 lies
        // on the bottom baseline and 0.75 halfway up.
        const float y = bipolar ? j + value * inner : j + 2.0f * (value - 0.5f) * inner;
        out.emplace_back(x0 + step * along, y);
    }
    return out;
}

void FeedbackTracer::RenderOpenGLContent()
{
    using namespace juce::gl;
    if (history.empty() || historySize == 0)
        return;
    OpenGLRenderContext* context = GetRenderContext();
    if (context == nullptr || juce::OpenGLContext::getCurrentContext() == nullptr)
        return;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());

    const int64_t now = clock();
    // The difference is cut to whole microseconds while still an integer, which keeps the float
    // conversion to small numbers. A frame that returned early did not move previousRenderTime, so
    // its time is included in the next one drawn.
    elapsedSeconds += static_cast<float>((now - previousRenderTime) / 1000) * 1e-6f;
    previousRenderTime = now;
    const float time = elapsedSeconds + timePhase;

    // Keeps its capacity from frame to frame.
    points.clear();
    const std::vector<juce::Point<float>> trace = ComputeTracePoints(w, h);
    points.insert(points.end(), trace.begin(), trace.end());
    const int count = static_cast<int>(points.size());
    // The padding is added after count is taken, so the zero points exist in memory without being
    // counted as part of the trace.
    points.resize(points.size() + TracePadding, juce::Point<float>());

    const float j = GetEffectiveThickness();
    // Thin lines are held at a thickness of at least 1: j = 1 would otherwise give 0.8.
    const float thickness = std::max(0.8f * j, 1.0f);
    const float glow = GetRenderScale() * glowSize * 0.6f;
    const int margin = static_cast<int>(std::max(j, glow));

    const ScopedOrthoBlend projection(w, h, -w, w);

    context->UseShaderProgram("common/FeedbackTracer");
    const auto found = context->programs.find("common/FeedbackTracer");
    if (found != context->programs.end() && found->second != nullptr)
    {
        const juce::Colour colour = feedbackColour;
        LayoutSegments(
            points.data(), count, static_cast<float>(margin), {0.0f, 0.0f, w, h},
            [&](juce::OpenGLShaderProgram& program) {
                SetUniform(program, "time", time);
                SetUniform(program, "thickness", thickness);
                SetUniform(program, "glow_size", glow);
                SetUniform(program, "white_right", pretty ? 1 : 0);
                SetUniform(program, "curve_gradient_opacity", prettyDoubleGradient ? 1 : 0);
                SetUniform(program, "fill_with_alpha", withAlpha ? 1 : 0);
                SetUniform(program, "fill_gradient_opacity", withAlphaDoubleGradient ? 1 : 0);
                SetUniform(program, "pulse", pulse ? 1 : 0);
                SetUniform(program, "bipolar", bipolar ? 1 : 0);
                program.setUniform("color", colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(),
                                   colour.getFloatAlpha());
            },
            *found->second);
    }
    // Runs whether or not the tracer's program was found, so the default program is selected again
    // on both paths.
    context->UseShaderProgram("common/Default");
}

} // namespace Tarvel::JuceTarvelLib
