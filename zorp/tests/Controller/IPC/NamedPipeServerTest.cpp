#include "Controller/IPC/IPCConstants.h"
#include "Controller/IPC/IPCServer.h"
#include "Controller/IPC/NamedPipeServer.h"
#include "Controller/IPC/RuntimeSocket.h"
#include "IpcTestSupport.h"

#include <gtest/gtest.h>

#include "WaitUntil.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace Tarvel::IPC;
using IpcTest::Client;
using IpcTest::RequestFrame;
using IpcTest::WaitFor;

namespace
{

const std::string ServerName = "TestServer";

// Records every handler call; an optional action runs inside the call.
class Recorder
{
public:
    struct Call
    {
        std::string client;
        std::string body;
        bool replyRequested;
        int64_t id;
        bool remote;
    };
    using Action = std::function<void(const std::shared_ptr<IMessageServer::Session>&, const std::string&)>;

    IMessageServer::RequestHandler Handler()
    {
        return [this](const std::shared_ptr<IMessageServer::Session>& session, const std::string& body, bool reply) {
            Action action;
            {
                std::lock_guard<std::mutex> guard(m_mutex);
                m_calls.push_back({session->GetClientName(), body, reply, session->GetId(), session->IsRemote()});
                m_sessions.push_back(session);
                action = m_action;
            }
            if (action)
                action(session, body);
        };
    }
    void SetAction(Action action)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_action = std::move(action);
    }
    std::vector<Call> Calls()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_calls;
    }
    std::shared_ptr<IMessageServer::Session> LastSession()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_sessions.empty() ? nullptr : m_sessions.back();
    }
    size_t Count() { return Calls().size(); }

private:
    std::mutex m_mutex;
    std::vector<Call> m_calls;
    std::vector<std::shared_ptr<IMessageServer::Session>> m_sessions;
    Action m_action;
};

// Answers "echo:" + body when a reply was asked for.
Recorder::Action Echo()
{
    return [](const std::shared_ptr<IMessageServer::Session>& session, const std::string& body) {
        session->SendReply("echo:" + body);
    };
}

class ServerTest : public ::testing::Test
{
protected:
    IpcTest::ScopedRuntimeFolder runtime;
    std::string path = runtime.SocketPath(ServerName);
    Recorder recorder;
    NamedPipeServer server{ServerName};

    std::string Reply(const std::string& text) { return "source:" + ServerName + "\nmessage:" + text; }
};

} // namespace

TEST_F(ServerTest, AnswersARequestOnItsConnection)
{
    recorder.SetAction(Echo());
    server.SetThreadName("ipc-test-thread-long-name");
    ASSERT_TRUE(server.Start(recorder.Handler()));
    EXPECT_TRUE(server.IsAcceptingClients());

    Client client(path);
    ASSERT_TRUE(client.Connected());
    EXPECT_EQ(client.Ask(RequestFrame("ZorpAgentClient", "hello\n")), Reply("echo:hello"));
    EXPECT_EQ(client.Ask(RequestFrame("ZorpAgentClient", "again")), Reply("echo:again"));
    EXPECT_EQ(server.GetClientCount(), 1u);

    const auto calls = recorder.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].client, "ZorpAgentClient");
    EXPECT_TRUE(calls[0].replyRequested);
    EXPECT_TRUE(calls[0].remote);
    EXPECT_GE(calls[0].id, 1);
    EXPECT_EQ(calls[0].id, calls[1].id);
}

TEST_F(ServerTest, SendsOneReplyPerRequestAndNoneUnasked)
{
    std::mutex mutex;
    std::vector<bool> results;
    recorder.SetAction([&](const std::shared_ptr<IMessageServer::Session>& session, const std::string& body) {
        std::lock_guard<std::mutex> guard(mutex);
        results.push_back(session->SendReply("first:" + body));
        results.push_back(session->SendReply("second:" + body));
    });
    ASSERT_TRUE(server.Start(recorder.Handler()));
    Client client(path);

    EXPECT_EQ(client.Ask(RequestFrame("C", "a")), Reply("first:a"));
    EXPECT_EQ(client.Ask(RequestFrame("C", "b", false), 300), "<timeout>");
    EXPECT_EQ(client.Ask(RequestFrame("C", "c", std::nullopt), 300), "<timeout>");
    EXPECT_EQ(client.Ask(RequestFrame("C", "d")), Reply("first:d")); // the unanswered ones sent nothing
    std::lock_guard<std::mutex> guard(mutex);
    EXPECT_EQ(results, (std::vector<bool>{true, false, false, false, false, false, true, false}));
}

TEST_F(ServerTest, BadFramesCloseTheConnectionWithoutCallingTheHandler)
{
    recorder.SetAction(Echo());
    ASSERT_TRUE(server.Start(recorder.Handler()));
    const std::string frames[] = {
        "source:C\nreply:2\nmessage:x", "source:C\nreply: 1\nmessage:x",    "sourcx:C\nreply:1\nmessage:x",
        "source\nreply:1\nmessage:x",   std::string(MaxFrameSize + 1, 'x'), "\x01",
    };
    for (const std::string& frame : frames)
    {
        Client client(path);
        EXPECT_EQ(client.Ask(frame), "<closed>") << frame.substr(0, 40);
    }
    EXPECT_EQ(recorder.Count(), 0u);

    // The server goes on serving.
    Client client(path);
    EXPECT_EQ(client.Ask(RequestFrame("C", "ok")), Reply("echo:ok"));
}

// A header line of kilobytes, with a reply asked for or none: answered with an error and closed
// at once, the handler never called.
TEST_F(ServerTest, AnOverlongHeaderLineIsAnsweredWithAnErrorAndClosedAtOnce)
{
    recorder.SetAction(Echo());
    ASSERT_TRUE(server.Start(recorder.Handler()));
    const std::string name(60 * 1024, 'n');
    for (const std::string& frame : {"source:" + name + "\nmessage:x", "source:" + name + "\nreply:1\nmessage:x"})
    {
        Client client(path);
        const std::string reply = client.Ask(frame, 10000);
        EXPECT_EQ(reply.rfind("source:" + ServerName + "\nmessage:{", 0), 0u) << reply.substr(0, 80);
        EXPECT_NE(reply.find("header_too_long"), std::string::npos) << reply.substr(0, 80);
        EXPECT_EQ(client.Receive(10000), "<closed>");
    }
    EXPECT_EQ(recorder.Count(), 0u);
    Client client(path);
    EXPECT_EQ(client.Ask(RequestFrame(std::string(MaxHeaderLineSize - 7, 'c'), "ok")), Reply("echo:ok"));
}

TEST_F(ServerTest, LargeMessagesArriveWholeOnce)
{
    recorder.SetAction([](const std::shared_ptr<IMessageServer::Session>& session, const std::string& body) {
        session->SendReply(std::to_string(body.size()));
    });
    ASSERT_TRUE(server.Start(recorder.Handler()));
    Client client(path);

    const std::string fiveKiB(5 * 1024, 'k');
    EXPECT_EQ(client.Ask(RequestFrame("C", fiveKiB)), Reply("5120"));
    // The largest frame accepted.
    const std::string header = RequestFrame("C", "");
    EXPECT_EQ(client.Ask(RequestFrame("C", std::string(MaxFrameSize - header.size(), 'm'))),
              Reply(std::to_string(MaxFrameSize - header.size())));
    ASSERT_EQ(recorder.Count(), 2u);
    EXPECT_EQ(recorder.Calls()[0].body, fiveKiB);
}

TEST_F(ServerTest, HandlerExceptionsDoNotEndTheServer)
{
    recorder.SetAction([](const std::shared_ptr<IMessageServer::Session>& session, const std::string& body) {
        if (body == "throw")
            throw std::runtime_error("boom");
        session->SendReply(body);
    });
    ASSERT_TRUE(server.Start(recorder.Handler()));
    Client client(path);
    EXPECT_EQ(client.Ask(RequestFrame("C", "throw"), 300), "<timeout>");
    EXPECT_EQ(client.Ask(RequestFrame("C", "fine")), Reply("fine"));
}

TEST_F(ServerTest, ServesManyClientsAndReusesSlots)
{
    recorder.SetAction(Echo());
    ASSERT_TRUE(server.Start(recorder.Handler()));

    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 65; ++i)
    {
        clients.push_back(std::make_unique<Client>(path));
        ASSERT_TRUE(clients.back()->Connected());
    }
    for (int i = 0; i < 65; ++i)
        ASSERT_EQ(clients[i]->Ask(RequestFrame("C", std::to_string(i))), Reply("echo:" + std::to_string(i)));
    EXPECT_EQ(server.GetClientCount(), 65u);
    EXPECT_TRUE(server.IsAcceptingClients());

    clients[10].reset();
    ASSERT_TRUE(WaitFor([&] { return server.GetClientCount() == 64u; }));
    clients[10] = std::make_unique<Client>(path);
    EXPECT_EQ(clients[10]->Ask(RequestFrame("C", "back")), Reply("echo:back"));
    EXPECT_EQ(server.GetClientCount(), 65u);
}

// Connections held open without a word (by a process of the same user) never lock the
// clients out: beyond the cap the connection idle the longest makes room for the new client,
// and the server keeps serving; the others stay.
TEST_F(ServerTest, BeyondTheCapTheLongestIdleClientMakesRoom)
{
    recorder.SetAction(Echo());
    ASSERT_TRUE(server.Start(recorder.Handler()));
    std::vector<std::unique_ptr<Client>> clients;
    for (size_t i = 0; i < MaxSessions; ++i)
    {
        clients.push_back(std::make_unique<Client>(path));
        ASSERT_TRUE(WaitFor([&] { return server.GetClientCount() == i + 1; }));
    }
    // The first one spoke last: the second is now the longest idle.
    ASSERT_EQ(clients.front()->Ask(RequestFrame("C", "first")), Reply("echo:first"));

    Client extra(path);
    EXPECT_EQ(extra.Ask(RequestFrame("C", "extra")), Reply("echo:extra"));
    EXPECT_EQ(clients[1]->Receive(), "<closed>");
    EXPECT_EQ(server.GetClientCount(), MaxSessions);
    EXPECT_EQ(clients.front()->Ask(RequestFrame("C", "still")), Reply("echo:still"));
    EXPECT_EQ(clients.back()->Ask(RequestFrame("C", "last")), Reply("echo:last"));
}

// A connection idle for longer than the bound is closed; one that keeps asking is not.
TEST_F(ServerTest, AnIdleConnectionIsClosedAfterTheBound)
{
    recorder.SetAction(Echo());
    server.SetIdleLimit(std::chrono::milliseconds(1500));
    ASSERT_TRUE(server.Start(recorder.Handler()));
    Client idle(path);
    Client busy(path);
    ASSERT_EQ(idle.Ask(RequestFrame("C", "a")), Reply("echo:a"));
    // The busy client asks until the idle one has been closed, at most a generous while.
    const auto started = std::chrono::steady_clock::now();
    while (server.GetClientCount() != 1u && std::chrono::steady_clock::now() - started < std::chrono::seconds(20))
        ASSERT_EQ(busy.Ask(RequestFrame("C", "b")), Reply("echo:b"));
    EXPECT_TRUE(WaitFor([&] { return server.GetClientCount() == 1u; }, std::chrono::seconds(20)));
    EXPECT_EQ(idle.Receive(), "<closed>");
    EXPECT_EQ(busy.Ask(RequestFrame("C", "c")), Reply("echo:c"));
}

TEST_F(ServerTest, NotificationsGoToIdleConnectionsWaitForBusyOnesAndDropClosedOnes)
{
    recorder.SetAction(Echo());
    ASSERT_TRUE(server.Start(recorder.Handler()));
    const std::string notification = "source:" + ServerName + "\nnotif:";

    // Idle (a reply was written): delivered on the next pass.
    Client idle(path);
    ASSERT_EQ(idle.Ask(RequestFrame("C", "x")), Reply("echo:x"));
    server.SendNotification(recorder.LastSession(), "n1");
    EXPECT_EQ(idle.Receive(), notification + "n1");

    // Reading (no reply written yet): waits until the connection has had a reply.
    Client busy(path);
    ASSERT_TRUE(busy.Send(RequestFrame("C", "quiet", false)));
    ASSERT_TRUE(WaitFor([&] { return recorder.Count() == 2u; }));
    server.SendNotification(recorder.LastSession(), "n2");
    EXPECT_EQ(busy.Receive(200), "<timeout>");
    EXPECT_TRUE(server.HasPendingNotifications());
    EXPECT_EQ(busy.Ask(RequestFrame("C", "y")), Reply("echo:y"));
    EXPECT_EQ(busy.Receive(), notification + "n2");
    EXPECT_FALSE(server.HasPendingNotifications());

    // Closed: dropped.
    {
        Client gone(path);
        ASSERT_TRUE(gone.Send(RequestFrame("C", "bye", false)));
        ASSERT_TRUE(WaitFor([&] { return recorder.Count() == 4u; }));
    }
    ASSERT_TRUE(WaitFor([&] { return server.GetClientCount() == 2u; }));
    server.SendNotification(recorder.LastSession(), "n3");
    EXPECT_TRUE(WaitFor([&] { return !server.HasPendingNotifications(); }));

    // A local session is never a target.
    server.SendNotification(std::make_shared<IMessageServer::DummySession>("local"), "n4");
    EXPECT_TRUE(WaitFor([&] { return !server.HasPendingNotifications(); }));
}

TEST_F(ServerTest, LocalMessagesReachTheHandlerInOrder)
{
    std::mutex mutex;
    std::vector<bool> replies;
    recorder.SetAction([&](const std::shared_ptr<IMessageServer::Session>& session, const std::string&) {
        std::lock_guard<std::mutex> guard(mutex);
        replies.push_back(session->SendReply("no"));
    });
    server.PostLocalMessage("early", "dropped"); // not running yet
    ASSERT_TRUE(server.Start(recorder.Handler()));
    server.PostLocalMessage("one", "1");
    server.PostLocalMessage("two", "2");
    ASSERT_TRUE(WaitFor([&] { return recorder.Count() == 2u; }));

    const auto calls = recorder.Calls();
    EXPECT_EQ(calls[0].client, "one");
    EXPECT_EQ(calls[0].body, "1");
    EXPECT_EQ(calls[1].client, "two");
    EXPECT_EQ(calls[1].body, "2");
    for (const auto& call : calls)
    {
        EXPECT_EQ(call.id, -1);
        EXPECT_FALSE(call.remote);
        EXPECT_FALSE(call.replyRequested);
    }
    std::lock_guard<std::mutex> guard(mutex);
    EXPECT_EQ(replies, (std::vector<bool>{false, false}));
}

namespace
{
// The /proc folder of the process's thread of that name; empty when there is none.
std::filesystem::path ThreadFolder(const std::string& name)
{
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name)
            return task.path();
    }
    return {};
}

// The server thread's voluntary context switches so far, found by its name.
long ServerThreadSwitches(const std::string& name)
{
    const std::filesystem::path folder = ThreadFolder(name);
    if (folder.empty())
        return -1;
    std::ifstream status(folder / "status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::stol(line.substr(line.find(':') + 1));
    return -1;
}

// Whether the server thread, found by its name, is blocked in poll() (its wait for work), not on
// the way there: a count of its switches taken before would count the rest of its last request.
bool ServerThreadInPoll(const std::string& name)
{
    const std::filesystem::path folder = ThreadFolder(name);
    std::ifstream syscall(folder / "syscall");
    long number = -1;
    return !folder.empty() && static_cast<bool>(syscall >> number) && number == SYS_poll;
}
} // namespace

// With nothing to serve the server thread sleeps, a connected client or not; a local message
// and a stop each wake it.
TEST_F(ServerTest, AnIdleServerSleepsUntilSomethingComes)
{
    recorder.SetAction(Echo());
    server.SetThreadName("qc-idle-server");
    ASSERT_TRUE(server.Start(recorder.Handler()));
    Client client(path);
    ASSERT_EQ(client.Ask(RequestFrame("C", "a")), Reply("echo:a"));
    ASSERT_TRUE(WaitFor([] { return ServerThreadInPoll("qc-idle-server"); })) << "the server never waits in poll()";
    const long before = ServerThreadSwitches("qc-idle-server");
    ASSERT_GE(before, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_LE(ServerThreadSwitches("qc-idle-server") - before, 2) << "a 50 ms tick would be a dozen";

    server.PostLocalMessage("local", "1");
    EXPECT_TRUE(WaitFor([&] { return recorder.Count() == 2u; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(server.Stop());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(40))
        << "the stop waited for a tick";
}

TEST_F(ServerTest, StartStopLifecycle)
{
    EXPECT_FALSE(server.Stop()); // never started
    EXPECT_FALSE(server.IsRunning());
    ASSERT_TRUE(server.Start(recorder.Handler()));
    EXPECT_TRUE(server.Start(recorder.Handler()));
    EXPECT_TRUE(server.IsRunning());
    EXPECT_TRUE(server.Stop());
    EXPECT_FALSE(server.Stop());
    EXPECT_FALSE(server.IsRunning());
    EXPECT_FALSE(std::filesystem::exists(path)); // its socket file goes with it
    EXPECT_FALSE(Client(path).Connected());

    // And again, with fresh sessions.
    recorder.SetAction(Echo());
    ASSERT_TRUE(server.Start(recorder.Handler()));
    Client client(path);
    EXPECT_EQ(client.Ask(RequestFrame("C", "z")), Reply("echo:z"));
    EXPECT_EQ(recorder.Calls().back().id, 1);
}

// A program that quits while clients are still coming: each client that sent its request by
// then gets the handler's answer (those in the listen queue and those connected but not read
// yet), one that had not sent it yet cannot send it, and nobody new finds the socket.
TEST_F(ServerTest, AStopAnswersEveryRequestSentBeforeIt)
{
    recorder.SetAction(Echo());
    ASSERT_TRUE(server.Start(recorder.Handler()));
    Client connected(path);
    ASSERT_TRUE(connected.Connected());
    ASSERT_EQ(connected.Ask(RequestFrame("C", "first")), Reply("echo:first"));

    // The server thread held in a local message's handler: nothing is read or taken in meanwhile.
    std::promise<void> held, release;
    std::shared_future<void> released = release.get_future().share();
    recorder.SetAction([&](const std::shared_ptr<IMessageServer::Session>& session, const std::string& body) {
        if (body == "hold")
        {
            held.set_value();
            released.wait_for(std::chrono::seconds(30)); // the test's own release, or its failure
            return;
        }
        session->SendReply("echo:" + body);
    });
    server.PostLocalMessage("local", "hold");
    ASSERT_EQ(held.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);

    std::vector<std::unique_ptr<Client>> queued;
    for (int i = 0; i < 6; ++i)
    {
        queued.push_back(std::make_unique<Client>(path));
        ASSERT_TRUE(queued.back()->Connected());
        ASSERT_TRUE(queued.back()->Send(RequestFrame("C", "queued" + std::to_string(i))));
    }
    ASSERT_TRUE(connected.Send(RequestFrame("C", "unread")));
    Client silent(path);
    ASSERT_TRUE(silent.Connected());

    std::future<bool> stopped = std::async(std::launch::async, [&] { return server.Stop(); });
    // Stop waits for the server thread, which is still held: the stop is asked for before any
    // of those requests is read.
    EXPECT_EQ(stopped.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    release.set_value();
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(stopped.get());

    std::string answer;
    for (size_t i = 0; i < queued.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(queued[i]->Receive(answer), Client::Outcome::Message) << "closed without an answer";
        EXPECT_EQ(answer, Reply("echo:queued" + std::to_string(i)));
    }
    EXPECT_EQ(connected.Receive(answer), Client::Outcome::Message) << "closed without an answer";
    EXPECT_EQ(answer, Reply("echo:unread"));
    EXPECT_FALSE(silent.Send(RequestFrame("C", "late"))) << "a request sent after the stop was taken";
    EXPECT_FALSE(Client(path).Connected());
}

TEST_F(ServerTest, FacadeForwardsAndStopsOnDestruction)
{
    recorder.SetAction(Echo());
    {
        IPCServer facade(ServerName);
        EXPECT_EQ(facade.GetName(), ServerName);
        ASSERT_TRUE(facade.Start(recorder.Handler()));
        Client client(path);
        EXPECT_EQ(client.Ask(RequestFrame("C", "f")), Reply("echo:f"));
        EXPECT_EQ(facade.GetClientCount(), 1u);
        EXPECT_TRUE(facade.IsAcceptingClients());
        facade.PostLocalMessage("local", "m");
        ASSERT_TRUE(WaitFor([&] { return recorder.Count() == 2u; }));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ServerTest, PrivateFolderAndSocketModes)
{
    std::filesystem::create_directories(runtime.Path() + "/Tarvel");
    ::chmod((runtime.Path() + "/Tarvel").c_str(), 0755);
    ASSERT_TRUE(server.Start(recorder.Handler()));

    struct stat info;
    ASSERT_EQ(::lstat((runtime.Path() + "/Tarvel").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(info.st_uid, ::geteuid());
}

TEST(RuntimeSocket, PeerDecisionUsesTheKernelsUid)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair), 0);
    uid_t peer = 12345;
    ASSERT_TRUE(GetPeerUid(pair[0], peer));
    EXPECT_EQ(peer, ::geteuid());
    EXPECT_TRUE(IsPeerAllowed(pair[0], ::geteuid()));
    EXPECT_FALSE(IsPeerAllowed(pair[0], ::geteuid() + 1));
    EXPECT_FALSE(IsPeerAllowed(pair[0], 0 == ::geteuid() ? 65534 : 0)); // root is no exception
    EXPECT_FALSE(IsPeerAllowed(-1, ::geteuid()));
    ::close(pair[0]);
    ::close(pair[1]);
}

TEST(RuntimeSocket, SocketPath)
{
    IpcTest::ScopedRuntimeFolder runtime;
    std::string path;
    ASSERT_TRUE(GetSocketPath("ZorpServer", path));
    EXPECT_EQ(path, runtime.Path() + "/Tarvel/Tarvel.ZorpServer");
    EXPECT_FALSE(GetSocketPath("", path));
    EXPECT_FALSE(GetSocketPath("../x", path));
    EXPECT_FALSE(GetSocketPath(std::string(120, 'n'), path));
}

TEST(RuntimeSocket, WithoutXdgRuntimeDirTheStateFolderIsUsed)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::optional<std::string> oldRuntime = runtime ? std::optional<std::string>(runtime) : std::nullopt;
    const char* state = std::getenv("XDG_STATE_HOME");
    const std::optional<std::string> oldState = state ? std::optional<std::string>(state) : std::nullopt;
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("XDG_STATE_HOME", "/home/someone/.state", 1);

    std::string path;
    EXPECT_TRUE(GetSocketPath("ZorpServer", path));
    EXPECT_EQ(path, "/home/someone/.state/Tarvel/Tarvel.ZorpServer");
    ::setenv("XDG_RUNTIME_DIR", "relative/run", 1); // ignored, as XDG requires
    EXPECT_TRUE(GetSocketPath("ZorpServer", path));
    EXPECT_EQ(path, "/home/someone/.state/Tarvel/Tarvel.ZorpServer");

    oldRuntime ? (void)::setenv("XDG_RUNTIME_DIR", oldRuntime->c_str(), 1) : (void)::unsetenv("XDG_RUNTIME_DIR");
    oldState ? (void)::setenv("XDG_STATE_HOME", oldState->c_str(), 1) : (void)::unsetenv("XDG_STATE_HOME");
}

TEST_F(ServerTest, RemovesAStaleSocket)
{
    // A socket file left by a program that ended without removing it.
    std::filesystem::create_directories(runtime.Path() + "/Tarvel");
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);

    recorder.SetAction(Echo());
    ASSERT_TRUE(server.Start(recorder.Handler()));
    Client client(path);
    EXPECT_EQ(client.Ask(RequestFrame("C", "s")), Reply("echo:s"));
}

TEST_F(ServerTest, LeavesALiveServerAloneAndTakesOverWhenItEnds)
{
    ControllerTest::LogCapture log({"internal"});
    recorder.SetAction(Echo());
    ASSERT_TRUE(server.Start(recorder.Handler()));

    Recorder secondRecorder;
    secondRecorder.SetAction([](const std::shared_ptr<IMessageServer::Session>& session, const std::string& body) {
        session->SendReply("second:" + body);
    });
    NamedPipeServer second(ServerName);
    second.SetListenRetryInterval(std::chrono::milliseconds(100));
    ASSERT_TRUE(second.Start(secondRecorder.Handler()));
    EXPECT_FALSE(second.IsAcceptingClients());
    EXPECT_TRUE(log.Has("warning", "Another running program serves " + path));
    {
        Client client(path);
        EXPECT_EQ(client.Ask(RequestFrame("C", "a")), Reply("echo:a"));
    }

    EXPECT_TRUE(server.Stop());
    ASSERT_TRUE(WaitFor([&] { return second.IsAcceptingClients(); }));
    Client client(path);
    EXPECT_EQ(client.Ask(RequestFrame("C", "b")), Reply("second:b"));
}

// The agent stands in for the console on the socket: a claiming server (a console starting)
// takes it from a holder that yields, at once, and the holder takes it again when the claimant
// ends; a holder that does not yield (a console) keeps it, and its clients are still served.
TEST_F(ServerTest, AClaimantTakesTheSocketOnlyFromAYieldingHolder)
{
    for (const bool yields : {true, false})
    {
        SCOPED_TRACE(yields ? "a yielding holder" : "a holder that keeps it");
        Recorder holderRecorder;
        holderRecorder.SetAction(Echo());
        NamedPipeServer holder(ServerName);
        holder.SetYieldsSocket(yields);
        holder.SetListenRetryInterval(std::chrono::milliseconds(100));
        ASSERT_TRUE(holder.Start(holderRecorder.Handler()));
        ASSERT_TRUE(WaitFor([&] { return holder.IsAcceptingClients(); }));

        Recorder claimantRecorder;
        claimantRecorder.SetAction([](const std::shared_ptr<IMessageServer::Session>& session,
                                      const std::string& body) { session->SendReply("claimant:" + body); });
        auto claimant = std::make_unique<NamedPipeServer>(ServerName);
        claimant->SetClaimsSocket(true);
        // Without the hand-over the claimant would wait a whole interval for the socket.
        claimant->SetListenRetryInterval(std::chrono::hours(1));
        ASSERT_TRUE(claimant->Start(claimantRecorder.Handler()));
        EXPECT_EQ(claimant->IsAcceptingClients(), yields);
        EXPECT_NE(holder.IsAcceptingClients(), yields);
        {
            Client client(path);
            EXPECT_EQ(client.Ask(RequestFrame("C", "a")), yields ? Reply("claimant:a") : Reply("echo:a"));
        }
        EXPECT_TRUE(holderRecorder.Calls().size() == (yields ? 0u : 1u)) << "the claim reached the handler";

        claimant.reset();
        ASSERT_TRUE(WaitFor([&] { return holder.IsAcceptingClients(); }));
        Client client(path);
        EXPECT_EQ(client.Ask(RequestFrame("C", "b")), Reply("echo:b"));
    }
}

TEST_F(ServerTest, LeavesAForeignFileAtTheSocketPathAlone)
{
    ControllerTest::LogCapture log({"internal"});
    std::filesystem::create_directories(runtime.Path() + "/Tarvel");
    {
        std::ofstream(path) << "not a socket";
    }
    ASSERT_TRUE(server.Start(recorder.Handler()));
    EXPECT_FALSE(server.IsAcceptingClients());
    EXPECT_TRUE(log.Has("warning", "is not a socket"));
    EXPECT_EQ(ControllerTest::ReadFile(path), "not a socket");
}

TEST_F(ServerTest, ATarvelFolderOfAnotherUserKeepsTheServerFromStartingAndTheLogSaysWhy)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving the folder to another user needs root";
    ControllerTest::LogCapture log({"internal"});
    const std::string folder = runtime.Path() + "/Tarvel";
    std::filesystem::create_directories(folder);
    ASSERT_EQ(::chown(folder.c_str(), 4321, 4321), 0);
    server.SetListenRetryInterval(std::chrono::milliseconds(10));
    ASSERT_TRUE(server.Start(recorder.Handler()));
    EXPECT_FALSE(server.IsAcceptingClients());
    EXPECT_TRUE(log.Has("error", "Message server not started: " + folder + " belongs to another user (uid 4321)"));
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // several retry intervals
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ServerTest, AnXdgRuntimeDirOthersCanWriteIsNotUsedAndTheLogSaysWhy)
{
    ControllerTest::LogCapture log({"internal"});
    ::chmod(runtime.Path().c_str(), 0777);
    const char* oldState = std::getenv("XDG_STATE_HOME");
    const std::optional<std::string> savedState = oldState ? std::optional<std::string>(oldState) : std::nullopt;
    ControllerTest::TempFolder state;
    ::setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
    ASSERT_TRUE(server.Start(recorder.Handler()));
    EXPECT_TRUE(server.IsAcceptingClients());
    EXPECT_TRUE(log.Has("warning", "XDG_RUNTIME_DIR is not used: " + runtime.Path() + " is writable by other users"));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::exists(state.Path() + "/Tarvel/Tarvel." + ServerName));
    server.Stop();
    savedState ? (void)::setenv("XDG_STATE_HOME", savedState->c_str(), 1) : (void)::unsetenv("XDG_STATE_HOME");
}

// A slow request holds up only its own connection: forty clients asking at the same time
// each hear back while the slow one is still held, and the slow one still gets its reply.
// A request answered later is held and the handler returns: the server thread serves the other
// connections meanwhile, and reads the slow one again only after its reply.
TEST_F(ServerTest, ASlowRequestHoldsUpNoOtherClient)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<std::thread> answering;
    std::mutex answeringMutex;
    recorder.SetAction([&](const std::shared_ptr<IMessageServer::Session>& session, const std::string& body) {
        if (body != "slow")
        {
            session->SendReply("echo:" + body);
            return;
        }
        std::lock_guard<std::mutex> guard(answeringMutex);
        answering.emplace_back([session, body, released, hold = session->HoldRequest()]() mutable {
            released.wait();
            session->SendReply("echo:" + body);
            hold.reset();
        });
    });
    ASSERT_TRUE(server.Start(recorder.Handler()));

    Client slow(path);
    ASSERT_TRUE(slow.Send(RequestFrame("C", "slow")));
    ASSERT_TRUE(WaitFor([&] { return recorder.Count() == 1u; }));

    constexpr int Quick = 40;
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < Quick; ++i)
        clients.push_back(std::make_unique<Client>(path));
    std::vector<std::string> replies(Quick);
    std::vector<std::thread> asking;
    for (int i = 0; i < Quick; ++i)
    {
        // The slow request is not released before every quick one is answered, so a reply
        // at all shows it was not queued behind it; the bound is only for a broken server.
        asking.emplace_back([&, i] { replies[i] = clients[i]->Ask(RequestFrame("C", std::to_string(i)), 30000); });
    }
    for (auto& thread : asking)
        thread.join();
    for (int i = 0; i < Quick; ++i)
        EXPECT_EQ(replies[i], Reply("echo:" + std::to_string(i))) << "client " << i;

    // The slow connection is not read again before its own reply, which it then gets.
    ASSERT_TRUE(slow.Send(RequestFrame("C", "next")));
    EXPECT_EQ(slow.Receive(200), "<timeout>");
    release.set_value();
    EXPECT_EQ(slow.Receive(), Reply("echo:slow"));
    EXPECT_EQ(slow.Receive(), Reply("echo:next"));
    std::lock_guard<std::mutex> guard(answeringMutex);
    for (auto& thread : answering)
        thread.join();
}

// The server's own thread answers each request, at once or by a call it runs later: a request
// starts no thread, and a stop still waits for the answer of one answered later.
TEST_F(ServerTest, ARequestIsAnsweredWithoutStartingAThread)
{
    // A sanitizer's runtime starts a thread of its own with the process's first one.
    std::thread([] {}).join();
    std::atomic<size_t> during{0};
    recorder.SetAction([&](const std::shared_ptr<IMessageServer::Session>& session, const std::string& body) {
        during = std::max(during.load(), TestSupport::ThreadsOfThisProcess());
        if (body == "now")
        {
            session->SendReply("echo:" + body);
            return;
        }
        server.RunAt(std::chrono::steady_clock::now() + std::chrono::milliseconds(20),
                     [&, session, body, hold = session->HoldRequest()]() mutable {
                         during = std::max(during.load(), TestSupport::ThreadsOfThisProcess());
                         session->SendReply("echo:" + body);
                         hold.reset();
                     });
    });
    ASSERT_TRUE(server.Start(recorder.Handler()));
    Client client(path);
    ASSERT_TRUE(client.Connected());
    const size_t before = TestSupport::ThreadsOfThisProcess();
    for (const char* body : {"now", "later", "now", "later"})
    {
        SCOPED_TRACE(body);
        EXPECT_EQ(client.Ask(RequestFrame("C", body)), Reply(std::string("echo:") + body));
    }
    EXPECT_EQ(during.load(), before);

    // Asked before the stop, answered by a call the stop still runs.
    ASSERT_TRUE(client.Send(RequestFrame("C", "later")));
    ASSERT_TRUE(WaitFor([&] { return recorder.Count() == 5u; }));
    EXPECT_TRUE(server.Stop());
    EXPECT_EQ(client.Receive(), Reply("echo:later"));
}
