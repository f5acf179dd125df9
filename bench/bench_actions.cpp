// Parameter notifications through expression actions and linked views, against the same
// formulas evaluated straight by the arithmetic evaluator (the floor). Prints the ratio after
// the table; never fails.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "JuceBenchMain.h"
#include "core/actions/values/Expression.h"
#include "core/actions/values/ViewLinked.h"
#include "core/binding/IParameterControllerGenerator.h"
#include "language/description/SShared.h"
#include "math/ArithmeticExpression.h"

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

namespace
{
// With these counts each source feeds 50 / 10 = 5 expressions and one linked group, and receives
// 1000 / 10 = 100 notifications per iteration. kGroups must not exceed kSources, or a group would
// link an id that is not a source.
constexpr int kSources = 10;
constexpr int kExpressions = 50;
constexpr int kGroups = 10;
constexpr int kNotifications = 1000;

// Parameters held in memory; a change with notification reaches every registered view.
struct Registry
{
    // The view pointers are not owned: a Controller adds its view when it is built and takes it
    // out when it is destroyed.
    struct Parameter
    {
        float value = 0.0f;
        std::string name;
        std::vector<IViewControlled*> views;
    };
    // Ids are small here: the parameters sit at their ids.
    Parameter& At(int32_t id) { return parameters[static_cast<size_t>(id)]; }
    // Calls the views synchronously, in the order they registered. A view may change other
    // parameters from inside its update, but no controller with a view on this same id may be
    // created or destroyed meanwhile, as that would change the vector being walked.
    void Notify(int32_t id)
    {
        for (IViewControlled* view : At(id).views)
            view->UpdateViewFromModel(id);
    }
    // Sized once and never grown, so references from At stay valid. At does not check its id; the
    // highest one in use is 101 + 2 * 9 = 119, and more groups would need more room here.
    std::vector<Parameter> parameters = std::vector<Parameter>(128);
};

// Ties one view to one parameter of the registry. The value lives in the registry, so all
// controllers of an id see the same one; the text, discrete and value-list methods return fixed
// empty answers.
class Controller : public IParameterController
{
public:
    Controller(Registry& registry, int32_t id, IViewControlled* view)
        : IParameterController(id)
        , m_registry(registry)
        , m_view(view)
    {
        // A null view is allowed: such a controller reads and writes the value but receives no
        // updates.
        if (m_view != nullptr)
            m_registry.At(id).views.push_back(m_view);
    }
    ~Controller() override
    {
        // Looks the parameter up again, so the registry has to outlive its controllers.
        if (m_view != nullptr)
            std::erase(m_registry.At(GetParamId()).views, m_view);
    }
    float GetNormalizedValue() const override { return m_registry.At(GetParamId()).value; }
    std::string_view GetTextValue() const override { return {}; }
    bool IsDiscrete() const override { return false; }
    int32_t GetNumValues() const override { return 0; }
    int32_t GetValueIndex() const override { return 0; }
    float GetDefaultNormalizedValue() const override { return 0.0f; }
    const std::string& GetParameterName() const override { return m_registry.At(GetParamId()).name; }
    const std::string& GetDisplayName() const override { return m_registry.At(GetParamId()).name; }
    void GetValueText(std::string& out) const override { out.clear(); }
    const std::string& GetInfoText() const override { return m_registry.At(GetParamId()).name; }
    const std::vector<std::string>& GetValueNames() const override
    {
        // Static because the method returns a reference, which must stay valid after the call.
        static const std::vector<std::string> none;
        return none;
    }
    int32_t GetMaxTextLength() const override { return 0; }
    // Stores the value before notifying, so a view that reads it back during its update gets the
    // new one. The value is neither clamped nor compared with the old one: a notifying write of an
    // equal value still reaches the views.
    void SetNormalizedValue(float value, bool notify) override
    {
        m_registry.At(GetParamId()).value = value;
        if (notify)
            m_registry.Notify(GetParamId());
    }
    void SetValueText(std::string_view, bool) override {}

private:
    Registry& m_registry;
    IViewControlled* m_view;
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
        // The generator keeps no record of the controller it hands out; the registry learns of it
        // through the view registered in the constructor.
        return new Controller(m_registry, id, view);
    }
    void ReleaseParameterController(IParameterController*, int32_t) override {}

private:
    Registry& m_registry;
};

// Expression k is "a * 2 + b" over source k % 10 and the constant k; linked group g keeps
// source g and two parameters of its own equal.
struct Scene
{
    Scene()
    {
        for (int k = 0; k < kExpressions; ++k)
        {
            // Expression 23, for instance, reads source 3 and has b = 23, so a source value of 0.5
            // gives 0.5 * 2 + 23 = 24.
            Expression::ParameterArguments parameters{{"a", {k % kSources, false}}};
            Expression::DeclaredArguments declared{{"b", {static_cast<double>(k), {}, {}, {}, ExpressionType::Int}}};
            expressions.push_back(std::make_unique<Expression>(
                "E" + std::to_string(k), &generator, "a * 2 + b", ExpressionType::Double, std::move(parameters),
                std::move(declared), std::vector<Expression::ExpressionReference>{}, context));
            expressions.back()->onAllGUILoaded();
        }
        // Group 4 links ids 4, 108 and 109. The groups' own parameters run from 100 to 119, clear
        // of the sources 0 to 9 and of each other.
        for (int g = 0; g < kGroups; ++g)
            groups.push_back(std::make_unique<ViewLinked>("L" + std::to_string(g), &generator,
                                                          std::vector<int32_t>{g, 100 + 2 * g, 101 + 2 * g},
                                                          ViewLinked::Notified));
    }

    // The order of these members matters: they are destroyed from last to first, so the groups and
    // expressions go while the generator and the registry still exist.
    Registry registry;
    Generator generator{registry};
    SShared context;
    std::vector<std::unique_ptr<Expression>> expressions;
    std::vector<std::unique_ptr<ViewLinked>> groups;
};

void ThroughActions(benchmark::State& state)
{
    Scene scene;
    float step = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < kNotifications; ++i)
        {
            const int32_t id = i % kSources;
            // Moves the value on with each notification, so a source has a different value every
            // time its turn comes. Direct steps in the same way, which gives both benchmarks the
            // same inputs.
            step = step > 0.99f ? 0.0f : step + 0.001f;
            // Written straight into the registry and then notified, so the measured time holds the
            // views' reaction and not a controller's setter.
            scene.registry.At(id).value = step;
            scene.registry.Notify(id);
        }
    }
    // Parameter 100 belongs to group 0; reading it makes a result of the notifications count as
    // used.
    benchmark::DoNotOptimize(scene.registry.At(100).value);
}
BENCHMARK(ThroughActions);

// The floor: each notification's five formulas evaluated over their two values.
void Direct(benchmark::State& state)
{
    ArithmeticExpression::ConstantMap values{{"a", 0.0}, {"b", 0.0}};
    float step = 0.0f;
    double total = 0.0;
    for (auto _ : state)
    {
        for (int i = 0; i < kNotifications; ++i)
        {
            const int source = i % kSources;
            step = step > 0.99f ? 0.0f : step + 0.001f;
            values["a"] = step;
            // Visits the expressions that Scene binds to this source: source 3 gives k = 3, 13,
            // 23, 33 and 43. The linked groups have no counterpart here, so their cost appears in
            // the ratio.
            for (int k = source; k < kExpressions; k += kSources)
            {
                values["b"] = k;
                total += ArithmeticExpression::Evaluate("a * 2 + b", values);
            }
        }
    }
    benchmark::DoNotOptimize(total);
}
BENCHMARK(Direct);
} // namespace

int main(int argc, char** argv)
{
    // The two names are those BENCHMARK gives the functions above; a renamed function needs its
    // string changed here as well.
    return JuceBenchMain::Run(argc, argv, "ThroughActions", "Direct",
                              "1000 notifications through 50 expressions and 10 linked groups / formulas alone", 2.0);
}
