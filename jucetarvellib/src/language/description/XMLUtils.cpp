/*
 * Finds attributes on rapidxml nodes and turns their text into range-checked numbers, booleans or
 * resolved copies of whole elements. A numeric read goes through GetAttribute, then EvaluateText,
 * then the Checked function of its type, which rejects values above the caller's maximum. The
 * optional getters return their default for an absent attribute, while the required ones throw
 * with the caller's context in the message. Lookups are also noted in AttributeReadLog, so a new
 * read path that bypasses GetAttribute and FindAttribute would leave its reads unnoted.
 */
#include "language/description/XMLUtils.h"

#include "language/description/AttributeIndex.h"
#include "language/description/AttributeReadLog.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "CException.h"
#include "XmlTools.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

[[noreturn]] void ThrowTooBig(std::string_view name, const std::string& value, const std::string& maximum,
                              const std::string_view* requiredContext)
{
    std::string message;
    if (requiredContext != nullptr)
    {
        message.append(*requiredContext);
        message += ": ";
    }
    message += "attribute ";
    message.append(name);
    message += " too big: " + value + " (max " + maximum + ")";
    THROW_TARVEL_EXCEPTION(message);
}

// Out of line: GetAttribute, asked mostly about absent attributes, then needs no stack frame.
[[noreturn, gnu::noinline, gnu::cold]] void ThrowNullNode(std::string_view name)
{
    THROW_TARVEL_EXCEPTION("Node null when accessing to attribute " + std::string(name));
}

double EvaluateText(const XmlAttribute& attribute, const DoubleConstantMap& constants)
{
    return ArithmeticExpression::Evaluate(ValueOf(attribute), constants);
}

const DoubleConstantMap& NoConstants()
{
    // A static, so the returned reference stays valid after the call.
    static const DoubleConstantMap empty;
    return empty;
}

double CheckedDouble(std::string_view name, double value, double maximum, const std::string_view* context)
{
    // Only the upper end is limited. NaN compares false and is returned as it is, as are negative
    // values of any size.
    if (value > maximum)
        ThrowTooBig(name, SixDecimalText(value), SixDecimalText(maximum), context);
    return value;
}

float CheckedFloat(std::string_view name, double value, float maximum, const std::string_view* context)
{
    // Beyond the float range the conversion would be undefined; it saturates to infinity.
    float converted;
    if (value > std::numeric_limits<float>::max())
        converted = std::numeric_limits<float>::infinity();
    else if (value < -std::numeric_limits<float>::max())
        converted = -std::numeric_limits<float>::infinity();
    else
        converted = static_cast<float>(value);
    // Compared after narrowing, so a value equal to the limit in float precision passes: 0.7 as a
    // double is slightly above 0.7f, but converts to exactly 0.7f. An infinity from the saturation
    // above still exceeds any finite maximum and throws.
    if (converted > maximum)
        ThrowTooBig(name, SixDecimalText(converted), SixDecimalText(maximum), context);
    return converted;
}

int32_t CheckedInt(std::string_view name, double value, int32_t maximum, const std::string_view* context)
{
    // The fraction is dropped before the comparison: with maximum 10, 10.9 reads as 10 and 11
    // throws. The test must precede TruncateToInt32, which saturates: 3e9 would otherwise become
    // 2147483647 and pass a maximum of that size. NaN skips the test and reads as 0.
    if (!std::isnan(value) && std::trunc(value) > static_cast<double>(maximum))
        ThrowTooBig(name, TruncatedDecimalText(value), std::to_string(maximum), context);
    return TruncateToInt32(value);
}

uint64_t CheckedUInt64(std::string_view name, double value, uint64_t maximum, const std::string_view* context)
{
    constexpr double kTwoTo64 = 18446744073709551616.0;
    const double truncated = std::trunc(value);
    // From 2^64 on, the cast below would be undefined, and no uint64 maximum could admit the value
    // anyway. Positive infinity ends here too.
    if (truncated >= kTwoTo64)
        ThrowTooBig(name, TruncatedDecimalText(value), std::to_string(maximum), context);
    // Negative values mean nothing for the counts and sizes read this way: they read as 0.
    const uint64_t converted = (std::isnan(truncated) || truncated <= 0.0) ? 0 : static_cast<uint64_t>(truncated);
    // Compared as integers, because a large maximum is not exact in a double: the greatest uint64
    // would round up to 2^64.
    if (converted > maximum)
        ThrowTooBig(name, std::to_string(converted), std::to_string(maximum), context);
    return converted;
}

// The lookup shared by the four required numeric getters. The line reported on failure is the one
// in here whichever getter asked, so the context is what tells the requests apart.
const XmlAttribute& RequiredFromNodeOrStyle(std::string_view name, const XmlNode* node, const XmlNode* style,
                                            std::string_view context)
{
    const XmlAttribute* attribute = GetAttribute(name, node, style);
    if (attribute == nullptr)
        ThrowRequiredAttribute(name, context, TARVEL_SOURCE_FILE_NAME, __LINE__);
    return *attribute;
}

// Copies text into the document's memory pool, because rapidxml nodes keep bare pointers to their
// strings. Empty text needs its own case: allocate_string takes a size of 0 as a request to
// measure a zero-terminated source, which a string_view need not be. Other copies carry no
// terminator, so callers must pass the size along with the pointer.
const char* AllocateText(rapidxml::xml_document<>& document, std::string_view text)
{
    static const char empty[] = "";
    return text.empty() ? empty : document.allocate_string(text.data(), text.size());
}

XmlNode* CloneOne(rapidxml::xml_document<>& document, std::string_view name, const XmlNode& source,
                  const StringConstantMap& constants, bool dollarSyntax)
{
    const char* nodeName = AllocateText(document, name);
    // The null value means that the element's own text is not copied, only its name and
    // attributes.
    XmlNode* copy = document.allocate_node(rapidxml::node_element, nodeName, nullptr, name.size(), 0);
    for (const XmlAttribute* attribute = source.first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute())
    {
        const std::string value(ValueOf(*attribute));
        const std::string resolved =
            dollarSyntax ? ExpandConstantReferences(value, constants) : ExpandConstantsByName(value, constants);
        const std::string_view attributeName = NameOf(*attribute);
        // Both strings must be in the pool before they are attached: resolved is destroyed at the
        // end of this pass, while the attribute lives as long as the document. Appending keeps the
        // source's attribute order.
        copy->append_attribute(document.allocate_attribute(AllocateText(document, attributeName),
                                                           AllocateText(document, resolved), attributeName.size(),
                                                           resolved.size()));
    }
    return copy;
}

} // namespace

std::string SixDecimalText(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // Large enough for every finite double: at most 309 digits before the point, a sign, the point
    // and six decimals make 317 characters. The result of to_chars therefore needs no error check.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

// The size is taken from rapidxml because its strings need not be zero-terminated. The views from
// this and the next two functions point into the document's text and must not outlive it.
std::string_view NameOf(const XmlNode& node)
{
    return {node.name(), node.name_size()};
}

std::string_view NameOf(const XmlAttribute& attribute)
{
    return {attribute.name(), attribute.name_size()};
}

std::string_view ValueOf(const XmlAttribute& attribute)
{
    return {attribute.value(), attribute.value_size()};
}

const XmlAttribute* FindAttribute(const XmlNode& node, std::string_view name)
{
    for (const XmlAttribute* attribute = node.first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute())
    {
        if (NameOf(*attribute) == name)
        {
            AttributeReadLog::Note(&node, attribute);
            return attribute;
        }
    }
    // A miss is noted as well, as a null attribute for this node.
    AttributeReadLog::Note(&node, nullptr);
    return nullptr;
}

const XmlNode* FindChildElement(const XmlNode& node, std::string_view name)
{
    for (const XmlNode* child = node.first_node(); child != nullptr; child = child->next_sibling())
    {
        // Text and comment nodes are siblings of the elements, so the type is tested along with
        // the name.
        if (child->type() == rapidxml::node_element && NameOf(*child) == name)
            return child;
    }
    return nullptr;
}

const XmlAttribute* GetAttribute(std::string_view name, const XmlNode* node, const XmlNode* style)
{
    if (node == nullptr)
        ThrowNullNode(name);
    // When an index exists for this pair of node and style, its answer is final: a null result is
    // returned without scanning the lists. The read is noted here because FindAttribute is not
    // reached.
    if (const ScopedAttributeIndex* index = ScopedAttributeIndex::For(node, style))
    {
        const XmlAttribute* found = index->Find(name);
        AttributeReadLog::Note(node, found);
        return found;
    }
    // The node comes first, so its own attribute overrides one of the same name on the style.
    if (const XmlAttribute* own = FindAttribute(*node, name))
        return own;
    if (style == nullptr)
        return nullptr;
    // The style's attribute is read for the element.
    for (const XmlAttribute* attribute = style->first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute())
    {
        if (NameOf(*attribute) == name)
        {
            AttributeReadLog::Note(node, attribute);
            return attribute;
        }
    }
    // No note is needed for this miss, as FindAttribute has already noted the null for the node.
    return nullptr;
}

const XmlAttribute* GetPrefixedAttribute(std::string_view name, std::string_view prefix, const XmlNode* node,
                                         const XmlNode* style)
{
    // Names are short: the joined name goes on the stack.
    char buffer[96];
    // No terminator is stored, so a joined name of exactly 96 characters still fits. The view of
    // the buffer serves only the lookup; the attribute returned belongs to the XML.
    if (node != nullptr && prefix.size() + name.size() <= sizeof buffer)
    {
        std::copy(prefix.begin(), prefix.end(), buffer);
        std::copy(name.begin(), name.end(), buffer + prefix.size());
        return GetAttribute(std::string_view(buffer, prefix.size() + name.size()), node, style);
    }
    // Reached for longer names and for a null node, which is sent this way so that the message can
    // show the joined name.
    std::string fullName(prefix);
    fullName.append(name);
    if (node == nullptr)
        THROW_TARVEL_EXCEPTION("Node null when accessing to attribute " + fullName);
    return GetAttribute(fullName, node, style);
}

bool HasAnyAttribute(std::string_view prefix, const XmlNode* node, const XmlNode* style)
{
    if (const ScopedAttributeIndex* index = ScopedAttributeIndex::For(node, style))
        return index->HasAnyWithPrefix(prefix);
    // A null node is skipped here like a null style, where GetAttribute would throw. This scan
    // notes nothing in the read log, and an empty prefix matches any attribute at all.
    for (const XmlNode* holder : {node, style})
    {
        if (holder == nullptr)
            continue;
        for (const XmlAttribute* attribute = holder->first_attribute(); attribute != nullptr;
             attribute = attribute->next_attribute())
        {
            if (NameOf(*attribute).starts_with(prefix))
                return true;
        }
    }
    return false;
}

std::string GetRequiredAttribute(std::string_view name, const XmlNode* node, std::string_view context)
{
    const XmlAttribute* attribute = GetAttribute(name, node, nullptr);
    if (attribute == nullptr)
        ThrowRequiredAttribute(name, context, TARVEL_SOURCE_FILE_NAME, __LINE__);
    return std::string(ValueOf(*attribute));
}

double GetDoubleAttribute(std::string_view name, const XmlNode* node, const XmlNode* style, double defaultValue,
                          const DoubleConstantMap& constants, double maximum)
{
    const XmlAttribute* attribute = GetAttribute(name, node, style);
    // The default is returned unchecked, even if it is above maximum; the other optional getters
    // do the same. An attribute with empty text counts as present and goes to the evaluator.
    if (attribute == nullptr)
        return defaultValue;
    return CheckedDouble(name, EvaluateText(*attribute, constants), maximum, nullptr);
}

float GetFloatAttribute(std::string_view name, const XmlNode* node, const XmlNode* style, float defaultValue,
                        const DoubleConstantMap& constants, float maximum)
{
    const XmlAttribute* attribute = GetAttribute(name, node, style);
    if (attribute == nullptr)
        return defaultValue;
    return CheckedFloat(name, EvaluateText(*attribute, constants), maximum, nullptr);
}

int32_t GetIntAttribute(std::string_view name, const XmlNode* node, const XmlNode* style, int32_t defaultValue,
                        const DoubleConstantMap& constants, int32_t maximum)
{
    const XmlAttribute* attribute = GetAttribute(name, node, style);
    if (attribute == nullptr)
        return defaultValue;
    return CheckedInt(name, EvaluateText(*attribute, constants), maximum, nullptr);
}

int32_t GetIntAttribute(std::string_view name, const XmlNode* node, const XmlNode* style, int32_t defaultValue,
                        int32_t maximum)
{
    const std::optional<double> value = EvaluateAttribute(name, node, style);
    if (!value)
        return defaultValue;
    return CheckedInt(name, *value, maximum, nullptr);
}

uint64_t GetUInt64Attribute(std::string_view name, const XmlNode* node, const XmlNode* style, uint64_t defaultValue,
                            const DoubleConstantMap& constants, uint64_t maximum)
{
    const XmlAttribute* attribute = GetAttribute(name, node, style);
    if (attribute == nullptr)
        return defaultValue;
    return CheckedUInt64(name, EvaluateText(*attribute, constants), maximum, nullptr);
}

double GetRequiredDoubleAttribute(std::string_view name, const XmlNode* node, const XmlNode* style,
                                  const DoubleConstantMap& constants, std::string_view context, double maximum)
{
    const XmlAttribute& attribute = RequiredFromNodeOrStyle(name, node, style, context);
    // Passing the context's address puts it in front of a "too big" message too, not only of the
    // one for a missing attribute.
    return CheckedDouble(name, EvaluateText(attribute, constants), maximum, &context);
}

float GetRequiredFloatAttribute(std::string_view name, const XmlNode* node, const XmlNode* style,
                                const DoubleConstantMap& constants, std::string_view context, float maximum)
{
    const XmlAttribute& attribute = RequiredFromNodeOrStyle(name, node, style, context);
    return CheckedFloat(name, EvaluateText(attribute, constants), maximum, &context);
}

int32_t GetRequiredIntAttribute(std::string_view name, const XmlNode* node, const XmlNode* style,
                                const DoubleConstantMap& constants, std::string_view context, int32_t maximum)
{
    const XmlAttribute& attribute = RequiredFromNodeOrStyle(name, node, style, context);
    return CheckedInt(name, EvaluateText(attribute, constants), maximum, &context);
}

uint64_t GetRequiredUInt64Attribute(std::string_view name, const XmlNode* node, const XmlNode* style,
                                    const DoubleConstantMap& constants, std::string_view context, uint64_t maximum)
{
    const XmlAttribute& attribute = RequiredFromNodeOrStyle(name, node, style, context);
    return CheckedUInt64(name, EvaluateText(attribute, constants), maximum, &context);
}

bool GetBoolAttributeOrDefault(std::string_view name, const XmlNode* node, const XmlNode* style, bool defaultValue,
                               const DoubleConstantMap& constants)
{
    const XmlAttribute* attribute = GetAttribute(name, node, style);
    if (attribute == nullptr)
        return defaultValue;
    const std::string_view text = ValueOf(*attribute);
    // The size test keeps size - 3 from wrapping below zero. "${LOOP}" has 7 characters, so the
    // name is the 4 from position 2. A name that is not among the constants falls through, and the
    // text is read as written.
    if (text.size() >= 3 && text.starts_with("${") && text.ends_with("}"))
    {
        const auto found = constants.find(std::string(text.substr(2, text.size() - 3)));
        if (found != constants.end())
        {
            // A constant of 0.5 becomes 1 and is read as "1", while 0.4 and -0.4 both give "0".
            // The text has no decimals, so it has the form of a plain "0" or "1".
            const double rounded = std::round(found->second); // halves away from zero
            // The node can be dereferenced because GetAttribute has already thrown if it was null.
            return GetBoolAttribute(TruncatedDecimalText(rounded), NameOf(*node), name);
        }
    }
    return GetBoolAttribute(text, NameOf(*node), name);
}

std::optional<double> EvaluateAttribute(std::string_view name, const XmlNode* node, const XmlNode* style)
{
    const XmlAttribute* attribute = GetAttribute(name, node, style);
    if (attribute == nullptr)
        return std::nullopt;
    return EvaluateText(*attribute, NoConstants());
}

void ThrowRequiredAttribute(std::string_view name, std::string_view context, const char* file, unsigned line)
{
    std::string message;
    if (!context.empty())
    {
        message.append(context);
        message += ": ";
    }
    message += "Attribute (";
    message.append(name);
    message += ") required not defined";
    // Thrown directly rather than through the macro, so that the exception carries the file and
    // line handed in by the caller.
    throw CException(message, file, line);
}

int32_t TruncateToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    const double truncated = std::trunc(value);
    // Both int32 limits are exact in a double, so these comparisons are too. 3e9 gives 2147483647
    // and -2.9 gives -2.
    if (truncated >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (truncated <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(truncated);
}

int64_t TruncateToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    const double truncated = std::trunc(value);
    // 2^63 is exact in a double; the largest int64 is not.
    if (truncated >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();
    // This bound is the int64 minimum itself, so equality returns the right value without a cast.
    if (truncated <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(truncated);
}

std::string TruncatedDecimalText(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // The work stays in double so that values beyond every integer type keep their digits: 1e20
    // prints as 1 and twenty zeros. CheckedInt relies on this to report the value before
    // saturation.
    const double truncated = std::trunc(value) + 0.0; // + 0.0 turns -0 into 0
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), truncated, std::chars_format::fixed, 0);
    return std::string(buffer, result.ptr);
}

XmlNode* CloneNodeResolvingConstants(rapidxml::xml_document<>& document, std::string_view name, XmlNode* parent,
                                     const XmlNode& source, const StringConstantMap& constants, bool dollarSyntax)
{
    XmlNode* root = CloneOne(document, name, source, constants, dollarSyntax);
    // Attached before its children are copied, so parent must be neither source nor a node below
    // it: the loop would then meet the new elements as children to copy.
    if (parent != nullptr)
        parent->append_node(root);
    // Iterative, so that the depth of the copied tree costs no stack.
    std::vector<std::pair<const XmlNode*, XmlNode*>> pending{{&source, root}};
    while (!pending.empty())
    {
        // A copy of the pair, not a reference, since pop_back and the later emplace_back would
        // invalidate one.
        const auto [from, to] = pending.back();
        pending.pop_back();
        for (const XmlNode* child = from->first_node(); child != nullptr; child = child->next_sibling())
        {
            // Text, comments and other non-element children are left out of the copy.
            if (child->type() != rapidxml::node_element)
                continue;
            XmlNode* copy = CloneOne(document, NameOf(*child), *child, constants, dollarSyntax);
            // All children of one element are appended in this single pass, so siblings keep their
            // order although the last one pushed is the first to be filled.
            to->append_node(copy);
            pending.emplace_back(child, copy);
        }
    }
    return root;
}

} // namespace Tarvel::JuceTarvelLib
