// A fader drag into a virtual QL4: 120 registry changes per second for 10 s of one level,
// each sent as a widget sends it, with 1 ms per transfer on the simulated driver. Reports
// the deepest the send queue got and the lag from the last change to the unit's state
// word. The peer is the floor, one transfer: lag_ratio is the lag in transfers (goal: under
// 20 ms, a ratio under 20) and the queue must stay bounded (a depth of a few requests).
#include "Controller/App/BaltaroController.h"
#include "Controller/State/Quillet4StateController.h"
#include "Resources.h"

#include <qcsim_control.h>

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

using namespace std::chrono;
using Tarvel::Baltaro::BaltaroController;

namespace
{

constexpr const char* kSerial = "QL4X240117";
constexpr const char* kFader = "MainMixBusLevel";
constexpr uint32_t kFaderWord = 69;
constexpr uint32_t kTransferUs = 1000;
constexpr int kChangesPerSecond = 120;

class BenchController : public BaltaroController
{
public:
    ~BenchController() override { Shutdown(); }
    const std::set<uint16_t>& GetProductIdSet() const override { return QuilletProductIds(); }

    StateControllerPtr Make(const Tarvel::USB::UniqueDeviceIdentifier&,
                            const std::weak_ptr<Tarvel::BaltaroLib::BTDevice>& dev,
                            Tarvel::Baltaro::ParameterSet& registry,
                            Tarvel::Baltaro::IStateControllerHost& host) override
    {
        return std::make_shared<Tarvel::Quillet::QL4::Quillet4StateController>(&host, dev, &registry, false);
    }
};

void Pump(int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

uint16_t FaderWord()
{
    uint16_t value = 0;
    qcsim_get_state_word(kSerial, kFaderWord, &value);
    return value;
}

// A private resources and configuration folder, removed at the end.
struct Scratch
{
    Scratch()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/fader_drag_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        folder = pattern;
        const char* source = std::getenv("QC_SOURCE_DIR");
        const std::filesystem::path shipped =
            std::filesystem::path(source != nullptr && *source != '\0' ? source : QC_DEFAULT_SOURCE_DIR) / "resources";
        std::filesystem::create_directories(folder / "resources");
        std::filesystem::copy(shipped / "param_base.xml", folder / "resources/param_base.xml");
        std::filesystem::copy(shipped / "devices", folder / "resources/devices",
                              std::filesystem::copy_options::recursive);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        setenv("QC_TUSBAUDIO_LIBRARY", QC_TUSBAUDIO_SIM, 1);
        Tarvel::Resources::GetInstance()->EnsureInitialised();
        Tarvel::Resources::GetInstance()->SetResourcesFolder((folder / "resources").string());
    }
    ~Scratch()
    {
        std::error_code error;
        if (!folder.empty())
            std::filesystem::remove_all(folder, error);
    }
    std::filesystem::path folder;
};

void BM_FaderDrag(benchmark::State& state)
{
    const auto seconds = static_cast<int>(state.range(0));
    juce::MessageManager::getInstance();
    Scratch scratch;
    if (scratch.folder.empty() || qcsim_reset(R"({"devices": [{"model": "QL4", "serial": "QL4X240117"}]})") != QCSIM_OK)
    {
        state.SkipWithError("no scratch folder or simulator");
        return;
    }

    for (auto _ : state)
    {
        auto controller = std::make_unique<BenchController>();
        try
        {
            controller->Init({}, true, false);
        }
        catch (const std::exception& error)
        {
            state.SkipWithError(error.what());
            return;
        }
        const auto openBy = steady_clock::now() + 5s;
        while (!controller->Session().Unit().StateController() && steady_clock::now() < openBy)
            Pump(5);
        if (!controller->Session().Unit().StateController())
        {
            state.SkipWithError("the unit did not open");
            return;
        }
        Pump(300);
        qcsim_set_latency(0, kTransferUs, 0);

        auto& registry = controller->GetParameters();
        const uint32_t id = registry.GetParamByName(kFader).id;
        const int changes = kChangesPerSecond * seconds;
        const auto period = duration_cast<steady_clock::duration>(duration<double>(1.0 / kChangesPerSecond));
        const auto start = steady_clock::now();
        steady_clock::time_point lastChange;
        size_t deepest = 0;
        for (int i = 0; i < changes; ++i)
        {
            const auto due = start + period * i;
            while (steady_clock::now() < due)
                Pump(1);
            // A slow sweep from silence to full, as a hand drags it: every change differs.
            const float value = 0.2f + 0.7f * static_cast<float>(i) / static_cast<float>(changes - 1);
            registry.SetParamValue(id, value, true);
            controller->Router().SendParamToDevice(id, value, "", false);
            lastChange = steady_clock::now();
            deepest = std::max(deepest, controller->Router().QueueDepth());
        }

        // The last change has landed when the word stops moving; watch it off the message
        // thread while that thread keeps running.
        std::atomic<bool> watching{true};
        std::atomic<int64_t> landedUs{-1};
        std::thread watcher([&] {
            uint16_t previous = FaderWord();
            while (watching.load())
            {
                const uint16_t now = FaderWord();
                if (now != previous)
                {
                    landedUs = duration_cast<microseconds>(steady_clock::now() - lastChange).count();
                    previous = now;
                }
                std::this_thread::sleep_for(50us);
            }
        });
        const auto settle = steady_clock::now() + 500ms;
        while (steady_clock::now() < settle)
            Pump(5);
        watching = false;
        watcher.join();

        deepest = std::max(deepest, controller->Router().QueuePeak());
        const double lagMs = std::max<int64_t>(landedUs.load(), 0) / 1000.0;
        const double floorMs = kTransferUs / 1000.0;
        state.counters["max_queue_depth"] = static_cast<double>(deepest);
        state.counters["lag_ms"] = lagMs;
        state.counters["floor_ms"] = floorMs;
        state.counters["lag_ratio"] = lagMs / floorMs;
        std::printf("fader_drag: %d changes, deepest queue %zu, lag %.2f ms = %.1f x the %.1f ms transfer floor%s\n",
                    changes, deepest, lagMs, lagMs / floorMs, floorMs,
                    landedUs.load() < 0 ? " (no change seen after the last send)" : "");

        qcsim_set_latency(0, 0, 0);
        controller.reset();
        Pump(20);
    }
}

} // namespace

BENCHMARK(BM_FaderDrag)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
