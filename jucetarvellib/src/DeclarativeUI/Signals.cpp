/*
 * Keeps per-object registries of named, type-tagged signals and slots and connects them by name at
 * run time. A lookup that misses asks the object's Register...Impl hook to create the entry, so
 * most names come into being when first asked for. SignalConnector resolves both names, picks the
 * C++ signature from the type tag and connects directly, or through an adapter when the slot text
 * carries an argument list. Each connection is recorded on both sides under one key: the signal
 * side owns the table, and the slot side holds a weak reference to it. Either side can therefore
 * go first, and a dying slot side ends its connections. No lock is taken here.
 */
#include "DeclarativeUI/Signals.h"

#include "CException.h"
#include "DeclarativeUI/SignalsLog.h"

#include <boost/signals2/connection.hpp>

#include <map>
#include <tuple>

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

// Indexed by SignatureType in the mismatch message of CheckConnection, so the order of the
// signature list and the numbering of the type must agree.
const char* const SignatureTypeNames[SignatureTypeCount] = {
#define TARVEL_SIGNATURE_NAME(code, ...) #code,
    TARVEL_SIGNAL_SIGNATURES(TARVEL_SIGNATURE_NAME)
#undef TARVEL_SIGNATURE_NAME
};

namespace SignalsDetail
{
// (signal side, signal name, slot side, slot name): the names of the registry records,
// never a slot text with its argument list.
using ConnectionKey = std::tuple<const Signals*, std::string, const Slots*, std::string>;

// The signal side's record of its connections. It is held by shared_ptr so that slot sides can
// tell from an expired weak_ptr that the signal side is gone.
struct ConnectionTable
{
    // One record per pair of names at most; the connection in it may already have ended.
    std::map<ConnectionKey, boost::signals2::connection> records;
};

// The slot side's view of one connection: enough to end it and to remove the matching record on
// the signal side.
struct IncomingConnection
{
    // Weak, so a slot side does not keep the table of a destroyed signal side alive.
    std::weak_ptr<ConnectionTable> table;
    // Usable without the table, because a boost connection can be disconnected even after its
    // signal has gone.
    boost::signals2::connection connection;
};

// All connections that end in one slot side. StoreConnection creates it, so an object whose slots
// were never connected has none.
struct IncomingConnections
{
    std::map<ConnectionKey, IncomingConnection> records;
    // Records of signal sides that are gone are dropped when the map reaches this size.
    size_t pruneAt = 16;
};

// Writes one log line in the form "file:line [function] text", with the directories cut from the
// file path.
void LogLocated(std::string_view category, int level, const char* file, int line, const char* function,
                std::string_view text)
{
    CLog* log = CLog::GetInstance();
    // Tested before anything is formatted, so a disabled category costs no stream.
    if (!log->IsEnabled(category, level))
        return;
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << ::GetFileNameFromPath(file, "/\\") << ':' << line << " [" << function << "] " << text;
    log->Write(category, level, stream);
}
} // namespace SignalsDetail

using SignalsDetail::ConnectionKey;

// ---------------------------------------------------------------------------------------
// Slots

Slots::Slots() = default;

Slots::~Slots()
{
    // Null means that no connection was ever stored for this object.
    if (!m_incoming)
        return;
    // Ending a connection may destroy the slot function it holds; work on a detached map.
    const auto records = std::move(m_incoming->records);
    // Emptied before the first disconnect, so that code reached from a destroyed slot function
    // finds no half-walked map here.
    m_incoming.reset();
    for (const auto& [key, incoming] : records)
    {
        // Done even when the table has expired; disconnecting a connection that has already ended
        // does nothing.
        incoming.connection.disconnect();
        // The key names this registry, so its record can only be about this object.
        if (const auto table = incoming.table.lock())
            table->records.erase(key);
    }
}

// The end of the chain of overrides: false tells GetSlot that nobody knows the name. An override
// returns true only after it has registered the slot.
bool Slots::RegisterSlotImpl(const std::string& name)
{
    return false;
}

// The first registration of a name wins. A second one is logged and dropped, so existing
// connections and the registry keep describing the same function.
void Slots::AddSlot(std::string_view name, SignatureType type, boost::any&& slot)
{
    if (m_slots.find(name) != m_slots.end())
    {
        SIGNALS_LOG_BARE("internal", CLog::Warning, "[RegisterSlot] slot is registered for the second time : " << name);
        return;
    }
    // The entry copies the key before the key is moved into the map; the other order would store
    // an empty name in the entry, and connection keys are built from that name.
    std::string key(name);
    SignalSlotEntry entry{key, type, std::move(slot)};
    m_slots.emplace(std::move(key), std::move(entry));
}

// Copies the slot's entry out and creates the slot first if needed. On false the output entry is
// left untouched.
bool Slots::GetSlot(const std::string& name, SignalSlotEntry& slot)
{
    auto found = m_slots.find(std::string_view(name));
    if (found == m_slots.end())
    {
        // Gives a derived class the chance to register the slot now; the call may therefore change
        // m_slots.
        if (!RegisterSlotImpl(name))
        {
            SIGNALS_LOG_LOCATED("internal", CLog::Warning, "GetSlot", "this slot has not been created: " << name);
            return false;
        }
        // The earlier iterator was end(), so the name has to be looked up again after the
        // registration.
        found = m_slots.find(std::string_view(name));
        if (found == m_slots.end())
        {
            SIGNALS_LOG_LOCATED("internal", CLog::Error, "GetSlot",
                                "SHOULD NEVER HAPPEN - this slot is not registered: " << name);
            return false;
        }
    }
    // A copy, including the function object in the value: the caller's entry stays valid whatever
    // happens to the map later.
    slot = found->second;
    return true;
}

// Asks only about slots registered so far. Unlike GetSlot it creates nothing, so false does not
// mean that the name is unknown to the class.
bool Slots::HasSlot(const std::string& name) const
{
    return m_slots.find(std::string_view(name)) != m_slots.end();
}

// Goes through GetSlot and can thus create the slot; an unknown name ends in an exception rather
// than a special type value.
SignatureType Slots::GetSlotType(const std::string& name)
{
    SignalSlotEntry slot;
    if (!GetSlot(name, slot))
        THROW_TARVEL_EXCEPTION("this slot is not registered: " + name);
    return slot.type;
}

// ---------------------------------------------------------------------------------------
// Signals

Signals::Signals() = default;

// The owner's destruction of its signal objects ends their connections; the records
// simply go with the registry.
Signals::~Signals() = default;

// The counterpart of the slot hook: false tells GetSignal that the name is unknown to every class
// in the chain.
bool Signals::RegisterSignalImpl(const std::string& name)
{
    return false;
}

// A question with a side effect: a true answer is also logged as a double registration, so it
// suits a check before registering and not a plain lookup.
bool Signals::IsRegistered(std::string_view name) const
{
    if (m_signals.find(name) == m_signals.end())
        return false;
    SIGNALS_LOG_BARE("internal", CLog::Warning,
                     "[RegisterSignal] signal is registered for the second time : " << name);
    return true;
}

// Makes no duplicate check of its own. For a name already present, emplace keeps the old entry and
// drops the new one without a message.
void Signals::AddSignal(std::string_view name, SignatureType type, boost::any&& signal)
{
    std::string key(name);
    SignalSlotEntry entry{key, type, std::move(signal)};
    m_signals.emplace(std::move(key), std::move(entry));
}

// Works as GetSlot does, but the copied value holds a pointer: the entry still refers to the
// owner's signal object and is only usable while that object lives.
bool Signals::GetSignal(const std::string& name, SignalSlotEntry& signal)
{
    auto found = m_signals.find(std::string_view(name));
    if (found == m_signals.end())
    {
        if (!RegisterSignalImpl(name))
        {
            SIGNALS_LOG_LOCATED("internal", CLog::Warning, "GetSignal", "this signal has not been created: " << name);
            return false;
        }
        found = m_signals.find(std::string_view(name));
        if (found == m_signals.end())
        {
            SIGNALS_LOG_LOCATED("internal", CLog::Error, "GetSignal",
                                "SHOULD NEVER HAPPEN - this signal is not registered: " << name);
            return false;
        }
    }
    signal = found->second;
    return true;
}

// May create the signal on the way, as GetSignal does, and throws for a name that no class
// registers.
SignatureType Signals::GetSignalType(const std::string& name)
{
    SignalSlotEntry signal;
    if (!GetSignal(name, signal))
        THROW_TARVEL_EXCEPTION("this signal is not registered: " + name);
    return signal.type;
}

// ---------------------------------------------------------------------------------------
// SignalConnector

namespace
{
// The slot name of a slot text for disconnecting and testing: an argument list is not
// part of a connection's identity.
std::string PlainSlotName(const std::string& slotText)
{
    // "SetValue(1, 'x')" gives "SetValue". Text that ends in a bracket but has no opening one
    // comes back whole, since substr then runs to the end.
    if (!slotText.empty() && slotText.back() == ')')
        return slotText.substr(0, slotText.find('('));
    return slotText;
}
} // namespace

// The connection without conversion: Sig is the signature of both sides, and the slot's own
// function is handed to the signal.
template <typename Sig>
bool SignalConnector::ConnectDirect(const SignalSlotEntry& signal, const SignalSlotEntry& slot)
{
    // Throws boost::bad_any_cast when the entry holds another function type, so the type tag and
    // the stored value have to match.
    std::function<Sig> function = boost::any_cast<std::function<Sig>>(slot.value);
    // An empty function is refused here; once connected it would throw at each emission.
    if (!function)
    {
        SIGNALS_LOG_BARE("internal", CLog::Error,
                         "[SignalConnector::Connect] any_cast<boost::signals2::slot<??? *> failed ");
        return false;
    }
    return Connect<Sig>(m_signals, m_slots, signal, slot, std::move(function));
}

// Entry point for a connection given as text. A closing bracket at the end selects the adapter
// path; any other text is a plain slot name whose signature must equal the signal's.
bool SignalConnector::ConnectSignalToSlot(const std::string& signalName, const std::string& slotText)
{
    if (!slotText.empty() && slotText.back() == ')')
    {
        // The first opening bracket ends the name, so further brackets inside quoted arguments
        // stay part of the list.
        const size_t open = slotText.find('(');
        if (open == std::string::npos)
        {
            SIGNALS_LOG_BARE("description", CLog::Error, " Bad slot name '" << slotText << "' : Missing parenthesis.");
            return false;
        }
        // The two subtracted characters are the brackets. For "Set(1, 'a')" the size is 11 and
        // open is 3, which leaves 6 characters: "1, 'a'". "Set()" leaves an empty list. The view
        // points into slotText.
        const std::string_view arguments = std::string_view(slotText).substr(open + 1, slotText.size() - open - 2);
        return ConnectWithAdapter(signalName, slotText.substr(0, open), arguments);
    }

    SignalSlotEntry signal;
    SignalSlotEntry slot;
    if (!CheckConnection(signalName, slotText, signal, slot))
        return false;
    // The signal's tag alone can choose Sig, because CheckConnection has just made sure that the
    // slot's tag is the same.
    return CallWithSignature(signal.type, [&]<typename Sig>() { return ConnectDirect<Sig>(signal, slot); });
}

// Fills both entries and demands equal types. Either lookup may register its name on demand, even
// if the check then fails.
bool SignalConnector::CheckConnection(const std::string& signalName, const std::string& slotName,
                                      SignalSlotEntry& signal, SignalSlotEntry& slot)
{
    if (!m_signals->GetSignal(signalName, signal))
    {
        SIGNALS_LOG_LOCATED("description", CLog::Error, "CheckConnection",
                            "The signal " << signalName << " does not exist in this component");
        return false;
    }
    if (!m_slots->GetSlot(slotName, slot))
    {
        SIGNALS_LOG_LOCATED("description", CLog::Error, "CheckConnection",
                            "The slot " << slotName << " does not exist in this component");
        return false;
    }
    if (signal.type == slot.type)
        return true;
    SIGNALS_LOG_LOCATED("description", CLog::Error, "CheckConnection",
                        "The signal type " << SignatureTypeNames[signal.type] << " is not compatible with the slot type "
                                           << SignatureTypeNames[slot.type]);
    return false;
}

// Needs both names but not equal types: the arguments say how the slot's parameters are filled. It
// does not use CheckConnection, which would refuse differing signatures.
bool SignalConnector::ConnectWithAdapter(const std::string& signalName, const std::string& slotName,
                                         std::string_view arguments)
{
    SignalSlotEntry signal;
    if (!m_signals->GetSignal(signalName, signal))
    {
        SIGNALS_LOG_LOCATED("description", CLog::Error, "ConnectWithAdapter",
                            "The signal " << signalName << " does not exist in this component");
        return false;
    }
    SignalSlotEntry slot;
    if (!m_slots->GetSlot(slotName, slot))
    {
        SIGNALS_LOG_LOCATED("description", CLog::Error, "ConnectWithAdapter",
                            "The slot " << slotName << " does not exist in this component");
        return false;
    }
    // Two nested dispatches turn the run-time tags into the compile-time pair S and T. Each such
    // pair needs an instance of ConnectAdapted, so a new signature needs adapters in both
    // directions.
    return CallWithSignature(signal.type, [&]<typename S>() {
        return CallWithSignature(slot.type, [&]<typename T>() {
            return ConnectAdapted<S, T>(m_signals, m_slots, signal, slot, arguments);
        });
    });
}

// Ends a connection by name, whichever path made it. An argument list in the text is ignored, so
// "Set(1)" and "Set" mean the same record.
bool SignalConnector::Disconnect(const std::string& signalName, const std::string& slotText)
{
    const std::string slotName = PlainSlotName(slotText);
    // An inner function, as its lines say.
    const auto disconnect = [this, &signalName, &slotName]() {
        SignalSlotEntry signal;
        if (!m_signals->GetSignal(signalName, signal))
        {
            SIGNALS_LOG_LOCATED("description", CLog::Error, "operator ()",
                                "The signal " << signalName << " does not exist in this component");
            return false;
        }
        SignalSlotEntry slot;
        if (!m_slots->GetSlot(slotName, slot))
        {
            SIGNALS_LOG_LOCATED("description", CLog::Error, "operator ()",
                                "The slot " << slotName << " does not exist in this component");
            return false;
        }
        return Disconnect(m_signals, m_slots, signal, slot);
    };
    return disconnect();
}

// Looks for a record under the key, without testing whether the connection is still live as
// IsAlreadyConnected does. The lookups may register the names on demand.
bool SignalConnector::IsConnected(const std::string& signalName, const std::string& slotText)
{
    const std::string slotName = PlainSlotName(slotText);
    SignalSlotEntry signal;
    SignalSlotEntry slot;
    if (!m_signals->GetSignal(signalName, signal) || !m_slots->GetSlot(slotName, slot))
        return false;
    // Null until the signal side's first connection is stored.
    const auto& table = m_signals->m_connections;
    return table && table->records.count(ConnectionKey{m_signals, signal.name, m_slots, slot.name}) != 0;
}

// Guards against connecting the same pair twice, which would run the slot twice per emission.
// Because the key has no argument list, "Set(1)" also blocks "Set(2)" for the same signal.
bool SignalConnector::IsAlreadyConnected(Signals* signals, Slots* slots, const SignalSlotEntry& signal,
                                         const SignalSlotEntry& slot)
{
    if (!signals->m_connections)
        return false;
    const auto& records = signals->m_connections->records;
    const auto found = records.find(ConnectionKey{signals, signal.name, slots, slot.name});
    // An ended connection does not count, so the pair can be connected again.
    if (found == records.end() || !found->second.connected())
        return false;
    SIGNALS_LOG_BARE("internal", CLog::Error, "[SignalConnector::Connect] connection already exists " << signal.name);
    return true;
}

// Records a new connection on both sides. The two maps must use the same key, since each side
// erases the other's record by it.
void SignalConnector::StoreConnection(Signals* signals, Slots* slots, const SignalSlotEntry& signal,
                                      const SignalSlotEntry& slot, const boost::signals2::connection& connection)
{
    if (!signals->m_connections)
        signals->m_connections = std::make_shared<SignalsDetail::ConnectionTable>();
    if (!slots->m_incoming)
        slots->m_incoming = std::make_unique<SignalsDetail::IncomingConnections>();

    // Built from the entry names; here and in Disconnect the two must be composed alike or the
    // record will not be found.
    ConnectionKey key{signals, signal.name, slots, slot.name};
    // A record whose connection has ended is reused.
    signals->m_connections->records[key] = connection;

    auto& incoming = *slots->m_incoming;
    // Pruning only at a threshold keeps the cost of an insertion low on average. With 16 records
    // of which 10 are expired, 6 stay and the limit is 16 again; with none expired, it rises to
    // 32.
    if (incoming.records.size() >= incoming.pruneAt)
    {
        std::erase_if(incoming.records, [](const auto& record) { return record.second.table.expired(); });
        incoming.pruneAt = std::max<size_t>(16, 2 * incoming.records.size());
    }
    // The key is moved here because this is its last use; the shared table pointer turns into a
    // weak one.
    incoming.records[std::move(key)] = SignalsDetail::IncomingConnection{signals->m_connections, connection};
}

// Ends the connection and removes it from both maps. Returns true when a record was found, even if
// its connection had ended before.
bool SignalConnector::Disconnect(Signals* signals, Slots* slots, const SignalSlotEntry& signal,
                                 const SignalSlotEntry& slot)
{
    const ConnectionKey key{signals, signal.name, slots, slot.name};
    if (signals->m_connections)
    {
        auto& records = signals->m_connections->records;
        const auto found = records.find(key);
        if (found != records.end())
        {
            found->second.disconnect(); // nothing when it has ended already
            // The local key stays valid after this erase, which is why the slot side can still be
            // searched with it.
            records.erase(found);
            if (slots->m_incoming)
                slots->m_incoming->records.erase(key);
            return true;
        }
    }
    SIGNALS_LOG_BARE("internal", CLog::Error, "[SignalConnector::Disconnect] connection does not exist " << signal.name);
    return false;
}

// ---------------------------------------------------------------------------------------
// Argument lists

bool SignalConnector::TokenizeAdapterArgs(std::string_view arguments, std::vector<std::string_view>& tokens,
                                          std::string_view slotName)
{
    // Appends one view per argument, pointing into the caller's text, which must outlive the
    // tokens. An empty or blank list is valid and adds nothing. On false, tokens may already hold
    // the arguments before the error.
    const size_t last = arguments.find_last_not_of(' ');
    if (last == std::string_view::npos)
        return true;
    // Messages show the list without its trailing blanks.
    const std::string_view text = arguments.substr(0, last + 1);

// Local to this function and undefined at its end; it relies on slotName and text being in scope.
#define SIGNALS_LIST_ERROR(reason)                                                                                 \
    SIGNALS_LOG_LOCATED("description", CLog::Error, "TokenizeAdapterArgs",                                        \
                        "Bad argument list: " << slotName << "(" << text << ")" << reason)

    // Has to be checked up front: after a comma the loop skips blanks and accepts the end of the
    // text, so "1," would otherwise pass.
    if (text.back() == ',')
    {
        SIGNALS_LIST_ERROR(": missing argument after last comma");
        return false;
    }

    const auto skipBlanks = [&text](size_t position) {
        while (position < text.size() && text[position] == ' ')
            ++position;
        return position;
    };

    size_t position = 0;
    for (;;)
    {
        // For "1, 'a b'" the first round takes "1" and stops behind the comma at position 2; the
        // second skips the blank, takes "'a b'" from 3 to 7 and ends at 8.
        position = skipBlanks(position);
        if (position == text.size())
            return true;

        const char first = text[position];
        std::string_view token;
        if (first == ',')
        {
            SIGNALS_LIST_ERROR(": missing argument before comma.");
            return false;
        }
        // Either quote character opens a text that runs to the next one of the same kind, so it
        // may hold blanks, commas and the other quote. There is no escape character. The token
        // keeps its quotes.
        if (first == '\'' || first == '`')
        {
            const size_t close = text.find(first, position + 1);
            if (close == std::string_view::npos)
            {
                SIGNALS_LIST_ERROR(": mismatched " << first << " quote.");
                return false;
            }
            token = text.substr(position, close + 1 - position);
            position = close + 1;
        }
        else
        {
            // The min turns "no blank or comma found" into the end of the text.
            const size_t end = std::min(text.find_first_of(" ,", position), text.size());
            token = text.substr(position, end - position);
            position = end;
        }
        tokens.push_back(token);

        position = skipBlanks(position);
        if (position == text.size())
            return true;
        // Only a comma may follow an argument: "1 2" and "'a'b" both fail here.
        if (text[position] != ',')
        {
            SIGNALS_LIST_ERROR(": missing comma after " << token);
            return false;
        }
        ++position;
    }
#undef SIGNALS_LIST_ERROR
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
