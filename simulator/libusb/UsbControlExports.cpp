// The qcsim_usb_ control functions: forward to the process's Bus and turn its errors into
// return codes and a per-thread message.

#include "UsbBus.h"

#include "qcsim_usb_control.h"

#include "ControlCalls.h"

#include <algorithm>
#include <cstring>
#include <new>

using qcsim::usb::Bus;
using qcsim::usb::UsbControlError;

namespace
{

thread_local std::string t_lastError;

template <class Fn>
int UsbControlExportsGuard(Fn&& fn) noexcept
{
    return qcsim::control::Guard<UsbControlError>(t_lastError, std::forward<Fn>(fn));
}

std::string Serial(const char* serial)
{
    return qcsim::control::Serial<UsbControlError>(serial);
}

using qcsim::control::Optional;

std::vector<uint8_t> Bytes(const void* data, uint32_t size)
{
    if (size > 0 && !data)
        throw UsbControlError(QCSIM_E_ARGUMENT, "no data given");
    const auto* p = static_cast<const uint8_t*>(data);
    return size ? std::vector<uint8_t>(p, p + size) : std::vector<uint8_t>{};
}

} // namespace

extern "C"
{
    int qcsim_usb_reset(const char* scenario_json)
    {
        return UsbControlExportsGuard([&] {
            Bus::Instance().Reset(scenario_json ? qcsim::usb::ParseUsbScenario(scenario_json)
                                                : Bus::ScenarioFromEnvironment());
        });
    }

    int qcsim_usb_reset_from_file(const char* path)
    {
        return UsbControlExportsGuard([&] {
            if (!path)
                throw UsbControlError(QCSIM_E_ARGUMENT, "no path given");
            Bus::Instance().Reset(qcsim::usb::LoadUsbScenarioFile(path));
        });
    }

    const char* qcsim_usb_last_error(void)
    {
        return t_lastError.c_str();
    }

    uint32_t qcsim_usb_device_count(void)
    {
        try
        {
            return static_cast<uint32_t>(Bus::Instance().Devices().size());
        }
        catch (...)
        {
            return 0;
        }
    }

    int qcsim_usb_device_get(uint32_t position, qcsim_usb_device_info* info)
    {
        return UsbControlExportsGuard([&] {
            const auto devices = Bus::Instance().Devices();
            if (!info || position >= devices.size())
                throw UsbControlError(QCSIM_E_ARGUMENT, "no unit at that position");
            *info = devices[position];
        });
    }

    int qcsim_usb_device_find(const char* serial, qcsim_usb_device_info* info)
    {
        return UsbControlExportsGuard([&] {
            const auto found = Bus::Instance().FindDevice(Serial(serial));
            if (info)
                *info = found;
        });
    }

    int qcsim_usb_add_device(const char* device_json)
    {
        return UsbControlExportsGuard([&] {
            if (!device_json)
                throw UsbControlError(QCSIM_E_ARGUMENT, "no unit description given");
            Bus::Instance().AddDevice(device_json);
        });
    }

    int qcsim_usb_plug(const char* serial)
    {
        return UsbControlExportsGuard([&] { Bus::Instance().Plug(Serial(serial)); });
    }

    int qcsim_usb_unplug(const char* serial)
    {
        return UsbControlExportsGuard([&] { Bus::Instance().Unplug(Serial(serial)); });
    }

    int qcsim_usb_script_status(const char* serial, const qcsim_usb_status_step* steps, uint32_t count)
    {
        return UsbControlExportsGuard([&] {
            if (count > 0 && !steps)
                throw UsbControlError(QCSIM_E_ARGUMENT, "no steps given");
            std::vector<qcsim::usb::StatusStep> list;
            for (uint32_t i = 0; i < count; ++i)
            {
                const auto& s = steps[i];
                if (s.kind > QCSIM_USB_STATUS_SILENT)
                    throw UsbControlError(QCSIM_E_ARGUMENT, "unknown step kind " + std::to_string(s.kind));
                if (s.poll_timeout_ms > 0xFFFFFF)
                    throw UsbControlError(QCSIM_E_ARGUMENT, "bwPollTimeout holds 24 bits");
                qcsim::usb::StatusStep step;
                step.kind = static_cast<qcsim::usb::StatusStep::Kind>(s.kind);
                step.status = s.b_status;
                step.state = s.b_state;
                step.length = s.length;
                step.pollMs = s.poll_timeout_ms;
                step.repeat = std::max<uint32_t>(s.repeat, 1);
                list.push_back(step);
            }
            Bus::Instance().ScriptStatus(Serial(serial), list);
        });
    }

    int qcsim_usb_clear_script(const char* serial)
    {
        return UsbControlExportsGuard([&] { Bus::Instance().ClearScript(Serial(serial)); });
    }

    int qcsim_usb_set_latency(const char* serial, uint32_t control_latency_ms)
    {
        return UsbControlExportsGuard([&] {
            if (control_latency_ms > 600000)
                throw UsbControlError(QCSIM_E_ARGUMENT, "latency above 600000 ms");
            Bus::Instance().SetLatency(Optional(serial), control_latency_ms);
        });
    }

    void qcsim_usb_set_no_timeout_limit(uint32_t limit_ms)
    {
        try
        {
            Bus::Instance().SetNoTimeoutLimit(limit_ms);
        }
        catch (...)
        {
        }
    }

    int qcsim_usb_add_fault(const qcsim_usb_fault* fault)
    {
        return UsbControlExportsGuard([&] {
            if (!fault)
                throw UsbControlError(QCSIM_E_ARGUMENT, "no fault given");
            if (fault->result > 0)
                throw UsbControlError(QCSIM_E_ARGUMENT, "result is 0 or a negative LIBUSB_ERROR_ code");
            if (fault->latency_ms > 600000)
                throw UsbControlError(QCSIM_E_ARGUMENT, "latency above 600000 ms");
            qcsim::usb::UsbFault f;
            f.serial = Optional(fault->serial);
            f.call = Optional(fault->call);
            f.request = fault->request;
            f.result = fault->result;
            f.shortLength = fault->short_length;
            f.latencyMs = fault->latency_ms;
            f.silent = fault->silent != 0;
            f.count = fault->count;
            Bus::Instance().AddFault(f);
        });
    }

    void qcsim_usb_clear_faults(void)
    {
        try
        {
            Bus::Instance().ClearFaults();
        }
        catch (...)
        {
        }
    }

    int qcsim_usb_bulk_queue(const char* serial, uint8_t endpoint, const void* data, uint32_t size)
    {
        return UsbControlExportsGuard([&] { Bus::Instance().BulkQueue(Serial(serial), endpoint, Bytes(data, size)); });
    }

    int qcsim_usb_read_flash(const char* serial, uint16_t image, void* buffer, uint32_t capacity, uint32_t* size)
    {
        return UsbControlExportsGuard([&] {
            if (capacity > 0 && !buffer)
                throw UsbControlError(QCSIM_E_ARGUMENT, "no buffer given");
            const auto bytes = Bus::Instance().ReadFlash(Serial(serial), image);
            if (size)
                *size = static_cast<uint32_t>(bytes.size());
            const size_t n = std::min<size_t>(capacity, bytes.size());
            if (n)
                std::memcpy(buffer, bytes.data(), n);
        });
    }

    int qcsim_usb_write_flash(const char* serial, uint16_t image, const void* data, uint32_t size)
    {
        return UsbControlExportsGuard([&] { Bus::Instance().WriteFlash(Serial(serial), image, Bytes(data, size)); });
    }

    uint32_t qcsim_usb_log_count(void)
    {
        try
        {
            return static_cast<uint32_t>(Bus::Instance().LogCount());
        }
        catch (...)
        {
            return 0;
        }
    }

    int qcsim_usb_log_get(uint32_t index, qcsim_usb_log_entry* entry, uint8_t* data, uint32_t data_capacity)
    {
        return UsbControlExportsGuard([&] {
            qcsim::usb::UsbLogRecord record;
            if (!Bus::Instance().LogEntry(index, record))
                throw UsbControlError(QCSIM_E_ARGUMENT, "no log entry " + std::to_string(index));
            if (entry)
                *entry = record.entry;
            if (data && data_capacity > 0 && !record.data.empty())
                std::memcpy(data, record.data.data(), std::min<size_t>(data_capacity, record.data.size()));
        });
    }

    void qcsim_usb_log_clear(void)
    {
        try
        {
            Bus::Instance().ClearLog();
        }
        catch (...)
        {
        }
    }

    uint32_t qcsim_usb_misuse_count(void)
    {
        try
        {
            return Bus::Instance().MisuseCount();
        }
        catch (...)
        {
            return 0;
        }
    }

} // extern "C"
