/*
 * Evaluates a text or arithmetic expression over named arguments and passes the result on.
 * Arguments come from bound parameters, from declared values with their own slots and from other
 * expressions, and they meet in the variable tables that Evaluate reads. Create parses the node,
 * the constructor fills the tables and registers the slots, and onAllGUILoaded links expressions
 * and signal sources, which have to be in the context by then. After that a changed argument can
 * lead to Evaluate, which emits the "Result" signal and then pushes the value into the dependent
 * expressions.
 */
#include "core/actions/values/Expression.h"

#include <cfloat>
#include <sstream>

#include <boost/signals2/signal.hpp>

#include "CException.h"
#include "CLog.h"
#include "ConstantExpansion.h"
#include "language/description/SShared.h"
#include "language/description/UIBuilderUtils.h"
#include "language/description/AttributeReadLog.h"
#include "language/description/XMLUtils.h"
#include "math/ArithmeticExpression.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
constexpr const char* kCreate = "Tarvel::JuceTarvelLib::Expression::Create";
constexpr const char* kLoaded = "Tarvel::JuceTarvelLib::Expression::onAllGUILoaded";

// Create takes every attribute not named here as an argument. A new setting has to be added to
// this list, or it would become a variable of the expression.
bool IsOwnAttribute(std::string_view name)
{
    return name == "title" || name == "evaluate" || name == "type" || name == "evaluate-on-change" || name == "dest" ||
           name == "slot" || name == "predefined-style";
}

// The text between the marker and the next ")", when the value holds both.
bool FindReference(const std::string& value, std::string_view marker, std::string& name)
{
    // For "normVal(Gain)" and the marker "normVal(" the name starts at 8 and the bracket is at 12,
    // which gives "Gain". The output is left alone when this returns false.
    const size_t at = value.find(marker);
    if (at == std::string::npos)
        return false;
    const size_t start = at + marker.size();
    const size_t close = value.find(')', start);
    if (close == std::string::npos)
        return false;
    name = value.substr(start, close - start);
    return true;
}

bool Differ(double a, double b)
{
    // NaN on either side counts as unchanged.
    return a < b || a > b;
}
} // namespace

// The constructor registers the one signal that fits the expression's type; Bool and Int share the
// int one.
struct Expression::OwnSignals
{
    boost::signals2::signal<void(int)> intResult;
    boost::signals2::signal<void(double)> doubleResult;
    boost::signals2::signal<void(const std::string&)> textResult;
};

// ---------------------------------------------------------------------------------------
// Variables

bool Expression::ExpressionVariables::SetIntValue(const std::string& name, int value)
{
    // A text expression keeps its arguments as strings, so 5 is stored and compared as "5".
    if (isText)
        return SetTextValue(name, std::to_string(value));
    // A new name starts at 0, so setting it to 0 first reports no change. The slots use the answer
    // to decide whether to evaluate again.
    double& stored = numbers.try_emplace(name, 0.0).first.value();
    const bool changed = Differ(stored, value);
    stored = value;
    return changed;
}

bool Expression::ExpressionVariables::SetDoubleValue(const std::string& name, double value)
{
    // Two doubles with the same SixDecimalText count as unchanged here.
    if (isText)
        return SetTextValue(name, SixDecimalText(value));
    double& stored = numbers.try_emplace(name, 0.0).first.value();
    const bool changed = Differ(stored, value);
    stored = value;
    return changed;
}

bool Expression::ExpressionVariables::SetTextValue(const std::string& name, const std::string& value)
{
    // An unknown name is created as an empty string, so giving it an empty value reports no
    // change.
    std::string& stored = texts[name];
    if (stored == value)
        return false;
    stored = value;
    return true;
}

// ---------------------------------------------------------------------------------------
// Creation

ExpressionType Expression::ParseType(const std::string& text)
{
    if (text == "bool")
        return ExpressionType::Bool;
    if (text == "int")
        return ExpressionType::Int;
    if (text == "double")
        return ExpressionType::Double;
    if (text == "string")
        return ExpressionType::String;
    throw CException("[Expression] Invalid type " + text, kCreate, __LINE__);
}

// Sorts the attributes into parameter references, expression references and initial values, then
// adds the child elements as declared arguments. Constants are expanded before the reference
// markers are searched, so a constant may supply the whole reference.
Expression* Expression::Create(const rapidxml::xml_node<>& node, const std::string& title, SShared& context)
{
    const std::string text = context.GetRequiredResolvedAttribute("evaluate", &node, {});
    const ExpressionType type = ParseType(context.GetRequiredStringAttribute("type", &node, nullptr, {}));
    const bool isText = type == ExpressionType::String;

    ParameterArguments parameters;
    DeclaredArguments declared;
    std::vector<ExpressionReference> references;
    // Every attribute is the expression's own or one of its references.
    AttributeReadLog::NoteAllRead(node);
    for (const rapidxml::xml_attribute<>* attribute = node.first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute())
    {
        const std::string name(NameOf(*attribute));
        if (IsOwnAttribute(name))
            continue;
        const std::string raw(ValueOf(*attribute));
        const std::string value = context.ExpandConstants(raw);
        std::string reference;
        // The flag also decides below whether the argument gets the normalized or the mapped
        // value. A value that holds both markers counts as normalized.
        const bool normalised = FindReference(value, "normVal(", reference);
        if (normalised || FindReference(value, "mappedVal(", reference))
        {
            bool internal = false;
            const int32_t id = context.parameterIdResolver(title, reference, internal);
            if (id == -1)
                throw CException("[Expression] Unknown parameter in attribute" + value, kCreate, __LINE__);
            parameters[name] = ParameterArgument{id, !normalised};
        }
        else if (FindReference(value, "exprVal(", reference))
            references.push_back({reference, name});
        else
        {
            if (declared.count(name) != 0)
                THROW_TARVEL_EXCEPTION("attribute " + name + " is defined several times");
            // Text arguments take the value with its constants expanded; numeric ones evaluate the
            // raw text, with the constants given to the evaluator by name.
            ArgumentDeclaration argument;
            if (isText)
            {
                argument.textValue = value;
                argument.type = ExpressionType::String;
            }
            else
                argument.value = ArithmeticExpression::Evaluate(raw, context.doubleConstants);
            declared.emplace(name, std::move(argument));
        }
    }

    UIBuilderUtils::ForEachChildNode(&node, context, [&](const rapidxml::xml_node<>& child) {
        const std::string name(NameOf(child));
        // The declared map grows with each child, so two children of one name collide here just as
        // a child and an attribute do.
        if (declared.count(name) != 0 || parameters.count(name) != 0)
            THROW_TARVEL_EXCEPTION("Argument " + name +
                                   " is already defined. Remove it from the standard value attributes");
        ArgumentDeclaration argument;
        const rapidxml::xml_attribute<>* typeAttribute = FindAttribute(child, "type");
        // Without a type the argument follows the expression: String in a text expression and
        // otherwise Int, even when the result is a Double.
        argument.type = typeAttribute != nullptr
                            ? ParseType(context.ExpandConstants(std::string(ValueOf(*typeAttribute))))
                            : (isText ? ExpressionType::String : ExpressionType::Int);
        if (argument.type == ExpressionType::String)
        {
            if (const rapidxml::xml_attribute<>* initial = FindAttribute(child, "default"))
                argument.textValue = context.ExpandConstants(std::string(ValueOf(*initial)));
        }
        else
            argument.value = GetDoubleAttribute("default", &child, nullptr, 0.0, context.doubleConstants, DBL_MAX);
        // Source and signal are just stored here; onAllGUILoaded makes the connection, and only
        // when both are given.
        if (const rapidxml::xml_attribute<>* source = FindAttribute(child, "src"))
            argument.source = context.ExpandConstants(std::string(ValueOf(*source)));
        if (const rapidxml::xml_attribute<>* signal = FindAttribute(child, "signal"))
            argument.signal = context.ExpandConstants(std::string(ValueOf(*signal)));
        declared.emplace(name, std::move(argument));
    });

    // Held in a unique_ptr so that an exception from the steps below frees the object.
    auto expression =
        std::make_unique<Expression>(title, context.parameterControllerGenerator, text, type, std::move(parameters),
                                     std::move(declared), std::move(references), context);
    // The constructor fills the variables without evaluating, so it is early enough to set this
    // afterwards.
    expression->m_evaluateOnChange = GetBoolAttributeOrDefault("evaluate-on-change", &node, context.GetNodeStyle(&node),
                                                               true, context.doubleConstants);
    std::string slot, destination;
    // A null target means that there is nothing to connect, and the expression is created without
    // a destination.
    if (Slots* target = context.GetConnectorDestination(node, slot, destination))
        if (!SignalConnector(expression.get(), target).ConnectSignalToSlot("Result", slot))
            THROW_TARVEL_EXCEPTION("Cannot connect expression (" + title + ") to slot " + slot + " for component (" +
                                   destination + ")");
    return expression.release();
}

namespace
{
// Two arguments may read the same parameter, and its id then appears twice.
std::vector<int32_t> ParameterIds(const Expression::ParameterArguments& arguments)
{
    std::vector<int32_t> ids;
    ids.reserve(arguments.size());
    for (const auto& [name, argument] : arguments)
        ids.push_back(argument.paramId);
    return ids;
}
} // namespace

// Base classes are initialised before members, so ParameterIds reads the arguments before they are
// moved from. The context is kept as a pointer and read again in onAllGUILoaded, so it has to live
// until then.
Expression::Expression(const std::string& title, IParameterControllerGenerator* generator, std::string text,
                       ExpressionType type, ParameterArguments parameterArguments, DeclaredArguments declaredArguments,
                       std::vector<ExpressionReference> references, SShared& context)
    : ISmartComponentListener(title)
    , IViewControlled(generator, ParameterIds(parameterArguments), nullptr)
    , m_text(std::move(text))
    , m_type(type)
    , m_parameterArguments(std::move(parameterArguments))
    , m_declaredArguments(std::move(declaredArguments))
    , m_signals(std::make_unique<OwnSignals>())
    , m_references(std::move(references))
    , m_context(&context)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const bool isText = m_type == ExpressionType::String;
    if (isText)
        RegisterSignal("Result", &m_signals->textResult);
    else if (m_type == ExpressionType::Double)
        RegisterSignal("Result", &m_signals->doubleResult);
    else
        RegisterSignal("Result", &m_signals->intResult);

    // Has to be set before the first numeric Set call, since those choose between the two tables
    // by it.
    m_variables.isText = isText;
    // Starting from the constants lets the expression use them by name. An argument with the same
    // name as a constant replaces it in this table.
    if (isText)
        m_variables.texts = context.stringConstants;
    else
        m_variables.numbers = context.doubleConstants;

    for (const auto& [name, argument] : m_declaredArguments)
    {
        // Values go straight into the table, so no evaluation runs while the object is still under
        // construction.
        if (argument.type == ExpressionType::String)
            m_variables.SetTextValue(name, argument.textValue);
        else
            m_variables.SetDoubleValue(name, argument.value);
        // The slot captures its own copy of the name, since it is called long after this loop has
        // ended. Both numeric slots exist for each declared argument, whatever its type, so a
        // source can connect by the type it sends.
        RegisterSlot<void(int)>("SetInt_" + name, [this, name = name](int value) {
            OnArgumentChanged(m_variables.SetIntValue(name, value));
        });
        RegisterSlot<void(double)>("SetDouble_" + name, [this, name = name](double value) {
            OnArgumentChanged(m_variables.SetDoubleValue(name, value));
        });
        // String slots exist only in text expressions, where the text table is the one evaluated.
        if (isText)
            RegisterSlot<void(const std::string&)>("SetString_" + name, [this, name = name](const std::string& value) {
                OnArgumentChanged(m_variables.SetTextValue(name, value));
            });
    }
    // Works whatever evaluate-on-change says, which makes it the way to get a result when that is
    // off.
    RegisterSlot<void()>("Evaluate", [this] { Evaluate(); });
    // Gives each parameter argument a defined value until its parameter is read. Arguments fed by
    // other expressions are not set here; they get their first value when those push it.
    for (const auto& [name, argument] : m_parameterArguments)
        m_variables.SetDoubleValue(name, 0.0);
}

Expression::~Expression()
{
    // The signals go before the slot tables, which end the connections into this object.
    m_signals.reset();
}

// ---------------------------------------------------------------------------------------
// Updates

void Expression::OnArgumentChanged(bool changed)
{
    // A slot call that leaves the value as it was ends here, so repeated equal values cause no new
    // results.
    if (changed && m_evaluateOnChange)
        Evaluate();
}

// Unlike the slots, this evaluates even when the argument has not changed.
void Expression::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    UpdateArgumentsFromParameter(id);
    if (m_evaluateOnChange)
        Evaluate();
}

void Expression::UpdateArgumentsFromParameter(int32_t id)
{
    // The loop goes on after a match because several arguments may use one parameter, for example
    // one normalized and one mapped.
    for (const auto& [name, argument] : m_parameterArguments)
    {
        if (argument.paramId != id)
            continue;
        IParameterController& controller = GetParameterController(id);
        // A mapped argument depends on the expression first and the parameter second: a text
        // expression takes the value text, otherwise a discrete parameter gives its index and a
        // continuous one goes through its mapping.
        if (!argument.mapped)
            m_variables.SetDoubleValue(name, controller.GetNormalizedValue());
        else if (m_type == ExpressionType::String)
        {
            std::string text;
            controller.GetValueText(text);
            m_variables.SetTextValue(name, text);
        }
        else if (controller.IsDiscrete())
            m_variables.SetIntValue(name, controller.GetValueIndex());
        else
            m_variables.SetDoubleValue(name, controller.GetMapping().FromNormalized(controller.GetNormalizedValue()));
    }
}

void Expression::Evaluate()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_evaluating)
    {
        // Expressions that feed each other come back here: the cycle ends at this one.
        if (!m_cycleLogged)
        {
            m_cycleLogged = true;
            CLog::Log("gui", CLog::Warning,
                      "[Expression]" + GetListenerName() +
                          " is part of a cycle of expressions; the nested evaluation of " + m_text + " is skipped");
        }
        return;
    }
    m_evaluating = true;
    // Clears the flag on every way out, including the early return of the text branch and
    // exceptions. A flag left set would make all later evaluations look like cycles and skip them.
    struct Reset
    {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_evaluating};
    try
    {
        if (m_type == ExpressionType::String)
        {
            // For text, evaluating means replacing: the references in m_text are filled from the
            // variable table, with no arithmetic.
            const std::string text = ExpandConstants(m_text, m_variables.texts);
            if (!m_signals->textResult.empty())
                m_signals->textResult(text);
            PushToDependents(0.0, &text);
            return;
        }
        const double result = ArithmeticExpression::Evaluate(m_text, m_variables.numbers);
        // An emission without a connected slot still takes the signal's lock: skipped.
        switch (m_type)
        {
        // Anything above zero is true: 0.3 sends 1, while 0, -2 and NaN send 0.
        case ExpressionType::Bool:
            if (!m_signals->intResult.empty())
                m_signals->intResult(result > 0.0 ? 1 : 0);
            break;
        case ExpressionType::Int:
            if (!m_signals->intResult.empty())
                m_signals->intResult(TruncateToInt32(result));
            break;
        default:
            if (!m_signals->doubleResult.empty())
                m_signals->doubleResult(result);
            break;
        }
        // The connected slots have run by now. Dependents get the value directly instead of
        // through a signal, and still inside the guard, so a cycle back to this expression is
        // caught.
        PushToDependents(result, nullptr);
    }
    catch (const CException& error)
    {
        // An expression that cannot be evaluated sends nothing, so its receivers keep their last
        // value, and the next change is evaluated as usual.
        LogEvaluationError("gui", GetListenerName(), m_text, error.what());
    }
}

// A string result comes in text and the number is then ignored; a numeric result comes with text
// null. The type of this expression picks the setter, and a target that is a text expression turns
// the number into a string itself.
void Expression::PushToDependents(double result, const std::string* text)
{
    for (const ExpressionDependent& dependent : m_dependents)
    {
        Expression& target = *dependent.target;
        bool changed = false;
        if (text != nullptr)
            changed = target.m_variables.SetTextValue(dependent.argumentName, *text);
        else if (m_type == ExpressionType::Double)
            changed = target.m_variables.SetDoubleValue(dependent.argumentName, result);
        else
            changed = target.m_variables.SetIntValue(dependent.argumentName, TruncateToInt32(result));
        // Runs depth first: the target and its own dependents finish before the next entry is
        // served. A target with evaluate-on-change off keeps the new value for its next
        // evaluation.
        if (changed && target.m_evaluateOnChange)
            target.Evaluate();
    }
}

// Completes the links that need other actions and components. Parameters are read first, so that
// evaluations set off by the later steps already see their real values.
void Expression::onAllGUILoaded()
{
    JUCE_ASSERT_MESSAGE_THREAD
    for (size_t i = 0; i < GetParamCount(); ++i)
        UpdateArgumentsFromParameter(GetParamIdFromIdx(i));

    for (const ExpressionReference& reference : m_references)
    {
        const auto found = m_context->actions.find(reference.expressionName);
        if (found == m_context->actions.end())
            throw CException("[Expression] Expression " + reference.expressionName + " not found", kLoaded, __LINE__);
        // A null action also fails the cast and is reported the same way.
        auto* other = dynamic_cast<Expression*>(found->second);
        if (other == nullptr)
            throw CException("[Expression] ISmartComponentListener " + reference.expressionName +
                                 " is not an expression",
                             kLoaded, __LINE__);
        // Registered before the evaluation below, so that the other expression's result already
        // reaches this one. If the other has evaluate-on-change off, its first value arrives when
        // something asks it to evaluate.
        other->m_dependents.push_back({this, reference.argumentName});
        if (other->m_evaluateOnChange)
            other->Evaluate();
    }

    for (const auto& [name, argument] : m_declaredArguments)
    {
        // Arguments without both names are left to be set through their slots from elsewhere.
        if (argument.source.empty() || argument.signal.empty())
            continue;
        Signals* source = nullptr;
        // Components are searched before actions, so an action that shares its name with an
        // existing component is not reached.
        if (const auto component = m_context->components.find(argument.source);
            component != m_context->components.end() && component->second != nullptr)
            source = component->second;
        else if (const auto action = m_context->actions.find(argument.source); action != m_context->actions.end())
        {
            source = dynamic_cast<Signals*>(action->second);
            if (source == nullptr)
                throw CException("[Expression] Action  " + argument.source + " does not send signals", kLoaded,
                                 __LINE__);
        }
        else
            throw CException("[Expression] no component nor action found under the name " + argument.source, kLoaded,
                             __LINE__);
        // A "bool" argument takes the int slot, as the signals that feed it are int ones.
        const std::string slot = (argument.type == ExpressionType::Double   ? "SetDouble_"
                                  : argument.type == ExpressionType::String ? "SetString_"
                                                                            : "SetInt_") +
                                 name;
        // The slot name has to match one registered by the constructor, for example
        // "SetDouble_gain" for a Double argument named gain.
        if (!SignalConnector(source, this).ConnectSignalToSlot(argument.signal, slot))
            throw CException("[Expression] Cannot connect signal " + argument.signal + " from source " +
                                 argument.source,
                             kLoaded, __LINE__);
    }

    // Sends a first result even if no argument has changed since construction. With
    // evaluate-on-change off, the expression stays silent until its "Evaluate" slot is called.
    if (m_evaluateOnChange)
        Evaluate();
}

// The level is checked before the line is built, because a failing expression can come here on
// each parameter update.
void Expression::LogEvaluationError(const std::string& category, const std::string& name, const std::string& text,
                                    const std::string& error)
{
    CLog* log = CLog::GetInstance();
    if (!log->IsEnabled(category, CLog::Error))
        return;
    std::ostringstream line;
    line << "[Expression]" << name << "Failed to evaluate expression " << text << ". Error returned: " << error;
    log->Write(category, CLog::Error, line);
}

} // namespace Tarvel::JuceTarvelLib
