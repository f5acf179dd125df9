// The file browser's data tree over 20,000 files in 400 folders (listing, nodes, sorting),
// against a plain walk of the folders collecting each folder's names and sorting them in the
// browser's order (natural order of the lower-case names): the tree's job is the sorted
// columns, and a walk without the sort left that part out of the floor. Goal: within 2x. Also prints
// the heap bytes one node holds, and the live row items while a 100,000-row column scrolls
// from top to bottom (goal: near K x V x K x 3 = 30 for one item per line and 10 visible rows).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "JuceBenchMain.h"
#include "stlutils/NaturalCompare.h"
#include "rest/MultiColumnBrowser/MCBBrowserItem.h"
#include "rest/MultiColumnBrowser/MCBBrowserListContainer.h"
#include "rest/MultiColumnBrowser/MCBFileBrowser.h"
#include "core/binding/IParameterController.h"
#include "core/binding/IParameterControllerGenerator.h"
#include "core/graphics/TFont.h"
#include "core/graphics/TLookAndFeel.h"
#include "core/graphics/TarvelImageManager.h"

namespace
{

namespace fs = std::filesystem;
using namespace Tarvel::JuceTarvelLib;

constexpr int kFolders = 400;
constexpr int kFilesPerFolder = 50;

struct TreeFolder
{
    TreeFolder()
    {
        path = fs::temp_directory_path() / ("qc-bench-mcb-" + std::to_string(::getpid()));
        for (int f = 0; f < kFolders; ++f)
        {
            const fs::path folder = path / "tree" / ("folder" + std::to_string(f));
            fs::create_directories(folder);
            for (int i = 0; i < kFilesPerFolder; ++i)
                std::ofstream(folder / ("preset" + std::to_string(i) + ".xml")) << "x";
        }
    }
    ~TreeFolder() { fs::remove_all(path); }
    fs::path path;
};

TreeFolder& Folder()
{
    static TreeFolder folder;
    return folder;
}

// The browser binds no parameter; its bound-view base still wants a generator.
struct NoParameters : DeclarativeUI::IParameterControllerGenerator
{
    IParameterController* CreateParameterController(int32_t, DeclarativeUI::SmartComponent*,
                                                    DeclarativeUI::IViewControlled*) override
    {
        return nullptr;
    }
    void ReleaseParameterController(IParameterController*, int32_t) override {}
};

std::unique_ptr<MCBFileBrowser> MakeBrowser()
{
    static NoParameters generator;
    DeclarativeUI::ParamListSpec params;
    params.generator = &generator;
    MCBBrowserSettings settings;
    settings.usesFactoryUserPath = false;
    MCBFileBrowserSettings file;
    file.rootFolder = "tree";
    file.wildcards = ".xml";
    return std::make_unique<MCBFileBrowser>("Bench", nullptr, params, settings, file, Folder().path.string());
}

size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

double g_bytesPerNode = 0.0;
size_t g_maxLiveItems = 0;

void FileBrowserCreateAndSort(benchmark::State& state)
{
    std::unique_ptr<MCBFileBrowser> browser = MakeBrowser();
    for (auto _ : state)
    {
        browser->BuildDataTree();
        benchmark::DoNotOptimize(browser->GetRoot()->GetChildCount());
    }
    browser->SetRoot(nullptr);
    const size_t before = HeapInUse();
    browser->BuildDataTree();
    g_bytesPerNode = static_cast<double>(HeapInUse() - before) / (kFolders * (kFilesPerFolder + 1) + 1);
}

void PlainRecursiveWalk(benchmark::State& state)
{
    const fs::path root = Folder().path / "tree";
    for (auto _ : state)
    {
        // Per folder, its names with their lower-case forms, sorted by the latter.
        std::vector<std::vector<std::pair<std::string, std::string>>> folders;
        std::vector<fs::path> pending{root};
        while (!pending.empty())
        {
            const fs::path folder = std::move(pending.back());
            pending.pop_back();
            auto& names = folders.emplace_back();
            for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            {
                std::string name = entry.path().filename().string();
                std::string lower = name;
                for (char& c : lower)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                names.emplace_back(std::move(lower), std::move(name));
                if (entry.is_directory())
                    pending.push_back(entry.path());
            }
            std::sort(names.begin(), names.end(),
                      [](const auto& a, const auto& b) { return stlutils::NaturalCompare(a.first, b.first); });
        }
        benchmark::DoNotOptimize(folders.size());
    }
}

void ScrollLongColumn(benchmark::State& state)
{
    for (auto _ : state)
    {
        MCBBrowserListContainer column("Column", nullptr, 1);
        auto item = std::make_unique<MCBBrowserItem>("Item", nullptr, "item");
        item->setBounds(0, 0, 300, 20);
        column.SetItemTemplate(std::move(item));
        column.UpdateAfterChildrenLoading();
        column.setBounds(0, 0, 300, 200);
        column.SetRowCount(100000);
        size_t most = column.GetLiveItemCount();
        for (int y = 0; y < 100000 * 20; y += 20 * 7)
        {
            column.GetViewport().setViewPosition(0, y);
            most = std::max(most, column.GetLiveItemCount());
        }
        g_maxLiveItems = most;
    }
}

} // namespace

BENCHMARK(FileBrowserCreateAndSort)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainRecursiveWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(ScrollLongColumn)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    Folder();
    return JuceBenchMain::Run(argc, argv, "FileBrowserCreateAndSort", "PlainRecursiveWalk",
                              "file browser tree of 20000 files in 400 folders / recursive walk", 2.0, [] {
                                  std::printf("heap per tree node: %.0f bytes\n", g_bytesPerNode);
                                  std::printf("most live items while scrolling 100000 rows: %zu (K x V x K x 3 = 30)\n",
                                              g_maxLiveItems);
                                  TLookAndFeel::DestroyInstance();
                                  TFont::DestroyInstance();
                                  TarvelImageManager::DestroyInstance();
                              });
}
