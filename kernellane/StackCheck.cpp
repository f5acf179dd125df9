// The console's device stack on a real kernel USB stack. Runs inside the kernel lane's guest
// (scripts/kernel-lane), where `qcsim gadget` serves one virtual unit per model through
// FunctionFS and dummy_hcd, each as a gadget of its own on the guest's one UDC. For each model
// the gadget is bound, the console's controller starts over the USB driver library (named by
// QC_TUSBAUDIO_LIBRARY, as for the console), and the device manager, the model's state
// controller and the registry are checked against what the firmware model logs: the state
// read, a mute and a level set as a widget sets them, the meters, a write the unit refuses,
// and an unplug and replug (the gadget's UDC unbound and bound) with the unit's state back in
// the registry; and a firmware update of the QL4 through the driver's DFU path.
//
// Usage: kernel_lane_stack_check GADGET-FOLDER LOG-FOLDER [gtest flags]
//   GADGET-FOLDER  the configfs folder of the gadgets, one a model (ql4, ql1, ql2), not bound
//   LOG-FOLDER     where each model's gadget logs (gadget-ql4.log, ...)
#include "FirmwarePackageSupport.h"
#include "QuilletTestSupport.h"

#include "CLog.h"
#include "WaitUntil.h"
#include "driver/TUsbAudioApi.h"
#include "Controller/App/LaunchOptions.h"
#include "Controller/MessageThreadCheck.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace QuilletTest;

namespace
{

std::string g_gadgetFolder;
std::string g_logFolder;

// Generous: every request crosses an emulated machine's USB stack.
constexpr auto kStackBound = std::chrono::seconds(20);

// One model's unit as its gadget serves it: the fields the check writes and the words the
// firmware model keeps them in.
struct LaneUnit
{
    const char* gadget; // the gadget's folder and log name
    const char* serial;
    const char* mute; // a mute switch: its state word and bit
    uint32_t muteWord;
    uint16_t muteBit;
    const char* level; // a level (8.8 dB): its state word, -12 dB at the start
    uint32_t levelWord;
    const char* meter;
    const char* refused; // a switch the gadget refuses to write (qcsim gadget --refuse-writes)
    uint32_t refusedWord;
};

// Keep in step with the gadgets and scenarios of scripts/kernel-lane.
const LaneUnit kLaneUnits[] = {
    {"ql4", "QL4X240117", "MainMixChanMute_3", 76, 1u << 3, "MainMixBusLevel", 69, "Input_VU_0", "Input_3_4_Link", 6},
    {"ql1", "QL1X240118", "LoopbackMix_InputMute_0", 18, 1u << 0, "LoopbackMix_OutputLevel", 22, "Input_VU_0",
     "Input_48V", 4},
    {"ql2", "QL2X240119", "LoopbackMix_InputMute_1", 18, 1u << 1, "LoopbackMix_OutputLevel", 22, "Input_VU_0",
     "Input_48V", 4},
};

std::string StackCheckRead(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Binds the gadget to the guest's UDC, or unbinds it: the unit is plugged in or taken away.
bool PlugGadget(const std::string& gadget, bool plugged)
{
    std::string udc;
    if (plugged)
    {
        for (const auto& entry : std::filesystem::directory_iterator("/sys/class/udc"))
        {
            udc = entry.path().filename().string();
            break;
        }
        if (udc.empty())
            return false;
    }
    std::ofstream out(g_gadgetFolder + "/" + gadget + "/UDC");
    out << udc << "\n";
    out.flush();
    return static_cast<bool>(out);
}

// Waits until the driver library lists a unit. The console then finds the unit when it
// starts: one that arrives while the device manager starts, after its enumeration and before
// its hot-plug registration, is not seen until it is plugged again.
bool DriverListsAUnit()
{
    void* library = dlopen(std::getenv("QC_TUSBAUDIO_LIBRARY"), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return false;
    const auto enumerate =
        reinterpret_cast<TUSBAUDIO_EnumerateDevices_fn>(dlsym(library, "TUSBAUDIO_EnumerateDevices"));
    const auto count = reinterpret_cast<TUSBAUDIO_GetDeviceCount_fn>(dlsym(library, "TUSBAUDIO_GetDeviceCount"));
    const bool listed = enumerate != nullptr && count != nullptr &&
                        TestSupport::WaitUntil([&] { return enumerate() == 0 && count() > 0; }, kStackBound);
    dlclose(library);
    return listed;
}

// The firmware model's record of what it was asked and what it holds.
struct GadgetLog
{
    std::string text;
    const char* who = "qcsim gadget"; // the serving mode's prefix of its lines

    // The last value the model logged for a state word.
    std::optional<uint16_t> Word(uint32_t word) const
    {
        const std::string key = std::string(who) + ": word " + std::to_string(word) + " = ";
        const size_t at = text.rfind(key);
        if (at == std::string::npos)
            return std::nullopt;
        return static_cast<uint16_t>(std::stoul(text.substr(at + key.size(), 4), nullptr, 16));
    }
    size_t Count(const std::string& what) const
    {
        size_t count = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++count;
        return count;
    }
};

// The logger's lines, taken from whichever thread logs.
class StackCheckLog : public CLog::Output
{
public:
    StackCheckLog()
    {
        CLog::GetInstance()->SetConsoleLoggingForTesting(true);
        CLog::GetInstance()->SetColoursForTesting(false);
        CLog::GetInstance()->SetCategoryLevel("usb", CLog::Info);
        CLog::GetInstance()->SetCategoryLevel("init", CLog::Notice); // "Driver library ..."
        CLog::GetInstance()->SetOutput(this);
    }
    ~StackCheckLog() override
    {
        CLog::GetInstance()->SetOutput(nullptr);
        CLog::GetInstance()->SetConsoleLoggingForTesting(false);
    }
    void WriteLine(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    }
    bool Contains(const std::string& a, const std::string& b = {}) { return Count(a, b) != 0; }
    size_t Count(const std::string& a, const std::string& b = {})
    {
        std::lock_guard<std::mutex> lock(mutex);
        size_t count = 0;
        for (const std::string& line : lines)
            if (line.find(a) != std::string::npos && line.find(b) != std::string::npos)
                ++count;
        return count;
    }
    size_t Size()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lines.size();
    }
    // Lines from the n-th on that hold the text, one after another.
    std::string TextFrom(size_t from, const std::string& what)
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::string text;
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].find(what) != std::string::npos)
                text += lines[i] + "\n";
        return text;
    }
    // Lines from the n-th on that hold the text.
    size_t CountFrom(size_t from, const std::string& what)
    {
        std::lock_guard<std::mutex> lock(mutex);
        size_t count = 0;
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].find(what) != std::string::npos)
                ++count;
        return count;
    }

private:
    std::mutex mutex;
    std::vector<std::string> lines;
};

// Each model starts without the message manager the last one made its thread's.
class StackCheckMessageManagerReset : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
            return;
        juce::DeletedAtShutdown::deleteAll();
        juce::MessageManager::deleteInstance();
    }
};

void Step(const char* unit, const char* what)
{
    std::printf("LANE-STACK %s %s\n", unit, what);
    std::fflush(stdout);
}

class StackOnRealKernel : public ::testing::TestWithParam<LaneUnit>
{
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("QC_TUSBAUDIO_LIBRARY"), nullptr) << "no driver library named";
        ASSERT_TRUE(PlugGadget(Unit().gadget, true)) << "gadget " << Unit().gadget << " not bound";
        ASSERT_TRUE(DriverListsAUnit()) << "the driver does not list " << Unit().serial;
        controller = std::make_unique<QuilletController>();
        controller->SetView(&view);
        controller->SetDialogFactory(MakeDialogFactory(dialogs));
        controller->Init(Tarvel::Baltaro::LaunchOptions{}, true, false);
    }

    // Every gadget off the bus (a failed update may leave the DFU-mode one on it).
    void TearDown() override
    {
        controller.reset();
        Pump(20ms);
        for (const auto& entry : std::filesystem::directory_iterator(g_gadgetFolder))
            PlugGadget(entry.path().filename().string(), false);
    }

    const LaneUnit& Unit() const { return GetParam(); }
    GadgetLog Gadget() const { return {StackCheckRead(g_logFolder + "/gadget-" + Unit().gadget + ".log")}; }
    Tarvel::Baltaro::USBParameter& Param(const std::string& name)
    {
        return controller->GetParameters().GetParamByName(name);
    }
    float Value(const std::string& name) { return Param(name).value.GetNumber(); }
    float Scaled(const std::string& name) { return Param(name).ToScaled(Value(name)); }

    bool Opened()
    {
        return PumpUntil(
            [&] {
                return controller->Session().GetCurrentDeviceIdentifier().serial == Unit().serial &&
                       controller->Session().Unit().StateController() && Value("IsInit") == 1.f;
            },
            kStackBound);
    }

    // As a widget changes a value: the registry, then the unit through the sender thread.
    void WidgetSets(const std::string& name, float normalised)
    {
        const uint32_t id = Param(name).id;
        controller->GetParameters().SetParamValue(id, normalised, true);
        controller->Router().SendParamToDevice(id, normalised, "", false);
    }

    bool GadgetWordBecomes(uint32_t word, const std::function<bool(uint16_t)>& wanted)
    {
        return PumpUntil(
            [&] {
                const std::optional<uint16_t> value = Gadget().Word(word);
                return value && wanted(*value);
            },
            kStackBound);
    }

    StackCheckLog log;
    FakeView view;
    Environment env;
    std::shared_ptr<DialogLog> dialogs = std::make_shared<DialogLog>();
    std::unique_ptr<QuilletController> controller;
};

TEST_P(StackOnRealKernel, ControllerOverTheUsbDriver)
{
    const LaneUnit& unit = Unit();
    const auto isMuted = [&](uint16_t word) { return (word & unit.muteBit) != 0; };

    // The device manager finds the unit through the USB driver; its state fills the registry.
    ASSERT_TRUE(Opened()) << "the controller did not open " << unit.serial;
    EXPECT_TRUE(log.Contains("Driver library", "libtusbaudio_usb.so"));
    EXPECT_TRUE(PumpUntil([&] { return std::abs(Scaled(unit.level) + 12.f) < 0.05f; }, kStackBound))
        << Scaled(unit.level);
    EXPECT_EQ(Value(unit.mute), 0.f);
    Step(unit.gadget, "state read");

    // A mute and a level from the registry reach the firmware model.
    WidgetSets(unit.mute, 1.f);
    WidgetSets(unit.level, Param(unit.level).ToNormalized(-6.f));
    EXPECT_TRUE(GadgetWordBecomes(unit.muteWord, isMuted)) << unit.mute;
    EXPECT_TRUE(GadgetWordBecomes(unit.levelWord, [](uint16_t word) { return word == 0xFA00; })) << unit.level;
    Step(unit.gadget, "mute and level written");

    // The meters come in with the polling.
    EXPECT_TRUE(PumpUntil([&] { return Value(unit.meter) > 0.f; }, kStackBound)) << unit.meter;
    Step(unit.gadget, "meters");

    // A write the unit refuses: the device layer reports the stall, the unit keeps its value
    // and the polling brings the registry back to it; the next write still goes through.
    const std::optional<uint16_t> refusedBefore = Gadget().Word(unit.refusedWord);
    const float unitValue = Value(unit.refused);
    WidgetSets(unit.refused, unitValue == 0.f ? 1.f : 0.f);
    EXPECT_TRUE(PumpUntil([&] { return Gadget().Count("-> stall") >= 1; }, kStackBound));
    EXPECT_TRUE(PumpUntil([&] { return log.Contains("TUSB Command failed", "stalled"); }, kStackBound));
    EXPECT_EQ(Gadget().Word(unit.refusedWord), refusedBefore);
    EXPECT_TRUE(PumpUntil([&] { return Value(unit.refused) == unitValue; }, kStackBound))
        << unit.refused << " kept the value the unit refused";
    WidgetSets(unit.mute, 0.f);
    EXPECT_TRUE(GadgetWordBecomes(unit.muteWord, [&](uint16_t word) { return !isMuted(word); }));
    WidgetSets(unit.mute, 1.f);
    EXPECT_TRUE(GadgetWordBecomes(unit.muteWord, isMuted));
    Step(unit.gadget, "refused write");

    // Unplugged: the controller lets the unit go. The registry is changed meanwhile; once the
    // unit is back, its state is read into the registry again.
    ASSERT_TRUE(PlugGadget(unit.gadget, false));
    EXPECT_TRUE(PumpUntil(
        [&] {
            return controller->Session().GetCurrentDeviceIdentifier().uid.empty() &&
                   !controller->Session().Unit().StateController();
        },
        kStackBound))
        << "the controller kept the unit that left";
    controller->GetParameters().SetParamValue(Param(unit.mute).id, 0.f, false);
    controller->GetParameters().SetParamValue(Param(unit.level).id, Param(unit.level).ToNormalized(0.f), false);
    Step(unit.gadget, "unplugged");
    ASSERT_TRUE(PlugGadget(unit.gadget, true));
    ASSERT_TRUE(Opened()) << "the controller did not open " << unit.serial << " again";
    EXPECT_TRUE(
        PumpUntil([&] { return Value(unit.mute) == 1.f && std::abs(Scaled(unit.level) + 6.f) < 0.05f; }, kStackBound))
        << unit.mute << " " << Value(unit.mute) << ", " << unit.level << " " << Scaled(unit.level);
    Step(unit.gadget, "replugged, state back");
}

// A firmware update of the QL4 as the console runs it: the controller's firmware thread, the
// device manager's DFU calls and the USB driver's DFU path. The gadget leaves the bus at the
// detach, comes back in DFU mode (a gadget of its own), takes the image and comes back with
// the image's revision.
using StackFirmwareUpdate = StackOnRealKernel;

TEST_P(StackFirmwareUpdate, TheUnitIsUpdatedAndComesBackWithTheNewRevision)
{
    const LaneUnit& unit = Unit();
    ASSERT_TRUE(Opened()) << "the controller did not open " << unit.serial;
    EXPECT_EQ(Param("Firmware Version").GetText(), "1.2.0");
    const std::string package = FirmwarePackage::Write(env.folder / "update.zip", "0xAF70", "1.3.5", 0x0135);

    controller->StartFirmwareUpdate(true, package, "1.3.5");
    EXPECT_TRUE(PumpUntil([&] { return Param("Upgrade Status").GetText() == "Success"; }, kStackBound))
        << Param("Upgrade Status").GetText();
    EXPECT_EQ(Gadget().Count("dfu image of 6000 bytes written, revision 0135"), 1u);
    Step(unit.gadget, "firmware updated");

    ASSERT_TRUE(Opened()) << "the controller did not open " << unit.serial << " after its update";
    EXPECT_TRUE(PumpUntil([&] { return Param("Firmware Version").GetText() == "1.3.5"; }, kStackBound))
        << Param("Firmware Version").GetText();
    EXPECT_TRUE(PumpUntil([&] { return Value("Currently Upgrading") == 0.f; }, kStackBound));
    Step(unit.gadget, "back with the new revision");
}

INSTANTIATE_TEST_SUITE_P(Ql4, StackFirmwareUpdate, ::testing::Values(kLaneUnits[0]),
                         [](const ::testing::TestParamInfo<LaneUnit>& model) {
                             return std::string(model.param.gadget);
                         });

INSTANTIATE_TEST_SUITE_P(Models, StackOnRealKernel, ::testing::ValuesIn(kLaneUnits),
                         [](const ::testing::TestParamInfo<LaneUnit>& model) {
                             return std::string(model.param.gadget);
                         });

} // namespace

// The kernel's audio driver has the unit: an ALSA card of the QL4's ids is listed.
std::string AlsaCardFolderOfTheUnit()
{
    for (int card = 0; card < 32; ++card)
    {
        const std::string folder = "/proc/asound/card" + std::to_string(card);
        std::ifstream usbid(folder + "/usbid");
        std::string id;
        if (usbid >> id && id == "1d5a:af70")
            return folder;
    }
    return {};
}

bool AlsaCardOfTheUnit()
{
    return !AlsaCardFolderOfTheUnit().empty();
}

// The card as snd-usb-audio makes it once it has bound the whole unit again: both streams.
bool AlsaCardWithBothStreams()
{
    const std::string folder = AlsaCardFolderOfTheUnit();
    if (folder.empty())
        return false;
    const std::string streams = StackCheckRead(folder + "/stream0");
    return streams.find("Playback:") != std::string::npos && streams.find("Capture:") != std::string::npos;
}

// How many lines of the guest kernel's log hold the text. usbfs logs every request it refuses
// to an interface a driver holds: "usbfs: process N (name) did not claim interface 0 before use".
size_t KernelLogCount(const std::string& what)
{
    FILE* dmesg = ::popen("dmesg", "r");
    if (dmesg == nullptr)
        return 0;
    size_t count = 0;
    char line[1024];
    while (std::fgets(line, sizeof(line), dmesg) != nullptr)
        if (std::strstr(line, what.c_str()) != nullptr)
            ++count;
    ::pclose(dmesg);
    return count;
}

constexpr const char* kRefusedByUsbfs = "did not claim interface";

// Resets the unit's port, as a firmware tool, the hub's error recovery or a resume does:
// USBDEVFS_RESET on a file of its own.
// The unit's folder in sysfs (the QL4 behind USB/IP); empty when it is not on the bus.
std::string UnitSysfsFolder()
{
    for (const auto& entry : std::filesystem::directory_iterator("/sys/bus/usb/devices"))
    {
        const std::string folder = entry.path().string();
        std::string vendor, product;
        std::ifstream(folder + "/idVendor") >> vendor;
        std::ifstream(folder + "/idProduct") >> product;
        if (vendor == "1d5a" && product == "af70")
            return folder;
    }
    return {};
}

bool ResetTheUnit()
{
    const std::string folder = UnitSysfsFolder();
    if (folder.empty())
        return false;
    int bus = 0, device = 0;
    std::ifstream(folder + "/busnum") >> bus;
    std::ifstream(folder + "/devnum") >> device;
    char node[64];
    std::snprintf(node, sizeof(node), "/dev/bus/usb/%03d/%03d", bus, device);
    const int fd = ::open(node, O_RDWR);
    if (fd < 0)
        return false;
    const int r = ::ioctl(fd, USBDEVFS_RESET, 0);
    ::close(fd);
    return r == 0;
}

// The unit's "authorized" switch in sysfs (what a USB guard or a hub fault turns off).
bool AuthoriseTheUnit(bool on)
{
    const std::string folder = UnitSysfsFolder();
    if (folder.empty())
        return false;
    std::ofstream authorized(folder + "/authorized");
    authorized << (on ? "1" : "0") << std::flush;
    return static_cast<bool>(authorized);
}

// Median and spread of a benchmark's samples, as the lane reports them.
void PrintBench(const char* name, std::vector<double> samples, const char* what)
{
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    const double median = n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    std::printf("LANE-BENCH %s median %.1f ms, spread %.1f-%.1f ms over %zu (%s)\n", name, median, samples.front(),
                samples.back(), n, what);
    std::fflush(stdout);
}

// The QL4 as a desktop has it: the whole unit served through USB/IP (`qcsim usbip`, attached
// by the lane before this runs), which snd-usb-audio binds. The user takes control from the
// unit's banner, changes the mix, presses the unit's button and gives audio back, as in the
// console.
class StackBesideTheKernelsDriver : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("QC_TUSBAUDIO_LIBRARY"), nullptr) << "no driver library named";
        ASSERT_TRUE(TestSupport::WaitUntil(AlsaCardOfTheUnit, kStackBound)) << "snd-usb-audio has not bound the unit";
        ASSERT_TRUE(DriverListsAUnit()) << "the driver does not list the unit";
        controller = std::make_unique<QuilletController>();
        controller->SetView(&view);
        controller->SetDialogFactory(MakeDialogFactory(dialogs));
        controller->Init(Tarvel::Baltaro::LaunchOptions{}, true, false);
    }
    void TearDown() override
    {
        controller.reset();
        Pump(20ms);
    }
    std::optional<uint16_t> ModelWord(uint32_t word) const
    {
        return GadgetLog{StackCheckRead(g_logFolder + "/usbip-ql4.log"), "qcsim usbip"}.Word(word);
    }
    Tarvel::Baltaro::USBParameter& Param(const std::string& name)
    {
        return controller->GetParameters().GetParamByName(name);
    }
    float Value(const std::string& name) { return Param(name).value.GetNumber(); }
    float Scaled(const std::string& name) { return Param(name).ToScaled(Value(name)); }
    void WidgetSets(const std::string& name, float normalised)
    {
        const uint32_t id = Param(name).id;
        controller->GetParameters().SetParamValue(id, normalised, true);
        controller->Router().SendParamToDevice(id, normalised, "", false);
    }

    // Takes control from the banner and waits for the unit's state in the registry: the level
    // the model holds (-6 dB after the first test), set to something else here first so that
    // only the read can bring it. The time from the click.
    double TakeControl(float modelLevel)
    {
        const uint32_t id = Param("MainMixBusLevel").id;
        controller->GetParameters().SetParamValue(id, Param("MainMixBusLevel").ToNormalized(-20.f), true);
        const auto clicked = std::chrono::steady_clock::now();
        EXPECT_TRUE(view.ClickHoldButton());
        // The take runs off the message thread: its answer (the banner) may come after the
        // pollers have already read the unit.
        EXPECT_TRUE(PumpUntil(
            [&] {
                return Value("IsInit") == 1.f && std::abs(Scaled("MainMixBusLevel") - modelLevel) < 0.05f &&
                       view.HoldAction() == "Give audio back";
            },
            kStackBound))
            << Scaled("MainMixBusLevel") << " " << view.HoldAction();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - clicked).count();
        EXPECT_EQ(view.HoldAction(), "Give audio back");
        return ms;
    }
    // Gives audio back from the banner and waits for snd-usb-audio's card with both streams.
    double GiveAudioBack()
    {
        EXPECT_TRUE(TestSupport::WaitUntil([] { return !AlsaCardOfTheUnit(); }, kStackBound));
        const auto clicked = std::chrono::steady_clock::now();
        EXPECT_TRUE(view.ClickHoldButton());
        const bool back = TestSupport::WaitUntil(AlsaCardWithBothStreams, kStackBound);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - clicked).count();
        EXPECT_TRUE(back) << "the card did not come back";
        EXPECT_TRUE(PumpUntil([&] { return view.HoldAction() == "Take control"; }, kStackBound));
        return ms;
    }

    StackCheckLog log;
    FakeView view;
    Environment env;
    std::shared_ptr<DialogLog> dialogs = std::make_shared<DialogLog>();
    std::unique_ptr<QuilletController> controller;
};

// A console showing a unit it has not taken, as after every plug and every give-back, sends
// nothing usbfs refuses (each refusal a line in the kernel's log), and says the refusal once.
TEST_F(StackBesideTheKernelsDriver, AConsoleThatHasNotTakenTheUnitSendsNothingRefused)
{
    ASSERT_TRUE(PumpUntil([&] { return view.HoldAction() == "Take control"; }, kStackBound)) << view.HoldAction();
    const size_t refusedBefore = KernelLogCount(kRefusedByUsbfs);
    const size_t linesBefore = log.Size();
    Pump(10s);
    const size_t refused = KernelLogCount(kRefusedByUsbfs) - refusedBefore;
    // The refusal in words, once: the kernel's driver named, and no failure logged again and
    // again while the console polls.
    const size_t said = log.Count("TUSB Command failed", "snd-usb-audio) holds the unit");
    const size_t failedMeanwhile = log.CountFrom(linesBefore, "TUSB Command failed");
    EXPECT_EQ(refused, 0u) << "usbfs refused requests of the console";
    EXPECT_EQ(said, 1u) << "the console's log said the kernel's hold " << said << " times";
    EXPECT_EQ(failedMeanwhile, 0u) << "failures logged while the console polled";
    std::printf("LANE-STACK ql4-usbip 10 s beside snd-usb-audio: %zu refused requests in the kernel's log, the hold "
                "said %zu times in the console's, %zu failures logged while it polled\n",
                refused, said, failedMeanwhile);
    std::fflush(stdout);
}

TEST_F(StackBesideTheKernelsDriver, TheUserTakesControlChangesTheMixAndGivesAudioBack)
{
    // Held by the kernel's driver: the banner offers to take control.
    ASSERT_TRUE(PumpUntil([&] { return view.HoldAction() == "Take control"; }, kStackBound)) << view.HoldAction();
    Step("ql4-usbip", "held by snd-usb-audio, banner shown");

    // Taken from the banner: the unit's level (-10 dB) read, and the banner offering to give
    // audio back, whichever of the two comes first.
    TakeControl(-10.f);
    if (HasFatalFailure() || HasNonfatalFailure())
        return;
    EXPECT_TRUE(TestSupport::WaitUntil([] { return !AlsaCardOfTheUnit(); }, kStackBound));
    Step("ql4-usbip", "taken, state read");

    // The mix reaches the firmware model behind the kernel's driver.
    WidgetSets("MainMixChanMute_3", 1.f);
    WidgetSets("MainMixBusLevel", Param("MainMixBusLevel").ToNormalized(-6.f));
    EXPECT_TRUE(PumpUntil(
        [&] {
            const std::optional<uint16_t> mute = ModelWord(76), level = ModelWord(69);
            return mute && (*mute & 8) != 0 && level && *level == 0xFA00;
        },
        kStackBound));
    Step("ql4-usbip", "mute and level written");

    // The agent lets a unit the console owns go, so the console itself answers the button:
    // once it has read where the button word stands (word 7, on its own), a press changes it.
    EXPECT_TRUE(PumpUntil(
        [&] { return StackCheckRead(g_logFolder + "/usbip-ql4.log").find(" 0700 0000 2 -> ok") != std::string::npos; },
        kStackBound))
        << "the console does not watch the unit's button";
    std::ofstream(g_logFolder + "/usbip-ql4.controls") << "press\n" << std::flush;
    EXPECT_TRUE(PumpUntil([&] { return view.BroughtToFront() == 1; }, kStackBound));
    Step("ql4-usbip", "button press brought the console forward");

    // Given back: the card comes back and the banner offers control again.
    ASSERT_TRUE(view.ClickHoldButton());
    EXPECT_TRUE(TestSupport::WaitUntil(AlsaCardOfTheUnit, kStackBound));
    EXPECT_TRUE(PumpUntil([&] { return view.HoldAction() == "Take control"; }, kStackBound));
    Step("ql4-usbip", "audio given back, card listed");
}

// Taken and given back again and again while the console's pollers run (meters, the button
// word, the clock): the kernel's driver gets the whole unit back every time.
// As many rounds as QC_LANE_GIVE_BACKS asks (20 unless said): the lane runs them once with
// this user's agent beside, and once with another user's agent holding the unit open.
TEST_F(StackBesideTheKernelsDriver, GivingBackBringsTheCardBackEveryTime)
{
    const char* asked = std::getenv("QC_LANE_GIVE_BACKS");
    const int rounds = asked != nullptr ? std::max(1, std::atoi(asked)) : 20;
    ASSERT_TRUE(PumpUntil([&] { return view.HoldAction() == "Take control"; }, kStackBound)) << view.HoldAction();
    std::vector<double> takes, gives;
    int back = 0;
    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE(round);
        takes.push_back(TakeControl(-6.f));
        // The pollers reach the unit while it is taken.
        Pump(100ms);
        gives.push_back(GiveAudioBack());
        if (!AlsaCardWithBothStreams())
            break; // lost until a replug: the rounds after it would only wait
        ++back;
    }
    EXPECT_EQ(back, rounds);
    EXPECT_EQ(log.Count("could not be given back"), 0u);
    std::printf("LANE-STACK ql4-usbip given back %d of %d times, the card with both streams each time\n", back, rounds);
    PrintBench("take_control_to_state_in_registry", takes,
               "the banner's button until the unit's state is in the console's registry");
    PrintBench("give_audio_back_to_card", gives, "the banner's button until snd-usb-audio lists both streams");
}

// A port reset while the console holds the unit (a firmware tool, hub error recovery, a
// resume) ends usbfs's claim and snd-usb-audio binds the unit again: the console notices,
// offers control again without a replug, and taking it reaches the unit.
TEST_F(StackBesideTheKernelsDriver, AResetWhileHeldIsRecoveredWithoutAReplug)
{
    ASSERT_TRUE(PumpUntil([&] { return view.HoldAction() == "Take control"; }, kStackBound)) << view.HoldAction();
    TakeControl(-6.f);
    ASSERT_TRUE(TestSupport::WaitUntil([] { return !AlsaCardOfTheUnit(); }, kStackBound));
    const size_t linesBefore = log.Size();
    ASSERT_TRUE(ResetTheUnit()) << "USBDEVFS_RESET failed";
    EXPECT_TRUE(TestSupport::WaitUntil(AlsaCardWithBothStreams, kStackBound)) << "snd-usb-audio did not bind again";
    EXPECT_TRUE(PumpUntil([&] { return view.HoldAction() == "Take control"; }, kStackBound)) << view.HoldAction();
    Pump(1s);
    EXPECT_EQ(log.CountFrom(linesBefore, "Failed to open device"), 0u);
    EXPECT_EQ(log.CountFrom(linesBefore, "Invalid device"), 0u);
    Step("ql4-usbip", "reset while held: shown as the kernel's again");
    TakeControl(-6.f);
    GiveAudioBack();
    Step("ql4-usbip", "control taken again after the reset and given back");
}

// De-authorised while held, for five seconds (a USB guard, a hub fault): the unit stays on
// the bus without its interfaces. The console says so once and offers no give-back it cannot
// make; authorised again, snd-usb-audio binds the unit and control can be taken again.
TEST_F(StackBesideTheKernelsDriver, AUnitDeauthorisedWhileHeldIsSaidOnceAndRecovers)
{
    ASSERT_TRUE(PumpUntil([&] { return view.HoldAction() == "Take control"; }, kStackBound)) << view.HoldAction();
    TakeControl(-6.f);
    const size_t linesBefore = log.Size();
    ASSERT_TRUE(AuthoriseTheUnit(false)) << "the unit's authorized switch was not found";
    Pump(5s);
    const std::string failed = log.TextFrom(linesBefore, "TUSB Command failed");
    std::map<std::string, int> said;
    size_t failures = 0;
    for (size_t at = failed.find("TUSB Command failed"); at != std::string::npos;
         at = failed.find("TUSB Command failed", at + 1))
    {
        ++said[failed.substr(at, failed.find('\n', at) - at)];
        ++failures;
    }
    // Each refusal said once or twice (again when the hold it follows changes), as the console
    // says a lasting one; a poll failing on and on would repeat its line several times a second.
    for (const auto& [line, times] : said)
        EXPECT_LE(times, 2) << line;
    EXPECT_EQ(log.CountFrom(linesBefore, "generic error"), 0u) << failed;
    EXPECT_NE(view.HoldAction(), "Give audio back");
    ASSERT_TRUE(AuthoriseTheUnit(true));
    EXPECT_TRUE(TestSupport::WaitUntil(AlsaCardWithBothStreams, kStackBound)) << "snd-usb-audio did not bind again";
    EXPECT_TRUE(PumpUntil([&] { return view.HoldAction() == "Take control"; }, kStackBound)) << view.HoldAction();
    std::printf("LANE-STACK ql4-usbip de-authorised 5 s while held: %zu failed requests logged, the kernel's again "
                "after\n",
                failures);
    TakeControl(-6.f);
    GiveAudioBack();
    Step("ql4-usbip", "control taken again after the de-authorise and given back");
}

// The unit's device unbound from usbcore's driver and bound again (what a suspend, usbreset or
// a power-management tool does: echo B-P > /sys/bus/usb/drivers/usb/unbind, then bind).
bool RebindTheUnitInPlace()
{
    const std::string device = std::filesystem::path(UnitSysfsFolder()).filename().string();
    if (device.empty())
        return false;
    for (const char* step : {"unbind", "bind"})
    {
        std::ofstream file(std::string("/sys/bus/usb/drivers/usb/") + step);
        file << device << std::flush;
        if (!file)
            return false;
    }
    return true;
}

// The device unbound and bound again in place while the console shows the unit: every usbfs
// file open on the device is ended and no arrival follows. The kernel's driver has the unit
// again, the banner offers "Take control", and a take and a give-back work, as after a replug.
TEST_F(StackBesideTheKernelsDriver, AUnitUnboundAndBoundAgainInPlaceIsAUnitAgain)
{
    ASSERT_TRUE(PumpUntil([&] { return view.HoldAction() == "Take control"; }, kStackBound)) << view.HoldAction();
    ASSERT_TRUE(RebindTheUnitInPlace()) << "the unit's device could not be unbound and bound";
    EXPECT_TRUE(TestSupport::WaitUntil(AlsaCardWithBothStreams, kStackBound)) << "snd-usb-audio did not bind";
    EXPECT_EQ(view.HoldAction(), "Take control");
    TakeControl(-6.f);
    GiveAudioBack();
    Step("ql4-usbip", "unbound and bound again in place while shown: a unit to take again");
}

// Whether a process holds a lock on the unit's device node (the take's lock), by /proc/locks.
bool UnitNodeLocked()
{
    const std::string folder = UnitSysfsFolder();
    int bus = 0, device = 0;
    std::ifstream(folder + "/busnum") >> bus;
    std::ifstream(folder + "/devnum") >> device;
    char node[64];
    std::snprintf(node, sizeof(node), "/dev/bus/usb/%03d/%03d", bus, device);
    struct stat info = {};
    if (folder.empty() || ::stat(node, &info) != 0)
        return false;
    const std::string inode = ":" + std::to_string(info.st_ino) + " ";
    return StackCheckRead("/proc/locks").find(inode) != std::string::npos;
}

// The same with the unit taken at the unbind, its notice reader waiting on the interrupt
// endpoint inside libusb's event handling when the files end (whether libusb then takes the
// device for unplugged depends on who runs first: three rounds): the take ends with them (its
// mark and lock go), the kernel's driver has the unit from the bind on, the banner offers
// "Take control", and a take and a give-back work, as after a replug.
TEST_F(StackBesideTheKernelsDriver, AUnitTakenWhenUnboundAndBoundAgainIsAUnitAgain)
{
    ASSERT_TRUE(PumpUntil([&] { return view.HoldAction() == "Take control"; }, kStackBound)) << view.HoldAction();
    const std::string marks = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/tarvel-usb";
    const auto marked = [&marks] {
        std::error_code error;
        return std::filesystem::directory_iterator(marks, error) != std::filesystem::directory_iterator();
    };
    TakeControl(-6.f);
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_TRUE(TestSupport::WaitUntil([] { return !AlsaCardOfTheUnit(); }, kStackBound));
        ASSERT_TRUE(UnitNodeLocked()) << "the take holds no lock on the unit's node";
        ASSERT_TRUE(marked()) << "the take left no mark in " << marks;
        const size_t linesBefore = log.Size();
        ASSERT_TRUE(RebindTheUnitInPlace()) << "the unit's device could not be unbound and bound";
        EXPECT_TRUE(TestSupport::WaitUntil(AlsaCardWithBothStreams, kStackBound)) << "snd-usb-audio did not bind";
        EXPECT_TRUE(PumpUntil([&] { return view.HoldAction() == "Take control"; }, kStackBound)) << view.HoldAction();
        EXPECT_TRUE(PumpUntil([&] { return !marked() && !UnitNodeLocked(); }, kStackBound))
            << "the take's mark or lock stayed";
        EXPECT_EQ(log.CountFrom(linesBefore, "the device was disconnected"), 0u);
        TakeControl(-6.f);
        if (HasFailure())
            return;
    }
    GiveAudioBack();
    Step("ql4-usbip", "unbound and bound again in place while taken, three times: a unit to take again");
}

// The driver of the unit's interface 0, by name ("usbfs": a program's claim); empty with none.
std::string ControlInterfaceDriver()
{
    const std::string folder = UnitSysfsFolder();
    std::error_code error;
    const auto driver = std::filesystem::read_symlink(
        folder + "/" + std::filesystem::path(folder).filename().string() + ":1.0/driver", error);
    return error ? std::string() : driver.filename().string();
}

// snd-usb-audio reloaded (Debian's "alsa force-reload", a change of its options) while the
// console shows the unit without having taken it: the console holds interface 0 only while no
// kernel driver is there, and the card is back with the module.
TEST_F(StackBesideTheKernelsDriver, AModuleReloadWhileShownGivesTheCardBack)
{
    ASSERT_TRUE(PumpUntil([&] { return view.HoldAction() == "Take control"; }, kStackBound)) << view.HoldAction();
    ASSERT_EQ(std::system("rmmod snd_usb_audio"), 0);
    EXPECT_TRUE(PumpUntil([] { return ControlInterfaceDriver() == "usbfs"; }, kStackBound))
        << "interface 0 held by " << ControlInterfaceDriver() << " without the module";
    ASSERT_EQ(std::system("insmod /lib/modules/snd-usb-audio.ko"), 0);
    EXPECT_TRUE(PumpUntil(AlsaCardWithBothStreams, kStackBound))
        << "the card did not come back with the module: interface 0 held by " << ControlInterfaceDriver();
    EXPECT_TRUE(PumpUntil([&] { return view.HoldAction() == "Take control"; }, kStackBound)) << view.HoldAction();
    Step("ql4-usbip", "module reloaded while shown: the card back with it");
}

int main(int argc, char** argv)
{
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: kernel_lane_stack_check GADGET-FOLDER LOG-FOLDER [gtest flags]\n");
        return 2;
    }
    g_gadgetFolder = argv[1];
    g_logFolder = argv[2];
    // The program's log lines go to a file beside the gadgets' logs, the test's to the console.
    std::ofstream logFile(g_logFolder + "/stack-check.log");
    std::cout.rdbuf(logFile.rdbuf());
    // The controller starts the local message server: its socket goes to a private folder.
    // One the lane gives is kept: the agent beside the console shares it (the owner locks).
    std::string runtime = (std::filesystem::temp_directory_path() / "qc-lane-XXXXXX").string();
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr && mkdtemp(runtime.data()) != nullptr)
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    Tarvel::Baltaro::SetMessageThreadViolationHandler([](const char* function, const char* file, int line) {
        ADD_FAILURE_AT(file, line) << function << " ran off the message thread";
    });
    ::testing::UnitTest::GetInstance()->listeners().Append(new StackCheckMessageManagerReset);
    const int result = RUN_ALL_TESTS();
    juce::DeletedAtShutdown::deleteAll();
    juce::MessageManager::deleteInstance();
    std::cout.rdbuf(nullptr);
    return result;
}
