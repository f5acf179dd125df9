// Quillet Console as a user starts it: the real program over the simulator daemon (one QL4
// and one QL1), with temporary XDG folders, watched and driven through the X server.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <png.h>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "ConsoleProgramSupport.h"
#include "qcsim_control.h"

namespace
{

using namespace ConsoleProgram;

// The pixels (0xRRGGBBAA) of a PNG file; empty when it cannot be read.
std::vector<uint32_t> ReadPng(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint32_t> pixels(static_cast<size_t>(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    return pixels;
}

// Asks the console's message server, as the agent does, to switch to a unit; the reply.
std::string AskToSwitch(const std::string& socketPath, const std::string& device)
{
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    std::string reply;
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
    {
        std::string device_json;
        for (const char c : device)
        {
            if (c == '"')
                device_json += '\\';
            device_json += c;
        }
        const std::string frame = "source:ZorpAgentClient\nreply:1\nmessage:"
                                  R"({"type": "switch_device", "timestamp": 1, "payload": {"device": ")" +
                                  device_json + R"("}})";
        if (::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size()))
        {
            pollfd wait{fd, POLLIN, 0};
            char buffer[4096];
            if (::poll(&wait, 1, 30000) == 1)
            {
                const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
                if (got > 0)
                    reply.assign(buffer, static_cast<size_t>(got));
            }
        }
    }
    if (fd >= 0)
        ::close(fd);
    return reply;
}
namespace fs = std::filesystem;

constexpr const char* kTitle = "Quillet Console";
constexpr const char* kScenario = R"({"devices": [
    {"model": "QL4", "serial": "QL4X240117"},
    {"model": "QL1", "serial": "QL1X240001"}]})";
// Start-up includes the first build of the interface; a loaded CI machine is slow.
constexpr auto kStartLimit = 90s;

// Where the QL4 interface puts things, in window pixels at the first size (half the size
// the descriptions give): the main mix's first strip, 4 pixels inside its mute and solo
// buttons and the middle of its fader.
constexpr int kMuteX = 278;
constexpr int kMuteY = 314;
constexpr int kSoloY = 342;
constexpr int kFaderX = 292;
constexpr long kButtonColour = 0x2A2E35;
constexpr long kMuteOnColour = 0xE04848;
constexpr long kStripColour = 0x23272D;    // where the QL1's strip has no solo button
constexpr long kBackgroundColour = 0x15171A; // the "No Device" panel
constexpr uint32_t kMainMixMuteWord = 76;     // bit n: main mix channel n muted

bool SameColour(long a, long b)
{
    if (a < 0 || b < 0)
        return false;
    for (int shift : {0, 8, 16})
        if (std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)) > 3)
            return false;
    return true;
}

// One simulator daemon for the suite (this process's driver library stays connected to it);
// each test has its own folders and a fresh scenario.
class ConsoleProgramTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        std::string pattern = (fs::temp_directory_path() / "qc-console-run-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        runtime = pattern;
        fs::permissions(runtime, fs::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("QC_SIM_DAEMON", "1", 1);
        daemon = new Child({QC_QCSIM, "daemon"}, (runtime / "daemon.log").string());
        ASSERT_TRUE(daemon->Started());
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(runtime / "Tarvel/qcsim"); }, 10s));
    }

    static void TearDownTestSuite()
    {
        delete daemon;
        daemon = nullptr;
        std::error_code ignored;
        fs::remove_all(runtime, ignored);
    }

    void SetUp() override
    {
        ASSERT_TRUE(x.Open()) << "no X server (run under xvfb-run)";
        ASSERT_NE(daemon, nullptr);
        std::string pattern = (fs::temp_directory_path() / "qc-console-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        MakeResourceFolder();
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
        setenv("HOME", root.c_str(), 1);
        setenv("QC_TUSBAUDIO_LIBRARY", QC_TUSBAUDIO_SIM, 1);
        ASSERT_EQ(qcsim_reset(kScenario), QCSIM_OK) << qcsim_last_error();
    }

    void TearDown() override
    {
        consoles.clear();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // The build's resource folder as the console's ProgramData copy, with a logging
    // configuration that writes the start-up lines to standard output.
    void MakeResourceFolder()
    {
        const fs::path resources = root / "data/Tarvel/quillet-console/resources";
        fs::create_directories(resources);
        // The descriptions and maps of the programs' folder, then the fonts of the build's.
        for (const char* folder : {QC_PROGRAM_RESOURCE_DIR, QC_RESOURCE_DIR})
            for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            {
                const fs::path link = resources / entry.path().filename();
                if (entry.path().filename() != "log.conf" && !fs::exists(link))
                    fs::create_symlink(entry.path(), link);
            }
        std::ofstream(resources / "log.conf") << "LogInRelease 1\nLogOutputColors 0\ninit notice\ngui info\nexit info\n";
        fs::create_directory_symlink(resources.parent_path(), root / "data/Tarvel/Quillet Console");
    }

    Child& StartConsole(std::vector<std::string> arguments = {})
    {
        arguments.insert(arguments.begin(), QC_CONSOLE_PROGRAM);
        const std::string output = (root / ("console" + std::to_string(consoles.size()) + ".log")).string();
        consoles.push_back(std::make_unique<Child>(arguments, output));
        return *consoles.back();
    }

    std::string ConsoleOutput(size_t index = 0) const
    {
        return ReadText((root / ("console" + std::to_string(index) + ".log")).string());
    }

    Window WaitForWindow()
    {
        Window window = 0;
        WaitUntil(
            [&] {
                const std::vector<Window> found = x.FindWindows(kTitle);
                window = found.empty() ? 0 : found.front();
                return window != 0;
            },
            kStartLimit);
        return window;
    }

    // The interface is on screen once this pixel shows its colour.
    bool WaitForColour(Window window, int x0, int y0, long colour, std::chrono::milliseconds limit)
    {
        return WaitUntil([&] { return SameColour(x.PixelAt(window, x0, y0), colour); }, limit);
    }

    static inline fs::path runtime;
    static inline Child* daemon = nullptr;
    XServer x;
    fs::path root;
    std::vector<std::unique_ptr<Child>> consoles;
};

// Requests of the log from entry first on that match.
std::vector<qcsim_log_entry> Requests(uint32_t first, const std::function<bool(const qcsim_log_entry&)>& match)
{
    std::vector<qcsim_log_entry> found;
    const uint32_t count = qcsim_log_count();
    for (uint32_t i = first; i < count; ++i)
    {
        qcsim_log_entry entry{};
        if (qcsim_log_get(i, &entry, nullptr, 0) == QCSIM_OK && match(entry))
            found.push_back(entry);
    }
    return found;
}

bool IsFieldWrite(const qcsim_log_entry& entry)
{
    return entry.request == 0x22 && entry.direction == QCSIM_DIR_OUT;
}

TEST_F(ConsoleProgramTest, WindowShowsOnceAndASecondStartLeaves)
{
    Child& console = StartConsole();
    ASSERT_TRUE(console.Started());
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    // Once shown, its size hints say it cannot be resized.
    EXPECT_TRUE(WaitUntil([&] { return x.HasFixedSize(window); }, 10s)) << "the window can be resized";
    ASSERT_TRUE(WaitUntil([&] { return ConsoleOutput().find("App Initialise done.") != std::string::npos; }, 10s))
        << ConsoleOutput();
    const std::string output = ConsoleOutput();
    EXPECT_LT(output.find("ZORP Window Initialization."), output.find("App Initialise done."));

    // A second start of the same user ends at once, without a window, and leaves the first be.
    Child& second = StartConsole({"--settings"});
    const int status = second.WaitFor(30s);
    ASSERT_NE(status, -1) << "the second console keeps running";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(x.FindWindows(kTitle).size(), 1u);
    EXPECT_EQ(console.WaitFor(0ms), -1) << "the first console ended";
}

TEST_F(ConsoleProgramTest, WindowShowsWhenTheControllerCannotStart)
{
    // An unreadable base parameter map makes the controller's initialisation throw.
    const fs::path map = root / "data/Tarvel/quillet-console/resources/param_base.xml";
    fs::remove(map);
    std::ofstream(map) << "<rootnode><internal>";
    Child& console = StartConsole();
    ASSERT_TRUE(console.Started());
    ASSERT_NE(WaitForWindow(), 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitUntil([&] { return ConsoleOutput().find("App Initialise done.") != std::string::npos; }, 10s))
        << ConsoleOutput();
    EXPECT_NE(ConsoleOutput().find("Controller initialisation failed"), std::string::npos) << ConsoleOutput();
}

TEST_F(ConsoleProgramTest, ScreenshotIsAPictureOfTheInterface)
{
    const std::string picture = (root / "console.png").string();
    Child& console = StartConsole({"--screenshot", picture});
    const int status = console.WaitFor(kStartLimit);
    ASSERT_NE(status, -1) << "no screenshot in time\n" << ConsoleOutput();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ConsoleOutput();
    const std::vector<uint32_t> pixels = ReadPng(picture);
    ASSERT_FALSE(pixels.empty()) << "not a PNG";
    EXPECT_GT(std::set<uint32_t>(pixels.begin(), pixels.end()).size(), 10u) << "blank";
}

TEST_F(ConsoleProgramTest, UnitAndScreenFollowEachOther)
{
    Child& console = StartConsole();
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, kStartLimit)) << ConsoleOutput();

    // A mute set on the unit shows within the poll and a repaint, and is not written back.
    uint32_t mark = qcsim_log_count();
    ASSERT_EQ(qcsim_set_state_word("QL4X240117", kMainMixMuteWord, 1), QCSIM_OK) << qcsim_last_error();
    const auto set = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kMuteOnColour, 10s));
    EXPECT_LE(std::chrono::steady_clock::now() - set, 600ms);
    std::this_thread::sleep_for(600ms);
    EXPECT_TRUE(Requests(mark, IsFieldWrite).empty()) << "a change of the unit was written back";

    // A click turns it off with exactly one write, to that field.
    mark = qcsim_log_count();
    x.Click(window, kMuteX + 28, kMuteY);
    ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, 10s));
    ASSERT_TRUE(WaitUntil([&] { return !Requests(mark, IsFieldWrite).empty(); }, 5s));
    std::this_thread::sleep_for(600ms);
    const std::vector<qcsim_log_entry> writes = Requests(mark, IsFieldWrite);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].w_value & 0xFF, 0) << "sub-index of channel 1";
    EXPECT_STREQ(writes[0].serial, "QL4X240117");
    uint16_t word = 0xFFFF;
    ASSERT_EQ(qcsim_get_state_word("QL4X240117", kMainMixMuteWord, &word), QCSIM_OK);
    EXPECT_EQ(word & 1, 0);

    // Dragging the fader writes the channel's level words.
    mark = qcsim_log_count();
    x.Drag(window, kFaderX, 250, kFaderX, 190);
    EXPECT_TRUE(WaitUntil([&] { return !Requests(mark, IsFieldWrite).empty(); }, 5s)) << "the fader wrote nothing";
    EXPECT_EQ(console.WaitFor(0ms), -1) << "the console ended";
}

TEST_F(ConsoleProgramTest, SwitchFromTheAgentAndUnplug)
{
    StartConsole();
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitForColour(window, kMuteX, kSoloY, kButtonColour, kStartLimit)) << "no QL4 interface";

    // The server gives the switch half a second to answer; building the interface may take
    // longer, so the answer is not what this checks.
    const std::string reply = AskToSwitch(
        (runtime / "Tarvel/Tarvel.ZorpServer").string(),
        R"({ vid: 0x1d5a, pid: 0xaf80, uid: USB\\VID_1D5A&PID_AF80\\QL1X240001, locationId:  })");
    EXPECT_FALSE(reply.empty()) << "no answer from the message server";
    // The QL1's strips have no solo button.
    EXPECT_TRUE(WaitForColour(window, kMuteX, kSoloY, kStripColour, 20s)) << "no QL1 interface";
    const uint32_t mark = qcsim_log_count();
    EXPECT_TRUE(WaitUntil(
        [&] {
            return !Requests(mark, [](const qcsim_log_entry& e) {
                        return std::string(e.serial) == "QL1X240001" && e.direction == QCSIM_DIR_IN;
                    }).empty();
        },
        5s))
        << "the QL1 is not polled";

    // Unplugged, the unit's interface gives way to the "No Device" panel.
    ASSERT_EQ(qcsim_unplug("QL1X240001"), QCSIM_OK) << qcsim_last_error();
    EXPECT_TRUE(WaitForColour(window, kMuteX, kMuteY, kBackgroundColour, 20s));
}

// The little-endian 16-bit words of a request's data.
std::vector<int16_t> Words(uint32_t index)
{
    qcsim_log_entry entry{};
    uint8_t data[64] = {};
    std::vector<int16_t> words;
    if (qcsim_log_get(index, &entry, data, sizeof data) != QCSIM_OK)
        return words;
    for (uint32_t i = 0; i + 1 < std::min<uint32_t>(entry.data_size, sizeof data); i += 2)
        words.push_back(static_cast<int16_t>(data[i] | (data[i + 1] << 8)));
    return words;
}

// Indices of the log entries from first on that match.
std::vector<uint32_t> RequestIndices(uint32_t first, const std::function<bool(const qcsim_log_entry&)>& match)
{
    std::vector<uint32_t> found;
    const uint32_t count = qcsim_log_count();
    for (uint32_t i = first; i < count; ++i)
    {
        qcsim_log_entry entry{};
        if (qcsim_log_get(i, &entry, nullptr, 0) == QCSIM_OK && match(entry))
            found.push_back(i);
    }
    return found;
}

// Red above this: the light text colour of the knob's pointer, not its dark disc.
bool IsLight(long colour)
{
    return colour >= 0 && ((colour >> 16) & 0xFF) > 0x80;
}

constexpr long kAccentColour = 0x3FA7D6;
constexpr long kTrackColour = 0x0E1013;
constexpr uint32_t kMainMixBusLevelWord = 69; // dB x 256

// A fader dragged up from the bottom writes only levels between where it started and where
// the pointer is: never the 0 dB words first.
TEST_F(ConsoleProgramTest, AFaderDragWritesOnlyTheLevelsItPasses)
{
    StartConsole();
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, kStartLimit)) << ConsoleOutput();

    // IN 1 of the main mix to the bottom (the drag goes on past the fader's end).
    constexpr int kFaderBottomY = 296;
    x.Drag(window, kFaderX, 240, kFaderX, 640, 20);
    std::this_thread::sleep_for(600ms);

    // Then 10 pixels up.
    const uint32_t mark = qcsim_log_count();
    x.Drag(window, kFaderX, kFaderBottomY, kFaderX, kFaderBottomY - 10, 10);
    ASSERT_TRUE(WaitUntil([&] { return !Requests(mark, IsFieldWrite).empty(); }, 5s)) << "the fader wrote nothing";
    std::this_thread::sleep_for(600ms);
    const std::vector<uint32_t> writes = RequestIndices(mark, IsFieldWrite);
    ASSERT_FALSE(writes.empty());
    const std::vector<int16_t> last = Words(writes.back());
    ASSERT_FALSE(last.empty());
    for (const uint32_t index : writes)
    {
        const std::vector<int16_t> words = Words(index);

        ASSERT_EQ(words.size(), last.size());
        for (size_t i = 0; i < words.size(); ++i)
        {
            EXPECT_NE(static_cast<uint16_t>(words[i]), 0xFCFE) << "a 0 dB word at request " << index;
            // Half a dB of leeway for the pointer's last pixel.
            EXPECT_LE(words[i], last[i] + 128) << "request " << index << " is louder than where the drag ended";
        }
    }
}

// Values written are drawn: the main bus fader fills up to the unit's level, and a pan knob
// points where it is turned.
TEST_F(ConsoleProgramTest, FadersAndKnobsDrawTheirValues)
{
    StartConsole();
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, kStartLimit)) << ConsoleOutput();

    // The MAIN fader, near the bottom of its bar and beside its cap.
    constexpr int kBusX = 921;
    constexpr int kBusLowY = 300; // above the cap when the level is at the bottom
    ASSERT_EQ(qcsim_set_state_word("QL4X240117", kMainMixBusLevelWord, 0), QCSIM_OK) << qcsim_last_error();
    EXPECT_TRUE(WaitForColour(window, kBusX, kBusLowY, kAccentColour, 10s))
        << std::hex << x.PixelAt(window, kBusX, kBusLowY);
    ASSERT_EQ(qcsim_set_state_word("QL4X240117", kMainMixBusLevelWord, 0xC400), QCSIM_OK) << qcsim_last_error();
    EXPECT_TRUE(WaitForColour(window, kBusX, kBusLowY, kTrackColour, 10s))
        << std::hex << x.PixelAt(window, kBusX, kBusLowY);

    // IN 1's pan knob, centred: its pointer is up. Turned right, it points down to the right.
    constexpr int kKnobX = 306;
    constexpr int kKnobY = 136;
    const auto pointerAt = [&](double turn) {
        const double angle = (turn * 2.0 - 1.0) * 0.85 * 3.14159265358979;
        return std::pair<int, int>(kKnobX + static_cast<int>(std::lround(7.0 * std::sin(angle))),
                                   kKnobY - static_cast<int>(std::lround(7.0 * std::cos(angle))));
    };
    const auto [upX, upY] = pointerAt(0.5);
    const auto [rightX, rightY] = pointerAt(1.0);
    EXPECT_TRUE(WaitUntil([&] { return IsLight(x.PixelAt(window, upX, upY)); }, 5s))
        << std::hex << x.PixelAt(window, upX, upY);
    EXPECT_FALSE(IsLight(x.PixelAt(window, rightX, rightY)));
    x.Drag(window, kKnobX, kKnobY, kKnobX, kKnobY - 300, 20);
    EXPECT_TRUE(WaitUntil([&] { return IsLight(x.PixelAt(window, rightX, rightY)); }, 5s))
        << std::hex << x.PixelAt(window, rightX, rightY);
    EXPECT_FALSE(IsLight(x.PixelAt(window, upX, upY)));
}

// A software-mixer knob step sends each DSP property block once: the USB pair's left pan
// rewrites its own source, not again and again the right source's unchanged gains.
TEST_F(ConsoleProgramTest, ASoftwareMixerKnobDragSendsEachBlockOnce)
{
    StartConsole({"--serial", "QL1X240001"});
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitForColour(window, kMuteX, kSoloY, kStripColour, kStartLimit)) << "no QL1 interface";
    std::this_thread::sleep_for(1s);

    // MIX 1, the USB pair's pan: ten steps of two pixels up.
    constexpr int kPanX = 484;
    constexpr int kPanY = 438;
    const auto isDspWrite = [](const qcsim_log_entry& e) {
        return std::string(e.call) == "SetDspProperty" && e.request == 200;
    };
    const uint32_t mark = qcsim_log_count();
    x.Drag(window, kPanX, kPanY, kPanX, kPanY - 20, 10);
    ASSERT_TRUE(WaitUntil([&] { return !Requests(mark, isDspWrite).empty(); }, 5s)) << "the knob sent nothing";
    std::this_thread::sleep_for(600ms);
    std::map<std::vector<uint8_t>, int> blocks;
    for (const uint32_t index : RequestIndices(mark, isDspWrite))
    {
        qcsim_log_entry entry{};
        std::vector<uint8_t> data(64);
        ASSERT_EQ(qcsim_log_get(index, &entry, data.data(), static_cast<uint32_t>(data.size())), QCSIM_OK);
        data.resize(std::min<size_t>(entry.data_size, data.size()));
        ++blocks[data];
    }
    EXPECT_GT(blocks.size(), 2u) << "the drag changed too little to tell";
    for (const auto& [block, times] : blocks)
    {
        std::string hex;
        for (const uint8_t byte : block)
        {
            char digits[4];
            std::snprintf(digits, sizeof digits, "%02x", byte);
            hex += digits;
        }
        EXPECT_EQ(times, 1) << hex << " sent " << times << " times";
    }
}

} // namespace

// A level the unit reports lights the main mix's first device meter up to it, in its signal
// colour; released, the meter falls back.
TEST_F(ConsoleProgramTest, AReportedLevelLightsTheDeviceMeter)
{
    StartConsole();
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << ConsoleOutput();
    ASSERT_TRUE(WaitForColour(window, kMuteX, kMuteY, kButtonColour, kStartLimit)) << ConsoleOutput();

    // IN 1's meter: the middle of its bar, near its bottom and near its top. The bar is
    // lighter in its middle than its zone colour (0x4CC46B), and leaves a margin to each side
    // for its glow.
    constexpr int kMeterX = 322;
    constexpr int kMeterEdgeX = 317;
    constexpr int kMeterLowY = 296;
    constexpr int kMeterHighY = 190;
    const auto isSignal = [&](int y) {
        const long c = x.PixelAt(window, kMeterX, y);
        const long r = (c >> 16) & 0xFF;
        const long g = (c >> 8) & 0xFF;
        const long b = c & 0xFF;
        return c >= 0 && g > r + 30 && g > b + 30 && g > 0x80 && r > 0x70;
    };
    EXPECT_FALSE(isSignal(kMeterLowY)) << std::hex << x.PixelAt(window, kMeterX, kMeterLowY);

    // Half scale: the lower half of the bar lights, the upper half stays dark.
    ASSERT_EQ(qcsim_set_meter("QL4X240117", 0, 1 << 30), QCSIM_OK) << qcsim_last_error();
    EXPECT_TRUE(WaitUntil([&] { return isSignal(kMeterLowY); }, 10s))
        << std::hex << x.PixelAt(window, kMeterX, kMeterLowY);
    EXPECT_FALSE(isSignal(kMeterHighY)) << std::hex << x.PixelAt(window, kMeterX, kMeterHighY);
    const long edge = x.PixelAt(window, kMeterEdgeX, kMeterLowY);
    EXPECT_LT((edge >> 8) & 0xFF, 0xA0) << "only glow beside the bar: " << std::hex << edge;

    ASSERT_EQ(qcsim_release_meter("QL4X240117", 0), QCSIM_OK) << qcsim_last_error();
    ASSERT_EQ(qcsim_set_meter("QL4X240117", 0, 0), QCSIM_OK) << qcsim_last_error();
    EXPECT_TRUE(WaitUntil([&] { return !isSignal(kMeterLowY); }, 10s))
        << std::hex << x.PixelAt(window, kMeterX, kMeterLowY);
}
