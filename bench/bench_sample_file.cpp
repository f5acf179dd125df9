// Opening and closing 2,000 short WAV files through SampleFile (libsndfile loaded at run time,
// bound into function objects) against a loop of libsndfile's own sf_open and sf_close linked
// directly: goal within 1.5x. Then the sample browser showing that bank (bank list and sample
// list filled from the folders) against the same loop. Prints the heap an open file holds each
// way, the heap of the browser's rows, and the process's peak memory.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "JuceBenchMain.h"
#include "rest/SampleBrowser/SampleBankList.h"
#include "rest/SampleBrowser/SampleBrowser.h"
#include "rest/SampleBrowser/SampleList.h"
#include "rest/Samples/SampleFile.h"
#include "core/binding/IParameterControllerGenerator.h"
#include "core/graphics/TFont.h"
#include "core/graphics/TLookAndFeel.h"
#include "core/graphics/TarvelImageManager.h"

namespace
{

namespace fs = std::filesystem;
using namespace Tarvel::JuceTarvelLib;

// Must stay at least kHeld, because the heap measures index the file list from 0 to kHeld - 1.
constexpr int kFiles = 2000;
// Files held open at once for the heap measure (well under the descriptor limit).
constexpr size_t kHeld = 200;

// The sample root with one factory bank of short WAV files, removed at exit.
struct SampleRoot
{
    SampleRoot()
    {
        path = fs::temp_directory_path() / ("qc-bench-samplefile-" + std::to_string(::getpid()));
        // The folder name has to match the "Bank" that BrowserScene sets as default and selects.
        const fs::path bank = path / "Factory" / "Bank";
        fs::create_directories(bank);
        // A canonical header of a 16-bit mono file with 4 frames.
        const unsigned char wav[] = {'R', 'I', 'F',  'F',  44, 0, 0, 0, 'W', 'A', 'V', 'E',  'f',
                                     'm', 't', ' ',  16,   0,  0, 0, 1, 0,   1,   0,   0x44, 0xAC,
                                     0,   0,   0x88, 0x58, 1,  0, 2, 0, 16,  0,   'd', 'a',  't',
                                     'a', 8,   0,    0,    0,  0, 0, 0, 0,   0,   0,   0,    0};
        for (int i = 0; i < kFiles; ++i)
        {
            const fs::path file = bank / ("sample" + std::to_string(i) + ".wav");
            // The temporary stream is flushed and closed at the end of this statement, so only one
            // file is open at a time.
            std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(wav), sizeof(wav));
            files.push_back(file.string());
        }
    }
    ~SampleRoot() { fs::remove_all(path); }
    fs::path path;
    std::vector<std::string> files;
};

// The files are written on the first call, before any timed loop, and all benchmarks share them.
SampleRoot& Root()
{
    static SampleRoot root;
    return root;
}

// Counts the bytes in blocks malloc has handed out. Very large blocks that glibc maps on their own
// are reported in another field and are not included, so only differences between two readings are
// used.
size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

// Each is written by its benchmark after the timed loop and printed by main. The library may call
// a benchmark function several times, so the last call's value stands; one that was filtered out
// stays at 0.
double g_fileHeap = 0.0;
double g_directHeap = 0.0;
double g_browserHeap = 0.0;

void SampleFileOpenClose(benchmark::State& state)
{
    const std::vector<std::string>& files = Root().files;
    // One object serves every open, so its construction is not part of the time.
    SampleFile file;
    for (auto _ : state)
    {
        for (const std::string& path : files)
        {
            benchmark::DoNotOptimize(file.Open(path));
            file.Close();
        }
    }
    // The vector is allocated before the first reading, so its own storage is left out and only
    // what Open adds is counted. The files stay open until the function returns, after the second
    // reading.
    std::vector<SampleFile> open(kHeld);
    const size_t before = HeapInUse();
    for (size_t i = 0; i < open.size(); ++i)
        open[i].Open(files[i]);
    // Average per file: growth of 2,000,000 bytes over 200 files would give 10,000.
    g_fileHeap = static_cast<double>(HeapInUse() - before) / kHeld;
}

void SndfileOpenClose(benchmark::State& state)
{
    const std::vector<std::string>& files = Root().files;
    for (auto _ : state)
    {
        for (const std::string& path : files)
        {
            // libsndfile expects the format field to be zero when a file is opened for reading,
            // hence the braces.
            SF_INFO info{};
            SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
            benchmark::DoNotOptimize(file);
            sf_close(file);
        }
    }
    std::vector<SNDFILE*> open(kHeld);
    // Both vectors are sized before the reading, as in the SampleFile measure, so the two figures
    // compare like with like.
    std::vector<SF_INFO> infos(kHeld);
    const size_t before = HeapInUse();
    for (size_t i = 0; i < open.size(); ++i)
        open[i] = sf_open(files[i].c_str(), SFM_READ, &infos[i]);
    g_directHeap = static_cast<double>(HeapInUse() - before) / kHeld;
    // These are raw handles, so they are closed by hand, and only after the heap has been read.
    for (SNDFILE* file : open)
        sf_close(file);
}

// One data parameter holding an empty path.
class PathController : public IParameterController
{
public:
    explicit PathController(int32_t id)
        : IParameterController(id)
    {
    }
    float GetNormalizedValue() const override { return 0.0f; }
    // The view points into m_text and goes stale at the next SetValueText.
    std::string_view GetTextValue() const override { return m_text; }
    bool IsDiscrete() const override { return false; }
    int32_t GetNumValues() const override { return 0; }
    int32_t GetValueIndex() const override { return 0; }
    float GetDefaultNormalizedValue() const override { return 0.0f; }
    // The name, display name and info text all return the value string itself, so they are empty
    // at first and change along with it.
    const std::string& GetParameterName() const override { return m_text; }
    const std::string& GetDisplayName() const override { return m_text; }
    void GetValueText(std::string& out) const override { out = m_text; }
    const std::string& GetInfoText() const override { return m_text; }
    const std::vector<std::string>& GetValueNames() const override { return m_names; }
    int32_t GetMaxTextLength() const override { return 256; }
    // Normalized values are dropped; the text is the only state this parameter keeps.
    void SetNormalizedValue(float, bool) override {}
    void SetValueText(std::string_view text, bool) override { m_text.assign(text); }

private:
    std::string m_text;
    std::vector<std::string> m_names;
};

// Hands out a new text parameter for whatever id is asked, ignoring the component and view.
class Generator : public DeclarativeUI::IParameterControllerGenerator
{
public:
    IParameterController* CreateParameterController(int32_t id, DeclarativeUI::SmartComponent*,
                                                    DeclarativeUI::IViewControlled*) override
    {
        return new PathController(id);
    }
    void ReleaseParameterController(IParameterController*, int32_t) override {}
};

// Puts together a browser with the three children it is given here, ready to be refreshed.
struct BrowserScene
{
    BrowserScene()
    {
        SampleBrowserSettings settings;
        settings.defaultBank = "Bank";
        settings.defaultUserBank = "Mine";
        browser =
            std::make_unique<SampleBrowser>("SB", &generator, std::vector<int32_t>{1}, Root().path.string(), settings);
        browser->setBounds(0, 0, 600, 400);
        auto* banks = new SampleBankList("SB_FactoryBankList");
        banks->setBounds(0, 0, 200, 400);
        auto* samples = new SampleList("SB_SampleList");
        samples->setBounds(200, 0, 300, 400);
        // Matches the extension of the generated files.
        samples->extensions = {".wav"};
        auto* close = new DeclarativeUI::SmartComponent("SB_Close");
        // A braced list needs one element type, so the first two pointers are cast to the base;
        // the third already has it.
        for (DeclarativeUI::SmartComponent* child : {static_cast<DeclarativeUI::SmartComponent*>(banks),
                                                     static_cast<DeclarativeUI::SmartComponent*>(samples), close})
        {
            browser->addAndMakeVisible(child);
            browser->AddSmartChild(child);
        }
        // Runs once all three children are attached, and the bank is selected only after that.
        browser->UpdateAfterChildrenLoading();
        browser->SelectBankList(true, "Bank");
    }
    // Declared before the browser, so it is destroyed after it; the browser was given its address.
    Generator generator;
    std::unique_ptr<SampleBrowser> browser;
};

void BrowserShowsTheBank(benchmark::State& state)
{
    // Built outside the loop, so the time covers refreshing the lists and not creating the
    // components.
    BrowserScene scene;
    for (auto _ : state)
    {
        scene.browser->RefreshLists(true, true);
        benchmark::DoNotOptimize(scene.browser->GetSampleList()->GetItems().size());
    }
    // The first reading comes after this second scene is built and its bank selected, so the
    // figure is only what one further refresh adds.
    BrowserScene fresh;
    const size_t before = HeapInUse();
    fresh.browser->RefreshLists(true, true);
    g_browserHeap = static_cast<double>(HeapInUse() - before);
}

} // namespace

// The macro registers each function under its own name, and main looks the times up by those
// strings.
BENCHMARK(SampleFileOpenClose)->Unit(benchmark::kMillisecond);
BENCHMARK(SndfileOpenClose)->Unit(benchmark::kMillisecond);
BENCHMARK(BrowserShowsTheBank)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return JuceBenchMain::RunWith(argc, argv, [](const RatioReporter& reporter) {
        if (const auto ratio = reporter.Ratio("SampleFileOpenClose", "SndfileOpenClose"))
            std::printf("ratio SampleFile open and close of 2000 WAV files / sf_open and sf_close: %.2f (goal: at "
                        "most 1.5)\n",
                        *ratio);
        // Printed for information, with no goal attached.
        if (const auto ratio = reporter.Ratio("BrowserShowsTheBank", "SndfileOpenClose"))
            std::printf("ratio sample browser showing the 2000-file bank / sf_open and sf_close: %.2f\n", *ratio);
        std::printf("heap per open file: SampleFile %.0f bytes, sf_open %.0f bytes; browser showing the bank %.1f KB\n",
                    g_fileHeap, g_directHeap, g_browserHeap / 1024.0);
        PrintPeakMemory();
        // The scenes are local to their benchmark functions and gone by now, so these shared
        // instances can be released.
        Tarvel::JuceTarvelLib::TLookAndFeel::DestroyInstance();
        Tarvel::JuceTarvelLib::TFont::DestroyInstance();
        Tarvel::JuceTarvelLib::TarvelImageManager::DestroyInstance();
    });
}
