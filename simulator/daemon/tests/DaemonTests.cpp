// The simulator daemon with several clients: one set of virtual interfaces, handles that
// belong to their client, plug notices for everyone, bad input, and how it ends.

#include "DaemonTestSupport.h"

#include "Protocol.h"
#include "RemoteDriver.h"
#include "Server.h"

#include "platform/RuntimeSocket.h"
#include "qcsim_control.h"
#include "tusbaudio_sim.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <numeric>

#include <sys/eventfd.h>
#include <sys/socket.h>

namespace
{

using namespace daemontest;
using qcsim::daemon::RemoteDriver;
using testing::HasSubstr;

constexpr const char* kSerial = "QL4X240117";
constexpr uint16_t kButton = 0x0700; // the QL4's button word
constexpr uint16_t kLevel = 0x1303;  // a mix level, one word

// Enumerates and opens the unit with the serial, as a host does; 0 when it is not there.
uint32_t OpenUnit(RemoteDriver& d, const std::string& serial)
{
    if (d.EnumerateDevices() != TSTATUS_SUCCESS)
        return 0;
    for (uint32_t i = 0; i < d.GetDeviceCount(); ++i)
    {
        uint32_t h = 0;
        TUsbAudioDeviceProperties p{};
        if (d.OpenDeviceByIndex(i, &h) != TSTATUS_SUCCESS)
            continue;
        std::string text;
        if (d.GetDeviceProperties(h, &p) == TSTATUS_SUCCESS)
            for (const char16_t* c = p.serialNumberString; c < std::end(p.serialNumberString) && *c; ++c)
                text.push_back(static_cast<char>(*c));
        if (text == serial)
            return h;
        d.CloseDevice(h);
    }
    return 0;
}

uint32_t DaemonRead(RemoteDriver& d, uint32_t h, uint16_t wValue, uint16_t& value)
{
    uint8_t b[2] = {};
    uint32_t n = 0;
    const uint32_t st = d.AudioControlRequest(true, h, 0, 0xA2, static_cast<uint8_t>(wValue >> 8),
                                              static_cast<uint8_t>(wValue), b, 2, &n, 1000);
    value = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return st;
}

uint16_t DaemonRead(RemoteDriver& d, uint32_t h, uint16_t wValue)
{
    uint16_t value = 0;
    EXPECT_EQ(DaemonRead(d, h, wValue, value), TSTATUS_SUCCESS);
    return value;
}

uint32_t DaemonWrite(RemoteDriver& d, uint32_t h, uint16_t wValue, uint16_t value)
{
    uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    uint32_t n = 0;
    return d.AudioControlRequest(false, h, 0, 0x22, static_cast<uint8_t>(wValue >> 8), static_cast<uint8_t>(wValue), b,
                                 2, &n, 1000);
}

class Notices
{
public:
    // delay: how long the callback takes before it records the notice.
    std::function<void(const qcsim::HotplugEvent&)> Callback(std::chrono::milliseconds delay = {})
    {
        return [this, delay](const qcsim::HotplugEvent& e) {
            std::this_thread::sleep_for(delay);
            std::lock_guard lock(m_mutex);
            m_events.push_back(e);
        };
    }
    std::vector<qcsim::HotplugEvent> Events()
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

private:
    std::mutex m_mutex;
    std::vector<qcsim::HotplugEvent> m_events;
};

// A daemon started from the test in a private runtime folder, and two clients of it.
class SharedDaemon : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(Qcsim().empty()) << "QCSIM_BINARY names the qcsim tool";
        ASSERT_TRUE(daemon.Ready()) << daemon.Output();
    }

    RuntimeFolder runtime;
    DaemonProcess daemon{runtime};
    Notices na, nb; // outlive the clients, whose threads call them
    RemoteDriver a{runtime.Socket()};
    RemoteDriver b{runtime.Socket()};
};

TEST_F(SharedDaemon, TwoClientsSeeOneUnitAndKeepTheirOwnHandles)
{
    const uint32_t ha = OpenUnit(a, kSerial);
    const uint32_t hb = OpenUnit(b, kSerial);
    ASSERT_NE(ha, 0u);
    ASSERT_NE(hb, 0u);

    EXPECT_EQ(DaemonWrite(a, ha, kLevel, 0xFA00), TSTATUS_SUCCESS);
    EXPECT_EQ(DaemonRead(b, hb, kLevel), 0xFA00);

    const uint16_t presses = DaemonRead(a, ha, kButton);
    std::string output;
    ASSERT_EQ(RunTool(runtime, {"press", kSerial}, &output), 0) << output;
    EXPECT_EQ(DaemonRead(a, ha, kButton), presses + 1);
    EXPECT_EQ(DaemonRead(b, hb, kButton), presses + 1);

    // A knob turned on the unit queues a notification on each client's handle.
    a.SetControl(kSerial, 10, 2, 1, -256);
    for (auto [client, handle] : {std::pair{&a, ha}, std::pair{&b, hb}})
    {
        uint32_t kind = 0, count = 0;
        uint8_t data[64];
        EXPECT_EQ(client->ReadDeviceNotification(handle, &kind, data, sizeof data, &count), TSTATUS_SUCCESS);
        EXPECT_EQ(kind, TUSBAUDIO_NOTIFY_VOLUME);
        EXPECT_EQ(count, 4u);
    }

    // One client's handle is unknown to the other, and stays good for its owner.
    uint16_t value = 0;
    EXPECT_EQ(DaemonRead(b, ha, kButton, value), TSTATUS_INVALID_HANDLE);
    EXPECT_EQ(b.CloseDevice(ha), TSTATUS_INVALID_HANDLE);
    EXPECT_EQ(DaemonRead(a, ha, kButton, value), TSTATUS_SUCCESS);
    const auto log = a.Log();
    ASSERT_FALSE(log.empty());
    EXPECT_STREQ(log.back().entry.call, "AudioControlRequestGet") << "the log is everybody's";
}

TEST_F(SharedDaemon, PlugNoticesReachEveryClientBeforeTheCallThatCausedThemReturns)
{
    // A slow callback: the call still returns only once it has had the notice.
    a.SetHotplugCallback(na.Callback(std::chrono::milliseconds(50)));
    b.SetHotplugCallback(nb.Callback());

    a.Unplug(kSerial);
    ASSERT_EQ(na.Events().size(), 1u) << "delivered before the call returned, as in-process";
    EXPECT_FALSE(na.Events()[0].arrived);
    EXPECT_THAT(na.Events()[0].path, HasSubstr(std::string("#") + kSerial + "#"));

    std::string output;
    ASSERT_EQ(RunTool(runtime, {"plug", kSerial}, &output), 0) << output;
    for (Notices* n : {&na, &nb})
    {
        ASSERT_TRUE(WaitFor([&] { return n->Events().size() == 2; }));
        EXPECT_FALSE(n->Events()[0].arrived);
        EXPECT_TRUE(n->Events()[1].arrived);
        EXPECT_EQ(n->Events()[1].productId, 0xAF70);
    }
    b.SetHotplugCallback(nullptr);
    a.Unplug(kSerial);
    EXPECT_EQ(na.Events().size(), 3u);
    EXPECT_EQ(nb.Events().size(), 2u);
}

TEST_F(SharedDaemon, FirmwareImagesTravelAsBytesInPieces)
{
    // Larger than a frame, and gone from the disk before anyone reads it back.
    std::vector<uint8_t> image(200000);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    const std::string file = runtime.Path() + "/image.bin";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    const std::u16string path(file.begin(), file.end());
    ASSERT_EQ(a.LoadFirmwareImageFromFile(path.c_str(), 0), TSTATUS_SUCCESS);
    std::filesystem::remove(file);

    uint32_t size = 0, copied = 0;
    ASSERT_EQ(b.GetFirmwareImageSize(&size, 1), TSTATUS_SUCCESS);
    ASSERT_EQ(size, image.size());
    std::vector<uint8_t> back(size);
    ASSERT_EQ(b.GetFirmwareImage(back.data(), size, &copied, 0), TSTATUS_SUCCESS);
    EXPECT_EQ(copied, size);
    EXPECT_TRUE(back == image);

    const std::u16string missing = u"/no/such/image.bin";
    EXPECT_EQ(a.LoadFirmwareImageFromFile(missing.c_str(), 0), TSTATUS_ENTITY_NOT_FOUND);
}

// A reader going through the log entry by entry gets every entry as the daemon holds it, big
// ones whole, however many there are; after another client's clear and a count, it gets the
// new entries at those indices, not the ones it read before.
TEST_F(SharedDaemon, TheLogReadEntryByEntryIsTheDaemonsAndFollowsAnotherClientsClear)
{
    const uint32_t hb = OpenUnit(b, kSerial);
    ASSERT_NE(hb, 0u);
    a.ClearLog();
    std::vector<uint8_t> block(60000);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i * 13 + (i >> 9));
    const auto writes = [&](uint16_t from, uint16_t count) {
        for (uint16_t v = from; v < from + count; ++v)
        {
            EXPECT_EQ(DaemonWrite(b, hb, kLevel, v), TSTATUS_SUCCESS);
            if (v % 200 == 0) // two big entries in a row, larger together than a reply
                for (int twice = 0; twice < 2; ++twice)
                    b.SetDspProperty(hb, block.data(), static_cast<uint32_t>(block.size()));
        }
    };
    // The written values of the log's level writes, in order; the big entries' data checked.
    size_t big = 0;
    const auto read = [&](RemoteDriver& client) {
        std::vector<uint16_t> values;
        big = 0;
        const size_t count = client.LogCount();
        for (size_t i = 0; i < count; ++i)
        {
            qcsim::LogRecord record;
            EXPECT_TRUE(client.LogEntry(i, record)) << i;
            if (std::string(record.entry.call) == "SetDspProperty")
            {
                EXPECT_TRUE(record.data == block) << i << ": " << record.data.size() << " bytes";
                ++big;
            }
            else if (record.entry.request == 0x22 && record.data.size() == 2)
                values.push_back(static_cast<uint16_t>(record.data[0] | record.data[1] << 8));
        }
        qcsim::LogRecord past;
        EXPECT_FALSE(client.LogEntry(count + 5, past));
        return values;
    };
    std::vector<uint16_t> expected(700);
    std::iota(expected.begin(), expected.end(), uint16_t{1});
    writes(1, 700);
    EXPECT_EQ(read(a), expected);
    EXPECT_EQ(big, 6u);

    qcsim::LogRecord first; // what a reader looked at last: the first entries
    ASSERT_TRUE(a.LogEntry(0, first));
    b.ClearLog();
    writes(5000, 20);
    expected.resize(20);
    std::iota(expected.begin(), expected.end(), uint16_t{5000});
    EXPECT_EQ(read(a), expected);
}

TEST_F(SharedDaemon, AClientThatDiesFreesItsHandlesAndTheOthersGoOn)
{
    const uint32_t mine = OpenUnit(a, kSerial);
    ASSERT_NE(mine, 0u);
    const std::string out = runtime.Path() + "/holder.out";
    const pid_t holder =
        Spawn({"/proc/self/exe", "--hold-handle"}, {"XDG_RUNTIME_DIR=" + runtime.Path(), "QC_SIM_DAEMON=1"}, out);
    ASSERT_GT(holder, 0);
    ASSERT_TRUE(WaitFor([&] { return ReadFile(out).find("holding") != std::string::npos; })) << ReadFile(out);
    const uint32_t held = static_cast<uint32_t>(std::stoul(ReadFile(out).substr(8), nullptr, 16));

    ::kill(holder, SIGKILL);
    Wait(holder);
    auto closedByTheDaemon = [&] {
        for (const auto& r : a.Log())
            if (std::string(r.entry.call) == "CloseDevice" && r.entry.handle == held)
                return r.entry.status == TSTATUS_SUCCESS;
        return false;
    };
    EXPECT_TRUE(WaitFor(closedByTheDaemon));
    uint16_t value = 0;
    EXPECT_EQ(DaemonRead(a, mine, kButton, value), TSTATUS_SUCCESS);
    EXPECT_NE(OpenUnit(b, kSerial), 0u);
}

// The daemon's open files, as its /proc folder lists them.
size_t DaemonOpenFiles(pid_t pid)
{
    std::error_code error;
    size_t count = 0;
    for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error), end;
         !error && it != end; it.increment(error))
        ++count;
    return count;
}

// Clients that come and go while units leave and arrive: the daemon ends with the files it
// began with, and every handle opened is closed again.
TEST_F(SharedDaemon, ClientsAndPlugCyclesLeaveNoFileOrHandleOpen)
{
    ASSERT_NE(OpenUnit(a, kSerial), 0u); // a stays for the whole test
    a.ClearLog();
    const size_t before = DaemonOpenFiles(daemon.Pid());
    ASSERT_GT(before, 0u);
    constexpr int kCycles = 30;
    for (int i = 0; i < kCycles; ++i)
    {
        Notices notices;
        RemoteDriver client{runtime.Socket()};
        client.SetHotplugCallback(notices.Callback());
        const uint32_t h = OpenUnit(client, kSerial);
        ASSERT_NE(h, 0u) << "cycle " << i;
        client.Unplug(kSerial);
        client.Plug(kSerial);
        const uint32_t again = OpenUnit(client, kSerial);
        ASSERT_NE(again, 0u) << "cycle " << i;
        if (i % 2 == 0)
            client.CloseDevice(again); // the other half is left for the daemon to close
        client.CloseDevice(h);
    }
    EXPECT_TRUE(WaitFor([&] { return DaemonOpenFiles(daemon.Pid()) <= before; }, std::chrono::seconds(20)))
        << DaemonOpenFiles(daemon.Pid()) << " files open, " << before << " before";

    const auto balanced = [&] {
        long open = 0;
        for (const auto& r : a.Log())
        {
            if (r.entry.status != TSTATUS_SUCCESS)
                continue;
            open += std::string(r.entry.call) == "OpenDeviceByIndex" ? 1 : 0;
            open -= std::string(r.entry.call) == "CloseDevice" ? 1 : 0;
        }
        return open == 0;
    };
    EXPECT_TRUE(WaitFor(balanced, std::chrono::seconds(20))) << "a handle opened was never closed";
}

TEST_F(SharedDaemon, ASecondDaemonOnTheFolderStopsWithAClearMessage)
{
    const std::string folder = runtime.Path() + "/Tarvel";
    for (const std::string& socket : {std::string("1"), folder + "/another"})
    {
        DaemonProcess second{runtime, {"QC_SIM_DAEMON=" + socket}};
        int status = 0;
        EXPECT_FALSE(second.Ready(&status)) << second.Output();
        EXPECT_EQ(status, 1);
        EXPECT_THAT(second.Output(), HasSubstr("another simulator daemon already serves " + folder + " (pid " +
                                               std::to_string(daemon.Pid()) + "); not starting"));
    }
    EXPECT_TRUE(std::filesystem::exists(runtime.Socket()));
    EXPECT_NE(OpenUnit(a, kSerial), 0u);
}

TEST_F(SharedDaemon, SigtermEndsItCleanlyAndItsClientsThenSeeNoDevice)
{
    ASSERT_NE(OpenUnit(a, kSerial), 0u);
    EXPECT_EQ(daemon.Stop(), 0);
    EXPECT_FALSE(std::filesystem::exists(runtime.Socket()));

    EXPECT_EQ(a.EnumerateDevices(), TSTATUS_NO_DEVICE);
    EXPECT_EQ(a.GetDeviceCount(), 0u);
    try
    {
        a.PressButton(kSerial);
        ADD_FAILURE() << "a control call without a daemon succeeded";
    }
    catch (const qcsim::ControlError& e)
    {
        EXPECT_EQ(e.Code(), QCSIM_E_STATE);
        EXPECT_THAT(e.what(), HasSubstr("no simulator daemon at " + runtime.Socket()));
    }

    // A daemon started again serves the same client.
    DaemonProcess again{runtime};
    ASSERT_TRUE(again.Ready()) << again.Output();
    EXPECT_NE(OpenUnit(a, kSerial), 0u);
}

// A daemon that stops answering (SIGSTOP) fails the calls that wait for it once the answer's
// bound has passed, as a lost device does, rather than holding its caller for good; it serves
// again once it goes on.
TEST_F(SharedDaemon, ADaemonThatStopsAnsweringFailsTheCallsWaitingForIt)
{
    ASSERT_EQ(::kill(daemon.Pid(), SIGSTOP), 0);
    ::setenv("QC_SIM_ANSWER_LIMIT_MS", "300", 1);
    {
        RemoteDriver stalled{runtime.Socket()};
        EXPECT_EQ(stalled.EnumerateDevices(), TSTATUS_NO_DEVICE);
        EXPECT_EQ(stalled.GetDeviceCount(), 0u);
    }
    ::unsetenv("QC_SIM_ANSWER_LIMIT_MS");
    ::kill(daemon.Pid(), SIGCONT);
    EXPECT_NE(OpenUnit(a, kSerial), 0u);
}

// A daemon that goes takes its units with it, and one started again brings them back: its
// clients hear it as an unplug and a plug, so they open their units again instead of keeping
// handles the new daemon never gave out, even when they make no call in between.
TEST_F(SharedDaemon, ARestartedDaemonsUnitsLeaveAndArriveAgain)
{
    a.SetHotplugCallback(na.Callback());
    const uint32_t old = OpenUnit(a, kSerial);
    ASSERT_NE(old, 0u);
    ASSERT_TRUE(WaitFor([&] { return a.Devices().size() == 1u; }));
    const auto before = na.Events().size();

    EXPECT_EQ(daemon.Stop(), 0);
    ASSERT_TRUE(WaitFor([&] { return na.Events().size() == before + 1; }));
    EXPECT_FALSE(na.Events().back().arrived);
    EXPECT_THAT(na.Events().back().path, HasSubstr(std::string("#") + kSerial + "#"));

    DaemonProcess again{runtime};
    ASSERT_TRUE(again.Ready()) << again.Output();
    ASSERT_TRUE(WaitFor([&] { return na.Events().size() == before + 2; }));
    const qcsim::HotplugEvent back = na.Events().back();
    EXPECT_TRUE(back.arrived);
    EXPECT_THAT(back.path, HasSubstr(std::string("#") + kSerial + "#"));
    EXPECT_EQ(back.productId, 0xAF70);

    // Plug notices of the new daemon arrive as before.
    a.Unplug(kSerial);
    ASSERT_EQ(na.Events().size(), before + 3);
    EXPECT_FALSE(na.Events().back().arrived);
}

TEST_F(SharedDaemon, TheToolActsOnTheDaemonsUnitsAndInProcessWithoutOne)
{
    const std::string scenario = R"({"devices": [{"model": "QL4", "serial": "Q4"}, {"model": "QL2", "serial": "Q2"}]})";
    std::string out;
    ASSERT_EQ(RunTool(runtime, {"reset", scenario}, &out), 0) << out;
    ASSERT_EQ(RunTool(runtime, {"press", "Q4"}, &out), 0) << out;
    ASSERT_EQ(RunTool(runtime, {"unplug", "Q2"}, &out), 0) << out;
    EXPECT_THAT(out, HasSubstr("Q2               QL2  vid=0x1d5a pid=0xaf90 rev=0x0120 unplugged"));
    ASSERT_EQ(RunTool(runtime, {"state", "Q4"}, &out), 0) << out;
    EXPECT_THAT(out, HasSubstr("\n  7 0x0001      1\n")) << "the press, kept by the daemon";
    ASSERT_EQ(RunTool(runtime, {"meters", "Q4"}, &out), 0) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 16);
    EXPECT_EQ(a.Devices().size(), 2u) << "the reset reached every client";
    ASSERT_EQ(RunTool(runtime, {"in", "Q4", "0xA2", "0x0700", "0", "2"}, &out), 0) << out;
    ASSERT_EQ(RunTool(runtime, {"log"}, &out), 0) << out;
    EXPECT_THAT(out, HasSubstr("ClassVendorRequestIn"));
    EXPECT_NE(RunTool(runtime, {"--scenario", "/dev/null", "list"}, &out), 0) << "the daemon has its own";

    // Without a daemon the tool runs its own driver from the scenario; with QC_SIM_DAEMON
    // naming one that is not there it refuses.
    RuntimeFolder empty;
    ASSERT_EQ(RunTool(empty, {"state", kSerial}, &out, "QC_SIM_DAEMON"), 0) << out;
    EXPECT_THAT(out, HasSubstr("\n  7 0x0000      0\n"));
    EXPECT_EQ(RunTool(empty, {"list"}, &out), 1);
    EXPECT_THAT(out, HasSubstr("qcsim: no simulator daemon at " + empty.Socket()));
}

// Raw frames, as a faulty or hostile client sends them.
std::vector<uint8_t> Frame(uint16_t call, const std::vector<uint8_t>& payload, uint32_t magic = qcsim::daemon::kMagic,
                           uint16_t version = qcsim::daemon::kVersion)
{
    std::vector<uint8_t> f;
    auto put = [&](uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            f.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(magic, 4);
    put(version, 2);
    put(call, 2);
    put(1, 4);
    put(0, 4);
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

TEST_F(SharedDaemon, MalformedFramesAreAnsweredAndDroppedWhileTheOthersGoOn)
{
    using qcsim::daemon::Call;
    const auto hello = Frame(static_cast<uint16_t>(Call::Hello), {1, 2, 3, 4, 5, 6, 7, 8});
    const auto call = [](Call c) { return static_cast<uint16_t>(c); };
    struct Case
    {
        const char* name;
        std::vector<std::vector<uint8_t>> frames;
        const char* reason;
    } cases[] = {
        {"short", {{1, 2, 3}}, "shorter than its header"},
        {"magic", {Frame(call(Call::Hello), {1, 2, 3, 4, 5, 6, 7, 8}, 0x12345678)}, "not a simulator frame"},
        {"version",
         {Frame(call(Call::Hello), {1, 2, 3, 4, 5, 6, 7, 8}, qcsim::daemon::kMagic, 9)},
         "protocol version 9"},
        {"no hello", {Frame(call(Call::GetDeviceCount), {})}, "the first frame must be Hello"},
        {"hello twice", {hello, hello}, "Hello sent twice"},
        {"unknown call", {hello, Frame(0x7000, {})}, "unknown call"},
        {"cut short", {hello, Frame(call(Call::CloseDevice), {1, 2})}, "ends inside a field"},
        {"left over", {hello, Frame(call(Call::CloseDevice), {1, 2, 3, 4, 5})}, "bytes after the last field"},
        {"text past the end", {hello, Frame(call(Call::Plug), {0xFF, 0xFF, 0, 0, 'Q'})}, "longer than the frame"},
        {"record size",
         {hello, Frame(call(Call::GetDeviceProperties), {1, 0, 0, 0, 3, 0, 0, 0, 1, 2, 3})},
         "record of 3 bytes"},
        {"too large", {hello, Frame(call(Call::Plug), std::vector<uint8_t>(70000, 'x'))}, "larger than 65536"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string error;
        const int fd = Tarvel::Platform::ConnectSocket(runtime.Socket(), error);
        ASSERT_GE(fd, 0) << error;
        std::vector<uint8_t> answer(qcsim::daemon::kMaxFrame);
        ssize_t n = 0;
        for (const auto& f : c.frames)
        {
            ASSERT_EQ(::send(fd, f.data(), f.size(), MSG_NOSIGNAL), static_cast<ssize_t>(f.size()));
            n = ::recv(fd, answer.data(), answer.size(), 0);
        }
        ASSERT_GT(n, static_cast<ssize_t>(qcsim::daemon::kHeaderSize));
        const auto header = qcsim::daemon::ReadHeader(answer.data(), static_cast<size_t>(n));
        EXPECT_EQ(header.call, qcsim::daemon::kMalformed);
        qcsim::daemon::Reader r(answer.data() + qcsim::daemon::kHeaderSize,
                                static_cast<size_t>(n) - qcsim::daemon::kHeaderSize);
        EXPECT_THAT(r.Text(), HasSubstr(c.reason));
        EXPECT_EQ(::recv(fd, answer.data(), answer.size(), 0), 0) << "the connection is dropped";
        ::close(fd);
        EXPECT_EQ(a.GetDeviceCount(), 1u) << "the others are still served";
    }
}

TEST(DaemonPeers, OnlyTheDaemonsOwnUserIsServed)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair), 0);
    EXPECT_TRUE(qcsim::daemon::Server::PeerAllowed(pair[0], ::geteuid()));
    EXPECT_FALSE(qcsim::daemon::Server::PeerAllowed(pair[0], ::geteuid() + 1));
    EXPECT_FALSE(qcsim::daemon::Server::PeerAllowed(-1, ::geteuid()));
    ::close(pair[0]);
    ::close(pair[1]);

    // A daemon that belongs to another user hangs up on us before answering anything.
    RuntimeFolder runtime;
    qcsim::VirtualDriver driver;
    qcsim::daemon::Server server(driver, qcsim::DefaultScenario(), ::geteuid() + 1);
    std::string error;
    ASSERT_TRUE(server.Listen(runtime.Socket(), error)) << error;
    const int stop = ::eventfd(0, EFD_CLOEXEC);
    std::thread serving([&] { server.Run(stop); });
    RemoteDriver stranger(runtime.Socket());
    EXPECT_FALSE(stranger.Reachable(&error));
    EXPECT_EQ(stranger.GetDeviceCount(), 0u);
    EXPECT_EQ(server.SessionCount(), 0u);
    const uint64_t one = 1;
    ASSERT_EQ(::write(stop, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    serving.join();
    ::close(stop);
}

TEST(ForwardingDriver, AMissingDaemonMeansNoDeviceNeverTheInProcessDriver)
{
    RuntimeFolder runtime;
    const std::string socket = runtime.Path() + "/none";
    ::setenv("QC_SIM_DAEMON", socket.c_str(), 1);
    EXPECT_EQ(TUSBAUDIO_CheckApiVersion(5, 8), TSTATUS_SUCCESS) << "the library still loads";
    EXPECT_EQ(TUSBAUDIO_EnumerateDevices(), TSTATUS_NO_DEVICE);
    EXPECT_EQ(TUSBAUDIO_GetDeviceCount(), 0u);
    EXPECT_EQ(qcsim_press_button(kSerial), QCSIM_E_STATE);
    EXPECT_THAT(qcsim_last_error(), HasSubstr("no simulator daemon at " + socket));

    ::setenv("QC_SIM_DAEMON", "relative/socket", 1);
    EXPECT_EQ(qcsim_press_button(kSerial), QCSIM_E_STATE);
    EXPECT_THAT(qcsim_last_error(), HasSubstr("QC_SIM_DAEMON must be 1 or an absolute socket path"));

    ::unsetenv("QC_SIM_DAEMON");
    EXPECT_EQ(TUSBAUDIO_EnumerateDevices(), TSTATUS_SUCCESS);
    EXPECT_EQ(TUSBAUDIO_GetDeviceCount(), 1u) << "without the variable the driver runs in-process";
}

} // namespace
