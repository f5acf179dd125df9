/*
 * Computes the value of an infix expression while reading it. Each precedence level has a method
 * that gets its operands from the next tighter level and combines them from left to right: or,
 * and, equality, relational, additive, multiplicative, unary. A parenthesis leads from ParseUnary
 * back to ParseOr. They all advance the one position in ParseState and look ahead through Peek.
 * ParseOr returns at the first character that cannot continue the expression, so ExpectEnd has to
 * follow it to refuse leftovers.
 */
#include "ArithmeticExpression.h"

#include <algorithm>
#include <cmath>

#include "CException.h"

namespace
{

using ParseState = ArithmeticExpression::ParseState;

// Outside the range of Peek's characters, which are 0 to 255.
constexpr int kEnd = -1;

// Builds three lines: the error, the expression, and a caret under state.position. Callers
// therefore set the position to the spot they want marked before they fail.
[[noreturn]] void ArithmeticExpressionFail(const ParseState& state, const std::string& error)
{
    std::string message;
    message.reserve(error.size() + 2 * state.text.size() + state.position + 24);
    message += error;
    message += " in expression:\n";
    message += state.text;
    message += '\n';
    message.append(state.position, ' ');
    message += "^\n";
    THROW_TARVEL_EXCEPTION(message);
}

// Skips blanks (only the space character) and gives the next character, or kEnd.
inline int Peek(ParseState& state)
{
    const std::string_view text = state.text;
    while (state.position < text.size() && text[state.position] == ' ')
    {
        ++state.position;
    }
    // Without the cast, a byte of 0xFF could become -1 and pass for the end of the text.
    return state.position < text.size() ? static_cast<unsigned char>(text[state.position]) : kEnd;
}

inline bool ArithmeticExpressionIsDigit(int c)
{
    return c >= '0' && c <= '9';
}

// Characters that end a plain constant name. Letters used as operators are not among them, so a
// name needs a blank before one: "a or b", "a M b".
inline bool IsNameDelimiter(char c)
{
    switch (c)
    {
    case ' ':
    case '(':
    case ')':
    case '*':
    case '/':
    case '\\':
    case '%':
    case '+':
    case '-':
    case '<':
    case '>':
    case '=':
    case '!':
    case '&':
    case '|':
        return true;
    default:
        return false;
    }
}

// Logical results are ordinary numbers and can be calculated with: "(3 > 2) * 5" gives 5.
inline double Truth(bool value)
{
    return value ? 1.0 : 0.0;
}

// Counts one level of parentheses or prefix operators for the duration of a scope.
class NestingGuard
{
public:
    explicit NestingGuard(ParseState& state)
        : m_state(state)
    {
        // Checked before the increment: 256 open levels are accepted and the next one fails. When
        // this throws, the destructor does not run, so the count must not have been raised yet.
        if (state.nesting >= ArithmeticExpression::kMaxNesting)
        {
            ArithmeticExpressionFail(state, "Expression nested too deeply");
        }
        ++state.nesting;
    }
    ~NestingGuard() { --m_state.nesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    ParseState& m_state;
};

// Look-up by exact name. The buffer keeps its capacity between look-ups, so the hash
// map's key type is built without an allocation for each name.
template <class Constants>
inline const double* FindConstant(const Constants& constants, std::string& buffer, std::string_view name)
{
    buffer.assign(name.data(), name.size());
    const auto found = constants.find(buffer);
    // The pointer leads into the table and holds only as long as the table is not changed.
    return found == constants.end() ? nullptr : &found->second;
}

} // namespace

// Shared body of both Evaluate overloads. The state only views the text, which has to stay alive
// during the call.
template <class Constants>
double ArithmeticExpression::EvaluateWith(std::string_view text, const Constants& constants)
{
    ParseState state(text);
    const double value = ParseOr(state, constants);
    ExpectEnd(state);
    return value;
}

double ArithmeticExpression::Evaluate(std::string_view text, const ConstantMap& constants)
{
    return EvaluateWith(text, constants);
}

double ArithmeticExpression::Evaluate(std::string_view text, const OrderedConstantMap& constants)
{
    return EvaluateWith(text, constants);
}

void ArithmeticExpression::ExpectEnd(ParseState& state)
{
    if (Peek(state) != kEnd)
    {
        ArithmeticExpressionFail(state, "Unknown character or missing operator");
    }
}

// A single operand passes through unchanged, so "5" gives 5, while "5 or 0" gives 1.
template <class Constants>
double ArithmeticExpression::ParseOr(ParseState& state, const Constants& constants)
{
    double value = ParseAnd(state, constants);
    for (;;)
    {
        const int c = Peek(state);
        if (c == 'o')
        {
            ExpectOperator(state, "or");
        }
        else if (c == '|')
        {
            ExpectOperator(state, "||");
        }
        else
        {
            return value;
        }
        // There is no short circuit: the right side must be parsed to move past it, so an unknown
        // constant there fails even if the left side is already true.
        const double right = ParseAnd(state, constants);
        value = Truth(value != 0.0 || right != 0.0);
    }
}

// Binds tighter than or: "1 or 0 and 0" is 1 or (0 and 0), which gives 1. As in ParseOr, the right
// side is evaluated in any case.
template <class Constants>
double ArithmeticExpression::ParseAnd(ParseState& state, const Constants& constants)
{
    double value = ParseEquality(state, constants);
    for (;;)
    {
        const int c = Peek(state);
        if (c == 'a')
        {
            ExpectOperator(state, "and");
        }
        else if (c == '&')
        {
            ExpectOperator(state, "&&");
        }
        else
        {
            return value;
        }
        const double right = ParseEquality(state, constants);
        value = Truth(value != 0.0 && right != 0.0);
    }
}

// Chains run from left to right on the truth value: "3 == 3 == 3" compares 1 with 3 and gives 0.
template <class Constants>
double ArithmeticExpression::ParseEquality(ParseState& state, const Constants& constants)
{
    double value = ParseRelational(state, constants);
    for (;;)
    {
        bool equal;
        switch (Peek(state))
        {
        case '=':
            ExpectOperator(state, "==");
            equal = true;
            break;
        case 'e':
            ExpectOperator(state, "eq");
            equal = true;
            break;
        case '!':
            ExpectOperator(state, "!=");
            equal = false;
            break;
        case 'n':
            ExpectOperator(state, "ne");
            equal = false;
            break;
        default:
            return value;
        }
        const double right = ParseRelational(state, constants);
        // Exact comparison of doubles, with no tolerance.
        value = Truth(equal ? value == right : value != right);
    }
}

// Reads <, <=, >, >= and the words lt, le, gt, ge. Chains work on the previous truth value: "3 > 2
// > 1" becomes 1 > 1 and gives 0.
template <class Constants>
double ArithmeticExpression::ParseRelational(ParseState& state, const Constants& constants)
{
    double value = ParseAdditive(state, constants);
    for (;;)
    {
        const int c = Peek(state);
        bool less;
        bool orEqual = false;
        if (c == '<' || c == '>')
        {
            less = c == '<';
            ++state.position;
            // Peek skips blanks, so "< =" is read like "<=".
            if (Peek(state) == '=')
            {
                orEqual = true;
                ++state.position;
            }
        }
        else if (c == 'l' || c == 'g')
        {
            less = c == 'l';
            ++state.position;
            const int next = Peek(state);
            if (next == 't' || next == 'e')
            {
                orEqual = next == 'e';
                ++state.position;
            }
            else
            {
                // Shows the letters found; at the end of the text there is only the first one to
                // show.
                std::string found(1, static_cast<char>(c));
                if (next != kEnd)
                {
                    found += static_cast<char>(next);
                }
                ArithmeticExpressionFail(state, "Unknown operator '" + found + "', did you mean " +
                                                    (less ? "'lt' or 'le'" : "'gt' or 'ge'") + " ?");
            }
        }
        else
        {
            return value;
        }
        const double right = ParseAdditive(state, constants);
        if (less)
        {
            value = Truth(orEqual ? value <= right : value < right);
        }
        else
        {
            value = Truth(orEqual ? value >= right : value > right);
        }
    }
}

// Subtraction groups to the left: "10 - 4 - 3" gives 3.
template <class Constants>
double ArithmeticExpression::ParseAdditive(ParseState& state, const Constants& constants)
{
    double value = ParseMultiplicative(state, constants);
    for (;;)
    {
        const int c = Peek(state);
        if (c != '+' && c != '-')
        {
            return value;
        }
        ++state.position;
        const double right = ParseMultiplicative(state, constants);
        value = c == '+' ? value + right : value - right;
    }
}

// All these operators, power included, share one level and run from left to right: "2*3^2" is
// (2*3)^2 and gives 36. M takes the larger and m the smaller of its two operands.
template <class Constants>
double ArithmeticExpression::ParseMultiplicative(ParseState& state, const Constants& constants)
{
    double value = ParseUnary(state, constants);
    for (;;)
    {
        const int c = Peek(state);
        switch (c)
        {
        case '*':
        case '/':
        case '%':
        case '^':
        case '\\':
        case 'M':
        case 'm':
            break;
        default:
            return value;
        }
        ++state.position;
        const double right = ParseUnary(state, constants);
        switch (c)
        {
        case '*':
            value = value * right;
            break;
        case '/':
            value = value / right;
            break;
        case '%':
            // The remainder takes the sign of the left operand: "-7 % 2" gives -1.
            value = std::fmod(value, right);
            break;
        case '^':
            value = std::pow(value, right);
            break;
        case '\\':
            value = std::floor(value / right);
            break;
        case 'M':
            value = std::max(value, right);
            break;
        default:
            value = std::min(value, right);
            break;
        }
    }
}

// Prefix operators bind tighter than all binary ones: "!a == b" compares the result of !a with b,
// and "-2^2" gives 4.
template <class Constants>
double ArithmeticExpression::ParseUnary(ParseState& state, const Constants& constants)
{
    for (;;)
    {
        const int c = Peek(state);
        switch (c)
        {
        case kEnd:
            ArithmeticExpressionFail(state, "Unexpected end");
        case '!':
        {
            // Created before the position moves, so that the caret of a nesting error points at
            // the operator itself.
            NestingGuard guard(state);
            ++state.position;
            return Truth(ParseUnary(state, constants) == 0.0);
        }
        case '(':
        {
            NestingGuard guard(state);
            ++state.position;
            // Starts again at the loosest level, so a parenthesis may hold a complete expression.
            const double value = ParseOr(state, constants);
            if (Peek(state) != ')')
            {
                ArithmeticExpressionFail(state, "Mismatched parentheses");
            }
            ++state.position;
            return value;
        }
        case '+':
            // A prefix plus has no effect and is skipped in the loop; it needs no recursion and
            // hence no NestingGuard.
            ++state.position;
            continue;
        case '-':
        {
            NestingGuard guard(state);
            ++state.position;
            return -ParseUnary(state, constants);
        }
        default:
            break;
        }
        if (ArithmeticExpressionIsDigit(c) || c == '.')
        {
            return ParseNumber(state);
        }
        // Must come before ParseConstant, which would read "count" as a name. The parenthesis has
        // to follow without a blank.
        if (state.text.substr(state.position).starts_with("count("))
        {
            return ParseCount(state);
        }
        return ParseConstant(state, constants);
    }
}

// Each digit shifts the value one decimal place: "12.5" goes 1, 12, then adds 5 * 0.1. Peek skips
// blanks between digits too, so "1 000" is read as 1000.
double ArithmeticExpression::ParseNumber(ParseState& state)
{
    // Digit by digit, as descriptions have always been read: no locale, no exponent.
    double value = 0.0;
    int c = Peek(state);
    while (ArithmeticExpressionIsDigit(c))
    {
        value = value * 10.0 + (c - '0');
        ++state.position;
        c = Peek(state);
    }
    if (c == '.')
    {
        ++state.position;
        double factor = 0.1;
        c = Peek(state);
        while (ArithmeticExpressionIsDigit(c))
        {
            value += (c - '0') * factor;
            factor *= 0.1;
            ++state.position;
            c = Peek(state);
        }
    }
    return value;
}

// Expects the position on the "c" of "count("; 6 is the length of that prefix. The first closing
// parenthesis ends the list.
double ArithmeticExpression::ParseCount(ParseState& state)
{
    // The arguments are only counted, never evaluated.
    const size_t start = state.position + 6;
    const size_t close = state.text.find(')', start);
    if (close == std::string_view::npos)
    {
        // Puts the caret just behind the opening parenthesis that has no partner.
        state.position = start;
        ArithmeticExpressionFail(state, "Mismatched parentheses for count().");
    }
    state.position = close + 1;
    // An empty list has to be caught here, because the sum below is commas plus one:
    // "count(a,b,c)" has two commas and gives 3.
    if (close == start)
    {
        return 0.0;
    }
    return static_cast<double>(std::count(state.text.begin() + static_cast<std::ptrdiff_t>(start),
                                          state.text.begin() + static_cast<std::ptrdiff_t>(close), ',') +
                               1);
}

template <class Constants>
double ArithmeticExpression::ParseConstant(ParseState& state, const Constants& constants)
{
    Peek(state);
    size_t end = 0;
    const std::string_view name = ReadConstantName(state, end);
    // Also the case where an operator or ")" stands in place of an operand, as in "2 * )".
    if (name.empty())
    {
        ArithmeticExpressionFail(state, "Missing operand");
    }
    const double* value = FindConstant(constants, state.nameBuffer, name);
    if (value == nullptr)
    {
        ArithmeticExpressionFail(state, "Unknown constant: " + std::string(name));
    }
    // Moved only after the look-up has succeeded, so the caret of an unknown constant points at
    // the start of its name.
    state.position = end;
    return *value;
}

// A name that starts with "${" is returned without its braces and may contain blanks and
// operators: "${a-b}" gives "a-b". A plain name runs up to the next delimiter. The result is a
// view into state.text.
std::string_view ArithmeticExpression::ReadConstantName(const ParseState& state, size_t& end)
{
    const std::string_view text = state.text;
    const size_t start = state.position;
    if (text.substr(start).starts_with("${"))
    {
        const size_t close = text.find('}', start + 2);
        if (close == std::string_view::npos)
        {
            // Only the "${" is consumed: the rest cannot complete the expression.
            end = start + 2;
            return text.substr(start + 2);
        }
        end = close + 1;
        return text.substr(start + 2, close - start - 2);
    }

    size_t i = start;
    while (i < text.size())
    {
        const char c = text[i];
        if (c == '$' || c == '{')
        {
            // A reference inside a name belongs to the name, up to its "}".
            const size_t close = text.find('}', i);
            // "vol${i}+1" gives the name "vol${i}", braces included. Without a closing brace the
            // character counts as an ordinary part of the name.
            i = close == std::string_view::npos ? i + 1 : close + 1;
        }
        else if (IsNameDelimiter(c))
        {
            break;
        }
        else
        {
            ++i;
        }
    }
    end = i;
    return text.substr(start, i - start);
}

// Callers have already seen the first character, so a failure concerns a later one: "=5" reports
// '=' and suggests '=='.
void ArithmeticExpression::ExpectOperator(ParseState& state, std::string_view op)
{
    const size_t start = state.position;
    for (const char expected : op)
    {
        if (Peek(state) != static_cast<unsigned char>(expected))
        {
            ArithmeticExpressionFail(state, "Unknown operator '" +
                                                std::string(state.text.substr(start, state.position - start)) +
                                                "', did you mean '" + std::string(op) + "' ?");
        }
        ++state.position;
    }
}

// The templates are defined in this file, so callers elsewhere can link ParseOr only for the table
// types instantiated here.
template double ArithmeticExpression::ParseOr(ParseState&, const ConstantMap&);
template double ArithmeticExpression::ParseOr(ParseState&, const OrderedConstantMap&);
