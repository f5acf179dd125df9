// Fake parameters, controllers and generator for the binding tests: a small registry that
// notifies the views registered for a parameter, as the application's registry does.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "SignalsTestSupport.h"
#include "core/binding/IParameterControllerGenerator.h"
#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

namespace BindingTest
{
using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

// Stands in for the application's parameters and records what a binding does with them.
// FakeGenerator notes each request and makes a FakeController, which registers its view with the
// parameter in FakeRegistry. A write changes the FakeParameter, is added to the registry's writes
// and, with notification, reaches each registered view, where RecordingView notes the id.
// Generator and controllers hold the registry by reference, so it must outlive them.
struct FakeParameter
{
    std::string name;
    std::string displayName;
    float value = 0.0f;
    // Differs from the initial value, so a reset to the default shows as a change.
    float defaultValue = 0.5f;
    std::vector<std::string> items;
    int32_t maxTextLength = 8;
    std::string text;
    bool acceptsMidi = false;
    std::set<IViewControlled*> views;
};

// The parameters by id; a parameter is made on first use, named "P<id>".
class FakeRegistry
{
public:
    FakeParameter& At(int32_t id)
    {
        // Builds an entry only when the id is new, so names a test has changed are kept. Id 7
        // starts as "P7" and "Param 7".
        auto [it, inserted] = parameters.try_emplace(id);
        if (inserted)
        {
            it->second.name = "P" + std::to_string(id);
            it->second.displayName = "Param " + std::to_string(id);
        }
        return it->second;
    }
    void Notify(int32_t id)
    {
        // A copy, since a refresh may retarget or destroy controllers and so alter the set during
        // the loop.
        const std::set<IViewControlled*> views = At(id).views;
        for (IViewControlled* view : views)
            view->UpdateViewFromModel(id);
    }

    std::map<int32_t, FakeParameter> parameters;
    // "id=value" for every write, in order.
    std::vector<std::string> writes;
};

class FakeController : public IParameterController
{
public:
    FakeController(FakeRegistry& registry, int32_t id, IViewControlled* view)
        : IParameterController(id)
        , m_registry(registry)
        , m_view(view)
    {
        // Also creates the parameter when the id is new; without a view the registry is not
        // touched here.
        if (m_view != nullptr)
            m_registry.At(id).views.insert(m_view);
    }
    ~FakeController() override
    {
        // Asks for the current id, so the view is removed from the parameter it was last moved to.
        if (m_view != nullptr)
            m_registry.At(GetParamId()).views.erase(m_view);
    }

    FakeParameter& P() const { return m_registry.At(GetParamId()); }

    float GetNormalizedValue() const override { return P().value; }
    std::string_view GetTextValue() const override { return P().text; }
    bool IsDiscrete() const override { return !P().items.empty(); }
    int32_t GetNumValues() const override { return static_cast<int32_t>(P().items.size()); }
    // Fixed at 0, whatever the value and items are.
    int32_t GetValueIndex() const override { return 0; }
    float GetDefaultNormalizedValue() const override { return P().defaultValue; }
    const std::string& GetParameterName() const override { return P().name; }
    const std::string& GetDisplayName() const override { return P().displayName; }
    // Cuts the six-decimal text to four characters without rounding: 0.25 gives "v0.25", 0.999
    // gives "v0.99" and -0.25 gives "v-0.2".
    void GetValueText(std::string& out) const override { out = "v" + std::to_string(P().value).substr(0, 4); }
    const std::string& GetInfoText() const override { return P().name; }
    const std::vector<std::string>& GetValueNames() const override { return P().items; }
    int32_t GetMaxTextLength() const override { return P().maxTextLength; }
    void SelectForAssignment(bool unselect, bool notify) override
    {
        // Only logs the request: id 3 gives "3 select" or "3 unselect", with " quiet" added when
        // notify is false.
        m_registry.writes.push_back(std::to_string(GetParamId()) + (unselect ? " unselect" : " select") +
                                    (notify ? "" : " quiet"));
    }
    void SetNormalizedValue(float value, bool notify) override
    {
        P().value = value;
        // Cut to four characters as in GetValueText, so 0.25 on id 3 reads "3=0.25". The entry
        // does not show whether the write notified; it is made before the views run, so their own
        // writes follow it.
        m_registry.writes.push_back(std::to_string(GetParamId()) + "=" + std::to_string(value).substr(0, 4));
        if (notify)
            m_registry.Notify(GetParamId());
    }
    void SetValueText(std::string_view text, bool notify) override
    {
        P().text.assign(text.data(), text.size());
        m_registry.writes.push_back(std::to_string(GetParamId()) + " text");
        if (notify)
            m_registry.Notify(GetParamId());
    }
    bool AcceptsMidiAssignment() const override { return P().acceptsMidi; }
    bool HasMidiCapability(int32_t which) const override { return which == 2 && P().acceptsMidi; }

    // Re-targeting by the generator moves the view's registration.
    void Retarget(int32_t id)
    {
        // Leaves the old parameter while GetParamId still returns the old id; after SetParamId the
        // old entry could no longer be found this way.
        if (m_view != nullptr)
            m_registry.At(GetParamId()).views.erase(m_view);
        SetParamId(id);
        if (m_view != nullptr)
            m_registry.At(id).views.insert(m_view);
    }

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
        // Every request is noted, and every id gets a controller, known to the registry or not.
        created.push_back(paramId);
        return new FakeController(m_registry, paramId, view);
    }
    void ReleaseParameterController(IParameterController* controller, int32_t paramId) override
    {
        released.push_back(paramId);
        // An id of -1 is noted but leaves the controller bound as it was; any other id moves it,
        // and nothing is deleted here. The cast is unchecked, so only controllers made by this
        // generator may be passed in.
        if (paramId != -1)
            static_cast<FakeController*>(controller)->Retarget(paramId);
    }

    std::vector<int32_t> created;
    std::vector<int32_t> released;

private:
    FakeRegistry& m_registry;
};

// A bound view that records every refresh.
class RecordingView : public IViewControlled
{
public:
    RecordingView(IParameterControllerGenerator* generator, const std::vector<int32_t>& ids,
                  SmartComponent* component = nullptr)
        : IViewControlled(generator, ids, component)
    {
    }
    // Notes the id without reading the value, so repeated refreshes stay visible as repeated
    // entries.
    void UpdateViewFromModel(int32_t id) override { refreshes.push_back(id); }
    void SetParamIdForIndex(int32_t index, int32_t id) override { hooks.emplace_back(index, id); }

    std::vector<int32_t> refreshes;
    // Pairs of index and parameter id, in the order of the calls.
    std::vector<std::pair<int32_t, int32_t>> hooks;
};

// Log capture of the binding's located lines, their line numbers left out:
// "IViewControlledParams.cpp:123 [F] text" -> "IViewControlledParams.cpp: [F] text".
class BindingLog : public SignalsTestSupport::LogCapture
{
public:
    // Set on the shared log instance, so the level applies to every user of the "gui" category.
    BindingLog() { CLog::GetInstance()->SetCategoryLevel("gui", CLog::Debug); }
    std::vector<std::string> Errors()
    {
        std::vector<std::string> out;
        // Taken by value because the line number is erased from it below.
        for (std::string line : Take())
        {
            // rfind from position 0 matches only at the start, so this keeps lines of the "gui"
            // category at error level and skips the rest.
            if (line.rfind("gui/", 0) != 0 || line.find("/error: ") == std::string::npos)
                continue;
            const size_t colon = line.find(".cpp:");
            if (colon != std::string::npos)
            {
                // Five is the length of ".cpp:", so end starts at the first digit. For ".cpp:123
                // [F]" it stops three further on, and the erase removes just "123". A line without
                // ".cpp:" is kept whole.
                size_t end = colon + 5;
                while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])))
                    ++end;
                line.erase(colon + 5, end - colon - 5);
            }
            out.push_back(line);
        }
        return out;
    }
};

// The message of an exception thrown by f; empty when none was thrown.
template <class F>
std::string ErrorOf(F&& f)
{
    try
    {
        f();
    }
    catch (const std::exception& e)
    {
        // The text is copied into the returned string before the exception object goes. Anything
        // not derived from std::exception passes through to the caller.
        return e.what();
    }
    return {};
}

} // namespace BindingTest
