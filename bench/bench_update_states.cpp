// One step of the update manager (SwitchProductState) with 50 products whose installers are
// downloaded and confirmed (state 8), against the controller's 20 ms timer tick, the floor
// it must leave room in (goal: under 5% of a tick). The products wait there for the user's
// click, as they do once their downloads are seconds old: the files are made once and the
// timing starts when they are older than the span in which a check reads every time
// (kConfirmSettledNs).
#include "RatioReporter.h"

#include "Installer.h"
#include "UpdateManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include <unistd.h>

namespace
{

using namespace Tarvel::UpdateManager;

constexpr double kTickNs = 20e6;

struct Fixture
{
    std::filesystem::path folder;
    std::unique_ptr<UpdateManager> manager;
    Fixture()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench-update-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        folder = pattern;
        manager = std::make_unique<UpdateManager>("", "", "linux", std::map<std::string, std::string>{});
        manager->SetDownloadFolder(folder);
        std::vector<ProductKey> keys;
        for (int i = 0; i < 50; ++i)
        {
            ProductInfo info;
            info.sku = "P" + std::to_string(i);
            info.type = kProductTypeFirmware;
            info.localVersion = "1.0";
            manager->ProcessProductInfo({info});
            Product& product = manager->GetProduct(info.Key());
            product.description.version = "2.0";
            product.description.permalink = "https://updates.test/" + info.sku + ".bin";
            std::ofstream(folder / (info.sku + ".bin"), std::ios::binary) << std::string(4096, 'x');
            Installer record;
            record.mInstallerPath = folder / (info.sku + ".bin");
            WriteConfirmFile(record, "", "", std::filesystem::path());
            keys.push_back(info.Key());
        }
        manager->UpdateProductState(keys);
    }
    ~Fixture()
    {
        manager.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

// Made at the first run and kept for the repetitions; deleted by main.
Fixture* g_products = nullptr;

Fixture& Products()
{
    if (g_products == nullptr)
    {
        g_products = new Fixture;
        std::this_thread::sleep_for(std::chrono::nanoseconds(kConfirmSettledNs) + std::chrono::milliseconds(200));
    }
    return *g_products;
}

void SwitchProductState50(benchmark::State& state)
{
    Fixture& fixture = Products();
    if (fixture.manager->GetProduct({"P0", kProductTypeFirmware}).installer.GetState() != StatusInstallerAvailable)
    {
        state.SkipWithError("the products are not in state 8");
        return;
    }
    for (auto _ : state)
        fixture.manager->SwitchProductState();
}
BENCHMARK(SwitchProductState50); // nanoseconds: the ratio below reads them as such

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto found = reporter.times.find("SwitchProductState50");
    if (found != reporter.times.end())
        std::printf("SwitchProductState with 50 products in state 8: %.2f%% of a 20 ms tick (goal: under 5%%)\n",
                    found->second / kTickNs * 100.0);
    delete g_products;
    benchmark::Shutdown();
    return 0;
}
