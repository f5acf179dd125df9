#pragma once

#include <string>

#include "PotardMappingValue.h"

namespace Tarvel::MappingTools
{

// Kind numbers of CreatePotardMapping.
enum PotardMappingType : unsigned
{
    MappingNone = 0, // linear
    MappingLinear = 1,
    MappingPolynomial = 2,
    MappingInvPolynomial = 3,
    MappingExponential = 4,
    MappingBipolarExp = 5,
    MappingBipolarPolynomial = 6,
    MappingBipolarVariableCenterInvPow = 7,
    MappingPotA = 8,
    MappingEnveloppeTime = 9,
    MappingMixerTime = 10,
    MappingVuMeter = 11,
    MappingHarmonic = 12,
    MappingReverse = 13,
    MappingPiecewiseLinear = 14,
    MappingInverse = 15,
    MappingSemiToneToFreq = 16,
};

// The mapping of a kind with its two shape values. Throws Tarvel::CException for a kind
// above 16 and for an Inverse range it does not accept.
PotardMappingValue CreatePotardMapping(unsigned kind, float first, float second);
PotardMappingValue CreatePotardMapping(unsigned kind, float first);

// The mapping a description names, such as "X(2)", "BipolarVariableCenterInvPow(3,0.25)"
// or "PotA". Names are case-sensitive. Throws Tarvel::CException for an unknown name or
// unreadable parameters.
PotardMappingValue CreatePotardMappingFromName(const std::string& name);

// Reads the "(first,second)" part of a name: 1 and 0.5 without parentheses, second 0.5 when
// only one value is given. Throws Tarvel::CException when a value cannot be read.
void ParseMappingParameters(const std::string& name, float& first, float& second);

// The name before its last "(", or the whole name.
std::string GetMappingBaseName(const std::string& name);

} // namespace Tarvel::MappingTools
