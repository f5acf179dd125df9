#pragma once

// The "expression" action: a formula over named arguments that come from parameters, from
// signals of other components and actions, and from the results of other expressions. It
// evaluates when an argument changes (or on its "Evaluate" slot) and publishes the result on
// its signal "Result". Numeric formulas go through the arithmetic evaluator; a "string"
// expression expands ${NAME} references over its text arguments.
//
// Expressions that feed each other in a cycle stop where the cycle closes: an expression that
// is asked to evaluate while it is evaluating skips that evaluation (logged once).
//
// Thread: message thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <rapidxml.hpp>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"
#include "language/description/BasicShared.h"
#include "language/signals/Signals.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

enum class ExpressionType : int32_t
{
    Bool = 0,
    Int = 1,
    Double = 2,
    String = 3,
};

class Expression : public DeclarativeUI::Signals,
                   public DeclarativeUI::Slots,
                   public DeclarativeUI::ISmartComponentListener,
                   public DeclarativeUI::IViewControlled
{
public:
    struct ParameterArgument
    {
        int32_t paramId = -1;
        // The parameter's own value (mapped, value index or text) rather than its normalised one.
        bool mapped = false;
    };
    struct ArgumentDeclaration
    {
        double value = 0.0;
        std::string textValue;
        std::string source;
        std::string signal;
        ExpressionType type = ExpressionType::Int;
    };
    struct ExpressionReference
    {
        std::string expressionName;
        std::string argumentName;
    };
    struct ExpressionDependent
    {
        Expression* target = nullptr;
        std::string argumentName;
    };
    // The values the formula may use. Each setter answers whether the stored value changed.
    struct ExpressionVariables
    {
        bool isText = false;
        DoubleConstantMap numbers;
        StringConstantMap texts;

        bool SetIntValue(const std::string& name, int value);
        bool SetDoubleValue(const std::string& name, double value);
        bool SetTextValue(const std::string& name, const std::string& value);
    };

    using ParameterArguments = std::map<std::string, ParameterArgument>;
    using DeclaredArguments = std::map<std::string, ArgumentDeclaration>;

    // The factory of the tag: reads the node, builds the action and wires "Result" to its
    // "dest"/"slot".
    static Expression* Create(const rapidxml::xml_node<>& node, const std::string& title,
                              DeclarativeUI::SShared& context);
    // "bool", "int", "double", "string"; any other text is a declaration error.
    static ExpressionType ParseType(const std::string& text);

    Expression(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator, std::string text,
               ExpressionType type, ParameterArguments parameterArguments, DeclaredArguments declaredArguments,
               std::vector<ExpressionReference> references, DeclarativeUI::SShared& context);
    ~Expression() override;

    void onAllGUILoaded() override;
    void UpdateViewFromModel(int32_t id) override;

    // Evaluates unconditionally (the "Evaluate" slot); a failure is logged, not thrown.
    void Evaluate();

    bool IsEvaluateOnChange() const { return m_evaluateOnChange; }
    void SetEvaluateOnChange(bool on) { m_evaluateOnChange = on; }
    ExpressionType GetType() const { return m_type; }
    const ExpressionVariables& GetVariables() const { return m_variables; }

    // Writes "[Expression]<name>Failed to evaluate expression <text>. Error returned: <error>"
    // at error level in the category; builds nothing when that level is off.
    static void LogEvaluationError(const std::string& category, const std::string& name, const std::string& text,
                                   const std::string& error);

private:
    struct OwnSignals;

    void UpdateArgumentsFromParameter(int32_t id);
    // The setters of the argument slots: evaluate when the value changed and asked to.
    void OnArgumentChanged(bool changed);
    void PushToDependents(double result, const std::string* text);

    std::string m_text;
    ExpressionType m_type;
    bool m_evaluateOnChange = true;
    ParameterArguments m_parameterArguments;
    DeclaredArguments m_declaredArguments;
    ExpressionVariables m_variables;
    std::unique_ptr<OwnSignals> m_signals;
    std::vector<ExpressionReference> m_references;
    DeclarativeUI::SShared* m_context;
    std::vector<ExpressionDependent> m_dependents;
    bool m_evaluating = false;
    bool m_cycleLogged = false;
};

} // namespace Tarvel::JuceTarvelLib
