#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <rapidxml.hpp>

#include "language/description/BasicShared.h"

// Attribute access shared by every reader of interface descriptions: an attribute is found
// by its exact name on the node, else on the node's predefined style (one step: inherited
// styles are stored merged). Numbers are arithmetic expressions over the double constants
// and must not exceed the caller's maximum. Errors are Tarvel::CException.
namespace Tarvel::JuceTarvelLib
{

using XmlNode = rapidxml::xml_node<>;
using XmlAttribute = rapidxml::xml_attribute<>;

std::string_view NameOf(const XmlNode& node);
std::string_view NameOf(const XmlAttribute& attribute);
std::string_view ValueOf(const XmlAttribute& attribute);
// The first attribute of exactly that name on the node alone, or null.
const XmlAttribute* FindAttribute(const XmlNode& node, std::string_view name);
// The first child element of exactly that name, or null.
const XmlNode* FindChildElement(const XmlNode& node, std::string_view name);

const XmlAttribute* GetAttribute(std::string_view name, const XmlNode* node, const XmlNode* style);
const XmlAttribute* GetPrefixedAttribute(std::string_view name, std::string_view prefix, const XmlNode* node,
                                         const XmlNode* style);
bool HasAnyAttribute(std::string_view prefix, const XmlNode* node, const XmlNode* style);
// The node's own attribute (never the style's), as written.
std::string GetRequiredAttribute(std::string_view name, const XmlNode* node, std::string_view context);

double GetDoubleAttribute(std::string_view name, const XmlNode* node, const XmlNode* style, double defaultValue,
                          const DoubleConstantMap& constants, double maximum);
float GetFloatAttribute(std::string_view name, const XmlNode* node, const XmlNode* style, float defaultValue,
                        const DoubleConstantMap& constants, float maximum);
int32_t GetIntAttribute(std::string_view name, const XmlNode* node, const XmlNode* style, int32_t defaultValue,
                        const DoubleConstantMap& constants, int32_t maximum);
// Without constants: the text must be a plain expression.
int32_t GetIntAttribute(std::string_view name, const XmlNode* node, const XmlNode* style, int32_t defaultValue,
                        int32_t maximum);
uint64_t GetUInt64Attribute(std::string_view name, const XmlNode* node, const XmlNode* style, uint64_t defaultValue,
                            const DoubleConstantMap& constants, uint64_t maximum);

double GetRequiredDoubleAttribute(std::string_view name, const XmlNode* node, const XmlNode* style,
                                  const DoubleConstantMap& constants, std::string_view context, double maximum);
float GetRequiredFloatAttribute(std::string_view name, const XmlNode* node, const XmlNode* style,
                                const DoubleConstantMap& constants, std::string_view context, float maximum);
int32_t GetRequiredIntAttribute(std::string_view name, const XmlNode* node, const XmlNode* style,
                                const DoubleConstantMap& constants, std::string_view context, int32_t maximum);
uint64_t GetRequiredUInt64Attribute(std::string_view name, const XmlNode* node, const XmlNode* style,
                                    const DoubleConstantMap& constants, std::string_view context, uint64_t maximum);

// "0"/"false" and "1"/"true"; a text "${NAME}" naming a double constant reads that constant
// rounded to an integer (halves away from zero).
bool GetBoolAttributeOrDefault(std::string_view name, const XmlNode* node, const XmlNode* style, bool defaultValue,
                               const DoubleConstantMap& constants);

// The attribute as an expression without any named constant; no value when absent.
std::optional<double> EvaluateAttribute(std::string_view name, const XmlNode* node, const XmlNode* style);

// "Attribute (NAME) required not defined", behind "CONTEXT: " when a context is given.
[[noreturn]] void ThrowRequiredAttribute(std::string_view name, std::string_view context, const char* file,
                                         unsigned line);

// Conversions of expression values. Truncation toward zero; values beyond the type's range
// saturate (NaN gives 0) instead of being undefined.
int32_t TruncateToInt32(double value);
int64_t TruncateToInt64(double value);
// The decimal text of the value truncated toward zero ("-0" never appears).
std::string TruncatedDecimalText(double value);
// "%f" of the C runtime (six decimals), without its dependence on the locale.
std::string SixDecimalText(double value);

// Copies source and its child elements, as an element called name, into document (attached
// to parent when given), every attribute value with its constants resolved: known ${NAME}
// references under dollarSyntax (others stay), constant names otherwise.
XmlNode* CloneNodeResolvingConstants(rapidxml::xml_document<>& document, std::string_view name, XmlNode* parent,
                                     const XmlNode& source, const StringConstantMap& constants, bool dollarSyntax);

} // namespace Tarvel::JuceTarvelLib
