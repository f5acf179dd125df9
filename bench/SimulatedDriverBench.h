// Setup shared by the benchmarks that run against the simulated driver. The including
// program defines QC_TUSBAUDIO_SIM (the simulated driver library) in its .cmake.
#pragma once

#include "driver/TUSBAudioInterface.h"
#include "driver/TUsbAudioApiDll.h"

#include <qcsim_control.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <memory>

// Resets the simulator to config (null: its default units) and loads the simulated driver
// into api; false, with the benchmark skipped, when either fails.
inline bool StartSimulatedDriver(benchmark::State& state, const char* config, Tarvel::USB::TUsbAudioApiDll& api)
{
    if (qcsim_reset(config) != QCSIM_OK)
    {
        state.SkipWithError("simulator reset failed");
        return false;
    }
    if (api.LoadByPath(QC_TUSBAUDIO_SIM) != 0 || api.Call(&Tarvel::USB::TUsbAudioApiFunctions::EnumerateDevices) != 0)
    {
        state.SkipWithError("simulated driver not loaded");
        return false;
    }
    return true;
}

// Opens audio on the first unit of the simulated driver loaded into api; false, with the
// benchmark skipped, when it does not open.
inline bool OpenSimulatedInterface(benchmark::State& state, Tarvel::USB::TUsbAudioApiDll& api,
                                   Tarvel::USB::TUSBAudioInterface& audio)
{
    Tarvel::USB::InterfaceContext context;
    context.driverApi = &api;
    context.index = 0;
    context.managerKind = 3;
    if (audio.Open(context) != Tarvel::USB::DeviceStatus::Success)
    {
        state.SkipWithError("interface did not open");
        return false;
    }
    return true;
}

// Opens one interface of the rack model (the unit 0xAF20 or its companion 0xAF21, which the
// driver lists right after it); null when it does not open.
inline std::shared_ptr<Tarvel::USB::TUSBAudioInterface>
OpenRackInterface(Tarvel::USB::TUsbAudioApiDll& api, Tarvel::USB::DeviceRecord& record, uint16_t pid, const char* uid)
{
    record.identifier.vid = 0x1D5A;
    record.identifier.pid = pid;
    record.identifier.uid = uid;
    Tarvel::USB::InterfaceContext context;
    context.driverApi = &api;
    context.managerKind = 3;
    context.index = pid == 0xAF21 ? 1 : 0;
    auto audio = std::make_shared<Tarvel::USB::TUSBAudioInterface>(&record);
    return audio->Open(context) == Tarvel::USB::DeviceStatus::Success ? audio : nullptr;
}

inline double CpuSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
