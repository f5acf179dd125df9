/*
 * Converts, compares and renders the variant behind an attribute. GetKind casts the variant's
 * index, so the order of Kind and the order of the variant's alternatives must stay the same. The
 * int and unsigned conversions go through the 64-bit ones and the float conversion through double,
 * each adding its own range check. Error messages are mostly built with Render, which calls
 * ToStringChecked for texts only, so the two cannot call each other endlessly.
 */
#include "core/graphics/AttributeValue.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace Tarvel::JuceTarvelLib
{

namespace
{

std::string DoubleText(double value)
{
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer), "%f", value);
    return buffer;
}

// Never returns, so callers go on to their cast only with a value that fits. A negative number
// gives, for example, "Attribute value '-1' doesn't fit in an uint64."
[[noreturn]] void ThrowRange(const std::string& shown, const char* target)
{
    throw std::out_of_range("Attribute value '" + shown + "' doesn't fit in " + target + ".");
}

} // namespace

// Only the address is kept, so the text must outlive this value and its copies; a temporary must
// not be passed.
AttributeValue AttributeValue::Ref(const std::string& text)
{
    AttributeValue value;
    // Assigned to the variant directly because no constructor takes a string pointer: passing one
    // would convert it to bool.
    value.m_value = &text;
    return value;
}

// Only the two text kinds are merged. Int64 and UInt64 remain different kinds, even for equal
// numbers.
bool AttributeValue::IsSameKind(const AttributeValue& other) const
{
    const auto textual = [](Kind kind) { return kind == Kind::String || kind == Kind::StringRef; };
    return GetKind() == other.GetKind() || (textual(GetKind()) && textual(other.GetKind()));
}

// Each kind has a form here, so this does not throw for a wrong kind as the checked conversions
// do.
std::string AttributeValue::Render() const
{
    switch (GetKind())
    {
    case Kind::Bool:
        return std::get<bool>(m_value) ? "1" : "0";
    case Kind::Int64:
        return std::to_string(std::get<int64_t>(m_value));
    case Kind::UInt64:
        return std::to_string(std::get<uint64_t>(m_value));
    case Kind::Double:
        return DoubleText(std::get<double>(m_value));
    case Kind::String:
    case Kind::StringRef:
        return ToStringChecked();
    case Kind::Colour:
        // The alpha is included, so opaque red reads "FFFF0000".
        return std::get<juce::Colour>(m_value).toDisplayString(true).toStdString();
    }
    return {};
}

// Any number other than zero is true. Texts throw whatever they say, "1" and "true" included.
bool AttributeValue::ToBoolChecked() const
{
    switch (GetKind())
    {
    case Kind::Bool:
        return std::get<bool>(m_value);
    case Kind::Int64:
        return std::get<int64_t>(m_value) != 0;
    case Kind::UInt64:
        return std::get<uint64_t>(m_value) != 0;
    case Kind::Double:
    {
        const double value = std::get<double>(m_value);
        return value < 0.0 || value > 0.0; // NaN reads false
    }
    case Kind::String:
    case Kind::StringRef:
        throw std::invalid_argument("std::string attribute '" + Render() + "' can't convert to bool.");
    case Kind::Colour:
        break;
    }
    throw std::invalid_argument("Colour attribute '" + Render() + "' can't convert to bool");
}

int64_t AttributeValue::ToInt64Checked() const
{
    switch (GetKind())
    {
    case Kind::Bool:
        return std::get<bool>(m_value) ? 1 : 0;
    case Kind::Int64:
        return std::get<int64_t>(m_value);
    case Kind::UInt64:
    {
        const uint64_t value = std::get<uint64_t>(m_value);
        // The limit is cast to unsigned so that both sides have one type. 9223372036854775807
        // passes and 9223372036854775808 throws.
        if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            ThrowRange(Render(), "an int64");
        return static_cast<int64_t>(value);
    }
    case Kind::Double:
    {
        const double value = std::get<double>(m_value);
        // 2^63 is exact as a double; NaN fails both comparisons.
        if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
            ThrowRange(Render(), "an int64");
        // The fraction is dropped toward zero: 2.9 gives 2 and -2.9 gives -2. The range test has
        // to come first, since casting a double that does not fit is undefined behaviour.
        return static_cast<int64_t>(value);
    }
    case Kind::String:
    case Kind::StringRef:
        throw std::invalid_argument("std::string attribute '" + Render() +
                                    "' can't implicitly convert to int. Use ToInt()");
    case Kind::Colour:
        break;
    }
    throw std::invalid_argument("Colour attribute '" + Render() + "' can't convert to int");
}

uint64_t AttributeValue::ToUInt64Checked() const
{
    switch (GetKind())
    {
    case Kind::Bool:
        return std::get<bool>(m_value) ? 1 : 0;
    case Kind::Int64:
    {
        const int64_t value = std::get<int64_t>(m_value);
        // Checked before the cast, which would turn -1 into 18446744073709551615.
        if (value < 0)
            ThrowRange(Render(), "an uint64");
        return static_cast<uint64_t>(value);
    }
    case Kind::UInt64:
        return std::get<uint64_t>(m_value);
    case Kind::Double:
    {
        const double value = std::get<double>(m_value);
        // The upper bound is 2^64, exact as a double and itself excluded. Negative fractions such
        // as -0.5 throw instead of becoming 0, and NaN fails the test as well.
        if (!(value >= 0.0 && value < 18446744073709551616.0))
            ThrowRange(Render(), "an uint64");
        return static_cast<uint64_t>(value);
    }
    case Kind::String:
    case Kind::StringRef:
        throw std::invalid_argument("std::string attribute '" + Render() +
                                    "' can't implicitly convert to unsigned. Use ToUnsigned()");
    case Kind::Colour:
        break;
    }
    throw std::invalid_argument("Colour attribute '" + Render() + "' can't convert to int");
}

// Kinds are sorted out by ToInt64Checked, so a double loses its fraction there. 2147483648 passes
// that step and throws here, while a value too large for 64 bits is reported as not fitting an
// int64.
int32_t AttributeValue::ToIntChecked() const
{
    const int64_t value = ToInt64Checked();
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        ThrowRange(std::to_string(value), "an int");
    return static_cast<int32_t>(value);
}

// Negative numbers are already refused by ToUInt64Checked; this adds the upper limit, so
// 4294967295 passes and 4294967296 throws.
uint32_t AttributeValue::ToUnsignedChecked() const
{
    const uint64_t value = ToUInt64Checked();
    if (value > std::numeric_limits<uint32_t>::max())
        ThrowRange(std::to_string(value), "an unsigned");
    return static_cast<uint32_t>(value);
}

double AttributeValue::ToDoubleChecked() const
{
    switch (GetKind())
    {
    case Kind::Bool:
        return std::get<bool>(m_value) ? 1.0 : 0.0;
    case Kind::Int64:
        // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
        return static_cast<double>(std::get<int64_t>(m_value));
    case Kind::UInt64:
        return static_cast<double>(std::get<uint64_t>(m_value));
    case Kind::Double:
        return std::get<double>(m_value);
    case Kind::String:
    case Kind::StringRef:
        throw std::invalid_argument("std::string attribute '" + Render() +
                                    "' can't implicitly convert to double. Use ToDouble()");
    case Kind::Colour:
        break;
    }
    throw std::invalid_argument("Colour attribute '" + Render() + "' can't convert to double");
}

float AttributeValue::ToFloatChecked() const
{
    const double value = ToDoubleChecked();
    // Written as a negated comparison so that NaN throws too, as infinity does. Values within
    // range are rounded to the nearest float without an error.
    if (!(std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max())))
        ThrowRange(DoubleText(value), "a float");
    return static_cast<float>(value);
}

// The reference points into this value for String and to the outside text for StringRef, so it
// must not be used after its source is changed or destroyed.
const std::string& AttributeValue::ToStringChecked() const
{
    switch (GetKind())
    {
    case Kind::String:
        return std::get<std::string>(m_value);
    case Kind::StringRef:
        return *std::get<const std::string*>(m_value);
    case Kind::Colour:
        throw std::invalid_argument("Colour attribute '" + Render() +
                                    "' can't implicitly convert to string. Use ToString().");
    default:
        break;
    }
    throw std::invalid_argument("Number attribute '" + Render() +
                                "' can't implicitly convert to string. Use ToString().");
}

// Neither a number nor a text is turned into a colour here, not even one that spells a colour.
juce::Colour AttributeValue::ToColourChecked() const
{
    switch (GetKind())
    {
    case Kind::Colour:
        return std::get<juce::Colour>(m_value);
    case Kind::String:
    case Kind::StringRef:
        throw std::invalid_argument("std::string attribute '" + Render() +
                                    "' can't implicitly convert to Colour. Use ToColour()");
    default:
        break;
    }
    throw std::invalid_argument("Number attribute '" + Render() + "' can't convert to juce::Colour.");
}

// The result can depend on the order: Int64 1 equals Double 1.5, because the right side is cut to
// 1, but Double 1.5 does not equal Int64 1. A text compared with a number throws instead of giving
// false; IsSameKind can be asked first.
bool AttributeValue::operator==(const AttributeValue& other) const
{
    switch (GetKind())
    {
    case Kind::Bool:
        return std::get<bool>(m_value) == other.ToBoolChecked();
    case Kind::Int64:
        return std::get<int64_t>(m_value) == other.ToInt64Checked();
    case Kind::UInt64:
        return std::get<uint64_t>(m_value) == other.ToUInt64Checked();
    case Kind::Double:
        return std::get<double>(m_value) == other.ToDoubleChecked();
    case Kind::String:
    case Kind::StringRef:
        // Compares the characters, not the addresses, so a String and a StringRef with the same
        // text are equal.
        return ToStringChecked() == other.ToStringChecked();
    case Kind::Colour:
        return std::get<juce::Colour>(m_value) == other.ToColourChecked();
    }
    return false;
}

} // namespace Tarvel::JuceTarvelLib
