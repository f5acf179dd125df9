/*
 * Runs "for" elements by stepping one or more variables side by side and publishing their values
 * as constants around each pass of a body. ExpandForNode reads the attributes into a list of
 * variables, each either a list of values or a range, and checks that they fit together.
 * RunForLoop then calls Advance on every variable before a pass and stops as soon as one has no
 * value left. The context's string and double tables carry the values to the body. Each variable
 * remembers what it published, so Withdraw removes only that.
 */
#include "language/description/ForLoopVariable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "BasicTools.h"
#include "CException.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "XmlTools.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

// Plain ASCII arithmetic, independent of the locale; other characters come back unchanged.
char ToUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

char ToLower(char c)
{
    return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

// The decimal number a list value stands for ("1.5", "-2", ...): the longest readable prefix.
double ListValueNumber(const std::string& variableName, const std::string& text)
{
    // The numeric test of a list looks only at single characters, so texts such as "-" or "1.5-2"
    // get this far. The first throws here, the second reads as 1.5.
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc())
        THROW_TARVEL_EXCEPTION("<for>: value " + text + " of " + variableName + " is not a number.");
    return value;
}

// A range bound: an expression truncated toward zero, within the 32-bit range.
int64_t RangeBound(const std::string& attributeName, std::string_view text, const DoubleConstantMap& constants)
{
    // Truncation goes toward zero: 2.9 becomes 2 and -2.9 becomes -2.
    const double value = std::trunc(ArithmeticExpression::Evaluate(text, constants));
    // Written as a negated "inside" test so that NaN, for which both comparisons are false, is
    // refused too.
    if (!(value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max()))
        THROW_TARVEL_EXCEPTION("<for>: " + attributeName + " is out of range: " + std::string(text));
    // Returned in 64 bits so that the distance between two bounds cannot overflow; the widest one
    // is 4294967295.
    return static_cast<int64_t>(value);
}

} // namespace

ForLoopVariable::ForLoopVariable(std::string variableName, std::vector<std::string>&& listValues)
    : name(std::move(variableName))
    , values(std::move(listValues))
{
    // front and back below are undefined on an empty vector.
    if (values.empty())
        THROW_TARVEL_EXCEPTION("<for>: " + name + " has no value.");
    first = values.front();
    last = values.back();
    // One setting for the whole list: "1,2.5,-3" is numeric, while a single "x" among the values
    // makes all of them text only, with no double constant.
    numeric = std::all_of(values.begin(), values.end(), [](const std::string& value) {
        return std::all_of(value.begin(), value.end(),
                           [](char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; });
    });
}

// Checks nothing itself. The distance from first to last must be a whole number of steps, and a
// range that is not numeric must have single letters as its ends, because Advance then changes
// only the first character.
ForLoopVariable::ForLoopVariable(std::string variableName, std::string firstValue, std::string lastValue,
                                 bool isDescending, bool isInclusive, int32_t stepSize, bool isNumeric)
    : name(std::move(variableName))
    , first(std::move(firstValue))
    , last(std::move(lastValue))
    , descending(isDescending)
    , inclusive(isInclusive)
    , step(stepSize)
    , numeric(isNumeric)
{
}

// The first pass goes through the context's Add methods and later ones overwrite the entry
// directly. The double is written only for numeric variables and only when the caller asks for
// doubles.
void ForLoopVariable::Publish(BasicShared& context, bool publishDoubles, bool firstTime)
{
    const bool withDouble = publishDoubles && numeric;
    if (firstTime)
    {
        context.AddStringConstant(name, current, false);
        // Set only after the constant was added. If adding throws, Withdraw leaves alone a
        // constant of that name which this variable did not create.
        m_publishedText = true;
        if (withDouble)
        {
            context.AddDoubleConstant(
                name, IsList() ? ListValueNumber(name, current) : static_cast<double>(m_currentNumber), false);
            m_publishedDouble = true;
        }
        return;
    }
    context.stringConstants[name] = current;
    if (withDouble)
        context.doubleConstants[name] =
            IsList() ? ListValueNumber(name, current) : static_cast<double>(m_currentNumber);
}

// Moves to the next value and publishes it, returning true if a pass may use it; at the end it
// withdraws the constants and returns false. An empty current value marks a variable that has not
// started. From 1 to 3 an inclusive range yields 1, 2, 3 and an exclusive one 1, 2.
bool ForLoopVariable::Advance(BasicShared& context, bool publishDoubles)
{
    // Ranges compare texts, which is exact because numbers on both sides come from std::to_string
    // on integers.
    const bool atEnd = IsList() ? index >= values.size() : (!current.empty() && current == last);
    if (!atEnd)
    {
        if (current.empty())
        {
            current = first;
            if (!IsList() && numeric)
                std::from_chars(first.data(), first.data() + first.size(), m_currentNumber);
            Publish(context, publishDoubles, true);
        }
        else if (IsList())
        {
            // Running past the last value falls through to the test below, which fails for this
            // index and leads to Withdraw.
            if (++index < values.size())
            {
                current = values[index];
                Publish(context, publishDoubles, false);
                return true;
            }
        }
        else
        {
            const int32_t delta = descending ? -step : step;
            if (numeric)
            {
                m_currentNumber += delta;
                current = std::to_string(m_currentNumber);
            }
            else
            {
                // Stays between the two end letters, since their distance is a multiple of the
                // step: "a" to "e" by 2 gives a, c, e.
                current[0] = static_cast<char>(current[0] + delta);
            }
            Publish(context, publishDoubles, false);
        }

        // An exclusive range has already published its last value when this fails, and Withdraw
        // takes it back. From 5 to 5 it therefore yields no pass at all, and an inclusive one
        // yields a single pass.
        if (IsList() ? index < values.size() : (inclusive || current != last))
            return true;
    }
    Withdraw(context);
    return false;
}

// The flags make a second call harmless: a variable withdrawn at its end is withdrawn again when
// RunForLoop leaves, and must not erase what has since taken the name.
void ForLoopVariable::Withdraw(BasicShared& context)
{
    if (m_publishedText)
        context.stringConstants.erase(name);
    if (m_publishedDouble)
        context.doubleConstants.erase(name);
    m_publishedText = false;
    m_publishedDouble = false;
}

std::vector<ForLoopVariable> ExpandForNode(const rapidxml::xml_node<>& forNode, BasicShared& context)
{
    std::vector<ForLoopVariable> variables;
    std::optional<int64_t> previousCount;
    // Sources are numbered src, src2, src3 and so on. The first gap ends the search, so src3
    // without src2 is not read.
    for (int source = 1;; ++source)
    {
        const std::string suffix = source == 1 ? std::string() : std::to_string(source);
        const std::string srcName = "src" + suffix;
        const XmlAttribute* src = FindAttribute(forNode, srcName);
        if (src == nullptr)
            break;
        const std::string variableName(ValueOf(*src));
        const std::string inName = "in" + suffix;
        const std::string fromName = "from" + suffix;
        const std::string toName = "to" + suffix;
        const XmlAttribute* in = FindAttribute(forNode, inName);
        const XmlAttribute* from = FindAttribute(forNode, fromName);
        const XmlAttribute* to = FindAttribute(forNode, toName);

        if (in != nullptr && (from != nullptr || to != nullptr))
            THROW_TARVEL_EXCEPTION("<for>: " + srcName + " can't have both '" + inName + "' and '" + fromName + "'/'" +
                                   toName + "' for the same src.");

        int64_t count = 0;
        if (in != nullptr)
        {
            // Constants are expanded before the split, so one constant holding "a,b,c" supplies
            // three values.
            const std::string listText =
                context.ExpandConstants(context.GetRequiredStringAttribute(inName, &forNode, nullptr, ""));
            std::vector<std::string> listValues;
            SplitString(std::string_view(listText), listValues, std::string_view(","));
            if (listValues.empty())
                THROW_TARVEL_EXCEPTION("<for>: " + inName + " of " + srcName + " gives no value.");
            // Counted before the vector is moved away in the next statement.
            count = static_cast<int64_t>(listValues.size());
            variables.emplace_back(variableName, std::move(listValues));
        }
        else if (from != nullptr && to != nullptr)
        {
            // This attribute has no number: it applies to every range of the element, and ranges
            // are inclusive without it.
            const XmlAttribute* inclusiveAttribute = FindAttribute(forNode, "inclusive");
            const bool inclusive = inclusiveAttribute == nullptr ||
                                   ReadNodeAttribute(inclusiveAttribute, NameOf(forNode), context.doubleConstants);
            const std::string incName = "inc" + suffix;
            const int32_t step = GetIntAttribute(incName, &forNode, nullptr, 1, context.doubleConstants,
                                                 std::numeric_limits<int32_t>::max());
            // Zero would divide by zero below. A negative step is refused because the direction
            // follows from the two bounds alone.
            if (step < 1)
                THROW_TARVEL_EXCEPTION("<for>: " + incName + " must be 1 or more, not " + std::to_string(step) + ".");

            const std::string_view fromText = ValueOf(*from);
            const std::string_view toText = ValueOf(*to);
            std::string firstValue;
            std::string lastValue;
            int64_t distance = 0;
            bool descending = false;
            bool numeric = true;
            // Two single letters always mean a letter range, even if a numeric constant has such a
            // name. Everything else is evaluated as an expression.
            if (fromText.size() == 1 && toText.size() == 1 && IsAsciiLetter(fromText[0]) && IsAsciiLetter(toText[0]))
            {
                const char firstLetter = fromText[0];
                // The end takes the case of the start, so "a" to "E" runs to "e" with a distance
                // of 4 and does not cross the characters between the two alphabets.
                const char lastLetter = IsUpper(firstLetter) ? ToUpper(toText[0]) : ToLower(toText[0]);
                firstValue.assign(1, firstLetter);
                lastValue.assign(1, lastLetter);
                distance = std::abs(lastLetter - firstLetter);
                descending = lastLetter < firstLetter;
                numeric = false;
            }
            else
            {
                const int64_t a = RangeBound(fromName, fromText, context.doubleConstants);
                const int64_t b = RangeBound(toName, toText, context.doubleConstants);
                firstValue = std::to_string(a);
                lastValue = std::to_string(b);
                distance = b > a ? b - a : a - b;
                descending = b < a;
            }
            // Only whole steps ever reach the last value; any other range would never end.
            if (distance % step != 0)
                THROW_TARVEL_EXCEPTION("<for>: the range of " + srcName + " from " + firstValue + " to " + lastValue +
                                       " is not a whole number of steps of " + std::to_string(step) + ".");
            // Counts both ends: 1 to 7 by 3 gives 6 / 3 + 1 = 3. An exclusive range gets the same
            // count although it makes one pass less, so it pairs with a list of three values and
            // the loop runs twice.
            count = distance / step + 1;
            variables.emplace_back(variableName, firstValue, lastValue, descending, inclusive, step, numeric);
        }
        else
        {
            THROW_TARVEL_EXCEPTION("<for>: " + srcName + " needs '" + fromName + "' and '" + toName + "', or '" +
                                   inName + "'.");
        }

        if (previousCount && *previousCount > 0 && *previousCount != count)
            THROW_TARVEL_EXCEPTION("<for>: All src must have the same number of values (" + std::to_string(count) +
                                   " values for " + variableName + " conflicts with " + std::to_string(*previousCount) +
                                   " for previous srcs.");
        previousCount = count;
    }

    // Also guarantees that previousCount holds a value when the index variable below reads it.
    if (variables.empty())
        THROW_TARVEL_EXCEPTION("<for>: requires at least one src.");

    if (const XmlAttribute* indexAttribute = FindAttribute(forNode, "index"))
    {
        // The qualified call runs BasicShared's own ExpandConstants even if the context's class
        // overrides it.
        const std::string indexName = context.BasicShared::ExpandConstants(std::string(ValueOf(*indexAttribute)));
        // The index counts from 1 up to the common count, whatever the sources' own values are.
        variables.emplace_back(indexName, "1", std::to_string(*previousCount), false, true, 1, true);
    }
    return variables;
}

void RunForLoop(const rapidxml::xml_node<>& forNode, DeclarativeUI::SShared& context, bool publishDoubles,
                const std::function<void()>& body)
{
    std::vector<ForLoopVariable> variables = ExpandForNode(forNode, context);

    // Every variable's constants go when the loop ends: also those of a variable that still had
    // values (an index beside an exclusive range), and also when a pass throws.
    struct Withdrawal
    {
        // The guard only refers to the variables. It is declared after them and so destroyed
        // first, while they still exist.
        std::vector<ForLoopVariable>& variables;
        BasicShared& context;
        ~Withdrawal()
        {
            for (ForLoopVariable& variable : variables)
                variable.Withdraw(context);
        }
    } withdrawal{variables, context};

    for (;;)
    {
        bool allHaveValues = true;
        // Advance stands left of the && so that it runs for every variable, even after one has
        // ended; the other way round, later variables would be skipped.
        for (ForLoopVariable& variable : variables)
            allHaveValues = variable.Advance(context, publishDoubles) && allHaveValues;
        if (!allHaveValues)
            break;
        // Spent once per pass and before the body, so a pass that the budget refuses by throwing
        // never starts.
        context.SpendExpansionBudget();
        body();
    }
}

} // namespace Tarvel::JuceTarvelLib
