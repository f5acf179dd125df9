// The expression action: arguments from parameters, signals and other expressions, the typed
// result, evaluation on change, declaration errors and expressions feeding each other.
#include <memory>

#include "ValueActionsSupport.h"
#include "core/actions/values/Expression.h"
#include "language/description/XMLUtils.h"

namespace
{
using namespace ValueActionsTest;

// Make parses a text, creates its expression and enters it by title in the context, where exprVal
// and src look names up. Tests then listen to "Result", load the expressions and change a
// parameter or send a signal to see what comes out.
class ExpressionTest : public ValueActionTest
{
protected:
    // Builds the expression of the text and registers it among the actions of the build.
    Expression& Make(const std::string& text)
    {
        auto& xml = documents.emplace_back(std::make_unique<Xml>(text));
        const std::string title(Tarvel::JuceTarvelLib::ValueOf(*xml->Root().first_attribute("title")));
        // The vector holds pointers, so its growth does not move an expression and the reference
        // returned by Make stays valid when more are made.
        auto& made = expressions.emplace_back(Expression::Create(xml->Root(), title, context));
        context.actions[title] = made.get();
        return *made;
    }

    // Members are destroyed in reverse order, so the expressions go first and their documents
    // outlive them.
    std::vector<std::unique_ptr<Xml>> documents;
    std::vector<std::unique_ptr<Expression>> expressions;
};

TEST_F(ExpressionTest, FollowsItsParameterAndEvaluatesOnlyWhenAsked)
{
    const int32_t gain = Param("Gain", 7, 0.25f);
    for (const bool onChange : {true, false})
    {
        // The raw string needs the x delimiter because normVal(Gain) is followed by a quote, and
        // that pair would end a plain raw string.
        Expression& e = Make(std::string(R"(<expression title="E)") + (onChange ? "1" : "0") +
                             R"x(" evaluate="a * 2 + b" type="double" a="normVal(Gain)" b="1" evaluate-on-change=")x" +
                             (onChange ? "1" : "0") + R"("/>)");
        Recorder recorder;
        ASSERT_TRUE(recorder.Listen(&e, "Result", "Double"));
        // The first round left Gain at 0.5. Both rounds have to start from 0.25, and a direct
        // assignment restores it without a notification.
        registry.At(gain).value = 0.25f;
        e.onAllGUILoaded();
        Set(gain, 0.5f);
        // Loading gives 0.25 * 2 + 1 = 1.5 and the change gives 0.5 * 2 + 1 = 2.0.
        if (onChange)
            EXPECT_EQ(recorder.doubles, (std::vector<double>{1.5, 2.0})) << "on change";
        else
        {
            // Neither loading nor the change of Gain evaluates here. The later call reads the
            // current 0.5, so 1.5 does not appear at all.
            EXPECT_TRUE(recorder.doubles.empty());
            e.Evaluate();
            EXPECT_EQ(recorder.doubles, (std::vector<double>{2.0}));
        }
    }
}

TEST_F(ExpressionTest, ResultTypesAndWhatDependentsReceive)
{
    Expression& flag = Make(R"(<expression title="Flag" evaluate="0.4" type="bool"/>)");
    Expression& down = Make(R"(<expression title="Down" evaluate="-2.7" type="int"/>)");
    Expression& sum = Make(R"x(<expression title="Sum" evaluate="x + 10" type="double" x="exprVal(Flag)"/>)x");
    Recorder flags, downs, sums;
    // A "bool" result leaves through the Int form of the signal, as an "int" one does.
    ASSERT_TRUE(flags.Listen(&flag, "Result", "Int"));
    ASSERT_TRUE(downs.Listen(&down, "Result", "Int"));
    ASSERT_TRUE(sums.Listen(&sum, "Result", "Double"));
    flag.onAllGUILoaded();
    down.onAllGUILoaded();
    sum.onAllGUILoaded();
    // "bool" emits 1 for 0.4, but hands its dependents the value truncated: 0.
    EXPECT_EQ(flags.ints, (std::vector<int>{1, 1}));
    // The fraction is cut towards zero; rounding down would give -3.
    EXPECT_EQ(downs.ints, (std::vector<int>{-2}));
    // 0 + 10: had the dependent received the emitted 1, the sum would be 11.
    EXPECT_EQ(sums.doubles, (std::vector<double>{10.0}));
}

TEST_F(ExpressionTest, SignalArgumentsFeedTextAndNumbers)
{
    // The sender has to be in the context before the expressions are made, since their src
    // attribute names it.
    Sender sender("Sender");
    context.actions["Sender"] = &sender;
    Expression& text = Make(R"(<expression title="Name" evaluate="Preset ${n}" type="string">)"
                            R"(<n type="int" src="Sender" signal="Value"/></expression>)");
    // A "bool" argument fed by an int signal takes the int slot.
    Expression& scaled = Make(R"(<expression title="Scaled" evaluate="on * 10" type="int">)"
                              R"(<on type="bool" src="Sender" signal="Value"/></expression>)");
    Recorder texts, ints;
    ASSERT_TRUE(texts.Listen(&text, "Result", "Text"));
    ASSERT_TRUE(ints.Listen(&scaled, "Result", "Int"));
    text.onAllGUILoaded();
    scaled.onAllGUILoaded();
    // Slot names join the type and the argument name. This second connection gives n a double
    // source beside its declared int signal, so one argument is fed both ways.
    ASSERT_TRUE(SignalConnector(&sender, &text).ConnectSignalToSlot("Fraction", "SetDouble_n"));

    sender.value(3);
    sender.value(3); // unchanged: nothing more
    sender.fraction(0.5);
    // The last value received decides the format: an int prints as 3, a double with six decimals.
    // Before any signal n prints as the double 0.
    EXPECT_EQ(texts.texts, (std::vector<std::string>{"Preset 0.000000", "Preset 3", "Preset 0.500000"}));
    // The "bool" argument keeps the 3 and is not reduced to 1, hence 30. The fraction went to the
    // other expression alone, so there is no third result.
    EXPECT_EQ(ints.ints, (std::vector<int>{0, 30}));
}

TEST_F(ExpressionTest, EvaluationErrorsAreLoggedAndDeclarationErrorsThrown)
{
    BindingLog log;
    // An unknown name in the formula does not stop the creation; it shows up when the expression
    // is evaluated.
    Expression& broken = Make(R"(<expression title="Broken" evaluate="missing + 1" type="int"/>)");
    Recorder recorder;
    recorder.Listen(&broken, "Result", "Int");
    broken.Evaluate();
    broken.Evaluate();
    const std::vector<std::string> errors = log.Errors();
    // Two evaluations give two errors: a repeated failure is logged again. Neither of them emits a
    // result.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(
        errors[0].find("gui/error: [Expression]BrokenFailed to evaluate expression missing + 1. Error returned: "), 0u)
        << errors[0];
    EXPECT_TRUE(recorder.ints.empty());

    // Gain exists, so the case with Volume fails for its name and not for want of parameters.
    Param("Gain", 7, 0.0f);
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"(<expression title="T" evaluate="1" type="float"/>)", "[Expression] Invalid type float"},
        {R"x(<expression title="T" evaluate="a" type="int" a="normVal(Volume)"/>)x",
         "[Expression] Unknown parameter in attributenormVal(Volume)"},
        {R"(<expression title="T" evaluate="a" type="int" a="1"><a/></expression>)",
         "Argument a is already defined. Remove it from the standard value attributes"},
        {R"(<expression title="T" type="int"/>)", "Attribute (evaluate) required not defined"},
    };
    for (const auto& [text, message] : cases)
    {
        Xml xml(text);
        const std::string error = ErrorOf([&] { delete Expression::Create(xml.Root(), "T", context); });
        EXPECT_EQ(error.rfind(message, 0), 0u) << text << " -> " << error;
    }
}

TEST_F(ExpressionTest, ExpressionsFeedingEachOtherStopWhereTheCycleCloses)
{
    BindingLog log;
    CLog::GetInstance()->SetCategoryLevel("gui", CLog::Warning);
    context.doubleConstants["x"] = 0.0;
    context.doubleConstants["y"] = 0.0;
    // The child s names no source, so it provides a slot that the test connects by hand. B does
    // not exist yet when A is created.
    Expression& a = Make(R"x(<expression title="A" evaluate="s + x" type="int" x="exprVal(B)"><s/></expression>)x");
    Expression& b = Make(R"x(<expression title="B" evaluate="y + 1" type="int" y="exprVal(A)"/>)x");
    Recorder as;
    as.Listen(&a, "Result", "Int");
    a.onAllGUILoaded();
    b.onAllGUILoaded();

    Sender sender("Sender");
    ASSERT_TRUE(SignalConnector(&sender, &a).ConnectSignalToSlot("Value", "SetInt_s"));
    sender.value(5);
    // A: 5 + 2 = 7 -> B: 8 -> A's x changes while A evaluates: skipped, not recursed.
    EXPECT_EQ(as.ints.back(), 7);
    // B receives A's 7 and yields 8. That 8 is stored in A's x although A is not evaluated again,
    // so A's last result stays 7 and not 5 + 8 = 13.
    EXPECT_EQ(b.GetVariables().numbers.at("y"), 7.0);
    EXPECT_EQ(a.GetVariables().numbers.at("x"), 8.0);
    size_t cycleLines = 0;
    for (const std::string& line : log.Take())
        cycleLines += line.find("cycle of expressions") != std::string::npos ? 1 : 0;
    // The log was not emptied after loading, so this single line stands for the loading and the
    // signal together.
    EXPECT_EQ(cycleLines, 1u);
}

} // namespace
