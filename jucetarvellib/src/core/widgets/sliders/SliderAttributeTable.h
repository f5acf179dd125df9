#pragma once

// Entries of the sliders' attribute tables bound straight to a field of the view class.

#include <string>
#include <type_traits>

#include "core/graphics/AttributesHolder.h"

namespace Tarvel::JuceTarvelLib::SliderAttributeTable
{

template <class V>
V Convert(const AttributeValue& v)
{
    if constexpr (std::is_same_v<V, bool>)
        return v.ToBoolChecked();
    else if constexpr (std::is_same_v<V, int32_t>)
        return v.ToIntChecked();
    else if constexpr (std::is_same_v<V, float>)
        return v.ToFloatChecked();
    else if constexpr (std::is_same_v<V, juce::Colour>)
        return v.ToColourChecked();
    else
        return v.ToStringChecked();
}

template <class V>
constexpr AttributeType TypeOf()
{
    if constexpr (std::is_same_v<V, bool>)
        return AttributeType::Bool;
    else if constexpr (std::is_same_v<V, int32_t>)
        return AttributeType::Int;
    else if constexpr (std::is_same_v<V, float>)
        return AttributeType::Float;
    else if constexpr (std::is_same_v<V, juce::Colour>)
        return AttributeType::Colour;
    else
        return AttributeType::String;
}

// The field of an object of class C (or of a base of it); writes repaint the component.
template <class C, class Base, class V>
void AddField(AttributeTable& t, const std::string& name, V defaultValue, V Base::*field)
{
    t.Add(name, {TypeOf<V>(),
                 AttributeValue(defaultValue),
                 [field](const AttributesHolder& h) { return AttributeValue(static_cast<const C&>(h).*field); },
                 [field](AttributesHolder& h, const AttributeValue& v) {
                     C& c = static_cast<C&>(h);
                     c.*field = Convert<V>(v);
                     c.repaint();
                 },
                 {},
                 AttributeFlagNone});
}

} // namespace Tarvel::JuceTarvelLib::SliderAttributeTable
