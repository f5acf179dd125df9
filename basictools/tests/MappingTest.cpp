/*
 * Checks the curves that turn a control position in [0, 1] into a value (Map) and back (Unmap),
 * along with the block version MapBlock. Tables of cases hold or build a mapping as a
 * PotardMappingValue, reach it as an IPotardMapping through AsPotardMapping, and compare it with
 * reference numbers or with its own inverse. Further tests cover shape values, rejected ranges,
 * extreme shapes and NaN. The tests share no mutable state. MapBlock is judged against Map, so an
 * error in a curve itself has to be caught by the reference tables.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "CException.h"
#include "BasicToolsTestSupport.h"
#include "math/mapping/PotardMappingFactory.h"

using namespace Tarvel::MappingTools;

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// One row of a reference table. It serves both directions: in the Map test x is a position and
// expected the curve's value, in the Unmap test the roles are swapped. The mapping is built by a
// callable, so construction happens inside the loop, just before the check.
struct MapCase
{
    const char* label;
    std::function<PotardMappingValue()> make;
    float x;
    float expected;
    float tolerance; // 0: exact
};

// Zero tolerance asks for equality, used where the result should come out without rounding error,
// such as end points and table entries. A NaN result fails in both branches, because neither an
// equality nor a distance test holds for NaN.
void ExpectNear(float actual, float expected, float tolerance, const std::string& label)
{
    if (tolerance == 0.f)
        EXPECT_EQ(actual, expected) << label;
    else
        EXPECT_NEAR(actual, expected, tolerance) << label;
}

using TestSupport::MessageOf;
} // namespace

// Reference values computed independently (double precision) from the curves' definitions.
TEST(MappingTest, MapMatchesReferenceValues)
{
    // Some rows worked by hand. InvX(3) at 0.4 is 1 - 0.6^3 = 0.784. BipolarX(3) at 0.3 lies -0.4
    // from the centre on a scale of -1 to 1, cubed -0.064, so 0.5 - 0.032 = 0.468. With power 3
    // and centre 0.25, position 0.1 gives 0.25 * (0.1 / 0.25)^3 = 0.016, and above the centre the
    // curve is mirrored towards 1: at 0.6 it is 1 - 0.75 * (0.4 / 0.75)^3 = 0.886222.
    const std::vector<MapCase> cases = {
        {"linear", [] { return LinearPotardMapping(); }, 0.3f, 0.3f, 0.f},
        {"reverse", [] { return ReversePotardMapping(); }, 0.25f, 0.75f, 0.f},
        {"exp 2", [] { return ExponentialPotardMapping(2.f); }, 0.3f, 0.128676097f, 1e-6f},
        {"exp -3", [] { return ExponentialPotardMapping(-3.f); }, 0.6f, 0.878435858f, 1e-6f},
        {"exp 5 at 0", [] { return ExponentialPotardMapping(5.f); }, 0.f, 0.f, 0.f},
        {"exp 5 at 1", [] { return ExponentialPotardMapping(5.f); }, 1.f, 1.f, 1e-6f},
        {"PotA 0.5", [] { return CreatePotardMapping(MappingPotA, 0.f); }, 0.5f, 0.0984342162f, 1e-6f},
        {"PotA 0.25", [] { return CreatePotardMapping(MappingPotA, 0.f); }, 0.25f, 0.0244472303f, 1e-6f},
        {"bipolar exp 0.75", [] { return BipolarExpPotardMapping(3.f); }, 0.75f, 0.591212762f, 1e-6f},
        {"bipolar exp 0.25", [] { return BipolarExpPotardMapping(3.f); }, 0.25f, 0.408787238f, 1e-6f},
        {"bipolar exp 0.1", [] { return BipolarExpPotardMapping(3.f); }, 0.1f, 0.237414346f, 1e-6f},
        {"bipolar exp centre", [] { return BipolarExpPotardMapping(3.f); }, 0.5f, 0.5f, 0.f},
        {"X(2)", [] { return PolynomialPotardMapping(2.f); }, 0.3f, 0.09f, 1e-7f},
        {"X(0.5)", [] { return PolynomialPotardMapping(0.5f); }, 0.3f, 0.547722558f, 1e-7f},
        {"InvX(3)", [] { return InvPolynomialPotardMapping(3.f); }, 0.4f, 0.784f, 1e-6f},
        {"BipolarX(3)", [] { return BipolarPolynomialPotardMapping(3.f); }, 0.3f, 0.468f, 1e-6f},
        {"BipolarX(2)", [] { return BipolarPolynomialPotardMapping(2.f); }, 0.8f, 0.68f, 1e-6f},
        {"centre 0.5 below", [] { return BipolarVariableCenterInvPowPotardMapping(2.f, 0.5f); }, 0.25f, 0.125f, 0.f},
        {"centre 0.5 above", [] { return BipolarVariableCenterInvPowPotardMapping(2.f, 0.5f); }, 0.75f, 0.875f, 0.f},
        {"centre 0.5 at c", [] { return BipolarVariableCenterInvPowPotardMapping(2.f, 0.5f); }, 0.5f, 0.5f, 0.f},
        {"centre 0.25 below", [] { return BipolarVariableCenterInvPowPotardMapping(3.f, 0.25f); }, 0.1f, 0.016f, 1e-7f},
        {"centre 0.25 above", [] { return BipolarVariableCenterInvPowPotardMapping(3.f, 0.25f); }, 0.6f, 0.886222222f,
         1e-6f},
        {"envelope entry 10", [] { return EnveloppeTimeMapping(); }, 0.5f, 0.0378354043f, 0.f},
        {"envelope between", [] { return EnveloppeTimeMapping(); }, 0.525f, 0.0436870139f, 1e-7f},
        {"envelope above", [] { return EnveloppeTimeMapping(); }, 1.2f, 1.f, 0.f},
        {"envelope below", [] { return EnveloppeTimeMapping(); }, -0.1f, 0.f, 0.f},
        {"mixer entry 3", [] { return MixerTimeMapping(); }, 1.f / 3.f, 0.00858729146f, 0.f},
        {"mixer between", [] { return MixerTimeMapping(); }, 0.5f, 0.0288217161f, 1e-7f},
        {"mixer top", [] { return MixerTimeMapping(); }, 1.f, 1.f, 0.f},
        {"harmonic 0", [] { return HarmonicMapping(4.f); }, 0.f, 0.25f, 0.f},
        {"harmonic 0.1", [] { return HarmonicMapping(4.f); }, 0.1f, 0.294117647f, 1e-6f},
        {"harmonic 0.25", [] { return HarmonicMapping(4.f); }, 0.25f, 0.4f, 1e-7f},
        {"harmonic 0.5", [] { return HarmonicMapping(4.f); }, 0.5f, 1.f, 0.f},
        {"harmonic 0.75", [] { return HarmonicMapping(4.f); }, 0.75f, 2.5f, 0.f},
        {"harmonic 1", [] { return HarmonicMapping(4.f); }, 1.f, 4.f, 0.f},
        {"piecewise 0.3", [] { return PiecewiseLinearPotardMapping(0.2f); }, 0.3f, 0.08f, 1e-7f},
        {"piecewise 0.5", [] { return PiecewiseLinearPotardMapping(0.2f); }, 0.5f, 0.133333333f, 1e-7f},
        {"piecewise 0.75", [] { return PiecewiseLinearPotardMapping(0.2f); }, 0.75f, 0.2f, 0.f},
        {"piecewise 0.875", [] { return PiecewiseLinearPotardMapping(0.2f); }, 0.875f, 0.6f, 1e-7f},
        {"inverse 0", [] { return InversePotardMapping(1.f, 10.f); }, 0.f, 1.f, 1e-7f},
        {"inverse 0.25", [] { return InversePotardMapping(1.f, 10.f); }, 0.25f, 0.230769231f, 1e-6f},
        {"inverse 0.5", [] { return InversePotardMapping(1.f, 10.f); }, 0.5f, 0.0909090909f, 1e-6f},
        {"inverse 1", [] { return InversePotardMapping(1.f, 10.f); }, 1.f, 0.f, 0.f},
        {"inverse negative", [] { return InversePotardMapping(-10.f, -1.f); }, 0.5f, 0.909090909f, 1e-6f},
        {"semitones 0", [] { return SemiToneToFreqMapping(440.f, 13.f); }, 0.f, 440.f, 0.f},
        {"semitones 0.25", [] { return SemiToneToFreqMapping(440.f, 13.f); }, 0.25f, 523.251131f, 1e-3f},
        {"semitones 1", [] { return SemiToneToFreqMapping(440.f, 13.f); }, 1.f, 880.f, 0.f},
        {"two octaves", [] { return SemiToneToFreqMapping(100.f, 25.f); }, 0.5f, 200.f, 1e-4f},
    };
    // The label goes along as the failure message, since rows share this one check and the line
    // number alone would not tell which failed.
    for (const MapCase& c : cases)
    {
        const PotardMappingValue value = c.make();
        ExpectNear(AsPotardMapping(value).Map(c.x), c.expected, c.tolerance, c.label);
    }
}

TEST(MappingTest, UnmapMatchesReferenceValues)
{
    // Here the third number is a curve value and the fourth the position it came from. The meter
    // takes decibels divided by -60: -6 dB is 0.1 and sits at 0.15, -60 dB is 1 and sits at 0.95,
    // and from -70 dB on the position stays at 1. The piecewise curve reaches its shape value 0.2
    // at three quarters of the travel, so 0.1 is found at 0.75 * 0.1 / 0.2 = 0.375 and 0.5 at 0.75
    // + 0.25 * 0.3 / 0.8 = 0.84375.
    const std::vector<MapCase> cases = {
        {"envelope entry 10", [] { return EnveloppeTimeMapping(); }, 0.0378354043f, 0.5f, 0.f},
        {"envelope above", [] { return EnveloppeTimeMapping(); }, 1.5f, 1.f, 0.f},
        {"envelope below", [] { return EnveloppeTimeMapping(); }, -1.f, 0.f, 0.f},
        {"mixer top", [] { return MixerTimeMapping(); }, 1.f, 1.f, 0.f},
        {"mixer entry 3", [] { return MixerTimeMapping(); }, 0.00858729146f, 1.f / 3.f, 1e-7f},
        {"vu 0 dB", [] { return VuMeterMapping(); }, 0.f, 0.f, 0.f},
        {"vu -6 dB", [] { return VuMeterMapping(); }, 0.1f, 0.15f, 1e-6f},
        {"vu -20 dB", [] { return VuMeterMapping(); }, 1.f / 3.f, 0.5f, 1e-6f},
        {"vu -30 dB", [] { return VuMeterMapping(); }, 0.5f, 0.7f, 1e-6f},
        {"vu -48 dB", [] { return VuMeterMapping(); }, 0.8f, 0.91f, 1e-6f},
        {"vu -60 dB", [] { return VuMeterMapping(); }, 1.f, 0.95f, 1e-6f},
        {"vu -70 dB", [] { return VuMeterMapping(); }, 7.f / 6.f, 1.f, 1e-6f},
        {"vu -90 dB", [] { return VuMeterMapping(); }, 1.5f, 1.f, 0.f},
        {"harmonic 1", [] { return HarmonicMapping(4.f); }, 1.f, 0.5f, 0.f},
        {"harmonic 0.25", [] { return HarmonicMapping(4.f); }, 0.25f, 0.f, 1e-7f},
        {"piecewise below a", [] { return PiecewiseLinearPotardMapping(0.2f); }, 0.1f, 0.375f, 1e-7f},
        {"piecewise above a", [] { return PiecewiseLinearPotardMapping(0.2f); }, 0.5f, 0.84375f, 1e-7f},
        {"piecewise clamps high", [] { return PiecewiseLinearPotardMapping(0.2f); }, 3.f, 1.f, 0.f},
        {"piecewise clamps low", [] { return PiecewiseLinearPotardMapping(0.2f); }, -3.f, 0.f, 0.f},
        {"semitones octave", [] { return SemiToneToFreqMapping(440.f, 13.f); }, 880.f, 1.f, 1e-6f},
    };
    for (const MapCase& c : cases)
    {
        const PotardMappingValue value = c.make();
        ExpectNear(AsPotardMapping(value).Unmap(c.x), c.expected, c.tolerance, c.label);
    }
}

// Every kind with an inverse returns its positions through Map then Unmap.
TEST(MappingTest, UnmapInvertsMap)
{
    // Curves given by a formula and curves given by a table are mixed on purpose of coverage: the
    // first undo themselves with logarithms, roots or reciprocals, the second by finding the
    // segment that holds the value. A new kind with an inverse belongs in this list.
    const std::vector<std::pair<const char*, PotardMappingValue>> mappings = {
        {"linear", LinearPotardMapping()},
        {"reverse", ReversePotardMapping()},
        {"exp 2", ExponentialPotardMapping(2.f)},
        {"exp -4", ExponentialPotardMapping(-4.f)},
        {"PotA", CreatePotardMapping(MappingPotA, 0.f)},
        {"bipolar exp", BipolarExpPotardMapping(3.f)},
        {"X(2)", PolynomialPotardMapping(2.f)},
        {"X(0.3)", PolynomialPotardMapping(0.3f)},
        {"InvX(3)", InvPolynomialPotardMapping(3.f)},
        {"BipolarX(3)", BipolarPolynomialPotardMapping(3.f)},
        {"centre 0.25", BipolarVariableCenterInvPowPotardMapping(3.f, 0.25f)},
        {"envelope", EnveloppeTimeMapping()},
        {"mixer", MixerTimeMapping()},
        {"vu meter", VuMeterMapping()},
        {"harmonic", HarmonicMapping(4.f)},
        {"piecewise", PiecewiseLinearPotardMapping(0.2f)},
        {"inverse", InversePotardMapping(1.f, 10.f)},
        {"semitones", SemiToneToFreqMapping(440.f, 13.f)},
    };
    for (const auto& [label, value] : mappings)
    {
        const IPotardMapping& mapping = AsPotardMapping(value);
        // The meter's inverse is only defined up to -60 dB (position 0.95).
        const bool meter = std::holds_alternative<VuMeterMapping>(value);
        // Both ends, the centre and 0.75 are included because several curves change formula there,
        // and a mismatch between two pieces shows up at the joint.
        for (float x : {0.f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.f})
        {
            // Of the positions above, this skips 1 alone. The meter's Map gives 1 there, which is
            // -60 dB, and Unmap would answer 0.95.
            if (meter && x > 0.95f)
                continue;
            // The tolerance leaves room for float rounding in both directions, which grows where a
            // curve is nearly flat and a small error in the value means a larger one in the
            // position.
            EXPECT_NEAR(mapping.Unmap(mapping.Map(x)), x, 2e-5f) << label << " at " << x;
        }
    }
}

TEST(MappingTest, ShapeValuesAndAbsoluteKinds)
{
    struct Case
    {
        const char* label;
        PotardMappingValue value;
        float first;
        float second;
        bool absolute;
    };
    // A shape value that a kind does not use reads as 0. In these rows the absolute kinds are the
    // ones whose Map returns the final quantity instead of a share of a range: the harmonic curve
    // runs from 1/4 through 1 to 4, and the semitone curve from 440 to 880, since 13 notes make 12
    // steps, one octave. The inverse curve also has two range values but still returns 0 to 1, so
    // it is not absolute.
    const std::vector<Case> cases = {
        {"linear", LinearPotardMapping(), 0.f, 0.f, false},
        {"exp", ExponentialPotardMapping(2.5f), 2.5f, 0.f, false},
        {"bipolar exp", BipolarExpPotardMapping(3.f), 3.f, 0.f, false},
        {"centre", BipolarVariableCenterInvPowPotardMapping(3.f, 0.25f), 3.f, 0.25f, false},
        {"vu meter", VuMeterMapping(), 0.f, 0.f, false},
        {"harmonic", HarmonicMapping(4.f), 4.f, 0.f, true},
        {"inverse", InversePotardMapping(1.f, 10.f), 1.f, 10.f, false},
        {"semitones", SemiToneToFreqMapping(440.f, 13.f), 440.f, 13.f, true},
    };
    for (const Case& c : cases)
    {
        const IPotardMapping& mapping = AsPotardMapping(c.value);
        EXPECT_EQ(mapping.FirstShapeValue(), c.first) << c.label;
        EXPECT_EQ(mapping.SecondShapeValue(), c.second) << c.label;
        EXPECT_EQ(mapping.IsAbsolute(), c.absolute) << c.label;
    }
}

TEST(MappingTest, InverseRejectsRangesThatTouchZeroOrDescend)
{
    // The curve works with reciprocals of the range ends, so an end at zero has none, and equal
    // ends would leave a zero divisor. For 1 to 10 at position 0.5 the range value is 5.5, and
    // (1/5.5 - 1/10) / (1 - 1/10) = 0.0909, as in the reference table. Both texts stop at the
    // opening bracket, so the rest of the message stays out of the comparison.
    const std::string crosses = "Inverse Mapping range should not cross 0 value(";
    const std::string order = "Max value must be bigger than min value(";
    const struct
    {
        float m, M;
        const std::string* message;
    } cases[] = {
        {-1.f, 1.f, &crosses}, {0.f, 5.f, &crosses}, {-5.f, 0.f, &crosses}, {kNaN, 5.f, &crosses},
        {5.f, 1.f, &order},    {2.f, 2.f, &order},   {-1.f, -10.f, &order},
    };
    // NaN has to be refused as well. Ordinary comparisons with it are false, so a range check that
    // only looks for bad values would let it through.
    for (const auto& c : cases)
    {
        const std::string message = MessageOf([&] { InversePotardMapping(c.m, c.M); });
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix.
        EXPECT_EQ(message.rfind(*c.message, 0), 0u) << c.m << ", " << c.M << ": " << message;
    }
    // Ranges wholly on one side of zero are accepted, negative ones included, provided they
    // ascend.
    EXPECT_NO_THROW(InversePotardMapping(-10.f, -1.f));
    EXPECT_NO_THROW(InversePotardMapping(0.1f, 10.f));
}

// Curvatures, centres and tops at their limits must still give numbers over the whole
// travel, both ways, so that no parameter can become NaN.
TEST(MappingTest, DegenerateShapesStayFinite)
{
    // Each shape strains a formula. Curvature 0 turns the exponential into 0/0, e^100 exceeds the
    // largest float, a centre at 0 or 1 leaves one side with no width, and a top of 0 or 1 makes
    // one of the two straight pieces flat, so that its slope cannot be inverted.
    const std::vector<std::pair<const char*, PotardMappingValue>> mappings = {
        {"exp 0", ExponentialPotardMapping(0.f)},
        {"exp 1e-9", ExponentialPotardMapping(1e-9f)},
        {"exp 100", ExponentialPotardMapping(100.f)},
        {"exp -100", ExponentialPotardMapping(-100.f)},
        {"bipolar exp 0", BipolarExpPotardMapping(0.f)},
        {"bipolar exp 200", BipolarExpPotardMapping(200.f)},
        {"centre 0", BipolarVariableCenterInvPowPotardMapping(2.f, 0.f)},
        {"centre 1", BipolarVariableCenterInvPowPotardMapping(2.f, 1.f)},
        {"piecewise top 1", PiecewiseLinearPotardMapping(1.f)},
        {"piecewise top 0", PiecewiseLinearPotardMapping(0.f)},
    };
    for (const auto& [label, value] : mappings)
    {
        const IPotardMapping& mapping = AsPotardMapping(value);
        // Steps of 0.05 include both ends as well as 0.5 and 0.75, where the bipolar and piecewise
        // curves change formula.
        for (int i = 0; i <= 20; ++i)
        {
            const float x = static_cast<float>(i) / 20.f;
            const float y = mapping.Map(x);
            EXPECT_TRUE(std::isfinite(y)) << label << " Map(" << x << ") = " << y;
            EXPECT_GE(y, 0.f) << label << " Map(" << x << ")";
            EXPECT_LE(y, 1.f) << label << " Map(" << x << ")";
            // The grid value now serves as a curve output. The check is looser than for Map: it
            // excludes NaN but sets no bounds.
            EXPECT_FALSE(std::isnan(mapping.Unmap(x))) << label << " Unmap(" << x << ")";
        }
    }
    // The limits themselves.
    EXPECT_FLOAT_EQ(AsPotardMapping(ExponentialPotardMapping(0.f)).Map(0.3f), 0.3f);
    // With curvature 0 the limit of the curve is the straight line, so both directions return
    // their input.
    EXPECT_FLOAT_EQ(AsPotardMapping(ExponentialPotardMapping(0.f)).Unmap(0.3f), 0.3f);
    EXPECT_FLOAT_EQ(AsPotardMapping(ExponentialPotardMapping(100.f)).Map(1.f), 1.f);
    // Worked in logarithms: ln(0.5 * e^100) / 100 = (100 - 0.693147) / 100 = 0.99306853. Computing
    // e^100 as a float would give infinity.
    EXPECT_NEAR(AsPotardMapping(ExponentialPotardMapping(100.f)).Unmap(0.5f), 0.99306853f, 1e-6f);
    EXPECT_EQ(AsPotardMapping(BipolarExpPotardMapping(0.f)).Map(0.8f), 0.8f);
    // Position and centre are both 0 here, so scaling the position by the centre would be 0/0.
    EXPECT_EQ(AsPotardMapping(BipolarVariableCenterInvPowPotardMapping(2.f, 0.f)).Map(0.f), 0.f);
    // A flat top piece: its value is first reached at three quarters of the travel.
    EXPECT_EQ(AsPotardMapping(PiecewiseLinearPotardMapping(1.f)).Unmap(1.f), 0.75f);
}

// NaN positions must not index the time tables.
TEST(MappingTest, TableKindsTreatNaNAsZero)
{
    // A table lookup converts the scaled position to an integer index, and in C++ that conversion
    // is undefined for NaN. NaN also passes clamps written as plain comparisons, so it needs its
    // own handling.
    EXPECT_EQ(EnveloppeTimeMapping().Map(kNaN), 0.f);
    EXPECT_EQ(EnveloppeTimeMapping().Unmap(kNaN), 0.f);
    EXPECT_EQ(MixerTimeMapping().Map(kNaN), 0.f);
    EXPECT_EQ(MixerTimeMapping().Unmap(kNaN), 0.f);
    // The last position below 1 stays in the last segment.
    const float justBelowOne = std::nextafter(1.f, 0.f);
    // This is the largest float below 1, about 0.99999994. Scaled by the number of segments it
    // comes within rounding of the last entry's index, where a lookup that also reads the next
    // entry would leave the table.
    EXPECT_NEAR(EnveloppeTimeMapping().Map(justBelowOne), 1.f, 1e-5f);
    EXPECT_NEAR(MixerTimeMapping().Map(justBelowOne), 1.f, 1e-5f);
}

TEST(MappingTest, VuMeterMapIsTheInverseOfUnmapUpToMinus60dB)
{
    const VuMeterMapping meter;
    EXPECT_EQ(meter.Map(1.f), 1.f);
    EXPECT_EQ(meter.Map(0.f), 0.f);
    EXPECT_EQ(meter.Map(kNaN), 0.f);
    // Position 0.5 is -20 dB, and 20 / 60 = 1/3; position 0.7 is -30 dB, which gives 0.5.
    EXPECT_NEAR(meter.Map(0.5f), 1.f / 3.f, 1e-6f);
    EXPECT_NEAR(meter.Map(0.7f), 0.5f, 1e-6f);
    // This trip starts from the value, so it works up to and including 1: Unmap gives 0.95 and Map
    // brings that back to 1. Starting from a position above 0.95 would not return.
    for (float y : {0.05f, 0.2f, 0.45f, 0.6f, 0.75f, 0.9f, 1.f})
        EXPECT_NEAR(meter.Map(meter.Unmap(y)), y, 2e-6f) << y;
}

// MapBlock equals Map on every value: unaligned blocks, counts that are not a multiple of
// four, and groups holding values outside [0, 1] or NaN included.
TEST(MappingTest, MapBlockEqualsMapPerElement)
{
    // The list includes shapes whose results are not finite for part of the input. X(-1) gives
    // infinity at 0, and a fractional power of a negative position gives NaN; MapBlock has to
    // reproduce both.
    const std::vector<std::pair<const char*, PotardMappingValue>> mappings = {
        {"linear", LinearPotardMapping()},
        {"reverse", ReversePotardMapping()},
        {"exp 3", ExponentialPotardMapping(3.f)},
        {"exp -6", ExponentialPotardMapping(-6.f)},
        {"exp 0", ExponentialPotardMapping(0.f)},
        {"exp 100", ExponentialPotardMapping(100.f)},
        {"PotA", CreatePotardMapping(MappingPotA, 0.f)},
        {"bipolar exp", BipolarExpPotardMapping(3.f)},
        {"X(2)", PolynomialPotardMapping(2.f)},
        {"X(0.05)", PolynomialPotardMapping(0.05f)},
        {"X(-1)", PolynomialPotardMapping(-1.f)},
        {"InvX(4)", InvPolynomialPotardMapping(4.f)},
        {"BipolarX(3)", BipolarPolynomialPotardMapping(3.f)},
        {"centre 0.25", BipolarVariableCenterInvPowPotardMapping(3.f, 0.25f)},
        {"centre 0", BipolarVariableCenterInvPowPotardMapping(3.f, 0.f)},
        {"envelope", EnveloppeTimeMapping()},
        {"mixer", MixerTimeMapping()},
        {"vu meter", VuMeterMapping()},
        {"harmonic", HarmonicMapping(4.f)},
        {"piecewise", PiecewiseLinearPotardMapping(0.2f)},
        {"inverse", InversePotardMapping(1.f, 10.f)},
        {"semitones", SemiToneToFreqMapping(440.f, 13.f)},
    };
    // Groups of four in the travel (tiny and subnormal positions included), a group holding
    // values outside it and NaN, then a tail of two.
    std::vector<float> input = {1e-40f, 1e-30f, 0.5f, 3e-39f};
    // Dividing by 255 makes the first and last of these exactly 0 and 1, so the ends of the travel
    // are covered.
    for (int i = 0; i < 256; ++i)
        input.push_back(static_cast<float>(i) / 255.f);
    // The total is 4 + 256 + 6 = 266 values, or 66 groups of four and two left over. The first
    // four added here form the group with the outside values and NaN, so changing the counts
    // before them would shift it into other groups.
    for (float v : {-0.5f, 0.2f, 1.5f, kNaN, 0.3f, 0.9f})
        input.push_back(v);

    // Offset by one float so that the block is not 16-byte aligned.
    std::vector<float> storage(input.size() + 1);
    // The extra element in storage makes room for this shift; without it the last value would be
    // written past the end.
    float* block = storage.data() + 1;

    for (const auto& [label, value] : mappings)
    {
        const IPotardMapping& mapping = AsPotardMapping(value);
        // MapBlock overwrites the block in place, so it is refilled for each mapping. Otherwise
        // the second curve would be fed the results of the first.
        std::memcpy(block, input.data(), input.size() * sizeof(float));
        mapping.MapBlock(block, static_cast<unsigned>(input.size()));
        for (std::size_t i = 0; i < input.size(); ++i)
        {
            // The position comes from input, because block holds results by now. NaN and infinity
            // get their own branches: NaN equals nothing, itself included, and the difference of
            // two infinities is NaN, so neither suits a distance check. For the rest, the fixed
            // part of the tolerance serves results near 0 and the relative part the large ones: at
            // 880 it allows about 0.0035.
            const float expected = mapping.Map(input[i]);
            if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(block[i])) << label << " at " << input[i];
            else if (std::isinf(expected))
                EXPECT_EQ(block[i], expected) << label << " at " << input[i];
            else
                EXPECT_NEAR(block[i], expected, 2.5e-7f + 4e-6f * std::fabs(expected)) << label << " at " << input[i];
        }
    }
}
