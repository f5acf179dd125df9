// Typed attribute values: the conversion table with its exact messages, and equality.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/graphics/AttributeValue.h"

namespace
{

using Tarvel::JuceTarvelLib::AttributeValue;

// "ok:<result>" or "invalid:<message>" / "range:<message>".
using Conversion = std::function<std::string(const AttributeValue&)>;

// Folds a result or an exception into one string, so that a single comparison checks the value,
// the exception class and the message. Exceptions of other classes pass through and fail the
// running test.
std::string Outcome(const AttributeValue& value, const Conversion& convert)
{
    try
    {
        return "ok:" + convert(value);
    }
    catch (const std::invalid_argument& e)
    {
        return std::string("invalid:") + e.what();
    }
    catch (const std::out_of_range& e)
    {
        return std::string("range:") + e.what();
    }
}

// The bool is promoted to int by std::to_string, so the text is "1" or "0", not "true" or "false".
const Conversion kBool = [](const AttributeValue& v) { return std::to_string(v.ToBoolChecked()); };
const Conversion kInt = [](const AttributeValue& v) { return std::to_string(v.ToIntChecked()); };
const Conversion kUnsigned = [](const AttributeValue& v) { return std::to_string(v.ToUnsignedChecked()); };
const Conversion kInt64 = [](const AttributeValue& v) { return std::to_string(v.ToInt64Checked()); };
const Conversion kUInt64 = [](const AttributeValue& v) { return std::to_string(v.ToUInt64Checked()); };
// std::to_string writes six decimals for float and double, which is why the table expects
// "1.000000".
const Conversion kFloat = [](const AttributeValue& v) { return std::to_string(v.ToFloatChecked()); };
const Conversion kDouble = [](const AttributeValue& v) { return std::to_string(v.ToDoubleChecked()); };
const Conversion kText = [](const AttributeValue& v) { return v.ToStringChecked(); };
const Conversion kColour = [](const AttributeValue& v) {
    // The true argument includes alpha, giving eight hex digits with alpha first, such as
    // "80FF0000".
    return v.ToColourChecked().toDisplayString(true).toStdString();
};

// One row of the table. The kind held by the value follows from the C++ type of the initialiser,
// so the casts in the rows are part of what is checked.
struct Case
{
    const char* name;
    AttributeValue value;
    Conversion convert;
    std::string expected;
};

TEST(AttributeValueTest, ConversionTable)
{
    // Has to outlive the table, since the row made with Ref refers to this string rather than
    // holding its own text.
    const std::string shared = "shared";
    // The largest float is exact as a double, so its row checks that the upper limit itself is
    // accepted, while 1e39 lies beyond about 3.4e38 and is refused.
    const double maxFloat = std::numeric_limits<float>::max();
    // Narrow integer targets are reached through a 64-bit step, and the message names the step
    // that failed: -1 as unsigned already fails as uint64, while 2^32 passes that step and fails
    // as unsigned. Fractions are cut toward zero, so -2.9 gives -2, yet -0.5 is refused for uint64
    // although cutting it would give 0. The double 2^63 is one more than the largest int64. Text
    // is not parsed by these conversions, even when it holds a valid number.
    const std::vector<Case> cases = {
        {"bool as int", true, kInt, "ok:1"},
        {"bool as double", true, kDouble, "ok:1.000000"},
        {"bool as text", true, kText,
         "invalid:Number attribute '1' can't implicitly convert to string. Use ToString()."},
        {"bool as colour", false, kColour, "invalid:Number attribute '0' can't convert to juce::Colour."},
        {"int64 as bool", int64_t{-3}, kBool, "ok:1"},
        {"-1 as unsigned fails at 64 bits", int64_t{-1}, kUnsigned,
         "range:Attribute value '-1' doesn't fit in an uint64."},
        {"2^32 as int", uint64_t{4294967296}, kInt, "range:Attribute value '4294967296' doesn't fit in an int."},
        {"2^32 as unsigned", uint64_t{4294967296}, kUnsigned,
         "range:Attribute value '4294967296' doesn't fit in an unsigned."},
        {"2^63 as int64", uint64_t{9223372036854775808ull}, kInt64,
         "range:Attribute value '9223372036854775808' doesn't fit in an int64."},
        {"2^63-1 as uint64", int64_t{9223372036854775807}, kUInt64, "ok:9223372036854775807"},
        {"uint64 as double", uint64_t{5}, kDouble, "ok:5.000000"},
        {"2.9 as int", 2.9, kInt, "ok:2"},
        {"-2.9 as int", -2.9, kInt, "ok:-2"},
        {"-0.5 as uint64", -0.5, kUInt64, "range:Attribute value '-0.500000' doesn't fit in an uint64."},
        {"double 2^63 as int64", 9223372036854775808.0, kInt64,
         "range:Attribute value '9223372036854775808.000000' doesn't fit in an int64."},
        {"NaN as int", std::nan(""), kInt, "range:Attribute value 'nan' doesn't fit in an int64."},
        {"NaN as bool", std::nan(""), kBool, "ok:0"},
        {"1e39 as float", 1e39, kFloat, "range:Attribute value '" + std::to_string(1e39) + "' doesn't fit in a float."},
        {"largest float", maxFloat, kFloat, "ok:" + std::to_string(std::numeric_limits<float>::max())},
        {"text as bool", std::string("yes"), kBool, "invalid:std::string attribute 'yes' can't convert to bool."},
        {"text as int", std::string("1"), kInt,
         "invalid:std::string attribute '1' can't implicitly convert to int. Use ToInt()"},
        {"text as unsigned", std::string("1"), kUnsigned,
         "invalid:std::string attribute '1' can't implicitly convert to unsigned. Use ToUnsigned()"},
        {"text as float", std::string("1.5"), kFloat,
         "invalid:std::string attribute '1.5' can't implicitly convert to double. Use ToDouble()"},
        {"text as colour", std::string("red"), kColour,
         "invalid:std::string attribute 'red' can't implicitly convert to Colour. Use ToColour()"},
        {"reference as text", AttributeValue::Ref(shared), kText, "ok:shared"},
        {"colour as bool", juce::Colour(0xFF000000u), kBool,
         "invalid:Colour attribute 'FF000000' can't convert to bool"},
        {"colour as unsigned", juce::Colour(0x80FF0000u), kUnsigned,
         "invalid:Colour attribute '80FF0000' can't convert to int"},
        {"colour as double", juce::Colour(0x80FF0000u), kDouble,
         "invalid:Colour attribute '80FF0000' can't convert to double"},
        {"colour as text", juce::Colour(0x0000FF00u), kText,
         "invalid:Colour attribute '0000FF00' can't implicitly convert to string. Use ToString()."},
        {"colour as colour", juce::Colour(0x12345678u), kColour, "ok:12345678"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports all failing rows, each by
    // its name.
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(c.value, c.convert), c.expected) << c.name;
}

// Operand order matters: the left kind decides the comparison, and a right operand that can't be
// converted makes the operator throw.
TEST(AttributeValueTest, EqualityConvertsTheRightOperandToTheLeftKind)
{
    EXPECT_TRUE(AttributeValue(1.0) == AttributeValue(int64_t{1}));
    // True becomes the integer 1, which differs from 2. Converting the left side to bool instead
    // would make these equal.
    EXPECT_FALSE(AttributeValue(int64_t{2}) == AttributeValue(true));
    const std::string text = "abc";
    // Borrowed and owned text are compared by content, so the way the text is stored makes no
    // difference.
    EXPECT_TRUE(AttributeValue::Ref(text) == AttributeValue(std::string("abc")));
    EXPECT_FALSE(AttributeValue(std::string("abc")) == AttributeValue(std::string("abd")));
    // The number on the right would have to become text, which the checked conversion refuses, so
    // the comparison throws instead of returning false.
    EXPECT_EQ(Outcome(AttributeValue(std::string("1")),
                      [](const AttributeValue& v) { return std::to_string(v == AttributeValue(int64_t{1})); }),
              "invalid:Number attribute '1' can't implicitly convert to string. Use ToString().");
}

TEST(AttributeValueTest, CopiesOwnTheirTextAndReferencesShareIt)
{
    std::string member = "before";
    const AttributeValue reference = AttributeValue::Ref(member);
    AttributeValue owned(std::string("own"));
    // Copying a reference copies the link to the string, not its text, so this copy still depends
    // on member being alive.
    const AttributeValue copyOfReference = reference;
    const AttributeValue copyOfOwned = owned;
    // Both sources change only after the copies exist. The copied reference must then read
    // "after", while the owned copy must keep "own".
    member = "after";
    owned = AttributeValue(std::string("changed"));
    EXPECT_EQ(copyOfReference.ToStringChecked(), "after");
    EXPECT_EQ(copyOfOwned.ToStringChecked(), "own");
}

} // namespace
