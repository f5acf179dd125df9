/*
 * Reads component templates and lends their parameters to the context as constants while a
 * template is in use. LoadComponentTemplates fills the context's template map, with each
 * definition holding its body node and a typed parameter list. For a use, CollectTemplateArguments
 * gathers attribute texts, BindParameters converts them and writes them into the double, string
 * and colour tables, and UnbindParameters takes them out again. The list of saved constants links
 * the last two: it carries the values that binding displaced, so both calls must get the same list
 * and the same context.
 */
#include "language/description/ComponentTemplateDefinition.h"

#include <algorithm>

#include "CException.h"
#include "CLog.h"
#include "language/description/ColourSyntax.h"
#include "language/description/SShared.h"
#include "language/description/AttributeReadLog.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

namespace
{

// Says which of the context's three constant maps a key went into, so that a failed binding can
// erase it from the right one.
enum class Table
{
    Double,
    String,
    Colour,
};

// One constant added by the current use. The key is kept and not the parameter name, because the
// two can differ for text constants.
struct DefinedConstant
{
    Table table;
    std::string key;
};

[[noreturn]] void ThrowDefinedTwice(const std::string& name)
{
    THROW_TARVEL_EXCEPTION("template:: attribute " + name +
                           " is already defined in the map, probably declared twice in the definition node");
}

// Defines a constant of one table, saving the old value while a template body is expanded.
template <class Map, class Value>
void DefineConstant(Map& map, Table table, const std::string& key, const std::string& parameterName, Value value,
                    std::vector<SavedConstant>& saved, std::vector<DefinedConstant>& defined, bool redefine)
{
    // The caller has computed the value before this lookup, so an expression that mentions the
    // parameter's own name still sees the old constant. The parameter name serves only the error
    // message; the key is what the table holds.
    const auto found = map.find(key);
    if (found != map.end())
    {
        if (!redefine)
            ThrowDefinedTwice(parameterName);
        // Copied out before the erase, which ends the life of the entry the iterator points to.
        saved.push_back({key, found->second});
        map.erase(found);
    }
    // emplace leaves an existing entry untouched, so the new value gets in only because the old
    // one was erased above.
    map.emplace(key, std::move(value));
    // Noted only once the entry is in the table, so that undoing never erases a constant this use
    // did not add.
    defined.push_back({table, key});
}

// Suppose p was 5 and one use binds p twice, to 1 and then to 2: the list holds 5, then 1. Going
// backwards writes 1 and then 5, and p ends as 5.
void RestoreSaved(std::vector<SavedConstant>& saved, SShared& context)
{
    // Newest first: when one use saved a name twice, the older value must win.
    for (auto entry = saved.rbegin(); entry != saved.rend(); ++entry)
    {
        // The type held by the variant picks the table, and the name is already that table's key.
        // An entry that holds no value is passed over.
        if (const double* number = std::get_if<double>(&entry->previous))
            context.doubleConstants[entry->name] = *number;
        else if (const std::string* text = std::get_if<std::string>(&entry->previous))
            context.stringConstants[entry->name] = *text;
        else if (const uint32_t* colour = std::get_if<uint32_t>(&entry->previous))
            context.colourConstants[entry->name] = *colour;
    }
    // Emptied so that the list can serve again and a second restore changes nothing.
    saved.clear();
}

TemplateParameter::Type ParameterType(const std::string& type)
{
    if (type == "double")
        return TemplateParameter::Type::Double;
    if (type == "string")
        return TemplateParameter::Type::String;
    if (type == "color")
        return TemplateParameter::Type::Color;
    if (type == "index")
        return TemplateParameter::Type::Index;
    THROW_TARVEL_EXCEPTION("<attribute>: type " + type +
                           " is not supported. Supported types: 'double', 'string', 'color'");
}

// Gives the parameters named by the element's attributes the attributes' texts as defaults.
void OverrideDefaults(std::vector<TemplateParameter>& parameters, const rapidxml::xml_node<>& element)
{
    // Each is a parameter's default, or warned about below.
    AttributeReadLog::NoteAllRead(element);
    for (const rapidxml::xml_attribute<>* attribute = element.first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute())
    {
        const std::string_view name = NameOf(*attribute);
        // These three belong to the element itself and are never taken as parameter defaults, nor
        // do they cause the warning below.
        if (name == "id" || name == "predefined-style" || name == "title")
            continue;
        const auto parameter = std::find_if(parameters.begin(), parameters.end(),
                                            [name](const TemplateParameter& p) { return p.name == name; });
        if (parameter == parameters.end())
        {
            TLOG("gui", CLog::Warning,
                 "Inherited template defines an attribute \""
                     << name << "\" but this attribute is not defined in the base template. " << TARVEL_SOURCE_FILE_NAME
                     << ":" << __LINE__ << " [ComponentTemplateDefinition] ");
            continue;
        }
        // Stored as written; constants in it are resolved when the parameter is bound, unlike a
        // plain template's default, which is expanded on reading. An empty value removes the
        // default, so a parameter that is not a string then needs an argument again.
        parameter->defaultText = std::string(ValueOf(*attribute));
    }
}

} // namespace

ComponentTemplateDefinition::ComponentTemplateDefinition(const rapidxml::xml_node<>& definition,
                                                         const rapidxml::xml_node<>* templates, SShared& context)
    : definitionNode(&definition)
    , templatesNode(templates)
{
    for (const rapidxml::xml_node<>* child = definition.first_node("attribute"); child != nullptr;
         child = child->next_sibling("attribute"))
    {
        TemplateParameter parameter;
        parameter.type = ParameterType(context.GetRequiredResolvedAttribute("type", child, {}));
        parameter.name = context.GetRequiredResolvedAttribute("name", child, {});
        // CollectTemplateArguments leaves this attribute out, so a use could never supply a
        // parameter of that name.
        if (parameter.name == "predefined-style")
            THROW_TARVEL_EXCEPTION("Template: attribute name '" + parameter.name + "' is not allowed.");
        // Expanded now, with the constants known while the section is read.
        if (const XmlAttribute* defaultText = FindAttribute(*child, "default"))
            parameter.defaultText = context.ExpandKnownConstants(std::string(ValueOf(*defaultText)));
        parameters.push_back(std::move(parameter));
    }
}

// The body stays the base's node while the section is the inheriting one. The parameters are a
// copy, so new defaults do not reach back into the base.
ComponentTemplateDefinition::ComponentTemplateDefinition(const ComponentTemplateDefinition& base,
                                                         const rapidxml::xml_node<>& inheriting,
                                                         const rapidxml::xml_node<>* templates, SShared& context)
    : definitionNode(base.definitionNode)
    , templatesNode(templates)
    , parameters(base.parameters)
{
    // The style goes first so that the element's own attributes win: radius 4 in the style and 8
    // on the element leave a default of "8".
    if (const rapidxml::xml_node<>* style = context.GetNodeStyleOrThrow(inheriting))
        OverrideDefaults(parameters, *style);
    OverrideDefaults(parameters, inheriting);
    // Any child node counts here, text included, not just elements.
    if (inheriting.first_node() != nullptr)
        THROW_TARVEL_EXCEPTION(
            "Template: defining extra XML nodes is not supported when inheriting from a base template.");
}

void LoadComponentTemplates(const rapidxml::xml_node<>& templates, SShared& context)
{
    for (const rapidxml::xml_node<>* child = templates.first_node(); child != nullptr; child = child->next_sibling())
    {
        // Comments and text between the elements are passed over without an error.
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string_view kind = NameOf(*child);
        if (kind == "template")
        {
            const std::string id = context.GetRequiredResolvedAttribute("id", child, {});
            // The first colon separates the names: "big:button" defines "big" on the base
            // "button".
            const size_t colon = id.find(':');
            if (colon == std::string::npos)
            {
                // try_emplace builds the template only when the id is new, so the parameters of a
                // repeated one are not even read.
                context.componentTemplates.try_emplace(id, *child, &templates, context);
                continue;
            }
            const std::string name = id.substr(0, colon);
            const std::string baseId = id.substr(colon + 1);
            // The base has to be in the map by now, so it must stand earlier in this section or
            // come from one already loaded. This is checked even if the new name turns out to be
            // taken.
            const auto base = context.componentTemplates.find(baseId);
            if (base == context.componentTemplates.end())
                THROW_TARVEL_EXCEPTION("template: trying to inherit from undefined template \"" + baseId + "\"");
            if (context.componentTemplates.count(name) == 0)
                context.componentTemplates.emplace(
                    name, ComponentTemplateDefinition(base->second, *child, &templates, context));
        }
        else if (kind == "template-xml-file")
        {
            // The hook is optional; without it the element is logged and the remaining children
            // are still read.
            if (context.templateXmlFileLoader)
                context.templateXmlFileLoader(*child);
            else
                TLOG("gui", CLog::Warning, "template-xml-file skipped: no description loader");
        }
        else
        {
            THROW_TARVEL_EXCEPTION("templates can only have template children");
        }
    }
}

ComponentTemplateDefinition::ComponentTemplateDefinition(const rapidxml::xml_node<>* definition,
                                                         const rapidxml::xml_node<>* templates,
                                                         std::vector<TemplateParameter> parameterList)
    : definitionNode(definition)
    , templatesNode(templates)
    , parameters(std::move(parameterList))
{
}

// The saved list should hold nothing from another use that is still active: on failure, and later
// in UnbindParameters, the whole list is written back and cleared.
void ComponentTemplateDefinition::BindParameters(const std::map<std::string, std::string>& arguments,
                                                 std::vector<SavedConstant>& saved, SShared& context) const
{
    const bool redefine = context.nodeExpansionGuard;
    std::vector<DefinedConstant> defined;
    try
    {
        // Each parameter is in the tables before the next is converted, so a later text can build
        // on an earlier parameter.
        for (const TemplateParameter& parameter : parameters)
        {
            std::string text;
            // An argument goes before the default. A string without either is bound to an empty
            // text; the other types throw.
            if (const auto argument = arguments.find(parameter.name); argument != arguments.end())
                text = argument->second;
            else if (parameter.type == TemplateParameter::Type::String || !parameter.defaultText.empty())
                text = parameter.defaultText;
            else
                THROW_TARVEL_EXCEPTION("template:: attribute " + parameter.name +
                                       " must be defined or have a default value");

            switch (parameter.type)
            {
            case TemplateParameter::Type::Double:
                DefineConstant(context.doubleConstants, Table::Double, parameter.name, parameter.name,
                               ArithmeticExpression::Evaluate(text, context.doubleConstants), saved, defined, redefine);
                break;
            case TemplateParameter::Type::String:
                // The text constant may be stored under a decorated key, so key and plain name are
                // passed separately; errors show the plain name.
                DefineConstant(context.stringConstants, Table::String,
                               TemplateStringConstantKey(parameter.name, context), parameter.name,
                               context.ExpandKnownConstants(text), saved, defined, redefine);
                break;
            case TemplateParameter::Type::Color:
                DefineConstant(context.colourConstants, Table::Colour, parameter.name, parameter.name,
                               ParseColourArgb(context, text), saved, defined, redefine);
                break;
            case TemplateParameter::Type::Index:
            {
                // An index is published twice, as a number and as a text, both from the same
                // integer. The text therefore reads "3" and not "3.000000".
                const int32_t index = TruncateToInt32(ArithmeticExpression::Evaluate(text, context.doubleConstants));
                DefineConstant(context.doubleConstants, Table::Double, parameter.name, parameter.name,
                               static_cast<double>(index), saved, defined, redefine);
                DefineConstant(context.stringConstants, Table::String,
                               TemplateStringConstantKey(parameter.name, context), parameter.name,
                               std::to_string(index), saved, defined, redefine);
                break;
            }
            }
        }
    }
    catch (...)
    {
        // Undo exactly what this use defined, so that a failed use leaves the tables as it found them.
        for (auto entry = defined.rbegin(); entry != defined.rend(); ++entry)
        {
            if (entry->table == Table::Double)
                context.doubleConstants.erase(entry->key);
            else if (entry->table == Table::String)
                context.stringConstants.erase(entry->key);
            else
                context.colourConstants.erase(entry->key);
        }
        // Must follow the erasing: a restored constant has the same key as the one that displaced
        // it and would otherwise be erased with it.
        RestoreSaved(saved, context);
        throw;
    }
}

// Meant for a use whose BindParameters succeeded, since it erases by parameter name without
// checking who defined the constant. Text keys are worked out anew, so the context's dollarSyntax
// must be the same as at binding. Nested uses have to be unbound innermost first, or an outer
// value is lost.
void ComponentTemplateDefinition::UnbindParameters(std::vector<SavedConstant>& saved, SShared& context) const
{
    for (const TemplateParameter& parameter : parameters)
    {
        switch (parameter.type)
        {
        case TemplateParameter::Type::Double:
            context.doubleConstants.erase(parameter.name);
            break;
        case TemplateParameter::Type::String:
            EraseStringConstant(parameter.name, context);
            break;
        case TemplateParameter::Type::Color:
            context.colourConstants.erase(parameter.name);
            break;
        case TemplateParameter::Type::Index:
            context.doubleConstants.erase(parameter.name);
            EraseStringConstant(parameter.name, context);
            break;
        }
    }
    // Comes after all the erasing, so that the old values put back under the same names survive.
    RestoreSaved(saved, context);
}

void CollectTemplateArguments(std::map<std::string, std::string>& arguments, const rapidxml::xml_node<>& node)
{
    AttributeReadLog::NoteAllRead(node);
    for (const rapidxml::xml_attribute<>* attribute = node.first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute())
    {
        // Tested before the name, so an empty "id" or "predefined-style" is refused as well.
        if (attribute->value_size() == 0)
            THROW_TARVEL_EXCEPTION("template:: attribute has no value");
        const std::string_view name = NameOf(*attribute);
        if (name == "id" || name == "predefined-style")
            continue;
        // Name and value are copied, so the arguments do not depend on the XML text afterwards.
        arguments.insert_or_assign(std::string(name), std::string(ValueOf(*attribute)));
    }
}

// A parameter "radius" is stored as "radius" when dollarSyntax is set and as "${radius}"
// otherwise. Binding and erasing both take the key from here, which keeps them in step.
std::string TemplateStringConstantKey(const std::string& name, const SShared& context)
{
    return context.dollarSyntax ? name : "${" + name + "}";
}

void EraseStringConstant(const std::string& name, SShared& context)
{
    context.stringConstants.erase(TemplateStringConstantKey(name, context));
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
