/*
 * Writes a periodic waveform into a parameter, one value per timer tick. ReadSettings and Create
 * turn the XML into settings and parameter ids; the constructor checks them, works out the steps
 * per period and starts the timer. Each tick gets m_value from Generate or, at the end of a
 * period, from the start value of the wave, and writes it to the first parameter. An optional
 * second parameter sets the period and is read again at each tick, so m_steps and m_type can
 * change in the middle of a wave.
 */
#include "core/actions/animation/FunctionGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "CException.h"
#include "core/binding/IParameterController.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
constexpr float kTwoPi = 6.2831855f;

// Leading digits count and the rest is ignored: "20ms" gives 20 and "abc" gives 0. strtoll stops
// at the long long limits, and the clamp then brings the value into int range.
int FunctionGeneratorLeadingInteger(std::string_view text)
{
    return static_cast<int>(
        std::clamp<long long>(std::strtoll(std::string(text).c_str(), nullptr, 10), INT32_MIN, INT32_MAX));
}

float LeadingNumber(std::string_view text)
{
    return static_cast<float>(std::strtod(std::string(text).c_str(), nullptr));
}

std::string Required(const rapidxml::xml_node<>& node, std::string_view name)
{
    return GetRequiredAttribute(name, &node, {});
}

// A missing attribute is false, but any other spelling throws, including "TRUE" and an empty
// value.
bool ReadBool(const rapidxml::xml_node<>& node, std::string_view name)
{
    const rapidxml::xml_attribute<>* attribute = FindAttribute(node, name);
    if (attribute == nullptr)
        return false;
    const std::string_view text = ValueOf(*attribute);
    if (text == "1" || text == "true")
        return true;
    if (text == "0" || text == "false")
        return false;
    THROW_TARVEL_EXCEPTION("Invalid boolean value for " + std::string(name) + " : " + std::string(text));
}
} // namespace

// The position in kNames is the type itself, so "sine" gives 3. The order has to agree with the
// constants used in the switches below; a name inserted in the middle would shift those after it.
int FunctionGenerator::ParseFunctionType(std::string_view name)
{
    static constexpr std::array<std::string_view, 8> kNames{"square", "linear",    "exponential", "sine",
                                                            "cosine", "pure-sine", "pure-cosine", "random"};
    const auto found = std::find(kNames.begin(), kNames.end(), name);
    if (found == kNames.end())
        THROW_TARVEL_EXCEPTION("Invalid function type : " + std::string(name));
    return static_cast<int>(found - kNames.begin());
}

FunctionGeneratorSettings FunctionGenerator::ReadSettings(const rapidxml::xml_node<>& node)
{
    FunctionGeneratorSettings settings;
    settings.incrementTime = FunctionGeneratorLeadingInteger(Required(node, "increment-time"));
    // The test below gives at least two steps per period: for 1000 ms an increment of 499 passes
    // and 500 throws.
    settings.functionTime = FunctionGeneratorLeadingInteger(Required(node, "function-time"));
    // An increment of zero or less would make the period endless.
    if (settings.incrementTime <= 0 || settings.incrementTime >= settings.functionTime / 2)
        THROW_TARVEL_EXCEPTION("Invalid increment time for this action");
    settings.type = ParseFunctionType(Required(node, "function-type"));
    settings.reversed = ReadBool(node, "reverse");
    if (const rapidxml::xml_attribute<>* maxTime = FindAttribute(node, "max-time"))
        settings.maxTime = FunctionGeneratorLeadingInteger(ValueOf(*maxTime));
    // max-val is read only together with min-val, and is then required.
    if (const rapidxml::xml_attribute<>* minimum = FindAttribute(node, "min-val"))
    {
        const float low = LeadingNumber(ValueOf(*minimum));
        const float high = LeadingNumber(Required(node, "max-val"));
        // Written as a negation so that a NaN, which strtod accepts as text, is refused too.
        if (!(high >= low))
            THROW_TARVEL_EXCEPTION("Invalid range : min is higher than max");
        // Limited only after the check: -0.5 to 2 becomes 0 to 1.
        settings.minimum = std::max(low, 0.0f);
        settings.maximum = std::min(high, 1.0f);
    }
    return settings;
}

FunctionGenerator* FunctionGenerator::Create(const rapidxml::xml_node<>& node, const std::string& title,
                                             SShared& context)
{
    ParametersAttributes attributes = GetParametersAttributes(node, title, context, "param");
    std::vector<int32_t> ids = std::move(attributes.paramIds);
    // The single id counts only when the list is empty; -1 stands for no parameter.
    if (ids.empty() && attributes.paramId != -1)
        ids.push_back(attributes.paramId);
    const FunctionGeneratorSettings settings = ReadSettings(node);
    return new FunctionGenerator(title, settings, context.parameterControllerGenerator, ids);
}

FunctionGenerator::FunctionGenerator(const std::string& title, const FunctionGeneratorSettings& settings,
                                     IParameterControllerGenerator* generator, const std::vector<int32_t>& paramIds)
    : IViewControlled(generator, paramIds, nullptr)
    , ISmartComponentListener(title)
    , m_incrementTime(settings.incrementTime)
    , m_functionTime(settings.functionTime)
    , m_maxTime(settings.maxTime)
    , m_reversed(settings.reversed)
    , m_minimum(settings.minimum)
    , m_maximum(settings.maximum)
    , m_type(settings.type)
    , m_configuredType(settings.type)
    , m_paramIds(paramIds)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_paramIds.size() > 2)
        THROW_TARVEL_EXCEPTION("Too many parameters attached to this function, only 2 parameters can be used");
    // Without a parameter the first tick would have nowhere to write.
    if (m_paramIds.empty() || m_paramIds.front() == -1)
        THROW_TARVEL_EXCEPTION("No parameter attached to the function generator " + title);
    if (m_incrementTime <= 0)
        THROW_TARVEL_EXCEPTION("Invalid increment time for this action");
    // Must come before m_steps is computed, because it replaces the configured m_functionTime.
    if (m_paramIds.size() == 2)
        ReadPeriodParameter();
    m_value = m_reversed ? m_maximum : m_minimum;
    // Rounded down: 1000 ms in increments of 30 makes 33 steps.
    m_steps = static_cast<int>(std::floor(static_cast<double>(m_functionTime) / m_incrementTime));
    startTimer(m_incrementTime);
}

FunctionGenerator::~FunctionGenerator()
{
    stopTimer();
}

void FunctionGenerator::ReadPeriodParameter()
{
    // The second parameter's normalised value is the period as a fraction of the longest one.
    const float v = std::clamp(GetParameterController(m_paramIds[1]).GetNormalizedValue(), 0.0f, 1.0f);
    // A value of 0.25 with a longest period of 8000 gives 2000 ms. A value of 0 gives a period of
    // 0, which timerCallback handles by switching to the square wave.
    m_functionTime = static_cast<int>(v * static_cast<float>(m_maxTime));
}

void FunctionGenerator::timerCallback()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_paramIds.size() == 2)
    {
        ReadPeriodParameter();
        m_steps = static_cast<int>(std::floor(static_cast<double>(m_functionTime) / m_incrementTime));
        // Below two steps no curve can be drawn, and zero steps would be a divisor of zero in
        // Generate; the square wave does not use m_steps. m_configuredType brings the chosen wave
        // back once the period is long enough.
        m_type = m_steps >= 2 ? m_configuredType : kSquare;
    }
    // Tick m_steps is still generated, so a wave reaches its end value before it wraps. The wrap
    // stands in for tick 0 of the next period, which goes on with tick 1.
    if (m_tick > m_steps)
    {
        m_tick = 0;
        switch (m_type)
        {
        case kSquare:
            // Exact comparison works because the square wave assigns the bounds themselves. A
            // value left between them by another wave goes to the minimum first.
            m_value = m_value == m_minimum ? m_maximum : m_minimum;
            break;
        case kSine:
            // The midpoint is what the sine formula gives at tick 0, as the maximum is for the
            // cosine.
            m_value = m_minimum + (m_maximum - m_minimum) * 0.5f;
            break;
        case kCosine:
            m_value = m_maximum;
            break;
        default:
            m_value = m_reversed ? m_maximum : m_minimum;
            break;
        }
    }
    else
    {
        Generate();
    }
    ++m_tick;
    SetParamValue(m_paramIds.front(), m_value, true);
}

void FunctionGenerator::Generate()
{
    const auto n = static_cast<float>(m_tick);
    const auto steps = static_cast<float>(m_steps);
    const float lo = m_minimum;
    const float hi = m_maximum;
    switch (m_type)
    {
    case kSquare:
        m_value = m_value == lo ? hi : lo;
        break;
    case kLinear:
    {
        // From 0.2 to 0.8 in 4 steps, tick 1 gives f = 0.15, so 0.35 rising or 0.65 reversed.
        const float f = n / steps * (hi - lo);
        m_value = m_reversed ? hi - f : lo + f;
        break;
    }
    case kExponential:
    {
        // Falls from 1 at tick 0 to about 0.0067 at the last step, so a rising 0 to 1 curve ends
        // near 0.993 and not quite at the maximum.
        const float e = std::exp(-5.0f * n / steps);
        const float v = m_reversed ? e * (hi - lo) + lo : (1.0f - e) * (hi - lo) + lo;
        m_value = std::clamp(v, lo, hi);
        break;
    }
    case kSine:
        // Scales -1 to 1 onto the range: for 0.2 to 0.8 the peak is (0.6 + 1.0) * 0.5 = 0.8.
        m_value = (std::sin(n * kTwoPi / steps) * (hi - lo) + (hi + lo)) * 0.5f;
        break;
    case kCosine:
        m_value = (std::cos(n * kTwoPi / steps) * (hi - lo) + (hi + lo)) * 0.5f;
        break;
    case kPureSine:
        // No offset is added, unlike the plain sine, so the value swings around zero: a range of 0
        // to 1 gives -1 to 1.
        m_value = std::sin(n * kTwoPi / steps) * (hi - lo);
        break;
    case kPureCosine:
        m_value = std::cos(n * kTwoPi / steps) * (hi - lo);
        break;
    case kRandom:
        m_value = (hi - lo) * juce::Random::getSystemRandom().nextFloat() + lo;
        break;
    default:
        break;
    }
}

} // namespace Tarvel::JuceTarvelLib
