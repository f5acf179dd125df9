/*
 * Reads, writes and copies object attributes by name, through tables that pair a name with a
 * getter and a setter. A lookup asks the object for its table, finds the descriptor and calls its
 * accessor on that same object. Prefixed entries forward to a member object, so a compound name
 * works like a plain one. Copying walks the target's table and writes the values that differ; a
 * plan keeps those writes for replay. Plans and prefixed entries hold raw pointers, so the tables
 * must outlive them and stay unchanged.
 */
#include "core/graphics/AttributesHolder.h"

#include <stdexcept>

namespace Tarvel::JuceTarvelLib
{

AttributeType AttributeDescriptor::TypeOf(AttributeValue::Kind kind)
{
    switch (kind)
    {
    case AttributeValue::Kind::Bool:
        return AttributeType::Bool;
    case AttributeValue::Kind::Int64:
        return AttributeType::Int;
    case AttributeValue::Kind::UInt64:
        return AttributeType::Unsigned;
    case AttributeValue::Kind::Double:
        return AttributeType::Float;
    case AttributeValue::Kind::String:
    case AttributeValue::Kind::StringRef:
        return AttributeType::String;
    case AttributeValue::Kind::Colour:
        return AttributeType::Colour;
    }
    // Reached for a kind outside the enumerators; text is the fallback type.
    return AttributeType::String;
}

AttributeDescriptor AttributeDescriptor::FromValue(const AttributeValue& value)
{
    return {TypeOf(value.GetKind()),
            value,
            [value](const AttributesHolder&) { return value; },
            [](AttributesHolder&, const AttributeValue&) {},
            {},
            AttributeFlagReadOnly | AttributeFlagNotCopied};
}

size_t AttributeNameHash::operator()(std::string_view name) const noexcept
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : name)
    {
        // Without the cast, a signed char above 0x7F would be sign-extended and flip the upper
        // bits, so the hash would depend on the platform's char type.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    return static_cast<size_t>(hash);
}

void AttributeTable::Add(const std::string& name, AttributeDescriptor descriptor)
{
    // Inserting may move entries within the map, so a descriptor pointer taken before an Add must
    // not be used after it.
    descriptors.insert_or_assign(name, std::move(descriptor));
}

void AttributeTable::AddPrefixed(const std::string& prefix, MemberAccess member, const AttributeTable& memberTable)
{
    // A member whose class has the table given here (the usual case) is read and written
    // through that table's own accessors, copied now; a member of a class derived from it,
    // with a table of its own, by looking the name up in that table.
    const AttributeTable* given = &memberTable;
    for (const auto& [name, entry] : memberTable.descriptors)
    {
        // The copy keeps type, default, parser and flags; just the two accessors are replaced. An
        // entry marked NotCopied therefore stays so under its prefixed name.
        AttributeDescriptor prefixed = entry;
        prefixed.getter = [member, name = name, given, get = entry.getter](const AttributesHolder& holder) {
            // Reading only: the member is reached through the same accessor as for writing.
            const AttributesHolder& target = member(const_cast<AttributesHolder&>(holder));
            const AttributeTable& table = target.GetAttributeDescriptors();
            if (&table == given)
                return get(target);
            return GetAttributeDescriptorByName(table, name).getter(target);
        };
        prefixed.setter = [member, name = name, given, set = entry.setter](AttributesHolder& holder,
                                                                           const AttributeValue& value) {
            AttributesHolder& target = member(holder);
            const AttributeTable& table = target.GetAttributeDescriptors();
            if (&table == given)
                set(target, value);
            else
                GetAttributeDescriptorByName(table, name).setter(target, value);
        };
        // This must be a different table from memberTable, because adding here would otherwise
        // change the map being iterated. Prefix "a-" and name "size" give "a-size".
        Add(prefix + name, std::move(prefixed));
    }
}

const AttributeDescriptor& GetAttributeDescriptorByName(const AttributeTable& table, std::string_view name)
{
    const auto found = table.descriptors.find(name);
    if (found == table.descriptors.end())
        throw std::out_of_range("attribute " + std::string(name) + " not found.");
    return found->second;
}

void AttributesHolder::CopyAttributesFrom(const AttributesHolder& other)
{
    CopyAttributes(other, nullptr);
}

void AttributesHolder::CopyAttributesFrom(const AttributesHolder& other, AttributeCopyPlan& plan)
{
    const AttributeTable& mine = GetAttributeDescriptors();
    // Descriptor pointers in the plan belong to one table, so a plan made for another class is
    // discarded and recorded afresh. Replay does not look at other at all.
    if (plan.recorded && plan.table == &mine)
    {
        for (const auto& [descriptor, value] : plan.writes)
            descriptor->setter(*this, value);
        return;
    }
    plan = AttributeCopyPlan{};
    plan.table = &mine;
    CopyAttributes(other, &plan);
    // Set last: if a getter or setter throws during the copy, the plan stays unrecorded and a
    // half-made list is not replayed.
    plan.recorded = true;
}

void AttributesHolder::CopyAttributes(const AttributesHolder& other, AttributeCopyPlan* record)
{
    const AttributeTable& mine = GetAttributeDescriptors();
    const AttributeTable& theirs = other.GetAttributeDescriptors();
    for (const auto& [name, entry] : mine.descriptors)
    {
        if ((entry.flags & AttributeFlagNotCopied) != 0)
            continue;
        const AttributeDescriptor* source = &entry;
        // Objects sharing a table use the same entry for both sides, which saves a lookup per
        // attribute.
        if (&mine != &theirs)
        {
            const auto found = theirs.descriptors.find(name);
            if (found == theirs.descriptors.end() || found->second.type != entry.type)
                continue;
            source = &found->second;
        }
        const AttributeValue wanted = source->getter(other);
        const AttributeValue current = entry.getter(*this);
        // Kinds are compared first, so equal-looking values of different kinds still count as a
        // difference and are written.
        if (current.IsSameKind(wanted) && current == wanted)
            continue;
        entry.setter(*this, wanted);
        if (record != nullptr)
            record->writes.emplace_back(&entry, wanted);
    }
}

AttributeValue AttributesHolder::GetAttributeValue(std::string_view name) const
{
    return GetAttributeDescriptorByName(GetAttributeDescriptors(), name).getter(*this);
}

void AttributesHolder::SetAttributeValue(std::string_view name, const AttributeValue& value)
{
    GetAttributeDescriptorByName(GetAttributeDescriptors(), name).setter(*this, value);
}

} // namespace Tarvel::JuceTarvelLib
