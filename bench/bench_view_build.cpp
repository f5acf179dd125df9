// Building a device interface of 64 faders, 64 bound buttons, 8 combo boxes and 16 meters
// through the console's UI builder (each widget bound to a registry parameter through its own
// parameter controller), against constructing as many plain JUCE components (sliders, toggle
// buttons, combo boxes, components) with their bounds. Goal: the build under 100 ms.
#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "Controller/App/BaltaroController.h"
#include "Controller/ParameterSet.h"
#include "core/component/SmartComponent.h"
#include "JuceBenchMain.h"
#include "RatioReporter.h"
#include "core/graphics/TFont.h"
#include "core/graphics/TLookAndFeel.h"
#include "core/graphics/TarvelImageManager.h"
#include "gui/view/BaltaroPresetManager.h"
#include "gui/view/BaltaroUIBuilder.h"

namespace
{

using namespace Tarvel::Baltaro;
using Tarvel::JuceTarvelLib::DeclarativeUI::SmartComponent;

// These four counts drive the description, the registry entries and the plain components alike, 64
// + 64 + 8 + 16 = 152 widgets, so both benchmarks and the child count check stay in step.
constexpr int kFaders = 64;
constexpr int kButtons = 64;
constexpr int kCombos = 8;
constexpr int kMeters = 16;
// The faders' tag; the device fader set when the program's slider factory provides it.
constexpr const char* kFaderTag = "softbar";

// Makes the private folder on the first call and returns the same path afterwards. mkdtemp fills
// in the name within the string's own buffer, and the process aborts if the folder cannot be made,
// since everything else here writes into it.
std::string Folder()
{
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qc-bench-view-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return pattern;
    }();
    return folder;
}

std::string Description()
{
    std::string text = R"(<rootnode syntax_version="2"><components x="0" y="0" w="1600" h="900">)";
    // Lays widgets out in 32 columns of 50 pixels, which spans the 1600 pixel width, with 120
    // pixels for each kind and 60 for each wrapped line. Mute 40 is in row 1: x = (40 % 32) * 50 =
    // 400 and y = 120 + 60 = 180.
    const auto place = [](int i, int row) {
        return " x=\"" + std::to_string((i % 32) * 50) + "\" y=\"" + std::to_string(row * 120 + (i / 32) * 60) + "\"";
    };
    // The param texts have to match the names that Controller() registers, letter for letter,
    // because a name is all that links a widget here to its parameter.
    for (int i = 0; i < kFaders; ++i)
        text += "<" + std::string(kFaderTag) + " title=\"Fader " + std::to_string(i) + "\"" + place(i, 0) +
                " w=\"20\" h=\"50\" param=\"Level " + std::to_string(i) + "\"/>";
    for (int i = 0; i < kButtons; ++i)
        text += "<buttoncontrolled title=\"Mute " + std::to_string(i) + "\"" + place(i, 1) +
                " w=\"40\" h=\"20\" param=\"Mute " + std::to_string(i) + "\"/>";
    for (int i = 0; i < kCombos; ++i)
        text += "<combobox title=\"Route " + std::to_string(i) + "\"" + place(i, 2) +
                " w=\"45\" h=\"20\" param=\"Route " + std::to_string(i) + "\"/>";
    for (int i = 0; i < kMeters; ++i)
        text += "<softvumeter title=\"Meter " + std::to_string(i) + "\"" + place(i, 3) +
                " w=\"10\" h=\"100\" param=\"Meter " + std::to_string(i) + "\"/>";
    return text + "</components></rootnode>";
}

// The controller without a device, with the device parameters the description binds.
BaltaroController& Controller()
{
    // Built on the first call and never deleted, so its destructor does not run during static
    // teardown, after main has already shut JUCE down.
    static BaltaroController* controller = [] {
        auto* made = new BaltaroController();
        ParameterSet& registry = made->GetParameters();
        // The path is fixed at compile time by QC_DEFAULT_SOURCE_DIR, so the benchmark needs the
        // source tree in place when it runs.
        registry.LoadBaseParamFile(std::string(QC_DEFAULT_SOURCE_DIR) + "/resources/param_base.xml");
        uint32_t id = ParameterSet::kFirstDeviceId;
        const auto add = [&](const std::string& name, std::vector<std::string> items) {
            // The entry is looked up under the current id before the next line stores that id and
            // moves on to the following one, so key and param.id agree and the ids are
            // consecutive.
            USBParameter& param = registry.deviceParams[id];
            param.id = id++;
            param.internal = true;
            param.name = name;
            param.items = std::move(items);
            // Reads param.items, not the argument, which has just been moved from. The empty lists
            // of the faders and meters make them continuous; the buttons' two entries and the
            // combo boxes' four make them discrete.
            param.discrete = !param.items.empty();
            param.sendToDevice = false;
        };
        for (int i = 0; i < kFaders; ++i)
            add("Level " + std::to_string(i), {});
        for (int i = 0; i < kButtons; ++i)
            add("Mute " + std::to_string(i), {"Off", "On"});
        for (int i = 0; i < kCombos; ++i)
            add("Route " + std::to_string(i), {"In 1", "In 2", "In 3", "In 4"});
        for (int i = 0; i < kMeters; ++i)
            add("Meter " + std::to_string(i), {});
        // The names were written straight into the entries, so the index is rebuilt once after the
        // last of them and before anything looks a parameter up by name.
        registry.RebuildNameIndex();
        return made;
    }();
    return *controller;
}

void BuildThroughTheBuilder(benchmark::State& state)
{
    const std::string path = Folder() + "/gui.xml";
    // Written once, ahead of the timed loop; the temporary stream closes with the statement, so
    // BuildUI finds a complete file.
    std::ofstream(path, std::ios::binary) << Description();
    BaltaroPresetManager presets;
    for (auto _ : state)
    {
        auto root = std::make_unique<SmartComponent>("Device View");
        root->setSize(1600, 900);
        {
            // The builder holds a plain pointer to the root, and the inner block ends its life
            // before root.reset() deletes the component.
            BaltaroUIBuilder builder(root.get(), &presets);
            builder.SetController(&Controller());
            // A successful return is not enough: the root must also have all 152 widgets as direct
            // children, so a tag that yields no widget shows up as an error and not as a faster
            // time.
            if (!builder.BuildUI(path) || root->getNumChildComponents() != kFaders + kButtons + kCombos + kMeters)
                state.SkipWithError("the description did not build");
            benchmark::DoNotOptimize(root->getNumChildComponents());
        }
        // Deleting the widgets belongs to the measured iteration, as it does in the plain version,
        // where parent and made are destroyed at the end of each round.
        root.reset();
    }
    state.counters["widgets"] = kFaders + kButtons + kCombos + kMeters;
}
// main prints this time as milliseconds and compares it with the 100 ms goal, so the unit has to
// stay as it is.
BENCHMARK(BuildThroughTheBuilder)->Unit(benchmark::kMillisecond);

void ConstructPlainJuceComponents(benchmark::State& state)
{
    for (auto _ : state)
    {
        juce::Component parent;
        parent.setSize(1600, 900);
        std::vector<std::unique_ptr<juce::Component>> made;
        // Repeats the grid arithmetic of place() in Description() so that both sides set the same
        // bounds; a change to one layout needs the other. The vector owns the component, while
        // parent only refers to it.
        const auto add = [&](std::unique_ptr<juce::Component> c, int i, int row, int w, int h) {
            c->setBounds((i % 32) * 50, row * 120 + (i / 32) * 60, w, h);
            parent.addAndMakeVisible(*c);
            made.push_back(std::move(c));
        };
        for (int i = 0; i < kFaders; ++i)
            add(std::make_unique<juce::Slider>(juce::Slider::LinearVertical, juce::Slider::NoTextBox), i, 0, 20, 50);
        for (int i = 0; i < kButtons; ++i)
            add(std::make_unique<juce::ToggleButton>("Mute"), i, 1, 40, 20);
        for (int i = 0; i < kCombos; ++i)
        {
            auto combo = std::make_unique<juce::ComboBox>();
            // Item ids count from 1 because JUCE keeps 0 for "nothing selected".
            combo->addItemList({"In 1", "In 2", "In 3", "In 4"}, 1);
            add(std::move(combo), i, 2, 45, 20);
        }
        for (int i = 0; i < kMeters; ++i)
            add(std::make_unique<juce::Component>(), i, 3, 10, 100);
        benchmark::DoNotOptimize(parent.getNumChildComponents());
        // Detaches the components in one go before the vector deletes them.
        parent.removeAllChildren();
    }
}
BENCHMARK(ConstructPlainJuceComponents)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The controller's message server and the preferences stay in a private folder.
    setenv("XDG_RUNTIME_DIR", Folder().c_str(), 1);
    // Both variables must be set before JUCE starts and the controller is made. The config folder
    // lies inside the private one, so the removal at the end takes it along.
    setenv("XDG_CONFIG_HOME", (Folder() + "/config").c_str(), 1);
    // Keeps the decimal point a point for the C library: with a comma locale, strtod would read
    // "0.5" as 0.
    std::setlocale(LC_NUMERIC, "C");
    juce::JUCEApplicationBase::createInstance = &JuceBenchMain::NoApplication;
    {
        // JUCE lives only within this block. The three singletons are destroyed at its end, while
        // JUCE is still up, and the folder is removed after it has shut down.
        juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize(&argc, argv);
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        // The benchmarks were registered by function name, so renaming either function means
        // changing these strings; otherwise the lookup finds nothing and no ratio is printed.
        if (const auto ratio = reporter.Ratio("BuildThroughTheBuilder", "ConstructPlainJuceComponents"))
            std::printf("ratio view build / plain JUCE components: %.2f\n", *ratio);
        if (const auto built = reporter.times.find("BuildThroughTheBuilder"); built != reporter.times.end())
            std::printf("view build of %d widgets: %.2f ms (goal: under 100 ms)\n",
                        kFaders + kButtons + kCombos + kMeters, built->second);
        Tarvel::JuceTarvelLib::TLookAndFeel::DestroyInstance();
        Tarvel::JuceTarvelLib::TFont::DestroyInstance();
        Tarvel::JuceTarvelLib::TarvelImageManager::DestroyInstance();
    }
    // A folder that cannot be removed is left behind without changing the exit code.
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
    return 0;
}
