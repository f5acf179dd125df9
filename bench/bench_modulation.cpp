// The modulation manager's display and the local presets' files, each against its floor:
// showing one source on 128 destination titles of a 16-source grid against rebinding 128 plain
// views; a 500-parameter local preset saved and loaded back against writing and reading the same
// document with the XML tools. Prints the ratios after the table; never fails.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "JuceBenchMain.h"
#include "XmlTools.h"
#include "core/actions/modulation/ModulationManager.h"
#include "core/binding/ModulationManagerDest.h"
#include "rest/actions/presets/LocalPresetManager.h"
#include "core/binding/IParameterControllerGenerator.h"
#include "core/binding/ParametersAttributes.h"
#include "core/component/SmartComponent.h"

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;
namespace fs = std::filesystem;

namespace
{
constexpr int kSources = 16;
constexpr int kDests = 128;
// The amounts lie in one row from here on, 16 per destination: source 3 of destination 2 has the
// id 1000 + 2 * 16 + 3 = 1035. The last one is 3047.
constexpr int32_t kFirstAmount = 1000;
constexpr int32_t kCurrentSrc = 1;
constexpr int kPresetParams = 500;

struct Registry
{
    struct Parameter
    {
        float value = 0.5f;
        // Above 0 it makes the parameter discrete with that many values; 0 means continuous.
        int32_t values = 0;
        std::vector<IViewControlled*> views;
    };
    // The id is the index itself and is not checked: it must lie between 0 and 3063.
    Parameter& At(int32_t id) { return parameters[static_cast<size_t>(id)]; }
    // Sized once for all ids and never grown, so references that At returns stay valid as long as
    // the registry.
    std::vector<Parameter> parameters = std::vector<Parameter>(kFirstAmount + kSources * kDests + 16);
};

// Keeps its view listed in the registry under its current id, from construction through each
// retarget to destruction. The registry must therefore outlive it.
class Controller : public IParameterController
{
public:
    Controller(Registry& registry, int32_t id, IViewControlled* view)
        : IParameterController(id)
        , m_registry(registry)
        , m_view(view)
    {
        Attach();
    }
    ~Controller() override { Detach(); }
    void Retarget(int32_t id)
    {
        // Detach has to come before the id changes, since it looks the view up under the current
        // id. In the other order the view would stay listed under the old parameter.
        Detach();
        SetParamId(id);
        Attach();
    }
    float GetNormalizedValue() const override { return m_registry.At(GetParamId()).value; }
    std::string_view GetTextValue() const override { return {}; }
    bool IsDiscrete() const override { return m_registry.At(GetParamId()).values > 0; }
    int32_t GetNumValues() const override { return m_registry.At(GetParamId()).values; }
    int32_t GetValueIndex() const override { return 0; }
    float GetDefaultNormalizedValue() const override { return 0.0f; }
    const std::string& GetParameterName() const override { return m_name; }
    const std::string& GetDisplayName() const override { return m_name; }
    void GetValueText(std::string& out) const override { out = "0"; }
    const std::string& GetInfoText() const override { return m_name; }
    const std::vector<std::string>& GetValueNames() const override
    {
        static const std::vector<std::string> none;
        return none;
    }
    int32_t GetMaxTextLength() const override { return 0; }
    // Only stores the value and tells no view. A view shows a change once its UpdateViewFromModel
    // is called, as RebindViews does.
    void SetNormalizedValue(float value, bool) override { m_registry.At(GetParamId()).value = value; }
    void SetValueText(std::string_view, bool) override {}

private:
    void Attach()
    {
        if (m_view != nullptr)
            m_registry.At(GetParamId()).views.push_back(m_view);
    }
    void Detach()
    {
        if (m_view != nullptr)
            std::erase(m_registry.At(GetParamId()).views, m_view);
    }
    Registry& m_registry;
    IViewControlled* m_view;
    std::string m_name = "P";
};

class Generator : public IParameterControllerGenerator
{
public:
    explicit Generator(Registry& registry)
        : m_registry(registry)
    {
    }
    IParameterController* CreateParameterController(int32_t id, SmartComponent*, IViewControlled* view) override
    {
        return new Controller(m_registry, id, view);
    }
    void ReleaseParameterController(IParameterController* controller, int32_t id) override
    {
        // An id of 0 or more moves the existing controller to that parameter, so a rebind
        // allocates no new controller; a negative id changes nothing. The cast holds because this
        // generator makes no other class of controller.
        if (id >= 0)
            static_cast<Controller*>(controller)->Retarget(id);
    }

private:
    Registry& m_registry;
};

// A destination title: a main parameter and its amount entry.
class Title : public SmartComponent, public IViewControlled, public ModulationManagerDest
{
public:
    // Entry 0 is the main parameter and entry 1 the amount. GetModAmountIndex and the SetParamId
    // call in RebindViews depend on this order.
    Title(Generator& generator, int32_t main, int32_t amount)
        : SmartComponent("T")
        , IViewControlled(&generator, std::vector<int32_t>{main, amount}, this)
    {
    }
    // Adds the value up instead of drawing it, so that each update does a real read whose result
    // the benchmarks can hand to DoNotOptimize.
    void UpdateViewFromModel(int32_t id) override { shown += GetParameterController(id).GetNormalizedValue(); }
    int32_t GetModAmountIndex() const override { return 1; }
    int32_t GetModActivatedIndex() const override { return -1; }
    int32_t GetAssignedIndex() const override { return -1; }
    void SetDestIndex(uint64_t) override {}
    float GetNeutralAmount() const override { return 0.5f; }
    void SetModulationEditable(bool editable) override { this->editable = editable; }
    float shown = 0.0f;
    bool editable = false;
};

struct Grid
{
    Grid()
    {
        // The current source is discrete with 17 values, one more than there are sources. It is
        // set before the manager is made.
        registry.At(kCurrentSrc).values = kSources + 1;
        ModulationManagerAttributes attributes;
        for (int d = 0; d < kDests; ++d)
        {
            // All titles share main parameter 2. Each starts on the amount of source 0 in its own
            // group of 16: destination 3 starts at 1048.
            titles.push_back(std::make_unique<Title>(generator, 2, kFirstAmount + d * kSources));
            ModulationManagerAttributes::DestTitle record;
            record.dest = static_cast<uint64_t>(d);
            // One title fills all three roles, each through another of its base classes. The
            // titles are held by pointer, so these addresses stay good while the vector grows.
            record.component = titles.back().get();
            record.view = titles.back().get();
            record.destination = titles.back().get();
            attributes.titleMap.emplace(titles.back().get(), record);
        }
        attributes.destCount = kDests;
        attributes.srcCount = kSources;
        ParametersAttributes params;
        // Ids and names are matched by position: first-amount is 1000, current-mod-src is 1.
        params.paramIds = {kFirstAmount, kCurrentSrc};
        params.paramNames = {"first-amount", "current-mod-src"};
        manager = std::make_unique<ModulationManager>("MM", &generator, std::move(params), attributes);
    }
    // Declared in the order of need and destroyed in reverse: the manager goes before the titles
    // it points to, and the registry outlasts the controllers that detach from it.
    Registry registry;
    Generator generator{registry};
    std::vector<std::unique_ptr<Title>> titles;
    std::unique_ptr<ModulationManager> manager;
};

void ShowSource(benchmark::State& state)
{
    Grid grid;
    int64_t src = 0;
    for (auto _ : state)
    {
        grid.manager->ShowSrc(src);
        // Goes round the sources 0 to 15, so each pass asks for another source than the one before
        // and none finds its amounts already bound.
        src = (src + 1) % kSources;
    }
    benchmark::DoNotOptimize(grid.titles.front()->shown);
}
BENCHMARK(ShowSource);

// The floor: the same 128 amount entries rebound on the plain views.
void RebindViews(benchmark::State& state)
{
    // Builds the whole grid, manager included, so both benchmarks start from the same titles and
    // registry.
    Grid grid;
    int32_t src = 0;
    for (auto _ : state)
    {
        for (int d = 0; d < kDests; ++d)
        {
            Title& title = *grid.titles[static_cast<size_t>(d)];
            const int32_t id = kFirstAmount + d * kSources + src;
            // Moves entry 1, the amount, to the new id. The update that follows makes the view
            // read the new parameter, so the floor includes that read as well.
            title.SetParamId(1, id);
            title.UpdateViewFromModel(id);
        }
        src = (src + 1) % kSources;
    }
    benchmark::DoNotOptimize(grid.titles.front()->shown);
}
BENCHMARK(RebindViews);

struct Presets
{
    Presets()
    {
        folder = fs::temp_directory_path() / ("qc-bench-modulation-" + std::to_string(::getpid()));
        std::vector<int32_t> ids;
        std::vector<LocalPresetManager::ControlledEntry> block;
        for (int32_t i = 0; i < kPresetParams; ++i)
        {
            ids.push_back(10 + i);
            block.push_back({nullptr, 10 + i});
            // Gives the parameters, ids 10 to 509, values from 0 to 0.499 in steps of 0.001. These
            // ids stay below the amounts, which start at 1000.
            registry.At(10 + i).value = 0.001f * static_cast<float>(i);
        }
        manager = std::make_unique<LocalPresetManager>("LP", &generator, ids, nullptr);
        manager->mBlocks = {block};
        // The extension is part of the file name SaveAndLoadXml opens, Bench.lpr, so the two must
        // change together.
        manager->mExtension = "lpr";
        manager->InitPresetFolders(folder);
    }
    ~Presets() { fs::remove_all(folder); }
    Registry registry;
    Generator generator{registry};
    fs::path folder;
    std::unique_ptr<LocalPresetManager> manager;
};

void SaveAndLoadPreset(benchmark::State& state)
{
    Presets presets;
    for (auto _ : state)
    {
        // If the save fails the load is not tried, and either failure marks the run as an error.
        if (!presets.manager->SavePreset("Bench", 0, false) || !presets.manager->LoadPreset(0, 0))
            state.SkipWithError("save or load failed");
    }
}
BENCHMARK(SaveAndLoadPreset);

// The floor: the document the preset file holds, written and read by the XML tools.
void SaveAndLoadXml(benchmark::State& state)
{
    Presets presets;
    // Lets the manager write the preset once, untimed, so the floor works on the document it
    // really produces.
    presets.manager->SavePreset("Bench", 0, false);
    const std::string path = (presets.folder / "User" / "Bench.lpr").string();
    rapidxml::xml_document<> source;
    // Has to live as long as the source document, whose nodes point into this text; each pass of
    // the loop writes from them.
    std::string sourceText;
    ::LoadXmlFile(path, source, sourceText);
    // Lies inside the presets' folder, so it is removed along with it.
    const std::string copy = (presets.folder / "copy.xml").string();
    for (auto _ : state)
    {
        rapidxml::xml_document<> document;
        std::string text;
        if (!::SaveXmlFile(copy, &source) || !::LoadXmlFile(copy, document, text))
            state.SkipWithError("xml failed");
    }
}
BENCHMARK(SaveAndLoadXml);
} // namespace

int main(int argc, char** argv)
{
    // A line is printed only if Ratio returns a value. The names must match the functions
    // registered above, and the goals are printed without being enforced.
    return JuceBenchMain::RunWith(argc, argv, [](const RatioReporter& reporter) {
        if (const auto ratio = reporter.Ratio("ShowSource", "RebindViews"))
            std::printf("ratio one source on 128 titles / 128 plain rebinds: %.2f (goal: at most 2.0)\n", *ratio);
        if (const auto ratio = reporter.Ratio("SaveAndLoadPreset", "SaveAndLoadXml"))
            std::printf("ratio 500-parameter preset save and load / xml tools: %.2f (goal: at most 2.0)\n", *ratio);
    });
}
