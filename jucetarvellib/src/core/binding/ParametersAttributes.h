#pragma once

// The parameter attributes of one widget node: its main parameter, a numbered range
// ("multi-param"), lists of parameters ("multiple_params" children, possibly titled) and how
// its parameter tooltip behaves. Every widget factory reads them once into this record, which
// is where parameter names of a description become numeric ids (through the build context's
// parameter-id resolver).
//
// Thread: message thread only, like the build that reads them.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <rapidxml.hpp>

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

class SShared;
class SmartComponent;
class IViewControlled;
class IParameterControllerGenerator;

// Mode of "param-tooltip-popup".
enum TooltipPopupMode : int32_t
{
    TooltipPopupOff = 0,
    TooltipPopupOn = 1,
    TooltipPopupNotGiven = 2,
};

struct ParametersAttributes
{
    ParametersAttributes() = default;
    ParametersAttributes(ParametersAttributes&& other) noexcept { MoveFrom(other); }
    ParametersAttributes& operator=(ParametersAttributes&& other) noexcept
    {
        if (this != &other)
            MoveFrom(other);
        return *this;
    }
    ParametersAttributes(const ParametersAttributes&) = default;
    ParametersAttributes& operator=(const ParametersAttributes&) = default;

    // Takes every field; the source's vectors and name are left empty.
    void MoveFrom(ParametersAttributes& other) noexcept;

    std::string paramName;
    int32_t paramId = -1;
    bool isInternal = false;
    // The ids of a "multi-param" range and of "multiple_params" children, in reading order.
    std::vector<int32_t> paramIds;
    // The name of each id of a range, the title of each titled "multiple_params"; parallel to
    // paramIds while no untitled one was read.
    std::vector<std::string> paramNames;
    bool showTooltip = true;
    int32_t tooltipPopupMode = TooltipPopupNotGiven;
    bool showTooltipDescription = true;
    IParameterControllerGenerator* controllerGenerator = nullptr;
};

// One parameter attribute read and resolved.
struct ParamReference
{
    std::string paramName;
    int32_t paramId = -1;
    bool isInternal = false;
};

// A "multi-param" range may name at most this many indices: room for all of them is reserved
// before reading, and a description must not be able to exhaust memory that way.
inline constexpr int64_t kMaxMultiParamIndices = 65536;

ParametersAttributes GetParametersAttributes(const rapidxml::xml_node<>& node, const std::string& componentName,
                                             SShared& context, const std::string& mainAttribute);

// The attribute's parameter, constants expanded and resolved; the node's "internal" is passed
// to the resolver. Without an attribute: an error naming the component.
ParamReference GetParamIdFromAttribute(const rapidxml::xml_node<>& node, const std::string& componentName,
                                       const rapidxml::xml_attribute<>* attribute, SShared& context);

// The resolver's id; when it knows none, an error in a strict context, else the name read as
// a decimal number (-1 when it is none).
int32_t ResolveParamId(const std::string& componentName, SShared& context, const std::string& paramName,
                       bool& isInternal);

// Reads one "multiple_params" node. Answers the position of an existing title that the node
// overrode, if it did.
std::optional<size_t> ReadMultipleParamsNode(const rapidxml::xml_node<>& node, const std::string& componentName,
                                             SShared& context, std::vector<int32_t>& paramIds,
                                             std::vector<std::string>& paramNames);

// Reads the "multiple_params" and "params" children of the node's style, then of the node.
void CollectMultipleParams(const rapidxml::xml_node<>& node, const std::string& componentName, SShared& context,
                           std::vector<int32_t>& paramIds, std::vector<std::string>& paramNames);

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
