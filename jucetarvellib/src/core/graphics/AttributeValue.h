#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include <juce_graphics/juce_graphics.h>

namespace Tarvel::JuceTarvelLib
{

// The typed value through which any attribute of a widget or drawable is read and written by
// name. Conversions succeed only where they are exact or a plain widening; anything else throws
// std::invalid_argument (wrong kind) or std::out_of_range (does not fit), with the value shown.
// Texts are never parsed here: readers of descriptions parse before building a value.
// Threads: a value; any thread, though the widgets it reads and writes are the message thread's.
class AttributeValue
{
public:
    enum class Kind : int32_t
    {
        Bool,
        Int64,
        UInt64,
        Double,
        String,
        StringRef, // refers to a text owned by the attribute's holder; valid while it lives
        Colour,
    };

    AttributeValue()
        : m_value(false)
    {
    }
    AttributeValue(bool value)
        : m_value(value)
    {
    }
    AttributeValue(int32_t value)
        : m_value(static_cast<int64_t>(value))
    {
    }
    AttributeValue(int64_t value)
        : m_value(value)
    {
    }
    AttributeValue(uint32_t value)
        : m_value(static_cast<uint64_t>(value))
    {
    }
    AttributeValue(uint64_t value)
        : m_value(value)
    {
    }
    AttributeValue(float value)
        : m_value(static_cast<double>(value))
    {
    }
    AttributeValue(double value)
        : m_value(value)
    {
    }
    AttributeValue(std::string value)
        : m_value(std::move(value))
    {
    }
    AttributeValue(const char* value)
        : m_value(std::string(value))
    {
    }
    AttributeValue(juce::Colour value)
        : m_value(value)
    {
    }

    // A value that refers to text kept elsewhere instead of copying it.
    static AttributeValue Ref(const std::string& text);

    Kind GetKind() const { return static_cast<Kind>(m_value.index()); }
    // String and StringRef count as one kind.
    bool IsSameKind(const AttributeValue& other) const;

    bool ToBoolChecked() const;
    int32_t ToIntChecked() const;
    uint32_t ToUnsignedChecked() const;
    int64_t ToInt64Checked() const;
    uint64_t ToUInt64Checked() const;
    float ToFloatChecked() const;
    double ToDoubleChecked() const;
    const std::string& ToStringChecked() const;
    std::string_view ToStringViewChecked() const { return ToStringChecked(); }
    juce::Colour ToColourChecked() const;

    // The left operand's kind decides: the right one is converted to it (which may throw).
    bool operator==(const AttributeValue& other) const;

    // The value as the error messages show it.
    std::string Render() const;

private:
    std::variant<bool, int64_t, uint64_t, double, std::string, const std::string*, juce::Colour> m_value;
};

} // namespace Tarvel::JuceTarvelLib
