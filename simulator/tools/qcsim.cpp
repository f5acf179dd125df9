// qcsim: looks at and drives the simulated interfaces of a scenario, and runs the simulator
// daemon that lets several programs share them.
//
//   qcsim --help | --version
//   qcsim daemon [--scenario FILE]
//   qcsim [--scenario FILE] list | dump SERIAL | state SERIAL | meters SERIAL | log
//   qcsim [--scenario FILE] press SERIAL | plug SERIAL | unplug SERIAL | reset SCENARIO
//   qcsim [--scenario FILE] in SERIAL REQUEST WVALUE WINDEX LENGTH
//   qcsim [--scenario FILE] out SERIAL REQUEST WVALUE WINDEX [BYTE...]
//   qcsim [--scenario FILE] vin SERIAL REQUEST WVALUE WINDEX LENGTH
//   qcsim [--scenario FILE] vout SERIAL REQUEST WVALUE WINDEX [BYTE...]
//
// When a daemon runs (at QC_SIM_DAEMON, else at the default socket) the commands act on its
// interfaces, which the programs share; with QC_SIM_DAEMON set and no daemon there, they
// fail. Otherwise the driver runs inside this process and each run starts from the scenario:
// --scenario, else the file named by QC_SIM_SCENARIO, else the default scenario. reset takes
// a scenario file or JSON text.
// Numbers are decimal or 0x-prefixed hexadecimal. in and out send class requests to the
// unit's audio-control interface, vin and vout vendor requests to the device (the rack
// model's companion), through the driver calls a host makes; the calls are listed from the
// request log afterwards.

#include "BlockFirmware.h"
#include "GadgetMode.h"
#include "UsbIpMode.h"
#include "Bt2Firmware.h"
#include "RemoteDriver.h"
#include "Server.h"
#include "QuilletFirmware.h"
#include "TextUtf16.h"
#include "VirtualDriver.h"
#include "platform/ProgramOptions.h"

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <filesystem>
#include <type_traits>
#include <vector>

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace
{

using qcsim::VirtualDriver;
using qcsim::daemon::RemoteDriver;

constexpr const char* kUsage =
    "usage: qcsim daemon [--scenario FILE]\n"
    "       qcsim socket\n"
    "       qcsim [--scenario FILE] gadget [--refuse-writes WORD] [--dfu GADGET DFU-GADGET DFU-FUNCTIONFS]\n"
    "             FUNCTIONFS-FOLDER [READY-FILE]\n"
    "       qcsim [--scenario FILE] usbip [--controls FIFO] VHCI-PORT [READY-FILE]\n"
    "       qcsim [--scenario FILE] list | dump SERIAL | state SERIAL | meters SERIAL | log\n"
    "       qcsim [--scenario FILE] press SERIAL | plug SERIAL | unplug SERIAL | reset SCENARIO\n"
    "       qcsim [--scenario FILE] in SERIAL REQUEST WVALUE WINDEX LENGTH\n"
    "       qcsim [--scenario FILE] out SERIAL REQUEST WVALUE WINDEX [BYTE...]\n"
    "       qcsim [--scenario FILE] vin SERIAL REQUEST WVALUE WINDEX LENGTH\n"
    "       qcsim [--scenario FILE] vout SERIAL REQUEST WVALUE WINDEX [BYTE...]\n"
    "       qcsim --help | --version\n";

// A usage error: what is wrong (when known) and the usage, on standard error, exit status 2.
int Usage(const std::string& what = std::string())
{
    if (!what.empty())
        std::fprintf(stderr, "qcsim: %s\n", what.c_str());
    std::fputs(kUsage, stderr);
    return 2;
}

std::string UnknownWord(const std::string& word)
{
    return (word.rfind('-', 0) == 0 ? "unknown option: " : "unknown command: ") + word;
}

std::optional<uint32_t> Number(std::string_view text, uint32_t max)
{
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    {
        base = 16;
        text.remove_prefix(2);
    }
    uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > max)
        return std::nullopt;
    return value;
}

// The request log from entry `from` on.
template <class D>
void PrintLog(D& driver, size_t from = 0)
{
    qcsim::LogRecord r;
    for (size_t at = from; driver.LogEntry(at, r); ++at)
    {
        const auto& e = r.entry;
        std::printf("  %-28s handle=0x%04x status=0x%08x", e.call, e.handle, e.status);
        if (e.request >= 0)
            std::printf(" req=0x%02x wValue=0x%04x wIndex=0x%04x", e.request, e.w_value, e.w_index);
        if (e.direction != QCSIM_DIR_NONE)
            std::printf(" %s len=%u xfer=%u", e.direction == QCSIM_DIR_IN ? "in" : "out", e.length, e.transferred);
        if (!r.data.empty())
        {
            std::printf(" data=");
            for (size_t i = 0; i < r.data.size() && i < 32; ++i)
                std::printf("%02x", r.data[i]);
            if (r.data.size() > 32)
                std::printf("...");
        }
        std::printf("\n");
    }
}

template <class D>
int List(D& driver)
{
    for (const auto& d : driver.Devices())
        std::printf("%-16s %-4s vid=0x%04x pid=0x%04x rev=0x%04x %-9s %s%s\n", d.serial, d.model, d.vendor_id,
                    d.product_id, d.revision, d.plugged ? "plugged" : "unplugged", d.product,
                    d.awaiting_init ? " (awaiting initialisation)" : "");
    return 0;
}

// The state blocks of a vendor-request model, field by field.
template <class D>
int DumpBlocks(D& driver, const std::string& serial, qcsim::Model model)
{
    const auto& def = qcsim::GetVendorModelDef(model);
    for (const auto& block : def.blocks)
    {
        const auto words = driver.GetBlock(serial, block.id);
        std::printf("block %u, %zu words:\n", block.id, words.size());
        for (size_t i = 0; i < block.fields.size(); ++i)
        {
            const auto& f = block.fields[i];
            std::printf("  %3zu %-34s", i, f.name.empty() ? "(reserved)" : f.name.c_str());
            for (uint16_t w = 0; w < block.Span(i) && w < 16; ++w)
                std::printf(" %04x", words[f.shift + w]);
            std::printf(block.Span(i) > 16 ? " ...\n" : "\n");
        }
    }
    return 0;
}

// The BT2's state record (entity 71) field by field, then its name and serial blocks.
template <class D>
int DumpBt2(D& driver, const std::string& serial)
{
    using qcsim::Bt2Firmware;
    const auto record = driver.GetMemory(serial, Bt2Firmware::kStateEntity, 0, Bt2Firmware::kRecordSize);
    std::printf("%s BT2, state record (entity %u, %u bytes):\n", serial.c_str(), Bt2Firmware::kStateEntity,
                Bt2Firmware::kRecordSize);
    for (const auto& f : Bt2Firmware::Fields())
    {
        std::printf("  %3u %-32s", f.offset, f.name);
        for (uint8_t n = 0; n < f.count; ++n)
        {
            const size_t at = f.offset + static_cast<size_t>(n) * f.stride;
            uint32_t value = 0;
            for (uint8_t b = 0; b < f.size; ++b)
                value |= static_cast<uint32_t>(record[at + b]) << (8 * b);
            if (f.isSigned)
                std::printf(" %d", static_cast<int16_t>(value));
            else
                std::printf(" %u", value);
        }
        std::printf("\n");
    }
    const auto text = [&](uint16_t control, uint32_t size) {
        const auto bytes = driver.GetMemory(serial, Bt2Firmware::kSettingsEntity, control, size);
        return std::string(bytes.begin(), std::find(bytes.begin(), bytes.end(), uint8_t{0}));
    };
    std::printf("name \"%s\", serial \"%s\"\n", text(0x0905, Bt2Firmware::kNameSize).c_str(),
                text(0x0605, Bt2Firmware::kSerialSize).c_str());
    return 0;
}

template <class D>
void DumpMeters(D& driver, const std::string& serial)
{
    std::printf("meters:\n");
    const auto meters = driver.Meters(serial);
    for (size_t i = 0; i < meters.size(); ++i)
        std::printf("  %2zu %11d  %.4f\n", i, meters[i], meters[i] / 2147483647.0);
}

// The BT4's or the BTXR's state record, eight words a line, then its meters.
template <class D>
int DumpRecord(D& driver, const std::string& serial, const char* model)
{
    const auto words = driver.StateWords(serial);
    std::printf("%s %s, %zu state words:\n", serial.c_str(), model, words.size());
    for (size_t w = 0; w < words.size(); w += 8)
    {
        std::printf("  %3zu", w);
        for (size_t i = w; i < words.size() && i < w + 8; ++i)
            std::printf(" %04x", words[i]);
        std::printf("\n");
    }
    DumpMeters(driver, serial);
    return 0;
}

template <class D>
int Dump(D& driver, const std::string& serial)
{
    const auto info = driver.FindDevice(serial);
    const auto model = qcsim::ModelFromName(info.model);
    if (!model)
        return 1;
    switch (qcsim::GetModelInfo(*model).family)
    {
    case qcsim::Family::Vendor:
        return DumpBlocks(driver, serial, *model);
    case qcsim::Family::Memory:
        if (*model == qcsim::Model::BT4 || *model == qcsim::Model::BTXR)
            return DumpRecord(driver, serial, info.model);
        if (*model == qcsim::Model::BT2)
            return DumpBt2(driver, serial);
        std::printf("%s %s: memory on entities %u and %u, zero until written\n", info.serial, info.model,
                    qcsim::MemoryFirmware::ParamEntity(*model), qcsim::MemoryFirmware::kSecondEntity);
        return 0;
    case qcsim::Family::Quillet:
        break;
    }
    const auto& def = qcsim::GetModelDef(*model);
    const auto words = driver.StateWords(serial);
    std::printf("%s %s, %zu state words:\n", info.serial, info.model, words.size());
    for (size_t w = 0; w < words.size(); ++w)
    {
        const qcsim::ParamDef* owner = nullptr;
        for (const auto& p : def.params)
            if (w >= p.id && w < static_cast<size_t>(p.id + p.words))
                owner = &p;
        std::printf("  %3zu 0x%04x %6d  %s", w, words[w], static_cast<int16_t>(words[w]), owner ? owner->name : "");
        if (owner && owner->words > 1)
            std::printf("[%zu]", w - owner->id);
        std::printf("\n");
    }
    DumpMeters(driver, serial);
    return 0;
}

// Opens the unit as a host would: enumerate, find it by its serial, open by index. Vendor
// requests go to the rack model's companion.
template <class D>
std::optional<uint32_t> Open(D& driver, const std::string& serial, bool vendor)
{
    driver.EnumerateDevices();
    const uint32_t count = driver.GetDeviceCount();
    std::optional<uint32_t> found;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t handle = 0;
        if (driver.OpenDeviceByIndex(i, &handle) != TSTATUS_SUCCESS)
            continue;
        TUsbAudioDeviceProperties props;
        if (driver.GetDeviceProperties(handle, &props) == TSTATUS_SUCCESS &&
            qcsim::ToUtf8(props.serialNumberString, 128) == serial)
        {
            const bool companion = props.usbProductId == qcsim::kRackCompanionProductId;
            if (companion == vendor)
            {
                if (found)
                    driver.CloseDevice(*found);
                return handle;
            }
            if (!found)
            {
                found = handle;
                continue;
            }
        }
        driver.CloseDevice(handle);
    }
    return found;
}

template <class D>
int Request(D& driver, bool in, bool vendor, const std::vector<std::string>& args)
{
    if (args.size() < (in ? 6u : 5u))
        return Usage();
    const auto request = Number(args[2], 0xFF);
    const auto wValue = Number(args[3], 0xFFFF);
    const auto wIndex = Number(args[4], 0xFFFF);
    if (!request || !wValue || !wIndex)
        return Usage();
    std::vector<uint8_t> data;
    if (in)
    {
        const auto length = Number(args[5], 4096);
        if (!length)
            return Usage();
        data.resize(*length);
    }
    else
    {
        for (size_t i = 5; i < args.size(); ++i)
        {
            const auto b = Number(args[i], 0xFF);
            if (!b)
                return Usage();
            data.push_back(static_cast<uint8_t>(*b));
        }
    }
    const auto handle = Open(driver, args[1], vendor);
    if (!handle)
    {
        std::fprintf(stderr, "qcsim: no plugged device with serial %s\n", args[1].c_str());
        return 1;
    }
    // The daemon's log is everybody's: only this request's part of it is shown.
    const size_t logFrom = driver.LogCount();
    uint32_t transferred = 0;
    const uint32_t status = driver.ClassVendorRequest(
        in, *handle, vendor ? 0 : 1, vendor ? 0 : 1, static_cast<uint8_t>(*request), static_cast<uint16_t>(*wIndex),
        static_cast<uint16_t>(*wValue), static_cast<uint32_t>(data.size()), data.data(), &transferred, 1000);
    std::printf("status 0x%08x (%s), %u bytes\n", status, VirtualDriver::StatusCodeString(status), transferred);
    if (in && status == TSTATUS_SUCCESS)
    {
        for (uint32_t i = 0; i < transferred; ++i)
            std::printf("%02x%s", data[i], (i % 16 == 15 || i + 1 == transferred) ? "\n" : " ");
    }
    std::printf("log:\n");
    PrintLog(driver, logFrom);
    driver.CloseDevice(*handle);
    return status == TSTATUS_SUCCESS ? 0 : 1;
}

template <class D>
int PrintWords(D& driver, const std::string& serial)
{
    const auto words = driver.StateWords(serial);
    for (size_t w = 0; w < words.size(); ++w)
        std::printf("%3zu 0x%04x %6d\n", w, words[w], static_cast<int16_t>(words[w]));
    return 0;
}

template <class D>
int PrintMeters(D& driver, const std::string& serial)
{
    const auto meters = driver.Meters(serial);
    for (size_t i = 0; i < meters.size(); ++i)
        std::printf("%2zu %11d  %.4f\n", i, meters[i], meters[i] / 2147483647.0);
    return 0;
}

// Runs one command on a driver (this process's, or the daemon's).
template <class D>
int Command(D& driver, const std::vector<std::string>& args)
{
    const std::string& command = args[0];
    const bool one = args.size() == 2;
    if (command == "list" && args.size() == 1)
        return List(driver);
    if (command == "dump" && one)
        return Dump(driver, args[1]);
    if (command == "state" && one)
        return PrintWords(driver, args[1]);
    if (command == "meters" && one)
        return PrintMeters(driver, args[1]);
    if (command == "log" && args.size() == 1)
    {
        PrintLog(driver);
        return 0;
    }
    if (command == "press" && one)
    {
        driver.PressButton(args[1]);
        return 0;
    }
    if ((command == "plug" || command == "unplug") && one)
    {
        command == "plug" ? driver.Plug(args[1]) : driver.Unplug(args[1]);
        return List(driver);
    }
    if (command == "reset" && one)
    {
        const bool json = args[1].find('{') != std::string::npos;
        if constexpr (std::is_same_v<D, RemoteDriver>)
        {
            json ? driver.ResetFromText(args[1]) : driver.ResetFromFile(std::filesystem::absolute(args[1]).string());
        }
        else
        {
            driver.Reset(json ? qcsim::ParseScenario(args[1]) : qcsim::LoadScenarioFile(args[1]));
        }
        return List(driver);
    }
    if (command == "in" || command == "out")
        return Request(driver, command == "in", false, args);
    if (command == "vin" || command == "vout")
        return Request(driver, command == "vin", true, args);
    return Usage("wrong number of arguments for " + command);
}

// The socket the daemon would serve and the programs would call, on standard output; why a set
// XDG_RUNTIME_DIR is not used goes to standard error. Scripts pass the path on as QC_SIM_DAEMON,
// so that programs started later meet the daemon even when the folder appears meanwhile.
int Socket()
{
    std::string path, error, warning;
    if (!qcsim::daemon::SocketPathFor(std::getenv("QC_SIM_DAEMON"), path, error, &warning))
    {
        std::fprintf(stderr, "qcsim socket: %s\n", error.c_str());
        return 1;
    }
    if (!warning.empty())
        std::fprintf(stderr, "qcsim socket: %s\n", warning.c_str());
    std::printf("%s\n", path.c_str());
    return 0;
}

// The daemon: serves one driver until SIGTERM or SIGINT, then removes its socket.
int Daemon(const std::optional<std::string>& scenarioFile)
{
    const qcsim::Scenario scenario = scenarioFile ? qcsim::LoadScenarioFile(*scenarioFile) : qcsim::DefaultScenario();
    std::string path, error, warning;
    if (!qcsim::daemon::SocketPathFor(std::getenv("QC_SIM_DAEMON"), path, error, &warning))
    {
        std::fprintf(stderr, "qcsim daemon: %s\n", error.c_str());
        return 1;
    }
    if (!warning.empty())
        std::fprintf(stderr, "qcsim daemon: %s\n", warning.c_str());
    // Blocked before any thread starts, so that only the signalfd sees them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    const int stopFd = signalfd(-1, &stop, SFD_CLOEXEC);
    std::signal(SIGPIPE, SIG_IGN);

    VirtualDriver driver(scenario);
    qcsim::daemon::Server server(driver, scenario, ::geteuid());
    if (!server.Listen(path, error))
    {
        std::fprintf(stderr, "qcsim daemon: %s; not starting\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "qcsim daemon: serving %s\n", path.c_str());
    server.Run(stopFd);
    std::fprintf(stderr, "qcsim daemon: stopped\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    switch (Tarvel::Platform::FindProgramOption(args))
    {
    case Tarvel::Platform::ProgramOption::Help:
        std::fputs(kUsage, stdout);
        return 0;
    case Tarvel::Platform::ProgramOption::Version:
        std::printf("%s\n", Tarvel::Platform::ProgramVersionLine("qcsim").c_str());
        return 0;
    case Tarvel::Platform::ProgramOption::None:
        break;
    }
    std::optional<std::string> scenarioFile;
    bool scenarioGiven = false;
    for (size_t i = 0; i + 1 < args.size(); ++i)
    {
        if (args[i] == "--scenario" && (i == 0 || (i == 1 && args[0] == "daemon")))
        {
            scenarioFile = args[i + 1];
            scenarioGiven = true;
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                       args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
            break;
        }
    }
    if (!scenarioFile)
        if (const char* env = std::getenv("QC_SIM_SCENARIO"); env && *env)
            scenarioFile = env;
    if (args.empty())
        return Usage();
    // Refused before any daemon is looked for: the answer does not depend on one.
    static const std::string_view kCommands[] = {"daemon", "socket", "gadget", "usbip", "list", "dump",
                                                 "state",  "meters", "log",    "press", "plug", "unplug",
                                                 "reset",  "in",     "out",    "vin",   "vout"};
    if (std::find(std::begin(kCommands), std::end(kCommands), args[0]) == std::end(kCommands))
        return Usage(UnknownWord(args[0]));
    try
    {
        if (args[0] == "daemon")
            return args.size() == 1 ? Daemon(scenarioFile) : Usage(UnknownWord(args[1]));
        if (args[0] == "gadget")
        {
            int refusedWord = -1;
            std::optional<qcsim::GadgetDfuConfig> dfu;
            while (args.size() > 2 && (args[1] == "--refuse-writes" || args[1] == "--dfu"))
            {
                if (args[1] == "--refuse-writes")
                {
                    const std::optional<uint32_t> word = Number(args[2], 255);
                    if (!word)
                        return Usage();
                    refusedWord = static_cast<int>(*word);
                    args.erase(args.begin() + 1, args.begin() + 3);
                }
                else
                {
                    if (args.size() < 5)
                        return Usage();
                    dfu = qcsim::GadgetDfuConfig{args[2], args[3], args[4]};
                    args.erase(args.begin() + 1, args.begin() + 5);
                }
            }
            return args.size() == 2 || args.size() == 3
                       ? qcsim::RunGadget(scenarioFile, args[1], args.size() == 3 ? args[2] : std::string(),
                                          refusedWord, dfu)
                       : Usage();
        }
        if (args[0] == "usbip")
        {
            std::string controls;
            if (args.size() > 2 && args[1] == "--controls")
            {
                controls = args[2];
                args.erase(args.begin() + 1, args.begin() + 3);
            }
            const std::optional<uint32_t> port = args.size() >= 2 ? Number(args[1], 255) : std::nullopt;
            return port && args.size() <= 3
                       ? qcsim::RunUsbIp(scenarioFile, *port, args.size() == 3 ? args[2] : std::string(), controls)
                       : Usage();
        }
        if (args[0] == "socket")
            return args.size() == 1 && !scenarioGiven ? Socket()
                                                      : Usage(UnknownWord(args.size() > 1 ? args[1] : "--scenario"));

        // A running daemon's interfaces are the ones the programs see.
        const char* daemonVariable = std::getenv("QC_SIM_DAEMON");
        const bool daemonNamed = daemonVariable && *daemonVariable;
        std::string path, error;
        if (!qcsim::daemon::SocketPathFor(daemonVariable, path, error))
        {
            if (daemonNamed)
            {
                std::fprintf(stderr, "qcsim: %s\n", error.c_str());
                return 1;
            }
        }
        else
        {
            RemoteDriver remote(path);
            if (remote.Reachable(&error))
            {
                if (scenarioGiven)
                {
                    std::fprintf(stderr, "qcsim: the daemon at %s runs its own scenario; change it with reset\n",
                                 path.c_str());
                    return 2;
                }
                return Command(remote, args);
            }
            if (daemonNamed)
            {
                std::fprintf(stderr, "qcsim: no simulator daemon at %s: %s\n", path.c_str(), error.c_str());
                return 1;
            }
        }
        VirtualDriver driver(scenarioFile ? qcsim::LoadScenarioFile(*scenarioFile) : qcsim::DefaultScenario());
        return Command(driver, args);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "qcsim: %s\n", e.what());
        return 1;
    }
}
