#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <rapidxml.hpp>

#include "ConstantExpansion.h"
#include "math/ArithmeticExpression.h"

namespace Tarvel::JuceTarvelLib
{

// Colour constants hold 32-bit ARGB values (alpha in the top byte), so that code which only
// expands descriptions needs no graphics headers.
using ColourConstantMap = std::map<std::string, uint32_t, std::less<>>;
using DoubleConstantMap = ArithmeticExpression::ConstantMap;

// The constants of a description and the syntax they are written in. Enough on its own to
// expand texts outside the builder; the builder's context (SShared) adds what a build needs.
// Message thread only; not copyable.
class BasicShared
{
public:
    BasicShared() = default;
    virtual ~BasicShared() = default;
    BasicShared(const BasicShared&) = delete;
    BasicShared& operator=(const BasicShared&) = delete;

    // Strict expansion in the context's syntax: ${NAME} references when dollarSyntax is set
    // (an unknown name is an error), bare names otherwise.
    virtual std::string ExpandConstants(const std::string& text) const;
    // As above, but unknown ${NAME} references stay as written.
    std::string ExpandKnownConstants(const std::string& text) const;

    // The constant store. Adding an existing name fails unless ignoreIfExists is set, in which
    // case the old value stays. Under the name syntax two text constants where one contains the
    // other would make texts ambiguous, so such a pair is refused.
    bool AddStringConstant(const std::string& name, const std::string& text, bool ignoreIfExists);
    void AddColourConstant(const std::string& name, uint32_t colour, bool ignoreIfExists);
    void AddDoubleConstant(const std::string& name, double value, bool ignoreIfExists);
    // Gives existing text constants new texts, each expanded over the table as it stands then.
    void OverrideStringConstants(const std::map<std::string, std::string>& aliases, bool dollarSyntax);

    // The attribute of the node, else of its style, with its constants expanded strictly.
    std::string GetRequiredStringAttribute(std::string_view name, const rapidxml::xml_node<>* node,
                                           const rapidxml::xml_node<>* style, std::string_view context) const;
    // The node's own attribute with the known constants expanded; unknown references stay.
    std::string GetRequiredResolvedAttribute(std::string_view name, const rapidxml::xml_node<>* node,
                                             std::string_view context) const;

    StringConstantMap stringConstants;
    ColourConstantMap colourConstants;
    DoubleConstantMap doubleConstants;
    int32_t syntaxVersion = 1;
    // Set from syntaxVersion >= 2: text constants are written ${NAME} instead of NAME.
    bool dollarSyntax = false;
};

} // namespace Tarvel::JuceTarvelLib
