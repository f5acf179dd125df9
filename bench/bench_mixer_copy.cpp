// A mix copy between two mixers of eight pair strips, with the real pause after each write:
// how long the message thread stalls against the bare pauses of the same number of writes.
// Prints the ratio; never fails.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "JuceBenchMain.h"
#include "gui/actions/WritePause.h"
#include "core/component/SmartComponent.h"
#include "gui/mixer/MixerChannel.h"
#include "gui/mixer/MixerComponent.h"

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;
using Tarvel::Baltaro::MixerChannel;
using Tarvel::Baltaro::MixerComponent;

namespace
{

constexpr int kStrips = 8;

// One value per id; a write notifies every view bound to the id, as the registry does.
struct Store
{
    std::map<int32_t, float> values;
    std::map<int32_t, std::vector<IViewControlled*>> views;
    // Goes up on each SetNormalizedValue, with or without a notice. CopyMixer takes the difference
    // over one copy to learn how many pauses the floor must make.
    long writes = 0;
};

// Keeps no value of its own: it reads and writes the store under its id, so all controllers of one
// id agree.
class Controller : public IParameterController
{
public:
    Controller(int32_t id, Store& store)
        : IParameterController(id)
        , m_id(id)
        , m_store(store)
    {
    }
    // The map's operator[] adds a missing id with the value 0, so a parameter nobody has set reads
    // as 0. It works in a const method because the store is held by reference.
    float GetNormalizedValue() const override { return m_store.values[m_id]; }
    std::string_view GetTextValue() const override { return {}; }
    bool IsDiscrete() const override { return false; }
    int32_t GetNumValues() const override { return 0; }
    int32_t GetValueIndex() const override { return 0; }
    float GetDefaultNormalizedValue() const override { return 0.75f; }
    const std::string& GetParameterName() const override { return m_name; }
    const std::string& GetDisplayName() const override { return m_name; }
    void GetValueText(std::string& out) const override { out.clear(); }
    const std::string& GetInfoText() const override { return m_name; }
    const std::vector<std::string>& GetValueNames() const override { return m_items; }
    int32_t GetMaxTextLength() const override { return 0; }
    void SetNormalizedValue(float value, bool notify) override
    {
        // The value is stored before the views are told, so a view that reads it back in its
        // update gets the new one. The loop runs over the live list: an update must not bind
        // another view to the same id.
        m_store.values[m_id] = value;
        ++m_store.writes;
        if (notify)
            for (IViewControlled* view : m_store.views[m_id])
                view->UpdateViewFromModel(m_id);
    }
    void SetValueText(std::string_view, bool) override {}

private:
    int32_t m_id;
    Store& m_store;
    std::string m_name = "P";
    std::vector<std::string> m_items;
};

class Generator : public IParameterControllerGenerator
{
public:
    explicit Generator(Store& store)
        : m_store(store)
    {
    }
    IParameterController* CreateParameterController(int32_t id, SmartComponent*, IViewControlled* view) override
    {
        // The list holds plain pointers and nothing takes them out, so no notifying write may come
        // after a listed view is gone.
        if (view != nullptr)
            m_store.views[id].push_back(view);
        return new Controller(id, m_store);
    }
    void ReleaseParameterController(IParameterController*, int32_t) override {}

private:
    Store& m_store;
};

// Two mixers of pair strips with their own parameters, initialised and every side shown.
struct Mixers
{
    Mixers()
    {
        for (int m = 0; m < 2; ++m)
            for (int s = 0; s < kStrips; ++s)
            {
                // The two lists run in parallel: the id at a position belongs to the title at the
                // same position, 14 of each per strip. Id 0 is shared by all strips and the other
                // 13 are the strip's own: the first strip takes 1 to 13, the second 14 to 26.
                std::vector<int32_t> ids;
                std::vector<std::string> titles{"IsInit", "ShowStereo"};
                ids.push_back(0);
                ids.push_back(next++);
                for (const char* role : {"Show", "Level", "Pan", "Mute", "Solo", "Select"})
                    for (const char* side : {"L", "R"})
                    {
                        titles.push_back(std::string(role) + side);
                        // Both sides get Show at 1 and their other roles at 0.5. ShowStereo gets
                        // no value here and so reads as 0.
                        store.values[next] = std::string(role) == "Show" ? 1.0f : 0.5f;
                        ids.push_back(next++);
                    }
                strips.push_back(std::make_unique<MixerChannel>("Strip " + std::to_string(m) + "." + std::to_string(s),
                                                                &generator, ids, titles, mixer[m].get(), true));
                mixer[m]->AddStrip(strips.back().get());
            }
        // Set straight in the store, which counts no write and tells no view. That is why the loop
        // below tells each strip by hand, once all the values are in place.
        store.values[0] = 1.0f;
        for (auto& strip : strips)
            strip->UpdateViewFromModel(0);
        mixer[0]->SetCopyMixEnabled(true);
    }

    // The order of the members matters, as they are destroyed from the last to the first: the
    // strips go before the mixers and the generator they were given, and the store goes last.
    Store store;
    Generator generator{store};
    SmartComponent root{"root"};
    std::unique_ptr<MixerComponent> mixer[2]{std::make_unique<MixerComponent>("Main", &root),
                                             std::make_unique<MixerComponent>("Cue", &root)};
    std::vector<std::unique_ptr<MixerChannel>> strips;
    int32_t next = 1;
};

// Carries the count from CopyMixer to PausesOnly, so CopyMixer has to run first; it is registered
// first below.
long g_writesPerCopy = 0;

void CopyMixer(benchmark::State& state)
{
    Mixers mixers;
    // Copy targets are found under the root, which then owns the target mixer.
    mixers.root.AddSmartChild(mixers.mixer[1].release());
    for (auto _ : state)
    {
        const long before = mixers.store.writes;
        mixers.mixer[0]->CopyMixer("Cue");
        // Writes made during the setup stay out of the count, and the last pass leaves its number
        // for the floor.
        g_writesPerCopy = mixers.store.writes - before;
    }
    state.counters["writes"] = static_cast<double>(g_writesPerCopy);
}

// The pauses alone: as many as one copy writes.
void PausesOnly(benchmark::State& state)
{
    for (auto _ : state)
        for (long i = 0; i < g_writesPerCopy; ++i)
            Tarvel::Baltaro::PauseAfterWrite();
}

} // namespace

// Real time is needed because a waiting thread uses hardly any CPU time, which would hide the
// stall. The fixed iterations and the real time both become part of the benchmark's name, so the
// names given to Run in main must change with them.
BENCHMARK(CopyMixer)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(PausesOnly)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

int main(int argc, char** argv)
{
    return JuceBenchMain::Run(argc, argv, "CopyMixer/iterations:5/real_time", "PausesOnly/iterations:5/real_time",
                              "mix copy of 8 pair strips / its writes x 5 ms", 1.1);
}
