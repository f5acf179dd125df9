/*
 * Makes a template's parameters available as constants while its body is expanded, and takes them
 * away afterwards. CollectTemplateArguments gathers the attributes of a use, BindParameters turns
 * them into entries of the context's number, string and colour tables, and UnbindParameters erases
 * those and puts back the values they hid. The caller carries the saved list from bind to unbind,
 * and dollarSyntax must not change in between, or the string keys would differ. A bind that throws
 * has already undone itself, so unbind belongs only after one that returned.
 */
#include "DeclarativeUI/Language/ComponentTemplateDefinition.h"

#include "CException.h"
#include "DeclarativeUI/Language/SShared.h"
#include "DeclarativeUI/Language/XMLUtils.h"
#include "graphics/TColour.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

namespace
{

enum class Table
{
    Double,
    String,
    Colour,
};

// One entry made by the current bind, under the exact key used in its table, so that a failure can
// erase it.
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
    const auto found = map.find(key);
    if (found != map.end())
    {
        // Without redefine, any existing entry of that key is an error, whether it came from
        // outside or from an earlier parameter of the same use.
        if (!redefine)
            ThrowDefinedTwice(parameterName);
        saved.push_back({key, found->second});
        // Needed because emplace leaves an existing entry unchanged.
        map.erase(found);
    }
    map.emplace(key, std::move(value));
    defined.push_back({table, key});
}

// Example: with an outer w of 1 and a definition listing w twice, as 5 and 7, the list holds 1,
// then 5; going backwards writes 5, then 1, and 1 stays.
void RestoreSaved(std::vector<SavedConstant>& saved, SShared& context)
{
    // Newest first: when one use saved a name twice, the older value must win.
    for (auto entry = saved.rbegin(); entry != saved.rend(); ++entry)
    {
        // The type held by the variant alone decides which table the value returns to.
        if (const double* number = std::get_if<double>(&entry->previous))
            context.doubleConstants[entry->name] = *number;
        else if (const std::string* text = std::get_if<std::string>(&entry->previous))
            context.stringConstants[entry->name] = *text;
        else if (const uint32_t* colour = std::get_if<uint32_t>(&entry->previous))
            context.colourConstants[entry->name] = *colour;
    }
    saved.clear();
}

} // namespace

// The XML nodes are kept as pointers, so their document must outlive this object.
ComponentTemplateDefinition::ComponentTemplateDefinition(const rapidxml::xml_node<>* definition,
                                                         const rapidxml::xml_node<>* templates,
                                                         std::vector<TemplateParameter> parameterList)
    : definitionNode(definition), templatesNode(templates), parameters(std::move(parameterList))
{
}

// The saved list should come in empty, since a failure restores and clears everything in it.
void ComponentTemplateDefinition::BindParameters(const std::map<std::string, std::string>& arguments,
                                                 std::vector<SavedConstant>& saved, SShared& context) const
{
    const bool redefine = context.nodeExpansionGuard;
    std::vector<DefinedConstant> defined;
    try
    {
        // Order matters: each parameter sees those bound before it. With w bound as 10, a later h
        // whose text means twice w becomes 20.
        for (const TemplateParameter& parameter : parameters)
        {
            // The argument of the use wins over the default. A string may fall back to an empty
            // default; the other types need some text. Arguments that match no parameter are not
            // looked at.
            std::string text;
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
                // The text is evaluated before the old entry is replaced, so it can still refer to
                // an outer constant of the same name.
                DefineConstant(context.doubleConstants, Table::Double, parameter.name, parameter.name,
                               ArithmeticExpression::Evaluate(text, context.doubleConstants), saved, defined,
                               redefine);
                break;
            case TemplateParameter::Type::String:
                DefineConstant(context.stringConstants, Table::String,
                               TemplateStringConstantKey(parameter.name, context), parameter.name,
                               context.ExpandKnownConstants(text), saved, defined, redefine);
                break;
            case TemplateParameter::Type::Color:
                DefineConstant(context.colourConstants, Table::Colour, parameter.name, parameter.name,
                               TColour::ParseColour(context, text).getARGB(), saved, defined, redefine);
                break;
            case TemplateParameter::Type::Index:
            {
                // An index is a whole number stored twice, for arithmetic and for text: 2.9
                // becomes 2.0 in the number table and "2" in the string table.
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
        // Also brings back a value whose replacement failed before it was noted in the defined
        // list.
        RestoreSaved(saved, context);
        throw;
    }
}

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
    // Must follow the erasing, which would otherwise remove the outer values just put back.
    RestoreSaved(saved, context);
}

void CollectTemplateArguments(std::map<std::string, std::string>& arguments, const rapidxml::xml_node<>& node)
{
    for (const rapidxml::xml_attribute<>* attribute = node.first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute())
    {
        // Checked before the names are, so an empty id is refused too.
        if (attribute->value_size() == 0)
            THROW_TARVEL_EXCEPTION("template:: attribute has no value");
        const std::string_view name = NameOf(*attribute);
        // These two never become arguments, so a parameter with such a name can take only its
        // default.
        if (name == "id" || name == "predefined-style")
            continue;
        // Replaces a value the map already holds for that name, so the last one wins.
        arguments.insert_or_assign(std::string(name), std::string(ValueOf(*attribute)));
    }
}

// For a parameter title the key is title with dollarSyntax and ${title} without it. Number and
// colour tables use the plain name in both cases.
std::string TemplateStringConstantKey(const std::string& name, const SShared& context)
{
    return context.dollarSyntax ? name : "${" + name + "}";
}

void EraseStringConstant(const std::string& name, SShared& context)
{
    context.stringConstants.erase(TemplateStringConstantKey(name, context));
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
