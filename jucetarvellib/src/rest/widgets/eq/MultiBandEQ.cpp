/*
 * Draws the summed response of several equaliser bands and lets each be edited through a draggable
 * pin. Every band turns its bound parameters into a magnitude per display column; the widget
 * multiplies the active bands into one row per column and strokes that curve. Changes coming from
 * a parameter or from the mouse both end in OnBandChanged, which rebuilds the total, moves the
 * band's pin and repaints. The column frequencies are set by the layout pass, so curves exist only
 * after the widget has been given a width. Band and pin share one index, which the edited-band
 * parameter also uses.
 */
#include "rest/widgets/eq/MultiBandEQ.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

#include "CException.h"
#include "CLog.h"
#include "core/binding/ParametersAttributes.h"
#include "core/graphics/TColour.h"
#include "core/graphics/TDrawable.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "math/mapping/ExponentialPotardMapping.h"
#include "math/mapping/LinearPotardMapping.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
constexpr int kPinSize = 64;

std::vector<std::string> PositionNames(size_t count)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i)
        names.push_back(std::to_string(i));
    return names;
}

// The widget's list: entry 0 the edited band, entry 1 the curve scale; both optional.
std::vector<int32_t> TwoEntries(std::vector<int32_t> ids)
{
    // Ids past the second are dropped and absent ones become -1, the value tested below as "not
    // bound".
    ids.resize(2, -1);
    return ids;
}

bool ReadFlag(std::string_view name, const XmlNode& node, SShared& context)
{
    // A flag that is not given reads false, so the band then takes the mapping of its own
    // parameter.
    return GetBoolAttributeOrDefault(name, &node, context.GetNodeStyle(&node), false, context.doubleConstants);
}
} // namespace

// Resolves the parameter names to roles, then fixes the mapping of each role. Freq and Gain are
// mandatory and throw when absent; Q and Active may stay at -1.
Band::Band(int32_t bandType, Owner* owner, int index, IParameterControllerGenerator* generator,
           const std::vector<int32_t>& paramIds, const std::vector<std::string>& names, bool defaultFreqMapping,
           bool defaultGainMapping, bool defaultQMapping)
    : IViewControlled(generator, paramIds, nullptr)
    , type(bandType)
    , m_owner(owner)
    , m_index(index)
{
    if (paramIds.size() > 5)
        THROW_TARVEL_EXCEPTION("[MultiBandEQ] Too many parameters for a band.");
    static const char* const roles[] = {"Freq", "Gain", "Q", "Active", "FreqControl"};
    // Matching is by exact name, in any order. A name that is no role is ignored, and when a role
    // is named twice the later id wins.
    for (size_t i = 0; i < paramIds.size() && i < names.size(); ++i)
        for (size_t r = 0; r < 5; ++r)
            if (names[i] == roles[r])
                m_roles[r] = paramIds[i];
    if (m_roles[FreqRole] == -1)
        THROW_TARVEL_EXCEPTION("[MultiBandEQ] Unable to find mandatory parameter(s) : Freq.");
    // Frequency is read from Freq but written to FreqControl. Without a separate control parameter
    // both are the same id.
    if (m_roles[FreqControlRole] == -1)
        m_roles[FreqControlRole] = m_roles[FreqRole];
    if (defaultFreqMapping)
    {
        m_frequencyMapping.SetMapping(Tarvel::MappingTools::ExponentialPotardMapping(6.0f));
        m_frequencyMapping.min = 20.0f;
        m_frequencyMapping.max = 20000.0f;
    }
    else
        m_frequencyMapping = GetParameterController(m_roles[FreqControlRole]).GetMapping();
    if (m_roles[GainRole] == -1)
        THROW_TARVEL_EXCEPTION("[MultiBandEQ] Unable to find mandatory parameter(s) : Gain.");
    if (defaultGainMapping)
    {
        m_gainMapping.min = -15.0f;
        m_gainMapping.max = 15.0f;
    }
    else
        m_gainMapping = GetParameterController(m_roles[GainRole]).GetMapping();
    // Without a Q parameter the band keeps its initial q of 0.7 and ChangeQ does nothing.
    if (m_roles[QRole] != -1)
    {
        if (defaultQMapping)
        {
            m_qMapping.min = 0.1f;
            m_qMapping.max = 2.0f;
        }
        else
            m_qMapping = GetParameterController(m_roles[QRole]).GetMapping();
    }
}

// Evaluates a second-order filter's magnitude directly, as a linear factor and not in dB, so that
// the bands can be multiplied. The result depends only on the ratio of f to the band's frequency,
// on gain and on q; both frequency and q are divisors and must not be 0.
float Band::MagnitudeAt(float f) const
{
    // The factor is ln(10)/40, so a is 10^(gain/40), the square root of the linear gain. For +12
    // dB a is about 2.0 and a * a about 3.98.
    const double a = std::exp(static_cast<double>(gain) * 0.057564627);
    const double w = static_cast<double>(f) / static_cast<double>(frequency);
    const double e = w * w;
    const double q2 = static_cast<double>(q) * static_cast<double>(q);
    switch (type)
    {
    case LowShelf:
    {
        // Far below the band's frequency e goes to 0 and the result to a * a, the full gain; far
        // above it goes to 1. At the frequency itself the root is 1 and the result is a, half the
        // gain in dB.
        const double g = a * e / q2;
        return static_cast<float>(a * std::sqrt(((a - e) * (a - e) + g) / ((1 - a * e) * (1 - a * e) + g)));
    }
    case HighShelf:
    {
        // The low shelf with numerator and denominator swapped: 1 far below the frequency, a * a
        // far above.
        const double g = a * e / q2;
        return static_cast<float>(a * std::sqrt(((1 - a * e) * (1 - a * e) + g) / ((a - e) * (a - e) + g)));
    }
    case Peak:
    {
        // At the centre e is 1, the (1 - e) terms vanish and the result is a * a. Away from it
        // those terms dominate and the result tends to 1; a larger q shrinks g and so narrows the
        // peak.
        const double g = e / q2;
        return static_cast<float>(std::sqrt((a * a * g + (1 - e) * (1 - e)) / (g / (a * a) + (1 - e) * (1 - e))));
    }
    default:
        return 1.0f;
    }
}

// Keeps its own copy of the column frequencies, because later parameter changes recompute from it.
// The owner is not notified; the layout pass rebuilds the total once after all bands are sampled.
void Band::SetSamples(const std::vector<float>& frequencies)
{
    m_samples = frequencies;
    Recompute();
}

// Keeps magnitudes the same length as the samples. It ignores the active flag, which the owner
// applies when it combines the bands.
void Band::Recompute()
{
    magnitudes.resize(m_samples.size());
    for (size_t i = 0; i < m_samples.size(); ++i)
        magnitudes[i] = MagnitudeAt(m_samples[i]);
}

void Band::UpdateViewFromModel(int32_t id)
{
    // Returning on -1 also protects the comparisons below, where an unbound role holds -1 and
    // would otherwise match.
    if (id == -1 || GetParamIdxFromId(id) < 0)
        return;
    const float v = GetParameterController(id).GetNormalizedValue();
    // An unchanged value stops here, which spares the recomputation and the owner's repaint.
    const auto take = [&](float& field, float value) {
        if (value == field)
            return;
        field = value;
        Recompute();
        m_owner->OnBandChanged(this, m_index);
    };
    if (id == m_roles[FreqRole])
        take(frequency, m_frequencyMapping.FromNormalized(v));
    else if (id == m_roles[GainRole])
        take(gain, m_gainMapping.FromNormalized(v));
    else if (id == m_roles[QRole])
        take(q, m_qMapping.FromNormalized(v));
    else if (id == m_roles[ActiveRole] && (v > 0.5f) != active)
    {
        // Exactly 0.5 counts as off. Only a real change of state gets here, so repeated
        // notifications cost nothing.
        active = v > 0.5f;
        Recompute();
        m_owner->OnBandChanged(this, m_index);
    }
}

// Changes both values in one step for the pin gestures: limit, store, write to the parameters,
// then recompute and notify the owner once.
void Band::SetFreqAndGain(float f, float g)
{
    // The bounds are ordered first because a mapping may run from high to low, and std::clamp
    // requires its lower bound not to exceed the upper. With the default mapping a pin dragged to
    // 10 Hz gives 20 Hz, and the owner then puts the pin back at 20 Hz.
    frequency = std::clamp(f, std::min(m_frequencyMapping.min, m_frequencyMapping.max),
                           std::max(m_frequencyMapping.min, m_frequencyMapping.max));
    gain =
        std::clamp(g, std::min(m_gainMapping.min, m_gainMapping.max), std::max(m_gainMapping.min, m_gainMapping.max));
    SetParamValue(m_roles[FreqControlRole], m_frequencyMapping.ToNormalized(frequency), false);
    SetParamValue(m_roles[GainRole], m_gainMapping.ToNormalized(gain), false);
    Recompute();
    m_owner->OnBandChanged(this, m_index);
}

void Band::ChangeQ(float step)
{
    if (m_roles[QRole] == -1)
        return;
    // The step is in normalized units, so equal steps follow the Q mapping whatever its range. A
    // step past either end stops at 0 or 1.
    const float n = std::clamp(m_qMapping.ToNormalized(q) + step, 0.0f, 1.0f);
    q = m_qMapping.FromNormalized(n);
    SetParamValue(m_roles[QRole], n, false);
    Recompute();
    m_owner->OnBandChanged(this, m_index);
}

MultiBandEQ::MultiBandEQ(const std::string& name, IParameterControllerGenerator* generator,
                         const std::vector<int32_t>& paramIds)
    : SmartComponent(name)
    , IViewControlledWithParamList(generator, this, 2, PositionNames(2), TwoEntries(paramIds), PositionNames(2))
{
    // The last two values are log10(10) and the axis length in decades, about 3.48. PlacePin
    // repeats these numbers, so the two must change together.
    m_axis = {10.0f, 30000.0f, 1.0f, std::log10(3000.0f)};
    RegisterSlot<void(const std::string&)>("SetPointsColor",
                                           [this](const std::string& text) { SetPointsColourText(text); });
    RegisterSlot<void(const std::string&)>("SetAlphaColor",
                                           [this](const std::string& text) { SetAlphaColourText(text); });
}

MultiBandEQ::~MultiBandEQ() = default;

std::unique_ptr<MultiBandEQ> MultiBandEQ::Create(const XmlNode& node, const std::string& name, SShared& context,
                                                 IParameterControllerGenerator* generator)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    std::vector<int32_t> ids = parameters.paramIds;
    // A single id given outside the list is taken as entry 0, the edited band.
    if (ids.empty() && parameters.paramId != -1)
        ids.push_back(parameters.paramId);
    auto eq = std::make_unique<MultiBandEQ>(name, generator, ids);
    const XmlNode* style = context.GetNodeStyle(&node);
    const float noLimit = std::numeric_limits<float>::max();
    eq->gridColour = TColour::GetColourAttributeOrDefault("grid-color", &node, style, eq->gridColour, context);
    eq->lineThickness =
        GetFloatAttribute("line-thickness", &node, style, eq->lineThickness, context.doubleConstants, noLimit);
    eq->fillAlphaAmount =
        GetFloatAttribute("pretty-alpha-amount", &node, style, eq->fillAlphaAmount, context.doubleConstants, noLimit);
    eq->alphaColour = TColour::GetColourAttributeOrDefault("alpha-color", &node, style, eq->alphaColour, context);
    eq->pointStyle.InitFromXML(node, context);
    eq->BuildBands(node, context);
    return eq;
}

// Creates one band and one pin for each "band" child, in document order; other children are
// skipped. An unknown type or a band count that does not fit the edited-band parameter throws.
void MultiBandEQ::BuildBands(const XmlNode& node, SShared& context)
{
    const std::string name = getName().toStdString();
    for (const XmlNode* child = node.first_node(); child != nullptr; child = child->next_sibling())
    {
        if (NameOf(*child) != "band")
            continue;
        const ParametersAttributes parameters = GetParametersAttributes(*child, name, context, "param");
        const std::string type = context.GetRequiredStringAttribute("type", child, nullptr, {});
        int32_t bandType;
        if (type == "LowShelf")
            bandType = Band::LowShelf;
        else if (type == "HiShelf")
            bandType = Band::HighShelf;
        else if (type == "Peak")
            bandType = Band::Peak;
        else
            THROW_TARVEL_EXCEPTION("[MultiBandEQ] Unknown band type : " + type + ".");
        // The index is the position in both m_bands and m_pins, so the two lists must grow
        // together and keep their order.
        const int index = static_cast<int>(m_bands.size());
        std::vector<int32_t> ids = parameters.paramIds;
        if (ids.empty() && parameters.paramId != -1)
            ids.push_back(parameters.paramId);
        m_bands.push_back(std::make_unique<Band>(bandType, this, index, GetGenerator(), ids, parameters.paramNames,
                                                 ReadFlag("default-freq-mapping", *child, context),
                                                 ReadFlag("default-gain-mapping", *child, context),
                                                 ReadFlag("default-q-mapping", *child, context)));
        Band& band = *m_bands.back();
        // Pulls the current parameter values into the new band. This already calls OnBandChanged,
        // whose range check skips the pin because it is not created until below.
        for (const int32_t id : ids)
            if (id != -1)
                band.UpdateViewFromModel(id);
        auto* pin = new DraggablePoint(name + std::to_string(index), this, index, {0, 0});
        addChildComponent(pin);
        AddSmartChild(pin);
        // The pin stays hidden until PlacePin has a position for it and finds its band active.
        pin->setVisible(false);
        m_pins.push_back(pin);
    }
    const int32_t edited = EditedBandId();
    if (edited != -1)
    {
        // The parameter's value index selects a pin, so four bands need a parameter with exactly
        // four values.
        const int32_t values = GetParameterController(edited).GetNumValues();
        if (static_cast<size_t>(values) != m_bands.size())
            THROW_TARVEL_EXCEPTION("multibandeq " + name + ": the number of bands (" + std::to_string(m_bands.size()) +
                                   ") must match the number of values in the EditedBand param (" +
                                   std::to_string(values) + ").");
    }
}

// Rebuilds everything that depends on the size. The order matters: column frequencies first, then
// the bands' samples, then the total, and the pins last.
void MultiBandEQ::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    const int w = getWidth();
    m_frequencies.assign(static_cast<size_t>(std::max(0, w)), 0.0f);
    m_rows.assign(m_frequencies.size(), 0.0f);
    m_decades.clear();
    m_inBetween.clear();
    // Pins grow with the render scale: at 1.5 the side is 96 pixels. Each is resized around its
    // old centre.
    const int size = static_cast<int>(static_cast<float>(kPinSize) * GetRenderScale());
    for (DraggablePoint* pin : m_pins)
    {
        const juce::Point<int> centre = pin->getBounds().getCentre();
        pin->setBounds(centre.x - size / 2, centre.y - size / 2, size, size);
    }
    float previous = 10.0f;
    float decade = 10.0f;
    int exponent = 1;
    for (int a = 0; a < w; ++a)
    {
        // The first column is the axis start and the last its end. A width of 1 is handled apart,
        // as w - 1 would be a zero divisor.
        const float f = m_axis.NormalizedToValue(w > 1 ? static_cast<float>(a) / static_cast<float>(w - 1) : 0.0f);
        m_frequencies[static_cast<size_t>(a)] = f;
        // A grid line falls where the leading digit changes: with decade at 10, the column that
        // first reaches 20 Hz takes f / decade from 1 to 2. The column that reaches 100 Hz makes
        // the quotient 10, so it is also a decade line and the unit becomes 100. Decade columns
        // are thus in both lists, and painting tests the decade list first.
        if (std::floor(f / decade) != std::floor(previous / decade))
        {
            m_inBetween.push_back(a);
            if (f / decade >= 10.0f)
            {
                m_decades.push_back(a);
                ++exponent;
                decade = std::pow(10.0f, static_cast<float>(exponent));
            }
        }
        previous = f;
    }
    for (auto& band : m_bands)
        band->SetSamples(m_frequencies);
    RecomputeTotal();
    for (size_t k = 0; k < m_pins.size(); ++k)
        PlacePin(k);
}

// Multiplies the magnitudes of the active bands, which adds their dB values, and converts the
// product to a pixel row.
void MultiBandEQ::RecomputeTotal()
{
    const float last = static_cast<float>(getHeight() - 1);
    for (size_t i = 0; i < m_rows.size(); ++i)
    {
        float v = 1.0f;
        for (const auto& band : m_bands)
            if (band->active && i < band->magnitudes.size())
                v *= band->magnitudes[i];
        // Maps +15 dB to row 0 and -15 dB to the last row. With a height of 301, a product of 1
        // gives 0 dB and row 150, and a product of 2 gives 6.02 dB and about row 89.8. The floor
        // of 1.0e-6 keeps the logarithm finite. Rows are not clamped, so sums beyond 15 dB leave
        // the display.
        m_rows[i] = (1.0f - (20.0f * std::log10(std::max(v, 1.0e-6f)) + 15.0f) / 30.0f) * last;
    }
}

void MultiBandEQ::PlacePin(size_t k)
{
    Band& band = *m_bands[k];
    DraggablePoint* pin = m_pins[k];
    pin->setVisible(band.active);
    if (!band.active)
        return;
    const float w = static_cast<float>(getWidth() - 1);
    const float h = static_cast<float>(getHeight() - 1);
    const float f = std::clamp(band.frequency, 10.0f, 30000.0f);
    // The share of the axis in decades: 1000 Hz gives (3 - 1) / 3.477, about 0.575, which is x =
    // 345 in a widget 601 pixels wide.
    const float x = w * std::clamp((std::log10(f) - 1.0f) / std::log10(3000.0f), 0.0f, 1.0f);
    // The same dB scale as in RecomputeTotal, but for this band's gain alone, so the pin need not
    // lie on the summed curve.
    const float y = (1.0f - (band.gain + 15.0f) / 30.0f) * h;
    pin->SetCentre(x, y);
}

void MultiBandEQ::OnBandChanged(Band*, int index)
{
    RecomputeTotal();
    // Bands report changes while they are still being built, before their pin is in the list.
    if (index >= 0 && static_cast<size_t>(index) < m_pins.size())
        PlacePin(static_cast<size_t>(index));
    repaint();
}

void MultiBandEQ::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (id == -1)
        return;
    if (id == EditedBandId())
        UpdateSelection();
    else if (id == paramList[1])
        repaint();
}

void MultiBandEQ::UpdateSelection()
{
    const int32_t edited = EditedBandId();
    if (edited == -1)
        return;
    const int32_t selected = GetParameterController(edited).GetValueIndex();
    // Visits all pins, so the circle leaves the old one as it appears on the new one.
    for (size_t k = 0; k < m_pins.size(); ++k)
        m_pins[k]->SetCircled(static_cast<int32_t>(k) == selected);
}

void MultiBandEQ::OnPointMouseDown(DraggablePoint*, int index, juce::Point<int>, const juce::MouseEvent& e)
{
    // Right-dragging works with differences from the last position. Without this start value the
    // first step would jump by the distance from an earlier gesture.
    if (e.mods.isRightButtonDown())
        m_lastMouseY = e.position.y;
    const int32_t edited = EditedBandId();
    if (edited != -1)
    {
        SetParamValueIndex(edited, index, false);
        UpdateSelection();
    }
}

// The left button moves frequency and gain, the right button changes Q; with both down the left
// one wins.
void MultiBandEQ::OnPointDragged(DraggablePoint*, int index, juce::Point<int> centre, const juce::MouseEvent& e)
{
    Band& band = *m_bands[static_cast<size_t>(index)];
    if (e.mods.isLeftButtonDown())
    {
        // The centre may be dragged outside the widget, so it is limited to valid columns and rows
        // before it is used as an index.
        const int x = std::clamp(centre.x, 0, std::max(0, getWidth() - 1));
        const int y = std::clamp(centre.y, 0, std::max(0, getHeight() - 1));
        const float frequency =
            static_cast<size_t>(x) < m_frequencies.size() ? m_frequencies[static_cast<size_t>(x)] : band.frequency;
        const Tarvel::MappingTools::PotardMappingHolder gainAxis = [] {
            Tarvel::MappingTools::PotardMappingHolder axis;
            axis.min = -15.0f;
            axis.max = 15.0f;
            return axis;
        }();
        // Rows grow downwards while gain grows upwards, hence the 1 - y: row 0 becomes normalized
        // 1, which is +15 dB. The band then applies its own, possibly narrower, gain range.
        band.SetFreqAndGain(
            frequency, gainAxis.FromNormalized(1.0f - static_cast<float>(y) / static_cast<float>(getHeight() - 1)));
    }
    else if (e.mods.isRightButtonDown())
    {
        const float dy = e.position.y - m_lastMouseY;
        m_lastMouseY = e.position.y;
        // A drag of 600 pixels spans the whole normalized Q range. Moving 60 pixels down raises it
        // by 0.1 when the gain is 0 or more and lowers it by 0.1 when the gain is negative.
        band.ChangeQ(band.gain < 0.0f ? -dy / 600.0f : dy / 600.0f);
    }
}

void MultiBandEQ::OnPointMouseWheel(DraggablePoint*, int index, const juce::MouseEvent&,
                                    const juce::MouseWheelDetails& wheel)
{
    Band& band = *m_bands[static_cast<size_t>(index)];
    // deltaY is used directly as the normalized step. Its sign is kept when neither or both of a
    // reversed wheel and a negative gain apply, and flipped when just one does.
    band.ChangeQ(wheel.isReversed == (band.gain < 0.0f) ? wheel.deltaY : -wheel.deltaY);
}

void MultiBandEQ::OnPointDoubleClicked(DraggablePoint*, int index, const juce::MouseEvent&)
{
    Band& band = *m_bands[static_cast<size_t>(index)];
    // Passing the present frequency leaves it in place while the gain returns to 0 dB, or to the
    // nearest value the gain mapping allows.
    band.SetFreqAndGain(band.frequency, 0.0f);
}

namespace
{
// An unsigned hexadecimal ARGB text (leading blanks and 0x allowed); none when the text does
// not start with one or it needs more than 32 bits.
std::optional<juce::Colour> HexColour(const std::string& text)
{
    try
    {
        // The top byte is alpha, so a six-digit text such as FF8000 gives a fully transparent
        // colour; FFFF8000 is the opaque one.
        const unsigned long long value = std::stoull(text, nullptr, 16);
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
        return juce::Colour(static_cast<uint32_t>(value));
    }
    catch (const std::logic_error&)
    {
        return std::nullopt;
    }
}
} // namespace

void MultiBandEQ::SetPointsColourText(const std::string& text)
{
    // A bad text is logged and the colours stay; it must not escape the slot call.
    const std::optional<juce::Colour> colour = HexColour(text);
    if (!colour)
    {
        TLOG("gui", CLog::Error, "[MultiBandEQ] " << getName() << ": not a colour for SetPointsColor: " << text);
        return;
    }
    // Stored in the style and also passed to each existing pin, so the two stay in agreement.
    pointStyle.colour = *colour;
    for (DraggablePoint* pin : m_pins)
        pin->SetColour(*colour);
}

void MultiBandEQ::SetAlphaColourText(const std::string& text)
{
    const std::optional<juce::Colour> colour = HexColour(text);
    if (!colour)
    {
        TLOG("gui", CLog::Error, "[MultiBandEQ] " << getName() << ": not a colour for SetAlphaColor: " << text);
        return;
    }
    // The value 00FFFFFF has a special meaning when painting: the fill then follows the curve's
    // own colour.
    alphaColour = *colour;
    repaint();
}

void MultiBandEQ::PaintDrawables(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float c = h / 2.0f;
    // The scale stretches the curve about the centre line: 1, also used when unbound, shows it as
    // computed, and 0 flattens it onto the line.
    const float k = paramList[1] != -1 ? GetParameterController(paramList[1]).GetNormalizedValue() : 1.0f;
    TDrawable& drawable = GetCurrentDrawable();
    g.setColour(drawable.GetBackground().GetColour());
    g.fillRect(getLocalBounds());
    g.setColour(gridColour);
    g.fillRect(juce::Rectangle<float>(0.0f, c - 1.0f, w, 2.0f));
    // A widget without width has no columns, and m_rows[0] below needs at least one.
    if (m_rows.empty())
        return;
    const juce::Colour half =
        gridColour.withAlpha(static_cast<uint8_t>(std::min(255, juce::roundToInt(gridColour.getAlpha() * 0.5f))));
    juce::Path curve;
    curve.startNewSubPath(0.0f, (m_rows[0] - c) * k + c);
    // Both line lists are in ascending order, so two cursors advancing with the column find every
    // match in a single pass.
    size_t decade = 0;
    size_t between = 0;
    for (size_t i = 1; i < m_rows.size(); ++i)
    {
        const int column = static_cast<int>(i);
        while (decade < m_decades.size() && m_decades[decade] < column)
            ++decade;
        while (between < m_inBetween.size() && m_inBetween[between] < column)
            ++between;
        if (decade < m_decades.size() && m_decades[decade] == column)
        {
            g.setColour(gridColour);
            g.fillRect(juce::Rectangle<float>(static_cast<float>(i), 0.0f, 1.0f, h));
        }
        else if (between < m_inBetween.size() && m_inBetween[between] == column)
        {
            g.setColour(half);
            g.fillRect(juce::Rectangle<float>(static_cast<float>(i), 0.0f, 1.0f, h));
        }
        curve.lineTo(static_cast<float>(i), (m_rows[i] - c) * k + c);
    }
    const juce::Colour curveColour = drawable.GetForeground().GetColour();
    const juce::Colour base = alphaColour.getARGB() == 0x00FFFFFFu ? curveColour : alphaColour;
    const float amount = fillAlphaAmount;
    // Limits the amount before the conversion to a byte, so values outside 0 to 1 cannot wrap. The
    // default 0.4 gives 102.
    const uint8_t alpha = amount <= 0.0f   ? 0
                          : amount >= 1.0f ? 255
                                           : static_cast<uint8_t>(juce::roundToInt(255.0f * amount));
    // Closes a copy of the curve along the centre line, so boosts are filled down to it and cuts
    // up to it; the original stays open for the stroke.
    juce::Path fill(curve);
    fill.lineTo(w, c);
    fill.lineTo(0.0f, c);
    fill.closeSubPath();
    juce::ColourGradient gradient(base.withAlpha(alpha), 0.0f, 0.0f, base.withAlpha(alpha), 0.0f, h, false);
    // The fill is strongest at the top and bottom edges and fades to nothing at 0 dB.
    gradient.addColour(0.5, base.withAlpha(static_cast<uint8_t>(0)));
    g.setGradientFill(gradient);
    g.fillPath(fill);
    // Stroked last so that the line lies over the fill and the grid.
    g.setColour(curveColour);
    g.strokePath(curve, juce::PathStrokeType(lineThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

} // namespace Tarvel::JuceTarvelLib
