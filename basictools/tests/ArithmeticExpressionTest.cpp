/*
 * Pins down the grammar, the error texts and the limits of ArithmeticExpression. Tables of
 * expressions run through Evaluate with the same constants in a hash map and in an ordered map,
 * and failures are compared with a message rebuilt by Expected, caret included. The last tests
 * cover text without a terminating zero, the nesting limit, and callers that run ParseOr and
 * ExpectEnd themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "CException.h"
#include "math/ArithmeticExpression.h"

namespace
{

// Several names are chosen to collide with the grammar: "or" and "eq" are also operators, "count"
// also starts a call, and others hold a blank, a dot or "${". Changing a value here changes the
// expected results in the tables below.
const ArithmeticExpression::ConstantMap kHashConstants{
    {"PW", 400.0}, {"PH", 30.0}, {"FILL", 1.0},   {"alpha", 1.0}, {"or", 5.0},     {"eq", 2.0},
    {"MAX", 7.0},  {"P W", 3.0}, {"A${X}", 11.0}, {"a.b", 0.25},  {"count", 10.0},
};
// Built from the hash map, so both kinds of map hold the same constants and must give the same
// results.
const ArithmeticExpression::OrderedConstantMap kOrderedConstants(kHashConstants.begin(), kHashConstants.end());

// The message without the "(file:line)" that the exception appends.
std::string ErrorOf(const std::string& expression)
{
    try
    {
        ArithmeticExpression::Evaluate(expression, kHashConstants);
    }
    catch (const Tarvel::CException& e)
    {
        const std::string what = e.what();
        // The search runs from the end because the expression quoted in the message can contain
        // "(" itself. The line break after the caret stays in the result, as Expected has it too.
        return what.substr(0, what.rfind('('));
    }
    // Reached when nothing was thrown; the text matches no expected message, so the comparison in
    // the calling test fails.
    return "<no error>";
}

// position is the zero-based index of the character the caret stands under: "1+/2" with 2 gives
// two blanks and then "^".
std::string Expected(const std::string& error, const std::string& expression, size_t position)
{
    return error + " in expression:\n" + expression + "\n" + std::string(position, ' ') + "^\n";
}

struct ValueCase
{
    const char* expression;
    double value;
};

TEST(ArithmeticExpressionTest, Values)
{
    const double inf = std::numeric_limits<double>::infinity();
    const ValueCase cases[] = {
        // precedence and associativity
        {"1 + 2 * 3", 7},
        {"(1 + 2) * 3", 9},
        {"10 - 4 - 3", 3},
        {"64 / 4 / 2", 8},
        {"2 ^ 3 ^ 2", 64},
        {"-2 ^ 2", 4},
        {"2 ^ -1", 0.5},
        {"2 * 3 ^ 2", 36},
        {"1 + 2 == 3", 1},
        {"2 * 3 < 7", 1},
        {"1 or 0 and 0", 1},
        {"0 and 0 or 1", 1},
        {"1 < 2 < 3", 1},
        {"3 > 2 > 1", 0},
        {"2 == 2 == 2", 0},
        {"1 == 1 != 0", 1},
        // multiplicative operators
        {"7 \\ 2", 3},
        {"-7 \\ 2", -4},
        {"7 % 3", 1},
        {"-7 % 3", -1},
        {"7 % -3", 1},
        {"3 M 5 m 4", 4},
        {"5 m 2 M 3", 3},
        {"3M5", 5},
        {"1 / 0", inf},
        {"-1 / 0", -inf},
        // comparisons, symbols and words
        {"2 < 3", 1},
        {"3 < 3", 0},
        {"3 <= 3", 1},
        {"2 < = 3", 1},
        {"3 > 3", 0},
        {"3 >= 3", 1},
        {"3 > = 4", 0},
        {"1 lt 2 and 3 ge 3", 1},
        {"2 le 1", 0},
        {"3 gt 2", 1},
        {"2 g e 3", 0},
        {"1 == 1", 1},
        {"1 = = 2", 0},
        {"1 eq 1", 1},
        {"1 != 2", 1},
        {"1 ! = 1", 0},
        {"1 ne 1", 0},
        {"1 && 2", 1},
        {"1 & & 0", 0},
        {"1 and 1", 1},
        {"0 || 3", 1},
        {"1 | | 0", 1},
        {"0 or 0", 0},
        {"0 o r 2", 1},
        // unary operators
        {"!0", 1},
        {"!!5", 1},
        {"!3", 0},
        {"- - 3", 3},
        {"+-+3", -3},
        {"1 + -2", -1},
        {"!0 + 1", 2},
        // numbers
        {"1 2 + 3", 15},
        {"1 000", 1000},
        {"2 . 5", 2.5},
        {".5", 0.5},
        {"5.25", 5.25},
        {"12 .5", 12.5},
        {"3.", 3},
        {"0.125", 0.125},
        {"  42  ", 42},
        // count(
        {"count(a,b,c)", 3},
        {"count()", 0},
        {"count( )", 1},
        {"2*count(x, y)", 4},
        {"count((1)", 1},
        // constants
        {"PW/2", 200},
        {"${PW}/2", 200},
        {"PW M 1000", 1000},
        {"(PW>100 && PH<50) || FILL==1", 1},
        {"alpha + 1", 2},
        {"or + 1", 6},
        {"eq eq 2", 1},
        {"MAX m 1", 1},
        {"${P W} * 2", 6},
        {"A${X}+1", 12},
        {"a.b*4", 1},
        {"count", 10},
        {"-PW", -400},
    };
    for (const auto& c : cases)
    {
        // Infinities of equal sign compare equal here, which the divisions by zero rely on.
        EXPECT_DOUBLE_EQ(ArithmeticExpression::Evaluate(c.expression, kHashConstants), c.value) << c.expression;
        EXPECT_DOUBLE_EQ(ArithmeticExpression::Evaluate(c.expression, kOrderedConstants), c.value) << c.expression;
    }
}

TEST(ArithmeticExpressionTest, TextNeedNotEndInZero)
{
    const char buffer[] = {'1', '+', '2', '3', '9'};
    // Only "1+2" belongs to the view; reading on would take in the 3 and 9 and give 240.
    EXPECT_EQ(ArithmeticExpression::Evaluate(std::string_view(buffer, 3), kHashConstants), 3.0);
    // The ")" lies past the given length.
    EXPECT_THROW(ArithmeticExpression::Evaluate(std::string_view("count(1)", 7), kHashConstants), Tarvel::CException);
}

struct ErrorCase
{
    const char* expression;
    std::string error;
    size_t position;
};

// The caret follows the kind of error. An unknown constant is marked at its start, including the
// "${"; a broken operator is marked at the first character that cannot continue it, after skipped
// blanks, so "1 | 2" points at the 2. At an unexpected end it stands just past the text.
TEST(ArithmeticExpressionTest, Errors)
{
    const ErrorCase cases[] = {
        {"1 2x", "Unknown character or missing operator", 3},
        {"1)", "Unknown character or missing operator", 1},
        {"1\t", "Unknown character or missing operator", 1},
        {"1.2.3", "Unknown character or missing operator", 3},
        {"count (1)", "Unknown character or missing operator", 6},
        {"${PW", "Unknown character or missing operator", 2},
        {"", "Unexpected end", 0},
        {"  ", "Unexpected end", 2},
        {"1 +", "Unexpected end", 3},
        {"-", "Unexpected end", 1},
        {"!", "Unexpected end", 1},
        {"(1 + 2", "Mismatched parentheses", 6},
        {"((1)", "Mismatched parentheses", 4},
        {"(1 x", "Mismatched parentheses", 3},
        {"count(1, 2", "Mismatched parentheses for count().", 6},
        {"1 + / 2", "Missing operand", 4},
        {"1+/2", "Missing operand", 2},
        {"()", "Missing operand", 1},
        {"1 + )", "Missing operand", 4},
        {")", "Missing operand", 0},
        {"${}", "Missing operand", 0},
        {"PW2", "Unknown constant: PW2", 0},
        {"1 + pw", "Unknown constant: pw", 4},
        {"PW^2", "Unknown constant: PW^2", 0},
        {"PW\t", "Unknown constant: PW\t", 0},
        {"${nope", "Unknown constant: nope", 0},
        {"1 + ${PW }", "Unknown constant: PW ", 4},
        {"1 | 2", "Unknown operator '| ', did you mean '||' ?", 4},
        {"1 = 2", "Unknown operator '= ', did you mean '==' ?", 4},
        {"1 & 2", "Unknown operator '& ', did you mean '&&' ?", 4},
        {"1 an 2", "Unknown operator 'an ', did you mean 'and' ?", 5},
        {"1 o", "Unknown operator 'o', did you mean 'or' ?", 3},
        {"1 ! 2", "Unknown operator '! ', did you mean '!=' ?", 4},
        {"1 nx", "Unknown operator 'n', did you mean 'ne' ?", 3},
        {"1e5", "Unknown operator 'e', did you mean 'eq' ?", 2},
        {"1 lx 2", "Unknown operator 'lx', did you mean 'lt' or 'le' ?", 3},
        {"1 l x", "Unknown operator 'lx', did you mean 'lt' or 'le' ?", 4},
        {"1 g", "Unknown operator 'g', did you mean 'gt' or 'ge' ?", 3},
        {"PW2 + 1e5", "Unknown constant: PW2", 0}, // the first error wins
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ErrorOf(c.expression), Expected(c.error, c.expression, c.position)) << c.expression;
    }
}

// Checks the whole message, with its location suffix, through the ordered map. The number after
// the file name is left open, so edits to the source file that move the throwing line do not break
// the test.
TEST(ArithmeticExpressionTest, MessageLayout)
{
    try
    {
        ArithmeticExpression::Evaluate("1+/2", kOrderedConstants);
        FAIL() << "no exception";
    }
    catch (const Tarvel::CException& e)
    {
        const std::string what = e.what();
        const std::string head = "Missing operand in expression:\n1+/2\n  ^\n(ArithmeticExpression.cpp:";
        EXPECT_EQ(what.substr(0, head.size()), head);
        EXPECT_EQ(what.back(), ')');
    }
}

// Descriptions are outside input: deep nesting must end in an error, not a stack overflow.
TEST(ArithmeticExpressionTest, NestingIsBounded)
{
    const size_t limit = ArithmeticExpression::kMaxNesting;
    const std::string deepest = std::string(limit, '(') + "1" + std::string(limit, ')');
    EXPECT_EQ(ArithmeticExpression::Evaluate(deepest, kHashConstants), 1.0);
    // Each "-" flips the sign, so the expected 1.0 also requires kMaxNesting to be even.
    EXPECT_EQ(ArithmeticExpression::Evaluate(std::string(limit, '-') + "1", kHashConstants), 1.0);

    // One level more than allowed, for each of the three prefixes that nest. The caret index
    // equals limit because the first character over the limit has that zero-based index. The "("
    // case is never closed, yet the nesting error must come first.
    for (const char prefix : {'(', '-', '!'})
    {
        const std::string tooDeep = std::string(limit + 1, prefix) + "1";
        EXPECT_EQ(ErrorOf(tooDeep), Expected("Expression nested too deeply", tooDeep, limit)) << prefix;
    }
    // Far beyond the limit: parsing has to stop at the limit and not recurse once per character.
    const std::string huge(1000000, '(');
    EXPECT_NE(ErrorOf(huge).find("Expression nested too deeply"), std::string::npos);
    // "+" repeats without nesting.
    EXPECT_EQ(ArithmeticExpression::Evaluate(std::string(100000, '+') + "1", kHashConstants), 1.0);
}

// ParseOr reads one expression and the blanks after it, then leaves the rest to the caller;
// ExpectEnd, called afterwards on the same state, is what rejects leftovers.
TEST(ArithmeticExpressionTest, CallerRunsParseOrAndEndCheck)
{
    ArithmeticExpression::ParseState state("PW / 4 + 1  ");
    EXPECT_EQ(ArithmeticExpression::ParseOr(state, kHashConstants), 101.0);
    EXPECT_EQ(state.position, state.text.size());
    EXPECT_NO_THROW(ArithmeticExpression::ExpectEnd(state));

    ArithmeticExpression::ParseState rest("2 * 3 )");
    EXPECT_EQ(ArithmeticExpression::ParseOr(rest, kOrderedConstants), 6.0);
    // Index 6 is the ")": the blank before it is already consumed, and ParseOr itself does not
    // object to it.
    EXPECT_EQ(rest.position, 6u);
    EXPECT_THROW(ArithmeticExpression::ExpectEnd(rest), Tarvel::CException);
}

} // namespace
