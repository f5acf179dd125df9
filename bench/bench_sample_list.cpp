// A new sample list showing a folder of 2,000 short WAV files (listing, one row each, layout),
// against the least work that job needs: reading the folder with readdir, keeping the names
// with the extension, sorting them and making labels for the rows in view. Goal: within 2x.
// Also prints the heap bytes a listed file costs (the list makes row components only around
// its view) and times a scroll by one page, which rebinds the rows that leave the view.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <malloc.h>

#include <algorithm>
#include <cstring>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "JuceBenchMain.h"
#include "rest/SampleBrowser/NewSampleList.h"
#include "core/graphics/TFont.h"
#include "core/graphics/TLookAndFeel.h"
#include "core/graphics/TarvelImageManager.h"

namespace
{

namespace fs = std::filesystem;
using Tarvel::JuceTarvelLib::NewSampleList;
using Tarvel::JuceTarvelLib::DeclarativeUI::SmartComponent;

constexpr int kFiles = 2000;

// A folder of short WAV files, removed at exit.
struct SampleFolder
{
    SampleFolder()
    {
        path = fs::temp_directory_path() / ("qc-bench-samples-" + std::to_string(::getpid()));
        fs::create_directories(path);
        // A canonical header of a 16-bit mono file with 4 frames.
        const unsigned char wav[] = {'R', 'I', 'F',  'F',  44, 0, 0, 0, 'W', 'A', 'V', 'E',  'f',
                                     'm', 't', ' ',  16,   0,  0, 0, 1, 0,   1,   0,   0x44, 0xAC,
                                     0,   0,   0x88, 0x58, 1,  0, 2, 0, 16,  0,   'd', 'a',  't',
                                     'a', 8,   0,    0,    0,  0, 0, 0, 0,   0,   0,   0,    0};
        for (int i = 0; i < kFiles; ++i)
            std::ofstream(path / ("sample" + std::to_string(i) + ".wav"), std::ios::binary)
                .write(reinterpret_cast<const char*>(wav), sizeof(wav));
    }
    ~SampleFolder() { fs::remove_all(path); }
    fs::path path;
};

SampleFolder& Folder()
{
    static SampleFolder folder;
    return folder;
}

struct ListScene
{
    ListScene()
    {
        root.setBounds(0, 0, 300, 400);
        list = new NewSampleList("List");
        list->setBounds(0, 0, 300, 400);
        list->GetItemStyle().itemHeight = 30.0f;
        list->extensions = {".wav"};
        root.addAndMakeVisible(list);
        root.AddSmartChild(list);
    }
    SmartComponent root{"root"};
    NewSampleList* list = nullptr;
};

size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

double g_bytesPerRow = 0.0;

void NewSampleListSetFolder(benchmark::State& state)
{
    const std::string folder = Folder().path.string();
    ListScene scene;
    for (auto _ : state)
    {
        scene.list->SetFolder(folder, true, false, false);
        benchmark::DoNotOptimize(scene.list->GetItems().size());
    }
    // The heap one filling holds: an empty list against a full one.
    scene.list->SetFolder((Folder().path / "missing").string(), true, false, false);
    const size_t before = HeapInUse();
    scene.list->SetFolder(folder, true, false, false);
    g_bytesPerRow = static_cast<double>(HeapInUse() - before) / kFiles;
}

void NewSampleListScrollPage(benchmark::State& state)
{
    const std::string folder = Folder().path.string();
    ListScene scene;
    scene.list->SetFolder(folder, true, false, false);
    const int page = scene.root.getHeight();
    const int bottom = page - scene.list->getHeight();
    int y = 0;
    for (auto _ : state)
    {
        y = y - page < bottom ? 0 : y - page;
        scene.list->setTopLeftPosition(0, y);
        benchmark::DoNotOptimize(scene.list->GetItems().size());
    }
}

void ReaddirFilterSortVisibleRows(benchmark::State& state)
{
    const std::string folder = Folder().path.string();
    juce::Component view;
    view.setBounds(0, 0, 300, 400);
    const int visibleRows = (view.getHeight() + 29) / 30;
    std::vector<std::string> names;
    std::vector<std::unique_ptr<juce::Label>> rows;
    for (auto _ : state)
    {
        names.clear();
        rows.clear();
        if (DIR* dir = ::opendir(folder.c_str()))
        {
            while (const dirent* entry = ::readdir(dir))
            {
                const size_t length = std::strlen(entry->d_name);
                if (length > 4 && ::strcasecmp(entry->d_name + length - 4, ".wav") == 0)
                    names.emplace_back(entry->d_name, length);
            }
            ::closedir(dir);
        }
        std::sort(names.begin(), names.end());
        for (int i = 0; i < visibleRows && i < static_cast<int>(names.size()); ++i)
        {
            auto label = std::make_unique<juce::Label>(names[i], names[i]);
            label->setBounds(0, 30 * i, 290, 30);
            view.addAndMakeVisible(*label);
            rows.push_back(std::move(label));
        }
        benchmark::DoNotOptimize(rows.size());
    }
    rows.clear();
}

} // namespace

BENCHMARK(NewSampleListSetFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(ReaddirFilterSortVisibleRows)->Unit(benchmark::kMillisecond);
BENCHMARK(NewSampleListScrollPage)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return JuceBenchMain::Run(argc, argv, "NewSampleListSetFolder", "ReaddirFilterSortVisibleRows",
                              "new sample list SetFolder on 2000 WAV files / readdir, filter, sort, rows in view", 2.0,
                              [] {
                                  std::printf("heap per sample row: %.0f bytes\n", g_bytesPerRow);
                                  Tarvel::JuceTarvelLib::TLookAndFeel::DestroyInstance();
                                  Tarvel::JuceTarvelLib::TFont::DestroyInstance();
                                  Tarvel::JuceTarvelLib::TarvelImageManager::DestroyInstance();
                              });
}
