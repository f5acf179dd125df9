// Registries of named slots and signals, the connector's operations by name, and the
// splitting of argument lists. The typed connections are in SignalsConnect.cpp.

#include "language/signals/Signals.h"

#include "CException.h"
#include "language/signals/SignalsLog.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

// Resolves signal and slot names to entries that carry a signature code, giving an overridable
// hook the chance to register a missing name, and turns a pair of entries into a typed connection.
// A bare slot name goes through CheckConnection and ConnectDirect and needs equal codes; a name
// with parentheses goes through ConnectWithAdapter, where the codes may differ. On both paths
// CallWithSignature turns the stored code back into a compile-time signature, so code and held
// type must agree. The names below expand from the signature list in code order, which lets a code
// index its own name.
const char* const SignatureTypeNames[SignatureTypeCount] = {
#define TARVEL_SIGNATURE_NAME(code, ...) #code,
    TARVEL_SIGNAL_SIGNATURES(TARVEL_SIGNATURE_NAME)
#undef TARVEL_SIGNATURE_NAME
};

namespace SignalsDetail
{
void LogLocated(std::string_view category, int level, const char* file, int line, const char* function,
                std::string_view text)
{
    CLog* log = CLog::GetInstance();
    // Tested before the stream is built, so a disabled category or level costs no formatting.
    if (!log->IsEnabled(category, level))
        return;
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << ::GetFileNameFromPath(file, "/\\") << ':' << line << " [" << function << "] " << text;
    log->Write(category, level, stream);
}
} // namespace SignalsDetail

// ---------------------------------------------------------------------------------------
// Slots

bool Slots::RegisterSlotImpl(const std::string& /*name*/)
{
    // The default registers nothing, so GetSlot reports a missing name as not created. Owners that
    // register lazily override this.
    return false;
}

void Slots::AddSlot(std::string_view name, SignatureType type, boost::any&& slot)
{
    // Checked before the entry is built, so a duplicate leaves the first function, and the
    // connections made from it, untouched.
    if (m_slots.find(name) != m_slots.end())
    {
        SIGNALS_LOG_BARE("internal", CLog::Warning, "[RegisterSlot] slot is registered for the second time : " << name);
        return;
    }
    // The name is held twice, as table key and inside the entry. The entry takes its copy first;
    // only then is the key moved into the table.
    std::string key(name);
    SignalSlotEntry entry{key, type, std::move(slot)};
    m_slots.emplace(std::move(key), std::move(entry));
}

// Copies the entry out, so the caller's copy stays valid if the table changes later. The output is
// written only on success.
bool Slots::GetSlot(const std::string& name, SignalSlotEntry& slot)
{
    auto found = m_slots.find(std::string_view(name));
    if (found == m_slots.end())
    {
        if (!RegisterSlotImpl(name))
        {
            SIGNALS_LOG_LOCATED("internal", CLog::Warning, "GetSlot", "this slot has not been created: " << name);
            return false;
        }
        // Looked up again because the hook may have inserted into the table, which leaves the
        // earlier end iterator unusable. Finding nothing here means the hook answered true without
        // registering this exact name.
        found = m_slots.find(std::string_view(name));
        if (found == m_slots.end())
        {
            SIGNALS_LOG_LOCATED("internal", CLog::Error, "GetSlot",
                                "SHOULD NEVER HAPPEN - this slot is not registered: " << name);
            return false;
        }
    }
    slot = found->second;
    return true;
}

bool Slots::HasSlot(const std::string& name) const
{
    return m_slots.find(std::string_view(name)) != m_slots.end();
}

SignatureType Slots::GetSlotType(const std::string& name)
{
    SignalSlotEntry slot;
    // Goes through GetSlot, so a type query can trigger on-demand registration, and a failure is
    // logged before the exception is thrown.
    if (!GetSlot(name, slot))
        THROW_TARVEL_EXCEPTION("this slot is not registered: " + name);
    return slot.type;
}

// ---------------------------------------------------------------------------------------
// Signals

bool Signals::RegisterSignalImpl(const std::string& /*name*/)
{
    return false;
}

bool Signals::IsRegistered(std::string_view name) const
{
    if (m_signals.find(name) == m_signals.end())
        return false;
    // The warning belongs to the registration path: RegisterSignal calls this first and drops the
    // new signal when the answer is true.
    SIGNALS_LOG_BARE("internal", CLog::Warning, "[RegisterSignal] signal is registered for the second time : " << name);
    return true;
}

// Expects a name that IsRegistered has just turned down. For a name already present, emplace would
// keep the old entry without a word.
void Signals::AddSignal(std::string_view name, SignatureType type, boost::any&& signal)
{
    std::string key(name);
    SignalSlotEntry entry{key, type, std::move(signal)};
    m_signals.emplace(std::move(key), std::move(entry));
}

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
    // Copying a signal entry copies only the pointer in its value, so the signal object must
    // outlive the use of the copy.
    signal = found->second;
    return true;
}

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
    // "Slot($1, 3)" and "Slot" both give "Slot". A text that ends in ')' but has no '(' comes back
    // whole, because substr accepts npos as a length.
    if (!slotText.empty() && slotText.back() == ')')
        return slotText.substr(0, slotText.find('('));
    return slotText;
}
} // namespace

template <typename Sig>
bool SignalConnector::ConnectDirect(const SignalSlotEntry& signal, const SignalSlotEntry& slot)
{
    // The cast throws boost::bad_any_cast on another type. Sig comes from the signal's code, so
    // CheckConnection must have found both codes equal first.
    std::function<Sig> function = boost::any_cast<std::function<Sig>>(slot.value);
    // An empty function can be registered, but calling it would throw at each emission, so it is
    // refused while connecting.
    if (!function)
    {
        SIGNALS_LOG_BARE("internal", CLog::Error,
                         "[SignalConnector::Connect] any_cast<boost::signals2::slot<??? *> failed ");
        return false;
    }
    return Connect<Sig>(m_signals, m_slots, signal, slot, std::move(function));
}

bool SignalConnector::ConnectSignalToSlot(const std::string& signalName, const std::string& slotText)
{
    // The closing parenthesis alone selects the adapter path. "Slot()" therefore takes it too,
    // with an empty list, and can join a slot without parameters to a signal of any signature.
    if (!slotText.empty() && slotText.back() == ')')
    {
        const size_t open = slotText.find('(');
        if (open == std::string::npos)
        {
            SIGNALS_LOG_BARE("description", CLog::Error, " Bad slot name '" << slotText << "' : Missing parenthesis.");
            return false;
        }
        // For "Slot($1, 3)" open is 4 and the size 11, so the view starts at 5 and has 11 - 4 - 2
        // = 5 characters: "$1, 3". The last character is ')', so open is at most size - 2 and the
        // length cannot wrap. The view points into slotText, which outlives the call.
        const std::string_view arguments = std::string_view(slotText).substr(open + 1, slotText.size() - open - 2);
        return ConnectWithAdapter(signalName, slotText.substr(0, open), arguments);
    }

    SignalSlotEntry signal;
    SignalSlotEntry slot;
    if (!CheckConnection(signalName, slotText, signal, slot))
        return false;
    return CallWithSignature(signal.type, [&]<typename Sig>() { return ConnectDirect<Sig>(signal, slot); });
}

bool SignalConnector::CheckConnection(const std::string& signalName, const std::string& slotName,
                                      SignalSlotEntry& signal, SignalSlotEntry& slot)
{
    // The signal comes first: when it is missing, the slot is not looked up and its registration
    // hook does not run.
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
                        "The signal type " << SignatureTypeNames[signal.type]
                                           << " is not compatible with the slot type "
                                           << SignatureTypeNames[slot.type]);
    return false;
}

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
    // Two nested dispatches pick one of the 13 x 13 signature pairs. The codes are not compared
    // here; whether the arguments fit is decided per slot parameter when the list is parsed.
    return CallWithSignature(signal.type, [&]<typename S>() {
        return CallWithSignature(
            slot.type, [&]<typename T>() { return ConnectAdapted<S, T>(m_signals, m_slots, signal, slot, arguments); });
    });
}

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
        // The overload taking entries does the removal; this one only resolves names.
        return Disconnect(m_signals, m_slots, signal, slot);
    };
    return disconnect();
}

bool SignalConnector::IsConnected(const std::string& signalName, const std::string& slotText)
{
    const std::string slotName = PlainSlotName(slotText);
    SignalSlotEntry signal;
    SignalSlotEntry slot;
    // Both look-ups may run the registration hooks, and a missing name logs their warning. It
    // counts as not connected, without an error line.
    if (!m_signals->GetSignal(signalName, signal) || !m_slots->GetSlot(slotName, slot))
        return false;
    return HasRecord(m_signals, m_slots, signal, slot);
}

// ---------------------------------------------------------------------------------------
// Argument lists

bool SignalConnector::TokenizeAdapterArgs(std::string_view arguments, std::vector<std::string_view>& tokens,
                                          std::string_view slotName)
{
    // A blank or empty list is valid and yields no tokens, which suits a slot without parameters.
    const size_t last = arguments.find_last_not_of(' ');
    if (last == std::string_view::npos)
        return true;
    // Messages show the list without its trailing blanks.
    const std::string_view text = arguments.substr(0, last + 1);

// The reason is pasted in without parentheses, so a caller can pass a whole chain of << operands.
#define SIGNALS_LIST_ERROR(reason)                                                                                     \
    SIGNALS_LOG_LOCATED("description", CLog::Error, "TokenizeAdapterArgs",                                             \
                        "Bad argument list: " << slotName << "(" << text << ")" << reason)

    // Caught up front because the loop would accept it: after "$1," it would step over the comma,
    // reach the end and answer true with one token.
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
        if (first == '\'' || first == '`')
        {
            // Only the same quote character closes the token, so commas, blanks and the other kind
            // of quote may stand inside. There is no escape: the next matching quote ends it.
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
            // A bare token runs to the next blank or comma; min turns npos into the end of the
            // text for the last one. A quote in its middle has no special meaning.
            const size_t end = std::min(text.find_first_of(" ,", position), text.size());
            token = text.substr(position, end - position);
            position = end;
        }
        // Tokens are views into the caller's list and must not outlive it. They are appended
        // without clearing, and those read before an error stay in the vector.
        tokens.push_back(token);

        position = skipBlanks(position);
        if (position == text.size())
            return true;
        // Rejects "5 6" and "'a'b", where a second argument starts without a comma.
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
