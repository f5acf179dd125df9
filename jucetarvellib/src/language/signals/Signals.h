#pragma once

// Named signals and slots of the declarative UI: the registries every wired object
// carries, and the connector that joins a named signal to a named slot, directly or
// through an argument list ("Slot($1, 3)").
//
// Thread: registration, look-up, connection and disconnection belong to the message
// thread. Signals fire on any thread; a connection's forwarder holds only state fixed
// when it was made.
//
// This header keeps boost.signals2 out on purpose (it costs seconds per translation
// unit): owners that hold signal objects include <boost/signals2/signal.hpp> themselves.

#include <boost/any.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace boost::signals2
{
// Declared without defaults; <boost/signals2/signal.hpp> supplies them. Only signals
// with all default arguments can be registered (see Signals::RegisterSignal).
template <typename Signature, typename Combiner, typename Group, typename GroupCompare, typename SlotFunction,
          typename ExtendedSlotFunction, typename Mutex>
class signal;
class connection;
} // namespace boost::signals2

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

class SmartComponent;
class Slots;
class Signals;

// The only signatures a signal or a slot may have. The codes are stored and compared,
// so they never change.
enum SignatureType : int32_t
{
    e_void_void = 0,
    e_void_int = 1,
    e_void_int_int = 2,
    e_void_int_int_int = 3,
    e_void_int_float = 4,
    e_void_string = 5,
    e_void_string_string = 6,
    e_void_string_int = 7,
    e_void_string_int_int = 8,
    e_void_double = 9,
    e_void_double_double = 10,
    e_void_double_int = 11,
    e_void_string_double = 12,
};

inline constexpr int SignatureTypeCount = 13;

// Enumerator names, indexed by code.
extern const char* const SignatureTypeNames[SignatureTypeCount];

// Every signature with its code, in code order: X(code, signature).
#define TARVEL_SIGNAL_SIGNATURES(X)                                                                                    \
    X(e_void_void, void())                                                                                             \
    X(e_void_int, void(int))                                                                                           \
    X(e_void_int_int, void(int, int))                                                                                  \
    X(e_void_int_int_int, void(int, int, int))                                                                         \
    X(e_void_int_float, void(int, float))                                                                              \
    X(e_void_string, void(const std::string&))                                                                         \
    X(e_void_string_string, void(const std::string&, const std::string&))                                              \
    X(e_void_string_int, void(const std::string&, int))                                                                \
    X(e_void_string_int_int, void(const std::string&, int, int))                                                       \
    X(e_void_double, void(double))                                                                                     \
    X(e_void_double_double, void(double, double))                                                                      \
    X(e_void_double_int, void(double, int))                                                                            \
    X(e_void_string_double, void(const std::string&, double))

// Code of a signature; undefined for any other signature, so that using one fails to compile.
template <typename Sig>
struct SignatureCode;

template <SignatureType Code>
struct SignatureOf;

#define TARVEL_SIGNATURE_TRAITS(code, ...)                                                                             \
    template <>                                                                                                        \
    struct SignatureCode<__VA_ARGS__>                                                                                  \
    {                                                                                                                  \
        static constexpr SignatureType value = code;                                                                   \
    };                                                                                                                 \
    template <>                                                                                                        \
    struct SignatureOf<code>                                                                                           \
    {                                                                                                                  \
        using type = __VA_ARGS__;                                                                                      \
    };
TARVEL_SIGNAL_SIGNATURES(TARVEL_SIGNATURE_TRAITS)
#undef TARVEL_SIGNATURE_TRAITS

// One name of a registry: for a slot, its own copy of the std::function; for a signal,
// a non-owning pointer to the boost::signals2::signal. The code always names the type
// held in the value.
struct SignalSlotEntry
{
    std::string name;
    SignatureType type = e_void_void;
    boost::any value;
};

namespace SignalsDetail
{
// 64-bit FNV-1a over the name's bytes; transparent so that look-ups by view allocate nothing.
struct NameHash
{
    using is_transparent = void;
    size_t operator()(std::string_view name) const noexcept
    {
        uint64_t hash = 14695981039346656037ull;
        for (const unsigned char c : name)
        {
            hash ^= c;
            hash *= 1099511628211ull;
        }
        return static_cast<size_t>(hash);
    }
};

using NameTable = std::unordered_map<std::string, SignalSlotEntry, NameHash, std::equal_to<>>;

struct ConnectionTable;
struct IncomingConnections;

inline constexpr int LogLevelError = 4; // CLog::Error, without the logger's header here

// A located log line: "<file>:<line> [<function>] <text>", composed only when enabled.
void LogLocated(std::string_view category, int level, const char* file, int line, const char* function,
                std::string_view text);
} // namespace SignalsDetail

// Lets an object that is not a component register its signals and slots, on demand,
// in the registries of the component it serves. Not owned through this interface.
class IRegisterSignalSlotListener
{
public:
    virtual bool RegisterSignalImpl(SmartComponent* component, const std::string& name) = 0;
    virtual bool RegisterSlotImpl(SmartComponent* component, const std::string& name) = 0;

protected:
    ~IRegisterSignalSlotListener() = default;
};

// Named slot functions of one object.
class Slots
{
public:
    Slots();
    Slots(const Slots&) = delete;
    Slots& operator=(const Slots&) = delete;
    // Ends every connection made to this object's slots, so that no signal calls into
    // an owner that is gone.
    virtual ~Slots();

    // On-demand registration: called the first time a name is looked up that the table
    // does not hold. An override answers true only after registering exactly that name.
    virtual bool RegisterSlotImpl(const std::string& name);

    // The first registration of a name wins; a later one only logs a warning.
    template <typename Sig>
    void RegisterSlot(std::string_view name, const std::function<Sig>& slot)
    {
        AddSlot(name, SignatureCode<Sig>::value, boost::any(slot));
    }

    bool GetSlot(const std::string& name, SignalSlotEntry& slot);
    // Only what is registered already: no hook, no log.
    bool HasSlot(const std::string& name) const;
    // Throws Tarvel::CException when the slot cannot be found.
    SignatureType GetSlotType(const std::string& name);

private:
    friend class SignalConnector;

    void AddSlot(std::string_view name, SignatureType type, boost::any&& slot);

    SignalsDetail::NameTable m_slots;
    // Connections into this object's slots, ended with it.
    std::unique_ptr<SignalsDetail::IncomingConnections> m_incoming;
};

// Named signals of one object, and the record of the connections made from them.
// Never owns a signal: the owner creates and destroys its signal objects, and the
// destruction of a signal ends its connections.
class Signals
{
public:
    Signals();
    Signals(const Signals&) = delete;
    Signals& operator=(const Signals&) = delete;
    virtual ~Signals();

    virtual bool RegisterSignalImpl(const std::string& name);

    // Sig is deduced from the signal; the other arguments must be boost's defaults
    // (connecting a signal of other arguments throws boost::bad_any_cast).
    template <typename Sig, typename... Rest>
    void RegisterSignal(std::string_view name, boost::signals2::signal<Sig, Rest...>* signal)
    {
        if (IsRegistered(name))
            return;
        AddSignal(name, SignatureCode<Sig>::value, boost::any(signal));
    }

    bool GetSignal(const std::string& name, SignalSlotEntry& signal);
    // Throws Tarvel::CException when the signal cannot be found.
    SignatureType GetSignalType(const std::string& name);

private:
    friend class SignalConnector;

    // Logs the second registration.
    bool IsRegistered(std::string_view name) const;
    void AddSignal(std::string_view name, SignatureType type, boost::any&& signal);

    SignalsDetail::NameTable m_signals;
    // Shared so that a slot side can find and drop its records when it goes first.
    std::shared_ptr<SignalsDetail::ConnectionTable> m_connections;
};

// Wires a named signal of one object to a named slot of another. A small value made on
// the stack for one task; the connections outlive it, recorded in the signal side.
class SignalConnector
{
public:
    SignalConnector(Signals* signals, Slots* slots)
        : m_signals(signals)
        , m_slots(slots)
    {
    }
    virtual ~SignalConnector() = default;

    // The slot text is a slot name, or a slot name followed by an argument list in
    // parentheses. True when a new connection was made; on false the reason is logged.
    bool ConnectSignalToSlot(const std::string& signalName, const std::string& slotText);
    // An argument list in the slot text is ignored: a pair has one connection at most.
    bool Disconnect(const std::string& signalName, const std::string& slotText);
    bool IsConnected(const std::string& signalName, const std::string& slotText);

    bool CheckConnection(const std::string& signalName, const std::string& slotName, SignalSlotEntry& signal,
                         SignalSlotEntry& slot);

    // Calls callable.template operator()<Sig>() for the code's signature.
    template <typename Callable>
    static bool CallWithSignature(SignatureType code, Callable&& callable);

    // Makes and records one connection of a signal of signature Sig. Instantiated for
    // the thirteen signatures in SignalsConnect.cpp, with the connection tables.
    template <typename Sig>
    static bool Connect(Signals* signals, Slots* slots, const SignalSlotEntry& signal, const SignalSlotEntry& slot,
                        std::function<Sig> function);

    static bool Disconnect(Signals* signals, Slots* slots, const SignalSlotEntry& signal, const SignalSlotEntry& slot);

    bool ConnectWithAdapter(const std::string& signalName, const std::string& slotName, std::string_view arguments);

    // One adapter connection from a signal of signature S to a slot of signature T.
    // Defined in SignalsAdapter.h, instantiated for every pair in SignalsAdapterFrom*.cpp.
    template <typename S, typename T>
    static bool ConnectAdapted(Signals* signals, Slots* slots, const SignalSlotEntry& signal,
                               const SignalSlotEntry& slot, std::string_view arguments);

    // Splits an argument list into views, one per argument, quotes kept.
    static bool TokenizeAdapterArgs(std::string_view arguments, std::vector<std::string_view>& tokens,
                                    std::string_view slotName);

private:
    // Whether the table holds a live connection for the pair (logs when it does).
    static bool IsAlreadyConnected(Signals* signals, Slots* slots, const SignalSlotEntry& signal,
                                   const SignalSlotEntry& slot);
    static void StoreConnection(Signals* signals, Slots* slots, const SignalSlotEntry& signal,
                                const SignalSlotEntry& slot, const boost::signals2::connection& connection);
    static bool HasRecord(Signals* signals, Slots* slots, const SignalSlotEntry& signal, const SignalSlotEntry& slot);
    template <typename Sig>
    bool ConnectDirect(const SignalSlotEntry& signal, const SignalSlotEntry& slot);

    Signals* m_signals;
    Slots* m_slots;
};

template <typename Callable>
bool SignalConnector::CallWithSignature(SignatureType code, Callable&& callable)
{
    switch (code)
    {
#define TARVEL_SIGNATURE_CASE(code, ...)                                                                               \
    case code:                                                                                                         \
        return callable.template operator()<__VA_ARGS__>();
        TARVEL_SIGNAL_SIGNATURES(TARVEL_SIGNATURE_CASE)
#undef TARVEL_SIGNATURE_CASE
    }
    SignalsDetail::LogLocated("description", SignalsDetail::LogLevelError, __FILE__, __LINE__, "CallWithSignature",
                              "This signal type does not exist");
    return false;
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
