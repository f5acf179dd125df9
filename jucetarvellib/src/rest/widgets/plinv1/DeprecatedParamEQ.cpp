/*
 * Shows four filter bands as a response curve with one draggable pin per band, and edits the bound
 * parameters through those pins. Data runs one way: parameter values are read into m_bands,
 * filters are designed from them, the response is sampled per pixel column into paths, and
 * painting uses the result. A mouse gesture writes parameters and then runs that same refresh, so
 * pins and curve follow the model and not the pointer. The refresh must keep its order, since the
 * response needs current filters, and it must run again after a resize because the samples depend
 * on the width and height.
 */
#include "rest/widgets/plinv1/DeprecatedParamEQ.h"

#include <algorithm>
#include <cmath>

#include "CException.h"
#include "core/binding/IParameterController.h"
#include "core/binding/ParametersAttributes.h"
#include "core/graphics/TDrawable.h"
#include "core/graphics/TLookAndFeel.h"
#include "language/description/LeadingInteger.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// Peaks have a Q parameter between gain and the on switch; the shelves at either end don't, which
// shifts the switch by one position.
bool DeprecatedParamEQIsPeak(int band)
{
    return band == 1 || band == 2;
}

// Parameter list positions per band: frequency, gain, Q (peaks), on.
constexpr std::array<int, DeprecatedParamEQ::kBands> kDeprecatedParamEQFirstParam{0, 3, 7, 11};
// Normalised starting positions, which serve as the fallback for a band whose frequency parameter
// can't be read.
constexpr std::array<float, DeprecatedParamEQ::kBands> kDefaultFrequencies{0.0f, 0.3f, 0.5f, 0.7f};

// Only a missing attribute gives nullopt. One that is present but holds no integer reads as 0, and
// larger numbers are clamped to the 32-bit range before the cast.
std::optional<int32_t> ReadInt(const XmlNode& node, const XmlNode* style, std::string_view name, SShared& context)
{
    const XmlAttribute* attribute = GetAttribute(name, &node, style);
    if (attribute == nullptr)
        return std::nullopt;
    const std::string text = context.ExpandConstants(std::string(ValueOf(*attribute)));
    return static_cast<int32_t>(std::clamp<int64_t>(LeadingInteger(text).value_or(0), INT32_MIN, INT32_MAX));
}
} // namespace

DeprecatedParamEQ::Attributes DeprecatedParamEQ::GetParamEQAttribute(const XmlNode& node, SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    // The attributes both editors read, with this one's own count of frequency lines.
    const ParamEQ::Attributes common = ParamEQ::GetParamEQAttribute(node, context);
    Attributes a;
    a.colour = common.colour;
    a.pointSize = common.pointSize;
    a.dbLines = common.dbLines;
    // The common value is taken only if the element or its style sets it; otherwise this editor's
    // default of 11 stays.
    if (GetAttribute("freq-lines", &node, style) != nullptr)
        a.freqLines = common.freqLines;
    a.drawGrid = common.drawGrid;
    a.drawGlow = common.drawGlow;
    a.pinImage = common.pinImage;

    const std::optional<int32_t> low = ReadInt(node, style, "min-freq", context);
    const std::optional<int32_t> high = ReadInt(node, style, "max-freq", context);
    if (low.has_value() != high.has_value())
        THROW_TARVEL_EXCEPTION("One of the attributes (freq-min or freq-max) is not defined");
    // With bounds of 30 and 50 the integer quotient is 1, its log is 0 and ColumnOfFrequency would
    // divide by zero. Bounds of 30 and 60 give 2 and pass. Text that isn't a number has become 0
    // and is rejected here too.
    if (low.has_value())
    {
        // The axis divides by the lower bound and by the log of the bounds' integer quotient.
        if (*low <= 0 || *high / *low < 2)
            THROW_TARVEL_EXCEPTION("The attributes min-freq and max-freq need 0 < 2 x min-freq <= max-freq");
        a.minFrequency = *low;
        a.maxFrequency = *high;
    }
    for (size_t k = 0; k < kBands; ++k)
    {
        const std::string suffix = std::to_string(k + 1);
        // -1 makes HasRange false, so a band lacking either limit covers the whole axis.
        a.rangeLow[k] = ReadInt(node, style, "min" + suffix, context).value_or(-1);
        a.rangeHigh[k] = ReadInt(node, style, "max" + suffix, context).value_or(-1);
    }
    return a;
}

// The ids go in as a plain list, and ParamOf later finds a parameter by its position alone, so the
// order in which the element lists them decides their meaning.
std::unique_ptr<DeprecatedParamEQ> DeprecatedParamEQ::Create(const XmlNode& node, const std::string& name,
                                                             SShared& context, IParameterControllerGenerator* generator)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    return std::make_unique<DeprecatedParamEQ>(name, generator, EqMath::ListedParamIds(parameters),
                                               GetParamEQAttribute(node, context));
}

DeprecatedParamEQ::DeprecatedParamEQ(const std::string& name, IParameterControllerGenerator* generator,
                                     const std::vector<int32_t>& paramIds, const Attributes& attributes)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , m_ids(paramIds)
    , m_attributes(attributes)
{
    // A named pin image that can't be set is an error at construction; an empty name selects the
    // drawn circles instead.
    if (!m_attributes.pinImage.empty() && !SetImageAttribute("pin-image", m_attributes.pinImage, false))
        THROW_TARVEL_EXCEPTION("Can't find image " + m_attributes.pinImage + " for param-eq ");
    for (size_t k = 0; k < kBands; ++k)
    {
        Band& band = m_bands[k];
        band.frequency = kDefaultFrequencies[k];
        band.low = m_attributes.rangeLow[k];
        band.high = m_attributes.rangeHigh[k];
    }
    // Filters must be designed before the response is sampled. The paths made here are replaced
    // once UpdateChildrenLayout runs with the real size.
    UpdateBands();
    RecomputeResponse();
    repaint();
}

DeprecatedParamEQ::~DeprecatedParamEQ() = default;

// Adds the role to the band's first position: the switch of band 2 is 7 + 3 = 10, that of band 3
// is 11 + 2 = 13. A list that is too short gives -1 for the positions it lacks, which callers
// treat as no parameter.
int32_t DeprecatedParamEQ::ParamOf(int band, int role) const
{
    const size_t index = static_cast<size_t>(kDeprecatedParamEQFirstParam[static_cast<size_t>(band)] + role);
    return index < m_ids.size() ? m_ids[index] : -1;
}

float DeprecatedParamEQ::ReadParam(int32_t id, float fallback)
{
    return EqMath::ReadOr(*this, id, fallback);
}

void DeprecatedParamEQ::UpdateBands()
{
    const double qScale = EqMath::QScale(m_attributes.minFrequency, m_attributes.maxFrequency);
    for (int k = 0; k < kBands; ++k)
    {
        Band& band = m_bands[static_cast<size_t>(k)];
        const bool peak = DeprecatedParamEQIsPeak(k);
        // The present value is passed as the fallback, so an unreadable parameter leaves
        // frequency, gain or Q as it was.
        band.frequency = ReadParam(ParamOf(k, 0), band.frequency);
        band.gain = ReadParam(ParamOf(k, 1), band.gain);
        if (peak)
            band.q = ReadParam(ParamOf(k, 2), band.q);
        // The switch falls back to 0 instead, so a band without one is off. Rounding up makes a
        // value such as 0.2 count as on.
        band.enabled = static_cast<int32_t>(std::ceil(ReadParam(ParamOf(k, peak ? 3 : 2), 0.0f)));
    }
    for (int k = 0; k < kBands; ++k)
    {
        Band& band = m_bands[static_cast<size_t>(k)];
        // The gain goes from the normalised value through the table to a linear factor and then to
        // decibels, which is what the filter design is given.
        const double gainDb = 20.0 * std::log10(EqMath::TableGain(band.gain));
        const EqMath::BandType type = k == 0 ? EqMath::LowShelf : k == 3 ? EqMath::HighShelf : EqMath::Peak;
        band.filter = EqMath::Design(type, BandFrequency(k), gainDb, EqMath::TableQ(band.q) * qScale);
    }
}

// Inverse of ColumnOfFrequency on a logarithmic axis. With 20 to 20000 Hz the quotient is 1000, so
// the middle of the span is 20 x 10^1.5, about 632 Hz. The bounds are divided as integers here, in
// ColumnOfFrequency and in PaintGrid; changing just one would shift the curve, pins and grid
// against each other.
double DeprecatedParamEQ::FrequencyOfColumn(double x) const
{
    const double span = static_cast<double>(getWidth() - MarginRight() - MarginLeft());
    const double ratio = static_cast<double>(m_attributes.maxFrequency / m_attributes.minFrequency);
    return m_attributes.minFrequency * std::pow(10.0, (x - MarginLeft()) * std::log10(ratio) / span);
}

// Rounds down to a whole column and needs f above 0 for the logarithm. At width 400 with margins
// 35 and 10 the span is 355, so 632 Hz of 20 to 20000 falls at 35 + 177.5, column 212.
int DeprecatedParamEQ::ColumnOfFrequency(double f) const
{
    const double span = static_cast<double>(getWidth() - MarginLeft() - MarginRight());
    const double ratio = static_cast<double>(m_attributes.maxFrequency / m_attributes.minFrequency);
    return static_cast<int>(
        std::floor(MarginLeft() + span * std::log(f / m_attributes.minFrequency) / std::log(ratio)));
}

// The band's frequency in Hz after its optional range is applied. Filter design and PinCentre both
// use it, so a pin stands at the frequency its filter works at.
double DeprecatedParamEQ::BandFrequency(int k) const
{
    const Band& band = m_bands[static_cast<size_t>(k)];
    const double f = EqMath::TableFrequency(band.frequency, m_attributes.minFrequency, m_attributes.maxFrequency);
    return band.HasRange() ? EqMath::IntoRange(f, band.low, band.high) : f;
}

// Undoes BandFrequency in reverse order: the range first, then the table. The result isn't limited
// to 0 ... 1 here; ApplyPointer clamps it.
double DeprecatedParamEQ::NormalisedFrequencyOfColumn(int k, double x) const
{
    const Band& band = m_bands[static_cast<size_t>(k)];
    double f = FrequencyOfColumn(std::trunc(x));
    if (band.HasRange())
        f = EqMath::OutOfRange(f, band.low, band.high);
    return EqMath::NormalisedTableFrequency(f, m_attributes.minFrequency, m_attributes.maxFrequency);
}

double DeprecatedParamEQ::ResponseDb(double frequency) const
{
    return EqMath::ResponseDb(m_bands, frequency);
}

float DeprecatedParamEQ::RowOfDb(double db) const
{
    return EqMath::RowOfDb(db, kDbRange, getHeight(), MarginTop(), MarginBottom());
}

// The row follows the normalised gain linearly, not the response, so a pin need not lie on the
// curve. With a top margin of 5 and a plot height of 200, gain 1 is row 5, 0.5 is row 105 and 0 is
// row 205.
juce::Point<int> DeprecatedParamEQ::PinCentre(int k) const
{
    const Band& band = m_bands[static_cast<size_t>(k)];
    const float p = static_cast<float>(getHeight() - MarginBottom() - MarginTop());
    return {ColumnOfFrequency(BandFrequency(k)), MarginTop() - static_cast<int>((band.gain - 1.0f) * p)};
}

void DeprecatedParamEQ::RecomputeResponse()
{
    const int left = MarginLeft();
    // Stops half a pixel short of the last column. With a left margin of 35 and the maximum at
    // column 390, end is 389.5 and j runs from 36 to 389. The left edge has no sample here; its
    // row is passed to BuildResponsePaths separately.
    const double end = left + (ColumnOfFrequency(m_attributes.maxFrequency) - left - 0.5);
    m_samples.clear();
    for (int j = left + 1; j < end; ++j)
        m_samples.push_back(RowOfDb(ResponseDb(FrequencyOfColumn(j))));
    const float p = static_cast<float>(getHeight() - MarginTop() - MarginBottom());
    EqMath::BuildResponsePaths(m_samples, m_smoothed, static_cast<float>(left),
                               RowOfDb(ResponseDb(m_attributes.minFrequency)), static_cast<float>(getWidth()), p / 2.0f,
                               m_curve, m_area);
}

// The id is ignored and all bands are refreshed, which is why the callers in this class can pass
// 0.
void DeprecatedParamEQ::UpdateViewFromModel(int32_t)
{
    JUCE_ASSERT_MESSAGE_THREAD
    UpdateBands();
    RecomputeResponse();
    // getPaintBounds is relative to the parent, so it is shifted into this component's own
    // coordinates first.
    repaint(getPaintBounds().translated(-getX(), -getY()));
}

// Covers two roles for a shelf and three for a peak, which leaves the on switch out. Ids that are
// absent or unknown to the binding are skipped, because the mouse handlers ask for a controller
// for whatever is returned.
std::vector<int32_t> DeprecatedParamEQ::GestureParams(int band) const
{
    std::vector<int32_t> ids;
    for (int role = 0; role < (DeprecatedParamEQIsPeak(band) ? 3 : 2); ++role)
        if (const int32_t id = ParamOf(band, role); id != -1 && GetParamIdxFromId(id) >= 0)
            ids.push_back(id);
    return ids;
}

void DeprecatedParamEQ::ApplyPointer(int k, juce::Point<float> position, const juce::MouseEvent& e)
{
    // Both branches divide by the plot height, so nothing is written when the margins leave no
    // room.
    const float p = static_cast<float>(getHeight() - MarginBottom() - MarginTop());
    if (p <= 0.0f)
        return;
    if (!e.mods.isRightButtonDown())
    {
        // Frequency and gain follow the pointer's absolute position, the inverse of PinCentre: 50
        // rows below the top margin in a plot 200 high gives a gain of 0.75.
        const float frequency = static_cast<float>(std::clamp(NormalisedFrequencyOfColumn(k, position.x), 0.0, 1.0));
        const float gain = std::clamp(1.0f - (position.y - static_cast<float>(MarginTop())) / p, 0.0f, 1.0f);
        if (const int32_t id = ParamOf(k, 0); id != -1)
            SetParamValue(id, frequency, true);
        if (const int32_t id = ParamOf(k, 1); id != -1)
            SetParamValue(id, gain, true);
    }
    else if (DeprecatedParamEQIsPeak(k) && ParamOf(k, 2) != -1)
    {
        // Q moves relative to its value at the press, and dragging up raises it: 50 pixels up in a
        // plot 200 high gives d = -0.25, so 0.5 becomes 0.75. At the press itself d is 0 and Q
        // keeps its value.
        const float d =
            std::clamp(static_cast<float>(juce::roundToInt(position.y - e.mouseDownPosition.y)) / p, -1.0f, 1.0f);
        SetParamValue(ParamOf(k, 2), std::clamp(m_qAtPress - d, 0.0f, 1.0f), true);
    }
}

void DeprecatedParamEQ::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    // Distances are compared squared, so this start value is a radius of about 316 pixels. Bands
    // that are off are passed over, and on a tie the lower band wins because the test is strict.
    int best = 100000;
    int candidate = -1;
    for (int k = 0; k < kBands; ++k)
    {
        if (m_bands[static_cast<size_t>(k)].enabled <= 0)
            continue;
        const juce::Point<int> centre = PinCentre(k);
        const int dx = juce::roundToInt(e.position.x) - centre.x;
        const int dy = juce::roundToInt(e.position.y) - centre.y;
        if (const int distance = dx * dx + dy * dy; distance < best)
        {
            best = distance;
            candidate = k;
        }
    }
    // Also a squared distance: a point size of 10 gives 30, a radius of about 5.5 pixels. With an
    // image the radius is half its scaled height, so 40 pixels at scale 0.5 give 10 and a reach of
    // 100.
    int reach = 3 * m_attributes.pointSize;
    if (!m_attributes.pinImage.empty())
    {
        const int radius = static_cast<int>(static_cast<float>(m_pinImageHeight) * 0.5f * Scale());
        reach = radius * radius;
    }
    if (candidate >= 0 && best <= reach)
    {
        // The gestures are begun before ApplyPointer sets a value, and m_qAtPress must be stored
        // before it too, as a right press computes Q from it at once.
        m_activeBand = candidate;
        for (const int32_t id : GestureParams(candidate))
            GetParameterController(id).BeginGesture();
        if (DeprecatedParamEQIsPeak(candidate))
            m_qAtPress = ReadParam(ParamOf(candidate, 2), m_bands[static_cast<size_t>(candidate)].q);
        ApplyPointer(candidate, e.position, e);
        UpdateViewFromModel(0);
    }
    SmartComponent::mouseDown(e);
}

void DeprecatedParamEQ::mouseDrag(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    // A press that missed the pins left m_activeBand at -1, so such a drag changes no parameter.
    if (m_activeBand >= 0)
    {
        ApplyPointer(m_activeBand, e.position, e);
        UpdateViewFromModel(0);
    }
    SmartComponent::mouseDrag(e);
}

void DeprecatedParamEQ::mouseUp(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    // Takes its ids from the same function as mouseDown, so begin and end address the same
    // parameters. The band is cleared only afterwards, because the list depends on it.
    if (m_activeBand >= 0)
        for (const int32_t id : GestureParams(m_activeBand))
            GetParameterController(id).EndGesture();
    m_activeBand = -1;
    SmartComponent::mouseUp(e);
}

void DeprecatedParamEQ::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // This height is the basis for Scale, so stroke width and image pins have their nominal size
    // at the height the component had on loading.
    m_referenceHeight = getHeight();
    m_pinImageHeight = m_attributes.pinImage.empty() ? 0 : GetImageAttribute("pin-image").getHeight();
}

void DeprecatedParamEQ::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    // The response holds one sample per pixel column and its rows depend on the height, so a new
    // size calls for new paths.
    UpdateViewFromModel(0);
}

// Loaded at height 300 and now 150 high gives 0.5. The result is 1 while no load height is known.
float DeprecatedParamEQ::Scale() const
{
    return m_referenceHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(m_referenceHeight) : 1.0f;
}

void DeprecatedParamEQ::PaintGrid(juce::Graphics& g) const
{
    const int left = MarginLeft(), right = MarginRight(), top = MarginTop(), bottom = MarginBottom();
    const float h = static_cast<float>(getHeight());
    const float a = static_cast<float>(left - 2);
    const int fmin = m_attributes.minFrequency, fmax = m_attributes.maxFrequency;
    g.setFont(juce::Font(8.0f));
    // Without a line count there is no grid to divide (and nothing to label).
    if (const int n = m_attributes.freqLines; n >= 1)
        for (int i = 0; i <= n; ++i)
        {
            // Equal steps in the logarithm: 20 to 20000 Hz with n = 3 gives 20, 200, 2000 and
            // 20000. Only the inner steps get a line; the two ends get just a label, as
            // PaintDrawables draws a frame there.
            const double f = fmin * std::pow(10.0, i * std::log10(static_cast<double>(fmax / fmin)) / n);
            const int x = ColumnOfFrequency(f);
            juce::Rectangle<float> box;
            std::string text;
            if (i == 0)
            {
                text = EqMath::LabelText(f) + "Hz";
                box = {std::trunc(static_cast<float>(x) - a / 2.0f), std::trunc(h - 8.0f), a, 8.0f};
            }
            else if (i == n)
            {
                // Labels the upper bound itself, since f is built from the integer quotient: 30 to
                // 20000 Hz has quotient 666 and would show 19980.
                text = EqMath::LabelText(fmax);
                box = {static_cast<float>(x) - a / 2.0f - 12.0f, std::trunc(h - 8.0f), static_cast<float>(right) + a,
                       8.0f};
            }
            else
            {
                g.setColour(GetHalfColour());
                g.fillRect(juce::Rectangle<int>(x, top, 1, getHeight() - bottom - top));
                text = EqMath::LabelText(f);
                box = {std::trunc(static_cast<float>(x) - 3.0f - a / 2.0f), std::trunc(h - 8.0f), a, 8.0f};
            }
            g.setColour(m_attributes.colour);
            g.drawText(text, box, juce::Justification::centred, false);
        }
    if (const int n = m_attributes.dbLines; n >= 1)
    {
        const float p = h - static_cast<float>(top + bottom);
        const int end = static_cast<int>(std::trunc(static_cast<float>(ColumnOfFrequency(fmax)) - 0.5f));
        for (int i = -n; i <= n; ++i)
        {
            // n lines on either side of zero: n = 2 gives -40, -20, 0, 20 and 40. In a plot 200
            // high whose bottom is at row 205, level 20 lands at 205 - 60 x 200 / 80 = 55. The
            // outermost levels get a label but no line.
            const double level = kDbRange * i / n;
            const int y = static_cast<int>(
                std::floor((h - static_cast<float>(bottom)) - (kDbRange + level) * p / (2.0 * kDbRange)));
            if (i > -n && i < n)
            {
                g.setColour(i == 0 ? m_attributes.colour : GetHalfColour());
                g.fillRect(juce::Rectangle<int>(left, y, end - left, 1));
            }
            g.setColour(m_attributes.colour);
            g.drawText(EqMath::LabelText(level) + " db", juce::Rectangle<int>(0, y - 4, left - 4, 8),
                       juce::Justification::centred, false);
        }
    }
}

void DeprecatedParamEQ::PaintPins(juce::Graphics& g)
{
    const juce::Image image = m_attributes.pinImage.empty() ? juce::Image() : GetImageAttribute("pin-image");
    const int ps = m_attributes.pointSize;
    g.setColour(m_attributes.colour);
    for (int k = 0; k < kBands; ++k)
    {
        // The same test as in mouseDown, so a pin that isn't drawn can't be grabbed either.
        if (m_bands[static_cast<size_t>(k)].enabled <= 0)
            continue;
        const juce::Point<int> c = PinCentre(k);
        if (image.isValid())
        {
            // The image is drawn as a square with its scaled height as the side, which matches the
            // grab radius in mouseDown. The circle below keeps its point size whatever the scale.
            const int side = static_cast<int>(static_cast<float>(image.getHeight()) * Scale());
            g.drawImage(image, c.x - side / 2, c.y - side / 2, side, side, 0, 0, image.getWidth(), image.getHeight());
            continue;
        }
        g.fillEllipse(static_cast<float>(c.x) - static_cast<float>(ps) / 2.0f,
                      static_cast<float>(c.y) - static_cast<float>(ps) / 2.0f, static_cast<float>(ps),
                      static_cast<float>(ps));
        g.drawText(std::to_string(k + 1), juce::Rectangle<int>(c.x - ps / 2, c.y + ps / 2 + 2, ps, 10),
                   juce::Justification::centred, true);
    }
}

void DeprecatedParamEQ::PaintDrawables(juce::Graphics& g)
{
    SmartComponent::PaintDrawables(g);
    const float s = Scale();
    const juce::Colour colour = m_attributes.colour;
    if (m_attributes.drawGrid)
    {
        PaintGrid(g);
        const float left = static_cast<float>(MarginLeft()), top = static_cast<float>(MarginTop());
        const float p = static_cast<float>(getHeight() - MarginTop() - MarginBottom());
        g.setColour(colour);
        g.drawRoundedRectangle(left, top,
                               static_cast<float>(ColumnOfFrequency(m_attributes.maxFrequency)) - left - 1.5f, p - 1.0f,
                               4.0f, 2.0f);
    }
    if (m_attributes.drawGlow)
        TLookAndFeel::GetInstance()->StrokePathWithGlow(g, m_curve, 3.0f * s, 30.0f * s, colour);
    else
    {
        g.setColour(colour);
        g.strokePath(m_curve,
                     juce::PathStrokeType(3.0f * s, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    const juce::Colour fill = GetCurrentDrawable().GetForeground().GetColour();
    const juce::Colour half = fill.withMultipliedAlpha(0.5f);
    const float h = static_cast<float>(getHeight());
    // Half strength at three quarters and one quarter of the height, fading to clear in the
    // middle: at height 200, rows 150 and 50 are strongest and row 100 is transparent. Beyond
    // those two rows the end colour continues.
    juce::ColourGradient gradient(half, 0.0f, 0.75f * h, half, 0.0f, 0.25f * h, false);
    gradient.addColour(0.5, fill.withAlpha(static_cast<uint8_t>(0)));
    g.setGradientFill(gradient);
    g.fillPath(m_area);
    // The pins come last so that neither the curve nor the filled area covers them.
    PaintPins(g);
}

} // namespace Tarvel::JuceTarvelLib
