#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include <tsl/robin_map.h>

// Evaluates the small arithmetic and logical expressions of interface descriptions
// over named values supplied by the caller, in double precision.
// Throws Tarvel::CException on any error, with a caret line pointing at the position.
//
// One pass of recursive descent that computes while it parses; no tree, no state kept
// between calls. The constant table is only read, so evaluations over one table may run
// on several threads at once.
class ArithmeticExpression
{
public:
    using ConstantMap = tsl::robin_map<std::string, double>;
    // Some callers keep their constants ordered; both kinds are accepted.
    using OrderedConstantMap = std::map<std::string, double>;

    // Deeper nesting of parentheses and prefix operators is refused, so that outside
    // input cannot exhaust the stack.
    static constexpr unsigned kMaxNesting = 256;

    // Where the evaluation stands. Callers that run ParseOr themselves start from a
    // state over their text and finish with ExpectEnd.
    struct ParseState
    {
        explicit ParseState(std::string_view expression)
            : text(expression)
        {
        }

        std::string_view text;
        size_t position = 0;
        unsigned nesting = 0;
        std::string nameBuffer; // reused for constant look-ups
    };

    static double Evaluate(std::string_view text, const ConstantMap& constants);
    static double Evaluate(std::string_view text, const OrderedConstantMap& constants);

    // Instantiated for ConstantMap and OrderedConstantMap.
    template <class Constants>
    static double ParseOr(ParseState& state, const Constants& constants);

    // The end-of-text check of Evaluate: fails when anything but blanks is left.
    static void ExpectEnd(ParseState& state);

private:
    template <class Constants>
    static double ParseAnd(ParseState& state, const Constants& constants);
    template <class Constants>
    static double ParseEquality(ParseState& state, const Constants& constants);
    template <class Constants>
    static double ParseRelational(ParseState& state, const Constants& constants);
    template <class Constants>
    static double ParseAdditive(ParseState& state, const Constants& constants);
    template <class Constants>
    static double ParseMultiplicative(ParseState& state, const Constants& constants);
    template <class Constants>
    static double ParseUnary(ParseState& state, const Constants& constants);
    template <class Constants>
    static double ParseConstant(ParseState& state, const Constants& constants);

    static double ParseNumber(ParseState& state);
    // The name at the current position and the position just after it; the state is not moved.
    static std::string_view ReadConstantName(const ParseState& state, size_t& end);
    // Consumes op character by character (blanks allowed in between) or fails.
    static void ExpectOperator(ParseState& state, std::string_view op);
    static double ParseCount(ParseState& state);

    template <class Constants>
    static double EvaluateWith(std::string_view text, const Constants& constants);
};
