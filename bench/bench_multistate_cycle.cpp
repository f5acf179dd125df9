// One period of the rack model's update cycle on the in-process virtual unit, every block
// with news: 32 entries each for the volatiles, settings and globals blocks (one full reply),
// and a changed name, which the unit sends as a full read of the names block. The floor is
// the period itself (25 ms): the ratio is the share of the scheduler thread the cycle takes
// (goal: under 0.05).
#include "MultistateTestSupport.h"

#include "BaltaroLib/BTSSDevice.h"
#include "RatioReporter.h"
#include "SimulatedDriverBench.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

using namespace MultistateTest;

namespace
{

constexpr const char* kSerial = "BTSSX0001";
constexpr uint16_t kEntries = 32;

// What the unit changes by itself before each period.
void ChangeUnit(uint16_t round)
{
    for (uint16_t n = 0; n < kEntries; ++n)
    {
        const auto value = static_cast<uint16_t>(round + n);
        qcsim_set_block_value(kSerial, 0, Fw::iCLIPPINGSTATES, n, value & 1);
        qcsim_set_block_value(kSerial, 1, Fw::iSENDCHANNELAUX1, n, value);
        qcsim_set_block_value(kSerial, 3, static_cast<uint16_t>(Fw::iMIDIMIXCTLSTRIPFADER + n / 8), n % 8, value);
    }
    qcsim_set_block_value(kSerial, 2, Fw::iANALOGINNAME1, 0, static_cast<uint16_t>('A' + round % 26));
}

void UpdateCycle(benchmark::State& state)
{
    Tarvel::USB::TUsbAudioApiDll api;
    if (!StartSimulatedDriver(state, R"({"devices": [{"model": "BTSS", "serial": "BTSSX0001"}]})", api))
        return;
    Tarvel::USB::DeviceRecord audioRecord, companionRecord;
    auto audio = OpenRackInterface(api, audioRecord, 0xAF20, "USB\\VID_1D5A&PID_AF20\\BTSSX0001");
    auto companion = OpenRackInterface(api, companionRecord, 0xAF21, "USB\\VID_1D5A&PID_AF21\\BTSSX0001");
    if (!audio || !companion)
    {
        state.SkipWithError("rack model did not open");
        return;
    }
    auto device = std::make_shared<Tarvel::BaltaroLib::BTSSDevice>(audio, nullptr);
    device->StopCompanionSearch();
    device->SetVendorInterface(companion);

    Tarvel::Baltaro::ParameterSet registry;
    StateTest::RecordingHost host;
    host.SetRecording(false);
    Controller controller(&host, &registry, device);
    controller.SetRecording(false);
    for (uint16_t n = 0; n < kEntries; ++n)
    {
        controller.Bind(0, "ClippingStates_" + std::to_string(n), ParamValueType::Bitfield, Fw::iCLIPPINGSTATES, n);
        controller.Bind(1, "SendChannelAux1_" + std::to_string(n), ParamValueType::Level, Fw::iSENDCHANNELAUX1, n);
        controller.Bind(3, "Strip_" + std::to_string(n), ParamValueType::Value,
                        static_cast<uint16_t>(Fw::iMIDIMIXCTLSTRIPFADER + n / 8), n % 8);
    }
    for (uint16_t n = 0; n < Fw::iBTSS_NAMES_MAX_PARAM_VALUE; ++n)
        controller.Bind(2, "Name_" + std::to_string(n), ParamValueType::String, n, 0, 12);
    controller.ReadAll();

    uint16_t round = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        ChangeUnit(++round);
        qcsim_log_clear();
        state.ResumeTiming();
        controller.RunUpdateCycle();
    }
    state.counters["requests"] = static_cast<double>(qcsim_log_count());
}

void Period(benchmark::State& state)
{
    for (auto _ : state)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("multistate/update_cycle_4_blocks", UpdateCycle)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("floor/period_25ms", Period)->Unit(benchmark::kMicrosecond);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    if (const auto ratio = reporter.Ratio("multistate/update_cycle_4_blocks", "floor/period_25ms"))
        std::printf("ratio update cycle / 25 ms period: %6.4f (goal: under 0.05)\n", *ratio);
    return 0;
}
