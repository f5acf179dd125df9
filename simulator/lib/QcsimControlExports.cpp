// The qcsim_ control functions: forward to the process's VirtualDriver and turn its errors
// into return codes and a per-thread message.

#include "SimulatorInstance.h"

#include "qcsim_control.h"

#include "ControlCalls.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <type_traits>

namespace
{

// Lets C callers steer the simulator, running the driver calls on the daemon's client or on the
// in-process driver. Each such call hands Guard a generic lambda that is compiled for both driver
// types, so its body has to fit both; kRemote marks the places where they need different code.
// Argument errors found inside a lambda are thrown as ControlError and become the return code. The
// three inject functions build a qcsim_fault and go through qcsim_add_fault. The text of a failure
// stays in t_lastError, where the thread that made the call can read it with qcsim_last_error.
thread_local std::string t_lastError;

// Runs a control call on the daemon's driver when QC_SIM_DAEMON names one, else on this
// process's own.
template <class Fn>
int Guard(Fn&& fn) noexcept
{
    // Choosing the driver happens inside the guarded lambda, so an exception from Remote() or
    // Instance() is handled like one from fn. What fn returns is dropped; results have to leave
    // through captured variables.
    return qcsim::control::Guard<qcsim::ControlError>(t_lastError, [&] {
        if (auto* remote = qcsim::Remote())
            fn(*remote);
        else
            fn(qcsim::Instance());
    });
}

// In a lambda taking auto& d, decltype(d) is a reference type. Without the decay the comparison
// would be false for the daemon's client too, and the in-process branch would be compiled for it.
template <class D>
constexpr bool kRemote = std::is_same_v<std::decay_t<D>, qcsim::daemon::RemoteDriver>;

// Fixes the exception type to ControlError, so it has to be called inside a Guard lambda: the
// extern "C" functions have no handler of their own.
std::string Serial(const char* serial)
{
    return qcsim::control::Serial<qcsim::ControlError>(serial);
}

using qcsim::control::Optional;

// A file named relative to this process's folder, for a daemon that runs elsewhere.
std::string Absolute(const char* path)
{
    // The error_code overload reports a failure without throwing, and the path then goes out as it
    // was given. With the working folder /work, "a.json" becomes "/work/a.json", which still names
    // the same file for a daemon started in another folder.
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(path, ec);
    return ec ? std::string(path) : absolute.string();
}

} // namespace

extern "C"
{
    int qcsim_reset(const char* scenario_json)
    {
        // Since the lambda is generic, the branch not taken by if constexpr is not instantiated.
        // Each driver type therefore needs just the reset methods of its own branch.
        return Guard([&](auto& d) {
            if constexpr (kRemote<decltype(d)>)
            {
                // The daemon reads a scenario file itself; without one it goes back to the one it
                // started with.
                const char* file = std::getenv("QC_SIM_SCENARIO");
                // Text given by the caller wins over the variable, and an empty variable counts as
                // unset. The variable is read in this process, so it is the caller's environment
                // that decides, not the daemon's.
                if (scenario_json)
                    d.ResetFromText(scenario_json);
                else if (file && *file)
                    d.ResetFromFile(Absolute(file));
                else
                    d.ResetToStart();
            }
            else
            {
                // The scenario is built completely before Reset is entered, so a parse or load
                // error leaves the driver as it was. A null argument reads the environment again
                // instead of reusing the scenario from startup.
                d.Reset(scenario_json ? qcsim::ParseScenario(scenario_json) : qcsim::ScenarioFromEnvironment());
            }
        });
    }

    int qcsim_reset_from_file(const char* path)
    {
        return Guard([&](auto& d) {
            // Has to come before the branches: Absolute builds a std::string from the pointer,
            // which must not be null.
            if (!path)
                throw qcsim::ControlError(QCSIM_E_ARGUMENT, "no path given");
            // The daemon gets a path and opens the file itself, while the in-process driver gets a
            // scenario already loaded here.
            if constexpr (kRemote<decltype(d)>)
                d.ResetFromFile(Absolute(path));
            else
                d.Reset(qcsim::LoadScenarioFile(path));
        });
    }

    const char* qcsim_last_error(void)
    {
        // The pointer refers to this thread's string, so a later failing call on the same thread
        // can change or invalidate the text. Copy it to keep it. Another thread asking here sees
        // its own message, not this one.
        return t_lastError.c_str();
    }

    uint32_t qcsim_device_count(void)
    {
        // Guard's code is dropped, so a failed call also yields 0, the same as a simulator without
        // devices.
        uint32_t count = 0;
        Guard([&](auto& d) { count = static_cast<uint32_t>(d.Devices().size()); });
        return count;
    }

    int qcsim_device_get(uint32_t position, qcsim_device_info* info)
    {
        return Guard([&](auto& d) {
            // The check and the read use one local list, so a device that goes away in between
            // cannot make the index stale. With 3 devices, positions 0 to 2 are accepted. A
            // position may mean another device by the next call.
            const auto devices = d.Devices();
            if (!info || position >= devices.size())
                throw qcsim::ControlError(QCSIM_E_ARGUMENT, "no device at that position");
            *info = devices[position];
        });
    }

    int qcsim_device_find(const char* serial, qcsim_device_info* info)
    {
        return Guard([&](auto& d) {
            // The lookup runs even when info is null, so a caller can use the return code alone.
            const auto found = d.FindDevice(Serial(serial));
            if (info)
                *info = found;
        });
    }

    int qcsim_add_device(const char* device_json)
    {
        return Guard([&](auto& d) {
            if (!device_json)
                throw qcsim::ControlError(QCSIM_E_ARGUMENT, "no device description given");
            d.AddDevice(device_json);
        });
    }

    int qcsim_plug(const char* serial)
    {
        return Guard([&](auto& d) { d.Plug(Serial(serial)); });
    }

    int qcsim_unplug(const char* serial)
    {
        return Guard([&](auto& d) { d.Unplug(Serial(serial)); });
    }

    int qcsim_renumber(const char* const* serials, uint32_t count)
    {
        return Guard([&](auto& d) {
            // A null list is accepted with a count of 0, which passes an empty list to the driver.
            if (count > 0 && !serials)
                throw qcsim::ControlError(QCSIM_E_ARGUMENT, "no serials given");
            // Every serial is converted before Renumber is called, so an exception on a later
            // entry leaves the numbering untouched. The caller's order is kept.
            std::vector<std::string> list;
            for (uint32_t i = 0; i < count; ++i)
                list.push_back(Serial(serials[i]));
            d.Renumber(list);
        });
    }

    int qcsim_press_button(const char* serial)
    {
        return Guard([&](auto& d) { d.PressButton(Serial(serial)); });
    }

    int qcsim_set_state_word(const char* serial, uint32_t word, uint16_t value)
    {
        return Guard([&](auto& d) { d.SetStateWord(Serial(serial), word, value); });
    }

    int qcsim_get_state_word(const char* serial, uint32_t word, uint16_t* value)
    {
        return Guard([&](auto& d) {
            // Checked before the driver is asked, so a call without an output does not reach
            // GetStateWord.
            if (!value)
                throw qcsim::ControlError(QCSIM_E_ARGUMENT, "no output given");
            *value = d.GetStateWord(Serial(serial), word);
        });
    }

    int qcsim_set_meter(const char* serial, uint32_t index, int32_t raw)
    {
        return Guard([&](auto& d) { d.SetMeter(Serial(serial), index, raw); });
    }

    int qcsim_release_meter(const char* serial, int32_t index)
    {
        return Guard([&](auto& d) { d.ReleaseMeter(Serial(serial), index); });
    }

    int qcsim_set_control(const char* serial, uint8_t entity, uint8_t selector, uint8_t channel, int32_t value)
    {
        return Guard([&](auto& d) { d.SetControl(Serial(serial), entity, selector, channel, value); });
    }

    int qcsim_push_notification(const char* serial, uint32_t kind, const void* data, uint32_t size)
    {
        return Guard(
            [&](auto& d) { d.PushNotification(Serial(serial), kind, static_cast<const uint8_t*>(data), size); });
    }

    int qcsim_plug_companion(const char* serial)
    {
        return Guard([&](auto& d) { d.PlugCompanion(Serial(serial)); });
    }

    int qcsim_unplug_companion(const char* serial)
    {
        return Guard([&](auto& d) { d.UnplugCompanion(Serial(serial)); });
    }

    int qcsim_set_memory(const char* serial, uint8_t entity, uint16_t control, const void* data, uint32_t size)
    {
        return Guard(
            [&](auto& d) { d.SetMemory(Serial(serial), entity, control, static_cast<const uint8_t*>(data), size); });
    }

    int qcsim_get_memory(const char* serial, uint8_t entity, uint16_t control, void* data, uint32_t size)
    {
        return Guard([&](auto& d) {
            if (!data)
                throw qcsim::ControlError(QCSIM_E_ARGUMENT, "no output given");
            // The size goes to the driver as the length wanted, while the copy uses the length of
            // what came back. The caller is not told that length.
            const auto bytes = d.GetMemory(Serial(serial), entity, control, size);
            std::memcpy(data, bytes.data(), bytes.size());
        });
    }

    int qcsim_set_block_value(const char* serial, uint8_t block, uint16_t index, uint16_t sub, uint16_t value)
    {
        return Guard([&](auto& d) { d.SetBlockValue(Serial(serial), block, index, sub, value); });
    }

    int qcsim_get_block_value(const char* serial, uint8_t block, uint16_t index, uint16_t sub, uint16_t* value)
    {
        return Guard([&](auto& d) {
            if (!value)
                throw qcsim::ControlError(QCSIM_E_ARGUMENT, "no output given");
            *value = d.GetBlockValue(Serial(serial), block, index, sub);
        });
    }

    int qcsim_get_block(const char* serial, uint8_t block, uint16_t* data, uint32_t capacity, uint32_t* words)
    {
        return Guard([&](auto& d) {
            // A null data pointer is fine with a capacity of 0, which lets a caller ask for the
            // length first and allocate afterwards.
            if (capacity > 0 && !data)
                throw qcsim::ControlError(QCSIM_E_ARGUMENT, "no output given");
            const auto all = d.GetBlock(Serial(serial), block);
            // Too little room shortens the copy without an error, and words still reports the full
            // length. For a block of 40 words and a capacity of 16, 16 are copied and words
            // becomes 40.
            std::copy_n(all.begin(), std::min<size_t>(capacity, all.size()), data);
            if (words)
                *words = static_cast<uint32_t>(all.size());
        });
    }

    int qcsim_set_screen(const char* serial, int present, uint16_t width, uint16_t height, uint8_t format)
    {
        return Guard([&](auto& d) {
            // With present at 0 the default configuration is sent, and width, height and format
            // are ignored.
            qcsim::ScreenConfig screen;
            if (present)
                screen = qcsim::ScreenConfig{true, width, height, format};
            d.SetScreen(Serial(serial), screen);
        });
    }

    int qcsim_get_screen(const char* serial, uint16_t* width, uint16_t* height, uint8_t* format, void* data,
                         uint32_t capacity, uint32_t* size)
    {
        return Guard([&](auto& d) {
            if (capacity > 0 && !data)
                throw qcsim::ControlError(QCSIM_E_ARGUMENT, "no output given");
            std::vector<uint8_t> bytes;
            // The description and the bytes come from one call, so no other control call can slip
            // in between two separate reads.
            const auto screen = d.GetScreen(Serial(serial), &bytes);
            // Thrown before the first output is written, so the caller's variables keep their
            // values when there is no screen.
            if (!screen.present)
                throw qcsim::ControlError(QCSIM_E_STATE, "the unit shows no screen");
            if (width)
                *width = screen.width;
            if (height)
                *height = screen.height;
            if (format)
                *format = screen.format;
            // Both tests keep null pointers out of memcpy: data may be null at capacity 0, and an
            // empty vector's data() may be null as well.
            if (capacity > 0 && !bytes.empty())
                std::memcpy(data, bytes.data(), std::min<size_t>(capacity, bytes.size()));
            // Reports the full length even after a shortened copy. A caller that gave 100 bytes of
            // room and reads 256 here knows that 156 are missing.
            if (size)
                *size = static_cast<uint32_t>(bytes.size());
        });
    }

    int qcsim_add_fault(const qcsim_fault* fault)
    {
        return Guard([&](auto& d) {
            if (!fault)
                throw qcsim::ControlError(QCSIM_E_ARGUMENT, "no fault given");
            qcsim::FaultRule rule;
            rule.serial = Optional(fault->serial);
            rule.call = Optional(fault->call);
            rule.request = fault->request;
            rule.status = fault->status;
            rule.shortLength = fault->short_length;
            rule.latencyMs = fault->latency_ms;
            rule.count = fault->count;
            d.AddFault(rule);
        });
    }

    int qcsim_inject_failure(const char* serial, const char* call, int32_t request, uint32_t status, int once)
    {
        // The initializer is positional: serial, call, request, status, short length, latency,
        // count. A short length of -1 and a latency of 0 fill the fields this kind of fault does
        // not use. A nonzero once gives a count of 1, otherwise 0.
        const qcsim_fault f{serial, call, request, status, -1, 0, once ? 1u : 0u};
        return qcsim_add_fault(&f);
    }

    int qcsim_inject_short_reply(const char* serial, const char* call, int32_t request, uint32_t length, int once)
    {
        // The field is signed, so a larger length would turn negative; 4294967295 would become -1,
        // the value the other two inject functions pass. As the test runs outside Guard, it sets
        // the message and the code itself.
        if (length > INT32_MAX)
        {
            t_lastError = "length out of range";
            return QCSIM_E_ARGUMENT;
        }
        const qcsim_fault f{serial, call, request, 0, static_cast<int32_t>(length), 0, once ? 1u : 0u};
        return qcsim_add_fault(&f);
    }

    int qcsim_inject_latency(const char* serial, const char* call, int32_t request, uint32_t latency_ms, int once)
    {
        const qcsim_fault f{serial, call, request, 0, -1, latency_ms, once ? 1u : 0u};
        return qcsim_add_fault(&f);
    }

    int qcsim_script_dfu(const char* serial, int kind, uint32_t value)
    {
        return Guard([&](auto& d) { d.AddDfuScript(qcsim::DfuScript{Optional(serial), kind, value}); });
    }

    int qcsim_set_latency(uint32_t call_us, uint32_t transfer_us, uint32_t per_kib_us)
    {
        return Guard([&](auto& d) {
            // The limit is inclusive: 1000000 passes, 1000001 does not. All three values are
            // tested before SetLatency, so one bad value changes none of them.
            if (call_us > 1000000 || transfer_us > 1000000 || per_kib_us > 1000000)
                throw qcsim::ControlError(QCSIM_E_ARGUMENT, "latencies are at most 1000000 us");
            d.SetLatency(qcsim::LatencyConfig{call_us, transfer_us, per_kib_us});
        });
    }

    void qcsim_clear_faults(void)
    {
        Guard([&](auto& d) { d.ClearFaults(); });
    }

    uint32_t qcsim_log_count(void)
    {
        uint32_t count = 0;
        Guard([&](auto& d) { count = static_cast<uint32_t>(d.LogCount()); });
        return count;
    }

    int qcsim_log_get(uint32_t index, qcsim_log_entry* entry, uint8_t* data, uint32_t data_capacity)
    {
        return Guard([&](auto& d) {
            qcsim::LogRecord record;
            // The null test comes first, so LogEntry is not called without an entry to fill. An
            // index past the end, for instance after the log was cleared, ends in the same error.
            if (!entry || !d.LogEntry(index, record))
                throw qcsim::ControlError(QCSIM_E_ARGUMENT, "no log entry at that index");
            *entry = record.entry;
            // The data is optional, and a small buffer gets just the beginning: 8 bytes of room
            // for a 64-byte record receive the first 8, and the call succeeds.
            if (data && data_capacity > 0 && !record.data.empty())
                std::memcpy(data, record.data.data(), std::min<size_t>(data_capacity, record.data.size()));
        });
    }

    void qcsim_log_clear(void)
    {
        Guard([&](auto& d) { d.ClearLog(); });
    }

    void qcsim_set_hotplug_callback(qcsim_hotplug_fn callback, void* context)
    {
        Guard([&](auto& d) {
            // A null callback removes the current one. Wrapping it like the others would make the
            // driver call a null pointer at the next event.
            if (!callback)
            {
                d.SetHotplugCallback(nullptr);
                return;
            }
            // Captured by value because the function outlives this call's parameters. The context
            // is handed back untouched, so it has to stay valid while the callback is set. The
            // path pointer belongs to the event, so a callback that needs it later must copy the
            // text.
            d.SetHotplugCallback([callback, context](const qcsim::HotplugEvent& e) {
                callback(context, e.path.c_str(), e.vendorId, e.productId, e.arrived ? 1 : 0);
            });
        });
    }

} // extern "C"
