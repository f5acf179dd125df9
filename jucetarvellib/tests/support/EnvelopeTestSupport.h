// Named test parameters with item counts for the envelope editors, and a builder over them:
// every write is recorded and, with notify, told to the bound views as the registry does.
#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "BuilderTestSupport.h"
#include "core/binding/IParameterData.h"
#include "core/binding/IViewControlled.h"

namespace BuilderTestSupport
{

// The value is normalised, and items is the number of discrete steps. With items at 0 the
// parameter is continuous.
struct EnvParam
{
    std::string name;
    int32_t items = 0;
    float value = 0.0f;
};

// The state shared by all controllers of a builder. Controllers register their views here and log
// their writes and gestures; a test changes the model through Set or SetIndex, which leave writes
// alone, so the log holds only what came through a controller.
struct EnvStore
{
    std::map<int32_t, EnvParam> params;
    std::map<int32_t, std::set<IViewControlled*>> views;
    std::vector<std::pair<int32_t, float>> writes;
    std::vector<std::string> gestures;
    // Data parameters: their bytes, and how many times each was written.
    std::map<int32_t, std::string> blocks;
    std::map<int32_t, int> blockWrites;

    void Set(int32_t id, float value)
    {
        params[id].value = value;
        // Iterates over a copy, because a view may create or destroy controllers while updating,
        // and these insert into or erase from this very set.
        const auto copy = views[id];
        for (IViewControlled* view : copy)
            view->UpdateViewFromModel(id);
    }
    // Spreads the indices evenly over 0 to 1: with 5 items, index 2 becomes 2 / 4 = 0.5. With one
    // item or none the value is 0, which also avoids dividing by zero.
    void SetIndex(int32_t id, int index)
    {
        const int items = params[id].items;
        Set(id, items > 1 ? static_cast<float>(index) / static_cast<float>(items - 1) : 0.0f);
    }
    // The inverse of SetIndex: 0.5 with 5 items gives 0.5 * 4 = 2. Rounding rather than truncating
    // keeps a value such as 0.3333 with 4 items at index 1.
    int Index(int32_t id)
    {
        const EnvParam& p = params[id];
        return p.items > 1 ? juce::roundToInt(p.value * static_cast<float>(p.items - 1)) : 0;
    }
    bool Wrote(int32_t id) const
    {
        return std::any_of(writes.begin(), writes.end(), [id](const auto& w) { return w.first == id; });
    }
};

// Keeps no value of its own: everything is read from the store by parameter id, so controllers of
// the same id agree at once. The store is held by reference and must outlive the controller, whose
// destructor still uses it.
class EnvController : public IParameterController, public IParameterData
{
public:
    EnvController(int32_t id, EnvStore& store, IViewControlled* view)
        : IParameterController(id)
        , m_store(store)
        , m_view(view)
    {
        // A controller without a view is allowed; it reads and writes as usual but registers
        // nobody for updates.
        if (view != nullptr)
            store.views[id].insert(view);
    }
    ~EnvController() override
    {
        if (m_view != nullptr)
            m_store.views[GetParamId()].erase(m_view);
    }
    float GetNormalizedValue() const override { return P().value; }
    std::string_view GetTextValue() const override { return {}; }
    bool IsDiscrete() const override { return P().items > 0; }
    int32_t GetNumValues() const override { return P().items; }
    int32_t GetValueIndex() const override { return m_store.Index(GetParamId()); }
    float GetDefaultNormalizedValue() const override { return 0.0f; }
    const std::string& GetParameterName() const override { return P().name; }
    const std::string& GetDisplayName() const override { return P().name; }
    void GetValueText(std::string& out) const override { out.clear(); }
    const std::string& GetInfoText() const override { return P().name; }
    const std::vector<std::string>& GetValueNames() const override { return m_names; }
    int32_t GetMaxTextLength() const override { return 0; }
    // Logs the write before applying it, also when the value is unchanged. Without notify only the
    // stored value changes, and the views keep showing the old one until something else updates
    // them.
    void SetNormalizedValue(float value, bool notify) override
    {
        m_store.writes.emplace_back(GetParamId(), value);
        if (notify)
            m_store.Set(GetParamId(), value);
        else
            m_store.params[GetParamId()].value = value;
    }
    void SetValueText(std::string_view text, bool notify) override
    {
        // The explicit length of the view is kept, so zero bytes inside a binary block survive.
        m_store.blocks[GetParamId()] = std::string(text);
        ++m_store.blockWrites[GetParamId()];
        // Setting the parameter to the value it already has serves only to reach the views; it
        // adds nothing to writes.
        if (notify)
            m_store.Set(GetParamId(), P().value);
    }
    // Having an entry in blocks is what makes a parameter a data parameter, even if the entry is
    // empty. A test can seed one, and the first text write creates one.
    bool IsDataParameter() const override { return m_store.blocks.count(GetParamId()) != 0; }
    std::span<const uint8_t> GetData() const override
    {
        // The returned span points into the stored string, so it is valid only until the block is
        // written again.
        const std::string& bytes = m_store.blocks[GetParamId()];
        return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
    }
    bool BeginGesture() override
    {
        m_store.gestures.push_back("begin " + std::to_string(GetParamId()));
        return true;
    }
    bool EndGesture() override
    {
        m_store.gestures.push_back("end " + std::to_string(GetParamId()));
        return true;
    }

private:
    // The store is a reference, so even const getters reach a modifiable parameter here.
    EnvParam& P() const { return m_store.params[GetParamId()]; }
    EnvStore& m_store;
    IViewControlled* m_view;
    // Stays empty; it exists because GetValueNames has to return a reference to something that
    // lives on.
    std::vector<std::string> m_names;
};

class EnvBuilder : public RecordingBuilder
{
public:
    EnvBuilder(IPresetManager* presets, BasicMidiAssignmentManager* midi, SmartComponent* root, EnvStore& store)
        : RecordingBuilder(presets, midi, root)
        , m_store(store)
    {
    }
    // Only ids already present in params get a controller; any other id yields null. Tests
    // therefore fill the store before the editor asks for its parameters.
    IParameterController* CreateParameterController(int32_t id, SmartComponent*, IViewControlled* view) override
    {
        return m_store.params.count(id) != 0 ? new EnvController(id, m_store, view) : nullptr;
    }

private:
    EnvStore& m_store;
};

} // namespace BuilderTestSupport
