// Adapter connections: argument lists, argument tokens, and every pair of signatures.

#include "CLog.h"
#include "language/signals/SignalsAdapter.h"
#include "SignalsTestSupport.h"

#include <boost/signals2/signal.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <string>
#include <tuple>
#include <vector>

using namespace Tarvel::JuceTarvelLib::DeclarativeUI;
using SignalsTestSupport::LogCapture;

namespace
{

// Lets a table row that expects one log line be written as a call, next to the rows that expect
// none and say {}.
std::vector<std::string> SignalsAdapterLog(const std::string& line)
{
    return {line};
}

template <typename T>
std::string Format(const T& value)
{
    if constexpr (std::is_same_v<T, std::string>)
        return "\"" + value + "\"";
    else
    {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        // std::to_chars writes no terminating zero, so the end of the text has to come from
        // result.ptr.
        return std::string(buffer, result.ptr);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// Argument lists

namespace
{
// One argument list and what the tokenizer must make of it. For a refused list, tokens holds what
// is still in the output vector afterwards.
struct ListCase
{
    const char* arguments;
    bool ok;
    std::vector<std::string> tokens;
    std::vector<std::string> log;
};

// The text includes its parentheses, so a row can show how the list is echoed: leading blanks are
// kept, trailing ones are not. "  a b  " is reported as (  a b).
std::string ListError(const std::string& text)
{
    return "description/error: Signals.cpp: [TokenizeAdapterArgs] Bad argument list: Slot" + text;
}
} // namespace

TEST(SignalAdapterLists, ArgumentTextsAndTheirTokens)
{
    // Spaces around a token are dropped, but a tab stays part of it. Commas and parentheses inside
    // quotes are plain text, so 'a, b' is one token. A quote character opens a quoted token only
    // at the token's start: it's is accepted as it stands, while 'it''s' ends at its second quote
    // and then lacks a comma. After a fault the tokens already found remain, so "a, ,b" leaves a.
    // A trailing comma leaves none, because it is looked for before any token is taken.
    const std::vector<ListCase> cases = {
        {"", true, {}, {}},
        {"   ", true, {}, {}},
        {"$1, 3", true, {"$1", "3"}, {}},
        {" 0.5 ", true, {"0.5"}, {}},
        {"a,b", true, {"a", "b"}, {}},
        {" a  ,  b ", true, {"a", "b"}, {}},
        {"a,\tb", true, {"a", "\tb"}, {}},
        {"'a, b'", true, {"'a, b'"}, {}},
        {"`a 'b' (c)`, x", true, {"`a 'b' (c)`", "x"}, {}},
        {"''", true, {"''"}, {}},
        {"it's", true, {"it's"}, {}},
        {"f(x)", true, {"f(x)"}, {}},
        {"'", false, {}, {ListError("('): mismatched ' quote.")}},
        {"a, `", false, {"a"}, {ListError("(a, `): mismatched ` quote.")}},
        {"'a`", false, {}, {ListError("('a`): mismatched ' quote.")}},
        {"'it''s'", false, {"'it'"}, {ListError("('it''s'): missing comma after 'it'")}},
        {"$1 3", false, {"$1"}, {ListError("($1 3): missing comma after $1")}},
        {"  a b  ", false, {"a"}, {ListError("(  a b): missing comma after a")}},
        {",a", false, {}, {ListError("(,a): missing argument before comma.")}},
        {"a, ,b", false, {"a"}, {ListError("(a, ,b): missing argument before comma.")}},
        {"a,,b", false, {"a"}, {ListError("(a,,b): missing argument before comma.")}},
        {"a,  ", false, {}, {ListError("(a,): missing argument after last comma")}},
        {",", false, {}, {ListError("(,): missing argument after last comma")}},
        // The trailing comma is found before the earlier fault.
        {"'x, a b,", false, {}, {ListError("('x, a b,): missing argument after last comma")}},
    };
    for (const ListCase& c : cases)
    {
        SCOPED_TRACE(std::string("arguments: ") + c.arguments);
        // Each row has its own capture, so the lines of one row can't be counted for the next.
        LogCapture capture;
        std::vector<std::string_view> tokens;
        EXPECT_EQ(SignalConnector::TokenizeAdapterArgs(c.arguments, tokens, "Slot"), c.ok);
        // The tokens are string views, so they are copied into strings to compare them with the
        // expected ones.
        EXPECT_EQ(std::vector<std::string>(tokens.begin(), tokens.end()), c.tokens);
        EXPECT_EQ(capture.Take(), c.log);
    }
}

// ---------------------------------------------------------------------------------------
// Argument tokens

namespace
{
// Everything one call of ParseAdapterArg reports, in a form that can be compared and printed. The
// source is the number of the signal argument, counted from 1, and 0 for a constant. Refused
// tokens are expected to give 0 as well, so a source that is still -1 shows that the call never
// wrote it.
struct ArgResult
{
    bool ok = false;
    int source = -1;
    std::string value;

    bool operator==(const ArgResult&) const = default;
};

// Found by GoogleTest when a comparison fails, so that the message shows the three fields instead
// of raw bytes.
std::ostream& operator<<(std::ostream& out, const ArgResult& result)
{
    return out << "{" << result.ok << ", " << result.source << ", " << result.value << "}";
}

// T is the type of the slot's parameter, SignalArgs are the types the signal carries. The value
// starts as unset and is formatted whatever the outcome, which shows whether the call wrote to it.
// The token 12abc for an int gives {true, 0, 12}. The token $1 gives {true, 1, -99}, because a
// reference has no value before the signal is emitted.
template <typename T, typename... SignalArgs>
ArgResult BindOne(std::string_view token, T unset, size_t slotArgNumber)
{
    ArgResult result;
    T value = unset;
    result.ok = ParseAdapterArg<T, SignalArgs...>(token, value, result.source, slotArgNumber, "Sig", "Slot");
    result.value = Format(value);
    return result;
}

// Binds a token to a parameter of the given type ('i', 'f', 'd' or 's') for a signal of
// the given signature. The value starts as -99 or "unset" to show when it is left alone.
ArgResult Bind(SignatureType signal, char type, std::string_view token)
{
    ArgResult result;
    // Turns the run-time code into types in two steps. CallWithSignature hands the signature over
    // as S, then the inner lambda deduces the argument types A from a null pointer to S. The
    // pointer only carries the type and is never called.
    SignalConnector::CallWithSignature(signal, [&]<typename S>() {
        [&]<typename... A>(void (*)(A...)) {
            switch (type)
            {
            case 'i':
                result = BindOne<int, A...>(token, -99, 1);
                break;
            case 'f':
                // Floats are bound as slot argument 2, the other types as argument 1. The expected
                // messages of the 'f' rows therefore name argument 2, which also shows that the
                // number passed in is the one printed.
                result = BindOne<float, A...>(token, -99.0f, 2);
                break;
            case 'd':
                result = BindOne<double, A...>(token, -99.0, 1);
                break;
            default:
                result = BindOne<std::string, A...>(token, "unset", 1);
                break;
            }
        }(static_cast<S*>(nullptr));
        return true;
    });
    return result;
}

// The signal and type select the template instance that Bind runs. The log holds the lines
// expected while logging is on; the result must be the same with logging on or off.
struct TokenCase
{
    SignatureType signal;
    char type;
    const char* token;
    ArgResult result;
    std::vector<std::string> log;
};

// The names Sig and Slot here must stay the ones that BindOne passes in.
std::string TypeError(const std::string& token, int slotArg)
{
    return "description/error: Can't connect argument " + token + " of signal Sig to argument " +
           std::to_string(slotArg) + " of slot Slot: not the same type";
}

// The count is the number of arguments the signal really has: $3 on a signal of int and float is
// refused with "signal has 2 arguments."
std::string CountError(const std::string& token, int slotArg, int count)
{
    return "description/error: Can't connect argument " + token + " of signal Sig to argument " +
           std::to_string(slotArg) + " of slot Slot: signal has " + std::to_string(count) + " arguments.";
}

// Used for numbers only. The last part is the text of the exception raised by the conversion, so
// invalid input and values out of range can be told apart.
std::string ValueError(const std::string& token, int slotArg, const std::string& type, const std::string& what)
{
    return "description/error: Bad value '" + token + "' for argument " + std::to_string(slotArg) +
           " of slot Slot. Expected a " + type + ".\n(exception: " + what + ")";
}

// The argument number is fixed at 1 because Bind binds strings as argument 1.
std::string StringError(const std::string& token)
{
    return "description/error: Bad value " + token +
           " for argument 1 of slot Slot: Strings need to be between single quotes ' or back quotes `.";
}
} // namespace

TEST(SignalAdapterTokens, ReferencesAndConstants)
{
    // What a refused token must leave behind: the source at 0 and the value as it was before the
    // call.
    const ArgResult unsetInt{false, 0, "-99"};
    const ArgResult unsetString{false, 0, "\"unset\""};
    // References never convert: $1 of an int signal is refused for a double parameter. Number
    // constants are read from the front and the rest is ignored, so 1.9 gives the int 1. An int is
    // read as decimal and 0x1A stops at the x with 0, while a double accepts hexadecimal and reads
    // 0x10 as 16. The int rows cover both limits and the first value beyond each. 1e39 fits a
    // double but not a float, whose largest value is about 3.4e38. Within quotes, $1 is plain
    // text.
    const std::vector<TokenCase> cases = {
        // References: exactly "$1" to "$3", of exactly the parameter's type.
        {e_void_int, 'i', "$1", {true, 1, "-99"}, {}},
        {e_void_int, 'i', "$2", unsetInt, SignalsAdapterLog(CountError("$2", 1, 1))},
        {e_void_void, 'i', "$1", unsetInt, SignalsAdapterLog(CountError("$1", 1, 0))},
        {e_void_void, 'f', "$2", {false, 0, "-99"}, SignalsAdapterLog(CountError("$2", 2, 0))},
        {e_void_void, 'd', "$3", {false, 0, "-99"}, SignalsAdapterLog(CountError("$3", 1, 0))},
        {e_void_void, 's', "$3", unsetString, SignalsAdapterLog(CountError("$3", 1, 0))},
        {e_void_int, 'd', "$1", {false, 0, "-99"}, SignalsAdapterLog(TypeError("$1", 1))},
        {e_void_int, 'f', "$1", {false, 0, "-99"}, SignalsAdapterLog(TypeError("$1", 2))},
        {e_void_int_float, 'f', "$2", {true, 2, "-99"}, {}},
        {e_void_int_float, 'i', "$2", unsetInt, SignalsAdapterLog(TypeError("$2", 1))},
        {e_void_int_float, 'i', "$3", unsetInt, SignalsAdapterLog(CountError("$3", 1, 2))},
        {e_void_string_int, 's', "$1", {true, 1, "\"unset\""}, {}},
        {e_void_string_int, 's', "$2", unsetString, SignalsAdapterLog(TypeError("$2", 1))},
        {e_void_string_int, 'i', "$2", {true, 2, "-99"}, {}},
        {e_void_string_int, 'i', "$1", unsetInt, SignalsAdapterLog(TypeError("$1", 1))},
        {e_void_double_int, 'd', "$1", {true, 1, "-99"}, {}},
        {e_void_double_int, 'i', "$1", unsetInt, SignalsAdapterLog(TypeError("$1", 1))},
        {e_void_string_int_int, 'i', "$3", {true, 3, "-99"}, {}},
        {e_void_double, 'f', "$1", {false, 0, "-99"}, SignalsAdapterLog(TypeError("$1", 2))},
        // Anything else is a constant.
        {e_void_int, 'i', "$4", unsetInt, SignalsAdapterLog(ValueError("$4", 1, "int", "invalid stoi argument"))},
        {e_void_int, 'i', "$0", unsetInt, SignalsAdapterLog(ValueError("$0", 1, "int", "invalid stoi argument"))},
        {e_void_int, 's', "$4", unsetString, SignalsAdapterLog(StringError("$4"))},
        {e_void_int, 'i', "12abc", {true, 0, "12"}, {}},
        {e_void_int, 'i', "1.9", {true, 0, "1"}, {}},
        {e_void_int, 'i', "0x1A", {true, 0, "0"}, {}},
        {e_void_int, 'i', "-7", {true, 0, "-7"}, {}},
        {e_void_int, 'i', "+7", {true, 0, "7"}, {}},
        {e_void_int, 'i', "\t5", {true, 0, "5"}, {}},
        {e_void_int, 'i', "2147483647", {true, 0, "2147483647"}, {}},
        {e_void_int, 'i', "-2147483648", {true, 0, "-2147483648"}, {}},
        {e_void_int, 'i', "2147483648", unsetInt,
         SignalsAdapterLog(ValueError("2147483648", 1, "int", "stoi argument out of range"))},
        {e_void_int, 'i', "-2147483649", unsetInt,
         SignalsAdapterLog(ValueError("-2147483649", 1, "int", "stoi argument out of range"))},
        {e_void_int, 'i', "99999999999999999999", unsetInt,
         SignalsAdapterLog(ValueError("99999999999999999999", 1, "int", "stoi argument out of range"))},
        {e_void_int, 'i', "-", unsetInt, SignalsAdapterLog(ValueError("-", 1, "int", "invalid stoi argument"))},
        {e_void_int, 'i', "'12'", unsetInt, SignalsAdapterLog(ValueError("'12'", 1, "int", "invalid stoi argument"))},
        {e_void_double, 'd', "1e3", {true, 0, "1000"}, {}},
        {e_void_double, 'd', "0x10", {true, 0, "16"}, {}},
        {e_void_double, 'd', "-2.5xyz", {true, 0, "-2.5"}, {}},
        {e_void_double,
         'd',
         "abc",
         {false, 0, "-99"},
         SignalsAdapterLog(ValueError("abc", 1, "double", "invalid stod argument"))},
        {e_void_double,
         'd',
         "1e400",
         {false, 0, "-99"},
         SignalsAdapterLog(ValueError("1e400", 1, "double", "stod argument out of range"))},
        {e_void_double,
         'd',
         "1e-400",
         {false, 0, "-99"},
         SignalsAdapterLog(ValueError("1e-400", 1, "double", "stod argument out of range"))},
        {e_void_int_float, 'f', "0.5", {true, 0, "0.5"}, {}},
        {e_void_int_float,
         'f',
         "1e39",
         {false, 0, "-99"},
         SignalsAdapterLog(ValueError("1e39", 2, "float", "stof argument out of range"))},
        {e_void_int_float,
         'f',
         "1e-50",
         {false, 0, "-99"},
         SignalsAdapterLog(ValueError("1e-50", 2, "float", "stof argument out of range"))},
        // A denormal is a value, not an underflow.
        {e_void_int_float, 'f', "1e-45", {true, 0, "1e-45"}, {}},
        {e_void_int_float,
         'f',
         "x",
         {false, 0, "-99"},
         SignalsAdapterLog(ValueError("x", 2, "float", "invalid stof argument"))},
        {e_void_string, 's', "'abc'", {true, 0, "\"abc\""}, {}},
        {e_void_string, 's', "`a b`", {true, 0, "\"a b\""}, {}},
        {e_void_string, 's', "''", {true, 0, "\"\""}, {}},
        {e_void_string, 's', "'it's'", {true, 0, "\"it's\""}, {}},
        {e_void_string, 's', "'$1'", {true, 0, "\"$1\""}, {}},
        {e_void_string, 's', "'", unsetString, SignalsAdapterLog(StringError("'"))},
        {e_void_string, 's', "'abc`", unsetString, SignalsAdapterLog(StringError("'abc`"))},
        {e_void_string, 's', "abc", unsetString, SignalsAdapterLog(StringError("abc"))},
    };
    // The second pass repeats every row with logging off. Only the log may differ: the results
    // have to match those of the first pass.
    for (const bool logging : {true, false})
    {
        for (const TokenCase& c : cases)
        {
            SCOPED_TRACE(std::string(SignatureTypeNames[c.signal]) + " " + c.type + " " + c.token +
                         (logging ? "" : " (logging off)"));
            LogCapture capture;
            CLog::GetInstance()->SetConsoleLoggingForTesting(logging);
            EXPECT_EQ(Bind(c.signal, c.type, c.token), c.result);
            EXPECT_EQ(capture.Take(), logging ? c.log : std::vector<std::string>{});
        }
    }
}

// ---------------------------------------------------------------------------------------
// A board with one signal and one slot of every signature

namespace
{
// "e_void_string_int" -> "string_int"; "e_void_void" -> "void".
std::string ShortName(int code)
{
    const std::string name = SignatureTypeNames[code];
    return code == e_void_void ? "void" : name.substr(std::string("e_void_").size());
}

// Board registers its signals and slots under these names, so texts such as "sig_string_int" and
// "slot_int($1)" in the tests below depend on this spelling.
std::string SignalName(int code)
{
    return "sig_" + ShortName(code);
}

std::string SignalsAdapterSlotName(int code)
{
    return "slot_" + ShortName(code);
}

// What the signals carry: int k is 10 + k, float 1.5, double k + 0.25, string "sk".
template <typename T>
T EmittedValue(int position)
{
    // Except for the float, the value depends on the position, so swapped arguments show up in the
    // recorded call. Two ints are 11 and 12, and "slot_int_int($2, $1)" must record 12, 11.
    if constexpr (std::is_same_v<T, int>)
        return 10 + position;
    else if constexpr (std::is_same_v<T, float>)
        return 1.5f;
    else if constexpr (std::is_same_v<T, double>)
        return position + 0.25;
    else
        return "s" + std::to_string(position);
}

// Both sides of a connection in one object. The signal registry holds addresses of members and the
// slots capture this, so a board has to stay where it was built.
class Board : public Slots, public Signals
{
public:
    // Expands to one RegisterOne per signature code, from 0 to SignatureTypeCount - 1. The
    // constructor body runs after all members are built, so the signals already exist when their
    // addresses are registered, though they are declared further down.
    Board() { RegisterAll(std::make_index_sequence<SignatureTypeCount>{}); }

    // Goes from the run-time code to the signature type, and from there through EmitAs and
    // EmitWith to the one signal of that signature.
    void Emit(int code)
    {
        SignalConnector::CallWithSignature(static_cast<SignatureType>(code), [this]<typename S>() {
            EmitAs(static_cast<S*>(nullptr));
            return true;
        });
    }

    // One entry per slot call, in call order, such as "slot_int_float(11, 1.5)".
    std::vector<std::string> calls;
    // Where the string lay that a slot last received. It is meant for comparing only: after an
    // emission, a string that came from the signal no longer exists.
    const std::string* lastStringAddress = nullptr;

private:
    template <size_t... Code>
    void RegisterAll(std::index_sequence<Code...>)
    {
        (RegisterOne<static_cast<SignatureType>(Code)>(), ...);
    }

    template <SignatureType Code>
    void RegisterOne()
    {
        using Sig = typename SignatureOf<Code>::type;
        // The code doubles as the index into the tuple, which MakeSignals builds in code order.
        RegisterSignal(SignalName(Code), &std::get<Code>(m_signals));
        RegisterSlot<Sig>(SignalsAdapterSlotName(Code),
                          MakeSlot(static_cast<Sig*>(nullptr), SignalsAdapterSlotName(Code)));
    }

    // The pointer parameter is there only to deduce P. The name is captured by value, since it has
    // to last as long as the slot does.
    template <typename... P>
    std::function<void(P...)> MakeSlot(void (*)(P...), std::string name)
    {
        return [this, name](P... values) {
            // Braces make the calls of Record run from left to right, so the parts follow the
            // parameter order. A slot without parameters gives an empty list and records
            // "slot_void()".
            const std::vector<std::string> parts{Record(values)...};
            std::string call = name + "(";
            for (size_t i = 0; i < parts.size(); ++i)
                call += (i == 0 ? "" : ", ") + parts[i];
            calls.push_back(call + ")");
        };
    }

    // Takes the value by reference, so that the address kept is that of the slot's own argument
    // and not of a copy made here.
    template <typename T>
    std::string Record(const T& value)
    {
        if constexpr (std::is_same_v<T, std::string>)
            lastStringAddress = &value;
        return Format(value);
    }

    // Splits the signature into its argument types and adds an index for each, which EmitWith
    // needs to number the values.
    template <typename... A>
    void EmitAs(void (*)(A...))
    {
        EmitWith<A...>(std::index_sequence_for<A...>{});
    }

    template <typename... A, size_t... I>
    void EmitWith(std::index_sequence<I...>)
    {
        // The values live in a local tuple for the whole emission, so the addresses remembered
        // below are those of the very objects handed to the signal. Indices start at 0 but
        // positions at 1, hence the + 1.
        std::tuple<std::remove_cvref_t<A>...> values{EmittedValue<std::remove_cvref_t<A>>(int(I) + 1)...};
        // Only the strings of the latest emission are kept.
        emittedStrings.clear();
        (RememberString(std::get<I>(values)), ...);
        // Maps the signature back to its code to pick the signal. This relies on the tuple being
        // in the order of the codes.
        std::get<SignatureCode<void(A...)>::value>(m_signals)(std::get<I>(values)...);
    }

    template <typename T>
    void RememberString(const T& value)
    {
        if constexpr (std::is_same_v<T, std::string>)
            emittedStrings.push_back(&value);
    }

    // Declared without a body, because only its return type is used, through decltype: a tuple
    // with one Boost signal per signature code.
    template <size_t... Code>
    static auto MakeSignals(std::index_sequence<Code...>)
        -> std::tuple<boost::signals2::signal<typename SignatureOf<static_cast<SignatureType>(Code)>::type>...>;

    decltype(MakeSignals(std::make_index_sequence<SignatureTypeCount>{})) m_signals;

public:
    // Addresses of the strings in the last emission, in argument order. The strings are gone once
    // Emit returns, so these may be compared but not followed.
    std::vector<const void*> emittedStrings;
};
} // namespace

TEST(SignalAdapterConnections, EveryPairOfSignaturesThroughAGeneratedList)
{
    // Per slot parameter: the first signal argument of the same type, else a constant.
    const auto parameters = [](int code) {
        // One letter per parameter, in order. References and const are stripped first, so a string
        // passed by const reference still counts as 's'.
        std::vector<char> types;
        SignalConnector::CallWithSignature(static_cast<SignatureType>(code), [&types]<typename S>() {
            [&types]<typename... A>(void (*)(A...)) {
                (types.push_back(std::is_same_v<std::remove_cvref_t<A>, int>      ? 'i'
                                 : std::is_same_v<std::remove_cvref_t<A>, float>  ? 'f'
                                 : std::is_same_v<std::remove_cvref_t<A>, double> ? 'd'
                                                                                  : 's'),
                 ...);
            }(static_cast<S*>(nullptr));
            return true;
        });
        return types;
    };
    // The text a slot must record when it receives the signal argument at this position, built
    // with the same functions that Board uses.
    const auto emitted = [](char type, int position) {
        switch (type)
        {
        case 'i':
            return Format(EmittedValue<int>(position));
        case 'f':
            return Format(EmittedValue<float>(position));
        case 'd':
            return Format(EmittedValue<double>(position));
        default:
            return Format(EmittedValue<std::string>(position));
        }
    };
    // For each type, the constant as written in the argument list, then as recorded by the slot.
    // They differ only for strings, which are written in single quotes and recorded in double
    // quotes.
    const std::map<char, std::pair<std::string, std::string>> constants = {
        {'i', {"7", "7"}}, {'f', {"0.25", "0.25"}}, {'d', {"2.5", "2.5"}}, {'s', {"'c'", "\"c\""}}};

    // One capture spans all pairs, so a single stray message for any of them fails the check at
    // the end.
    LogCapture capture;
    Board board;
    SignalConnector connector(&board, &board);
    int pairs = 0;
    for (int signal = 0; signal < SignatureTypeCount; ++signal)
    {
        const std::vector<char> signalArgs = parameters(signal);
        for (int slot = 0; slot < SignatureTypeCount; ++slot)
        {
            std::string arguments;
            std::string expected = SignalsAdapterSlotName(slot) + "(";
            const char* separator = "";
            for (const char type : parameters(slot))
            {
                // A signal of string and int with a slot of two ints finds position 2 both times.
                // The list becomes "$2, $2" and the expected call "slot_int_int(12, 12)". Without
                // a match, position is one past the last argument and goes unused.
                const auto same = std::find(signalArgs.begin(), signalArgs.end(), type);
                const int position = int(same - signalArgs.begin()) + 1;
                arguments += separator;
                expected += separator;
                separator = ", ";
                if (same != signalArgs.end())
                {
                    arguments += "$" + std::to_string(position);
                    expected += emitted(type, position);
                }
                else
                {
                    arguments += constants.at(type).first;
                    expected += constants.at(type).second;
                }
            }
            expected += ")";
            const std::string slotText = SignalsAdapterSlotName(slot) + "(" + arguments + ")";
            SCOPED_TRACE(SignalName(signal) + " -> " + slotText);

            ASSERT_TRUE(connector.ConnectSignalToSlot(SignalName(signal), slotText));
            board.calls.clear();
            board.Emit(signal);
            // Comparing the whole list also proves that the slot ran exactly once.
            EXPECT_EQ(board.calls, std::vector<std::string>{expected});
            // The board is shared by all pairs. A connection left in place would answer the next
            // emission of the same signal and add a second call.
            ASSERT_TRUE(connector.Disconnect(SignalName(signal), SignalsAdapterSlotName(slot)));
            ++pairs;
        }
    }
    // 13 signatures on each side make 13 * 13 = 169 pairs. The fixed number makes a change in the
    // count of signatures show up here.
    EXPECT_EQ(pairs, 169);
    EXPECT_TRUE(capture.Take().empty());
}

namespace
{
// One slot text tried against one signal. For a refused text, calls is empty: a failed request
// must not leave a slot attached.
struct ExpressionCase
{
    int signal;
    const char* slotText;
    bool connected;
    std::vector<std::string> calls; // after one emission
    std::vector<std::string> log;
};

std::string CountMessage(const std::string& slot, int expected, int got)
{
    return "description/error: SignalsArgs.cpp: [ParseAdapterArgs] Bad number of arguments for slot " + slot +
           ". Expected " + std::to_string(expected) + ", got " + std::to_string(got) + ".";
}
} // namespace

TEST(SignalAdapterConnections, ExpressionsFromEndToEnd)
{
    // An argument list may reorder, repeat, drop or replace what the signal carries. A signal
    // without arguments can feed "slot_int_float(3, 0.5)", and one with two can call
    // "slot_void()". In "slot_double(f(x))" the list runs from the first opening parenthesis to
    // the last closing one, so the token is f(x) and is refused as a number, not as a bad list.
    const std::vector<ExpressionCase> cases = {
        {e_void_int, "slot_int($1)", true, {"slot_int(11)"}, {}},
        {e_void_int, "slot_int(7)", true, {"slot_int(7)"}, {}},
        {e_void_int_int, "slot_int_int($2, $1)", true, {"slot_int_int(12, 11)"}, {}},
        {e_void_int_int, "slot_int_int($1,$1)", true, {"slot_int_int(11, 11)"}, {}},
        {e_void_void, "slot_int_float(3, 0.5)", true, {"slot_int_float(3, 0.5)"}, {}},
        {e_void_int_float, "slot_int_float($1, $2)", true, {"slot_int_float(11, 1.5)"}, {}},
        {e_void_int,
         "slot_double($1)",
         false,
         {},
         {"description/error: Can't connect argument $1 of signal sig_int to argument 1 of slot slot_double: not the "
          "same type"}},
        {e_void_int, "slot_double(2.5)", true, {"slot_double(2.5)"}, {}},
        {e_void_string_int, "slot_int($2)", true, {"slot_int(12)"}, {}},
        {e_void_string_int,
         "slot_int($1)",
         false,
         {},
         {"description/error: Can't connect argument $1 of signal sig_string_int to argument 1 of slot slot_int: not "
          "the same type"}},
        {e_void_int, "slot_string_int_int('on', 5, $1)", true, {"slot_string_int_int(\"on\", 5, 11)"}, {}},
        {e_void_double_int, "slot_double_int($1, $2)", true, {"slot_double_int(1.25, 12)"}, {}},
        {e_void_string_double, "slot_void(  )", true, {"slot_void()"}, {}},
        {e_void_double_int, "slot_void()", true, {"slot_void()"}, {}},
        {e_void_string, "slot_int_int_int(1, 2, 3)", true, {"slot_int_int_int(1, 2, 3)"}, {}},
        {e_void_string, "slot_string($1)", true, {"slot_string(\"s1\")"}, {}},
        {e_void_string_string, "slot_string_string($2, 'x y')", true, {"slot_string_string(\"s2\", \"x y\")"}, {}},
        {e_void_int, "slot_void(1)", false, {}, {CountMessage("slot_void", 0, 1)}},
        // The count comes first, whatever the tokens hold.
        {e_void_string, "slot_string_int_int('a', 1)", false, {}, {CountMessage("slot_string_int_int", 3, 2)}},
        {e_void_string, "slot_string_int_int($1, $9, x, y)", false, {}, {CountMessage("slot_string_int_int", 3, 4)}},
        // Only the first bad argument is reported.
        {e_void_void,
         "slot_int_int(x, y)",
         false,
         {},
         {"description/error: Bad value 'x' for argument 1 of slot slot_int_int. Expected a int.\n(exception: "
          "invalid stoi argument)"}},
        {e_void_int,
         "slot_double(f(x))",
         false,
         {},
         {"description/error: Bad value 'f(x)' for argument 1 of slot slot_double. Expected a double.\n(exception: "
          "invalid stod argument)"}},
        {e_void_int,
         "slot_int($1 3)",
         false,
         {},
         {"description/error: Signals.cpp: [TokenizeAdapterArgs] Bad argument list: slot_int($1 3): missing comma "
          "after $1"}},
    };

    for (const bool logging : {true, false})
    {
        for (const ExpressionCase& c : cases)
        {
            SCOPED_TRACE(SignalName(c.signal) + " -> " + c.slotText + (logging ? "" : " (logging off)"));
            LogCapture capture;
            CLog::GetInstance()->SetConsoleLoggingForTesting(logging);
            // A new board and connector per row, so no connection of an earlier row can answer the
            // emission.
            Board board;
            SignalConnector connector(&board, &board);
            EXPECT_EQ(connector.ConnectSignalToSlot(SignalName(c.signal), c.slotText), c.connected);
            EXPECT_EQ(connector.IsConnected(SignalName(c.signal), c.slotText), c.connected);
            // Also done for refused texts, where it must reach no slot.
            board.Emit(c.signal);
            EXPECT_EQ(board.calls, c.calls);
            EXPECT_EQ(capture.Take(), logging ? c.log : std::vector<std::string>{});
        }
    }
}

TEST(SignalAdapterConnections, StringsReachTheSlotWithoutCopies)
{
    Board board;
    SignalConnector connector(&board, &board);
    ASSERT_TRUE(connector.ConnectSignalToSlot("sig_string_int", "slot_string($1)"));
    board.Emit(e_void_string_int);
    // The signal carries a string and an int, and only the string's address is remembered.
    ASSERT_EQ(board.emittedStrings.size(), 1u);
    // The slot must see the emitter's own string object. Equal text at another address would mean
    // a copy was made on the way through the adapter.
    EXPECT_EQ(board.lastStringAddress, board.emittedStrings[0]);

    // A constant is the adapter's own string, the same one at every emission.
    ASSERT_TRUE(connector.ConnectSignalToSlot("sig_int", "slot_string('const')"));
    board.Emit(e_void_int);
    const std::string* first = board.lastStringAddress;
    board.Emit(e_void_int);
    // Two emissions, one address: the constant is parsed when connecting and not built anew for
    // each call.
    EXPECT_EQ(board.lastStringAddress, first);
    EXPECT_EQ(board.calls.back(), "slot_string(\"const\")");
}
