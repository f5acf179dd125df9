/*
 * Expands the structural elements of a description recursively until only ordinary elements are
 * left for the caller's callback. Loops, conditions, local constants and template bodies lead back
 * into ExpandNode with the same filter, callback and flags, while nodes with replace or group
 * children and arrays go to ExpandReplaceNode. The constants in force travel in the shared
 * context, not in parameters, so the order in which they are defined and removed decides what an
 * inner element sees. Scope objects undo those changes, which keeps the context consistent when a
 * callback or a malformed node throws.
 */
#include "language/description/UIBuilderUtils.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>

#include "CException.h"
#include "CLog.h"
#include "language/performance/CTiming.h"
#include "language/description/ColourSyntax.h"
#include "language/description/ForLoopVariable.h"
#include "language/description/ReplaceNode.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI::UIBuilderUtils
{

namespace
{

constexpr std::string_view kTemplatePrefix = "template:";

[[noreturn]] void ThrowReplaceForbidden()
{
    THROW_TARVEL_EXCEPTION("<array> and <replace> nodes are not supported in this context. Use <for> instead.");
}

// One level of structural expansion; the count is bounded so that a description cannot
// exhaust the stack.
class DepthScope
{
public:
    // With a limit of 500, the 500th nested scope is accepted and the 501st throws. The test
    // precedes the increment because the destructor of a scope that failed to construct does not
    // run, and the count would stay one too high.
    explicit DepthScope(SShared& context)
        : m_context(context)
    {
        if (context.expansionDepth >= SShared::kMaxExpansionDepth)
            THROW_TARVEL_EXCEPTION("Description nodes nested too deeply: more than " +
                                   std::to_string(SShared::kMaxExpansionDepth) +
                                   " levels of elements, loops, conditions and templates.");
        ++context.expansionDepth;
    }
    ~DepthScope() { --m_context.expansionDepth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

private:
    SShared& m_context;
};

std::string TitleOf(const XmlNode& node)
{
    const XmlAttribute* title = FindAttribute(node, "title");
    return title != nullptr ? std::string(ValueOf(*title)) : std::string();
}

// The timer of a "for" or "array" that carries a title, when its caller asks for timing.
void StartArrayTimer(std::optional<Tarvel::CTiming>& timer, const XmlNode& arrayNode, const XmlNode& parent,
                     ExpandFlags flags)
{
    if (!HasFlag(flags, ExpandFlags::TimeArrays))
        return;
    const XmlAttribute* title = FindAttribute(arrayNode, "title");
    if (title == nullptr)
        return;
    // The optional belongs to the caller, so the timer lives until the caller's branch ends and
    // spans the whole expansion.
    timer.emplace("Build Array " + std::string(ValueOf(*title)) + " - parent : " + TitleOf(parent), CLog::Info,
                  "timing");
}

// Local constants of a "with" node, removed when the scope ends, normally or not. Only what
// this scope added is removed.
class WithScope
{
public:
    // Adds nothing itself. A destructor runs only for a fully constructed object, so with a
    // separate Add the names recorded before an exception are still removed.
    explicit WithScope(SShared& context)
        : m_context(context)
    {
    }
    ~WithScope()
    {
        for (const std::string& name : m_strings)
            m_context.stringConstants.erase(name);
        for (const std::string& name : m_doubles)
            m_context.doubleConstants.erase(name);
        for (const std::string& name : m_colours)
            m_context.colourConstants.erase(name);
    }
    WithScope(const WithScope&) = delete;
    WithScope& operator=(const WithScope&) = delete;

    void Add(const WithConstants& constants)
    {
        for (const auto& [name, text] : constants.strings)
        {
            // The name is recorded only after the add succeeded; if the add throws, the destructor
            // does not erase a constant that this scope did not define.
            m_context.AddStringConstant(name, text, false);
            m_strings.push_back(name);
        }
        for (const auto& [name, value] : constants.doubles)
        {
            m_context.AddDoubleConstant(name, value, false);
            m_doubles.push_back(name);
            // A number is defined as a string constant as well, so its name goes into both lists
            // and both entries are removed.
            m_context.AddStringConstant(name, TruncatedDecimalText(value), false);
            m_strings.push_back(name);
        }
        for (const auto& [name, colour] : constants.colours)
        {
            m_context.AddColourConstant(name, colour, false);
            m_colours.push_back(name);
        }
    }

private:
    SShared& m_context;
    std::vector<std::string> m_strings;
    std::vector<std::string> m_doubles;
    std::vector<std::string> m_colours;
};

// A template use in progress: its parameters bound as constants, the template marked active
// and the node-expansion guard set; all undone when the scope ends, normally or not.
class TemplateUseScope
{
public:
    TemplateUseScope(SShared& context, const std::string& id, const ComponentTemplateDefinition& definition,
                     const std::map<std::string, std::string>& arguments)
        : m_context(context)
        , m_definition(definition)
        , m_previousGuard(context.nodeExpansionGuard)
    {
        // Binding comes before the guard is set, so it runs under the guard of the surrounding
        // expansion: for a use inside another template's body that is true, which lets parameters
        // reuse existing constant names.
        m_definition.BindParameters(arguments, m_saved, context);
        context.activeTemplates.push_back(id);
        context.nodeExpansionGuard = true;
    }
    ~TemplateUseScope()
    {
        // Undone in reverse order of the constructor. The saved guard is put back instead of
        // false, because the end of an inner use must leave it set for the rest of the outer body.
        m_context.nodeExpansionGuard = m_previousGuard;
        m_context.activeTemplates.pop_back();
        m_definition.UnbindParameters(m_saved, m_context);
    }
    TemplateUseScope(const TemplateUseScope&) = delete;
    TemplateUseScope& operator=(const TemplateUseScope&) = delete;

private:
    SShared& m_context;
    // Held by reference, so the definition must outlive the scope; ExpandTemplateUse declares its
    // copy before the scope for that reason.
    const ComponentTemplateDefinition& m_definition;
    bool m_previousGuard;
    std::vector<SavedConstant> m_saved;
};

void ExpandTemplateUse(const XmlNode& use, std::string_view tag, SShared& context, std::string_view filter,
                       const NodeCallback& callback, ExpandFlags flags)
{
    // "template:knob" gives the id "knob"; the caller has checked that something follows the
    // prefix.
    const std::string id(tag.substr(kTemplatePrefix.size()));
    const auto found = context.componentTemplates.find(id);
    if (found == context.componentTemplates.end())
        THROW_TARVEL_EXCEPTION(std::string(kTemplatePrefix) + " invalid id: '" + id +
                               "' not found in the component template map");
    // A template whose body uses itself, directly or through other templates, would expand
    // without end.
    if (std::find(context.activeTemplates.begin(), context.activeTemplates.end(), id) != context.activeTemplates.end())
        THROW_TARVEL_EXCEPTION(std::string(kTemplatePrefix) + " template '" + id + "' is used inside its own body.");
    // Each use costs one unit, taken before any parameter is bound, so a refused use leaves no
    // constants to undo.
    context.SpendExpansionBudget();
    // A copy: the body may read further template sections into the map.
    const ComponentTemplateDefinition definition = found->second;

    std::map<std::string, std::string> arguments;
    // Style and use fill the same map, the style first. Swapping the two calls could change which
    // value a name given in both ends up with.
    if (const XmlNode* style = context.GetNodeStyleOrThrow(use))
        CollectTemplateArguments(arguments, *style);
    CollectTemplateArguments(arguments, use);

    TemplateUseScope scope(context, id, definition, arguments);
    ExpandNode(definition.definitionNode, context, filter, callback, flags);
}

bool ConditionHolds(const XmlNode& ifNode, SShared& context)
{
    const XmlAttribute* constant = FindAttribute(ifNode, "constant");
    if (constant == nullptr)
        ThrowRequiredAttribute("constant", NameOf(ifNode), TARVEL_SOURCE_FILE_NAME, __LINE__);
    const std::string text = context.ExpandKnownConstants(std::string(ValueOf(*constant)));
    // The fraction is cut off before the comparison: 1.9 becomes 1 and holds, 0.5 becomes 0 and
    // does not.
    const double value = std::trunc(ArithmeticExpression::Evaluate(text, context.doubleConstants));
    // The presence of the attribute is enough; its value is not read. It widens the test from
    // exactly 1 to anything above 0, so 3 then holds and -3 does not.
    if (FindAttribute(ifNode, "positive_or_negative") != nullptr)
        return value > 0.0;
    return value == 1.0;
}

// One pass over the children, where two searches would walk a long list twice.
bool HasReplaceOrGroupChild(const XmlNode& node)
{
    for (const XmlNode* child = node.first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string_view name = NameOf(*child);
        if (name == "replace" || name == "group")
            return true;
    }
    return false;
}

void LogMessageNode(const XmlNode& messageNode, SShared& context)
{
    CLog* log = CLog::GetInstance();
    // Leaving before the attributes are looked at saves the expansion when the channel is off; a
    // missing title or text is therefore reported only when it is on.
    if (!log->IsEnabled("gui", CLog::Notice))
        return;
    const XmlAttribute* title = FindAttribute(messageNode, "title");
    if (title == nullptr)
        ThrowRequiredAttribute("title", NameOf(messageNode), TARVEL_SOURCE_FILE_NAME, __LINE__);
    const XmlAttribute* text = FindAttribute(messageNode, "text");
    if (text == nullptr)
        ThrowRequiredAttribute("text", NameOf(messageNode), TARVEL_SOURCE_FILE_NAME, __LINE__);
    const std::string expanded = context.BasicShared::ExpandConstants(std::string(ValueOf(*text)));
    std::ostringstream line;
    line << "[XML][DEBUG] Message node " << ValueOf(*title) << ": " << expanded;
    if (FindAttribute(messageNode, "eval") != nullptr)
        line << ". Evaluated to: "
             << TruncatedDecimalText(ArithmeticExpression::Evaluate(expanded, context.doubleConstants));
    log->Write("gui", CLog::Notice, line);
}

} // namespace

void ExpandNode(const rapidxml::xml_node<>* node, SShared& context, std::string_view filter, NodeCallback callback,
                ExpandFlags flags)
{
    if (node == nullptr)
        return;
    DepthScope depth(context);
    const bool publishDoubles = HasFlag(flags, ExpandFlags::PublishDoubles);

    // Such children cause the whole node to be duplicated, so they must be found before the loop
    // below has passed earlier siblings to the callback.
    if (HasReplaceOrGroupChild(*node))
    {
        if (HasFlag(flags, ExpandFlags::ForbidReplace))
            ThrowReplaceForbidden();
        if (FindChildElement(*node, "for") != nullptr)
            THROW_TARVEL_EXCEPTION("Can't mix <for> and <replace> inside the same node");
        // The callback can be moved because the function returns next. The loop below passes
        // copies, since later siblings still need it.
        ExpandReplaceNode(*node, context, filter, std::move(callback), publishDoubles);
        return;
    }

    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string_view tag = NameOf(*child);

        if (tag == "for")
        {
            std::optional<Tarvel::CTiming> timer;
            StartArrayTimer(timer, *child, *node, flags);
            // The lambda passes the "for" element itself, so each pass expands the children of
            // that element again with the same filter and flags.
            RunForLoop(*child, context, publishDoubles, [&] { ExpandNode(child, context, filter, callback, flags); });
        }
        else if (tag.size() > kTemplatePrefix.size() && tag.starts_with(kTemplatePrefix))
        {
            // A tag of exactly "template:" has no id and does not get here; it is treated like an
            // ordinary element.
            ExpandTemplateUse(*child, tag, context, filter, callback, flags);
        }
        else if (tag == "attribute")
        {
            // Read by the component builder itself.
        }
        else if (tag == "if")
        {
            if (ConditionHolds(*child, context))
                ExpandNode(child, context, filter, callback, flags);
        }
        else if (tag == "with")
        {
            // All values are computed before any is defined, so one pair cannot use another of the
            // same node: with src="a" double="1", a double2="a+1" sees only an "a" defined further
            // out.
            const WithConstants constants = BuildWith(*child, context);
            WithScope scope(context);
            scope.Add(constants);
            ExpandNode(child, context, filter, callback, flags);
        }
        else if (tag == "array")
        {
            if (HasFlag(flags, ExpandFlags::ForbidReplace))
                ThrowReplaceForbidden();
            std::optional<Tarvel::CTiming> timer;
            StartArrayTimer(timer, *child, *node, flags);
            // Here the array element itself is the node to duplicate from, so its siblings are not
            // affected and the loop goes on.
            ExpandReplaceNode(*child, context, filter, callback, publishDoubles);
        }
        else if (tag == "message")
        {
            LogMessageNode(*child, context);
        }
        else if (filter.empty() || tag == filter)
        {
            // The filter applies only here: structural elements are expanded whatever it says, and
            // an ordinary element with another tag is passed over without an error.
            callback(*child);
        }
    }
}

void ForEachChildNode(const rapidxml::xml_node<>* node, SShared& context, NodeCallback callback, ExpandFlags flags)
{
    ExpandNode(node, context, {}, std::move(callback), flags);
}

WithConstants BuildWith(const rapidxml::xml_node<>& withNode, SShared& context)
{
    WithConstants constants;
    // The suffixes run "", "2", "3" and so on, and the first gap ends the list: with src, src2 and
    // src4, the last is not read.
    for (int source = 1;; ++source)
    {
        const std::string suffix = source == 1 ? std::string() : std::to_string(source);
        const std::string srcName = "src" + suffix;
        const XmlAttribute* src = FindAttribute(withNode, srcName);
        if (src == nullptr)
            return constants;
        const std::string stringName = "string" + suffix;
        const std::string doubleName = "double" + suffix;
        const std::string colorName = "color" + suffix;
        const XmlAttribute* text = FindAttribute(withNode, stringName);
        const XmlAttribute* number = FindAttribute(withNode, doubleName);
        const XmlAttribute* colour = FindAttribute(withNode, colorName);

        // Together these four checks leave exactly one kind of value, so the final else below can
        // dereference colour without a test.
        if (text == nullptr && number == nullptr && colour == nullptr)
            THROW_TARVEL_EXCEPTION("<with>: " + srcName + " needs " + stringName + " or " + doubleName + " or " +
                                   colorName + ".");
        if (text != nullptr && number != nullptr)
            THROW_TARVEL_EXCEPTION("<with>: " + srcName + " can't have both " + stringName + " and " + doubleName +
                                   ".");
        if (text != nullptr && colour != nullptr)
            THROW_TARVEL_EXCEPTION("<with>: " + srcName + " can't have both " + stringName + " and " + colorName + ".");
        if (number != nullptr && colour != nullptr)
            THROW_TARVEL_EXCEPTION("<with>: " + srcName + " can't have both " + doubleName + " and " + colorName + ".");

        std::string name(ValueOf(*src));
        if (text != nullptr)
        {
            // This goes through the override in SShared, so an "item_list(...)" text is stored as
            // the joined value names when parameters are known.
            constants.strings.emplace_back(std::move(name), context.ExpandConstants(std::string(ValueOf(*text))));
        }
        else if (number != nullptr)
        {
            const std::string expression = context.ExpandKnownConstants(std::string(ValueOf(*number)));
            constants.doubles.emplace_back(std::move(name),
                                           ArithmeticExpression::Evaluate(expression, context.doubleConstants));
        }
        else
        {
            constants.colours.emplace_back(std::move(name), ParseColourArgb(context, ValueOf(*colour)));
        }
    }
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI::UIBuilderUtils
