/*
 * Draws an equaliser or filter response over a spectrum and lets the user drag its control points.
 * Create picks one of four modes from the node and turns the parameter list into ids: by position
 * for feedback curves, by name for the other modes, where a role's index also tells which handle
 * owns it. Model changes reach UpdateViewFromModel, which stores a feedback block or raises
 * m_recompute; the timer then fills the response in dB per pixel column, and the GL pass turns it
 * into points. Mouse handlers run the other way, from pixel to column frequency to parameter,
 * between one BeginGesture and EndGesture.
 */
#include "rest/widgets/spectrum/EQSpectrum.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include <juce_opengl/juce_opengl.h>

#include "CException.h"
#include "core/binding/IParameterData.h"
#include "core/binding/ParametersAttributes.h"
#include "core/graphics/TColour.h"
#include "core/graphics/TDrawable.h"
#include "core/graphics/gl/GLHelpers.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/Easing.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;
using namespace juce::gl;

namespace
{
// The position in this table is the role index, three per handle: frequency, gain, then curve or
// Q. "Bell Gain" is index 4, which is handle 1 * 3 + 1. Reordering the entries would break the
// index arithmetic in the hit, drag, reset and drawing code.
const char* const kEqNames[] = {"Low Shelf Frequency",  "Low Shelf Gain",  "Low Shelf Curve",
                                "Bell Frequency",       "Bell Gain",       "Bell Q",
                                "High Shelf Frequency", "High Shelf Gain", "High Shelf Curve"};
// Two roles per handle, frequency then resonance, so handle 0 is the low pass and handle 1 the
// high pass.
const char* const kFilterNames[] = {"Low Pass Frequency", "Low Pass Resonance", "High Pass Frequency",
                                    "High Pass Resonance"};
// One role per handle, with the high pass first: the handle order is the reverse of the one in
// kFilterNames.
const char* const kPlateauNames[] = {"High Pass Frequency", "Low Pass Frequency"};
// Multiplied by the render scale before it is compared with the distance to a handle.
constexpr float kHitRadius = 20.0f;

// "a,b" (1-based) as a pair of 0-based filter indices; none when either number is missing.
bool ParsePair(const std::string& text, std::pair<int, int>& pair)
{
    // "1,2" gives {0, 1}. The numbers aren't range checked here: "0,5" gives {-1, 4}, and the
    // render pass skips a pair that names no filter. On failure the caller's pair is left as it
    // was.
    int a = 0;
    int b = 0;
    if (std::sscanf(text.c_str(), "%d,%d", &a, &b) != 2)
        return false;
    pair = {a - 1, b - 1};
    return true;
}

// "Spectrum Stream" + one separator + a number from the 17th character on; 0 when not.
int StreamNumberOf(const std::string& name)
{
    // The prefix has 15 characters and the one after it is skipped whatever it is, so "Spectrum
    // Stream 3" is read from index 16 and gives 3. A name that ends at the separator is too short
    // and gives 0.
    static const std::string prefix = "Spectrum Stream";
    if (name.size() <= prefix.size() + 1 || name.compare(0, prefix.size(), prefix) != 0)
        return 0;
    const std::string digits = name.substr(prefix.size() + 1);
    char* end = nullptr;
    const long number = std::strtol(digits.c_str(), &end, 10);
    // No digits, zero and negative numbers all give 0, which the caller takes as "not a stream".
    if (end == digits.c_str() || number <= 0 || number > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(number);
}
} // namespace

// Returns the colour for this frame and moves the fade on by one. A counter of -1 means idle, and
// current is then returned unchanged. With 4 steps, five calls give t = 0, 0.25, 0.5, 0.75 and 1;
// after the last one the target becomes the new start and the counter returns to -1.
juce::Colour EQSpectrum::ColourFade::Step()
{
    if (counter != -1)
    {
        const float t = static_cast<float>(counter) / static_cast<float>(std::max(1, steps));
        current = start.interpolatedWith(target, EvaluateEasing(t, easing));
        ++counter;
        if (counter > steps)
        {
            start = target;
            counter = -1;
        }
    }
    return current;
}

// A fade already under way restarts from the colour now shown, so the change doesn't jump back to
// the old start. Asking for the colour already targeted leaves the counter alone, so an idle fade
// stays idle.
void EQSpectrum::ColourFade::Restart(juce::Colour to)
{
    if (counter != -1)
        start = current;
    if (target != to)
    {
        target = to;
        counter = 0;
    }
}

// Jumps to the colour and cancels a running fade. Setting all three colours matters: a later
// Restart begins at start, and Step returns current while idle.
void EQSpectrum::ColourFade::Set(juce::Colour colour)
{
    start = current = target = colour;
    counter = -1;
}

// The stream ids go to the base class; the ids of the chosen mode are then bound here one by one.
// The slots registered at the end expose the display settings by name, with filter numbers counted
// from 1.
EQSpectrum::EQSpectrum(const std::string& name, IParameterControllerGenerator* generator, const Binding& binding)
    : Spectrum(name, generator, binding.streamIds, 4.0f)
    , m_mode(binding.mode)
    , m_feedbackIds(binding.feedbackIds)
    , m_widthId(binding.widthId)
    , m_roleIds(binding.roleIds)
    , m_editedBandId(binding.editedBandId)
{
    const auto bind = [this](int32_t id) { Init(std::vector<int32_t>{id}); };
    if (m_mode == FeedbackMode)
    {
        for (const int32_t id : m_feedbackIds)
            bind(id);
        bind(m_widthId);
    }
    else
        for (const int32_t id : m_roleIds)
            bind(id);
    if (m_editedBandId != -1)
    {
        bind(m_editedBandId);
        // With an edited band bound, a handle is selected from the beginning, before the model has
        // reported one.
        m_selectedHandle = 0;
    }
    // Never empty: the compute and drawing code calls m_filters.front() without a check. Outside
    // feedback mode there is exactly one filter.
    m_filters.resize(m_mode == FeedbackMode ? std::max<size_t>(m_feedbackIds.size(), 1) : 1);

    // Taking a pointer to member lets one helper register a slot for any colour field that needs
    // no more than a repaint.
    const auto colourSlot = [this](const char* slot, juce::Colour EQSpectrum::*member) {
        RegisterSlot<void(const std::string&)>(slot, [this, member](const std::string& text) {
            this->*member = ColourFromHexText(text);
            repaint();
        });
    };
    RegisterSlot<void(int, int)>("DisplayFilter", [this](int n, int show) { DisplayFilter(n, show); });
    // The responses are kept in dB and scaled to pixels on each GL pass, so a new limit needs no
    // recomputation of them.
    RegisterSlot<void(int)>("SetFilterMindB", [this](int v) {
        filterMinDb = static_cast<float>(v);
        repaint();
    });
    RegisterSlot<void(int)>("SetFilterMaxdB", [this](int v) {
        filterMaxDb = static_cast<float>(v);
        repaint();
    });
    RegisterSlot<void(const std::string&, int)>(
        "FillBetweenFilters", [this](const std::string& pair, int on) { FillBetweenFilters(pair, on); });
    RegisterSlot<void(const std::string&)>("SetFillBetweenFiltersColor",
                                           [this](const std::string& text) { SetFillBetweenFiltersColour(text); });
    RegisterSlot<void(const std::string&, int)>("SetFilterColor",
                                                [this](const std::string& text, int n) { SetFilterColour(text, n); });
    colourSlot("SetControlPointsColor", &EQSpectrum::controlPointsColour);
    colourSlot("SetFilterControlSelectedPointBorderColor", &EQSpectrum::selectedBorderColour);
}

// Reads the curve type, checks the parameter count and builds the binding before the widget
// exists, so a bad list throws with nothing half built. An unknown or absent curve type gives
// nullptr rather than an exception.
std::unique_ptr<EQSpectrum> EQSpectrum::Create(const XmlNode& node, const std::string& name, SShared& context,
                                               IParameterControllerGenerator* generator)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    const XmlNode* style = context.GetNodeStyle(&node);
    const uint64_t noLimit = std::numeric_limits<uint64_t>::max();
    const uint64_t streams =
        GetRequiredUInt64Attribute("nb-spectrum-streams", &node, style, context.doubleConstants, name, noLimit);
    const bool editedBand =
        GetBoolAttributeOrDefault("edited-band-param", &node, style, false, context.doubleConstants);
    std::string type;
    if (const XmlAttribute* attribute = GetAttribute("filter-curve-type", &node, style))
        type = context.ExpandConstants(std::string(Tarvel::JuceTarvelLib::ValueOf(*attribute)));

    const std::vector<int32_t>& ids = parameters.paramIds;
    const std::vector<std::string>& names = parameters.paramNames;
    const uint64_t count = ids.size();
    Binding binding;
    bool tooltip = false;
    if (type == "feedback")
    {
        const uint64_t feedbacks =
            GetRequiredUInt64Attribute("nb-filter-feedbacks", &node, style, context.doubleConstants, name, noLimit);
        // Both counts are compared with the list size first, so the sum after them can't wrap
        // around for huge attribute values. The extra 1 is the width parameter.
        if (streams > count || feedbacks > count || count < streams + feedbacks + 1)
            THROW_TARVEL_EXCEPTION(name + ": not enough stream/feedback parameters provided. " + "nb-spectrum-streams" +
                                   " = " + std::to_string(streams) + " . " + "nb-filter-feedbacks" + " = " +
                                   std::to_string(feedbacks));
        binding.mode = FeedbackMode;
        // The layout is streams, then feedbacks, then the width as the last entry. With 2 streams,
        // 3 feedbacks and 6 ids, entries 0-1 are streams, 2-4 feedbacks and 5 the width.
        binding.streamIds.assign(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(streams));
        binding.feedbackIds.assign(ids.begin() + static_cast<std::ptrdiff_t>(streams),
                                   ids.begin() + static_cast<std::ptrdiff_t>(streams + feedbacks));
        binding.widthId = ids.back();
        auto widget = std::make_unique<EQSpectrum>(name, generator, binding);
        widget->InitFromXML(node, name, context, static_cast<size_t>(count));
        return widget;
    }

    std::vector<std::string> roles;
    std::string notEnough;
    std::string unknown;
    if (type == "force-eq")
    {
        binding.mode = ForceEqMode;
        roles.assign(std::begin(kEqNames), std::end(kEqNames));
        notEnough = ": not enough spectrum stream + force EQ parameters provided.";
        unknown = ": unknown parameter for force-eq mode.";
    }
    else if (type == "force-filter")
    {
        binding.mode = ForceFilterMode;
        roles.assign(std::begin(kFilterNames), std::end(kFilterNames));
        notEnough = ": not enough spectrum stream + force Filter parameters provided.";
    }
    else if (type == "simple-hp-lp")
    {
        binding.mode = SimpleHpLpMode;
        roles.assign(std::begin(kPlateauNames), std::end(kPlateauNames));
        notEnough = ": not enough spectrum stream + Hp Lp parameters provided.";
        unknown = ": unknown parameter for simple-hp-lp mode.";
        tooltip = true;
    }
    else
        return nullptr;

    // The edited band is a role of the first two modes only.
    const bool withBand = editedBand && binding.mode != SimpleHpLpMode;
    const uint64_t needed = roles.size() + (withBand ? 1 : 0);
    // The first test keeps streams within the list size, so the subsequent addition can't wrap.
    if (streams > count || count < streams + needed)
        THROW_TARVEL_EXCEPTION(name + notEnough);
    // Names and ids are paired by index below, so the two lists must have the same length.
    if (names.size() != count)
        THROW_TARVEL_EXCEPTION(name + ": Each parameter must be named.");
    // Slots start at -1, meaning absent. The count check alone doesn't fill every role: if a name
    // appears twice, the later id wins and another role may stay at -1, which the value readers
    // turn into 0.
    binding.roleIds.assign(roles.size(), -1);
    binding.streamIds.assign(static_cast<size_t>(streams), -1);
    for (size_t i = 0; i < names.size(); ++i)
    {
        const std::string& parameter = names[i];
        const auto role = std::find(roles.begin(), roles.end(), parameter);
        if (role != roles.end())
        {
            // The place of the name in the table becomes the role index used by the rest of the
            // class.
            binding.roleIds[static_cast<size_t>(role - roles.begin())] = ids[i];
            continue;
        }
        // When the band isn't in use, a parameter of this name matches nothing and ends in the
        // exception below.
        if (withBand && parameter == "Edited_Band")
        {
            binding.editedBandId = ids[i];
            continue;
        }
        // Stream numbers outside 1..S name no stream.
        const int number = StreamNumberOf(parameter);
        if (number >= 1 && static_cast<uint64_t>(number) <= streams)
        {
            binding.streamIds[static_cast<size_t>(number - 1)] = ids[i];
            continue;
        }
        // force-filter sets no fixed text for this case, so its message is built from the
        // offending parameter name.
        THROW_TARVEL_EXCEPTION(name + (unknown.empty() ? ": parameter " + parameter + " fits no role." : unknown));
    }
    auto widget = std::make_unique<EQSpectrum>(name, generator, binding);
    widget->InitFromXML(node, name, context, static_cast<size_t>(streams));
    if (tooltip)
        widget->SetTooltipEnabled(true);
    return widget;
}

// Reads the look of the filters, the dB limits and the fades after the base has read its own
// attributes. It relies on m_mode and m_feedbackIds from the constructor to know how many filters
// to style.
void EQSpectrum::InitFromXML(const XmlNode& node, const std::string& name, SShared& context, size_t streamCount)
{
    Spectrum::InitFromXML(node, name, context, streamCount);
    const XmlNode* style = context.GetNodeStyle(&node);
    const float noLimit = std::numeric_limits<float>::max();
    const auto colour = [&](const std::string& attribute, juce::Colour current) {
        return TColour::GetColourAttributeOrDefault(attribute, &node, style, current, context);
    };
    const auto number = [&](const std::string& attribute, float current) {
        return GetFloatAttribute(attribute, &node, style, current, context.doubleConstants, noLimit);
    };
    if (m_mode == FeedbackMode)
        m_filters.resize(std::max<size_t>(m_feedbackIds.size(), 1));
    const juce::Colour bisque(0xFFFFE4C4u);
    const float thickness = number("filter-curve-thickness", 4.0f);
    for (size_t i = 0; i < m_filters.size(); ++i)
    {
        Filter& filter = m_filters[i];
        // A single filter uses the plain attribute "filter-color"; several use numbered ones, so
        // filter 0 of three reads "filter-color-1".
        if (m_filters.size() == 1)
        {
            filter.colour = colour("filter-color", bisque);
            filter.thickness = thickness;
            continue;
        }
        const std::string suffix = "-" + std::to_string(i + 1);
        filter.colour = colour("filter-color" + suffix, bisque);
        // The shared thickness is the fallback; the numbered attribute replaces it only if it
        // starts with a number.
        filter.thickness = thickness;
        // Read from the node itself, as a plain decimal number.
        if (const XmlAttribute* own = FindAttribute(node, "filter-curve-thickness" + suffix))
        {
            const std::string text(Tarvel::JuceTarvelLib::ValueOf(*own));
            char* end = nullptr;
            const float value = std::strtof(text.c_str(), &end);
            if (end != text.c_str())
                filter.thickness = value;
        }
    }
    rightClickControl =
        GetBoolAttributeOrDefault("enable-right-click-control", &node, style, false, context.doubleConstants);
    filterMinDb = number("filter-min-db", -30.0f);
    filterMaxDb = number("filter-max-db", 20.0f);
    legendColour = colour("filter-legend-color", bisque);
    fillBetweenColour = colour("fill-between-filters-color", bisque);
    controlPointsColour = colour("filter-control-points-color", juce::Colour(0xFFFFFFFFu));
    selectedFillColour = colour("filter-control-selected-point-fill-color", juce::Colour(0xFF555555u));
    selectedBorderColour = colour("filter-control-selected-point-border-color", juce::Colour(0xFF555555u));
    const float fadeMs = number("fill-between-filters-fadein", 0.0f);
    // The fade time is turned into a number of steps and truncated: 100 ms with a 40 ms period
    // gives 2. The lower bound of 1 keeps a zero fade time from giving zero steps, and the inner
    // bound avoids dividing by zero.
    m_fadeSteps = static_cast<int32_t>(std::max(fadeMs / static_cast<float>(std::max(1, pullPeriodMs)), 1.0f));
    for (Filter& filter : m_filters)
    {
        filter.fade.steps = m_fadeSteps;
        filter.fade.easing = 1;
        // Filters begin at their full colour, without an opening fade.
        filter.fade.Set(filter.colour);
    }
    m_fillFade.steps = m_fadeSteps;
    m_fillFade.easing = 1;
    // Looked up on the node itself, not in its style. Text that isn't two numbers is ignored and
    // leaves no pair.
    if (const XmlAttribute* pair = FindAttribute(node, "fill-between-filters"))
    {
        std::pair<int, int> parsed;
        if (ParsePair(context.ExpandConstants(std::string(Tarvel::JuceTarvelLib::ValueOf(*pair))), parsed))
            m_fillPairs.push_back(parsed);
    }
    if (const XmlAttribute* pointStyle = GetAttribute("point-style", &node, style))
        simpleCircleStyle = Tarvel::JuceTarvelLib::ValueOf(*pointStyle) == "simple-circle";
    resetFrequency = GetBoolAttributeOrDefault("reset-frequency", &node, style, true, context.doubleConstants);
}

// Gain in dB at frequency f of one second-order section, from its squared magnitude. k is the
// squared frequency ratio, l is 1/Q squared, and a to the fourth power is the section's full power
// gain. A peak at f = f0 has k = 1, so h2 = a^4 and the result is gainDb. A low shelf gives gainDb
// at k = 0 and tends to 0 dB for large k; the high shelf mirrors it. f0 and q must not be zero.
double EQSpectrum::SectionDb(int32_t type, double f, double f0, double q, double gainDb)
{
    const double k = (f / f0) * (f / f0);
    const double l = 1.0 / (q * q);
    const double a = std::pow(10.0, gainDb / 40.0);
    double h2 = 1.0;
    switch (type)
    {
    case PeakSection:
        h2 = ((1 - k) * (1 - k) + a * a * l * k) / ((1 - k) * (1 - k) + l * k / (a * a));
        break;
    case LowShelfSection:
        h2 = a * a * ((a - k) * (a - k) + a * l * k) / ((1 - a * k) * (1 - a * k) + a * l * k);
        break;
    case HighShelfSection:
        h2 = a * a * ((1 - a * k) * (1 - a * k) + a * l * k) / ((a - k) * (a - k) + a * l * k);
        break;
    default:
        break;
    }
    return 10.0 * std::log10(h2);
}

// Gives 0 for a role outside the list or without a parameter, so callers can read roles that were
// never bound.
float EQSpectrum::NormalisedOf(size_t role)
{
    const int32_t id = role < m_roleIds.size() ? m_roleIds[role] : -1;
    return id == -1 ? 0.0f : GetParameterController(id).GetNormalizedValue();
}

// The value in the parameter's own unit, through its mapping. There is no check for -1 here: the
// id must be a bound one, which ValueOfRole tests first.
float EQSpectrum::ValueOf(int32_t id)
{
    IParameterController& controller = GetParameterController(id);
    return controller.GetMapping().FromNormalized(controller.GetNormalizedValue());
}

float EQSpectrum::ValueOfRole(size_t role)
{
    const int32_t id = role < m_roleIds.size() ? m_roleIds[role] : -1;
    return id == -1 ? 0.0f : ValueOf(id);
}

// The inverse of ValueOf: takes a value in the parameter's unit and stores it normalised. An
// absent id is ignored, which lets the drag code call it without a test of its own.
void EQSpectrum::WriteValue(int32_t id, float value, bool notify)
{
    if (id == -1)
        return;
    SetParamValue(id, GetParameterController(id).GetMapping().ToNormalized(value), notify);
}

// Adds the dB gains of five sections, which equals multiplying their magnitudes as in a cascade.
// The role readers aren't const, hence the const_cast; nothing is written through it.
double EQSpectrum::EqResponseAt(double f) const
{
    auto* self = const_cast<EQSpectrum*>(this);
    const double c = self->NormalisedOf(LowShelfCurve);
    const double d = self->NormalisedOf(HighShelfCurve);
    const double q = self->NormalisedOf(BellQ);
    const double lowF = self->ValueOfRole(LowShelfFrequency);
    const double lowG = self->ValueOfRole(LowShelfGain);
    const double bellF = self->ValueOfRole(BellFrequency);
    const double bellG = self->ValueOfRole(BellGain);
    const double highF = self->ValueOfRole(HighShelfFrequency);
    const double highG = self->ValueOfRole(HighShelfGain);
    // Exponential mapping of the normalised Q: 0 gives 0.1, 0.5 gives about 1.0 and 1 gives 12. It
    // never reaches zero for inputs from 0 to 1, which SectionDb needs.
    const double bellQ = 0.1 + 11.9 * std::expm1(5.0 * q) / std::expm1(5.0);
    // Each shelf is paired with a peak of opposite gain at the same frequency. The curve parameter
    // raises the shelf's Q from 0.4 to 0.707 and deepens that peak: with 10 dB of shelf gain and a
    // curve of 1 the peak is -9 dB, with a curve of 0 it vanishes.
    return SectionDb(LowShelfSection, f, lowF, 0.307 * c + 0.4, lowG) +
           SectionDb(PeakSection, f, lowF, 0.70710677, -0.9 * c * lowG) +
           SectionDb(PeakSection, f, bellF, bellQ, bellG) +
           SectionDb(HighShelfSection, f, highF, 0.307 * d + 0.4, highG) +
           SectionDb(PeakSection, f, highF, 0.70710677, -0.9 * d * highG);
}

// Adds the low-pass and high-pass responses in dB, leaving out a filter that is parked at the open
// end of its range. Role ids are indexed directly here, so this must run only in force-filter
// mode, with its four roles present.
double EQSpectrum::FilterResponseAt(double f) const
{
    auto* self = const_cast<EQSpectrum*>(this);
    double total = 0.0;
    // Turns resonance into the damping factor 1/Q, from about 2 at resonance 0 down to about 0.036
    // at 1. At the cut-off m is 1 and the gain is -20 * log10 of this factor: about -6 dB at the
    // low end and +28.8 dB at the high end.
    const auto k = [self](size_t resonanceRole) {
        const double x = std::clamp(static_cast<double>(self->NormalisedOf(resonanceRole)), 0.0, 1.0);
        const double r = std::expm1(-2.26 * x) / std::expm1(-2.26);
        return (1.0 - r) * 1.9636412 + 0.036358833;
    };
    // A low pass at the top of its range, or a high pass at the bottom, counts as off. An unbound
    // role does too, which also keeps its cut-off of 0 out of the divisions below. min and max are
    // compared both ways, so a mapping with swapped ends works.
    const auto atEnd = [self](size_t role, bool top) {
        const int32_t id = self->m_roleIds[role];
        if (id == -1)
            return true;
        const auto& mapping = self->GetParameterController(id).GetMapping();
        const float value = self->ValueOf(id);
        return top ? value >= std::max(mapping.min, mapping.max) : value <= std::min(mapping.min, mapping.max);
    };
    if (!atEnd(LowPassFrequency, true))
    {
        const double fc = self->ValueOfRole(LowPassFrequency);
        const double m = (f / fc) * (f / fc);
        const double kk = k(LowPassResonance);
        total += 10.0 * std::log10(1.0 / ((1 - m) * (1 - m) + m * kk * kk));
    }
    if (!atEnd(HighPassFrequency, false))
    {
        const double fc = self->ValueOfRole(HighPassFrequency);
        const double m = (f / fc) * (f / fc);
        const double kk = k(HighPassResonance);
        total += 10.0 * std::log10(m * m / ((1 - m) * (1 - m) + m * kk * kk));
    }
    return total;
}

// Fills one dB value per pixel column, taking the frequency from the matching column edge. The
// length of the response was set by the last layout; a column beyond the edges is evaluated at 0
// Hz instead of reading past the vector.
void EQSpectrum::ComputeEqResponse()
{
    Filter& filter = m_filters.front();
    const std::vector<float>& edges = GetColumnEdges();
    for (size_t i = 0; i < filter.response.size(); ++i)
        filter.response[i] = static_cast<float>(EqResponseAt(i < edges.size() ? edges[i] : 0.0));
}

void EQSpectrum::ComputeFilterResponse()
{
    Filter& filter = m_filters.front();
    const std::vector<float>& edges = GetColumnEdges();
    for (size_t i = 0; i < filter.response.size(); ++i)
        filter.response[i] = static_cast<float>(FilterResponseAt(i < edges.size() ? edges[i] : 0.0));
}

// Sorts a changed parameter by what it drives: the selected handle, a feedback curve, a role of
// the response, or else something the base class handles. Returning early keeps the base from
// seeing ids that were dealt with here.
void EQSpectrum::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (id == -1)
        return;
    if (id == m_editedBandId)
    {
        m_selectedHandle = GetParameterController(id).GetValueIndex();
        repaint();
        TriggerGLRepaint();
        return;
    }
    if (m_mode == FeedbackMode)
    {
        const auto feedback = std::find(m_feedbackIds.begin(), m_feedbackIds.end(), id);
        if (feedback != m_feedbackIds.end())
        {
            // The place in the feedback list is also the filter index, because both were sized
            // from the same list.
            Filter& filter = m_filters[static_cast<size_t>(feedback - m_feedbackIds.begin())];
            const std::span<const uint8_t> block = GetParameterData(GetParameterController(id));
            // The block is read as raw floats and a partial value at the end is dropped: 10 bytes
            // give 2 floats. The empty case is tested so that memcpy never gets a pointer from an
            // empty buffer.
            filter.response.resize(block.size() / sizeof(float));
            if (!filter.response.empty())
                std::memcpy(filter.response.data(), block.data(), filter.response.size() * sizeof(float));
            double sum = 0.0;
            for (const float v : filter.response)
                sum += v;
            // A curve whose mean is 60 or more counts as having no data: four values of 60 sum to
            // 240 = 60 * 4. An empty block compares 0 >= 0 and so has none either.
            filter.hasData = !(sum >= 60.0 * static_cast<double>(filter.response.size()));
            // Data for a hidden filter is still stored, so it is there when the filter is shown;
            // only the redraw is saved.
            if (filter.display)
                TriggerGLRepaint();
            return;
        }
    }
    else if (std::find(m_roleIds.begin(), m_roleIds.end(), id) != m_roleIds.end())
    {
        // Just a flag: several changes between two timer ticks cost one recomputation, and the
        // redraw is triggered there.
        m_recompute = true;
        return;
    }
    Spectrum::UpdateViewFromModel(id);
}

// Adapts the per-column buffers to the new width. In feedback mode the width is also written to
// its parameter, since a curve is drawn only when its block holds exactly one float per column; in
// the other modes a recomputation is requested.
void EQSpectrum::UpdateChildrenLayout()
{
    Spectrum::UpdateChildrenLayout();
    const int width = getWidth();
    if (m_mode == FeedbackMode && m_widthId != -1)
    {
        IParameterController& controller = GetParameterController(m_widthId);
        SetParamValue(m_widthId, controller.GetMapping().ToNormalized(static_cast<float>(width)), false);
    }
    else
        m_recompute = true;
    for (Filter& filter : m_filters)
    {
        // Zeroes stand in until the next timer tick computes the response. A feedback curve keeps
        // its last block, which drawing skips while its size doesn't match.
        if (m_mode != FeedbackMode)
            filter.response.assign(static_cast<size_t>(std::max(0, width)), 0.0f);
        filter.curve.assign(static_cast<size_t>(std::max(0, width)), {});
        // Reserved ahead, so that filling the stroke up to this size during rendering needs no
        // allocation.
        filter.stroke.reserve(8 * static_cast<size_t>(std::max(0, width)) + 16);
        filter.fade.Set(filter.colour);
    }
    // Without pairs the fill starts out transparent, so the first pair switched on fades in; a
    // pair given in the node is visible at once.
    m_fillFade.Set(fillBetweenColour.withMultipliedAlpha(m_fillPairs.empty() ? 0.0f : 1.0f));
}

// Does the deferred recomputation after the base's own timer work. While the component isn't
// showing the flag stays set, so the work is put off, not lost. The plateau mode has no response
// to compute and needs only the redraw, as its line is built from the parameters at render time.
void EQSpectrum::timerCallback()
{
    Spectrum::timerCallback();
    if (m_recompute && isShowing())
    {
        if (m_mode == ForceEqMode)
            ComputeEqResponse();
        else if (m_mode == ForceFilterMode)
            ComputeFilterResponse();
        m_recompute = false;
        TriggerGLRepaint();
    }
}

// Feedback mode has no handles, so hit testing and handle drawing do nothing there.
int EQSpectrum::GetHandleCount() const
{
    switch (m_mode)
    {
    case ForceEqMode:
        return 3;
    case ForceFilterMode:
    case SimpleHpLpMode:
        return 2;
    default:
        return 0;
    }
}

// Handle centre in pixels with y counted upwards from the bottom, unlike mouse coordinates.
// Callers that deal with the mouse must flip it.
juce::Point<float> EQSpectrum::GetHandlePosition(int handle) const
{
    auto* self = const_cast<EQSpectrum*>(this);
    const float height = static_cast<float>(getHeight());
    switch (m_mode)
    {
    case ForceEqMode:
    {
        const size_t base = static_cast<size_t>(handle) * 3;
        // The normalised gain spans the full height, so 0.5 sits in the middle.
        return {FrequencyToX(self->ValueOfRole(base)), self->NormalisedOf(base + 1) * height};
    }
    case ForceFilterMode:
    {
        const size_t base = static_cast<size_t>(handle) * 2;
        // Resonance uses the upper half only: at a height of 200, resonance 0 gives 100, 0.5 gives
        // 150 and 1 gives 200. mouseDrag holds the inverse, and the two must change together.
        return {FrequencyToX(self->ValueOfRole(base)), (self->NormalisedOf(base + 1) + 1.0f) * 0.5f * height};
    }
    case SimpleHpLpMode:
        // Shifted right by the padding, which mouseDrag takes off again. The height is fixed,
        // since these handles move only sideways.
        return {FrequencyToX(self->ValueOfRole(static_cast<size_t>(handle))) +
                    static_cast<float>(getWidth()) * paddingRatio,
                0.8f * height};
    default:
        return {};
    }
}

// Returns the first handle whose circle contains the point, or -1. The point is in mouse
// coordinates.
int EQSpectrum::HitTest(juce::Point<float> mouse) const
{
    const float height = static_cast<float>(getHeight());
    const float radius = kHitRadius * GetRenderScale();
    const auto hit = [&](int handle) {
        const juce::Point<float> p = GetHandlePosition(handle);
        const float dx = mouse.x - p.x;
        // The handle's y counts from the bottom and the mouse's from the top, so p.y = 150 at a
        // height of 200 is compared as 50.
        const float dy = mouse.y - std::abs(p.y - height);
        return dx * dx + dy * dy < radius * radius;
    };
    // The order decides which handle wins when two overlap; in plateau mode the low pass is tried
    // before the high pass.
    static const int eqOrder[] = {0, 1, 2};
    static const int filterOrder[] = {0, 1};
    static const int plateauOrder[] = {1, 0};
    const int* order = m_mode == ForceEqMode ? eqOrder : m_mode == ForceFilterMode ? filterOrder : plateauOrder;
    for (int i = 0; i < GetHandleCount(); ++i)
        if (hit(order[i]))
            return order[i];
    return -1;
}

// Goes through the full hit test instead of measuring one distance, so of two overlapping handles
// just the one a click would take is shown as hovered.
bool EQSpectrum::IsHandleHovered(int handle) const
{
    return HitTest(m_hover.toFloat()) == handle;
}

void EQSpectrum::mouseMove(const juce::MouseEvent& event)
{
    m_hover = event.getPosition();
    TriggerGLRepaint();
}

// Picks the handle under the pointer, remembers how far off centre it was grabbed and opens the
// gesture that mouseUp closes. The selection outlives the drag, while m_draggedHandle is reset on
// release.
void EQSpectrum::mouseDown(const juce::MouseEvent& event)
{
    m_hover = event.getPosition();
    m_lastMouse = event.getPosition();
    const int hit = HitTest(event.position);
    m_draggedHandle = hit;
    m_rightDrag = event.mods.isRightButtonDown();
    if (hit >= 0)
    {
        m_selectedHandle = hit;
        const juce::Point<float> p = GetHandlePosition(hit);
        // Added to each later pointer position, this keeps the handle from jumping to the pointer.
        // The y part is in mouse direction: with height 200, p.y = 150 and event.y = 45 it is 5,
        // and 45 + 5 = 50 is the handle's distance from the top.
        m_dragOffset = {static_cast<int>(p.x) - event.x,
                        static_cast<int>(static_cast<float>(getHeight() - event.y) - p.y)};
        // One gesture over the handle's parameters.
        m_gestureIds.clear();
        // Must match the stride of the role tables: EQ handle 2 covers roles 6, 7 and 8. The ids
        // are kept in m_gestureIds so that mouseUp ends exactly the gestures begun here.
        const size_t perHandle = m_mode == ForceEqMode ? 3 : m_mode == ForceFilterMode ? 2 : 1;
        for (size_t r = 0; r < perHandle; ++r)
        {
            const size_t role = static_cast<size_t>(hit) * perHandle + r;
            if (role < m_roleIds.size() && m_roleIds[role] != -1)
                m_gestureIds.push_back(m_roleIds[role]);
        }
        for (const int32_t id : m_gestureIds)
            GetParameterController(id).BeginGesture();
    }
    else
        m_dragOffset = {};
    // Writes the selected handle as a normalised index: 0, 0.5 and 1 for three handles, 0 and 1
    // for two. A click that misses writes the earlier selection again.
    if (m_selectedHandle >= 0 && m_editedBandId != -1)
        SetParamValue(m_editedBandId, static_cast<float>(m_selectedHandle) / (m_mode == ForceEqMode ? 2.0f : 1.0f),
                      false);
    TriggerGLRepaint();
}

// Turns the pointer position into parameter values. The hover point is updated even when the
// component is disabled or no handle is held.
void EQSpectrum::mouseDrag(const juce::MouseEvent& event)
{
    m_hover = event.getPosition();
    if (!isEnabled() || m_draggedHandle < 0)
        return;
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    if (m_mode == ForceEqMode && m_rightDrag && rightClickControl)
    {
        // The band's curve or Q follows the vertical movement: up raises it.
        const size_t role = static_cast<size_t>(m_draggedHandle) * 3 + 2;
        // Movement since the previous event, so m_lastMouse must be refreshed each time. At a
        // height of 200, 20 pixels up add 0.1. Clamping the sum keeps the parameter between 0 and
        // 1.
        const float moved = static_cast<float>(m_lastMouse.y - event.y) / height;
        m_lastMouse = event.getPosition();
        if (role < m_roleIds.size() && m_roleIds[role] != -1)
            SetParamValue(m_roleIds[role], std::clamp(NormalisedOf(role) + moved, 0.0f, 1.0f), true);
        return;
    }
    m_lastMouse = event.getPosition();
    const float x = static_cast<float>(event.x + m_dragOffset.x);
    float column;
    if (m_mode == SimpleHpLpMode)
        column = std::clamp(x, paddingRatio * width, (1.0f - paddingRatio) * width - 1.0f) - paddingRatio * width;
    else
        column = std::clamp(x, 0.0f, width - 1.0f);
    const std::vector<float>& edges = GetColumnEdges();
    const size_t c = static_cast<size_t>(std::max(0.0f, column));
    // The column picks its frequency from the same edges the response is computed on, so handle
    // and curve share one frequency scale.
    const float frequency = c < edges.size() ? edges[c] : 0.0f;
    const float y = static_cast<float>(event.y + m_dragOffset.y);
    switch (m_mode)
    {
    case ForceEqMode:
    {
        const size_t base = static_cast<size_t>(m_draggedHandle) * 3;
        WriteValue(m_roleIds[base], frequency, true);
        // y is measured from the top here, so it is inverted to match a handle height of gain *
        // height.
        if (m_roleIds[base + 1] != -1)
            SetParamValue(m_roleIds[base + 1], std::clamp(1.0f - y / height, 0.0f, 1.0f), true);
        break;
    }
    case ForceFilterMode:
    {
        const size_t base = static_cast<size_t>(m_draggedHandle) * 2;
        WriteValue(m_roleIds[base], frequency, true);
        // Only the upper half carries resonance: at a height of 200, y = 50 gives 0.5, and y = 100
        // or lower on screen gives 0. The test below avoids a division by zero for a height under
        // 2.
        const float half = static_cast<float>(getHeight() / 2);
        if (m_roleIds[base + 1] != -1 && half > 0.0f)
            SetParamValue(m_roleIds[base + 1], std::clamp(1.0f - y / half, 0.0f, 1.0f), true);
        break;
    }
    case SimpleHpLpMode:
        // A dragged handle stops at the other one's frequency, so dragging can't move the high
        // pass above the low pass.
        if (m_draggedHandle == PlateauHighPass)
            WriteValue(m_roleIds[PlateauHighPass], std::min(frequency, ValueOfRole(PlateauLowPass)), true);
        else
            WriteValue(m_roleIds[PlateauLowPass], std::max(frequency, ValueOfRole(PlateauHighPass)), true);
        break;
    default:
        break;
    }
    TriggerGLRepaint();
}

// Ends the gestures from the stored list, not from a new hit test, because the pointer may have
// left the handle by now.
void EQSpectrum::mouseUp(const juce::MouseEvent& event)
{
    m_hover = event.getPosition();
    for (const int32_t id : m_gestureIds)
        GetParameterController(id).EndGesture();
    m_gestureIds.clear();
    m_draggedHandle = -1;
    m_rightDrag = false;
}

// Writes the default value with notification. Absent parameters and those that aren't resettable
// are left alone.
void EQSpectrum::ResetParam(int32_t id)
{
    if (id == -1 || !GetParameterController(id).IsResettable())
        return;
    SetParamValue(id, GetParameterController(id).GetDefaultNormalizedValue(), true);
}

// Resets the parameters of the handle under the pointer. In EQ mode the right button, when
// enabled, resets just the curve or Q; otherwise the gain is reset, and the frequency too if
// resetFrequency allows it.
void EQSpectrum::mouseDoubleClick(const juce::MouseEvent& event)
{
    const int hit = HitTest(event.position);
    if (hit < 0)
        return;
    switch (m_mode)
    {
    case ForceEqMode:
    {
        const size_t base = static_cast<size_t>(hit) * 3;
        if (event.mods.isRightButtonDown() && rightClickControl)
            ResetParam(m_roleIds[base + 2]);
        else
        {
            if (resetFrequency)
                ResetParam(m_roleIds[base]);
            ResetParam(m_roleIds[base + 1]);
        }
        break;
    }
    case ForceFilterMode:
    {
        const size_t base = static_cast<size_t>(hit) * 2;
        if (resetFrequency)
            ResetParam(m_roleIds[base]);
        ResetParam(m_roleIds[base + 1]);
        break;
    }
    case SimpleHpLpMode:
        // The frequency is the handle's sole parameter here, so resetFrequency isn't consulted.
        // The default is written without the limit used in dragging, so the two frequencies may
        // cross; the render pass draws that case.
        ResetParam(m_roleIds[static_cast<size_t>(hit)]);
        break;
    default:
        break;
    }
    TriggerGLRepaint();
}

// Shows or hides the filter with this 1-based number; numbers out of range are ignored.
void EQSpectrum::DisplayFilter(int number, int show)
{
    if (number < 1 || static_cast<size_t>(number) > m_filters.size())
        return;
    Filter& filter = m_filters[static_cast<size_t>(number - 1)];
    filter.display = show > 0;
    // Showing fades in from the transparent colour that hiding left behind. Hiding takes effect at
    // once, because Set leaves no running fade and the render pass then skips the filter.
    if (filter.display)
        filter.fade.Restart(filter.colour);
    else
        filter.fade.Set(filter.colour.withAlpha(static_cast<uint8_t>(0)));
    repaint();
    TriggerGLRepaint();
}

void EQSpectrum::FillBetweenFilters(const std::string& text, int on)
{
    std::pair<int, int> pair;
    if (!ParsePair(text, pair))
        return;
    // Pairs have no direction: "1,2" and "2,1" are the same fill, so switching on the second adds
    // nothing, and either one can remove it.
    const auto same = [&pair](const std::pair<int, int>& p) {
        return p == pair || (p.first == pair.second && p.second == pair.first);
    };
    const auto found = std::find_if(m_fillPairs.begin(), m_fillPairs.end(), same);
    if (on != 0)
    {
        if (found == m_fillPairs.end())
            m_fillPairs.push_back(pair);
        m_fillFade.Restart(fillBetweenColour);
    }
    else
    {
        if (found != m_fillPairs.end())
            m_fillPairs.erase(found);
        m_fillFade.Set(fillBetweenColour.withAlpha(static_cast<uint8_t>(0)));
    }
    repaint();
    TriggerGLRepaint();
}

// The colour is stored as well as faded to, since later layouts and newly added pairs start from
// the stored one.
void EQSpectrum::SetFillBetweenFiltersColour(const std::string& text)
{
    fillBetweenColour = ColourFromHexText(text);
    m_fillFade.Restart(fillBetweenColour);
    repaint();
    TriggerGLRepaint();
}

void EQSpectrum::SetFilterColour(const std::string& text, int number)
{
    if (number < 1 || static_cast<size_t>(number) > m_filters.size())
        return;
    Filter& filter = m_filters[static_cast<size_t>(number - 1)];
    filter.colour = ColourFromHexText(text);
    // Blends from the colour now shown to the new one instead of switching at once.
    filter.fade.Restart(filter.colour);
    repaint();
    TriggerGLRepaint();
}

// Draws in layers: the base spectrum, filter curves, fills between them, the plateau line, then
// the handles on top. The curves must come before the fills, which reuse the points computed for
// them.
void EQSpectrum::RenderOpenGLContent()
{
    Spectrum::RenderOpenGLContent();
    if (GetRenderContext() == nullptr || juce::OpenGLContext::getCurrentContext() == nullptr)
        return;
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    const float s = GetRenderScale();
    const size_t columns = static_cast<size_t>(std::max(0, getWidth()));

    const ScopedOrthoBlend projection(width, height);

    const float range = filterMaxDb - filterMinDb;
    // A response of another length belongs to another width and is skipped until a matching one
    // arrives. A filter that isn't displayed is still drawn while its fade is running.
    const auto drawable = [&](const Filter& filter) {
        return filter.response.size() == columns && filter.hasData && (filter.display || filter.fade.counter != -1);
    };
    for (Filter& filter : m_filters)
    {
        // Stepped before the skip below, so a fade also runs its course for a filter that isn't
        // being drawn.
        const juce::Colour colour = filter.fade.Step();
        if (!drawable(filter) || range == 0.0f)
            continue;
        filter.curve.resize(columns);
        for (size_t j = 0; j < columns; ++j)
            filter.curve[j] = {static_cast<float>(j), (filter.response[j] - filterMinDb) / range * height};
        filter.stroke.clear();
        StrokePolyline(filter.curve, s * filter.thickness, filter.stroke);
        SetGLColour(colour);
        DrawTriangleStrip(filter.stroke);
    }
    // Stepped once per frame and not once per pair, or several pairs would speed up the shared
    // fade.
    const juce::Colour fill = m_fillFade.Step();
    for (const auto& [a, b] : m_fillPairs)
    {
        // Pair numbers come straight from text, so they may be negative or name a filter that
        // doesn't exist.
        if (a < 0 || b < 0 || static_cast<size_t>(a) >= m_filters.size() || static_cast<size_t>(b) >= m_filters.size())
            continue;
        const Filter& first = m_filters[static_cast<size_t>(a)];
        const Filter& second = m_filters[static_cast<size_t>(b)];
        if (!first.hasData || !second.hasData || first.curve.size() != columns || second.curve.size() != columns)
            continue;
        if (!(first.display && second.display) && m_fillFade.counter == -1)
            continue;
        SetGLColour(fill);
        glBegin(GL_QUADS);
        // One quad per gap between neighbouring columns, its corners given in order around the
        // edge. Written as i + 1 < columns, the test also holds for zero columns, where columns -
        // 1 would wrap.
        for (size_t i = 0; i + 1 < columns; ++i)
        {
            glVertex2f(first.curve[i].x, first.curve[i].y);
            glVertex2f(first.curve[i + 1].x, first.curve[i + 1].y);
            glVertex2f(second.curve[i + 1].x, second.curve[i + 1].y);
            glVertex2f(second.curve[i].x, second.curve[i].y);
        }
        glEnd();
    }
    if (m_mode == SimpleHpLpMode)
    {
        const float g = width * paddingRatio;
        const juce::Point<float> h0 = GetHandlePosition(0);
        const juce::Point<float> h1 = GetHandlePosition(1);
        // The line rises from a foot at height 0, one padding width left of the high-pass handle,
        // and falls to another one padding width right of the low-pass handle. In between lie both
        // handles, a single shared point, or a crossing.
        GLPoints line{{h0.x - g, 0.0f}};
        const float highPass = ValueOfRole(PlateauHighPass);
        const float lowPass = ValueOfRole(PlateauLowPass);
        if (highPass > lowPass)
        {
            // The two slopes cross: a triangle.
            juce::Point<float> crossing = h0;
            const float slopeLeft = (h0.y) / std::max(g, 0.0001f);
            const float slopeRight = -(h1.y) / std::max(g, 0.0001f);
            // y = slope * (x - foot) for each slope.
            if (slopeLeft != slopeRight)
            {
                // Where the two slopes meet. With g = 40 and handles at (200, 160) and (160, 160),
                // the feet are at 160 and 200 and the slopes 4 and -4, so x = 1440 / 8 = 180 and
                // the peak is at y = 80, lower than the handles.
                const float x = (slopeLeft * (h0.x - g) - slopeRight * (h1.x + g)) / (slopeLeft - slopeRight);
                crossing = {x, slopeLeft * (x - (h0.x - g))};
            }
            line.push_back(crossing);
        }
        else if (highPass == lowPass)
            line.push_back(h0);
        else
        {
            line.push_back(h0);
            line.push_back(h1);
        }
        line.push_back({h1.x + g, 0.0f});
        std::vector<float> stroke;
        StrokePolyline(line, s * m_filters.front().thickness, stroke);
        SetGLColour(m_filters.front().colour);
        DrawTriangleStrip(stroke);
    }
    for (int i = 0; i < GetHandleCount(); ++i)
    {
        const juce::Point<float> p = GetHandlePosition(i);
        const bool hovered = IsHandleHovered(i);
        const bool selected = i == m_selectedHandle;
        if (simpleCircleStyle)
        {
            if (selected)
            {
                juce::Colour inner = selectedFillColour;
                // A selected handle away from the pointer gets half the brightness, so hovering
                // lights it up.
                if (!hovered)
                    inner = inner.withBrightness(std::min(1.0f, inner.getBrightness() * 0.5f));
                FillEllipse(p, 16.0f * s, 16.0f * s, inner);
                DrawEllipseRing(p, 16.0f * s, 16.0f * s, selectedBorderColour, 2.0f * s);
            }
            else
            {
                const float r = (hovered ? 16.0f : 9.0f) * s;
                FillEllipse(p, r, r, controlPointsColour);
            }
            continue;
        }
        // Hovered and selected handles look alike in this style: a larger ring with a filled
        // centre instead of two rings.
        if (hovered || selected)
        {
            DrawEllipseRing(p, 20.0f * s, 20.0f * s, controlPointsColour, 2.0f * s);
            FillEllipse(p, 8.0f * s, 8.0f * s, controlPointsColour);
        }
        else
        {
            DrawEllipseRing(p, 14.0f * s, 14.0f * s, controlPointsColour, 2.0f * s);
            DrawEllipseRing(p, 8.0f * s, 8.0f * s, controlPointsColour, 2.0f * s);
        }
    }
}

// Writes the dB legend at the right edge, over what the base has drawn. y counts downwards here,
// unlike in the GL pass. The interval is at least 1, since 0 would break the remainder and never
// end the loop.
void EQSpectrum::PaintDrawables(juce::Graphics& g)
{
    Spectrum::PaintDrawables(g);
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    const float h = GetFontHeight();
    const float range = filterMaxDb - filterMinDb;
    if (range == 0.0f)
        return;
    g.setColour(legendColour);
    g.setFont(GetCurrentDrawable().GetTextDrawable().GetFont());
    const int interval = std::max(1, dbLinesInterval);
    const int top = static_cast<int>(filterMaxDb);
    const int bottom = static_cast<int>(filterMinDb);
    // Starts at a multiple of the interval: limits of 20 and -30 with an interval of 10 label 10,
    // 0, -10 and -20, as the end levels are left out. For a negative top the first level may lie
    // above it; its y is then negative and the next test drops it.
    for (int level = top - top % interval; level > bottom; level -= interval)
    {
        if (level == top || level == bottom)
            continue;
        const float y = (filterMaxDb - static_cast<float>(level)) / range * height;
        // Levels too close to the top edge get no label, so the text box, centred on y, stays
        // inside the component.
        if (y <= 1.1f * h)
            continue;
        g.drawText(std::to_string(level) + "dB", juce::Rectangle<float>(width - 3.0f * h, y - 0.5f * h, 3.0f * h, h),
                   juce::Justification::centredRight, false);
    }
}

// Adds an entry for the selected plateau handle, with the value rounded to whole units and the
// normalised value as separate text. The range test comes first because the handle number is used
// directly as the role index, and -1 would read outside the list.
void EQSpectrum::AppendParameterInfo(std::vector<ParamTooltipInfo>& list)
{
    if (m_mode != SimpleHpLpMode || m_selectedHandle < 0 || m_selectedHandle > 1)
        return;
    const int32_t id = m_roleIds[static_cast<size_t>(m_selectedHandle)];
    if (id == -1)
        return;
    IParameterController& controller = GetParameterController(id);
    char text[64];
    // A long unit is cut to fit the buffer, and the text stays terminated.
    std::snprintf(text, sizeof(text), "%.0f %s", static_cast<double>(ValueOf(id)), controller.GetUnit().c_str());
    ParamTooltipInfo info;
    info.paramId = id;
    info.title = GetTooltipText(id);
    info.text = text;
    info.valueText = SixDecimalText(controller.GetNormalizedValue());
    info.name = controller.GetParameterName();
    list.push_back(std::move(info));
}

// The same choice of parameter as AppendParameterInfo, but with the ready-made value text and
// without the name or the normalised value.
void EQSpectrum::AppendTooltipInfo(std::vector<ParamTooltipInfo>& list)
{
    if (m_mode != SimpleHpLpMode || m_selectedHandle < 0 || m_selectedHandle > 1)
        return;
    const int32_t id = m_roleIds[static_cast<size_t>(m_selectedHandle)];
    if (id == -1)
        return;
    ParamTooltipInfo info;
    info.paramId = id;
    info.title = GetTooltipText(id);
    info.text = GetParamValueText(id);
    list.push_back(std::move(info));
}

} // namespace Tarvel::JuceTarvelLib
