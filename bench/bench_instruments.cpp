// The instrument widgets against their floors.
// 1. One cable-manager tick with 16 showing cables vs 16 direct SimulatedCable Step and
//    UpdatePathIfMoved calls. Goal: within 1.2x.
// 2. A 61-key glissando through the picture keyboard (press, 60 drags onto the next key,
//    release) vs the 122 parameter writes it makes, written directly. Goal: within 3x.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "FakeParameters.h"
#include "JuceBenchMain.h"
#include "MemoryParameters.h"
#include "UnderXvfb.h"
#include "XmlTools.h"
#include "language/description/SShared.h"
#include "rest/widgets/cables/CableJacks.h"
#include "rest/widgets/cables/CableManager.h"
#include "rest/widgets/keyboards/Keyboard.h"

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

namespace
{

// Times two widgets, each against the bare work it has to do, and prints one ratio per pair. The
// cable pair uses the same geometry, the same pointer position and the same simulated clock step,
// so the difference is what the manager adds. The keyboard pair builds the same Keys fixture, and
// the floor writes straight to the controllers that the glissando reaches through mouse events.
// All set-up happens before the timing loops.
constexpr int kCables = 16;

// The resolver reads the parameter name as a decimal id, so "7" becomes 7; std::stol throws on a
// name that does not start with a number. The context keeps a plain pointer to the generator,
// which therefore has to outlive its use.
void Prepare(SShared& context, SliderTest::FakeGenerator& generator)
{
    context.parameterControllerGenerator = &generator;
    context.parameterIdResolver = [](const std::string&, const std::string& name, bool&) {
        return static_cast<int32_t>(std::stol(name));
    };
}

// A window on the desktop, so that the cables are showing.
struct Window
{
    Window()
    {
        component.setBounds(0, 0, 800, 600);
        component.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        component.setVisible(true);
    }
    // removeAllChildren detaches the children without deleting them. ManagerTick declares its
    // window after the manager, so this runs while the manager is still alive.
    ~Window()
    {
        component.removeAllChildren();
        component.removeFromDesktop();
    }
    juce::Component component;
};

void ManagerTick(benchmark::State& state)
{
    SliderTest::FakeRegistry registry;
    SliderTest::FakeGenerator generator{registry};
    // One output more than there are inputs: O1 to O16 plus the "none" output at index 0.
    std::string xml = R"(<r><cablemanager nb-inputs="16" nb-outputs="17" none-index="0">)";
    for (int i = 1; i <= kCables; ++i)
    {
        xml += "<multiple_params param=\"" + std::to_string(i) + "\"/>";
        auto& items = registry.At(i).items;
        // Each parameter lists 17 items, "none" at index 0 and "Oj" at index j. The output jacks
        // below are created with the same texts.
        items = {"none"};
        for (int j = 1; j <= kCables; ++j)
            items.push_back("O" + std::to_string(j));
    }
    xml += "</cablemanager></r>";
    auto document = ParseXmlString(std::move(xml), false);
    SShared context;
    Prepare(context, generator);
    auto manager = CableManager::Create(*document->GetRootNode()->first_node(), "M", context);
    manager->setBounds(0, 0, 800, 600);
    for (int i = 1; i <= kCables; ++i)
    {
        auto* input = new CableInput("M In " + std::to_string(i), i);
        // The input's centre is (30, 30 * i + 10) and the output's is (710, 30 * i + 10), the very
        // end points DirectCables gives its cables.
        input->setBounds(20, 30 * i, 20, 20);
        manager->addAndMakeVisible(input);
        manager->AddSmartChild(input);
        auto* output = new CableOutput("M Out " + std::to_string(i), "O" + std::to_string(i), juce::Colours::red);
        output->setBounds(700, 30 * i, 20, 20);
        manager->addAndMakeVisible(output);
        manager->AddSmartChild(output);
    }
    auto* none = new CableOutput("M Out 17", "none", juce::Colours::red);
    none->setBounds(0, 0, 1, 1);
    manager->addAndMakeVisible(none);
    manager->AddSmartChild(none);
    Window window;
    window.component.addAndMakeVisible(*manager);
    manager->UpdateAfterChildrenLoading();
    for (int i = 1; i <= kCables; ++i)
    {
        // With 17 items numbered 0 to 16, i / 16 is the position of item i: input 3 gets 0.1875,
        // which stands for O3. Every input is thus joined to the output straight across from it.
        registry.At(i).value = static_cast<float>(i) / static_cast<float>(kCables);
        // Storing the value in the registry is a plain assignment, so the change is announced
        // separately.
        registry.Notify(i);
    }
    int32_t now = 0;
    // The clock reads the local variable by reference, so each pass moves simulated time by a
    // fixed step however fast the loop runs.
    manager->clock = [&now] { return now; };
    // A point outside the 800 x 600 area keeps the pointer away from the cables, matching fingerX
    // and fingerY in DirectCables.
    manager->pointerPosition = [] { return juce::Point<int>(-100, -100); };
    manager->anyButtonDown = [] { return false; };
    for (auto _ : state)
    {
        now += 25;
        manager->Tick();
    }
}

void DirectCables(benchmark::State& state)
{
    // Every cable gets the address of this one settings object, so it is declared before them and
    // outlives them.
    CablePhysicsSettings physics;
    physics.fingerX = -100;
    physics.fingerY = -100;
    Window window;
    juce::Component parent;
    parent.setBounds(0, 0, 800, 600);
    window.component.addAndMakeVisible(parent);
    std::vector<std::unique_ptr<SimulatedCable>> cables;
    for (int i = 1; i <= kCables; ++i)
    {
        cables.push_back(std::make_unique<SimulatedCable>("C", 30, 30 * i + 10, 710, 30 * i + 10, &physics));
        cables.back()->GetStyle().SetWidth(20);
        parent.addAndMakeVisible(cables.back()->GetStyle());
    }
    int32_t now = 0;
    for (auto _ : state)
    {
        now += 25;
        for (auto& cable : cables)
        {
            // Step comes first because the path is refreshed only for a cable that has moved, and
            // the step is what moves it.
            cable->Step(now);
            cable->UpdatePathIfMoved();
        }
    }
    parent.removeAllChildren();
}

// 61 keys, 36 to 96, 10 pixels wide each, in a folder written once.
std::string KeyFolder()
{
    // The static initialiser runs once per process, on the first call; later calls only copy the
    // path. Files left by an earlier run are cleared first, so no stale key images are picked up.
    static const std::string folder = [] {
        const auto path = std::filesystem::temp_directory_path() / "qc_bench_keys";
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        juce::Image image(juce::Image::ARGB, 10, 100, true);
        image.clear(image.getBounds(), juce::Colours::white);
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream(image, out);
        for (int i = 0; i < 61; ++i)
            for (const char* state : {"up", "down"})
            {
                // The name carries the state, the note and the left and right edges: i = 2 with
                // "up" gives key_up_38_bounds_20_30.png.
                const std::string name = std::string("key_") + state + "_" + std::to_string(36 + i) + "_bounds_" +
                                         std::to_string(10 * i) + "_" + std::to_string(10 * i + 10) + ".png";
                juce::File(juce::String((path / name).string())).replaceWithData(out.getData(), out.getDataSize());
            }
        return path.string();
    }();
    return folder;
}

struct Keys
{
    Keys()
    {
        auto document = ParseXmlString(
            "<r><keyboard img-path=\"" + KeyFolder() + "\" param=\"1\" midi-first=\"36\" nb-keys=\"61\"/></r>", false);
        SShared context;
        context.parameterControllerGenerator = &generator;
        context.parameterIdResolver = [](const std::string&, const std::string& name, bool&) {
            return static_cast<int32_t>(std::stol(name));
        };
        keyboard = Keyboard::Create(*document->GetRootNode()->first_node(), "kbd", context);
        keyboard->setBounds(0, 0, 610, 100);
        keyboard->setVisible(true);
        keyboard->InitAsynchronouslyAtTheEnd();
    }
    // Parameters held in memory, as the registry's controllers reach them.
    BenchParameters::MemoryGenerator generator;
    // Declared after the generator, so it is destroyed first, while the controllers it uses still
    // exist.
    std::unique_ptr<Keyboard> keyboard;
};

// The press position stays at {5, 50} for every event, so drags and the release all refer back to
// the point where the glissando began.
juce::MouseEvent At(juce::Component& c, float x, float y)
{
    return MakeSyntheticMouseEvent({x, y}, &c, {5, 50},
                                   juce::ModifierKeys().withFlags(juce::ModifierKeys::leftButtonModifier));
}

void KeyboardGlissando(benchmark::State& state)
{
    Keys keys;
    // All events go to the lowest key, as JUCE keeps sending drags to the component that was
    // pressed even when the pointer is over another one.
    KeyboardKey& first = *keys.keyboard->GetKeys().at(36).top;
    for (auto _ : state)
    {
        first.mouseDown(At(first, 5, 50));
        // 10 * i + 5 is the middle of key i, from 15 for the second key to 605 for the last. Each
        // drag therefore lands on a new key, which releases one note and presses the next.
        for (int i = 1; i < 61; ++i)
            first.mouseDrag(At(first, static_cast<float>(10 * i + 5), 50));
        first.mouseUp(At(first, 605, 50));
    }
    // A check after the timing: a value still above zero means the gesture did not end as a
    // released key, and the result is reported as an error instead of a time.
    if (first.GetParameterController(first.CurrentParamId()).GetNormalizedValue() != 0.0f)
        state.SkipWithError("the glissando did not release its key");
}

void DirectWrites(benchmark::State& state)
{
    Keys keys;
    std::vector<IParameterController*> controllers;
    // The controllers are looked up before the loop, so the floor measures the writes alone.
    for (auto& [note, record] : keys.keyboard->GetKeys())
        controllers.push_back(&record.top->GetParameterController(record.top->CurrentParamId()));
    for (auto _ : state)
        for (IParameterController* controller : controllers)
        {
            // The factor is about 1 / 127, so 63 becomes roughly 0.496. One such write and one
            // zero for each of 61 keys make the 122 writes.
            controller->SetNormalizedValue(63 * 0.007874016f, true);
            controller->SetNormalizedValue(0.0f, true);
        }
}

} // namespace

int main(int argc, char** argv)
{
    // Comes before everything else because the cable benchmarks put a window on the desktop, which
    // needs a display.
    RunUnderXvfbWithoutDisplay(argc, argv);
    benchmark::RegisterBenchmark("cable_manager/tick16", ManagerTick)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("simulated_cables/step16", DirectCables)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("keyboard/glissando61", KeyboardGlissando)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("parameters/writes122", DirectWrites)->Unit(benchmark::kMicrosecond);
    return JuceBenchMain::RunWith(argc, argv, [](const RatioReporter& reporter) {
        // The names must match the registered ones exactly, since the times are looked up by them.
        if (const auto ratio = reporter.Ratio("cable_manager/tick16", "simulated_cables/step16"))
            std::printf("ratio cable manager tick vs direct cable steps: %.2f (goal: at most 1.2)\n", *ratio);
        if (const auto ratio = reporter.Ratio("keyboard/glissando61", "parameters/writes122"))
            std::printf("ratio keyboard glissando vs direct parameter writes: %.2f (goal: at most 3.0)\n", *ratio);
    });
}
