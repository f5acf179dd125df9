#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CException.h"
#include "BasicToolsTestSupport.h"
#include "math/mapping/PotardMappingFactory.h"

using namespace Tarvel::MappingTools;

namespace
{
using KindCheck = bool (*)(const PotardMappingValue&);

template <typename T>
bool Is(const PotardMappingValue& value)
{
    return std::holds_alternative<T>(value);
}

const std::string kNotWellFormedTail =
    " - Expected: Type(Order,Center), where order is a float and type can be X,InvX,Exp,BipolarExp,BipolarX(";

using TestSupport::MessageOf;

bool PotardMappingFactoryStartsWith(const std::string& text, const std::string& prefix)
{
    return text.rfind(prefix, 0) == 0;
}

uint32_t Bits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}
} // namespace

TEST(PotardMappingFactoryTest, KindsMakeTheirMappings)
{
    const struct
    {
        unsigned kind;
        KindCheck is;
        float first;  // expected FirstShapeValue
        float second; // expected SecondShapeValue
    } cases[] = {
        {0, &Is<LinearPotardMapping>, 0.f, 0.f},
        {1, &Is<LinearPotardMapping>, 0.f, 0.f},
        {2, &Is<PolynomialPotardMapping>, 3.f, 0.f},
        {3, &Is<InvPolynomialPotardMapping>, 3.f, 0.f},
        {4, &Is<ExponentialPotardMapping>, 3.f, 0.f},
        {5, &Is<BipolarExpPotardMapping>, 3.f, 0.f},
        {6, &Is<BipolarPolynomialPotardMapping>, 3.f, 0.f},
        {7, &Is<BipolarVariableCenterInvPowPotardMapping>, 3.f, 7.f},
        {8, &Is<ExponentialPotardMapping>, 4.42948914f, 0.f},
        {9, &Is<EnveloppeTimeMapping>, 0.f, 0.f},
        {10, &Is<MixerTimeMapping>, 0.f, 0.f},
        {11, &Is<VuMeterMapping>, 0.f, 0.f},
        {12, &Is<HarmonicMapping>, 3.f, 0.f},
        {13, &Is<ReversePotardMapping>, 0.f, 0.f},
        {14, &Is<PiecewiseLinearPotardMapping>, 3.f, 0.f},
        {15, &Is<InversePotardMapping>, 3.f, 7.f},
        {16, &Is<SemiToneToFreqMapping>, 3.f, 7.f},
    };
    for (const auto& c : cases)
    {
        const PotardMappingValue value = CreatePotardMapping(c.kind, 3.f, 7.f);
        EXPECT_TRUE(c.is(value)) << "kind " << c.kind;
        EXPECT_EQ(AsPotardMapping(value).FirstShapeValue(), c.first) << "kind " << c.kind;
        EXPECT_EQ(AsPotardMapping(value).SecondShapeValue(), c.second) << "kind " << c.kind;
    }

    // The one-value form uses a second value of 0.5.
    EXPECT_EQ(AsPotardMapping(CreatePotardMapping(MappingBipolarVariableCenterInvPow, 3.f)).SecondShapeValue(), 0.5f);

    // PotA keeps its stored curve, not one computed from the curvature.
    const PotardMappingValue potA = CreatePotardMapping(MappingPotA, 1.f, 2.f);
    EXPECT_EQ(Bits(AsPotardMapping(potA).FirstShapeValue()), 0x408dbe60u);

    EXPECT_TRUE(
        PotardMappingFactoryStartsWith(MessageOf([] { CreatePotardMapping(17, 1.f); }), "Potard Mapping not found.("));
    EXPECT_TRUE(PotardMappingFactoryStartsWith(MessageOf([] { CreatePotardMapping(0xffffffffu, 1.f); }),
                                               "Potard Mapping not found.("));
    EXPECT_TRUE(PotardMappingFactoryStartsWith(MessageOf([] { CreatePotardMapping(MappingInverse, 5.f, 1.f); }),
                                               "Max value must be bigger than min value("));
}

TEST(PotardMappingFactoryTest, NamesMakeTheirMappings)
{
    const struct
    {
        const char* name;
        KindCheck is;
        float first;
        float second;
    } cases[] = {
        {"linear", &Is<LinearPotardMapping>, 0.f, 0.f},
        {"reverse", &Is<ReversePotardMapping>, 0.f, 0.f},
        {"X", &Is<PolynomialPotardMapping>, 1.f, 0.f},
        {"X(2)", &Is<PolynomialPotardMapping>, 2.f, 0.f},
        {"X(2,0.3)", &Is<PolynomialPotardMapping>, 2.f, 0.f},
        {"X(1,2,3)", &Is<PolynomialPotardMapping>, 1.f, 0.f},
        {"X( 2.5abc)", &Is<PolynomialPotardMapping>, 2.5f, 0.f},
        {"InvX(3)", &Is<InvPolynomialPotardMapping>, 3.f, 0.f},
        {"Exp(2]", &Is<ExponentialPotardMapping>, 2.f, 0.f},
        {"Exp(-1.5e0)", &Is<ExponentialPotardMapping>, -1.5f, 0.f},
        {"BipolarExp(3)", &Is<BipolarExpPotardMapping>, 3.f, 0.f},
        {"BipolarX(3)", &Is<BipolarPolynomialPotardMapping>, 3.f, 0.f},
        {"BipolarVariableCenterInvPow(3,0.25)", &Is<BipolarVariableCenterInvPowPotardMapping>, 3.f, 0.25f},
        {"BipolarVariableCenterInvPow(3)", &Is<BipolarVariableCenterInvPowPotardMapping>, 3.f, 0.5f},
        {"PotA", &Is<ExponentialPotardMapping>, 4.42948914f, 0.f},
        {"PotA(abc)", &Is<ExponentialPotardMapping>, 4.42948914f, 0.f},
        {"EnveloppeTime", &Is<EnveloppeTimeMapping>, 0.f, 0.f},
        {"MixerTime()", &Is<MixerTimeMapping>, 0.f, 0.f},
        {"VuMeter", &Is<VuMeterMapping>, 0.f, 0.f},
        {"Harmonic(4)", &Is<HarmonicMapping>, 4.f, 0.f},
        {"PiecewiseLinear(0.2)", &Is<PiecewiseLinearPotardMapping>, 0.2f, 0.f},
        {"Inverse(0.1,10)", &Is<InversePotardMapping>, 0.1f, 10.f},
        {"StToFreq(440,13)", &Is<SemiToneToFreqMapping>, 440.f, 13.f},
    };
    for (const auto& c : cases)
    {
        PotardMappingValue value;
        ASSERT_NO_THROW(value = CreatePotardMappingFromName(c.name)) << c.name;
        EXPECT_TRUE(c.is(value)) << c.name;
        EXPECT_EQ(AsPotardMapping(value).FirstShapeValue(), c.first) << c.name;
        EXPECT_EQ(AsPotardMapping(value).SecondShapeValue(), c.second) << c.name;
    }
}

TEST(PotardMappingFactoryTest, BadNamesThrowTheirMessages)
{
    const struct
    {
        const char* name;
        std::string message;
    } cases[] = {
        {"exp", "Potard Mapping not found exp("},
        {"Linear", "Potard Mapping not found Linear("},
        {"", "Potard Mapping not found ("},
        {"Unknown(2)", "Potard Mapping not found Unknown(2)("},
        {"Inverse", "Max value must be bigger than min value("},
        {"Inverse(-1,1)", "Inverse Mapping range should not cross 0 value("},
        {"linear(abc)", "Not well formed mapping tag linear(abc)" + kNotWellFormedTail},
        {"Exp(2", "Not well formed mapping tag Exp(2" + kNotWellFormedTail},
        {"X()", "Not well formed mapping tag X()" + kNotWellFormedTail},
        {"X(", "Not well formed mapping tag X(" + kNotWellFormedTail},
        {"X(2,)", "Not well formed mapping tag X(2,)" + kNotWellFormedTail},
        {"X(1e99)", "Not well formed mapping tag X(1e99)" + kNotWellFormedTail},
        {"X(inf)", "Not well formed mapping tag X(inf)" + kNotWellFormedTail},
        {"X(nan)", "Not well formed mapping tag X(nan)" + kNotWellFormedTail},
        // Parameters are read before the name is looked up.
        {"exp(abc)", "Not well formed mapping tag exp(abc)" + kNotWellFormedTail},
    };
    for (const auto& c : cases)
    {
        const std::string message = MessageOf([&] { CreatePotardMappingFromName(c.name); });
        EXPECT_TRUE(PotardMappingFactoryStartsWith(message, c.message)) << c.name << ": " << message;
    }
}

TEST(PotardMappingFactoryTest, NameParts)
{
    EXPECT_EQ(GetMappingBaseName("X(2)"), "X");
    EXPECT_EQ(GetMappingBaseName("a(b)(c)"), "a(b)");
    EXPECT_EQ(GetMappingBaseName("PotA"), "PotA");

    float first = -1.f;
    float second = -1.f;
    ParseMappingParameters("Anything", first, second);
    EXPECT_EQ(first, 1.f);
    EXPECT_EQ(second, 0.5f);
    ParseMappingParameters("a(7)(3,0.25)", first, second);
    EXPECT_EQ(first, 3.f);
    EXPECT_EQ(second, 0.25f);

    // A failed read leaves the outputs alone.
    first = second = -1.f;
    EXPECT_THROW(ParseMappingParameters("X(2,abc)", first, second), Tarvel::CException);
    EXPECT_EQ(first, -1.f);
    EXPECT_EQ(second, -1.f);
}

// Numbers read the same whatever the user's locale says about the decimal separator.
TEST(PotardMappingFactoryTest, NumbersIgnoreTheLocale)
{
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    bool switched = false;
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"})
    {
        if (std::setlocale(LC_NUMERIC, name) != nullptr)
        {
            switched = true;
            break;
        }
    }
    float first = 0.f;
    float second = 0.f;
    ParseMappingParameters("BipolarVariableCenterInvPow(2.5,0.25)", first, second);
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(first, 2.5f);
    EXPECT_EQ(second, 0.25f);
    if (!switched)
        GTEST_SKIP() << "no locale with a decimal comma is installed";
}
