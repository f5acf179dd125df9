/*
 * Keeps any one of the listed mappings by value, with no heap allocation by the variant itself,
 * and still lets callers use it through the IPotardMapping interface. A new kind must join the
 * list and derive from that interface, or AsPotardMapping no longer compiles.
 */
#pragma once

#include <variant>

#include "BipolarExpPotardMapping.h"
#include "BipolarPolynomialPotardMapping.h"
#include "BipolarVariableCenterInvPowPotardMapping.h"
#include "EnveloppeTimeMapping.h"
#include "ExponentialPotardMapping.h"
#include "HarmonicMapping.h"
#include "IPotardMapping.h"
#include "InvPolynomialPotardMapping.h"
#include "InversePotardMapping.h"
#include "LinearPotardMapping.h"
#include "MixerTimeMapping.h"
#include "PiecewiseLinearPotardMapping.h"
#include "PolynomialPotardMapping.h"
#include "ReversePotardMapping.h"
#include "SemiToneToFreqMapping.h"
#include "VuMeterMapping.h"

namespace Tarvel::MappingTools
{

// One mapping of the closed set of kinds, held by value.
using PotardMappingValue =
    std::variant<LinearPotardMapping, ReversePotardMapping, ExponentialPotardMapping, BipolarExpPotardMapping,
                 PolynomialPotardMapping, InvPolynomialPotardMapping, BipolarPolynomialPotardMapping,
                 BipolarVariableCenterInvPowPotardMapping, EnveloppeTimeMapping, MixerTimeMapping, VuMeterMapping,
                 HarmonicMapping, PiecewiseLinearPotardMapping, InversePotardMapping, SemiToneToFreqMapping>;

// The reference points into value, so it ends when value is destroyed or takes another
// alternative.
inline const IPotardMapping& AsPotardMapping(const PotardMappingValue& value)
{
    // The return type is spelled out because std::visit needs one type for all alternatives;
    // deduction would return a copy of each kind.
    return std::visit([](const auto& mapping) -> const IPotardMapping& { return mapping; }, value);
}

} // namespace Tarvel::MappingTools
