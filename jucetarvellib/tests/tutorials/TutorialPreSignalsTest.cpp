// The slot calls a tutorial step makes before it shows, through the named signal layer.
#include <gtest/gtest.h>

#include "BasicToolsTestSupport.h"
#include "core/component/SmartComponent.h"
#include "language/description/SShared.h"
#include "rest/tutorials/TutorialAction.h"

#include <functional>

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;
using TestSupport::LogCapture;

namespace
{

// An action with one slot of each signature a step may call; every call is recorded.
class RecordingAction : public ISmartComponentListener, public Slots
{
public:
    RecordingAction()
        : ISmartComponentListener("Recorder")
    {
        // The slot lambdas capture this, so the object has to stay at one address for as long as a
        // call can reach it.
        RegisterSlot<void()>("Void", [this] { calls.push_back("Void"); });
        RegisterSlot<void(int)>("Int", [this](int v) { calls.push_back("Int " + std::to_string(v)); });
        RegisterSlot<void(const std::string&)>("Text", [this](const std::string& v) { calls.push_back("Text " + v); });
        RegisterSlot<void(const std::string&, int)>(
            "Named", [this](const std::string& s, int v) { calls.push_back("Named " + s + " " + std::to_string(v)); });
        RegisterSlot<void(double)>("Double", [this](double v) { calls.push_back("Double " + std::to_string(v)); });
        RegisterSlot<void(int, float)>("IntFloat", [this](int i, float f) {
            calls.push_back("IntFloat " + std::to_string(i) + " " + std::to_string(f));
        });
        // Registered with a signature that SendPreSignal does not call: the "Three" row expects
        // true with nothing recorded, and "TextDouble" below behaves the same way.
        RegisterSlot<void(int, int, int)>("Three", [this](int, int, int) { calls.push_back("Three"); });
        RegisterSlot<void(const std::string&, double)>("TextDouble",
                                                       [this](const std::string&, double) { calls.push_back("TD"); });
        // Shares the signature void(int) with "Int", which lets the last test check that a throw
        // here does not disturb later calls of that signature.
        RegisterSlot<void(int)>("Throws", [](int) { throw std::runtime_error("slot failed"); });
    }
    std::vector<std::string> calls;
};

// Derives from ISmartComponentListener but not from Slots, so the name "Plain" is found in the
// actions and the call still fails for want of slots.
class SignalsOnly : public ISmartComponentListener
{
public:
    SignalsOnly()
        : ISmartComponentListener("Plain")
    {
    }
};

class PreSignals : public testing::Test
{
protected:
    void SetUp() override
    {
        // A destination is looked up by this map key, not by the name given to the constructor.
        // The map holds plain pointers to fixture members.
        context.actions["Recorder"] = &recorder;
        context.actions["Plain"] = &plain;
        action.context = &context;
    }
    bool Send(const std::string& dest, const std::string& slot, const std::string& value)
    {
        return action.SendPreSignal({dest, slot, value});
    }

    SShared context;
    RecordingAction recorder;
    SignalsOnly plain;
    // Declared last, so it is destroyed first, while the context and the destinations it points to
    // still exist.
    TutorialAction action;
};

} // namespace

TEST_F(PreSignals, ArgumentsAreReadPerSignature)
{
    // The signature decides how the value is split at '|'. One string takes it whole, so "a|b"
    // stays together. A string with an int needs exactly two non-empty parts: "Gain||3" passes
    // because the empty part is dropped, "Gain|3|4" fails. A single int takes the first part and
    // reads its leading digits, so "12abc" gives 12.
    const struct
    {
        const char* slot;
        const char* value;
        const char* call; // empty: nothing called
        bool result;
    } cases[] = {
        {"Void", "", "Void", true},
        {"Text", "a|b", "Text a|b", true},
        {"Named", "Gain|3", "Named Gain 3", true},
        {"Named", "Gain||3", "Named Gain 3", true},
        {"Int", "7|8", "Int 7", true},
        {"Int", "12abc", "Int 12", true},
        {"Double", "0.5", "Double 0.500000", true},
        {"IntFloat", "2|0.25", "IntFloat 2 0.250000", true},
        {"Three", "1|2|3", "", true},
        {"TextDouble", "a|1", "", true},
        {"Named", "Gain", "", false},
        {"Named", "Gain|3|4", "", false},
        {"Int", "", "", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.slot) + " " + c.value);
        // The rows share one recorder, so an earlier row's call would otherwise show up in this
        // comparison.
        recorder.calls.clear();
        EXPECT_EQ(Send("Recorder", c.slot, c.value), c.result);
        // A row without a call must compare with a vector of no entries, not with one that holds
        // an empty string.
        EXPECT_EQ(recorder.calls,
                  std::string(c.call).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call});
    }
}

TEST_F(PreSignals, FailuresAreLoggedWithTheirReasons)
{
    // An exception from parsing, lookup or the slot itself ends as a false result, with its text
    // appended to the logged prefix. 1e999 parses as a number but lies beyond the range of double
    // (about 1.8e308). A wrong number of parts gets the "Couldn't send" message instead.
    const struct
    {
        const char* dest;
        const char* slot;
        const char* value;
        std::string logged;
    } cases[] = {
        {"Recorder", "Int", "x", "Tutorials - [SendPreSignal] Slot destination doesn't exist invalid stoi argument"},
        {"Recorder", "Double", "1e999", "Slot destination doesn't exist stod argument out of range"},
        {"Recorder", "Named", "Gain", "Tutorials - [SendPreSignal] Couldn't send signal toRecorder"},
        {"Recorder", "Missing", "", "Tutorials - [SendPreSignal] slot doesn't exist : Missing"},
        {"Nobody", "Void", "", "Slot destination doesn't exist 'Nobody' not found in components and actions."},
        {"Plain", "Void", "", "Slot destination doesn't exist Action 'Plain' can't receive signals."},
        {"Recorder", "Throws", "1", "Slot destination doesn't exist slot failed"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.logged);
        // Created before Send and anew for each row, so the text is looked for in what this row's
        // call logs.
        LogCapture log;
        EXPECT_FALSE(Send(c.dest, c.slot, c.value));
        EXPECT_TRUE(log.Contains(c.logged));
    }
}

TEST_F(PreSignals, OneSignalServesEveryCallOfItsSignature)
{
    RecordingAction second;
    // Both recorders carry the constructor name "Recorder"; the key "Second" is what tells them
    // apart.
    context.actions["Second"] = &second;
    ASSERT_TRUE(Send("Recorder", "Int", "1"));
    ASSERT_TRUE(Send("Second", "Int", "2"));
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"Int 1"}) << "the first destination is not called again";
    EXPECT_EQ(second.calls, std::vector<std::string>{"Int 2"});
    // "Throws" and "Int" both take an int. Had the connection to "Throws" survived the exception,
    // the next send would reach it again and fail.
    ASSERT_FALSE(Send("Recorder", "Throws", "1"));
    ASSERT_TRUE(Send("Recorder", "Int", "3"));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"Int 1", "Int 3"})) << "a throwing slot left no connection";
}
