/*
 * Turns typed getters and setters of a button class C into the generic entries an AttributeTable
 * holds. A typed helper wraps the getter's result in an AttributeValue and unpacks the incoming
 * value with the matching checked conversion, then passes both functions to Add. Add supplies the
 * remaining step, the cast from the AttributesHolder base to C, and registers the entry with its
 * type, default and no flags.
 */
#pragma once

// Entries of the buttons' attribute tables through plain functions of the button class.

#include <functional>
#include <string>

#include "core/graphics/AttributesHolder.h"

namespace Tarvel::JuceTarvelLib::ButtonDescriptors
{

// C has to be written out at the call, as in Add<C>(...): the compiler can't deduce it from a
// lambda passed for a std::function parameter.
template <class C>
void Add(AttributeTable& table, const std::string& name, AttributeType type, AttributeValue defaultValue,
         std::function<AttributeValue(const C&)> get, std::function<void(C&, const AttributeValue&)> set)
{
    // The wrappers hold their own copies of get and set, so the caller's function objects need not
    // outlive this call. The holder handed to an entry must really be a C, since both wrappers
    // cast it.
    table.Add(name, {type,
                     std::move(defaultValue),
                     [get](const AttributesHolder& h) { return get(AttributeTable::Cast<C>(h)); },
                     [set](AttributesHolder& h, const AttributeValue& v) { set(AttributeTable::Cast<C>(h), v); },
                     {},
                     AttributeFlagNone});
}

template <class C>
void AddBool(AttributeTable& table, const std::string& name, bool defaultValue, std::function<bool(const C&)> get,
             std::function<void(C&, bool)> set)
{
    // The conversion runs before set is called, so if it throws, the button keeps its old value.
    Add<C>(
        table, name, AttributeType::Bool, AttributeValue(defaultValue),
        [get](const C& c) { return AttributeValue(get(c)); },
        [set](C& c, const AttributeValue& v) { set(c, v.ToBoolChecked()); });
}

template <class C>
void AddFloat(AttributeTable& table, const std::string& name, float defaultValue, std::function<float(const C&)> get,
              std::function<void(C&, float)> set)
{
    Add<C>(
        table, name, AttributeType::Float, AttributeValue(defaultValue),
        [get](const C& c) { return AttributeValue(get(c)); },
        [set](C& c, const AttributeValue& v) { set(c, v.ToFloatChecked()); });
}

template <class C>
void AddInt(AttributeTable& table, const std::string& name, int32_t defaultValue, std::function<int32_t(const C&)> get,
            std::function<void(C&, int32_t)> set)
{
    Add<C>(
        table, name, AttributeType::Int, AttributeValue(defaultValue),
        [get](const C& c) { return AttributeValue(get(c)); },
        [set](C& c, const AttributeValue& v) { set(c, v.ToIntChecked()); });
}

template <class C>
void AddColour(AttributeTable& table, const std::string& name, juce::Colour defaultValue,
               std::function<juce::Colour(const C&)> get, std::function<void(C&, juce::Colour)> set)
{
    Add<C>(
        table, name, AttributeType::Colour, AttributeValue(defaultValue),
        [get](const C& c) { return AttributeValue(get(c)); },
        [set](C& c, const AttributeValue& v) { set(c, v.ToColourChecked()); });
}

template <class C>
void AddString(AttributeTable& table, const std::string& name, std::function<std::string(const C&)> get,
               std::function<void(C&, const std::string&)> set)
{
    // Takes no default from the caller, unlike the other typed helpers: the entry's default is an
    // empty string.
    Add<C>(
        table, name, AttributeType::String, AttributeValue(std::string()),
        [get](const C& c) { return AttributeValue(get(c)); },
        [set](C& c, const AttributeValue& v) { set(c, v.ToStringChecked()); });
}

} // namespace Tarvel::JuceTarvelLib::ButtonDescriptors
