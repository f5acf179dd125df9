// Fake parameters, controllers and generator for the widget tests: a registry that notifies
// the views registered for a parameter, as the application's registry does, and records
// gestures and writes.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/binding/IParameterControllerGenerator.h"
#include "core/binding/IViewControlled.h"
#include "math/mapping/PotardMappingHolder.h"

namespace SliderTest
{
using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

// The value is normalised. An empty items list means continuous; otherwise its size is the number
// of steps and its texts are the value names.
struct FakeSliderParameter
{
    std::string name = "P";
    float value = 0.f;
    float defaultValue = 0.5f;
    std::vector<std::string> items;
    Tarvel::MappingTools::PotardMappingHolder mapping;
    std::string unit;
    bool resettable = true;
    // Not owned. Controllers add their view when created and remove it when destroyed or
    // retargeted.
    std::set<IViewControlled*> views;
};

class FakeRegistry
{
public:
    // Creates a parameter with the default settings on first use, so no id is ever unknown.
    // References stay valid when other parameters are added, because a std::map does not move its
    // nodes.
    FakeSliderParameter& At(int32_t id) { return parameters[id]; }
    void Notify(int32_t id)
    {
        // A copy, since an updating view may rebuild its controllers and so change the registered
        // set during the loop.
        const std::set<IViewControlled*> views = At(id).views;
        for (IViewControlled* view : views)
            view->UpdateViewFromModel(id);
    }
    std::map<int32_t, FakeSliderParameter> parameters;
    std::vector<std::string> gestures;
    // Every write in order: (id, value).
    std::vector<std::pair<int32_t, float>> history;
    // Counts the same writes that history lists, whether or not they notify; values set directly
    // through At are in neither.
    int writes = 0;
    std::function<void()> onWrite; // at each write, before its views hear of it
};

// A stateless window on one registry parameter: getters read the live entry, and writes go back to
// it with a record. The registry must outlive the controller, because the destructor unregisters
// the view there.
class FakeSliderController : public IParameterController
{
public:
    FakeSliderController(FakeRegistry& registry, int32_t id, IViewControlled* view)
        : IParameterController(id)
        , m_registry(registry)
        , m_view(view)
    {
        if (m_view)
            m_registry.At(id).views.insert(m_view);
    }
    ~FakeSliderController() override
    {
        if (m_view)
            m_registry.At(GetParamId()).views.erase(m_view);
    }
    FakeSliderParameter& P() const { return m_registry.At(GetParamId()); }
    // A controller handed back to the generator for another parameter follows it.
    void Retarget(int32_t id)
    {
        // Has to run before SetParamId: GetParamId still names the old parameter here, and
        // afterwards the view would stay registered under it.
        if (m_view)
            m_registry.At(GetParamId()).views.erase(m_view);
        SetParamId(id);
        if (m_view)
            m_registry.At(id).views.insert(m_view);
    }

    float GetNormalizedValue() const override { return P().value; }
    std::string_view GetTextValue() const override { return {}; }
    bool IsDiscrete() const override { return !P().items.empty(); }
    int32_t GetNumValues() const override { return static_cast<int32_t>(P().items.size()); }
    int32_t GetValueIndex() const override
    {
        const int32_t n = GetNumValues();
        // Adding 0.5 before the truncating cast rounds to the nearest step. With 3 items, 0.8
        // gives 0.8 * 2 + 0.5 = 2.1, so index 2. One item or none gives index 0.
        return n > 1 ? static_cast<int32_t>(P().value * static_cast<float>(n - 1) + 0.5f) : 0;
    }
    float GetDefaultNormalizedValue() const override { return P().defaultValue; }
    const std::string& GetParameterName() const override { return P().name; }
    const std::string& GetDisplayName() const override { return P().name; }
    void GetValueText(std::string& out) const override { out = std::to_string(P().value); }
    const std::string& GetInfoText() const override { return P().name; }
    const std::vector<std::string>& GetValueNames() const override { return P().items; }
    int32_t GetMaxTextLength() const override { return 0; }
    // The order matters to tests: the value is stored and recorded first, then onWrite runs, and
    // only then are the views told. A hook thus sees the new value in the registry while the views
    // still show the old one.
    void SetNormalizedValue(float value, bool notify) override
    {
        P().value = value;
        ++m_registry.writes;
        m_registry.history.emplace_back(GetParamId(), value);
        if (m_registry.onWrite)
            m_registry.onWrite();
        if (notify)
            m_registry.Notify(GetParamId());
    }
    // Text writes are dropped here; a subclass that holds a data block overrides this.
    void SetValueText(std::string_view, bool) override {}
    const Tarvel::MappingTools::PotardMappingHolder& GetMapping() const override { return P().mapping; }
    bool IsResettable() const override { return P().resettable; }
    std::string GetUnit() const override { return P().unit; }
    bool BeginGesture() override
    {
        m_registry.gestures.push_back("begin " + std::to_string(GetParamId()));
        return true;
    }
    bool EndGesture() override
    {
        m_registry.gestures.push_back("end " + std::to_string(GetParamId()));
        return true;
    }
    bool AcceptsMidiAssignment() const override { return true; }

private:
    FakeRegistry& m_registry;
    IViewControlled* m_view;
};

class FakeGenerator : public IParameterControllerGenerator
{
public:
    explicit FakeGenerator(FakeRegistry& registry)
        : m_registry(registry)
    {
    }
    IParameterController* CreateParameterController(int32_t paramId, SmartComponent*, IViewControlled* view) override
    {
        return new FakeSliderController(m_registry, paramId, view);
    }
    void ReleaseParameterController(IParameterController* controller, int32_t paramId) override
    {
        // An id of -1 names no new parameter, so the controller is left as it is. Nothing is
        // deleted in either case. The cast holds because this generator creates no other
        // controller type.
        if (paramId != -1)
            static_cast<FakeSliderController*>(controller)->Retarget(paramId);
    }

private:
    FakeRegistry& m_registry;
};

} // namespace SliderTest
