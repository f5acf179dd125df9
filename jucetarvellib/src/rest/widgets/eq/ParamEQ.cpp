/*
 * Turns normalised parameter values into filter coefficients, evaluates their combined response
 * once per pixel column, and draws it as a curve with draggable band points. UpdateBand reads one
 * band's parameters, places its point and redesigns the filters; RecomputeResponse then samples
 * those filters into m_curve and m_area, which PaintDrawables strokes and fills. The order
 * matters: the response uses whatever filters are stored in m_bands. Dragging runs the other way,
 * from pixels to normalised values to parameters, and ends in UpdateViewFromModel(-1), which reads
 * everything back. The forward and backward mappings of frequency and gain are pairs and have to
 * change together.
 */
#include "rest/widgets/eq/ParamEQ.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>
#include <utility>

#include "CException.h"
#include "core/binding/ParametersAttributes.h"
#include "core/graphics/TColour.h"
#include "core/graphics/TDrawable.h"
#include "core/graphics/TLookAndFeel.h"
#include "language/description/LeadingInteger.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace EqMath
{
namespace
{
// Entries must stay in ascending order, because TableSpan and NormalisedTableFrequency take the
// last entry that is not above their limit.
constexpr std::array<double, 11> kFrequencies{20.0,      130.105,  319.81,    661.677,   1204.197, 2018.0,
                                              3242.0581, 5129.896, 8095.8008, 12761.026, 20000.0};
constexpr std::array<double, 19> kGains{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
constexpr std::array<double, 6> kQs{1, 2, 4, 8, 16, 20};

// Treats v as a position along the table's N - 1 equal steps. TableGain(0.5) gives p = 9, which is
// exactly the entry 1, while TableQ(0.5) gives p = 2.5, halfway between 4 and 8, so 6.
template <size_t N>
double Lookup(const std::array<double, N>& table, double v)
{
    // Returning here for 1 and above keeps i + 1 inside the table in the interpolation below.
    if (v >= 1.0)
        return table.back();
    if (v < 0.0)
        return table.front();
    const double p = v * static_cast<double>(N - 1);
    const size_t i = static_cast<size_t>(p);
    return table[i] + (table[i + 1] - table[i]) * (p - static_cast<double>(i));
}
} // namespace

// Evaluates the transfer function on the unit circle at angle w, with the real and imaginary parts
// of numerator and denominator kept apart. The leading 1.0 of the denominator stands for a0, so
// the coefficients must already be divided by it, as Design does.
double Biquad::MagnitudeAt(double frequency) const
{
    const double w = 2.0 * std::numbers::pi * frequency / kSampleRate;
    const double c1 = std::cos(w), s1 = std::sin(w);
    const double c2 = std::cos(2.0 * w), s2 = std::sin(2.0 * w);
    const double nr = b0 + b1 * c1 + b2 * c2;
    const double ni = -(b1 * s1 + b2 * s2);
    const double dr = 1.0 + a1 * c1 + a2 * c2;
    const double di = -(a1 * s1 + a2 * s2);
    return std::sqrt((nr * nr + ni * ni) / (dr * dr + di * di));
}

double TableFrequency(double v)
{
    return Lookup(kFrequencies, v);
}

double TableGain(double v)
{
    return Lookup(kGains, v);
}

double TableQ(double v)
{
    return Lookup(kQs, v);
}

// Every case builds a boost from the absolute gain, so v is at least 1. The low shelf reaches v at
// 0 Hz, the high shelf at half the sample rate and the peak at its centre frequency. At 0 dB, v is
// 1, numerator and denominator are equal and the response is flat. Only Peak uses q, which must
// not be zero there.
Biquad Design(BandType type, double frequency, double gainDb, double q)
{
    // The tangent pre-warps the frequency for the bilinear transform, so the digital filter has
    // its corner or centre at the requested frequency. It grows without bound towards half of
    // kSampleRate, so the frequency has to stay below 22050 Hz.
    const double k = std::tan(std::numbers::pi * frequency / kSampleRate);
    const double v = std::pow(10.0, std::abs(gainDb) / 20.0);
    const double k2 = k * k;
    const double root2 = std::sqrt(2.0);
    const double root2v = std::sqrt(2.0 * v);
    // The boost: numerator n, denominator d, unnormalised.
    std::array<double, 3> n{}, d{};
    switch (type)
    {
    case LowShelf:
        n = {1.0 + root2v * k + v * k2, 2.0 * (v * k2 - 1.0), 1.0 - root2v * k + v * k2};
        d = {1.0 + root2 * k + k2, 2.0 * (k2 - 1.0), 1.0 - root2 * k + k2};
        break;
    case Peak:
        n = {1.0 + v * k / q + k2, 2.0 * (k2 - 1.0), 1.0 - v * k / q + k2};
        d = {1.0 + k / q + k2, 2.0 * (k2 - 1.0), 1.0 - k / q + k2};
        break;
    case HighShelf:
        n = {v + root2v * k + k2, 2.0 * (k2 - v), v - root2v * k + k2};
        d = {1.0 + root2 * k + k2, 2.0 * (k2 - 1.0), 1.0 - root2 * k + k2};
        break;
    }
    // The swap has to come before the division below: after it, d[0] is the leading coefficient of
    // the new denominator, and that is what must be normalised to 1.
    if (gainDb < 0.0)
        std::swap(n, d);
    Biquad filter;
    filter.b0 = n[0] / d[0];
    filter.b1 = n[1] / d[0];
    filter.b2 = n[2] / d[0];
    filter.a1 = d[1] / d[0];
    filter.a2 = d[2] / d[0];
    return filter;
}

// Cuts to one decimal instead of rounding: 1686 becomes 1.686, then 1.6, and prints as "1.6K".
// Whole results lose the decimal, so 20000 prints as "20K".
std::string LabelText(double value)
{
    const bool kilo = value >= 1000.0;
    const double shown = std::floor((kilo ? value / 1000.0 : value) * 10.0) / 10.0;
    char text[32];
    if (shown == std::floor(shown))
        std::snprintf(text, sizeof(text), "%.0f", shown);
    else
        std::snprintf(text, sizeof(text), "%.1f", shown);
    return std::string(text) + (kilo ? "K" : "");
}

namespace
{
// The table entries in use between fmin and fmax: first..last, both inclusive (last < first
// when the axis holds fewer than two of them).
std::pair<int, int> TableSpan(int fmin, int fmax)
{
    // An entry equal to fmin counts as below and is left out, while one equal to fmax is kept. For
    // 12..20000 nothing lies below, so the span is 0..10; for 20..20000 it would be 1..10.
    int below = -1, last = -1;
    for (int i = 0; i < static_cast<int>(kFrequencies.size()); ++i)
    {
        if (kFrequencies[static_cast<size_t>(i)] <= fmin)
            below = i;
        if (kFrequencies[static_cast<size_t>(i)] <= fmax)
            last = i;
    }
    return {below + 1, last};
}
} // namespace

// Spreads 0..1 evenly over the entries in the span. On the 12..20000 axis 0 gives 20 Hz, not 12,
// 0.5 gives p = 5 and so 2018 Hz, and 0.55 lands midway between 2018 and 3242.0581, about 2630 Hz.
double TableFrequency(double v, int fmin, int fmax)
{
    const auto [first, last] = TableSpan(fmin, fmax);
    if (v >= 1.0)
        return fmax;
    // With no entry inside the axis there is nothing to interpolate, and fmin is the answer for
    // values below 1.
    if (first > last || first >= static_cast<int>(kFrequencies.size()))
        return fmin;
    if (v < 0.0 || first == last)
        return kFrequencies[static_cast<size_t>(first)];
    const double p = v * static_cast<double>(last - first);
    const size_t i = static_cast<size_t>(first) + static_cast<size_t>(p);
    return kFrequencies[i] + (kFrequencies[i + 1] - kFrequencies[i]) * (p - std::trunc(p));
}

// Finds the table step that holds f, then adds the fraction inside the step to the number of steps
// before it. For 2018 Hz on 12..20000 that is (0 + 5) / 10 = 0.5, which TableFrequency turns back
// into 2018. Frequencies outside the entries give 0 or 1.
double NormalisedTableFrequency(double f, int fmin, int fmax)
{
    const auto [first, last] = TableSpan(fmin, fmax);
    // Fewer than two entries would make the divisor last - first zero or negative.
    if (first >= last)
        return 0.0;
    int l = -1;
    for (int i = first; i <= last; ++i)
        if (f >= kFrequencies[static_cast<size_t>(i)])
            l = i;
    if (l < 0)
        return 0.0;
    // The last entry has no right-hand neighbour, so it must return before kFrequencies[k + 1] is
    // read.
    if (l == last)
        return 1.0;
    const size_t k = static_cast<size_t>(l);
    return ((f - kFrequencies[k]) / (kFrequencies[k + 1] - kFrequencies[k]) + static_cast<double>(l - first)) /
           static_cast<double>(last - first);
}

// The stretch is linear in hertz: with a range of 100..500, 20 Hz becomes 100, 10010 Hz becomes
// 300 and 20000 Hz becomes 500.
double IntoRange(double f, double low, double high)
{
    const double c = std::clamp((f - 20.0) / (20000.0 - 20.0), 0.0, 1.0);
    return low + c * (high - low);
}

// Undoes IntoRange: 300 in a range of 100..500 gives 10010 Hz. It divides by high - low, so
// callers check Band::HasRange first.
double OutOfRange(double f, double low, double high)
{
    const double m = std::clamp((f - low) / (high - low), 0.0, 1.0);
    return 20.0 + m * (20000.0 - 20.0);
}

// Level 0 falls in the middle of the plot. With h = 201, top = 1, bottom = 0 and a range of 30, p
// is 200: 0 dB is row 101, +30 dB row 1 and -30 dB row 201, and levels beyond these stay on the
// edge rows. The max is applied last, so top wins when p is negative.
float RowOfDb(double db, double range, double h, double top, double bottom)
{
    const double p = h - top - bottom;
    const double y = (h - bottom) - (range + db) * p / (2.0 * range);
    return static_cast<float>(std::max(top, std::min(y, top + p)));
}

std::vector<int32_t> ListedParamIds(const ParametersAttributes& parameters)
{
    return parameters.paramIds.empty() ? std::vector<int32_t>{parameters.paramId} : parameters.paramIds;
}

// Both tests come before GetParameterController, so a controller is requested only for an id the
// view knows.
float ReadOr(IViewControlled& view, int32_t id, float fallback)
{
    // An entry without a parameter keeps its default.
    if (id == -1 || view.GetParamIdxFromId(id) < 0)
        return fallback;
    return view.GetParameterController(id).GetNormalizedValue();
}

double QScale(int fmin, int fmax)
{
    return std::pow(2.0,
                    1.0 - std::log10(static_cast<double>(fmax / fmin)) / std::log10(static_cast<double>(20000 / 20)));
}

// Overwrites smoothed, curve and area, so the caller can reuse its buffers. The curve starts at
// startY on the left edge, one pixel before the first sample. Without samples the area is only the
// base line and the curve a single starting point, which is why front() and back() are guarded.
void BuildResponsePaths(const std::vector<float>& samples, std::vector<float>& smoothed, float left, float startY,
                        float width, float baseY, juce::Path& curve, juce::Path& area)
{
    curve.clear();
    area.clear();
    const size_t n = samples.size();
    smoothed.resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        // The window shrinks symmetrically towards both ends so that it stays centred and never
        // reads outside samples: for five samples the widths are 1, 3, 5, 3, 1. The first and last
        // rows are therefore not smoothed.
        const size_t a = std::min<size_t>({2, i, n - 1 - i});
        float sum = 0.0f;
        for (size_t k = i - a; k <= i + a; ++k)
            sum += samples[k];
        smoothed[i] = sum / static_cast<float>(2 * a + 1);
    }
    curve.startNewSubPath(left, startY);
    area.startNewSubPath(0.0f, baseY);
    if (n > 0)
        area.lineTo(0.0f, smoothed.front());
    for (size_t i = 0; i < n; ++i)
    {
        const float x = left + 1.0f + static_cast<float>(i);
        curve.lineTo(x, smoothed[i]);
        area.lineTo(x, smoothed[i]);
    }
    if (n > 0)
        area.lineTo(width, smoothed.back());
    area.lineTo(width, baseY);
    area.closeSubPath();
}
} // namespace EqMath

namespace
{
const double kQScale = EqMath::QScale(EqMath::kMinFrequency, EqMath::kMaxFrequency);

bool IsPeak(int band)
{
    return band >= 1 && band <= 3;
}

// Parameter list positions per band: frequency, gain, Q (peaks), on.
constexpr std::array<int, ParamEQ::kBands> kFirstParam{0, 3, 7, 11, 15};
// Values of absent entries: frequency, gain, Q, on.
constexpr std::array<std::array<float, 3>, ParamEQ::kBands> kDefaults{
    {{0.0f, 0.6f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.7f, 0.6f, 0.5f}}};
// Follows the last band's three entries at 15, 16 and 17, so a list needs at least 19 ids to have
// a selected-band parameter.
constexpr size_t kSelectedBandEntry = 18;

// The fallback covers only a missing attribute. One that is present but yields no leading integer
// counts as 0, so a non-numeric freq-lines ends in the constructor's exception instead of the
// default 1.
int ParamEQLeadingInt(const XmlAttribute* attribute, SShared& context, int fallback)
{
    if (attribute == nullptr)
        return fallback;
    const std::string text = context.ExpandConstants(std::string(ValueOf(*attribute)));
    return static_cast<int>(std::clamp<int64_t>(DeclarativeUI::LeadingInteger(text).value_or(0), INT32_MIN, INT32_MAX));
}
} // namespace

ParamEQ::Attributes ParamEQ::GetParamEQAttribute(const XmlNode& node, SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    // The struct's own initialisers serve as the defaults: each field is passed as the fallback
    // for its own attribute.
    Attributes a;
    a.colour = TColour::GetColourAttributeOrDefault("color", &node, style, a.colour, context);
    a.pointSize = ParamEQLeadingInt(GetAttribute("point-size", &node, style), context, a.pointSize);
    a.dbLines = ParamEQLeadingInt(GetAttribute("dB-lines", &node, style), context, a.dbLines);
    a.freqLines = ParamEQLeadingInt(GetAttribute("freq-lines", &node, style), context, a.freqLines);
    const auto flag = [&](std::string_view name, bool fallback) {
        const XmlAttribute* attribute = GetAttribute(name, &node, style);
        // Only the exact text 1 switches a flag on; "true" or "yes" switches it off. Constants are
        // not expanded here, unlike in the number and image attributes.
        return attribute == nullptr ? fallback : ValueOf(*attribute) == "1";
    };
    a.drawGrid = flag("draw-grid", a.drawGrid);
    a.drawGlow = flag("draw-glow", a.drawGlow);
    a.invertedQ = flag("inverted-q", a.invertedQ);
    if (const XmlAttribute* image = GetAttribute("pin-image", &node, style))
        a.pinImage = context.ExpandConstants(std::string(ValueOf(*image)));
    return a;
}

std::unique_ptr<ParamEQ> ParamEQ::Create(const XmlNode& node, const std::string& name, SShared& context,
                                         IParameterControllerGenerator* generator)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    return std::make_unique<ParamEQ>(name, generator, EqMath::ListedParamIds(parameters),
                                     GetParamEQAttribute(node, context));
}

ParamEQ::ParamEQ(const std::string& name, IParameterControllerGenerator* generator,
                 const std::vector<int32_t>& paramIds, const Attributes& attributes)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , m_ids(paramIds)
    , m_attributes(attributes)
{
    // PaintFrequencyGrid divides by this count, so it has to be at least 1. The check stands
    // before any point is created.
    if (m_attributes.freqLines < 1)
        throw std::runtime_error("mNumGridLines must be greater than 0. ParamEQEditor");
    if (!m_attributes.pinImage.empty() && !SetImageAttribute("pin-image", m_attributes.pinImage, false))
        THROW_TARVEL_EXCEPTION("Can't find image " + m_attributes.pinImage + " for param-eq ");
    if (m_ids.size() > kSelectedBandEntry)
        m_selectedBandId = m_ids[kSelectedBandEntry];
    for (int k = 0; k < kBands; ++k)
    {
        Band& band = m_bands[static_cast<size_t>(k)];
        band.frequency = kDefaults[static_cast<size_t>(k)][0];
        band.gain = kDefaults[static_cast<size_t>(k)][1];
        band.q = kDefaults[static_cast<size_t>(k)][2];
        // The frequency parameter's own range, when it is not the plain 0..1.
        const int32_t frequencyId = ParamOf(k, 0);
        if (frequencyId != -1)
        {
            // A mapping other than 0..1 is taken as the band's limits in hertz. Later
            // BandFrequency stretches the table's result over it, and dragging undoes that.
            const auto& mapping = GetParameterController(frequencyId).GetMapping();
            if (mapping.min != 0.0f || mapping.max != 1.0f)
            {
                band.low = mapping.min;
                band.high = mapping.max;
            }
        }
        // The low shelf ends up with a range in every case. 20..20000 is the table's own span, so
        // IntoRange returns the table's frequencies unchanged.
        if (k == 0 && !band.HasRange())
        {
            band.low = 20.0f;
            band.high = 20000.0f;
        }
        // A point size of zero or less still gives a one-pixel point.
        const int size = std::max(1, m_attributes.pointSize);
        auto* point = new DraggablePoint("Point " + std::to_string(k), this, k, {0, 0});
        point->setSize(size, size);
        point->SetColour(m_attributes.colour);
        addAndMakeVisible(point);
        AddSmartChild(point);
        // Only a starting position; the UpdateBand call further down moves the point to where its
        // frequency and gain belong.
        point->SetCentre(100.0f, 100.0f);
        band.point = point;
    }
    // A separate loop, because each UpdateBand call designs the filters of all five bands and so
    // needs every band's defaults and range in place.
    for (int k = 0; k < kBands; ++k)
        UpdateBand(k);
    RecomputeResponse();
    repaint();
}

ParamEQ::~ParamEQ() = default;

// For shelves role 2 is the on switch, for peaks it is Q and role 3 the switch. Band 2, role 3 is
// entry 7 + 3 = 10; band 4, role 2 is entry 17. Callers that want Q must check IsPeak first, or
// they would get a shelf's switch.
int32_t ParamEQ::ParamOf(int band, int role) const
{
    const size_t index = static_cast<size_t>(kFirstParam[static_cast<size_t>(band)] + role);
    return index < m_ids.size() ? m_ids[index] : -1;
}

float ParamEQ::ReadParam(int32_t id, float fallback)
{
    return EqMath::ReadOr(*this, id, fallback);
}

void ParamEQ::UpdateBand(int k)
{
    Band& band = m_bands[static_cast<size_t>(k)];
    const bool peak = IsPeak(k);
    // The current value is the fallback, so an entry without a parameter keeps its default or last
    // value through repeated updates.
    band.frequency = ReadParam(ParamOf(k, 0), band.frequency);
    band.gain = ReadParam(ParamOf(k, 1), band.gain);
    if (peak)
        band.q = ReadParam(ParamOf(k, 2), band.q);
    // Rounding up makes every value above 0 count as on. A band without a switch parameter reads 0
    // and is off, with its point hidden.
    band.enabled = static_cast<int32_t>(std::ceil(ReadParam(ParamOf(k, peak ? 3 : 2), 0.0f)));
    const float p = static_cast<float>(getHeight() - kMarginBottom - kMarginTop);
    if (band.point != nullptr)
    {
        // Gain runs linearly over the plot height p: 1 is the top margin row and 0 is p rows
        // lower. With p = 200 a gain of 0.5 gives 1 + 100 = 101, the row of 0 dB. OnPointDragged
        // inverts this formula.
        band.point->SetCentre(static_cast<float>(ColumnOfFrequency(BandFrequency(k))),
                              static_cast<float>(kMarginTop - static_cast<int>((band.gain - 1.0f) * p)));
        band.point->setVisible(band.enabled > 0);
    }
    for (int other = 0; other < kBands; ++other)
    {
        Band& b = m_bands[static_cast<size_t>(other)];
        // The gain table runs from 0.1 to 10, so the logarithm stays finite and each band lies
        // between -20 and +20 dB.
        const double gainDb = 20.0 * std::log10(EqMath::TableGain(b.gain));
        // Inversion mirrors the normalised value before the look-up: 0.25 is read as 0.75. The
        // shelves receive a q as well, but Design ignores it for them.
        const double q = EqMath::TableQ(m_attributes.invertedQ ? 1.0 - b.q : b.q) * kQScale;
        const EqMath::BandType type = other == 0 ? EqMath::LowShelf : other == 4 ? EqMath::HighShelf : EqMath::Peak;
        b.filter = EqMath::Design(type, BandFrequency(other), gainDb, q);
    }
}

// Logarithmic axis: each column multiplies the frequency by the same factor. The left margin is 12
// Hz and the far end 12 * 1666 = 19992 Hz, because the ratio is an integer quotient.
double ParamEQ::FrequencyOfColumn(double x) const
{
    const double span = static_cast<double>(getWidth() - kMarginRight - kMarginLeft);
    return EqMath::kMinFrequency *
           std::pow(10.0, (x - kMarginLeft) * std::log10(static_cast<double>(EqMath::kFrequencyRatio)) / span);
}

// The inverse of FrequencyOfColumn, rounded down to a whole column. At a width of 1001 the span is
// 1000, so 12 Hz is column 0 and 20000 Hz column 1000.
int ParamEQ::ColumnOfFrequency(double f) const
{
    const double span = static_cast<double>(getWidth() - kMarginLeft - kMarginRight);
    return static_cast<int>(std::floor(kMarginLeft + span * std::log(f / EqMath::kMinFrequency) /
                                                         std::log(static_cast<double>(EqMath::kFrequencyRatio))));
}

double ParamEQ::BandFrequency(int k) const
{
    const Band& band = m_bands[static_cast<size_t>(k)];
    const double f = EqMath::TableFrequency(band.frequency, EqMath::kMinFrequency, EqMath::kMaxFrequency);
    return band.HasRange() ? EqMath::IntoRange(f, band.low, band.high) : f;
}

// Undoes BandFrequency step by step in reverse: column to hertz, out of the band's range, then
// back through the table. Swapping the last two steps would make a dragged point jump away from
// the mouse.
double ParamEQ::NormalisedFrequencyOfColumn(int k, double x) const
{
    const Band& band = m_bands[static_cast<size_t>(k)];
    double f = FrequencyOfColumn(std::trunc(x));
    if (band.HasRange())
        f = EqMath::OutOfRange(f, band.low, band.high);
    return EqMath::NormalisedTableFrequency(f, EqMath::kMinFrequency, EqMath::kMaxFrequency);
}

double ParamEQ::ResponseDb(double frequency) const
{
    return EqMath::ResponseDb(m_bands, frequency);
}

float ParamEQ::RowOfDb(double db) const
{
    return EqMath::RowOfDb(db, 30.0, getHeight(), kMarginTop, kMarginBottom);
}

// Designs no filters itself, so UpdateBand has to run first when a parameter has changed. It also
// depends on the current width and height and must run again after a resize.
void ParamEQ::RecomputeResponse()
{
    // Stops short of the column of 20000 Hz: at a width of 1001 that column is 1000, end is 999.5
    // and j runs from 1 to 999. Sample i belongs to column i + 1, which is where
    // BuildResponsePaths draws it.
    const double end = kMarginLeft + (ColumnOfFrequency(EqMath::kMaxFrequency) - kMarginLeft - 0.5);
    m_samples.clear();
    for (int j = kMarginLeft + 1; j < end; ++j)
        m_samples.push_back(RowOfDb(ResponseDb(FrequencyOfColumn(j))));
    const float p = static_cast<float>(getHeight() - kMarginTop - kMarginBottom);
    // The area is closed at half the plot height, about the row of 0 dB, so boosts fill upwards
    // and cuts downwards.
    EqMath::BuildResponsePaths(m_samples, m_smoothed, static_cast<float>(kMarginLeft),
                               RowOfDb(ResponseDb(EqMath::kMinFrequency)), static_cast<float>(getWidth()), p / 2.0f,
                               m_curve, m_area);
}

// Without a selected-band parameter nothing is circled and m_selectedBand keeps its value; a band
// outside 0..4 is ignored too.
void ParamEQ::SelectBand(int band)
{
    if (m_selectedBandId == -1 || band > 4 || band < 0)
        return;
    // The old mark is removed before the new one is set, so selecting the same band again leaves
    // it circled.
    if (m_selectedBand >= 0 && m_selectedBand < kBands)
    {
        DraggablePoint* previous = m_bands[static_cast<size_t>(m_selectedBand)].point;
        previous->SetCircled(false);
        previous->repaint();
    }
    m_selectedBand = band;
    DraggablePoint* point = m_bands[static_cast<size_t>(band)].point;
    point->SetCircled(true);
    point->repaint();
    // Five bands are spread evenly over 0..1, so band 3 is written as 0.75.
    SetParamValue(m_selectedBandId, static_cast<float>(band) * 0.25f, false);
}

void ParamEQ::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (id != -1 && id == m_selectedBandId)
    {
        SelectBand(GetParameterController(id).GetValueIndex());
        return;
    }
    for (int k = 0; k < kBands; ++k)
        UpdateBand(k);
    RecomputeResponse();
    // repaint takes coordinates relative to this component, hence the subtraction of its own
    // position.
    repaint(getPaintBounds().translated(-getX(), -getY()));
}

void ParamEQ::OnPointMouseDown(DraggablePoint*, int index, juce::Point<int>, const juce::MouseEvent&)
{
    SelectBand(index);
    // Right-dragging measures from this value, so it has to be taken at the press, before a drag
    // changes the parameter.
    if (IsPeak(index))
        m_qAtPress = ReadParam(ParamOf(index, 2), m_bands[static_cast<size_t>(index)].q);
}

void ParamEQ::OnPointDragged(DraggablePoint*, int index, juce::Point<int> centre, const juce::MouseEvent& e)
{
    const float p = static_cast<float>(getHeight() - kMarginBottom - kMarginTop);
    if (!e.mods.isRightButtonDown())
    {
        // The point may be dragged past the plot's edges, so both values are limited to 0..1
        // before they are written.
        const float frequency = static_cast<float>(std::clamp(NormalisedFrequencyOfColumn(index, centre.x), 0.0, 1.0));
        const float gain = std::clamp(1.0f - static_cast<float>(centre.y - kMarginTop) / p, 0.0f, 1.0f);
        if (ParamOf(index, 0) != -1)
            SetParamValue(ParamOf(index, 0), frequency, true);
        if (ParamOf(index, 1) != -1)
            SetParamValue(ParamOf(index, 1), gain, true);
    }
    else if (IsPeak(index) && ParamOf(index, 2) != -1 && p > 0.0f)
    {
        // The whole distance since the press as a share of the plot height, so steps do not add up
        // errors. Upwards is negative and raises the value: from 0.5, 50 pixels up at p = 200
        // gives d = -0.25 and 0.75.
        const float d =
            std::clamp(static_cast<float>(juce::roundToInt(e.position.y - e.mouseDownPosition.y)) / p, -1.0f, 1.0f);
        SetParamValue(ParamOf(index, 2), std::clamp(m_qAtPress - d, 0.0f, 1.0f), true);
    }
    // Reads the parameters back and places the points from them. A point dragged along an axis
    // without a parameter thus returns to its band's kept value.
    UpdateViewFromModel(-1);
}

void ParamEQ::OnPointDoubleClicked(DraggablePoint*, int index, const juce::MouseEvent& e)
{
    // Normalised 0.5 is the gain table's entry 1, that is 0 dB.
    if (!e.mods.isRightButtonDown() && ParamOf(index, 1) != -1)
        SetParamValue(ParamOf(index, 1), 0.5f, true);
}

void ParamEQ::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // The height at load time becomes scale 1 for line widths and dashes; PaintDrawables compares
    // the current height with it.
    m_referenceHeight = getHeight();
}

void ParamEQ::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    const int size = std::max(1, static_cast<int>(static_cast<float>(m_attributes.pointSize) * GetRenderScale()));
    for (Band& band : m_bands)
        if (band.point != nullptr)
        {
            // The point is resized around its present centre first. The refresh at the end then
            // moves it, since rows and columns depend on the new size, and rebuilds the stored
            // paths.
            const juce::Point<int> centre = band.point->getBounds().getCentre();
            band.point->setBounds(centre.x - size / 2, centre.y - size / 2, size, size);
        }
    UpdateViewFromModel(-1);
}

void ParamEQ::PaintFrequencyGrid(juce::Graphics& g, float s) const
{
    const int n = m_attributes.freqLines;
    const float h = static_cast<float>(getHeight());
    const juce::Font font = const_cast<ParamEQ*>(this)->GetCurrentDrawable().GetTextDrawable().GetFont();
    const float fontHeight = font.getHeight();
    const float dashes[] = {5.0f * s, 2.0f * s};
    g.setColour(GetGridColour());
    for (int i = 0; i <= n; ++i)
    {
        // Divides the axis into n equal ratios. With n = 3 the labels read 12Hz, 142.2, 1.6K and
        // 20K.
        const double f =
            EqMath::kMinFrequency * std::pow(10.0, i * std::log10(static_cast<double>(EqMath::kFrequencyRatio)) / n);
        const float x = static_cast<float>(ColumnOfFrequency(f));
        std::string text;
        float left;
        float extra = 0.0f;
        if (i == 0)
            text = EqMath::LabelText(f) + "Hz";
        else if (i == n)
            text = EqMath::LabelText(EqMath::kMaxFrequency);
        else
        {
            text = EqMath::LabelText(f);
            g.drawDashedLine(juce::Line<float>(x, static_cast<float>(kMarginTop), x, h - kMarginBottom), dashes, 2, s);
        }
        const float w = static_cast<float>(font.getStringWidthFloat(text));
        if (i == 0)
            left = std::trunc(x - w / 2.0f);
        else if (i == n)
        {
            // The last label is shifted further left than the others, since its column lies at the
            // right edge.
            left = std::trunc(x - w / 2.0f - 12.0f);
            extra = kMarginRight;
        }
        else
            left = std::trunc(x - 3.0f - w / 2.0f);
        g.drawText(
            text,
            juce::Rectangle<float>(left, std::trunc(h - fontHeight), std::trunc(w) + extra, std::trunc(fontHeight)),
            juce::Justification::centred, false);
    }
}

void ParamEQ::PaintDbGrid(juce::Graphics& g, float s) const
{
    const int n = m_attributes.dbLines;
    if (n <= 0)
        return;
    const float h = static_cast<float>(getHeight());
    const float p = h - kMarginTop - kMarginBottom;
    const float right = std::trunc(static_cast<float>(ColumnOfFrequency(EqMath::kMaxFrequency)) - 0.5f);
    const float dashes[] = {5.0f * s, 2.0f * s};
    g.setColour(GetGridColour());
    // Leaves out i = -n and i = n, the plot's edges at -30 and +30 dB. With n = 2 the lines are at
    // -15, 0 and +15 dB, and only 0 dB is solid.
    for (int i = -n + 1; i < n; ++i)
    {
        const float level = 30.0f * static_cast<float>(i) / static_cast<float>(n);
        const float y = std::floor((h - kMarginBottom) - (30.0f + level) * p / 60.0f);
        if (i == 0)
            g.fillRect(juce::Rectangle<float>(static_cast<float>(kMarginLeft), y, right - kMarginLeft, 1.0f));
        else
            g.drawDashedLine(juce::Line<float>(static_cast<float>(kMarginLeft), y, right, y), dashes, 2, s);
    }
}

void ParamEQ::PaintDrawables(juce::Graphics& g)
{
    SmartComponent::PaintDrawables(g);
    // Before the reference height is known the scale is 1, which also avoids a division by zero.
    const float s =
        m_referenceHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(m_referenceHeight) : 1.0f;
    if (m_attributes.drawGrid)
    {
        PaintFrequencyGrid(g, s);
        PaintDbGrid(g, s);
    }
    const juce::Colour colour = m_attributes.colour;
    if (m_attributes.drawGlow)
        TLookAndFeel::GetInstance()->StrokePathWithGlow(g, m_curve, 3.0f * s, 30.0f * s, colour);
    else
    {
        g.setColour(colour);
        g.strokePath(m_curve,
                     juce::PathStrokeType(3.0f * s, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    // The fill has a fifth of the curve colour's opacity, 51 for an opaque colour, so the grid and
    // curve beneath it remain visible.
    const int alpha = std::min(255, juce::roundToInt(static_cast<float>(colour.getAlpha()) * 0.2f));
    g.setColour(colour.withAlpha(static_cast<uint8_t>(alpha)));
    g.fillPath(m_area);
}

} // namespace Tarvel::JuceTarvelLib
