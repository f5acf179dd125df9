// Runs inside the kernel lane's guest, against a unit served by `qcsim gadget` through
// FunctionFS and dummy_hcd: the USB driver library on a real kernel USB stack. Prints one
// "LANE <step> OK|FAIL ..." line per step and exits non-zero when a step failed.
//
// Usage: usbdriver_lane_check UNPLUG-REQUEST-FILE
//   The check writes UNPLUG-REQUEST-FILE when the guest should take the unit off the bus and
//   put it back (unbind and bind the gadget's UDC); it waits for both hot-plug notices.
// usbdriver_lane_check kernel-hold
//   Against a gadget of the unit's ids whose interface 0 the kernel's audio driver binds: the
//   hold said in words, taking control and giving audio back, with their benchmarks.
// usbdriver_lane_check kernel-hold-model CONTROLS-FIFO MODEL-LOG
//   Against a whole unit served through USB/IP (`qcsim usbip`), whose audio-class descriptors
//   snd-usb-audio binds as on a desktop: the rate of a stream playing through ALSA, taking
//   control (the firmware model's state read, a mute and a level written and read back), a
//   control turned on the unit (a line written to CONTROLS-FIFO) coming as a notice from its
//   interrupt endpoint (the model logs each report it sends, in MODEL-LOG), giving audio back
//   (the ALSA card again), and the mix left as it was by an audio server's ALSA writes.
// usbdriver_lane_check hold-and-wait READY-FILE [held|take|give-back [INDEX]]
//   Takes control of that unit (of the unit at INDEX of two), writes READY-FILE and waits to
//   be killed: holding it, or inside the take (READY-FILE written before it) or inside a
//   give-back (after the take).
// usbdriver_lane_check after-crash [UNITS CARDS]
//   The unit left detached by a killed holder: the next start gives it back (of UNITS units
//   on the bus, CARDS have their ALSA card then).
// usbdriver_lane_check half-card
//   Against the whole unit through USB/IP: streaming interface 1 claimed by another program
//   during a give-back, then let go; the next give-back makes the card whole again.
// usbdriver_lane_check interface-0-unbound
//   Against the whole unit through USB/IP, opened as the console opens it and its hold looked
//   at as the console looks: snd-usb-audio unbound from interface 0 alone through sysfs, then
//   detached from it by a USB tool that ends; each time the card comes back with both streams.
// usbdriver_lane_check detach-interface-0
//   A USB tool's detach of the kernel's driver from interface 0 (USBDEVFS_DISCONNECT), then its end.
// usbdriver_lane_check reset-after-rebind
//   Taken, the unit's device unbound and bound again in place, taken again (QC_USB_OWN_CONTEXT=1
//   makes that take reach the unit through a libusb context of its own), then reset: the unit
//   stays (no departure said), is the kernel's again, and is taken and given back.
// usbdriver_lane_check forge-take-mark PID
//   A reader of the unit's node places the lock a take of process PID holds on it, and waits to
//   be killed.
// usbdriver_lane_check read-lock-byte-0
//   A reader of the unit's node holds a read lock on its byte 0, where takes lock, until killed.
// usbdriver_lane_check read-lock-whole
//   The same over the whole node, every take's mark included.
// usbdriver_lane_check stranger-lock
//   The unit's node as udev leaves it (0664, root's): another user, who may only read it,
//   holds every lock it can on it, and the unit opens all the same; a holder who may write it
//   and takes the unit keeps it locked.
#include "driver/TUsbAudioApi.h"

#include <alsa/asoundlib.h>
#include <libusb-1.0/libusb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <signal.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" void tusbaudio_usb_set_hotplug_callback(void (*callback)(void*, const char*, uint16_t, uint16_t, int),
                                                   void* context);
extern "C" uint32_t tusbaudio_usb_unit_hold(uint32_t handle, uint32_t* hold);
extern "C" uint32_t tusbaudio_usb_take_control(uint32_t handle);
extern "C" uint32_t tusbaudio_usb_give_audio_back(uint32_t handle);

namespace
{

int g_failures = 0;
std::atomic<int> g_left{0};
std::atomic<int> g_arrived{0};

void Step(const char* name, bool ok, const std::string& detail = {})
{
    std::printf("LANE %s %s %s\n", name, ok ? "OK" : "FAIL", detail.c_str());
    std::fflush(stdout);
    if (!ok)
        ++g_failures;
}

void OnNotice(void*, const char* path, uint16_t, uint16_t, int arrived)
{
    std::printf("LANE-NOTICE %s %s\n", arrived ? "arrived" : "left", path);
    std::fflush(stdout);
    (arrived ? g_arrived : g_left)++;
}

template <typename Condition>
bool WaitFor(Condition condition, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

uint32_t OpenFirst(uint32_t index = 0, uint32_t units = 1)
{
    uint32_t handle = 0;
    if (!WaitFor([units] { return TUSBAUDIO_EnumerateDevices() == 0 && TUSBAUDIO_GetDeviceCount() == units; }, 10))
        return 0;
    return TUSBAUDIO_OpenDeviceByIndex(index, &handle) == 0 ? handle : 0;
}

// The unit's state record: 95 words.
bool ReadState(uint32_t handle, std::vector<uint16_t>& words)
{
    uint8_t data[190] = {};
    uint32_t n = 0;
    if (TUSBAUDIO_ClassVendorRequestIn(handle, 1, 1, 0xB2, 0, 0, sizeof(data), data, &n, 1000) != 0 || n != 190)
        return false;
    words.resize(95);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<uint16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    return true;
}

// The benchmarks (reported, never a failure): requests straight through libusb, on a handle
// of its own that is closed again before the library opens the unit (usbfs lets one open file
// at a time hold the interface a class request names), then the same requests through the
// library. Each starts with untimed round trips (the guest is still settling after its boot);
// then the round trips are timed alone, in short runs of ten, and the lowest run median is
// compared: the machine's other load only ever adds time, and the two sets cannot run
// interleaved.
struct BenchRequest
{
    const char* name;
    uint8_t request;
    uint16_t wValue;
    uint16_t length;
    int count;
};

const BenchRequest kBenchRequests[] = {
    {"full_state_read", 0xB2, 0, 190, 300},    // the unit's state record
    {"vendor_request", 0xA2, 69 << 8, 2, 500}, // one field: the main bus level
};

double g_directMedianUs[2] = {};

template <typename Request>
double LowestRunMedianUs(int count, int& good, Request request)
{
    for (int i = 0; i < 50; ++i)
        request();
    constexpr int kRun = 10;
    good = 0;
    double lowest = 0;
    for (int run = 0; run < count / kRun; ++run)
    {
        double times[kRun];
        for (double& time : times)
        {
            const auto start = std::chrono::steady_clock::now();
            good += request();
            time = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        }
        std::sort(std::begin(times), std::end(times));
        const double median = (times[kRun / 2 - 1] + times[kRun / 2]) / 2;
        lowest = run == 0 ? median : std::min(lowest, median);
    }
    return lowest;
}

void DirectBench()
{
    libusb_context* context = nullptr;
    if (libusb_init(&context) != 0)
        return;
    libusb_device_handle* direct = nullptr;
    for (int i = 0; i < 100 && direct == nullptr; ++i)
    {
        direct = libusb_open_device_with_vid_pid(context, 0x1D5A, 0xAF70);
        if (direct == nullptr)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (direct != nullptr)
    {
        for (size_t r = 0; r < std::size(kBenchRequests); ++r)
        {
            const BenchRequest& b = kBenchRequests[r];
            uint8_t reply[256];
            int good = 0;
            const double us = LowestRunMedianUs(b.count, good, [&] {
                return libusb_control_transfer(direct, 0xA1, b.request, b.wValue, 0, reply, b.length, 1000) == b.length;
            });
            if (good == b.count)
                g_directMedianUs[r] = us;
            std::printf("LANE-BENCH libusb %s %.0f us, lowest median of runs of ten (%d of %d)\n", b.name, us, good,
                        b.count);
        }
        libusb_close(direct);
    }
    libusb_exit(context);
}

void LibraryBench(uint32_t handle)
{
    for (size_t r = 0; r < std::size(kBenchRequests); ++r)
    {
        const BenchRequest& b = kBenchRequests[r];
        uint8_t reply[256];
        int good = 0;
        const double us = LowestRunMedianUs(b.count, good, [&] {
            uint32_t n = 0;
            return TUSBAUDIO_ClassVendorRequestIn(handle, 1, 1, b.request, 0, b.wValue, b.length, reply, &n, 1000) ==
                       0 &&
                   n == b.length;
        });
        std::printf("LANE-BENCH library %s %.0f us, lowest median of runs of ten (%d of %d)\n", b.name, us, good,
                    b.count);
        if (good == b.count && g_directMedianUs[r] > 0)
            std::printf("LANE-BENCH ratio %s library / libusb %.3f\n", b.name, us / g_directMedianUs[r]);
    }
}

// The same vendor request through both, in turns, so that both meet the same load: one the
// device itself is asked (no interface to hold, so a handle of its own may ask it beside the
// library's), which the unit answers with a stall as it answers every device request.
void InterleavedBench(uint32_t handle)
{
    libusb_context* context = nullptr;
    if (libusb_init(&context) != 0)
        return;
    if (libusb_device_handle* direct = libusb_open_device_with_vid_pid(context, 0x1D5A, 0xAF70))
    {
        constexpr int kCount = 400;
        std::vector<double> library, straight;
        int answered = 0;
        for (int i = 0; i < kCount + 50; ++i)
        {
            uint8_t reply[8];
            uint32_t status = 0;
            int r = 0;
            const auto viaLibrary = [&] {
                uint32_t n = 0;
                const auto start = std::chrono::steady_clock::now();
                status = TUSBAUDIO_ClassVendorRequestIn(handle, 0, 0, 0x01, 0, 0, 8, reply, &n, 1000);
                return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
            };
            const auto viaLibusb = [&] {
                const auto start = std::chrono::steady_clock::now();
                r = libusb_control_transfer(direct, 0xC0, 0x01, 0, 0, reply, 8, 1000);
                return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
            };
            // Each goes first in every other turn.
            double l = 0, d = 0;
            if (i % 2 == 0)
            {
                l = viaLibrary();
                d = viaLibusb();
            }
            else
            {
                d = viaLibusb();
                l = viaLibrary();
            }
            if (i < 50)
                continue; // untimed
            answered += status == 0xEE000064u && r == LIBUSB_ERROR_PIPE;
            library.push_back(l);
            straight.push_back(d);
        }
        std::sort(library.begin(), library.end());
        std::sort(straight.begin(), straight.end());
        const double libraryUs = library[library.size() / 2];
        const double libusbUs = straight[straight.size() / 2];
        std::printf("LANE-BENCH interleaved device_request library %.0f us, libusb %.0f us median (%d of %d stalled "
                    "on both)\n",
                    libraryUs, libusbUs, answered, kCount);
        if (answered >= kCount * 9 / 10) // a turn the loaded machine let time out is left in
            std::printf("LANE-BENCH ratio interleaved device_request library / libusb %.3f\n", libraryUs / libusbUs);
        libusb_close(direct);
    }
    libusb_exit(context);
}

// The folder of the ALSA card of the unit's ids in /proc/asound, or empty when none is listed.
std::string AlsaCardFolder()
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

// The kernel's audio driver has the unit.
bool AlsaCardPresent()
{
    return !AlsaCardFolder().empty();
}

// ALSA cards of the unit's ids: one a unit that the kernel's audio driver has.
int AlsaCardCount()
{
    int count = 0;
    for (int card = 0; card < 32; ++card)
    {
        std::ifstream usbid("/proc/asound/card" + std::to_string(card) + "/usbid");
        std::string id;
        count += usbid >> id && id == "1d5a:af70" ? 1 : 0;
    }
    return count;
}

// What snd-usb-audio made of the unit's streaming interfaces: its stream file names both
// directions.
std::string AlsaStreams()
{
    const std::string folder = AlsaCardFolder();
    if (folder.empty())
        return {};
    std::ifstream stream(folder + "/stream0");
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

uint32_t Hold(uint32_t handle)
{
    uint32_t hold = 99;
    tusbaudio_usb_unit_hold(handle, &hold);
    return hold;
}

double MsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

constexpr uint32_t kStalled = 0xEE000064u;
constexpr uint32_t kHeldByKernel = 0xEE000007u;
constexpr uint32_t kKernelHasTheRate = 0xEE001001u;

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The unit's ALSA card as "hw:N".
std::string AlsaCardName()
{
    const std::string folder = AlsaCardFolder();
    return folder.empty() ? std::string() : "hw:" + folder.substr(std::string("/proc/asound/card").size());
}

// Opens the unit's playback stream as an audio server does: the first format and the fewest
// channels it offers, at the rate asked. Null when it cannot.
snd_pcm_t* OpenPlayback(unsigned rate, snd_pcm_uframes_t& period)
{
    snd_pcm_t* pcm = nullptr;
    const std::string card = AlsaCardName();
    if (card.empty() || snd_pcm_open(&pcm, (card + ",0").c_str(), SND_PCM_STREAM_PLAYBACK, 0) != 0)
        return nullptr;
    snd_pcm_hw_params_t* params = nullptr;
    snd_pcm_hw_params_alloca(&params);
    unsigned channels = 0;
    int dir = 0;
    period = 0;
    if (snd_pcm_hw_params_any(pcm, params) < 0 ||
        snd_pcm_hw_params_set_access(pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
        snd_pcm_hw_params_set_format_first(pcm, params, nullptr) < 0 ||
        snd_pcm_hw_params_set_channels_first(pcm, params, &channels) < 0 ||
        snd_pcm_hw_params_set_rate(pcm, params, rate, 0) < 0 || snd_pcm_hw_params(pcm, params) < 0 ||
        snd_pcm_hw_params_get_period_size(params, &period, &dir) < 0 || snd_pcm_prepare(pcm) < 0)
    {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return pcm;
}

// Silence played on the unit, as a desktop plays through it, until Stop.
class Playback
{
public:
    bool Start(unsigned rate)
    {
        snd_pcm_uframes_t period = 0;
        m_pcm = OpenPlayback(rate, period);
        if (m_pcm == nullptr)
            return false;
        const ssize_t bytes = snd_pcm_frames_to_bytes(m_pcm, static_cast<snd_pcm_sframes_t>(period));
        m_thread = std::thread([this, period, bytes] {
            std::vector<uint8_t> silence(static_cast<size_t>(std::max<ssize_t>(bytes, 0)));
            while (!m_stop)
            {
                const snd_pcm_sframes_t r = snd_pcm_writei(m_pcm, silence.data(), period);
                if (r == -EPIPE)
                    snd_pcm_prepare(m_pcm);
                else if (r < 0 && r != -EAGAIN)
                    return;
            }
        });
        return true;
    }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
        {
            snd_pcm_drop(m_pcm);
            m_thread.join();
        }
        if (m_pcm != nullptr)
            snd_pcm_close(m_pcm);
        m_pcm = nullptr;
    }
    ~Playback() { Stop(); }

private:
    snd_pcm_t* m_pcm = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};

// What PipeWire's ALSA handling does at each appearance of the card: the stream prepared at
// a rate and then at another, and every mixer control written (the feature unit's volumes,
// here about two thirds up their range, and switches). The count of values written.
int AlsaWritesAsAnAudioServer()
{
    for (unsigned rate : {44100u, 48000u})
    {
        snd_pcm_uframes_t period = 0;
        if (snd_pcm_t* pcm = OpenPlayback(rate, period))
            snd_pcm_close(pcm);
        else
            return -1;
    }
    snd_ctl_t* ctl = nullptr;
    if (snd_ctl_open(&ctl, AlsaCardName().c_str(), 0) != 0)
        return -1;
    snd_ctl_elem_list_t* list = nullptr;
    snd_ctl_elem_list_alloca(&list);
    snd_ctl_elem_list(ctl, list);
    const unsigned count = snd_ctl_elem_list_get_count(list);
    snd_ctl_elem_list_alloc_space(list, count);
    snd_ctl_elem_list(ctl, list);
    int written = 0;
    for (unsigned i = 0; i < count; ++i)
    {
        snd_ctl_elem_id_t* id = nullptr;
        snd_ctl_elem_id_alloca(&id);
        snd_ctl_elem_list_get_id(list, i, id);
        snd_ctl_elem_info_t* info = nullptr;
        snd_ctl_elem_info_alloca(&info);
        snd_ctl_elem_info_set_id(info, id);
        if (snd_ctl_elem_info(ctl, info) != 0 || !snd_ctl_elem_info_is_writable(info))
            continue;
        const snd_ctl_elem_type_t type = snd_ctl_elem_info_get_type(info);
        if (type != SND_CTL_ELEM_TYPE_INTEGER && type != SND_CTL_ELEM_TYPE_BOOLEAN)
            continue;
        snd_ctl_elem_value_t* value = nullptr;
        snd_ctl_elem_value_alloca(&value);
        snd_ctl_elem_value_set_id(value, id);
        const long low = type == SND_CTL_ELEM_TYPE_INTEGER ? snd_ctl_elem_info_get_min(info) : 0;
        const long high = type == SND_CTL_ELEM_TYPE_INTEGER ? snd_ctl_elem_info_get_max(info) : 1;
        for (unsigned channel = 0; channel < snd_ctl_elem_info_get_count(info); ++channel)
            if (type == SND_CTL_ELEM_TYPE_INTEGER)
                snd_ctl_elem_value_set_integer(value, channel, low + (high - low) * 2 / 3);
            else
                snd_ctl_elem_value_set_boolean(value, channel, 1);
        if (snd_ctl_elem_write(ctl, value) >= 0)
            written += static_cast<int>(snd_ctl_elem_info_get_count(info));
    }
    snd_ctl_elem_list_free_space(list);
    snd_ctl_close(ctl);
    return written;
}

double Median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    return n == 0 ? 0 : n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

void PrintBench(const char* name, std::vector<double> samples)
{
    if (samples.empty())
        return;
    const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
    std::printf("LANE-BENCH %s median %.1f ms, spread %.1f-%.1f ms over %zu\n", name, Median(samples), *low, *high,
                samples.size());
}

int KernelHoldCheck()
{
    Step("kernel-bound", WaitFor(AlsaCardPresent, 30), "an ALSA card of 1d5a:af70");
    uint32_t handle = OpenFirst();
    Step("enumerate-beside-kernel", handle != 0);
    if (handle == 0)
        return 1;
    uint8_t data[190] = {};
    uint32_t n = 0;
    const uint32_t hold = Hold(handle);
    const uint32_t refused = TUSBAUDIO_ClassVendorRequestIn(handle, 1, 1, 0xB2, 0, 0, 190, data, &n, 1000);
    const std::string words = TUSBAUDIO_StatusCodeStringA(refused);
    Step("hold-said", hold == 1 && refused == kHeldByKernel && words.find("snd-usb-audio") != std::string::npos,
         "hold " + std::to_string(hold) + ": " + words);
    TUsbAudioClockSource clock = {};
    const uint32_t rateHeld = TUSBAUDIO_GetCurrentClockSource(handle, &clock);
    // f_midi's audio-control interface declares no clock: there is none to describe. (The
    // unit over USB/IP, with its clock, checks the rate beside the kernel's driver.)
    Step("no-clock-beside-kernel", rateHeld == 0xEE000030u,
         std::string("the interface declares no clock: ") + TUSBAUDIO_StatusCodeStringA(rateHeld));
    // A device request is not refused beside the kernel's driver: the gadget itself answers
    // it (with a stall, as it answers every unknown request).
    const uint32_t device = TUSBAUDIO_ClassVendorRequestIn(handle, 0, 0, 0x01, 0, 0, 8, data, &n, 1000);
    Step("device-request-beside-kernel", device == kStalled, TUSBAUDIO_StatusCodeStringA(device));

    // Taken: the class requests reach the unit (its clock's rate is read from it), and the
    // kernel's card goes.
    // A unit with a clock answers its rate; the lane's (f_midi's interface 0) has none.
    const bool hasClock = rateHeld != 0xEE000030u;
    auto start = std::chrono::steady_clock::now();
    const uint32_t take = tusbaudio_usb_take_control(handle);
    const uint32_t reached = TUSBAUDIO_ClassVendorRequestIn(handle, 1, 1, 0xB2, 0, 0, 190, data, &n, 1000);
    const uint32_t rate = hasClock ? TUSBAUDIO_GetCurrentClockSource(handle, &clock) : 0;
    const double takeMs = MsSince(start);
    Step("take-control", take == 0 && Hold(handle) == 3, TUSBAUDIO_StatusCodeStringA(take));
    Step("class-request-reaches-unit", reached == kStalled || reached == 0,
         std::string("a state read: ") + TUSBAUDIO_StatusCodeStringA(reached));
    if (hasClock)
        Step("rate-read-from-unit", rate == 0 && clock.sampleRate != 0,
             std::to_string(clock.sampleRate) + " Hz (" + TUSBAUDIO_StatusCodeStringA(rate) + ")");
    Step("card-gone-while-held", WaitFor([] { return !AlsaCardPresent(); }, 10));
    std::printf("LANE-BENCH take_control_to_unit_reached %.1f ms (detach, claim, a state read and the rate where there "
                "is a clock)\n",
                takeMs);

    start = std::chrono::steady_clock::now();
    const uint32_t give = tusbaudio_usb_give_audio_back(handle);
    const bool back = WaitFor(AlsaCardPresent, 30);
    const double giveMs = MsSince(start);
    Step("give-audio-back", give == 0 && back && Hold(handle) == 1, TUSBAUDIO_StatusCodeStringA(give));
    std::printf("LANE-BENCH give_audio_back_to_alsa_card %.1f ms\n", giveMs);
    const uint32_t heldAgain = TUSBAUDIO_ClassVendorRequestIn(handle, 1, 1, 0xB2, 0, 0, 190, data, &n, 1000);
    Step("held-again-said", heldAgain == kHeldByKernel, TUSBAUDIO_StatusCodeStringA(heldAgain));

    // The last close gives it back too.
    const bool taken = tusbaudio_usb_take_control(handle) == 0 && WaitFor([] { return !AlsaCardPresent(); }, 10);
    TUSBAUDIO_CloseDevice(handle);
    Step("close-gives-back", taken && WaitFor(AlsaCardPresent, 30));
    std::printf("LANE-DONE failures=%d\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}

// Waits for the next notice of the unit; its kind, or 0 after `seconds`.
uint32_t NextNotice(uint32_t handle, int seconds, std::vector<uint8_t>& payload)
{
    uint32_t kind = 0;
    WaitFor(
        [&] {
            uint8_t buffer[16] = {};
            uint32_t count = 0;
            if (TUSBAUDIO_ReadDeviceNotification(handle, &kind, buffer, sizeof(buffer), &count) != 0)
                return false;
            payload.assign(buffer, buffer + count);
            return kind != 0;
        },
        seconds);
    return kind;
}

int KernelHoldModelCheck(const char* controlsFifo, const char* modelLog)
{
    Step("model-kernel-bound", WaitFor(AlsaCardPresent, 60), "an ALSA card of 1d5a:af70 on the unit's own descriptors");
    const std::string streams = AlsaStreams();
    Step("model-card-has-streams",
         streams.find("Playback:") != std::string::npos && streams.find("Capture:") != std::string::npos,
         streams.substr(0, streams.find('\n')));
    uint32_t handle = OpenFirst();
    Step("model-enumerate-beside-kernel", handle != 0);
    if (handle == 0)
        return 1;
    std::vector<uint16_t> words;
    uint8_t data[190] = {};
    uint32_t n = 0;
    const uint32_t refused = TUSBAUDIO_ClassVendorRequestIn(handle, 1, 1, 0xB2, 0, 0, 190, data, &n, 1000);
    const std::string refusal = TUSBAUDIO_StatusCodeStringA(refused);
    Step("model-held-said",
         Hold(handle) == 1 && refused == kHeldByKernel && refusal.find("snd-usb-audio") != std::string::npos,
         "hold " + std::to_string(Hold(handle)) + ": " + refusal);

    // A stream plays at 48000 Hz, as an audio server plays it: the rate is ALSA's, and a
    // change is refused naming the audio server that sets it.
    Playback playback;
    const bool playing = playback.Start(48000);
    TUsbAudioClockSource clock = {};
    uint32_t rateStatus = 1;
    WaitFor(
        [&] {
            rateStatus = TUSBAUDIO_GetCurrentClockSource(handle, &clock);
            return rateStatus == 0 && clock.sampleRate != 0;
        },
        10);
    const uint32_t change = TUSBAUDIO_SetSampleRate(handle, 44100);
    const std::string changeWords = TUSBAUDIO_StatusCodeStringA(change);
    Step("rate-beside-kernel",
         playing && rateStatus == 0 && clock.sampleRate == 48000 && change == kKernelHasTheRate &&
             changeWords.find("PipeWire") != std::string::npos,
         std::string(playing ? "playing, " : "no stream, ") + std::to_string(clock.sampleRate) +
             " Hz; a change: " + changeWords);
    playback.Stop();

    const auto start = std::chrono::steady_clock::now();
    const uint32_t take = tusbaudio_usb_take_control(handle);
    const bool read = ReadState(handle, words);
    const double takeMs = MsSince(start);
    // The unit kept the mix the console gave it before (-6 dB in word 69, in 8.8 dB).
    Step("model-state-read-after-take", take == 0 && read && words[69] == 0xFA00,
         std::string(TUSBAUDIO_StatusCodeStringA(take)) + ", word 69 = " + (read ? std::to_string(words[69]) : "-"));
    std::printf("LANE-BENCH take_control_to_state_read %.1f ms (detach from snd-usb-audio, claim, the whole state "
                "record read from the firmware model)\n",
                takeMs);
    Step("model-card-gone-while-held", WaitFor([] { return !AlsaCardPresent(); }, 10));

    // A mute (bit 3 of word 76) and a level (-3 dB in word 69), read back from the model.
    const uint8_t mute[1] = {1};
    const uint8_t level[2] = {0x00, 0xFD};
    const uint32_t m = TUSBAUDIO_ClassVendorRequestOut(handle, 1, 1, 0x22, 0, 0x4C03, 1, mute, &n, 1000);
    const uint32_t l = TUSBAUDIO_ClassVendorRequestOut(handle, 1, 1, 0x22, 0, 0x4500, 2, level, &n, 1000);
    const bool back = ReadState(handle, words);
    Step("model-mute-and-level-written", m == 0 && l == 0 && back && (words[76] & 8) != 0 && words[69] == 0xFD00,
         back ? "word 76 = " + std::to_string(words[76]) + ", word 69 = " + std::to_string(words[69]) : "no state");

    // A control turned on the unit, five times: each notice comes from the interrupt endpoint
    // (the model logs each report it sends there), not from a poll.
    std::vector<uint8_t> payload;
    std::vector<double> noticeMs;
    int fromEndpoint = 0;
    for (int turn = 0; turn < 5; ++turn)
    {
        while (NextNotice(handle, 0, payload) != 0)
        {
        }
        const std::string logBefore = ReadText(modelLog);
        const auto turned = std::chrono::steady_clock::now();
        std::ofstream(controlsFifo) << "turn 10 1 0 " << (turn % 2 == 0 ? 1 : 0) << "\n" << std::flush;
        const uint32_t kind = NextNotice(handle, 10, payload);
        noticeMs.push_back(MsSince(turned));
        const std::string logAfter = ReadText(modelLog);
        const bool sent =
            logAfter.size() > logBefore.size() && logAfter.find("notice sent", logBefore.size()) != std::string::npos;
        if (kind == TUSBAUDIO_NOTIFY_MUTE_CHANGE && payload.size() == 3 && payload[0] == 10 &&
            payload[2] == (turn % 2 == 0 ? 1 : 0) && sent)
            ++fromEndpoint;
    }
    Step("model-notice-from-endpoint", fromEndpoint == 5,
         std::to_string(fromEndpoint) + " of 5 notices sent on the interrupt endpoint, median " +
             std::to_string(static_cast<int>(Median(noticeMs))) + " ms");
    PrintBench("turned_on_unit_to_notice", noticeMs);

    // The mix the unit holds, every state word, is what the kernel's driver and an audio
    // server find at the card's next appearance and leave as it is: the feature unit they
    // write is not the mix.
    std::vector<uint16_t> mix;
    const bool mixRead = ReadState(handle, mix);
    const auto giveStart = std::chrono::steady_clock::now();
    const uint32_t give = tusbaudio_usb_give_audio_back(handle);
    const bool card = WaitFor(AlsaCardPresent, 60);
    const double giveMs = MsSince(giveStart);
    Step("model-give-audio-back", give == 0 && card && Hold(handle) == 1, TUSBAUDIO_StatusCodeStringA(give));
    std::printf("LANE-BENCH give_audio_back_to_alsa_card_of_the_model %.1f ms\n", giveMs);
    WaitFor([] { return AlsaStreams().find("Capture:") != std::string::npos; }, 30);
    const size_t logBefore = ReadText(modelLog).size();
    const int written = AlsaWritesAsAnAudioServer();
    const std::string writes = ReadText(modelLog).substr(logBefore);
    size_t featureWrites = 0;
    // The feature unit's CUR requests: "OUT 21 01 <selector, channel> 0a00 ..." (entity 10).
    for (size_t at = writes.find("OUT 21 01 "); at != std::string::npos; at = writes.find("OUT 21 01 ", at + 1))
        if (writes.compare(at + 14, 5, " 0a00") == 0)
            ++featureWrites;
    std::vector<uint16_t> after;
    const bool takenAgain = tusbaudio_usb_take_control(handle) == 0 && ReadState(handle, after);
    size_t changed = 0;
    for (size_t i = 0; takenAgain && mixRead && i < mix.size(); ++i)
        changed += mix[i] != after[i] ? 1 : 0;
    Step("model-mix-kept-after-alsa-writes", mixRead && takenAgain && written > 0 && featureWrites > 0 && changed == 0,
         std::to_string(written) + " values written through ALSA, " + std::to_string(featureWrites) +
             " feature-unit writes reached the model, " + std::to_string(changed) + " of " +
             std::to_string(mix.size()) + " state words changed");
    Step("model-given-back-after-alsa-writes",
         tusbaudio_usb_give_audio_back(handle) == 0 && WaitFor(AlsaCardPresent, 60));
    TUSBAUDIO_CloseDevice(handle);
    std::printf("LANE-DONE failures=%d\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}

// Another program (a virtual machine's USB pass-through, a USB tool) claims streaming
// interface 1 while the unit is taken: the give-back says the card lacks it, and the card has
// one direction. Once that program lets go, the next give-back (nothing taken) brings the card
// with both streams again: the old card's other streaming interface is unbound too before the
// unit is probed again.
int HalfCardCheck()
{
    Step("half-card-kernel-bound", WaitFor(AlsaCardPresent, 60));
    const uint32_t handle = OpenFirst();
    if (handle == 0)
        return 1;
    const uint32_t take = tusbaudio_usb_take_control(handle);
    Step("half-card-taken", take == 0 && WaitFor([] { return !AlsaCardPresent(); }, 10),
         TUSBAUDIO_StatusCodeStringA(take));
    libusb_context* context = nullptr;
    libusb_device_handle* other = nullptr;
    int claimed = LIBUSB_ERROR_OTHER;
    if (libusb_init(&context) == 0)
    {
        other = libusb_open_device_with_vid_pid(context, 0x1D5A, 0xAF70);
        claimed = other != nullptr ? libusb_claim_interface(other, 1) : LIBUSB_ERROR_NO_DEVICE;
    }
    const uint32_t half = tusbaudio_usb_give_audio_back(handle);
    WaitFor(AlsaCardPresent, 30);
    const std::string halfStreams = AlsaStreams();
    const bool one =
        (halfStreams.find("Playback:") != std::string::npos) != (halfStreams.find("Capture:") != std::string::npos);
    Step("half-card-said", claimed == 0 && half == 0xEE001003u && one,
         std::string("interface 1 claimed by another program: ") + libusb_error_name(claimed) + "; " +
             TUSBAUDIO_StatusCodeStringA(half));
    if (other != nullptr)
    {
        libusb_release_interface(other, 1);
        libusb_close(other);
    }
    if (context != nullptr)
        libusb_exit(context);
    const uint32_t whole = tusbaudio_usb_give_audio_back(handle);
    const bool both = WaitFor(
        [] {
            const std::string streams = AlsaStreams();
            return streams.find("Playback:") != std::string::npos && streams.find("Capture:") != std::string::npos;
        },
        10);
    Step("half-card-made-whole", whole == 0 && both && Hold(handle) == 1,
         std::string(TUSBAUDIO_StatusCodeStringA(whole)) + "; the card's streams: " +
             (both                    ? "both"
              : AlsaStreams().empty() ? "no card"
                                      : "one direction"));
    TUSBAUDIO_CloseDevice(handle);
    std::printf("LANE-DONE failures=%d\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}

// Holds the unit until killed: taken (held), inside the take (the take's pause widened by
// QC_USB_TAKE_PAUSE_MS), or inside a give-back (widened by QC_USB_GIVE_BACK_PAUSE_MS).
int HoldAndWait(const char* ready, const std::string& step, int index)
{
    const uint32_t handle = index < 0 ? OpenFirst() : OpenFirst(static_cast<uint32_t>(index), 2);
    if (handle == 0)
    {
        std::printf("LANE hold-and-wait FAIL the unit was not found\n");
        return 1;
    }
    if (step == "take")
        std::ofstream(ready) << "taking\n";
    const int cards = AlsaCardCount();
    if (tusbaudio_usb_take_control(handle) != 0)
    {
        std::printf("LANE hold-and-wait FAIL could not take control\n");
        return 1;
    }
    WaitFor([cards] { return AlsaCardCount() < cards; }, 10);
    if (step != "take")
        std::ofstream(ready) << "held\n";
    if (step == "give-back")
        tusbaudio_usb_give_audio_back(handle);
    std::this_thread::sleep_for(std::chrono::seconds(120));
    return 0;
}

int AfterCrash(uint32_t units, int cards)
{
    if (units == 1)
        Step("killed-holder-left-card-away", !AlsaCardPresent());
    // The next start: every unit opened, as the console and the agent open them.
    std::vector<uint32_t> handles;
    for (uint32_t index = 0; index < units; ++index)
        handles.push_back(OpenFirst(index, units));
    const bool opened = std::count(handles.begin(), handles.end(), 0u) == 0;
    Step("next-start-gives-back", opened && WaitFor([cards] { return AlsaCardCount() == cards; }, 30),
         std::to_string(AlsaCardCount()) + " cards of " + std::to_string(cards));
    for (const uint32_t handle : handles)
        TUSBAUDIO_CloseDevice(handle);
    std::printf("LANE-DONE failures=%d\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}

// Beside another program that has claimed the control interface (an agent, while no kernel
// driver could take the unit): nothing is read, and the hold names a program of another user
// (whose claim this user cannot end) when the claimant is one, else another program.
int ClaimantHold(bool otherUser)
{
    const uint32_t handle = OpenFirst();
    std::vector<uint16_t> words;
    const bool read = handle != 0 && ReadState(handle, words);
    const uint32_t hold = handle != 0 ? Hold(handle) : 99;
    Step(otherUser ? "claimant-of-another-user" : "claimant-of-this-user",
         handle != 0 && !read && hold == (otherUser ? 5u : 2u),
         "state read " + std::string(read ? "yes" : "no") + ", hold " + std::to_string(hold));
    if (handle != 0)
        TUSBAUDIO_CloseDevice(handle);
    std::printf("LANE-DONE failures=%d\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}

// The QL4's node under /dev/bus/usb; empty when it is not on the bus.
std::string UnitNode()
{
    libusb_context* context = nullptr;
    if (libusb_init(&context) != 0)
        return std::string();
    std::string node;
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context, &list);
    for (ssize_t i = 0; i < count && node.empty(); ++i)
    {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(list[i], &descriptor) == 0 && descriptor.idVendor == 0x1D5A &&
            descriptor.idProduct == 0xAF70)
        {
            char path[64];
            std::snprintf(path, sizeof path, "/dev/bus/usb/%03u/%03u", unsigned{libusb_get_bus_number(list[i])},
                          unsigned{libusb_get_device_address(list[i])});
            node = path;
        }
    }
    if (list != nullptr)
        libusb_free_device_list(list, 1);
    libusb_exit(context);
    return node;
}

// A process of the user given that holds a lock on the node until killed; its id once it holds
// it, -1 when it could not. A reader opens the node read-only and takes every lock it can
// (flock's exclusive one, fcntl's read locks over the whole node); a writer holds the write
// lock on byte 0 that a take of the driver holds, on the node opened for writing.
pid_t HoldNodeLock(const std::string& node, uid_t user, bool writer)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close(ready[0]);
        char held = 0;
        if (::setgroups(0, nullptr) == 0 && ::setgid(user) == 0 && ::setuid(user) == 0)
        {
            const int fd = ::open(node.c_str(), (writer ? O_RDWR : O_RDONLY) | O_CLOEXEC);
            struct flock lock = {};
            lock.l_type = writer ? F_WRLCK : F_RDLCK;
            lock.l_whence = SEEK_SET;
            lock.l_len = writer ? 1 : 0;
            held = fd >= 0 && (writer || ::flock(fd, LOCK_EX | LOCK_NB) == 0) && ::fcntl(fd, F_OFD_SETLK, &lock) == 0
                       ? 1
                       : 0;
        }
        (void)!::write(ready[1], &held, 1);
        ::close(ready[1]);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char held = 0;
    const bool told = child > 0 && ::read(ready[0], &held, 1) == 1;
    ::close(ready[0]);
    if (told && held == 1)
        return child;
    if (child > 0)
    {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    return -1;
}

void EndHolder(pid_t holder)
{
    if (holder <= 0)
        return;
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
}

// Opens the unit, reads its state and says who holds it (UnitHold: 0 this program, 2 another).
bool ReadsWhileLocked(uint32_t& hold)
{
    hold = 4;
    const uint32_t handle = OpenFirst();
    if (handle == 0)
        return false;
    std::vector<uint16_t> words;
    const bool read = ReadState(handle, words);
    tusbaudio_usb_unit_hold(handle, &hold);
    TUSBAUDIO_CloseDevice(handle);
    return read;
}

int StrangerLockCheck()
{
    const std::string node = UnitNode();
    Step("stranger-lock-node", !node.empty() && ::chmod(node.c_str(), 0664) == 0, node);
    if (node.empty())
        return 1;
    // A stranger (nobody's uid), who may read the node but not write it.
    const pid_t stranger = HoldNodeLock(node, 65534, false);
    Step("stranger-lock-held", stranger > 0, "uid 65534 holds LOCK_EX and read locks on " + node + ", mode 0664");
    uint32_t hold = 4;
    bool read = ReadsWhileLocked(hold);
    Step("stranger-lock-ignored", stranger > 0 && read && hold == 0,
         "state read " + std::string(read ? "yes" : "no") + ", hold " + std::to_string(hold));
    EndHolder(stranger);
    // A holder who may write the node (its owner) taking the unit keeps it: the unit is another
    // program's.
    const pid_t owner = HoldNodeLock(node, 0, true);
    read = ReadsWhileLocked(hold);
    Step("owner-lock-kept", owner > 0 && !read && hold == 2,
         "state read " + std::string(read ? "yes" : "no") + ", hold " + std::to_string(hold));
    EndHolder(owner);
    read = ReadsWhileLocked(hold);
    Step("lock-gone-reads", read && hold == 0);
    std::printf("LANE-DONE failures=%d\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}

// The unit's folder in sysfs (the QL4's ids); empty when it is not on the bus.
std::string UnitSysfsFolder()
{
    for (int bus = 1; bus < 16; ++bus)
        for (const std::string port : {"1", "2", "3", "4"})
        {
            const std::string folder = "/sys/bus/usb/devices/" + std::to_string(bus) + "-" + port;
            if (ReadText(folder + "/idVendor") == "1d5a\n" && ReadText(folder + "/idProduct") == "af70\n")
                return folder;
        }
    return {};
}

std::string UnitSysfsName()
{
    const std::string folder = UnitSysfsFolder();
    return folder.empty() ? folder : folder.substr(folder.rfind('/') + 1);
}

bool WriteSysfs(const std::string& path, const std::string& text)
{
    std::ofstream file(path);
    file << text << std::flush;
    return static_cast<bool>(file);
}

// The card of the kernel's audio driver has both the playback and the capture stream.
bool BothStreams()
{
    const std::string folder = AlsaCardFolder();
    if (folder.empty())
        return false;
    std::string streams;
    for (int n = 0; n < 4; ++n)
        streams += ReadText(folder + "/stream" + std::to_string(n));
    return streams.find("Playback:") != std::string::npos && streams.find("Capture:") != std::string::npos;
}

// A USB tool's detach of the kernel's driver from interface 0, on a file of its own.
bool DetachInterface0()
{
    const std::string node = UnitNode();
    const int fd = node.empty() ? -1 : ::open(node.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    usbdevfs_ioctl command = {};
    command.ifno = 0;
    command.ioctl_code = USBDEVFS_DISCONNECT;
    const bool done = ::ioctl(fd, USBDEVFS_IOCTL, &command) >= 0;
    ::close(fd);
    return done;
}

int DetachInterface0Tool()
{
    return DetachInterface0() ? 0 : 1;
}

// As the console: its hold looked at every 500 ms until the card has both streams again.
bool HoldLookedAtUntilWhole(uint32_t handle, int seconds)
{
    return WaitFor(
        [handle] {
            Hold(handle);
            std::this_thread::sleep_for(std::chrono::milliseconds(480));
            return BothStreams();
        },
        seconds);
}

int Interface0UnboundCheck()
{
    Step("interface-0-unbound-card", WaitFor(BothStreams, 60));
    const uint32_t handle = OpenFirst();
    if (handle == 0)
        return 1;
    const std::string name = UnitSysfsName();
    const bool unbound = !name.empty() && WriteSysfs("/sys/bus/usb/drivers/snd-usb-audio/unbind", name + ":1.0");
    const bool sysfsWhole = unbound && HoldLookedAtUntilWhole(handle, 30);
    Step("interface-0-unbound-sysfs-console", sysfsWhole && Hold(handle) == 1,
         std::string(unbound ? "unbound" : "not unbound") + ", the card " +
             (sysfsWhole          ? "with both streams"
              : AlsaCardPresent() ? "without both streams"
                                  : "away") +
             ", hold " + std::to_string(Hold(handle)));
    const bool detached = DetachInterface0();
    const bool toolWhole = detached && HoldLookedAtUntilWhole(handle, 30);
    Step("interface-0-detached-by-tool-console", toolWhole && Hold(handle) == 1,
         std::string(detached ? "detached" : "not detached") + ", the card " +
             (toolWhole           ? "with both streams"
              : AlsaCardPresent() ? "without both streams"
                                  : "away") +
             ", hold " + std::to_string(Hold(handle)));
    TUSBAUDIO_CloseDevice(handle);
    std::printf("LANE-DONE failures=%d\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}

int ResetAfterRebindCheck()
{
    tusbaudio_usb_set_hotplug_callback(&OnNotice, nullptr);
    Step("reset-after-rebind-card", WaitFor(BothStreams, 60));
    const uint32_t handle = OpenFirst();
    if (handle == 0)
        return 1;
    const uint32_t first = tusbaudio_usb_take_control(handle);
    const std::string name = UnitSysfsName();
    const bool rebound = !name.empty() && WriteSysfs("/sys/bus/usb/drivers/usb/unbind", name) &&
                         WriteSysfs("/sys/bus/usb/drivers/usb/bind", name);
    // The first look after the bind says who holds it, not "unknown".
    const bool kernelAgain = rebound && WaitFor(AlsaCardPresent, 30);
    const uint32_t firstLook = Hold(handle);
    Step("rebind-first-look", first == 0 && kernelAgain && firstLook == 1,
         std::string(TUSBAUDIO_StatusCodeStringA(first)) + ", rebound " + (rebound ? "yes" : "no") + ", hold " +
             std::to_string(firstLook));
    const uint32_t again = tusbaudio_usb_take_control(handle);
    std::vector<uint16_t> words;
    const bool read = again == 0 && ReadState(handle, words);
    Step("rebind-taken-again", again == 0 && read, TUSBAUDIO_StatusCodeStringA(again));
    // The reset: usbfs's claim ends, and the kernel's driver binds the unit again by itself.
    const std::string node = UnitNode();
    const int fd = node.empty() ? -1 : ::open(node.c_str(), O_RDWR | O_CLOEXEC);
    const bool reset = fd >= 0 && ::ioctl(fd, USBDEVFS_RESET, 0) == 0;
    if (fd >= 0)
        ::close(fd);
    const bool backToKernel = reset && WaitFor([handle] { return Hold(handle) == 1 && BothStreams(); }, 30);
    Step("reset-after-rebind-kernels-again", backToKernel,
         std::string(reset ? "reset" : "not reset") + ", hold " + std::to_string(Hold(handle)));
    const uint32_t third = tusbaudio_usb_take_control(handle);
    const bool readAgain = third == 0 && ReadState(handle, words);
    const uint32_t back = tusbaudio_usb_give_audio_back(handle);
    const bool whole = back == 0 && WaitFor(BothStreams, 30);
    Step("reset-after-rebind-unit-kept", g_left.load() == 0 && readAgain && whole,
         std::to_string(g_left.load()) + " departures said; taken: " + TUSBAUDIO_StatusCodeStringA(third) +
             "; given back: " + TUSBAUDIO_StatusCodeStringA(back));
    TUSBAUDIO_CloseDevice(handle);
    tusbaudio_usb_set_hotplug_callback(nullptr, nullptr);
    std::printf("LANE-DONE failures=%d\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}

// A reader's read lock on one byte of the unit's node, held until the process is killed.
int ReaderLock(off_t start, const char* said, off_t length = 1)
{
    const std::string node = UnitNode();
    const int fd = node.empty() ? -1 : ::open(node.c_str(), O_RDONLY | O_CLOEXEC);
    struct flock lock = {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &lock) != 0)
        return 1;
    std::printf("%s %lld\n", said, static_cast<long long>(start));
    std::fflush(stdout);
    for (;;)
        ::pause();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "kernel-hold")
        return KernelHoldCheck();
    if (argc == 4 && std::string(argv[1]) == "kernel-hold-model")
        return KernelHoldModelCheck(argv[2], argv[3]);
    if ((argc >= 3 && argc <= 5) && std::string(argv[1]) == "hold-and-wait")
        return HoldAndWait(argv[2], argc >= 4 ? argv[3] : "held", argc == 5 ? std::atoi(argv[4]) : -1);
    if (argc == 2 && std::string(argv[1]) == "stranger-lock")
        return StrangerLockCheck();
    if (argc == 2 && std::string(argv[1]) == "half-card")
        return HalfCardCheck();
    if (argc == 3 && std::string(argv[1]) == "claimant-hold")
        return ClaimantHold(std::string(argv[2]) == "other-user");
    if (argc == 2 && std::string(argv[1]) == "after-crash")
        return AfterCrash(1, 1);
    if (argc == 4 && std::string(argv[1]) == "after-crash")
        return AfterCrash(static_cast<uint32_t>(std::max(1, std::atoi(argv[2]))), std::atoi(argv[3]));
    if (argc == 2 && std::string(argv[1]) == "interface-0-unbound")
        return Interface0UnboundCheck();
    if (argc == 2 && std::string(argv[1]) == "detach-interface-0")
        return DetachInterface0Tool();
    if (argc == 2 && std::string(argv[1]) == "reset-after-rebind")
        return ResetAfterRebindCheck();
    if (argc == 3 && std::string(argv[1]) == "forge-take-mark") // the lock a take of that pid holds
        return ReaderLock((off_t{1} << 39) + std::atol(argv[2]), "LANE-FORGED");
    if (argc == 2 && std::string(argv[1]) == "read-lock-byte-0")
        return ReaderLock(0, "LANE-READ-LOCKED");
    if (argc == 2 && std::string(argv[1]) == "read-lock-whole")
        return ReaderLock(0, "LANE-READ-LOCKED", 0);
    if (argc != 2)
    {
        std::fprintf(stderr,
                     "usage: usbdriver_lane_check UNPLUG-REQUEST-FILE | kernel-hold | kernel-hold-model FIFO LOG | "
                     "hold-and-wait FILE [held|take|give-back [INDEX]] | "
                     "after-crash [UNITS CARDS] | stranger-lock | half-card | "
                     "claimant-hold this-user|other-user | interface-0-unbound | detach-interface-0 | "
                     "reset-after-rebind | forge-take-mark PID | read-lock-byte-0 | read-lock-whole\n");
        return 2;
    }
    DirectBench();
    tusbaudio_usb_set_hotplug_callback(&OnNotice, nullptr);
    uint32_t handle = OpenFirst();
    Step("enumerate", handle != 0, "count " + std::to_string(TUSBAUDIO_GetDeviceCount()));
    if (handle == 0)
        return 1;

    char16_t id[512] = {};
    std::string text;
    if (TUSBAUDIO_GetDeviceInstanceIdString(handle, id, 512) == 0)
        for (const char16_t* c = id; *c; ++c)
            text.push_back(static_cast<char>(*c));
    Step("instance-id", text == "USB\\VID_1D5A&PID_AF70\\QL4X240117", text);

    std::vector<uint16_t> before;
    Step("full-state-read", ReadState(handle, before), "95 words");

    // Main mix mute of channel 3 (a bit of word 76) and the main bus level (word 69), at
    // -9 dB: neither the scenario's start (-12 dB), which a firmware restart brings back, nor
    // the stack check's -6 dB, so that only this write can leave it there.
    // The mute goes off first, so that its write changes the word whatever the unit held.
    const uint8_t unmute = 0;
    const uint8_t mute = 1;
    const uint8_t level[2] = {0x00, 0xF7};
    uint32_t n = 0;
    const bool wrote =
        TUSBAUDIO_ClassVendorRequestOut(handle, 1, 1, 0x22, 0, (76 << 8) | 3, 1, &unmute, &n, 1000) == 0 &&
        TUSBAUDIO_ClassVendorRequestOut(handle, 1, 1, 0x22, 0, (76 << 8) | 3, 1, &mute, &n, 1000) == 0 &&
        TUSBAUDIO_ClassVendorRequestOut(handle, 1, 1, 0x22, 0, 69 << 8, 2, level, &n, 1000) == 0;
    std::vector<uint16_t> after;
    const bool seen = wrote && ReadState(handle, after) && (after[76] & (1u << 3)) != 0 && after[69] == 0xF700;
    Step("mute-and-level-written", seen, seen ? "word 76 bit 3 and word 69 = 0xF700" : "");

    // The QL4's 16 meters (the ten sources, then left and right of the main and both cues):
    // fractions of full scale, so none is negative; the sources carry signal, and it moves.
    uint8_t meters[64] = {};
    const auto readMeters = [&](std::vector<int32_t>& values) {
        values.clear();
        if (TUSBAUDIO_ClassVendorRequestIn(handle, 1, 1, 0xC2, 0, 0, 64, meters, &n, 1000) != 0 || n != 64)
            return false;
        for (size_t i = 0; i < 16; ++i)
            values.push_back(static_cast<int32_t>(static_cast<uint32_t>(meters[4 * i]) | (meters[4 * i + 1] << 8) |
                                                  (meters[4 * i + 2] << 16) |
                                                  (static_cast<uint32_t>(meters[4 * i + 3]) << 24)));
        return true;
    };
    std::vector<int32_t> first, second;
    const bool read = readMeters(first);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const bool readAgain = readMeters(second);
    const bool signed_ = read && std::any_of(first.begin(), first.end(), [](int32_t v) { return v < 0; });
    const int sounding =
        read ? static_cast<int>(std::count_if(first.begin(), first.begin() + 10, [](int32_t v) { return v > 0; })) : 0;
    std::string meterText = std::to_string(sounding) + " of 10 sources sounding, first " +
                            (first.empty() ? std::string("none") : std::to_string(first[0]));
    Step("meters", read && readAgain && !signed_ && sounding >= 8 && first != second, meterText);

    uint8_t nothing[4];
    const uint32_t refused = TUSBAUDIO_ClassVendorRequestIn(handle, 1, 1, 0x7F, 0, 0, 4, nothing, &n, 1000);
    Step("refused-request", refused == 0xEE000064u, TUSBAUDIO_StatusCodeStringA(refused));
    uint32_t again = TUSBAUDIO_ClassVendorRequestIn(handle, 1, 1, 0xC2, 0, 0, 64, meters, &n, 1000);
    Step("request-after-refusal", again == 0);

    LibraryBench(handle);
    InterleavedBench(handle);
    const int arrivalsBefore = g_arrived.load();
    std::ofstream(argv[1]) << "unplug\n";
    const bool left = WaitFor([] { return g_left.load() > 0; }, 20);
    Step("unplug-notice", left);
    const uint32_t goneStatus = TUSBAUDIO_ClassVendorRequestIn(handle, 1, 1, 0xC2, 0, 0, 64, meters, &n, 1000);
    Step("unplug", left && goneStatus != 0,
         std::string("request on the old handle: ") + TUSBAUDIO_StatusCodeStringA(goneStatus));
    const bool arrived = WaitFor([arrivalsBefore] { return g_arrived.load() > arrivalsBefore; }, 20);
    TUSBAUDIO_CloseDevice(handle);
    handle = arrived ? OpenFirst() : 0;
    std::vector<uint16_t> back;
    const bool stateBack = handle != 0 && ReadState(handle, back) && back == after;
    Step("replug-notice", arrived);
    Step("replug-state-back", stateBack);

    TUSBAUDIO_CloseDevice(handle);
    tusbaudio_usb_set_hotplug_callback(nullptr, nullptr);
    std::printf("LANE-DONE failures=%d\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
