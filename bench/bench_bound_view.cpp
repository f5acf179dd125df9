// A widget reaching 64 parameters through its bound view (SetParamValue and GetParamValueText by
// id) against calling the same controllers directly. Prints the ratio; never fails.

#include <benchmark/benchmark.h>

#include <charconv>
#include <memory>
#include <string>
#include <vector>

#include "core/binding/IViewControlled.h"
#include "JuceBenchMain.h"

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

namespace
{
constexpr int32_t kParameters = 64;
// Ids as a device map numbers them: spread out, not in entry order.
int32_t IdOf(int32_t index)
{
    // 37 and 64 share no factor, so the 64 indexes give 64 different ids, all multiples of 3 above
    // 1000, up to 1189. Index 0 gives 1000, index 1 gives 1111 and index 2 gives 1000 + 10 * 3 =
    // 1030. A parameter count divisible by 37 would produce duplicates.
    return 1000 + (index * 37) % kParameters * 3;
}

// A controller over a value of its own, formatting its text as the application's does.
class Controller : public IParameterController
{
public:
    explicit Controller(int32_t id)
        : IParameterController(id)
        , m_name("P" + std::to_string(id))
    {
    }
    float GetNormalizedValue() const override { return m_value; }
    std::string_view GetTextValue() const override { return {}; }
    bool IsDiscrete() const override { return false; }
    int32_t GetNumValues() const override { return 0; }
    int32_t GetValueIndex() const override { return 0; }
    float GetDefaultNormalizedValue() const override { return 0.5f; }
    const std::string& GetParameterName() const override { return m_name; }
    const std::string& GetDisplayName() const override { return m_name; }
    // Replaces whatever out held: 0.25 becomes "25.0 %". The setter keeps the value within 0 to 1,
    // so the number is at most "100.0" and fits the buffer. to_chars writes no terminator, hence
    // the assignment up to end.ptr.
    void GetValueText(std::string& out) const override
    {
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof(buffer), m_value * 100.0f, std::chars_format::fixed, 1);
        out.assign(buffer, end.ptr);
        out += " %";
    }
    const std::string& GetInfoText() const override { return m_name; }
    const std::vector<std::string>& GetValueNames() const override { return m_items; }
    int32_t GetMaxTextLength() const override { return 0; }
    // Clamps to 0 to 1 and ignores the notify flag, so no view is called from here.
    void SetNormalizedValue(float value, bool) override { m_value = value < 0 ? 0 : (value > 1 ? 1 : value); }
    void SetValueText(std::string_view, bool) override {}

private:
    float m_value = 0;
    std::string m_name;
    std::vector<std::string> m_items;
};

class Generator : public IParameterControllerGenerator
{
public:
    // Drops the component and the view: these controllers never call back, which leaves the path
    // from the view to the controller as the thing measured.
    IParameterController* CreateParameterController(int32_t id, SmartComponent*, IViewControlled*) override
    {
        return new Controller(id);
    }
    void ReleaseParameterController(IParameterController*, int32_t) override {}
};

// The smallest concrete view: the base class gets the generator and the ids, and updates from the
// model are ignored.
class View : public IViewControlled
{
public:
    View(Generator* generator, const std::vector<int32_t>& ids)
        : IViewControlled(generator, ids, nullptr)
    {
    }
    void UpdateViewFromModel(int32_t) override {}
};

std::vector<int32_t> Ids()
{
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < kParameters; ++i)
        ids.push_back(IdOf(i));
    return ids;
}

void ThroughView(benchmark::State& state)
{
    // Declared before the view, so it is still alive when the view is destroyed.
    Generator generator;
    View view(&generator, Ids());
    // IdOf depends on the index alone, so this second list holds the same ids in the same order as
    // the view's.
    const std::vector<int32_t> ids = Ids();
    float value = 0;
    size_t length = 0;
    for (auto _ : state)
    {
        // One value serves all 64 parameters of an iteration and changes for the next, so each
        // write brings a new value.
        value = value > 0.99f ? 0 : value + 0.001f;
        for (const int32_t id : ids)
        {
            view.SetParamValue(id, value, false);
            // Summing the lengths makes use of every text, and DoNotOptimize then keeps the sum.
            length += view.GetParamValueText(id).size();
        }
    }
    benchmark::DoNotOptimize(length);
}

// Does the same writes and text reads on the same controller type, but walks the controllers in
// order, so no id has to be looked up; the difference from ThroughView is the cost of the bound
// view.
void Direct(benchmark::State& state)
{
    std::vector<std::unique_ptr<IParameterController>> controllers;
    for (const int32_t id : Ids())
        controllers.push_back(std::make_unique<Controller>(id));
    float value = 0;
    size_t length = 0;
    for (auto _ : state)
    {
        value = value > 0.99f ? 0 : value + 0.001f;
        for (const auto& controller : controllers)
        {
            controller->SetNormalizedValue(value, false);
            // A new string for each controller, so no capacity carries over from the previous
            // text.
            std::string text;
            controller->GetValueText(text);
            length += text.size();
        }
    }
    benchmark::DoNotOptimize(length);
}

} // namespace

BENCHMARK(ThroughView);
BENCHMARK(Direct);

int main(int argc, char** argv)
{
    return JuceBenchMain::Run(argc, argv, "ThroughView", "Direct", "bound view (64 ids) / direct controller calls",
                              1.5);
}
