#include "Controller/CommandLine/IpcRequestHandler.h"
#include "Controller/IPC/NamedPipeServer.h"
#include "Controller/IPC/VRNMessage.h"
#include "IpcTestSupport.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <future>
#include <functional>
#include <mutex>
#include <regex>
#include <thread>

using namespace Tarvel;
using Baltaro::IpcRequestHandler;
using IpcTest::Client;
using IpcTest::RequestFrame;
using USB::UniqueDeviceIdentifier;

namespace
{

// Units made here share vid and pid, so they differ by uid and location alone.
UniqueDeviceIdentifier IpcRequestHandlerUnit(const std::string& uid, const std::string& location)
{
    UniqueDeviceIdentifier unit;
    unit.vid = 0x1234;
    unit.pid = 0x21;
    unit.uid = uid;
    unit.locationId = location;
    return unit;
}

// How the stand-in's message thread answers a switch.
enum class Switching
{
    Opens,        // the device becomes current after a while
    Refuses,      // the device cannot be opened
    NeverAnswers, // the message thread is busy for longer than any time limit
};

// A controller stand-in with a message thread of its own: a switch posted to it selects the
// device and refreshes the list there, and answers as told.
class FakeController : public Baltaro::IUnitCommandSwitches, public Baltaro::IUnitsStillRead
{
public:
    FakeController(UniqueDeviceIdentifier current, Switching switching)
        : m_current(std::move(current))
        , m_switching(switching)
        , m_thread([this] { MessageLoop(); })
    {
    }
    ~FakeController() override
    {
        {
            // Set under the mutex, so that the loop cannot check the flag, miss the wake-up and
            // then sleep for good. The join comes before the members the thread uses are
            // destroyed.
            std::lock_guard<std::mutex> guard(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    UniqueDeviceIdentifier GetCurrentDeviceIdentifier() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        ++m_reads;
        return m_current;
    }
    // The deadline is not looked at: every switch asked for is run.
    std::future<bool> Request(const UniqueDeviceIdentifier& id, std::chrono::steady_clock::time_point,
                              std::function<void(bool)> answered) override
    {
        // Shared because std::function needs a copyable callable and a promise can only be moved.
        auto done = std::make_shared<std::promise<bool>>();
        std::future<bool> result = done->get_future();
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_switching == Switching::NeverAnswers)
        {
            // The promise is kept alive on purpose: if it were destroyed, the future would become
            // ready with a broken_promise error instead of staying pending. The callback is not
            // called either.
            m_unanswered.push_back(done);
            return result;
        }
        m_posted.push_back([this, id, done, answered] {
            // As the controller does, the asker's call comes after the future's answer, unlocked.
            bool switched = false;
            // Calls the asker from its destructor, so that both the early return and the normal
            // end tell it. It is declared before the lock guards and so destroyed after them, when
            // the mutex is free and the callback may call back into this object. It refers to the
            // flag rather than copying it, so it passes the value the flag has at the end.
            struct Told
            {
                const std::function<void(bool)>& call;
                const bool& value;
                ~Told()
                {
                    if (call)
                        call(value);
                }
            } told{answered, switched};
            std::chrono::milliseconds openTime{};
            {
                std::lock_guard<std::mutex> inner(m_mutex);
                // The unit that is open already is confirmed without opening it again.
                if (m_open && id.IsSameDevice(m_current))
                {
                    switched = true;
                    done->set_value(true);
                    return;
                }
                // As the controller does, the unit becomes current before its opening ends.
                if (m_switching == Switching::Opens)
                {
                    // From here until the opening ends the unit is named current but not open, the
                    // state the test of a second switch waits for. A refused switch leaves the
                    // current unit as it was.
                    m_current = id;
                    m_open = false;
                }
                openTime = m_openTime;
            }
            // Slept without the mutex, so that other threads can read the current unit and post
            // further switches during the opening.
            std::this_thread::sleep_for(openTime); // opening takes a while
            std::lock_guard<std::mutex> inner(m_mutex);
            // A refused switch is recorded too: the list counts attempts to open, not successes.
            m_selected.push_back(id);
            m_refreshed.push_back(id);
            m_switchThreads.push_back(std::this_thread::get_id());
            // Counted while the request is still unanswered, when a thread started to wait for the
            // answer would exist.
            m_threadsAtSwitch = std::max(m_threadsAtSwitch, TestSupport::ThreadsOfThisProcess());
            m_open = m_switching == Switching::Opens;
            switched = m_open;
            done->set_value(m_open);
        });
        m_wake.notify_all();
        return result;
    }
    bool MayStillBeRead(const UniqueDeviceIdentifier&) const override { return false; }

    // Whether every switch ran on the stand-in's message thread.
    bool SwitchedOnMessageThread()
    {
        // True as well when no switch ran, so a test must also check that some did.
        std::lock_guard<std::mutex> guard(m_mutex);
        return std::all_of(m_switchThreads.begin(), m_switchThreads.end(),
                           [this](std::thread::id id) { return id == m_thread.get_id(); });
    }

    // The most threads the process had while a switch ran.
    size_t ThreadsAtSwitch()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_threadsAtSwitch;
    }
    std::vector<UniqueDeviceIdentifier> Selected()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_selected;
    }
    size_t Refreshed()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_refreshed.size();
    }
    void SetOpenTime(std::chrono::milliseconds time)
    {
        // The job reads the time when it starts, so this must be set before the switch it is meant
        // for.
        std::lock_guard<std::mutex> guard(m_mutex);
        m_openTime = time;
    }
    int Reads()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_reads;
    }

private:
    // Runs the posted jobs one at a time in the order they came, so a second switch starts after
    // the first has ended.
    void MessageLoop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (true)
        {
            m_wake.wait(lock, [this] { return m_quit || !m_posted.empty(); });
            // Checked before the queue: jobs still waiting at the end are dropped, not run.
            if (m_quit)
                return;
            auto job = std::move(m_posted.front());
            m_posted.pop_front();
            // The job locks the same mutex, which is not recursive, so holding it here would
            // deadlock. The job was moved out of the queue first because others may post once the
            // lock is gone.
            lock.unlock();
            job();
            lock.lock();
        }
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    UniqueDeviceIdentifier m_current;
    Switching m_switching;
    bool m_quit = false;
    // The first unit counts as open from the start, so a switch to it is confirmed at once. After
    // a refused switch this is false, and even the current unit would go through an opening.
    bool m_open = true;
    std::chrono::milliseconds m_openTime{30};
    mutable int m_reads = 0;
    std::deque<std::function<void()>> m_posted;
    std::vector<UniqueDeviceIdentifier> m_selected;
    std::vector<UniqueDeviceIdentifier> m_refreshed;
    std::vector<std::thread::id> m_switchThreads;
    size_t m_threadsAtSwitch = 0;
    std::vector<std::shared_ptr<std::promise<bool>>> m_unanswered;
    // Must stay the last member: members are initialised in the order of declaration, and the
    // thread uses the ones above as soon as it starts.
    std::thread m_thread;
};

// The identifier's text is put between the quotes without escaping, so a uid must not hold a quote
// or a backslash.
std::string SwitchBody(const UniqueDeviceIdentifier& unit)
{
    return R"({"type":"switch_device","timestamp":"1700000000","payload":{"device":")" + unit.ToString() + "\"}}";
}

// The JSON reply of a frame, with its time stamp made constant.
std::string ReplyJson(const std::string& frame)
{
    // Anything without this exact head, such as "<timeout>", comes back as "not a reply:
    // <timeout>", so a failed comparison shows what was received.
    const std::string head = "source:ZorpServer\nmessage:";
    if (frame.rfind(head, 0) != 0)
        return "not a reply: " + frame;
    // Matches a quoted run of digits after one space. A time stamp written otherwise stays as it
    // is and makes the comparison fail.
    return std::regex_replace(frame.substr(head.size()), std::regex(R"("timestamp": "[0-9]+")"), R"("timestamp": "T")");
}

// Replies are compared whole, so the indent of four spaces, the order of the fields and the last
// newline are part of what is tested.
std::string ErrorJson(const std::string& text)
{
    return "{\n    \"type\": \"error\",\n    \"timestamp\": \"T\",\n    \"status\": \"error\",\n    \"error\": \"" +
           text + "\"\n}\n";
}

const std::string SuccessJson = "{\n    \"type\": \"switch_device\",\n    \"timestamp\": \"T\",\n    \"status\": "
                                "\"success\",\n    \"result\": \"\"\n}\n";

// Members are destroyed from the last to the first: the server goes before the handler it calls,
// and the folder with its socket goes last.
class HandlerTest : public ::testing::Test
{
protected:
    void Serve(FakeController& controller, std::chrono::milliseconds timeLimit = IpcRequestHandler::SwitchTimeLimit)
    {
        handler = std::make_unique<IpcRequestHandler>(controller, controller, timeLimit);
        ASSERT_TRUE(server.Start(handler->MakeRequestHandler(server)));
    }
    std::string Ask(const std::string& frame, int timeoutMs = 3000)
    {
        // Each call connects anew, so calls from two threads do not share a connection.
        Client client(runtime.SocketPath("ZorpServer"));
        return client.Ask(frame, timeoutMs);
    }

    IpcTest::ScopedRuntimeFolder runtime;
    ControllerTest::LogCapture log{"internal"};
    std::unique_ptr<IpcRequestHandler> handler;
    IPC::NamedPipeServer server{"ZorpServer"};
};

} // namespace

// Each switch is answered on the message thread's answer, with no thread started to wait for it.
TEST_F(HandlerTest, SwitchesBetweenTwoUnits)
{
    // A sanitizer's runtime starts a thread of its own with the process's first one.
    std::thread([] {}).join();
    const auto unitA = IpcRequestHandlerUnit("A", "1");
    const auto unitB = IpcRequestHandlerUnit("B", "2");
    FakeController controller(unitA, Switching::Opens);
    Serve(controller);
    const size_t threads = TestSupport::ThreadsOfThisProcess();

    EXPECT_EQ(ReplyJson(Ask(RequestFrame("ZorpAgentClient", SwitchBody(unitB)))), SuccessJson);
    ASSERT_EQ(controller.Selected().size(), 1u);
    EXPECT_TRUE(controller.Selected()[0].IsSameDevice(unitB));
    EXPECT_EQ(controller.Refreshed(), 1u);

    // And back.
    EXPECT_EQ(ReplyJson(Ask(RequestFrame("ZorpAgentClient", SwitchBody(unitA)))), SuccessJson);
    EXPECT_EQ(controller.Selected().size(), 2u);
    EXPECT_TRUE(controller.SwitchedOnMessageThread());
    EXPECT_EQ(controller.ThreadsAtSwitch(), threads);
}

TEST_F(HandlerTest, TheCurrentDeviceIsConfirmedWithoutOpeningItAgain)
{
    const auto unitA = IpcRequestHandlerUnit("A", "1");
    FakeController controller(unitA, Switching::Opens);
    Serve(controller);
    EXPECT_EQ(ReplyJson(Ask(RequestFrame("ZorpAgentClient", SwitchBody(unitA)))), SuccessJson);
    EXPECT_TRUE(controller.Selected().empty());
    EXPECT_EQ(controller.Refreshed(), 0u);
}

// A second request for the unit being opened is answered once the opening has ended, not
// as soon as the unit is named current.
TEST_F(HandlerTest, ASecondSwitchToTheUnitBeingOpenedWaitsForTheOpening)
{
    const auto unitA = IpcRequestHandlerUnit("A", "1");
    const auto unitB = IpcRequestHandlerUnit("B", "2");
    FakeController controller(unitA, Switching::Opens);
    // Long enough for the second request to arrive while the first opening still runs.
    controller.SetOpenTime(std::chrono::milliseconds(800));
    Serve(controller);

    std::atomic<bool> firstAnswered{false};
    std::string first;
    // Ask blocks until its reply, so the first request needs a thread of its own.
    std::thread asking([&] {
        first = Ask(RequestFrame("ZorpAgentClient", SwitchBody(unitB)), 20000);
        firstAnswered = true;
    });
    // Also ends when the first request is answered, so that an early failure there does not cost
    // the full 20 seconds.
    ASSERT_TRUE(TestSupport::WaitUntil(
        [&] { return controller.GetCurrentDeviceIdentifier().IsSameDevice(unitB) || firstAnswered.load(); },
        std::chrono::seconds(20)));
    const std::string second = Ask(RequestFrame("ZorpAgentClient", SwitchBody(unitB)), 20000);
    const bool openedBeforeTheAnswer = controller.Selected().size() == 1;
    asking.join();
    EXPECT_EQ(ReplyJson(first), SuccessJson);
    EXPECT_EQ(ReplyJson(second), SuccessJson);
    EXPECT_TRUE(openedBeforeTheAnswer) << "the second request was answered before the unit was open";
    EXPECT_EQ(controller.Selected().size(), 1u) << "opened once";
}

TEST_F(HandlerTest, ASwitchThatFailsOrIsNotAnsweredInTimeIsRefused)
{
    constexpr auto kLimit = std::chrono::milliseconds(100);
    {
        // Refused on the message thread: answered as soon as it is known.
        FakeController controller(IpcRequestHandlerUnit("A", "1"), Switching::Refuses);
        // The limit is 5 seconds here, against an opening of 30 ms, and Ask gives up after 3, so a
        // handler that waited for the limit would fail the test.
        Serve(controller, kLimit * 50);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(ReplyJson(Ask(RequestFrame("ZorpAgentClient", SwitchBody(IpcRequestHandlerUnit("B", "2"))))),
                  ErrorJson("switch_failed"));
        EXPECT_LT(std::chrono::steady_clock::now() - started, kLimit * 50);
        EXPECT_EQ(controller.Selected().size(), 1u);
        // The next block gives the same server a new handler, and this controller is about to go
        // out of scope.
        server.Stop();
    }
    {
        // Not answered: the reply comes at the time limit.
        FakeController controller(IpcRequestHandlerUnit("A", "1"), Switching::NeverAnswers);
        Serve(controller, kLimit);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(ReplyJson(Ask(RequestFrame("ZorpAgentClient", SwitchBody(IpcRequestHandlerUnit("B", "2"))))),
                  ErrorJson("switch_failed"));
        // The reply has the same text as a refusal, so the elapsed time is what tells the two
        // apart.
        EXPECT_GE(std::chrono::steady_clock::now() - started, kLimit);
        server.Stop();
    }
}

TEST_F(HandlerTest, EachFailureHasItsReplyAndLogLine)
{
    // The current device is at its initial value: a switch without a readable device
    // would compare equal to it, and must still be refused.
    FakeController controller(UniqueDeviceIdentifier(), Switching::Opens);
    Serve(controller);

    struct Case
    {
        std::string client;
        std::string body;
        std::string error;
        std::string logLine;
    };
    const std::string invalid = "Received message is invalid.";
    const std::string unparseable = "Received message is unparseable.";
    // The order of the checks shows in the replies. The client comes first, compared with case:
    // "zorpagentclient" with the body "{}" is an unknown client, not an invalid message. Then the
    // body must parse as a whole, so a stray "x" after the object or 30000 nested brackets is
    // unparseable. Then come the fields, where a time stamp may be a number or a string of digits,
    // but "12a" is invalid. A well-formed message of type "status" gets as far as the unknown
    // command.
    const Case cases[] = {
        {"ZorpAgentClientX", SwitchBody(IpcRequestHandlerUnit("A", "1")), "unknown_client",
         "Client is unknown: ZorpAgentClientX"},
        {"zorpagentclient", "{}", "unknown_client", "Client is unknown: zorpagentclient"},
        {"ZorpAgentClient", "not json", "unparseable_message", unparseable},
        {"ZorpAgentClient", R"({"type":"switch_device","timestamp":1} x)", "unparseable_message", unparseable},
        {"ZorpAgentClient", std::string(30000, '[') + std::string(30000, ']'), "unparseable_message", unparseable},
        {"ZorpAgentClient", R"({"type":"switch_device"})", "invalid_message", invalid},
        {"ZorpAgentClient", R"({"type":"switch_device","timestamp":"12a"})", "invalid_message", invalid},
        {"ZorpAgentClient", "[1,2]", "invalid_message", invalid},
        {"ZorpAgentClient", R"({"type":"switch_device","timestamp":1})", "invalid_message", invalid},
        {"ZorpAgentClient", R"({"type":"switch_device","timestamp":1,"payload":{}})", "invalid_message", invalid},
        {"ZorpAgentClient", R"({"type":"switch_device","timestamp":1,"payload":{"device":"unit b"}})",
         "invalid_message", invalid},
        {"ZorpAgentClient",
         R"({"type":"switch_device","timestamp":1,"payload":{"device":"vid: 0xq, pid: 0x1, uid: b, locationId: 2"}})",
         "invalid_message", invalid},
        {"ZorpAgentClient", R"({"type":"status","timestamp":1,"payload":{}})", "unknown_command",
         "Command is unknown: status"},
    };
    for (const Case& c : cases)
    {
        // Several cases expect the same log line, so one left by an earlier case would hide a
        // missing one.
        log.Clear();
        const std::string frame = RequestFrame(c.client, c.body);
        EXPECT_EQ(ReplyJson(Ask(frame)), ErrorJson(c.error)) << c.body.substr(0, 80);
        EXPECT_TRUE(log.Has("error", c.logLine)) << c.body.substr(0, 80);
        // Without a reply request: the log line only.
        log.Clear();
        EXPECT_EQ(Ask(RequestFrame(c.client, c.body, false), 150), "<timeout>");
        EXPECT_TRUE(log.Has("error", c.logLine)) << c.body.substr(0, 80);
    }
    EXPECT_TRUE(controller.Selected().empty());
}

TEST_F(HandlerTest, LocalMessagesAreFromUnknownClients)
{
    FakeController controller(IpcRequestHandlerUnit("A", "1"), Switching::Opens);
    Serve(controller);
    // The body is a valid switch to another unit, so the sender's name is the sole reason for the
    // refusal.
    server.PostLocalMessage("console", SwitchBody(IpcRequestHandlerUnit("B", "2")));
    ASSERT_TRUE(IpcTest::WaitFor([&] { return log.Has("error", "Client is unknown: console"); }));
    EXPECT_TRUE(controller.Selected().empty());
}

// Calls the handler directly, without a server: with a null session there is nobody to reply to,
// even though a reply is requested, and the switch must not be made.
TEST(IpcRequestHandler, NoSessionNoWork)
{
    FakeController controller(IpcRequestHandlerUnit("A", "1"), Switching::Opens);
    IpcRequestHandler handler(controller, controller);
    handler.OnIpcRequest(nullptr, SwitchBody(IpcRequestHandlerUnit("B", "2")), true);
    EXPECT_TRUE(controller.Selected().empty());
}
