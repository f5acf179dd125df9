// The qcsim_ control functions: forward to the process's VirtualDriver and turn its errors
// into return codes and a per-thread message.

#include "SimulatorInstance.h"

#include "qcsim_control.h"

#include "ControlCalls.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

thread_local std::string t_lastError;

template <class Fn>
int Guard(Fn&& fn) noexcept
{
    return qcsim::control::Guard<qcsim::ControlError>(t_lastError, std::forward<Fn>(fn));
}

std::string Serial(const char* serial)
{
    return qcsim::control::Serial<qcsim::ControlError>(serial);
}

using qcsim::control::Optional;

}  // namespace

using qcsim::Instance;

extern "C" {

int qcsim_reset(const char* scenario_json)
{
    return Guard([&] {
        Instance().Reset(scenario_json ? qcsim::ParseScenario(scenario_json) : qcsim::ScenarioFromEnvironment());
    });
}

int qcsim_reset_from_file(const char* path)
{
    return Guard([&] {
        if (!path)
            throw qcsim::ControlError(QCSIM_E_ARGUMENT, "no path given");
        Instance().Reset(qcsim::LoadScenarioFile(path));
    });
}

const char* qcsim_last_error(void)
{
    return t_lastError.c_str();
}

uint32_t qcsim_device_count(void)
{
    try {
        return static_cast<uint32_t>(Instance().Devices().size());
    } catch (...) {
        return 0;
    }
}

int qcsim_device_get(uint32_t position, qcsim_device_info* info)
{
    return Guard([&] {
        const auto devices = Instance().Devices();
        if (!info || position >= devices.size())
            throw qcsim::ControlError(QCSIM_E_ARGUMENT, "no device at that position");
        *info = devices[position];
    });
}

int qcsim_device_find(const char* serial, qcsim_device_info* info)
{
    return Guard([&] {
        const auto found = Instance().FindDevice(Serial(serial));
        if (info)
            *info = found;
    });
}

int qcsim_add_device(const char* device_json)
{
    return Guard([&] {
        if (!device_json)
            throw qcsim::ControlError(QCSIM_E_ARGUMENT, "no device description given");
        Instance().AddDevice(device_json);
    });
}

int qcsim_plug(const char* serial)
{
    return Guard([&] { Instance().Plug(Serial(serial)); });
}

int qcsim_unplug(const char* serial)
{
    return Guard([&] { Instance().Unplug(Serial(serial)); });
}

int qcsim_renumber(const char* const* serials, uint32_t count)
{
    return Guard([&] {
        if (count > 0 && !serials)
            throw qcsim::ControlError(QCSIM_E_ARGUMENT, "no serials given");
        std::vector<std::string> list;
        for (uint32_t i = 0; i < count; ++i)
            list.push_back(Serial(serials[i]));
        Instance().Renumber(list);
    });
}

int qcsim_press_button(const char* serial)
{
    return Guard([&] { Instance().PressButton(Serial(serial)); });
}

int qcsim_set_state_word(const char* serial, uint32_t word, uint16_t value)
{
    return Guard([&] { Instance().SetStateWord(Serial(serial), word, value); });
}

int qcsim_get_state_word(const char* serial, uint32_t word, uint16_t* value)
{
    return Guard([&] {
        if (!value)
            throw qcsim::ControlError(QCSIM_E_ARGUMENT, "no output given");
        *value = Instance().GetStateWord(Serial(serial), word);
    });
}

int qcsim_set_meter(const char* serial, uint32_t index, int32_t raw)
{
    return Guard([&] { Instance().SetMeter(Serial(serial), index, raw); });
}

int qcsim_release_meter(const char* serial, int32_t index)
{
    return Guard([&] { Instance().ReleaseMeter(Serial(serial), index); });
}

int qcsim_set_control(const char* serial, uint8_t entity, uint8_t selector, uint8_t channel, int32_t value)
{
    return Guard([&] { Instance().SetControl(Serial(serial), entity, selector, channel, value); });
}

int qcsim_push_notification(const char* serial, uint32_t kind, const void* data, uint32_t size)
{
    return Guard([&] {
        Instance().PushNotification(Serial(serial), kind, static_cast<const uint8_t*>(data), size);
    });
}

int qcsim_plug_companion(const char* serial)
{
    return Guard([&] { Instance().PlugCompanion(Serial(serial)); });
}

int qcsim_unplug_companion(const char* serial)
{
    return Guard([&] { Instance().UnplugCompanion(Serial(serial)); });
}

int qcsim_set_memory(const char* serial, uint8_t entity, uint16_t control, const void* data, uint32_t size)
{
    return Guard([&] { Instance().SetMemory(Serial(serial), entity, control, static_cast<const uint8_t*>(data), size); });
}

int qcsim_get_memory(const char* serial, uint8_t entity, uint16_t control, void* data, uint32_t size)
{
    return Guard([&] {
        if (!data)
            throw qcsim::ControlError(QCSIM_E_ARGUMENT, "no output given");
        const auto bytes = Instance().GetMemory(Serial(serial), entity, control, size);
        std::memcpy(data, bytes.data(), bytes.size());
    });
}

int qcsim_set_block_value(const char* serial, uint8_t block, uint16_t index, uint16_t sub, uint16_t value)
{
    return Guard([&] { Instance().SetBlockValue(Serial(serial), block, index, sub, value); });
}

int qcsim_get_block_value(const char* serial, uint8_t block, uint16_t index, uint16_t sub, uint16_t* value)
{
    return Guard([&] {
        if (!value)
            throw qcsim::ControlError(QCSIM_E_ARGUMENT, "no output given");
        *value = Instance().GetBlockValue(Serial(serial), block, index, sub);
    });
}

int qcsim_get_block(const char* serial, uint8_t block, uint16_t* data, uint32_t capacity, uint32_t* words)
{
    return Guard([&] {
        if (capacity > 0 && !data)
            throw qcsim::ControlError(QCSIM_E_ARGUMENT, "no output given");
        const auto all = Instance().GetBlock(Serial(serial), block);
        std::copy_n(all.begin(), std::min<size_t>(capacity, all.size()), data);
        if (words)
            *words = static_cast<uint32_t>(all.size());
    });
}

int qcsim_set_screen(const char* serial, int present, uint16_t width, uint16_t height, uint8_t format)
{
    return Guard([&] {
        qcsim::ScreenConfig screen;
        if (present)
            screen = qcsim::ScreenConfig {true, width, height, format};
        Instance().SetScreen(Serial(serial), screen);
    });
}

int qcsim_get_screen(const char* serial, uint16_t* width, uint16_t* height, uint8_t* format, void* data,
    uint32_t capacity, uint32_t* size)
{
    return Guard([&] {
        if (capacity > 0 && !data)
            throw qcsim::ControlError(QCSIM_E_ARGUMENT, "no output given");
        std::vector<uint8_t> bytes;
        const auto screen = Instance().GetScreen(Serial(serial), &bytes);
        if (!screen.present)
            throw qcsim::ControlError(QCSIM_E_STATE, "the unit shows no screen");
        if (width)
            *width = screen.width;
        if (height)
            *height = screen.height;
        if (format)
            *format = screen.format;
        if (capacity > 0 && !bytes.empty())
            std::memcpy(data, bytes.data(), std::min<size_t>(capacity, bytes.size()));
        if (size)
            *size = static_cast<uint32_t>(bytes.size());
    });
}

int qcsim_add_fault(const qcsim_fault* fault)
{
    return Guard([&] {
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
        Instance().AddFault(rule);
    });
}

int qcsim_inject_failure(const char* serial, const char* call, int32_t request, uint32_t status, int once)
{
    const qcsim_fault f {serial, call, request, status, -1, 0, once ? 1u : 0u};
    return qcsim_add_fault(&f);
}

int qcsim_inject_short_reply(const char* serial, const char* call, int32_t request, uint32_t length, int once)
{
    if (length > INT32_MAX) {
        t_lastError = "length out of range";
        return QCSIM_E_ARGUMENT;
    }
    const qcsim_fault f {serial, call, request, 0, static_cast<int32_t>(length), 0, once ? 1u : 0u};
    return qcsim_add_fault(&f);
}

int qcsim_inject_latency(const char* serial, const char* call, int32_t request, uint32_t latency_ms, int once)
{
    const qcsim_fault f {serial, call, request, 0, -1, latency_ms, once ? 1u : 0u};
    return qcsim_add_fault(&f);
}

int qcsim_script_dfu(const char* serial, int kind, uint32_t value)
{
    return Guard([&] { Instance().AddDfuScript(qcsim::DfuScript {Optional(serial), kind, value}); });
}

int qcsim_set_latency(uint32_t call_us, uint32_t transfer_us, uint32_t per_kib_us)
{
    return Guard([&] {
        if (call_us > 1000000 || transfer_us > 1000000 || per_kib_us > 1000000)
            throw qcsim::ControlError(QCSIM_E_ARGUMENT, "latencies are at most 1000000 us");
        Instance().SetLatency(qcsim::LatencyConfig {call_us, transfer_us, per_kib_us});
    });
}

void qcsim_clear_faults(void)
{
    Guard([&] { Instance().ClearFaults(); });
}

uint32_t qcsim_log_count(void)
{
    try {
        return static_cast<uint32_t>(Instance().LogCount());
    } catch (...) {
        return 0;
    }
}

int qcsim_log_get(uint32_t index, qcsim_log_entry* entry, uint8_t* data, uint32_t data_capacity)
{
    return Guard([&] {
        qcsim::LogRecord record;
        if (!entry || !Instance().LogEntry(index, record))
            throw qcsim::ControlError(QCSIM_E_ARGUMENT, "no log entry at that index");
        *entry = record.entry;
        if (data && data_capacity > 0 && !record.data.empty())
            std::memcpy(data, record.data.data(), std::min<size_t>(data_capacity, record.data.size()));
    });
}

void qcsim_log_clear(void)
{
    Guard([&] { Instance().ClearLog(); });
}

void qcsim_set_hotplug_callback(qcsim_hotplug_fn callback, void* context)
{
    Guard([&] {
        if (!callback) {
            Instance().SetHotplugCallback(nullptr);
            return;
        }
        Instance().SetHotplugCallback([callback, context](const qcsim::HotplugEvent& e) {
            callback(context, e.path.c_str(), e.vendorId, e.productId, e.arrived ? 1 : 0);
        });
    });
}

}  // extern "C"
