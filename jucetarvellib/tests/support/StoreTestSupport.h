// Parameters held by a test, values and data blocks alike, that notify the views bound to
// them as the application's registry does; and a builder whose parameters they are.
#pragma once

#include <cstring>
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

// The one place where parameter state lives: controllers made by StoreBuilder keep a reference to
// it and no values of their own, so it must outlive them. Tests change it through the Set methods,
// which notify the bound views, and read back what views wrote.
struct Store
{
    std::map<int32_t, float> values;
    // Text and binary data share this map, so writing text to an id replaces its floats and the
    // other way round.
    std::map<int32_t, std::string> blocks;
    // Filled by the test directly; it isn't derived from values, and changing it notifies nobody.
    std::map<int32_t, int32_t> indices;
    std::map<int32_t, std::set<IViewControlled*>> views;
    // Holds writes made through a controller, not those a test makes with Set, so a test can tell
    // what a view did.
    std::vector<std::pair<int32_t, float>> writes;
    std::vector<std::string> gestures;

    void Notify(int32_t id)
    {
        // A view's update may create or destroy controllers, which changes the set and could
        // invalidate the loop's iterator; the copy keeps the iteration steady. Views bound
        // meanwhile aren't called in this round.
        const std::set<IViewControlled*> copy = views[id];
        for (IViewControlled* view : copy)
            view->UpdateViewFromModel(id);
    }
    void Set(int32_t id, float value)
    {
        values[id] = value;
        Notify(id);
    }
    // Packs the pair as eight bytes in native order, start in bytes 0 to 3 and end in 4 to 7,
    // which is the layout Region reads.
    void SetRegion(int32_t id, float start, float end)
    {
        std::string bytes(8, '\0');
        std::memcpy(bytes.data(), &start, 4);
        std::memcpy(bytes.data() + 4, &end, 4);
        blocks[id] = bytes;
        Notify(id);
    }
    void SetFloats(int32_t id, const std::vector<float>& samples)
    {
        blocks[id] = std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 4);
        Notify(id);
    }
    std::vector<float> Floats(int32_t id)
    {
        const std::string& bytes = blocks[id];
        // Bytes short of a whole float are dropped: a block of 10 bytes gives 2 samples.
        std::vector<float> samples(bytes.size() / 4);
        if (!samples.empty())
            std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
        return samples;
    }
    std::pair<float, float> Region(int32_t id)
    {
        const std::string& bytes = blocks[id];
        // Returned as it is when the block isn't exactly eight bytes long, such as for an id never
        // written.
        std::pair<float, float> region{-2.0f, -2.0f};
        if (bytes.size() == 8)
        {
            std::memcpy(&region.first, bytes.data(), 4);
            std::memcpy(&region.second, bytes.data() + 4, 4);
        }
        return region;
    }
};

class StoreController : public IParameterController, public IParameterData
{
public:
    StoreController(int32_t id, Store& store, IViewControlled* view)
        : IParameterController(id)
        , m_store(store)
        , m_view(view)
    {
        // Binding happens here and is undone in the destructor; a controller without a view can
        // still read and write but is never notified.
        if (view != nullptr)
            store.views[id].insert(view);
    }
    ~StoreController() override
    {
        if (m_view != nullptr)
            m_store.views[GetParamId()].erase(m_view);
    }
    // Looking up an unknown id adds an entry with value 0. The const method may do so because the
    // store is held by reference.
    float GetNormalizedValue() const override { return m_store.values[GetParamId()]; }
    std::string_view GetTextValue() const override { return m_store.blocks[GetParamId()]; }
    // Points into the stored block without copying, like GetTextValue, so the result is good only
    // until that block is next written.
    std::span<const uint8_t> GetData() const override
    {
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
    bool IsDiscrete() const override { return false; }
    int32_t GetNumValues() const override { return 0; }
    float GetDefaultNormalizedValue() const override { return 0.0f; }
    const std::string& GetParameterName() const override { return m_name; }
    const std::string& GetDisplayName() const override { return m_name; }
    void GetValueText(std::string& out) const override { out.clear(); }
    const std::string& GetInfoText() const override { return m_name; }
    const std::vector<std::string>& GetValueNames() const override { return m_names; }
    // Follows the present content instead of a fixed limit: with "abc" stored it answers 3.
    int32_t GetMaxTextLength() const override { return static_cast<int32_t>(m_store.blocks[GetParamId()].size()); }
    int32_t GetValueIndex() const override { return m_store.indices[GetParamId()]; }
    // The value is stored before the views are told, so they read the new one. The write is
    // recorded even when notify is false.
    void SetNormalizedValue(float value, bool notify) override
    {
        m_store.values[GetParamId()] = value;
        m_store.writes.emplace_back(GetParamId(), value);
        if (notify)
            m_store.Notify(GetParamId());
    }
    void SetValueText(std::string_view text, bool notify) override
    {
        m_store.blocks[GetParamId()] = std::string(text);
        if (notify)
            m_store.Notify(GetParamId());
    }

private:
    Store& m_store;
    IViewControlled* m_view;
    std::string m_name = "p";
    std::vector<std::string> m_names;
};

// The framework's builder over a store; "box" and "component" are plain components.
class StoreBuilder : public RecordingBuilder
{
public:
    StoreBuilder(IPresetManager* presets, BasicMidiAssignmentManager* midi, SmartComponent* root, Store& store)
        : RecordingBuilder(presets, midi, root)
        , m_store(store)
    {
    }
    // Allocates a new controller on each call and keeps no pointer to it, so releasing it is up to
    // the caller.
    IParameterController* CreateParameterController(int32_t id, SmartComponent*, IViewControlled* view) override
    {
        return new StoreController(id, m_store, view);
    }

protected:
    Store& m_store;
};

} // namespace BuilderTestSupport
