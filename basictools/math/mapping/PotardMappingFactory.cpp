/*
 * Builds mappings from a kind number or from a textual description. The text path splits off the
 * base name, answers four parameterless names at once, parses the parameters for the rest and
 * looks the name up in a table. Both paths end in the same switch, which returns the mapping by
 * value, and failures leave as exceptions.
 */
#include "PotardMappingFactory.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

#include "CException.h"

namespace Tarvel::MappingTools
{

namespace
{
// The stored curve of the "PotA" taper (float bits 0x408dbe60 and 0x3c45a9bb).
constexpr float kPotACurvature = 4.42948914f;
constexpr float kPotAScale = 0.0120643927f;

constexpr unsigned kLastKind = MappingSemiToneToFreq;

// A "C" locale of our own, so that reading "0.5" never depends on the user's locale.
locale_t ClassicLocale()
{
    // Created on first use, under the thread-safe initialisation of a local static, and never
    // freed. newlocale can return null, which the caller has to test.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Reads like std::stof: leading blanks skipped, the longest leading number taken, the rest
// ignored. Fails when there is no number or it does not fit a float; infinities and NaN are
// refused too, as no mapping has a use for them.
bool ReadLeadingFloat(const std::string& text, float& value)
{
    const locale_t locale = ClassicLocale();
    if (locale == static_cast<locale_t>(nullptr))
        return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtof_l sets errno on a range error but does not clear it on success, so a stale ERANGE
    // would reject a good number.
    errno = 0;
    const float read = strtof_l(begin, &end, locale);
    // An empty text or "abc" leaves end at begin, and "1e50" sets ERANGE. "inf" parses without an
    // error, so only isfinite stops it, while "2abc" passes as 2.
    if (end == begin || errno == ERANGE || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

[[noreturn]] void ThrowNotWellFormed(const std::string& name)
{
    THROW_TARVEL_EXCEPTION("Not well formed mapping tag " + name +
                           " - Expected: Type(Order,Center), where order is a float and type can be "
                           "X,InvX,Exp,BipolarExp,BipolarX");
}
} // namespace

PotardMappingValue CreatePotardMapping(unsigned kind, float first, float second)
{
    switch (kind)
    {
    case MappingNone:
    case MappingLinear:
        return LinearPotardMapping();
    case MappingPolynomial:
        return PolynomialPotardMapping(first);
    case MappingInvPolynomial:
        return InvPolynomialPotardMapping(first);
    case MappingExponential:
        return ExponentialPotardMapping(first);
    case MappingBipolarExp:
        return BipolarExpPotardMapping(first);
    case MappingBipolarPolynomial:
        return BipolarPolynomialPotardMapping(first);
    case MappingBipolarVariableCenterInvPow:
        return BipolarVariableCenterInvPowPotardMapping(first, second);
    case MappingPotA:
        // The two-value constructor takes the stored scale as it is; the one-value constructor
        // would compute its own from the curvature.
        return ExponentialPotardMapping(kPotACurvature, kPotAScale);
    case MappingEnveloppeTime:
        return EnveloppeTimeMapping();
    case MappingMixerTime:
        return MixerTimeMapping();
    case MappingVuMeter:
        return VuMeterMapping();
    case MappingHarmonic:
        return HarmonicMapping(first);
    case MappingReverse:
        return ReversePotardMapping();
    case MappingPiecewiseLinear:
        return PiecewiseLinearPotardMapping(first);
    case MappingInverse:
        return InversePotardMapping(first, second);
    case MappingSemiToneToFreq:
        return SemiToneToFreqMapping(first, second);
    default:
        // Stops the build when the last kind number changes, since this switch and the documented
        // limit must change with it.
        static_assert(kLastKind == 16);
        THROW_TARVEL_EXCEPTION("Potard Mapping not found.");
    }
}

PotardMappingValue CreatePotardMapping(unsigned kind, float first)
{
    // The same default that ParseMappingParameters uses for a missing second value.
    return CreatePotardMapping(kind, first, 0.5f);
}

std::string GetMappingBaseName(const std::string& name)
{
    // The last parenthesis counts, so "A(1)(2)" has the base name "A(1)".
    const std::size_t open = name.rfind('(');
    return open == std::string::npos ? name : name.substr(0, open);
}

void ParseMappingParameters(const std::string& name, float& first, float& second)
{
    const std::size_t open = name.rfind('(');
    if (open == std::string::npos)
    {
        first = 1.f;
        second = 0.5f;
        return;
    }
    // Everything after "(" but the name's last character, normally ")" (not checked).
    std::string parameters;
    // For "X(2)", open is 1 and the size 4, so one character is taken from index 2: "2". For a
    // name ending in "(" the unsigned length would wrap around; the text stays empty instead, and
    // the reader refuses it.
    if (open + 1 < name.size())
        parameters = name.substr(open + 1, name.size() - open - 2);

    float readFirst = 0.f;
    float readSecond = 0.5f;
    // The last comma splits the text: "1,2,3" reads 1 from "1,2" and 3 as the second value.
    const std::size_t comma = parameters.rfind(',');
    bool ok;
    if (comma == std::string::npos)
        ok = ReadLeadingFloat(parameters, readFirst);
    else
        ok = ReadLeadingFloat(parameters.substr(0, comma), readFirst) &&
             ReadLeadingFloat(parameters.substr(comma + 1), readSecond);
    if (!ok)
        ThrowNotWellFormed(name);
    // Written only after the reading succeeded, so the caller's variables keep their values when
    // this throws.
    first = readFirst;
    second = readSecond;
}

PotardMappingValue CreatePotardMappingFromName(const std::string& name)
{
    const std::string base = GetMappingBaseName(name);

    // Kinds without parameters: whatever their parentheses hold is not read.
    if (base == "PotA")
        return CreatePotardMapping(MappingPotA, 0.f, 0.f);
    if (base == "EnveloppeTime")
        return CreatePotardMapping(MappingEnveloppeTime, 0.f, 0.f);
    if (base == "MixerTime")
        return CreatePotardMapping(MappingMixerTime, 0.f, 0.f);
    if (base == "VuMeter")
        return CreatePotardMapping(MappingVuMeter, 0.f, 0.f);

    float first = 0.f;
    float second = 0.f;
    // Runs before the name is looked up, so an unknown name with unreadable parameters is reported
    // as not well formed rather than not found. It also applies to names that ignore their values:
    // "linear" passes, but "linear()" throws.
    ParseMappingParameters(name, first, second);

    static const struct
    {
        const char* name;
        PotardMappingType kind;
    } kNamedKinds[] = {
        {"linear", MappingLinear},
        {"reverse", MappingReverse},
        {"X", MappingPolynomial},
        {"InvX", MappingInvPolynomial},
        {"Exp", MappingExponential},
        {"BipolarExp", MappingBipolarExp},
        {"BipolarX", MappingBipolarPolynomial},
        {"BipolarVariableCenterInvPow", MappingBipolarVariableCenterInvPow},
        {"Harmonic", MappingHarmonic},
        {"PiecewiseLinear", MappingPiecewiseLinear},
        {"Inverse", MappingInverse},
        {"StToFreq", MappingSemiToneToFreq},
    };
    // Matches the whole base name, so the order of the entries does not matter; an added entry
    // needs a kind that the switch in CreatePotardMapping handles.
    for (const auto& named : kNamedKinds)
    {
        if (base == named.name)
            return CreatePotardMapping(named.kind, first, second);
    }
    THROW_TARVEL_EXCEPTION("Potard Mapping not found " + name);
}

} // namespace Tarvel::MappingTools
