// The software mixer toolbar's preset list with 300 presets (10 factory, 290 user): the disk
// search and the drop-down's entries rebuilt, as a click on the preset name does, against a
// bare recursive listing of the same folders, each folder's names sorted as the drop-down
// shows them, plus 300 plain JUCE text buttons in a viewport.
// The list keeps the entries that still name the same presets, so the peer keeps its buttons
// too and only renames and places them: the least a refill of the same folders needs.
// Goal: within 2x.
// Then lists of 1,000 and 10,000 presets (10 factory, the rest user): the first open, the
// drop-down shown and its entries made, against the second open after an Escape, the
// drop-down shown again and its entries refilled. Goal: the second at most 2x the first.
// The first open of 10,000 presets, which holds the window's frames back while it runs, is
// also set against the least that open needs: the same listing, and plain JUCE buttons for
// the rows the drop-down shows plus the margin the list keeps (26 in its 400-pixel view).
// Goal: within 2x. And the heap the open list holds per preset, against the heap of the
// listed names alone. Goal: within 2x.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>
#include <strings.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "Controller/App/BaltaroController.h"
#include "Controller/ParameterSet.h"
#include "JuceBenchMain.h"
#include "RatioReporter.h"
#include "core/component/SmartComponent.h"
#include "core/graphics/TFont.h"
#include "core/graphics/TLookAndFeel.h"
#include "core/graphics/TarvelImageManager.h"
#include "gui/presets/SoftwareMixerToolbar.h"
#include "gui/view/BaltaroPresetManager.h"
#include "gui/view/BaltaroUIBuilder.h"
#include "core/widgets/buttons/IButton.h"

namespace
{

namespace fs = std::filesystem;
using namespace Tarvel::Baltaro;
using Tarvel::JuceTarvelLib::DeclarativeUI::SmartComponent;

constexpr int kFactoryPresets = 10;
constexpr int kUserPresets = 290;

std::string Folder()
{
    static const std::string folder = [] {
        std::string pattern = (fs::temp_directory_path() / "qc-bench-presets-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return pattern;
    }();
    return folder;
}

void WritePresets()
{
    const auto write = [](const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "PresetVersion: 1\n";
    };
    for (int i = 0; i < kFactoryPresets; ++i)
        write(fs::path(Folder()) / "factory/Factory" / ("Factory " + std::to_string(i) + ".qlp"));
    for (int i = 0; i < kUserPresets; ++i)
        write(fs::path(Folder()) / "user/User" / ("Mix " + std::to_string(i) + ".qlp"));
}

// The preset folders of a list of count presets, written the first time they are asked for.
std::string ListFolder(int count)
{
    const fs::path folder = fs::path(Folder()) / ("list-" + std::to_string(count));
    if (!fs::exists(folder))
    {
        const auto write = [](const fs::path& file) {
            fs::create_directories(file.parent_path());
            std::ofstream(file) << "PresetVersion: 1\n";
        };
        for (int i = 0; i < count; ++i)
            write(i < kFactoryPresets ? folder / "factory/Factory" / ("Factory " + std::to_string(i) + ".qlp")
                                      : folder / "user/User" / ("Mix " + std::to_string(i) + ".qlp"));
    }
    return folder.string();
}

std::string EntryPopup(const std::string& name, bool cancel)
{
    std::string out = "<toplevel title=\"" + name + "\" x=\"100\" y=\"100\" w=\"300\" h=\"120\" hide=\"1\">" +
                      "<textbox title=\"" + name + " Field\" x=\"0\" y=\"0\" w=\"300\" h=\"30\" editable=\"1\"/>";
    if (cancel)
        out += "<ibutton title=\"" + name + " Cancel Button\" x=\"0\" y=\"60\" w=\"100\" h=\"30\"/>";
    return out + "<ibutton title=\"" + name + " Ok Button\" x=\"150\" y=\"60\" w=\"100\" h=\"30\"/></toplevel>";
}

std::string Description()
{
    return R"(<rootnode syntax_version="2"><components x="0" y="0" w="1000" h="600">
<sls-toolbar title="Presets" x="0" y="0" w="600" h="40" param="SLS_Preset_Name">
  <multiple_params param="SLS_Preset_Modified"/><multiple_params param="SLS_Preset_Factory"/>
  <multiple_params param="LoadDefaultPreset"/>
  <ibutton title="Toolbar_Settings_Button" x="0" y="0" w="80" h="40"/>
  <ibutton title="Toolbar_Preset_Name" x="140" y="0" w="300" h="40" text-fontsize="14"/>
</sls-toolbar>
<toplevel title="Preset List Dropdown" x="140" y="40" w="300" h="400" hide="1">
  <ibutton title="Entry" x="0" y="0" w="300" h="40" hide="1" text-fontsize="14">
    <smartcomponent title="Icon" x="280" y="10" w="10" h="10" bg-color="#FF808080"/></ibutton>
  <zoomablecomponent title="Scroll" x="0" y="0" w="300" h="400" attached_comp="Entries" zooming="0">
    <flex-vertical title="Entries" x="0" y="0" w="300" h="400" adapt-to-children-length="1"/>
  </zoomablecomponent>
</toplevel>)" +
           EntryPopup("Preset Save", true) + EntryPopup("Preset Rename", false) + EntryPopup("New Preset", false) +
           "</components></rootnode>";
}

BaltaroController& Controller()
{
    static BaltaroController* controller = [] {
        auto* made = new BaltaroController();
        ParameterSet& registry = made->GetParameters();
        registry.LoadBaseParamFile(std::string(QC_DEFAULT_SOURCE_DIR) + "/resources/param_base.xml");
        uint32_t id = ParameterSet::kFirstDeviceId;
        for (const char* name : {"SLS_Preset_Name", "SLS_Preset_Modified", "SLS_Preset_Factory", "LoadDefaultPreset"})
        {
            USBParameter& param = registry.deviceParams[id];
            param.id = id++;
            param.internal = true;
            param.name = name;
            param.sendToDevice = false;
        }
        USBParameter& name = registry.deviceParams[ParameterSet::kFirstDeviceId];
        name.value.SetBytes(nullptr, 64);
        name.dataSize = 64;
        registry.RebuildNameIndex();
        return made;
    }();
    return *controller;
}

void ToolbarListDropdown(benchmark::State& state)
{
    const std::string path = Folder() + "/gui.xml";
    std::ofstream(path, std::ios::binary) << Description();
    BaltaroPresetManager presets;
    auto root = std::make_unique<SmartComponent>("Device View");
    root->setSize(1000, 600);
    BaltaroUIBuilder builder(root.get(), &presets);
    builder.SetController(&Controller());
    auto* toolbar =
        builder.BuildUI(path) ? dynamic_cast<SoftwareMixerToolbar*>(builder.FindComponent("Presets")) : nullptr;
    if (toolbar == nullptr)
    {
        state.SkipWithError("the description did not build");
        return;
    }
    toolbar->SetPresetRoots(Folder() + "/factory", Folder() + "/user");
    builder.FindComponent("Preset List Dropdown")->Show();
    for (auto _ : state)
    {
        toolbar->BuildPresetListDropdown();
        benchmark::DoNotOptimize(toolbar->GetEntryButtons().size());
    }
    if (toolbar->GetPresetList().size() != kFactoryPresets + kUserPresets)
        state.SkipWithError("not every preset was listed");
    state.counters["entries"] = static_cast<double>(toolbar->GetPresetList().size());
    state.counters["rows"] = static_cast<double>(toolbar->GetEntryButtons().size());
}
BENCHMARK(ToolbarListDropdown)->Unit(benchmark::kMillisecond);

// The toolbar and its drop-down built from the description, over the presets of one list.
struct PresetListView
{
    explicit PresetListView(const std::string& folder)
        : root(std::make_unique<SmartComponent>("Device View"))
    {
        const std::string path = folder + "/gui.xml";
        std::ofstream(path, std::ios::binary) << Description();
        root->setSize(1000, 600);
        builder = std::make_unique<BaltaroUIBuilder>(root.get(), &presets);
        builder->SetController(&Controller());
        if (builder->BuildUI(path))
        {
            toolbar = dynamic_cast<SoftwareMixerToolbar*>(builder->FindComponent("Presets"));
            dropdown = builder->FindComponent("Preset List Dropdown");
        }
        if (toolbar != nullptr)
            toolbar->SetPresetRoots(folder + "/factory", folder + "/user");
    }
    bool Built() const { return toolbar != nullptr && dropdown != nullptr; }
    // A click on the preset's name: the drop-down shown and its entries filled.
    void Open()
    {
        dropdown->Show();
        toolbar->BuildPresetListDropdown();
    }

    BaltaroPresetManager presets;
    std::unique_ptr<SmartComponent> root;
    std::unique_ptr<BaltaroUIBuilder> builder;
    SoftwareMixerToolbar* toolbar = nullptr;
    SmartComponent* dropdown = nullptr;
};

void PresetListFirstOpen(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string folder = ListFolder(count);
    size_t listed = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto view = std::make_unique<PresetListView>(folder);
        if (!view->Built())
        {
            state.SkipWithError("the description did not build");
            return;
        }
        state.ResumeTiming();
        view->Open();
        state.PauseTiming();
        listed = view->toolbar->GetPresetList().size();
        view.reset();
        state.ResumeTiming();
    }
    if (listed != static_cast<size_t>(count))
        state.SkipWithError("not every preset was listed");
}
BENCHMARK(PresetListFirstOpen)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Escape and a click again: the same entries shown once more.
void PresetListSecondOpen(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    PresetListView view(ListFolder(count));
    if (!view.Built())
    {
        state.SkipWithError("the description did not build");
        return;
    }
    view.Open();
    view.dropdown->Hide();
    for (auto _ : state)
    {
        view.Open();
        state.PauseTiming();
        view.dropdown->Hide();
        state.ResumeTiming();
    }
    if (view.toolbar->GetPresetList().size() != static_cast<size_t>(count))
        state.SkipWithError("not every preset was listed");
}
BENCHMARK(PresetListSecondOpen)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The names of the list's folders, each folder's by name, as the drop-down lists them.
std::vector<std::string> ListedNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const char* root : {"/factory", "/user"})
    {
        const size_t first = names.size();
        for (const auto& entry : fs::recursive_directory_iterator(folder + root))
            if (entry.is_regular_file() && entry.path().extension() == ".qlp")
                names.push_back(entry.path().stem().string());
        std::sort(names.begin() + static_cast<std::ptrdiff_t>(first), names.end(),
                  [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
    }
    return names;
}

// The rows a 400-pixel view of 40-pixel rows shows, and eight kept above and below it.
constexpr size_t kRowsInView = 400 / 40 + 2 * 8;

// The least a first open needs: the listing, and plain buttons for the rows in view, made
// anew in a viewport whose content is as long as the whole list.
void ListingAndRowsInView(benchmark::State& state)
{
    const std::string folder = ListFolder(static_cast<int>(state.range(0)));
    size_t listed = 0;
    for (auto _ : state)
    {
        juce::Viewport viewport;
        viewport.setBounds(0, 0, 300, 400);
        auto content = std::make_unique<juce::Component>();
        juce::Component* list = content.get();
        viewport.setViewedComponent(content.release(), true);
        const std::vector<std::string> names = ListedNames(folder);
        std::vector<std::unique_ptr<juce::TextButton>> rows;
        for (size_t i = 0; i < std::min(names.size(), kRowsInView); ++i)
        {
            rows.push_back(std::make_unique<juce::TextButton>(names[i]));
            list->addAndMakeVisible(*rows.back());
            rows.back()->setBounds(0, static_cast<int>(i) * 40, 300, 40);
        }
        list->setSize(300, static_cast<int>(names.size()) * 40);
        listed = names.size();
        benchmark::DoNotOptimize(list->getNumChildComponents());
        list->removeAllChildren();
    }
    if (listed != static_cast<size_t>(state.range(0)))
        state.SkipWithError("not every preset was listed");
}
BENCHMARK(ListingAndRowsInView)->Arg(10000)->Unit(benchmark::kMillisecond);

size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

// Heap bytes per preset: the open list's (what the open adds to the built view) and the
// listed names' alone.
double g_heapPerListedPreset = 0.0;
double g_heapPerListedName = 0.0;

void PresetListHeap(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string folder = ListFolder(count);
    for (auto _ : state)
    {
        {
            const size_t before = HeapInUse();
            const std::vector<PresetListEntry> names =
                SoftwareMixerToolbar::ListPresets({folder + "/factory", folder + "/user"});
            g_heapPerListedName = static_cast<double>(HeapInUse() - before) / count;
            if (names.size() != static_cast<size_t>(count))
                state.SkipWithError("not every preset was listed");
        }
        PresetListView view(folder);
        if (!view.Built())
        {
            state.SkipWithError("the description did not build");
            return;
        }
        const size_t before = HeapInUse();
        view.Open();
        g_heapPerListedPreset = static_cast<double>(HeapInUse() - before) / count;
        if (view.toolbar->GetPresetList().size() != static_cast<size_t>(count))
            state.SkipWithError("not every preset was listed");
    }
}
BENCHMARK(PresetListHeap)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

void ListingAndPlainButtons(benchmark::State& state)
{
    juce::Viewport viewport;
    viewport.setBounds(0, 0, 300, 400);
    auto content = std::make_unique<juce::Component>();
    juce::Component* list = content.get();
    viewport.setViewedComponent(content.release(), true);
    std::vector<std::unique_ptr<juce::TextButton>> buttons;
    for (auto _ : state)
    {
        std::vector<std::string> names;
        for (const char* root : {"/factory", "/user"})
        {
            const size_t first = names.size();
            for (const auto& entry : fs::recursive_directory_iterator(Folder() + root))
                if (entry.is_regular_file() && entry.path().extension() == ".qlp")
                    names.push_back(entry.path().stem().string());
            // A folder lists its files in no order: the drop-down shows each folder's by name.
            std::sort(names.begin() + static_cast<std::ptrdiff_t>(first), names.end(),
                      [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
        }
        // The buttons of the last fill are kept and given the new names: only a change in the
        // count makes or deletes one.
        while (buttons.size() > names.size())
        {
            list->removeChildComponent(buttons.back().get());
            buttons.pop_back();
        }
        for (size_t i = 0; i < names.size(); ++i)
        {
            if (i == buttons.size())
            {
                buttons.push_back(std::make_unique<juce::TextButton>());
                list->addAndMakeVisible(*buttons.back());
            }
            buttons[i]->setButtonText(names[i]);
            buttons[i]->setBounds(0, static_cast<int>(i) * 40, 300, 40);
        }
        list->setSize(300, static_cast<int>(names.size()) * 40);
        benchmark::DoNotOptimize(list->getNumChildComponents());
    }
    list->removeAllChildren();
}
BENCHMARK(ListingAndPlainButtons)->Unit(benchmark::kMillisecond);

// What the framework's button alone costs: made and deleted, 300 times.
void FrameworkButtonsAlone(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<Tarvel::JuceTarvelLib::IButton>> buttons;
        for (int i = 0; i < kFactoryPresets + kUserPresets; ++i)
            buttons.push_back(std::make_unique<Tarvel::JuceTarvelLib::IButton>("Mix"));
        benchmark::DoNotOptimize(buttons.size());
    }
}
BENCHMARK(FrameworkButtonsAlone)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("XDG_RUNTIME_DIR", Folder().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (Folder() + "/config").c_str(), 1);
    WritePresets();
    std::setlocale(LC_NUMERIC, "C");
    juce::JUCEApplicationBase::createInstance = &JuceBenchMain::NoApplication;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize(&argc, argv);
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        if (const auto ratio = reporter.Ratio("ToolbarListDropdown", "ListingAndPlainButtons"))
            std::printf("ratio preset list of %d / listing and plain buttons: %.2f (goal: at most 2.0)\n",
                        kFactoryPresets + kUserPresets, *ratio);
        for (const char* count : {"1000", "10000"})
            if (const auto ratio = reporter.Ratio(std::string("PresetListSecondOpen/") + count,
                                                  std::string("PresetListFirstOpen/") + count))
                std::printf("ratio second open of %s presets / first open: %.2f (goal: at most 2.0)\n", count, *ratio);
        if (const auto ratio = reporter.Ratio("PresetListFirstOpen/10000", "ListingAndRowsInView/10000"))
            std::printf("ratio first open of 10000 presets / listing and rows in view: %.2f (goal: at most 2.0)\n",
                        *ratio);
        if (g_heapPerListedName > 0.0)
        {
            std::printf("heap per listed preset of 10000: %.0f bytes (the names alone: %.0f)\n", g_heapPerListedPreset,
                        g_heapPerListedName);
            std::printf("ratio heap of the open 10000-preset list / the listed names: %.2f (goal: at most 2.0)\n",
                        g_heapPerListedPreset / g_heapPerListedName);
        }
        Tarvel::JuceTarvelLib::TLookAndFeel::DestroyInstance();
        Tarvel::JuceTarvelLib::TFont::DestroyInstance();
        Tarvel::JuceTarvelLib::TarvelImageManager::DestroyInstance();
    }
    std::error_code ignored;
    fs::remove_all(Folder(), ignored);
    return 0;
}
