#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include <rapidxml.hpp>

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

class SShared;

// Threads: message thread only, as the builder that reads descriptions.
struct TemplateParameter
{
    enum class Type : int32_t
    {
        Double = 0,
        String = 1,
        Color = 2,
        Index = 3,
    };

    std::string name;
    std::string defaultText; // empty: no default
    Type type = Type::Double;
};

// A constant that a template use overwrote, to be put back when the use ends.
struct SavedConstant
{
    std::string name;
    // double: numeric constant; string: text constant (under its table key); uint32_t: colour.
    std::variant<std::monostate, double, std::string, uint32_t> previous;
};

// A component template: a block of description nodes with typed parameters, expanded in
// place of every "template:<id>" element. The nodes belong to the loaded description.
class ComponentTemplateDefinition
{
public:
    ComponentTemplateDefinition(const rapidxml::xml_node<>* definition, const rapidxml::xml_node<>* templates,
                                std::vector<TemplateParameter> parameterList);
    // A plain template: its "attribute" children declare the parameters, its other children
    // are the body.
    ComponentTemplateDefinition(const rapidxml::xml_node<>& definition, const rapidxml::xml_node<>* templates,
                                SShared& context);
    // A template that reuses the base's body and parameters; the inheriting element's
    // attributes (and its style's) give the parameters new defaults. It may add nothing else.
    ComponentTemplateDefinition(const ComponentTemplateDefinition& base, const rapidxml::xml_node<>& inheriting,
                                const rapidxml::xml_node<>* templates, SShared& context);

    // Defines one constant per parameter, in declaration order, from the arguments of a use
    // or the defaults. A name that is already a constant is an error, except while a template
    // body is being expanded (the context's node-expansion guard): the old value is then saved
    // and overwritten. When a parameter fails, the ones bound before it are undone.
    void BindParameters(const std::map<std::string, std::string>& arguments, std::vector<SavedConstant>& saved,
                        SShared& context) const;
    // Removes the parameters' constants and puts the saved ones back.
    void UnbindParameters(std::vector<SavedConstant>& saved, SShared& context) const;

    const rapidxml::xml_node<>* definitionNode;
    // The "templates" element that defined it; an include removes its templates by it.
    const rapidxml::xml_node<>* templatesNode;
    std::vector<TemplateParameter> parameters;
};

// Reads a "templates" section into the context's template map: "template" children (a plain
// id, or "name:base" inheriting from a template read before) and "template-xml-file" children,
// which go to the context's hook for them. An id already in the map keeps its first template.
void LoadComponentTemplates(const rapidxml::xml_node<>& templates, SShared& context);

// Adds the node's attributes, except "id" and "predefined-style", to the arguments of a use;
// a later call overwrites equal names. An attribute without a value is an error.
void CollectTemplateArguments(std::map<std::string, std::string>& arguments, const rapidxml::xml_node<>& node);

// The table key of a template parameter's text constant: the bare name under the ${NAME}
// syntax, "${NAME}" under the name syntax.
std::string TemplateStringConstantKey(const std::string& name, const SShared& context);
void EraseStringConstant(const std::string& name, SShared& context);

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
