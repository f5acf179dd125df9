/*
 * Turns sample streams into one decibel curve per stream, with one value per pixel column. A
 * parameter update attaches a stream record, and a timer then drains each record's queue into
 * overlapping frames, which are windowed, transformed, reduced to columns, smoothed and converted
 * to dB before a repaint. Buffers that depend on the window length are sized by SetSampleRate and
 * those that depend on the width by SetDrawWidth. Both lead to BuildFrequencyTables, which needs a
 * rate and a width, so analysis waits until both are known. The rate, window and tables are shared
 * by all streams, while frames and smoothed levels belong to one stream each.
 */
#include "rest/widgets/spectrum/Spectrum.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "CException.h"
#include "core/binding/IParameterData.h"
#include "core/binding/ParametersAttributes.h"
#include "core/binding/StreamRecord.h"
#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "rest/widgets/spectrum/SpectrumFFT.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// Stands in for minus infinity, and is also the level at or below which DecayStream counts a
// column as silent. It equals a magnitude of 1e-15.
constexpr float kSilentDb = -300.0f;

// Zero, negative and NaN magnitudes fail the comparison and give kSilentDb, so log10 is not asked
// for the logarithm of zero. A magnitude of 0.1 gives -20 dB.
float ToDb(float magnitude)
{
    return magnitude > 0.0f ? 20.0f * std::log10(magnitude) : kSilentDb;
}

bool ReadBool(std::string_view name, const XmlNode& node, const XmlNode* style, bool current, SShared& context)
{
    return GetBoolAttributeOrDefault(name, &node, style, current, context.doubleConstants);
}

// The found flag lets the caller tell a missing attribute, which keeps the default, from a present
// one, whose text must then be checked.
std::string ReadText(std::string_view name, const XmlNode& node, const XmlNode* style, SShared& context, bool& found)
{
    const XmlAttribute* attribute = GetAttribute(name, &node, style);
    found = attribute != nullptr;
    return found ? context.ExpandConstants(std::string(ValueOf(*attribute))) : std::string();
}
} // namespace

float FastLog10(float x)
{
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127;
    const float m = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F800000u) - 1.0f;
    return 0.30103f * static_cast<float>(exponent) + ((0.049381733f * m - 0.18264623f) * m + 0.4342945f) * m;
}

// Writes count values from a to about b, evenly spaced for mode 0 and with a constant ratio
// otherwise. With a = 100, b = 10000, count = 3 and mode 2 the ratio is 10, giving 100, 1000,
// 10000. The ratio modes need a and b above zero. Each value builds on the previous one, so the
// last may miss b by the accumulated rounding.
void FillSpacedValues(float a, float b, int mode, float* out, size_t count)
{
    if (count == 0)
        return;
    out[0] = a;
    // One value has no spacing, and going on would divide by zero steps.
    if (count < 2)
        return;
    const float steps = static_cast<float>(count - 1);
    if (mode == 0)
    {
        const float step = (b - a) / steps;
        for (size_t i = 1; i < count; ++i)
            out[i] = out[i - 1] + step;
        return;
    }
    const float ratio = mode == 1 ? std::exp2((std::log2(b) - std::log2(a)) / steps)
                                  : std::pow(10.0f, (std::log10(b) - std::log10(a)) / steps);
    for (size_t i = 1; i < count; ++i)
        out[i] = out[i - 1] * ratio;
}

Spectrum::Spectrum(const std::string& name, IParameterControllerGenerator* generator,
                   const std::vector<int32_t>& paramIds, float mappingOrder)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , m_paramIds(paramIds)
    , m_opacityMapping(mappingOrder)
{
    SetOpenGLRendered(true);
    // There is at least one stream even without ids, so code that takes the first stream has one
    // to read.
    m_streams.resize(std::max<size_t>(paramIds.size(), 1));
    for (const ParamEntry& entry : GetEntries())
    {
        // A missing controller is refused in the same way as a parameter that is not a stream, so
        // a constructed widget has only stream entries.
        const bool stream = entry.controller != nullptr && IsStreamData(*entry.controller);
        if (!stream)
            THROW_TARVEL_EXCEPTION(
                "Spectrum : " + (entry.controller != nullptr ? entry.controller->GetParameterName() : std::string()) +
                " param must be a stream data.");
    }
    RegisterSlot<void(const std::string&)>("SetSpectrumColor",
                                           [this](const std::string& text) { SetSpectrumColour(text); });
    // The stream numbers given to the indexed slots count from 1, as StreamAt expects.
    RegisterSlot<void(const std::string&, int)>(
        "SetSpectrumColorForIndex", [this](const std::string& text, int n) { SetSpectrumColourForIndex(text, n); });
    RegisterSlot<void(const std::string&, int)>(
        "SetSpectrumOutlineColorForIndex",
        [this](const std::string& text, int n) { SetSpectrumOutlineColourForIndex(text, n); });
    RegisterSlot<void(int, int)>("DisplaySpectrum", [this](int n, int show) { DisplaySpectrum(n, show); });
    RegisterSlot<void(int, int)>("SetdBScale", [this](int low, int high) { SetDbScale(low, high); });
}

Spectrum::~Spectrum()
{
    // Stopped before the members are destroyed, so that no tick can run on a partly destroyed
    // object.
    stopTimer();
}

std::unique_ptr<Spectrum> Spectrum::Create(const XmlNode& node, const std::string& name, SShared& context,
                                           IParameterControllerGenerator* generator)
{
    // The id and the mapping order are checked before the widget is built, so a bad element throws
    // without leaving a half-initialised one.
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    if (parameters.paramId == -1)
        THROW_TARVEL_EXCEPTION(name + ": Stream parameter ID is mandatory.");
    const XmlNode* style = context.GetNodeStyle(&node);
    const float order = GetFloatAttribute("alpha-mapping-order", &node, style, 4.0f, context.doubleConstants,
                                          std::numeric_limits<float>::max());
    if (order == 0.0f)
        THROW_TARVEL_EXCEPTION(name + ": Exponential mapping can't have 0 order (not defined)");
    // With no list of ids, or a list of one, the single paramId is used. The constructor therefore
    // gets a non-empty list in every case.
    const size_t count = std::max<size_t>(parameters.paramIds.size(), 1);
    const std::vector<int32_t> ids = count == 1 ? std::vector<int32_t>{parameters.paramId} : parameters.paramIds;
    auto spectrum = std::make_unique<Spectrum>(name, generator, ids, order);
    spectrum->InitFromXML(node, name, context, count);
    return spectrum;
}

void Spectrum::InitFromXML(const XmlNode& node, const std::string& name, SShared& context, size_t streamCount)
{
    // A derived display may count more parameters than streams to choose the colour names;
    // only the bound streams are analysed, so that every stream can receive a record.
    const bool numbered = streamCount >= 2;
    // The number of streams follows the bound ids, not streamCount, which only decides whether the
    // colour attributes carry a number.
    m_streams.resize(std::max<size_t>(m_paramIds.size(), 1));
    const XmlNode* style = context.GetNodeStyle(&node);
    const auto colour = [&](std::string_view attribute, juce::Colour current) {
        return TColour::GetColourAttributeOrDefault(attribute, &node, style, current, context);
    };
    const float noLimit = std::numeric_limits<float>::max();
    const auto number = [&](std::string_view attribute, float current) {
        return GetFloatAttribute(attribute, &node, style, current, context.doubleConstants, noLimit);
    };

    const bool display = ReadBool("display-spectrum", node, style, true, context);
    const juce::Colour bisque(0xFFFFE4C4u);
    for (size_t i = 0; i < m_streams.size(); ++i)
    {
        Stream& stream = m_streams[i];
        stream.display = display;
        if (!numbered)
        {
            stream.colour = colour("spectrum-color", bisque);
            stream.outlineColour = colour("spectrum-outline-color", bisque);
        }
        else
        {
            // Attribute numbers start at 1, so stream 0 reads "spectrum-color-1".
            const std::string suffix = "-" + std::to_string(i + 1);
            stream.colour = colour("spectrum-color" + suffix, bisque);
            stream.outlineColour = colour("spectrum-outline-color" + suffix, bisque);
        }
    }
    // The order matters here: the bold line and amplitude label colours fall back to the highlight
    // colour read just before them.
    gridColour = colour("grid-color", juce::Colour(0xFF4F4F4Fu));
    gridHighlightColour = colour("grid-highlight-color", juce::Colour(0xFF717171u));
    boldLinesColour = colour("bold-lines-highlight-color", gridHighlightColour);
    amplitudeLabelsColour = colour("amplitude-labels-color", gridHighlightColour);

    // A power of two shares no bit with the number below it: 16384 & 16383 is 0, while 12000 &
    // 11999 is not and is refused.
    const uint64_t size = GetUInt64Attribute("window-size-samples", &node, style, 16384, context.doubleConstants,
                                             std::numeric_limits<uint64_t>::max());
    // 0 passes the power-of-two test but leaves nothing to analyse.
    if (size == 0 || (size & (size - 1)) != 0)
        THROW_TARVEL_EXCEPTION(name + ": Parameter " + "window-size-samples" + " must be a power of two.");
    // windowSize stays the configured base, while m_windowLength is the length in use, which
    // SetSampleRate may raise for high rates.
    windowSize = static_cast<size_t>(size);
    m_windowLength = windowSize;

    dbAutoScale = ReadBool("db-auto-scale", node, style, false, context);
    if (dbAutoScale)
    {
        // The limits start inverted, so the first finite value compared with them replaces both.
        minDb = std::numeric_limits<float>::max();
        maxDb = -std::numeric_limits<float>::max();
    }
    else
    {
        minDb = number("min-db", -160.0f);
        maxDb = number("max-db", 0.0f);
    }
    wantExpAlphaMapping = ReadBool("want-exp-alpha-mapping", node, style, false, context);

    bool found = false;
    const std::string axis = ReadText("frequency-axis", node, style, context, found);
    if (found)
    {
        if (axis == "log")
            logAxis = true;
        else if (axis == "lin")
            logAxis = false;
        else
            THROW_TARVEL_EXCEPTION(name + ": Parameter " + "frequency-axis" + " has unknown value: " + axis +
                                   ". Can only be " + "log" + " or " + "lin");
    }
    // A value of -1 means unset. Only one of the two may be positive, since either alone fixes the
    // hop, and with neither SetSampleRate uses half a window.
    overlapFactor = number("overlap-factor", -1.0f);
    hopSizeMs = number("hop-size-ms", -1.0f);
    if (overlapFactor > 0.0f && hopSizeMs > 0.0f)
        THROW_TARVEL_EXCEPTION(name + ": hop-size and overlap-factor are exclusive.");
    paddingRatio = number("padding-ratio", 0.0f);

    const std::string mode = ReadText("display-mode", node, style, context, found);
    if (found)
    {
        static const char* const names[] = {"curve", "gradient", "plain-curve", "curve-gradient",
                                            "plain-curve-outlined"};
        const auto match = std::find(std::begin(names), std::end(names), mode);
        if (match == std::end(names))
            THROW_TARVEL_EXCEPTION(name + ": Parameter display-mode has unknown value: " + mode);
        // The mode number is the position in names, so "plain-curve" gives 2. Reordering the array
        // would change what each stored number means.
        displayMode = static_cast<int32_t>(match - std::begin(names));
    }
    fillPrettyAlpha = ReadBool("fill-pretty-alpha", node, style, false, context);
    displayFrequencyLabels = ReadBool("display-frequency-labels", node, style, true, context);
    displayVerticalLines = ReadBool("display-vertical-lines", node, style, true, context);
    displayAmplitudeLabels = ReadBool("display-amplitude-labels", node, style, true, context);
    frequencyLabelsOnTop = ReadBool("frequency-labels-on-top", node, style, true, context);
    flipCurve = ReadBool("flip-curve", node, style, false, context);
    // At least 1 Hz, because the logarithmic axis divides by this frequency and takes its
    // logarithm.
    minFrequency = std::max(1.0f, number("min-frequency", 1.0f));
    dbLinesInterval = GetIntAttribute("db-lines-interval", &node, style, dbLinesInterval, context.doubleConstants,
                                      std::numeric_limits<int32_t>::max());
    if (dbLinesInterval <= 0)
        THROW_TARVEL_EXCEPTION(name +
                               ": Parameter db-lines-interval has a wrong value: " + std::to_string(dbLinesInterval));
    clipCurveInBounds = ReadBool("clip-curve-in-bounds", node, style, true, context);
    // This is only an upper limit: BuildFrequencyTables lowers the end of the axis further when
    // the sample rate does not reach it.
    maxFrequency = std::min(22050.0f, number("max-frequency", 22050.0f));
    timeAverageMs = number("time-avg-ms", 70.0f);
    pullPeriodMs = GetIntAttribute("pull-period-ms", &node, style, 10, context.doubleConstants,
                                   std::numeric_limits<int32_t>::max());
    curveThickness = number("spectrum-curve-thickness", curveThickness);
    windowFollowsSampleRate = ReadBool("window-size-follows-sample-rate", node, style, false, context);
    tiltAmount = number("tilt-amount", 0.0f);
    tiltCentre = number("tilt-center-frequency", 1000.0f);
}

// Picks up records that already exist at load time, without waiting for a first parameter change.
// An id listed twice is simply handled twice.
void Spectrum::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    for (const int32_t id : m_paramIds)
        UpdateViewFromModel(id);
}

void Spectrum::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    // The timer may start before every record is attached, as timerCallback returns early until
    // then. A period of zero or less becomes 1 ms.
    startTimer(std::max(1, pullPeriodMs));
}

void Spectrum::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    // The padding is taken off both sides: a width of 800 with a ratio of 0.125 leaves 600
    // columns. A ratio of 0.5 or more leaves none, which PullAndAnalyse treats as nothing to do.
    const float columns = (1.0f - 2.0f * paddingRatio) * static_cast<float>(getWidth());
    SetDrawWidth(columns > 0.0f ? static_cast<size_t>(columns) : 0);
    // Restarts the frames as well as the tables, so samples gathered before a layout change are
    // dropped. It does nothing while no positive rate is known.
    SetSampleRate(m_sampleRate);
}

// Attaches the record behind a stream parameter and restarts the timer with it. An id that is not
// bound here, or -1, changes nothing. The timer is stopped before the lookup, so when a bound id
// has no record yet it stays stopped on return.
void Spectrum::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto found = std::find(m_paramIds.begin(), m_paramIds.end(), id);
    if (found == m_paramIds.end() || id == -1)
        return;
    if (isTimerRunning())
        stopTimer();
    std::shared_ptr<StreamRecord> record = FindStreamRecord(GetParameterController(id));
    if (record == nullptr)
        return;
    // Several entries may name one parameter: each of them takes the record.
    for (size_t i = 0; i < m_paramIds.size() && i < m_streams.size(); ++i)
        if (m_paramIds[i] == id)
            m_streams[i].record = record;
    const float rate = record->sampleRate.load();
    if (rate != m_sampleRate)
        SetSampleRate(rate);
    startTimer(std::max(1, pullPeriodMs));
}

// The transform must match the current window length, because AnalyseFrame hands it buffers sized
// for that length.
bool Spectrum::IsReady() const
{
    return m_sampleRate > 0.0f && m_fft != nullptr && m_fft->GetLength() == m_windowLength && m_hop >= 1;
}

// Rebuilds whatever depends on the sample rate or window length and empties all partly filled
// frames. The smoothed levels are kept, so the curve goes on from where it was.
void Spectrum::SetSampleRate(float rate)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative rates.
    if (!(rate > 0.0f))
        return;
    m_sampleRate = rate;
    size_t n = windowSize;
    if (windowFollowsSampleRate)
    {
        // Counts the octaves above 44.1 kHz, rounded: 48000 gives 0, 96000 gives 1 and doubles the
        // window, 192000 gives 2 and quadruples it. This keeps the time span and bin width roughly
        // constant. Lower rates do not shorten the window, and the upper limit keeps the shift in
        // range.
        const long k = std::lround(std::log2(rate / 44100.0f));
        if (k > 0 && k < 20)
            n <<= k;
    }
    m_windowLength = n;
    if (m_fft == nullptr || m_fft->GetLength() != n)
        m_fft = std::make_unique<SpectrumFFT>(n);
    // One more than half the window, because ReduceBinsToColumns also reads the bin at n / 2.
    m_magnitudes.assign(n / 2 + 1, 0.0f);
    m_readBuffer.assign(n, 0.0f);

    // A symmetric Hann window that reaches zero at both ends. A single sample gets weight 1, since
    // n - 1 would be a zero divisor.
    m_window.resize(n);
    double sum = 0.0;
    for (size_t j = 0; j < n; ++j)
    {
        const double w =
            n > 1 ? 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(j) / static_cast<double>(n - 1))
                  : 1.0;
        m_window[j] = static_cast<float>(w);
        sum += w;
    }
    // Makes up for the level the window removes, about a factor of 2 for long windows. With n = 2
    // both weights are zero, and the gain falls back to 1.
    m_windowGain = sum > 0.0 ? static_cast<float>(static_cast<double>(n) / sum) : 1.0f;

    // New samples needed between two transforms. With 16384 samples, an overlap factor of 4 gives
    // 4096 and the default gives 8192. A factor below 1 would exceed the window and is held to n
    // by the clamp.
    size_t hop;
    if (overlapFactor > 0.0f)
        hop = static_cast<size_t>(static_cast<float>(n) / overlapFactor);
    else if (hopSizeMs > 0.0f)
        hop = std::min(n, static_cast<size_t>(hopSizeMs * 0.001f * rate));
    else
        hop = n / 2;
    // A hop of 0 would never empty a frame: the intake would loop for ever.
    m_hop = std::clamp<size_t>(hop, 1, std::max<size_t>(n, 1));

    for (Stream& stream : m_streams)
    {
        stream.frame.assign(n, 0.0f);
        // Holds the part of a full frame that the next one reuses, so fill restarts at n - m_hop
        // after each analysis.
        stream.overlap.assign(n - m_hop, 0.0f);
        stream.fill = 0;
    }
    BuildFrequencyTables();
}

// Prepares the column frequencies, the edges that decide which bins a column covers, the tilt
// gains and the grid lines. It must run again whenever the rate, hop, width or axis settings
// change.
void Spectrum::BuildFrequencyTables()
{
    const size_t n = m_drawWidth;
    const float rate = m_sampleRate;
    const float hopMs = hopSizeMs > 0.0f ? hopSizeMs : 1000.0f * static_cast<float>(m_hop) / rate;
    // The smoothing weight per hop. After timeAverageMs a step has covered 1 - exp(-2.2), about
    // 89% of its height. A 10 ms hop with 70 ms averaging gives about 0.27. A time of zero or less
    // gives 1, which means no smoothing.
    m_alpha = timeAverageMs > 0.0f ? 1.0f - std::exp(-2.2f * hopMs / timeAverageMs) : 1.0f;

    const size_t bins = std::max<size_t>(m_windowLength / 2, 1);
    m_peaks.assign(n, 0.0f);
    m_centres.assign(n, 0.0f);
    m_tiltGains.assign(n, 1.0f);
    // Column c lies between edges c and c + 1, so n columns need n + 1 edges.
    m_edges.assign(n + 1, 0.0f);
    m_binWidth = (rate / 2.0f) / static_cast<float>(bins);
    // The axis ends at least one bin below half the sample rate. At 44100 Hz with 16384 samples a
    // bin is 2.69 Hz, so top is 22050 - 3 = 22047.
    const float top = rate / 2.0f - std::ceil(m_binWidth);
    const float f = std::min(maxFrequency, top);
    const float g = minFrequency;
    m_minorLines.clear();
    m_majorLines.clear();
    if (n == 0)
        return;

    FillSpacedValues(g, f, logAxis ? 2 : 0, m_centres.data(), n);
    float u;
    if (logAxis)
    {
        // On a logarithmic axis the outer edges lie about half a column beyond the first and last
        // centres, measured as a ratio.
        u = FastLog10(f / g) / (2.0f * static_cast<float>(n));
        FillSpacedValues(g * std::pow(10.0f, -u), f * std::pow(10.0f, u), 2, m_edges.data(), n + 1);
    }
    else
    {
        // Half the distance between centres, which puts the edges midway between them. From 1000
        // to 5000 Hz in 5 columns u is 500, and the edges run 500, 1500, up to 5500.
        u = n > 1 ? (f - g) / (2.0f * static_cast<float>(n - 1)) : 0.0f;
        FillSpacedValues(g - u, f + u, 0, m_edges.data(), n + 1);
    }
    // On a linear axis half a column can reach below 0 Hz. The first edge is then held at zero and
    // the others are spaced again from the first column's upper edge.
    if (m_edges[0] < 0.0f)
    {
        m_edges[0] = 0.0f;
        FillSpacedValues(g + u, f + u, 0, m_edges.data() + 1, n);
    }
    // The last edge must stay within the usable spectrum. The earlier edges are spaced again to
    // end half a column below f, and the last column takes what remains up to top.
    if (m_edges[n] > top)
    {
        const float end = logAxis ? f * std::pow(10.0f, -u) : f - u;
        FillSpacedValues(m_edges[0], end, logAxis ? 2 : 0, m_edges.data(), n);
        m_edges[n] = top;
    }
    // The tilt is in dB per octave around tiltCentre, stored as a magnitude factor. With 3 dB and
    // a centre of 1000 Hz, a column at 2000 Hz gets 10^0.15, about 1.41.
    if (tiltAmount != 0.0f)
        for (size_t i = 0; i < n; ++i)
            m_tiltGains[i] = std::pow(10.0f, tiltAmount * 0.05f * std::log2(m_centres[i] / tiltCentre));

    if (!logAxis)
    {
        // Counts whole kilohertz in the range and makes every fifth line a labelled one. From 1 to
        // 22047 Hz d is 22, giving 4 major lines at 5, 10, 15 and 20 kHz and 18 minor ones.
        const long d = static_cast<long>(std::floor(f / 1000.0f)) - static_cast<long>(std::floor(g / 1000.0f));
        const long majors = std::max(0L, static_cast<long>(std::floor(static_cast<float>(d) * 0.2f)));
        const long minors = std::max(0L, d - majors);
        const float scale = static_cast<float>(n) / (f - g);
        for (long k = 0; k < majors; ++k)
        {
            const float frequency = 5000.0f * static_cast<float>(k + 1);
            m_majorLines.push_back({(frequency - g) * scale, false, std::to_string(5 * (k + 1)) + "kHz"});
        }
        // Multiples of five are skipped because the major lines already stand there.
        for (long khz = 1; static_cast<long>(m_minorLines.size()) < minors; ++khz)
            if (khz % 5 != 0)
                m_minorLines.push_back({(1000.0f * static_cast<float>(khz) - g) * scale, false, {}});
        return;
    }
    const float decades = FastLog10(f / g);
    const long minors = std::clamp(static_cast<long>(std::floor((f - 10000.0f) * 0.0001f)) -
                                       static_cast<long>(std::ceil((g - 10.0f) * 0.1f)) + 27,
                                   0L, 64L);
    const float scale = static_cast<float>(n - 1) / decades;
    // Equals minus log10(g), so adding it to a line's logarithm gives the distance from the left
    // end, which scale turns into columns.
    const float offset = FastLog10(1.0f / g);
    // The first multiple of ten above the minimum. The small addend moves an exact multiple on, so
    // 20 starts at 30 and no line falls on the left border.
    long frequency = static_cast<long>(std::ceil(g * 0.1f + 0.000001f)) * 10;
    long decade = 100;
    long step = 10;
    for (long i = 0; i < minors; ++i)
    {
        // On reaching a power of ten the step grows tenfold and the count goes on at twice that
        // power: 90 is followed by 200, and 900 by 2000. The powers themselves are left to the
        // major lines.
        if (frequency >= decade)
        {
            frequency = 2 * decade;
            decade *= 10;
            step *= 10;
        }
        const long digit = frequency / step;
        m_minorLines.push_back(
            {(FastLog10(static_cast<float>(frequency)) + offset) * scale, digit == 8 || digit == 9, {}});
        frequency += step;
    }
    for (const long major : {100L, 1000L, 10000L})
        m_majorLines.push_back({(FastLog10(static_cast<float>(major)) + offset) * scale, false,
                                major < 1000 ? std::to_string(major) + "Hz" : std::to_string(major / 1000) + "kHz"});
}

// Maps a frequency to a column position with the same upper limit as BuildFrequencyTables, so it
// lines up with the curve. From 10 to 10000 Hz over 601 columns, 100 Hz lands at about 200 on a
// logarithmic axis. Results are not clamped, and 0 is returned until both a rate and a width are
// set.
float Spectrum::FrequencyToX(float frequency) const
{
    if (m_sampleRate <= 0.0f || m_drawWidth == 0)
        return 0.0f;
    const float g = minFrequency;
    const float top = std::min(m_sampleRate / 2.0f - std::ceil(m_binWidth), maxFrequency);
    const float columns = static_cast<float>(m_drawWidth - 1);
    if (logAxis)
        return FastLog10(frequency / g) / FastLog10(top / g) * columns;
    return (frequency - g) / (top - g) * columns;
}

// Resizes the buffers of each stream and clears its levels, since old values belong to other
// columns. Stroke and polygon storage is reserved in advance to spare later reallocation.
void Spectrum::SetDrawWidth(size_t width)
{
    m_drawWidth = width;
    for (Stream& stream : m_streams)
    {
        stream.curve.assign(width, {});
        stream.gradient.assign(width, {});
        stream.stroke.clear();
        stream.stroke.reserve(8 * width + 16);
        stream.fillPolygon.clear();
        stream.fillPolygon.reserve(width + 2);
        stream.db.assign(width, kSilentDb);
        stream.smoothed.assign(width, 0.0f);
    }
    if (m_sampleRate > 0.0f)
        BuildFrequencyTables();
}

void Spectrum::timerCallback()
{
    // While the widget is hidden nothing is read, and the samples stay in the queues.
    if (!isShowing())
        return;
    for (const Stream& stream : m_streams)
        if (stream.record == nullptr)
            return;
    // A producer may change its rate without a parameter update.
    const float rate = m_streams.front().record->sampleRate.load();
    if (rate > 0.0f && rate != m_sampleRate)
        SetSampleRate(rate);
    if (PullAndAnalyse())
        RepaintAfterData();
}

// Reads each queue into its frame and analyses every frame that fills up. With n = 16384 and a hop
// of 4096, 12288 samples are carried over, so another 4096 complete the next frame. Returns true
// once at least one frame was completed, which tells the timer to repaint.
bool Spectrum::PullAndAnalyse()
{
    if (!IsReady() || m_drawWidth == 0)
        return false;
    const size_t n = m_windowLength;
    bool analysed = false;
    for (Stream& stream : m_streams)
    {
        if (stream.record == nullptr || stream.frame.size() != n)
            continue;
        StreamFifo& fifo = stream.record->fifo;
        // What is there now: a producer faster than the analysis must not keep the tick going.
        size_t budget = fifo.Available();
        while (budget > 0)
        {
            const size_t length = std::min(n - stream.fill, budget);
            const size_t got = fifo.Read(stream.frame.data() + stream.fill, length);
            if (got == 0)
                break;
            budget -= got;
            for (size_t j = stream.fill; j < stream.fill + got; ++j)
                if (!std::isfinite(stream.frame[j]))
                    stream.frame[j] = 0.0f; // counts as silence
            stream.fill += got;
            if (stream.fill < n)
                continue;
            // The tail is saved before the window is applied, because windowing changes the frame
            // in place and the reused samples would otherwise be windowed again.
            std::copy(stream.frame.begin() + static_cast<std::ptrdiff_t>(m_hop), stream.frame.end(),
                      stream.overlap.begin());
            float sum = 0.0f;
            for (size_t j = 0; j < n; ++j)
            {
                stream.frame[j] *= m_window[j];
                sum += stream.frame[j];
            }
            // A windowed sum of exactly zero is taken as silence and skips the transform. A stream
            // that is not displayed still consumes its samples, so its queue does not build up,
            // but its levels stay as they are.
            if (sum != 0.0f && !std::isnan(sum) && stream.display)
            {
                AnalyseFrame(stream);
                stream.hasData = true;
            }
            else if (stream.display)
                DecayStream(stream);
            std::copy(stream.overlap.begin(), stream.overlap.end(), stream.frame.begin());
            stream.fill -= m_hop;
            analysed = true;
        }
    }
    return analysed;
}

namespace
{

// The larger of start and count values, as std::max taken along them gives it (a NaN value
// is passed over). One running maximum waits on the one before it: four lanes of it at once
// take the long runs of the high columns at a quarter of the time.
float MaxOfRun(const float* values, size_t count, float start)
{
    size_t k = 0;
#if defined(__SSE2__)
    // Short runs go straight to the scalar loop. Each lane starts from the start value, so it
    // takes part in the final maximum.
    if (count >= 8)
    {
        // maxps gives its second operand when either is NaN, as std::max(v, x) keeps v.
        __m128 lanes = _mm_set1_ps(start);
        for (; k + 4 <= count; k += 4)
            lanes = _mm_max_ps(_mm_loadu_ps(values + k), lanes);
        // The aligned store needs a 16-byte boundary.
        alignas(16) float lane[4];
        _mm_store_ps(lane, lanes);
        start = std::max(std::max(lane[0], lane[1]), std::max(lane[2], lane[3]));
    }
#endif
    // Takes the rest after the groups of four, or the whole run when it was short. The running
    // value must stay the first argument, because std::max returns that one when the other is NaN.
    for (; k < count; ++k)
        start = std::max(start, values[k]);
    return start;
}

} // namespace

// Gives each column the largest of the values interpolated at its two edges and the whole bins
// between them. Narrow low columns thus follow a smooth line and wide high ones keep their peaks.
// With 10 Hz bins and edges at 25 and 47 Hz, it compares the values at 2.5 and 4.7 with bins 3 and
// 4. mag must hold bins + 1 values, and the edges must not descend, or the unsigned run length
// would wrap.
void ReduceBinsToColumns(const float* mag, size_t bins, float binWidth, const float* edges, size_t columns,
                         float* peaks)
{
    if (bins == 0 || !(binWidth > 0.0f))
        return;
    const float inverseBinWidth = 1.0f / binWidth;
    // The last pair interpolated is (bins - 1, bins): bin N/2 is there to be read.
    const auto interpolate = [&](float edge, size_t& k) {
        const float b = std::max(0.0f, edge * inverseBinWidth);
        k = std::min(static_cast<size_t>(b), bins - 1);
        // An edge beyond the last bin is held to that bin's value instead of being extrapolated.
        const float fraction = std::min(b - static_cast<float>(k), 1.0f);
        return mag[k] + (mag[k + 1] - mag[k]) * fraction;
    };
    // Column c ends at the edge where column c + 1 starts: each edge is interpolated once.
    size_t kLow = 0;
    float low = interpolate(edges[0], kLow);
    for (size_t c = 0; c < columns; ++c)
    {
        size_t kHigh = 0;
        const float high = interpolate(edges[c + 1], kHigh);
        peaks[c] = MaxOfRun(mag + kLow + 1, kHigh - kLow, std::max(low, high));
        kLow = kHigh;
        low = high;
    }
}

// Transforms one windowed frame and blends it into the stream's levels. The magnitudes and peaks
// are scratch buffers shared by all streams, so a stream must be finished before the next one
// starts.
void Spectrum::AnalyseFrame(Stream& stream)
{
    m_fft->Magnitudes(stream.frame.data(), m_magnitudes.data());
    const size_t bins = m_windowLength / 2;
    const size_t n = m_drawWidth;
    ReduceBinsToColumns(m_magnitudes.data(), bins, m_binWidth, m_edges.data(), n, m_peaks.data());
    if (tiltAmount != 0.0f)
        for (size_t c = 0; c < n; ++c)
            m_peaks[c] *= m_tiltGains[c];
    const float scale = m_windowGain / static_cast<float>(bins);
    const float alpha = m_alpha;
    float* smoothed = stream.smoothed.data();
    float* db = stream.db.data();
    for (size_t c = 0; c < n; ++c)
    {
        // Smoothing works on linear magnitudes, and the dB value is derived afterwards. With a
        // weight of 0.27 and a steady input of 1 the level goes 0, 0.27, 0.467.
        smoothed[c] += alpha * (scale * m_peaks[c] - smoothed[c]);
        db[c] = ToDb(smoothed[c]);
    }
}

// Has the effect of analysing a frame of zeros, without the transform, so the curve falls at the
// same pace as it does after a drop in level. hasData is cleared once every column is at or below
// kSilentDb.
void Spectrum::DecayStream(Stream& stream)
{
    bool any = false;
    for (size_t c = 0; c < stream.smoothed.size(); ++c)
    {
        stream.smoothed[c] *= 1.0f - m_alpha;
        stream.db[c] = ToDb(stream.smoothed[c]);
        any = any || stream.db[c] > kSilentDb;
    }
    stream.hasData = any;
}

// Converts a number counted from 1 to a stream, or null when it is out of range, which the callers
// treat as a request to ignore.
Spectrum::Stream* Spectrum::StreamAt(int number)
{
    if (number < 1 || static_cast<size_t>(number) > m_streams.size())
        return nullptr;
    return &m_streams[static_cast<size_t>(number - 1)];
}

void Spectrum::SetSpectrumColour(const std::string& text)
{
    for (Stream& stream : m_streams)
        stream.colour = ColourFromHexText(text);
    TriggerGLRepaint();
}

void Spectrum::SetSpectrumColourForIndex(const std::string& text, int number)
{
    if (Stream* stream = StreamAt(number))
    {
        stream->colour = ColourFromHexText(text);
        TriggerGLRepaint();
    }
}

void Spectrum::SetSpectrumOutlineColourForIndex(const std::string& text, int number)
{
    if (Stream* stream = StreamAt(number))
    {
        stream->outlineColour = ColourFromHexText(text);
        TriggerGLRepaint();
    }
}

void Spectrum::DisplaySpectrum(int number, int show)
{
    Stream* stream = StreamAt(number);
    if (stream == nullptr)
        return;
    // Levels freeze while a stream is hidden, so they are cleared when it reappears and the
    // smoothing starts from zero. Showing a visible stream again leaves its levels alone.
    if (show > 0 && !stream->display)
        std::fill(stream->smoothed.begin(), stream->smoothed.end(), 0.0f);
    stream->display = show > 0;
    TriggerGLRepaint();
}

// Replaces both limits in whole decibels and leaves dbAutoScale as it was.
void Spectrum::SetDbScale(int minimum, int maximum)
{
    minDb = static_cast<float>(minimum);
    maxDb = static_cast<float>(maximum);
    repaint();
}

} // namespace Tarvel::JuceTarvelLib
