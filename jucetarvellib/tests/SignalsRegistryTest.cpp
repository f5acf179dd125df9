// Registries of named signals and slots, and the connector's direct path.

#include "CException.h"
#include "CLog.h"
#include "language/signals/Signals.h"
#include "SignalsTestSupport.h"

#include <boost/signals2/signal.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Tarvel::JuceTarvelLib::DeclarativeUI;
using SignalsTestSupport::LogCapture;

namespace
{

// Signals of a few signatures.
class Emitter : public Signals
{
public:
    // "IntChanged" and "Shared" are two names for one signal, so a connection made under either
    // name shows up in intSignal. "OtherInt" has the same signature but is a separate signal.
    Emitter()
    {
        RegisterSignal("IntChanged", &intSignal);
        RegisterSignal("OtherInt", &otherIntSignal);
        RegisterSignal("Shared", &intSignal);
    }

    // Public, so that tests can emit directly and count the attached slots without going through
    // the registry.
    boost::signals2::signal<void(int)> intSignal;
    boost::signals2::signal<void(int)> otherIntSignal;
};

// Slots that write down how they were called; each counts the hook's calls.
class Receiver : public Slots
{
public:
    // The slots write their name and, for ints, the value, so one list shows who was called, with
    // what and in which order. "Empty" has a valid signature but holds no function. "Shared" is
    // also a signal name in Emitter.
    Receiver()
    {
        RegisterSlot<void(int)>("SetInt", [this](int value) { calls.push_back("SetInt " + std::to_string(value)); });
        RegisterSlot<void(int)>("Other", [this](int value) { calls.push_back("Other " + std::to_string(value)); });
        RegisterSlot<void(double)>("SetDouble", [this](double) { calls.push_back("SetDouble"); });
        RegisterSlot<void()>("Notify", [this]() { calls.push_back("Notify"); });
        RegisterSlot<void(int)>("Empty", std::function<void(int)>());
        RegisterSlot<void(int)>("Shared", [this](int value) { calls.push_back("Shared " + std::to_string(value)); });
    }

    // Counts the requests, then leaves the answer to the base class. A name that is already
    // registered is found without this call, so hookCalls tells whether a look-up missed.
    bool RegisterSlotImpl(const std::string& name) override
    {
        ++hookCalls;
        return Slots::RegisterSlotImpl(name);
    }

    std::vector<std::string> calls;
    int hookCalls = 0;
};

// Registers on demand: "Lazy" for real, "Liar" only in words.
class LazyOwner : public Slots, public Signals
{
public:
    bool RegisterSlotImpl(const std::string& name) override
    {
        // Counted before the name is examined, so refused names are included.
        ++slotHookCalls;
        if (name == "Lazy")
        {
            // Registers before returning true, because the look-up searches the registry again
            // after the hook has answered. "Liar" skips this step and so tests that second search.
            RegisterSlot<void(int)>(name, [this](int value) { received.push_back(value); });
            return true;
        }
        return name == "Liar";
    }

    bool RegisterSignalImpl(const std::string& name) override
    {
        ++signalHookCalls;
        if (name == "Lazy")
        {
            // The signal has to exist before its address is registered. A second run would replace
            // it and leave the registry with a dead address, but once the name is known the hook
            // is not asked again.
            m_lazySignal = std::make_unique<boost::signals2::signal<void(int)>>();
            RegisterSignal(name, m_lazySignal.get());
            return true;
        }
        return name == "Liar";
    }

    // Needs an earlier look-up of the signal "Lazy"; until then the pointer is null.
    void EmitLazy(int value) { (*m_lazySignal)(value); }

    std::vector<int> received;
    int slotHookCalls = 0;
    int signalHookCalls = 0;

private:
    std::unique_ptr<boost::signals2::signal<void(int)>> m_lazySignal;
};

} // namespace

TEST(SignalRegistries, FirstRegistrationOfANameIsKept)
{
    LogCapture capture;
    Emitter emitter;
    Receiver receiver;
    // Neither this registration nor the next may replace the first one. If it did, the slot would
    // record "second" below.
    receiver.RegisterSlot<void(int)>("SetInt", [&receiver](int) { receiver.calls.push_back("second"); });
    // "Shared" was registered by the constructor for intSignal already.
    emitter.RegisterSignal("Shared", &emitter.otherIntSignal);
    EXPECT_EQ(capture.Take(),
              (std::vector<std::string>{
                  "internal/warning: [RegisterSlot] slot is registered for the second time : SetInt",
                  "internal/warning: [RegisterSignal] signal is registered for the second time : Shared",
              }));

    SignalConnector connector(&emitter, &receiver);
    ASSERT_TRUE(connector.ConnectSignalToSlot("Shared", "SetInt"));
    // "Shared" still stands for intSignal, so this emission must reach nobody. The different
    // values, 1 and 2, tell the two signals apart in the recorded call.
    emitter.otherIntSignal(1);
    emitter.intSignal(2);
    EXPECT_EQ(receiver.calls, std::vector<std::string>{"SetInt 2"});
}

TEST(SignalRegistries, NamesAreExactAndSlotAndSignalTablesAreSeparate)
{
    LogCapture capture;
    Emitter emitter;
    Receiver receiver;
    receiver.RegisterSlot<void(int)>("", [&receiver](int) { receiver.calls.push_back("empty name"); });
    emitter.RegisterSignal("", &emitter.otherIntSignal);

    SignalSlotEntry entry;
    // Look-ups distinguish upper and lower case, both here and in HasSlot.
    EXPECT_FALSE(receiver.GetSlot("setint", entry));
    EXPECT_TRUE(receiver.HasSlot("SetInt"));
    EXPECT_FALSE(receiver.HasSlot("setint"));
    // Emitter has a signal and Receiver a slot called "Shared". Each is found in its own table,
    // and the shared name causes no clash.
    EXPECT_EQ(emitter.GetSignalType("Shared"), e_void_int);
    EXPECT_EQ(receiver.GetSlotType("Shared"), e_void_int);
    EXPECT_EQ(receiver.GetSlotType("SetDouble"), e_void_double);

    SignalConnector connector(&emitter, &receiver);
    ASSERT_TRUE(connector.ConnectSignalToSlot("", ""));
    emitter.otherIntSignal(3);
    EXPECT_EQ(receiver.calls, std::vector<std::string>{"empty name"});
}

TEST(SignalRegistries, OnDemandRegistrationThroughTheHooks)
{
    LogCapture capture;
    LazyOwner owner;
    SignalSlotEntry entry;
    // A marker that shows whether a look-up has written to the record.
    entry.name = "untouched";

    // Registered at the first look-up only; later look-ups find it without the hook.
    EXPECT_TRUE(owner.GetSlot("Lazy", entry));
    EXPECT_EQ(entry.name, "Lazy");
    EXPECT_EQ(entry.type, e_void_int);
    EXPECT_TRUE(owner.GetSlot("Lazy", entry));
    // Still 1 after two look-ups: the first one registered the slot, the second found it in the
    // table.
    EXPECT_EQ(owner.slotHookCalls, 1);
    EXPECT_TRUE(capture.Take().empty());

    // HasSlot never asks the hook.
    EXPECT_FALSE(owner.HasSlot("Unknown"));
    EXPECT_EQ(owner.slotHookCalls, 1);

    // A name nobody registers: one warning per look-up, the output record untouched.
    entry = SignalSlotEntry{"untouched", e_void_double, {}};
    EXPECT_FALSE(owner.GetSlot("Unknown", entry));
    EXPECT_FALSE(owner.GetSignal("Unknown", entry));
    EXPECT_FALSE(owner.GetSlot("Unknown", entry));
    EXPECT_EQ(entry.name, "untouched");
    EXPECT_EQ(entry.type, e_void_double);
    EXPECT_EQ(capture.Take(),
              (std::vector<std::string>{
                  "internal/warning: Signals.cpp: [GetSlot] this slot has not been created: Unknown",
                  "internal/warning: Signals.cpp: [GetSignal] this signal has not been created: Unknown",
                  "internal/warning: Signals.cpp: [GetSlot] this slot has not been created: Unknown",
              }));

    // A hook that claims a name it did not register is asked again every time.
    EXPECT_FALSE(owner.GetSlot("Liar", entry));
    EXPECT_FALSE(owner.GetSlot("Liar", entry));
    EXPECT_FALSE(owner.GetSignal("Liar", entry));
    // One call for "Lazy", two for "Unknown" and two for "Liar". A failed look-up is not
    // remembered, so repeating it calls the hook again.
    EXPECT_EQ(owner.slotHookCalls, 5);
    EXPECT_EQ(capture.Take(),
              (std::vector<std::string>{
                  "internal/error: Signals.cpp: [GetSlot] SHOULD NEVER HAPPEN - this slot is not registered: Liar",
                  "internal/error: Signals.cpp: [GetSlot] SHOULD NEVER HAPPEN - this slot is not registered: Liar",
                  "internal/error: Signals.cpp: [GetSignal] SHOULD NEVER HAPPEN - this signal is not registered: Liar",
              }));

    // Lazily made signal and slot of one object, wired to each other.
    SignalConnector connector(&owner, &owner);
    ASSERT_TRUE(connector.ConnectSignalToSlot("Lazy", "Lazy"));
    owner.EmitLazy(5);
    EXPECT_EQ(owner.received, std::vector<int>{5});
    // One call each for "Unknown", "Liar" and "Lazy". The connector's look-up of the signal "Lazy"
    // was the first one for that name, so it had to go through the hook.
    EXPECT_EQ(owner.signalHookCalls, 3);
}

namespace
{
// before, a decimal line number, after.
bool IsWithLineNumber(const std::string& text, const std::string& before, const std::string& after)
{
    // The text must be longer than both ends together. That rules out overlapping ends and
    // guarantees at least one character between them, which matters because std::all_of accepts an
    // empty range.
    if (text.size() <= before.size() + after.size() || text.compare(0, before.size(), before) != 0 ||
        text.compare(text.size() - after.size(), after.size(), after) != 0)
        return false;
    const std::string number = text.substr(before.size(), text.size() - before.size() - after.size());
    // std::isdigit is undefined for negative values, and a plain char may be negative, hence the
    // cast.
    return std::all_of(number.begin(), number.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}
} // namespace

TEST(SignalRegistries, TypeQueriesThrowForMissingNames)
{
    LogCapture capture;
    LazyOwner owner;
    // Each query is paired with the start of its message. The line number that follows changes
    // whenever the source is edited, so only its form is checked.
    const std::pair<std::function<void()>, std::string> queries[] = {
        {[&owner]() { owner.GetSlotType("Missing"); }, "this slot is not registered: Missing(Signals.cpp:"},
        {[&owner]() { owner.GetSignalType("Missing"); }, "this signal is not registered: Missing(Signals.cpp:"},
    };
    for (const auto& [query, before] : queries)
    {
        try
        {
            query();
            // FAIL leaves the test function at once, so the remaining queries are skipped when one
            // of them doesn't throw.
            FAIL() << "no exception: " << before;
        }
        catch (const Tarvel::CException& exception)
        {
            EXPECT_TRUE(IsWithLineNumber(exception.what(), before, ")")) << exception.what();
        }
    }
    // A type query also goes through the hook: "Lazy" is not registered before this call and is
    // still found.
    EXPECT_EQ(owner.GetSignalType("Lazy"), e_void_int);
}

TEST(SignalRegistries, CopiedSlotRecordOutlivesItsRegistry)
{
    int calls = 0;
    // Declared outside the block, so that it is still there when the registry has been destroyed.
    SignalSlotEntry entry;
    {
        Slots slots;
        slots.RegisterSlot<void()>("Tick", [&calls]() { ++calls; });
        ASSERT_TRUE(slots.GetSlot("Tick", entry));
    }
    // The cast names the exact type held in the record, a std::function with the slot's signature;
    // any other type would make any_cast throw. The slot captures only the local counter, so
    // calling it now is valid.
    boost::any_cast<std::function<void()>>(entry.value)();
    EXPECT_EQ(calls, 1);
}

namespace
{
// An object that is not a component: registers its own names in the registries of the
// owner it serves, when the owner is asked for a name it does not hold.
class Controller : public IRegisterSignalSlotListener
{
public:
    // Keeps references to the owner's registries, so the owner has to exist first and stay alive
    // while names are still being requested.
    Controller(Slots& slots, Signals& signals)
        : m_slots(slots)
        , m_signals(signals)
    {
    }

    // The component pointer is unused, which is why ForwardingOwner can pass null. Requests for
    // names it refuses are counted too.
    bool RegisterSlotImpl(SmartComponent*, const std::string& name) override
    {
        ++slotRequests;
        if (name != "ControllerSlot")
            return false;
        // The lambda captures this controller. The slot may therefore be called only while the
        // controller is alive.
        m_slots.RegisterSlot<void(const std::string&)>(name,
                                                       [this](const std::string& text) { received.push_back(text); });
        return true;
    }

    bool RegisterSignalImpl(SmartComponent*, const std::string& name) override
    {
        if (name != "ControllerSignal")
            return false;
        // Registers the address of its own member: the owner's table knows the name, but the
        // signal lives in the controller.
        m_signals.RegisterSignal(name, &signal);
        return true;
    }

    boost::signals2::signal<void(const std::string&)> signal;
    std::vector<std::string> received;
    int slotRequests = 0;

private:
    Slots& m_slots;
    Signals& m_signals;
};

// Forwards the names that are not its own to its listener, as widgets do.
class ForwardingOwner : public Slots, public Signals
{
public:
    // Handles its own name first and passes on the rest. Without a listener the answer is false,
    // and the look-up reports the name as missing.
    bool RegisterSlotImpl(const std::string& name) override
    {
        if (name == "Own")
        {
            RegisterSlot<void()>(name, []() {});
            return true;
        }
        return listener != nullptr && listener->RegisterSlotImpl(nullptr, name);
    }

    bool RegisterSignalImpl(const std::string& name) override
    {
        return listener != nullptr && listener->RegisterSignalImpl(nullptr, name);
    }

    // Not owned. It is set after construction, because the controller needs the owner's registries
    // to be built itself.
    IRegisterSignalSlotListener* listener = nullptr;
};
} // namespace

TEST(SignalRegistries, NamesUnknownToTheOwnerAreForwardedToItsListener)
{
    LogCapture capture;
    ForwardingOwner owner;
    Controller controller(owner, owner);
    owner.listener = &controller;

    SignalSlotEntry entry;
    EXPECT_TRUE(owner.GetSlot("Own", entry));
    // The owner could answer "Own" by itself, so the listener was not asked.
    EXPECT_EQ(controller.slotRequests, 0);
    EXPECT_TRUE(owner.GetSlot("ControllerSlot", entry));
    EXPECT_EQ(entry.type, e_void_string);
    EXPECT_FALSE(owner.GetSlot("Nobody", entry));
    // One request for "ControllerSlot" and one for "Nobody".
    EXPECT_EQ(controller.slotRequests, 2);

    SignalConnector connector(&owner, &owner);
    // The signal is not registered yet and reaches the controller through the owner's signal hook
    // during this call. The slot is already in the table.
    ASSERT_TRUE(connector.ConnectSignalToSlot("ControllerSignal", "ControllerSlot"));
    controller.signal("hello");
    EXPECT_EQ(controller.received, std::vector<std::string>{"hello"});
    // Registered once: later look-ups no longer reach the listener.
    EXPECT_TRUE(owner.GetSlot("ControllerSlot", entry));
    EXPECT_EQ(controller.slotRequests, 2);
    EXPECT_EQ(capture.Take(), std::vector<std::string>{
                                  "internal/warning: Signals.cpp: [GetSlot] this slot has not been created: Nobody"});
}

// ---------------------------------------------------------------------------------------
// Connector

namespace
{
// One connection request with the expected answer and messages. The last field stays 0 when the
// slot name is registered or the request fails before a slot is looked up.
struct ConnectCase
{
    const char* signal;
    const char* slotText;
    bool connected;
    std::vector<std::string> log;
    int slotHookCalls; // whether the slot side was asked at all
};
} // namespace

TEST(SignalConnector, ConnectRequestsAndTheirMessages)
{
    // A plain slot name takes the direct path, which needs equal types: SetDouble is refused for
    // an int signal. An argument list takes the adapter path, so "Notify()" connects the same
    // signal to a slot without parameters. The function named in a message, CheckConnection or
    // ConnectWithAdapter, tells which path refused. "Empty" passes the name and type checks on
    // either path and fails only because it holds no function to connect.
    const std::vector<ConnectCase> cases = {
        {"IntChanged", "SetInt", true, {}, 0},
        {"Nope",
         "SetInt",
         false,
         {"internal/warning: Signals.cpp: [GetSignal] this signal has not been created: Nope",
          "description/error: Signals.cpp: [CheckConnection] The signal Nope does not exist in this component"},
         0},
        {"IntChanged",
         "Missing",
         false,
         {"internal/warning: Signals.cpp: [GetSlot] this slot has not been created: Missing",
          "description/error: Signals.cpp: [CheckConnection] The slot Missing does not exist in this component"},
         1},
        {"IntChanged",
         "SetDouble",
         false,
         {"description/error: Signals.cpp: [CheckConnection] The signal type e_void_int is not compatible with the "
          "slot type e_void_double"},
         0},
        {"IntChanged", ")", false, {"description/error:  Bad slot name ')' : Missing parenthesis."}, 0},
        // Rejected before the signal is looked up.
        {"Nope", "SetInt)", false, {"description/error:  Bad slot name 'SetInt)' : Missing parenthesis."}, 0},
        // No final ")": a plain slot name.
        {"IntChanged",
         "SetInt($1",
         false,
         {"internal/warning: Signals.cpp: [GetSlot] this slot has not been created: SetInt($1",
          "description/error: Signals.cpp: [CheckConnection] The slot SetInt($1 does not exist in this component"},
         1},
        // A blank after ")" makes the text a plain name too.
        {"IntChanged",
         "SetInt($1) ",
         false,
         {"internal/warning: Signals.cpp: [GetSlot] this slot has not been created: SetInt($1) ",
          "description/error: Signals.cpp: [CheckConnection] The slot SetInt($1)  does not exist in this component"},
         1},
        // The name before "(" is not trimmed.
        {"IntChanged",
         "SetInt ($1)",
         false,
         {"internal/warning: Signals.cpp: [GetSlot] this slot has not been created: SetInt ",
          "description/error: Signals.cpp: [ConnectWithAdapter] The slot SetInt  does not exist in this component"},
         1},
        {"Nope",
         "SetInt($1)",
         false,
         {"internal/warning: Signals.cpp: [GetSignal] this signal has not been created: Nope",
          "description/error: Signals.cpp: [ConnectWithAdapter] The signal Nope does not exist in this component"},
         0},
        {"IntChanged", "Notify()", true, {}, 0},
        {"IntChanged", "SetInt($1)", true, {}, 0},
        {"IntChanged",
         "Empty",
         false,
         {"internal/error: [SignalConnector::Connect] any_cast<boost::signals2::slot<??? *> failed "},
         0},
        {"IntChanged",
         "Empty($1)",
         false,
         {"internal/error: [SignalConnector::Connect] any_cast<boost::signals2::slot<??? *> failed "},
         0},
    };

    // With logging off, the answers, hook counts and attached slots must be the same; only the
    // messages go away.
    for (const bool logging : {true, false})
    {
        for (const ConnectCase& c : cases)
        {
            SCOPED_TRACE(std::string(c.signal) + " -> " + c.slotText + (logging ? "" : " (logging off)"));
            LogCapture capture;
            CLog::GetInstance()->SetConsoleLoggingForTesting(logging);
            Emitter emitter;
            Receiver receiver;
            SignalConnector connector(&emitter, &receiver);
            EXPECT_EQ(connector.ConnectSignalToSlot(c.signal, c.slotText), c.connected);
            EXPECT_EQ(capture.Take(), logging ? c.log : std::vector<std::string>{});
            EXPECT_EQ(receiver.hookCalls, c.slotHookCalls);
            // Counts at the signal itself, so a refused request that still attached something
            // would show. "IntChanged" stands for intSignal, and the emitter is new for each row,
            // which leaves 0 or 1.
            EXPECT_EQ(emitter.intSignal.num_slots(), c.connected ? 1u : 0u);
        }
    }
}

TEST(SignalConnector, UnknownSignatureCodeIsRefused)
{
    LogCapture capture;
    int calls = 0;
    // The codes run from 0 to 12, so 13 is the first one outside. The callable must not run at
    // all, since there is no signature to give it.
    EXPECT_FALSE(SignalConnector::CallWithSignature(static_cast<SignatureType>(13), [&calls]<typename Sig>() {
        ++calls;
        return true;
    }));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(capture.Take(), std::vector<std::string>{
                                  "description/error: Signals.h: [CallWithSignature] This signal type does not exist"});
}

TEST(SignalConnector, OnePairHasOneConnectionWhateverItsArgumentList)
{
    LogCapture capture;
    Emitter emitter;
    Receiver receiver;
    SignalConnector connector(&emitter, &receiver);

    EXPECT_FALSE(connector.IsConnected("IntChanged", "SetInt"));
    ASSERT_TRUE(connector.ConnectSignalToSlot("IntChanged", "SetInt"));
    // The plain name and the name with a list count as the same slot, so both this request and the
    // next are refused as duplicates, even though "SetInt(7)" would deliver another value.
    EXPECT_FALSE(connector.ConnectSignalToSlot("IntChanged", "SetInt"));
    EXPECT_FALSE(connector.ConnectSignalToSlot("IntChanged", "SetInt(7)"));
    // Only the name before the parenthesis matters here: a list that could never be bound to an
    // int is ignored.
    EXPECT_TRUE(connector.IsConnected("IntChanged", "SetInt(whatever)"));
    emitter.intSignal(1);
    // A single call with the signal's own value shows that neither refused request attached a
    // second slot or replaced the first.
    EXPECT_EQ(receiver.calls, std::vector<std::string>{"SetInt 1"});
    EXPECT_EQ(capture.Take(), (std::vector<std::string>{
                                  "internal/error: [SignalConnector::Connect] connection already exists IntChanged",
                                  "internal/error: [SignalConnector::Connect] connection already exists IntChanged",
                              }));

    // Disconnecting by the slot text with an argument list removes the plain name's record.
    ASSERT_TRUE(connector.Disconnect("IntChanged", "SetInt(3)"));
    EXPECT_FALSE(connector.IsConnected("IntChanged", "SetInt"));
    emitter.intSignal(2);
    // The emission of 2 added nothing, so the connection itself is gone and not just its record.
    EXPECT_EQ(receiver.calls.size(), 1u);

    // And again, now through the adapter.
    ASSERT_TRUE(connector.ConnectSignalToSlot("IntChanged", "SetInt(7)"));
    // The same rule in the other order: the adapter connection now blocks the plain name.
    EXPECT_FALSE(connector.ConnectSignalToSlot("IntChanged", "SetInt"));
    emitter.intSignal(3);
    EXPECT_EQ(receiver.calls.back(), "SetInt 7");
    // Discards the message of the refused request above, so the next check starts from an empty
    // log.
    capture.Take();

    // Three ways to fail: both names exist but are not connected, the slot is unknown, the signal
    // is unknown. The messages below follow in that order.
    EXPECT_FALSE(connector.Disconnect("IntChanged", "Other"));
    EXPECT_FALSE(connector.Disconnect("IntChanged", "Missing"));
    EXPECT_FALSE(connector.Disconnect("Nope", "SetInt"));
    EXPECT_EQ(capture.Take(),
              (std::vector<std::string>{
                  "internal/error: [SignalConnector::Disconnect] connection does not exist IntChanged",
                  "internal/warning: Signals.cpp: [GetSlot] this slot has not been created: Missing",
                  "description/error: Signals.cpp: [operator ()] The slot Missing does not exist in this component",
                  "internal/warning: Signals.cpp: [GetSignal] this signal has not been created: Nope",
                  "description/error: Signals.cpp: [operator ()] The signal Nope does not exist in this component",
              }));
}

TEST(SignalConnector, SlotsRunInConnectionOrder)
{
    Emitter emitter;
    Receiver receiver;
    SignalConnector connector(&emitter, &receiver);
    // "Other" is connected before "SetInt" although Receiver registers them the other way round,
    // so the order of the calls can only come from connecting. The third connection uses the
    // adapter, which must keep its place in the row as well.
    ASSERT_TRUE(connector.ConnectSignalToSlot("IntChanged", "Other"));
    ASSERT_TRUE(connector.ConnectSignalToSlot("IntChanged", "SetInt"));
    ASSERT_TRUE(connector.ConnectSignalToSlot("IntChanged", "Notify()"));
    emitter.intSignal(4);
    EXPECT_EQ(receiver.calls, (std::vector<std::string>{"Other 4", "SetInt 4", "Notify"}));
}

TEST(SignalConnector, RecordOfAnEndedConnectionIsReused)
{
    LogCapture capture;
    Emitter emitter;
    Receiver receiver;
    SignalConnector connector(&emitter, &receiver);
    ASSERT_TRUE(connector.ConnectSignalToSlot("IntChanged", "SetInt"));
    // Ends the connection at the Boost signal, behind the connector's back.
    emitter.intSignal.disconnect_all_slots();
    // The answer comes from the connector's record, which still exists, and not from the state of
    // the signal.
    EXPECT_TRUE(connector.IsConnected("IntChanged", "SetInt"));
    // Must not be refused as a duplicate: only a connection that is still live blocks a new one.
    ASSERT_TRUE(connector.ConnectSignalToSlot("IntChanged", "SetInt"));
    emitter.intSignal(5);
    EXPECT_EQ(receiver.calls, std::vector<std::string>{"SetInt 5"});
    // Disconnecting an ended connection still removes its record.
    emitter.intSignal.disconnect_all_slots();
    // The signal has no slots left, yet the call succeeds because the record is still there to be
    // removed.
    EXPECT_TRUE(connector.Disconnect("IntChanged", "SetInt"));
    EXPECT_TRUE(capture.Take().empty());
}

// ---------------------------------------------------------------------------------------
// Lifetimes

namespace
{
// Its slots count into a shared counter, so that a call after its death shows without
// touching freed memory; "Record" uses the object itself, as real slots do.
class CountingReceiver : public Slots
{
public:
    explicit CountingReceiver(std::shared_ptr<int> counter)
        : m_counter(std::move(counter))
    {
        // Copies the shared pointer and not this, so a late call would still count safely into
        // live memory. It has to copy from the member, because the constructor's parameter was
        // emptied by the move.
        RegisterSlot<void(int)>("Count", [counter = m_counter](int) { ++*counter; });
        RegisterSlot<void(int)>("Record", [this](int value) { m_values.push_back(value); });
    }

private:
    std::shared_ptr<int> m_counter;
    std::vector<int> m_values;
};
} // namespace

TEST(SignalLifetime, DestroyingTheSlotOwnerEndsItsConnections)
{
    LogCapture capture;
    Emitter emitter;
    auto counter = std::make_shared<int>(0);
    auto receiver = std::make_unique<CountingReceiver>(counter);
    {
        // The connector lives only inside this block. The emissions after it show that connections
        // don't end with the connector that made them.
        SignalConnector connector(&emitter, receiver.get());
        ASSERT_TRUE(connector.ConnectSignalToSlot("IntChanged", "Count"));
        ASSERT_TRUE(connector.ConnectSignalToSlot("OtherInt", "Count(9)"));
        // This slot writes to a member of the receiver, so a call after the receiver's death would
        // use freed memory.
        ASSERT_TRUE(connector.ConnectSignalToSlot("Shared", "Record"));
    }
    emitter.intSignal(1);
    emitter.otherIntSignal(1);
    // One from intSignal and one from otherIntSignal, whose adapter passes 9 instead of the
    // emitted value. "Record" runs too, but doesn't count.
    EXPECT_EQ(*counter, 2);

    receiver.reset();
    emitter.intSignal(2);
    emitter.otherIntSignal(2);
    // The counter is held here as well and outlives the receiver, so an unchanged 2 proves that
    // neither emission reached a dead slot.
    EXPECT_EQ(*counter, 2);
    // The slots are really detached, on the direct path and on the adapter path, and not just
    // skipped.
    EXPECT_EQ(emitter.intSignal.num_slots(), 0u);
    EXPECT_EQ(emitter.otherIntSignal.num_slots(), 0u);

    // Its records went with it: a new object, wherever it lives, starts unconnected.
    CountingReceiver next(counter);
    SignalConnector connector(&emitter, &next);
    EXPECT_FALSE(connector.IsConnected("IntChanged", "Count"));
    EXPECT_TRUE(connector.ConnectSignalToSlot("IntChanged", "Count"));
    emitter.intSignal(3);
    // Continues from 2 with one more call, made through the new receiver, which shares the
    // counter.
    EXPECT_EQ(*counter, 3);
    EXPECT_TRUE(capture.Take().empty());
}

TEST(SignalLifetime, EitherSideMayGoFirst)
{
    auto counter = std::make_shared<int>(0);
    {
        // Signal side first, then the slot side whose connections it held.
        auto emitter = std::make_unique<Emitter>();
        CountingReceiver receiver(counter);
        SignalConnector connector(emitter.get(), &receiver);
        ASSERT_TRUE(connector.ConnectSignalToSlot("IntChanged", "Record"));
        // Destroys the signal while it is still connected. The receiver goes at the end of the
        // block and must cope with a connection whose signal no longer exists. The connector still
        // points to the emitter, so it may not be used after this.
        emitter.reset();
    }
    {
        // One object on both sides.
        class Both : public Slots, public Signals
        {
        public:
            // Registers the address of a member and a slot that captures this, so the connection
            // made below leads from the object back to itself.
            Both()
            {
                RegisterSignal("Changed", &signal);
                RegisterSlot<void(int)>("Set", [this](int value) { last = value; });
            }
            boost::signals2::signal<void(int)> signal;
            int last = 0;
        };
        auto both = std::make_unique<Both>();
        SignalConnector connector(both.get(), both.get());
        ASSERT_TRUE(connector.ConnectSignalToSlot("Changed", "Set"));
        both->signal(6);
        EXPECT_EQ(both->last, 6);
        // The signal member goes first, then the Signals base, then the Slots base, in reverse
        // order of construction. The slot side is therefore cleaned up when the signal it was
        // connected to is already gone.
        both.reset();
    }
    {
        // The slot side outlives the signal side's registry, with connections
        // made by many short-lived signal sides.
        CountingReceiver receiver(counter);
        // Each round destroys the connector and then the emitter, while the receiver stays. A new
        // emitter may be built at the address of the one before, and connecting it must work all
        // the same.
        for (int i = 0; i < 100; ++i)
        {
            Emitter emitter;
            SignalConnector connector(&emitter, &receiver);
            ASSERT_TRUE(connector.ConnectSignalToSlot("IntChanged", "Count"));
            emitter.intSignal(i);
        }
        // One count per round. The earlier blocks connected only "Record" and "Set", so the
        // counter was still 0 when the loop began.
        EXPECT_EQ(*counter, 100);
    }
}
