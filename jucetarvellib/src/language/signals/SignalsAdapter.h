#pragma once

// Adapter connections: a slot named with an argument list ("Slot('on', 5, $1)") driven
// by a signal of any signature. The list is read once, when the connection is made;
// each emission only picks, per slot parameter, a signal argument or a constant.
//
// Included by the translation units that instantiate the adapter family and by tests.

#include "language/signals/Signals.h"

#include <array>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

namespace SignalsDetail
{
enum class ArgType : uint8_t
{
    Int,
    Float,
    Double,
    String,
};

template <typename T>
struct ArgTypeOf;
template <>
struct ArgTypeOf<int>
{
    static constexpr ArgType value = ArgType::Int;
};
template <>
struct ArgTypeOf<float>
{
    static constexpr ArgType value = ArgType::Float;
};
template <>
struct ArgTypeOf<double>
{
    static constexpr ArgType value = ArgType::Double;
};
template <>
struct ArgTypeOf<std::string>
{
    static constexpr ArgType value = ArgType::String;
};

// 1 to 3 for exactly "$1" to "$3"; 0 for any other token, which is a constant.
inline int ReferenceNumber(std::string_view token)
{
    if (token.size() == 2 && token[0] == '$' && token[1] >= '1' && token[1] <= '3')
        return token[1] - '0';
    return 0;
}

// Binds "$k" when the signal has a k-th argument of exactly the parameter's type;
// otherwise logs why not.
bool BindReference(std::string_view token, int number, ArgType parameter, const ArgType* signalArgs,
                   size_t signalArgCount, int& source, size_t slotArgNumber, const std::string& signalName,
                   const std::string& slotName);

// Reads a constant of the parameter's type; the value changes only on success.
bool ParseConstant(std::string_view token, int& value, size_t slotArgNumber, const std::string& slotName);
bool ParseConstant(std::string_view token, float& value, size_t slotArgNumber, const std::string& slotName);
bool ParseConstant(std::string_view token, double& value, size_t slotArgNumber, const std::string& slotName);
bool ParseConstant(std::string_view token, std::string& value, size_t slotArgNumber, const std::string& slotName);

void LogArgumentCount(const std::string& slotName, size_t expected, size_t got);
void LogEmptySlotFunction();

// The value a parameter of type V receives: the signal argument that its source names
// when that argument has type V, else its constant. Never converts, never copies.
template <int Position, typename V, typename Arg>
inline void PickIfSame(int source, const Arg& arg, const V*& chosen)
{
    if constexpr (std::is_same_v<V, Arg>)
    {
        if (source == Position)
            chosen = &arg;
    }
}

template <typename V>
inline const V& PickArgument(int, const V& constant, std::index_sequence<>)
{
    return constant;
}

template <typename V, size_t... K, typename... Args>
inline const V& PickArgument(int source, const V& constant, std::index_sequence<K...>, const Args&... args)
{
    const V* chosen = &constant;
    (PickIfSame<static_cast<int>(K) + 1>(source, args, chosen), ...);
    return *chosen;
}
} // namespace SignalsDetail

// Binds one token to one slot parameter of type T, for a signal of arguments
// SignalArgs: "$1" to "$3" as a reference to a signal argument of exactly type T, any
// other token as a constant of T. Logs and answers false on failure.
template <typename T, typename... SignalArgs>
bool ParseAdapterArg(std::string_view token, T& value, int& source, size_t slotArgNumber, const std::string& signalName,
                     const std::string& slotName)
{
    source = 0;
    if (const int number = SignalsDetail::ReferenceNumber(token))
    {
        static constexpr std::array<SignalsDetail::ArgType, sizeof...(SignalArgs)> signalArgs{
            SignalsDetail::ArgTypeOf<std::remove_cvref_t<SignalArgs>>::value...};
        return SignalsDetail::BindReference(token, number, SignalsDetail::ArgTypeOf<T>::value, signalArgs.data(),
                                            signalArgs.size(), source, slotArgNumber, signalName, slotName);
    }
    return SignalsDetail::ParseConstant(token, value, slotArgNumber, slotName);
}

// The bound arguments of one adapter connection to a slot of signature Sig: per slot
// parameter a constant and its source (0 the constant, k the signal's k-th argument).
template <typename Sig>
class SignalAdapter;

template <typename... Params>
class SignalAdapter<void(Params...)>
{
public:
    static constexpr size_t ParameterCount = sizeof...(Params);
    using Values = std::tuple<std::remove_cvref_t<Params>...>;

    template <typename SignalSig>
    bool ParseAdapterArgs(const std::vector<std::string_view>& tokens, const SignalSlotEntry& signal,
                          const SignalSlotEntry& slot)
    {
        if (tokens.size() != ParameterCount)
        {
            SignalsDetail::LogArgumentCount(slot.name, ParameterCount, tokens.size());
            return false;
        }
        return ParseEach(static_cast<SignalSig*>(nullptr), tokens, signal.name, slot.name,
                         std::index_sequence_for<Params...>{});
    }

    const Values& GetValues() const { return m_values; }
    const std::array<int, ParameterCount>& GetSources() const { return m_sources; }

private:
    // Stops at the first parameter that does not bind.
    template <typename... SignalArgs, size_t... I>
    bool ParseEach(void (*)(SignalArgs...), const std::vector<std::string_view>& tokens, const std::string& signalName,
                   const std::string& slotName, std::index_sequence<I...>)
    {
        return (ParseAdapterArg<std::tuple_element_t<I, Values>, SignalArgs...>(
                    tokens[I], std::get<I>(m_values), m_sources[I], I + 1, signalName, slotName) &&
                ...);
    }

    Values m_values{};
    std::array<int, ParameterCount> m_sources{};
};

// The function of the signal's signature that calls the slot with its bound arguments.
template <typename SignalSig, typename SlotSig>
class SignalForwarder;

template <typename... SignalArgs, typename... Params>
class SignalForwarder<void(SignalArgs...), void(Params...)>
{
public:
    SignalForwarder(std::function<void(Params...)> slot, SignalAdapter<void(Params...)> adapter)
        : m_slot(std::move(slot))
        , m_adapter(std::move(adapter))
    {
    }

    void operator()(SignalArgs... args) const { Call(std::index_sequence_for<Params...>{}, args...); }

private:
    template <size_t... I>
    void Call(std::index_sequence<I...>, SignalArgs... args) const
    {
        m_slot(SignalsDetail::PickArgument(m_adapter.GetSources()[I], std::get<I>(m_adapter.GetValues()),
                                           std::index_sequence_for<SignalArgs...>{}, args...)...);
    }

    std::function<void(Params...)> m_slot;
    SignalAdapter<void(Params...)> m_adapter;
};

template <typename S, typename T>
bool SignalConnector::ConnectAdapted(Signals* signals, Slots* slots, const SignalSlotEntry& signal,
                                     const SignalSlotEntry& slot, std::string_view arguments)
{
    std::vector<std::string_view> tokens;
    if (!TokenizeAdapterArgs(arguments, tokens, slot.name))
        return false;

    std::function<T> function = boost::any_cast<std::function<T>>(slot.value);
    // An empty function would throw at every emission: refuse it as the direct path does.
    if (!function)
    {
        SignalsDetail::LogEmptySlotFunction();
        return false;
    }

    SignalAdapter<T> adapter;
    if (!adapter.template ParseAdapterArgs<S>(tokens, signal, slot))
        return false;

    return Connect<S>(signals, slots, signal, slot,
                      std::function<S>(SignalForwarder<S, T>(std::move(function), std::move(adapter))));
}

// Explicit instances of every adapter connection from signals of one signature: define
// TARVEL_ADAPTER_SIGNAL to that signature, then expand this.
#define TARVEL_ADAPTER_INSTANCE(code, ...)                                                                             \
    template bool SignalConnector::ConnectAdapted<TARVEL_ADAPTER_SIGNAL, __VA_ARGS__>(                                 \
        Signals*, Slots*, const SignalSlotEntry&, const SignalSlotEntry&, std::string_view);
#define TARVEL_INSTANTIATE_ADAPTERS_FROM_SIGNAL() TARVEL_SIGNAL_SIGNATURES(TARVEL_ADAPTER_INSTANCE)

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
