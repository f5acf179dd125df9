#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tsl/robin_map.h>

#include "core/graphics/AttributeValue.h"

namespace Tarvel::JuceTarvelLib
{

class AttributesHolder;

enum class AttributeType : int32_t
{
    Bool = 0,
    Int = 1,
    Unsigned = 2,
    Float = 3,
    String = 4,
    Colour = 5,
};

enum AttributeFlags : uint32_t
{
    AttributeFlagNone = 0,
    // The generic attribute-setting slots of components leave it alone.
    AttributeFlagReadOnly = 1,
    // CopyAttributesFrom skips it.
    AttributeFlagNotCopied = 2,
};

// One attribute of a class: how to read it from an object and how to write it.
struct AttributeDescriptor
{
    using Getter = std::function<AttributeValue(const AttributesHolder&)>;
    using Setter = std::function<void(AttributesHolder&, const AttributeValue&)>;
    // Turns the attribute's text into a value; the second argument names the owner in messages.
    using Parser = std::function<AttributeValue(const std::string&, const std::string&)>;

    AttributeType type = AttributeType::Bool;
    AttributeValue defaultValue;
    Getter getter;
    Setter setter;
    Parser parser;
    uint32_t flags = AttributeFlagNone;

    // A constant attribute: reads as the value, ignores writes, is neither set by slots nor copied.
    static AttributeDescriptor FromValue(const AttributeValue& value);
    // The attribute type that holds values of that kind.
    static AttributeType TypeOf(AttributeValue::Kind kind);
};

// Names are hashed with 64-bit FNV-1a.
struct AttributeNameHash
{
    using is_transparent = void;
    size_t operator()(std::string_view name) const noexcept;
};

// The attributes a class publishes by their description names. Each class builds its table
// once (a function-local static) from a copy of its base's table.
struct AttributeTable
{
    using Map = tsl::robin_map<std::string, AttributeDescriptor, AttributeNameHash, std::equal_to<>>;

    explicit AttributeTable(std::string name)
        : typeName(std::move(name))
    {
    }
    // A copy of the base's entries under the class's own type name.
    AttributeTable(const AttributeTable& base, std::string name)
        : typeName(std::move(name))
        , descriptors(base.descriptors)
    {
    }

    // Adds the descriptor under the name, replacing an entry of that name.
    void Add(const std::string& name, AttributeDescriptor descriptor);
    void AddConstant(const std::string& name, const AttributeValue& value)
    {
        Add(name, AttributeDescriptor::FromValue(value));
    }

    // Typed accessors of an object of class T: the getter returns the member function's result;
    // the setter converts the value (ToBoolChecked, ToIntChecked, ToFloatChecked, ToColourChecked,
    // ToStringChecked) and calls the setter function every time.
    template <class T>
    void AddAccessors(const std::string& name, bool defaultValue, bool (T::*get)() const, void (T::*set)(bool))
    {
        Add(name, {AttributeType::Bool,
                   defaultValue,
                   [get](const AttributesHolder& h) { return AttributeValue((Cast<T>(h).*get)()); },
                   [set](AttributesHolder& h, const AttributeValue& v) { (Cast<T>(h).*set)(v.ToBoolChecked()); },
                   {},
                   AttributeFlagNone});
    }
    template <class T>
    void AddAccessors(const std::string& name, int32_t defaultValue, int32_t (T::*get)() const, void (T::*set)(int32_t))
    {
        Add(name, {AttributeType::Int,
                   int64_t{defaultValue},
                   [get](const AttributesHolder& h) { return AttributeValue((Cast<T>(h).*get)()); },
                   [set](AttributesHolder& h, const AttributeValue& v) { (Cast<T>(h).*set)(v.ToIntChecked()); },
                   {},
                   AttributeFlagNone});
    }
    template <class T>
    void AddAccessors(const std::string& name, float defaultValue, float (T::*get)() const, void (T::*set)(float))
    {
        Add(name, {AttributeType::Float,
                   defaultValue,
                   [get](const AttributesHolder& h) { return AttributeValue((Cast<T>(h).*get)()); },
                   [set](AttributesHolder& h, const AttributeValue& v) { (Cast<T>(h).*set)(v.ToFloatChecked()); },
                   {},
                   AttributeFlagNone});
    }
    template <class T>
    void AddAccessors(const std::string& name, juce::Colour defaultValue, juce::Colour (T::*get)() const,
                      void (T::*set)(juce::Colour))
    {
        Add(name, {AttributeType::Colour,
                   defaultValue,
                   [get](const AttributesHolder& h) { return AttributeValue((Cast<T>(h).*get)()); },
                   [set](AttributesHolder& h, const AttributeValue& v) { (Cast<T>(h).*set)(v.ToColourChecked()); },
                   {},
                   AttributeFlagNone});
    }
    template <class T>
    void AddAccessors(const std::string& name, const std::string& defaultValue, std::string (T::*get)() const,
                      void (T::*set)(const std::string&))
    {
        Add(name, {AttributeType::String,
                   defaultValue,
                   [get](const AttributesHolder& h) { return AttributeValue((Cast<T>(h).*get)()); },
                   [set](AttributesHolder& h, const AttributeValue& v) { (Cast<T>(h).*set)(v.ToStringChecked()); },
                   {},
                   AttributeFlagNone});
    }

    // Every entry of the member's table again, under prefix + name, reaching the member of the
    // object through member(). The entry is looked up by name in the member's table at each
    // call, so the member's own class decides what the name does.
    using MemberAccess = std::function<AttributesHolder&(AttributesHolder&)>;
    void AddPrefixed(const std::string& prefix, MemberAccess member, const AttributeTable& memberTable);

    template <class T>
    static T& Cast(AttributesHolder& holder)
    {
        return static_cast<T&>(holder);
    }
    template <class T>
    static const T& Cast(const AttributesHolder& holder)
    {
        return static_cast<const T&>(holder);
    }

    std::string typeName;
    Map descriptors;
};

// The descriptor stored under the name; std::out_of_range "attribute NAME not found." otherwise.
const AttributeDescriptor& GetAttributeDescriptorByName(const AttributeTable& table, std::string_view name);

// The writes one attribute copy made, kept to make the same copy into further objects that
// start as the first one did: fresh objects of one class, built alike, cloned from one source
// that does not change in between (a list's elements made from its template in one go).
struct AttributeCopyPlan
{
    const AttributeTable* table = nullptr; // the copied-into objects' table
    std::vector<std::pair<const AttributeDescriptor*, AttributeValue>> writes;
    bool recorded = false;
};

// Reflection of drawables and widgets: every attribute readable and writable by its name.
// Objects are used on the message thread; the tables are shared, read-only statics.
class AttributesHolder
{
public:
    virtual ~AttributesHolder() = default;
    virtual const AttributeTable& GetAttributeDescriptors() const = 0;

    // Gives this object the other's values of the attributes both publish with the same type,
    // writing only those that differ and never those marked NotCopied.
    void CopyAttributesFrom(const AttributesHolder& other);
    // The same copy, recorded into an empty plan, or replayed from a plan recorded for an
    // object of this one's class (which must start as that one did): the same writes in the
    // same order, without reading every attribute of both objects again.
    void CopyAttributesFrom(const AttributesHolder& other, AttributeCopyPlan& plan);

    // Shorthands over the table.
    AttributeValue GetAttributeValue(std::string_view name) const;
    void SetAttributeValue(std::string_view name, const AttributeValue& value);

private:
    void CopyAttributes(const AttributesHolder& other, AttributeCopyPlan* record);
};

} // namespace Tarvel::JuceTarvelLib
