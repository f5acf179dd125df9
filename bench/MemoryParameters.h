// A parameter held in memory, as the registry's controller reaches one, and the generator that
// binds sliders to such parameters: the floor of the slider benchmarks' parameter layer. Also
// parameters whose values and data blocks a benchmark sets up front.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/binding/IParameterControllerGenerator.h"
#include "core/binding/IParameterData.h"
#include "core/binding/IViewControlled.h"

namespace BenchParameters
{
using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

// Keeps slider parameters in plain memory so that a benchmark can run without a real parameter
// source. A generator makes one controller per request: the plain kind holds its own value, the
// block kind reads values and bytes from a BlockStore shared by id. A write goes into the
// controller and, if asked, calls the view back on the same call stack. The store is held by
// reference, so it must outlive the generator and its controllers.
class MemoryController : public IParameterController
{
public:
    MemoryController(int32_t id, IViewControlled* view)
        : IParameterController(id)
        , m_view(view)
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
    // Gives six decimals, so the initial 0.5 becomes "0.500000" under the C numeric locale.
    void GetValueText(std::string& out) const override { out = std::to_string(m_value); }
    const std::string& GetInfoText() const override { return m_name; }
    const std::vector<std::string>& GetValueNames() const override { return m_names; }
    int32_t GetMaxTextLength() const override { return 0; }
    void SetNormalizedValue(float value, bool notify) override
    {
        // Stored before the view is told, so a view that reads back during the update gets the new
        // value. The value is neither clamped nor compared with the old one: setting the same
        // value again still notifies.
        m_value = value;
        if (notify && m_view)
            m_view->UpdateViewFromModel(GetParamId());
    }
    void SetValueText(std::string_view, bool) override {}

private:
    float m_value = 0.5f;
    std::string m_name = "level";
    std::vector<std::string> m_names;
    // May be null; SetNormalizedValue then only stores.
    IViewControlled* m_view;
};

class MemoryGenerator : public IParameterControllerGenerator
{
public:
    IParameterController* CreateParameterController(int32_t id, SmartComponent*, IViewControlled* view) override
    {
        return new MemoryController(id, view);
    }
    void ReleaseParameterController(IParameterController*, int32_t) override {}
};

// Values and data blocks by parameter id.
struct BlockStore
{
    std::map<int32_t, float> values;
    std::map<int32_t, std::vector<uint8_t>> blocks;

    // Replaces the id's block with the raw bytes of the samples in the machine's byte order, four
    // per float: 3 samples make a 12-byte block.
    void SetFloats(int32_t id, const std::vector<float>& samples)
    {
        const auto* bytes = reinterpret_cast<const uint8_t*>(samples.data());
        blocks[id].assign(bytes, bytes + samples.size() * 4);
    }
};

class BlockController : public MemoryController, public IParameterData
{
public:
    BlockController(int32_t id, IViewControlled* view, BlockStore& store)
        : MemoryController(id, view)
        , m_store(store)
    {
    }
    float GetNormalizedValue() const override
    {
        // A value in the store wins over the controller's own; an id without one falls back to the
        // base, 0.5 until set.
        const auto found = m_store.values.find(GetParamId());
        return found != m_store.values.end() ? found->second : MemoryController::GetNormalizedValue();
    }
    // The lookup adds an empty block for an unknown id, so the span is then empty. It views the
    // store's bytes without copying and lasts until that block is next assigned.
    std::span<const uint8_t> GetData() const override { return m_store.blocks[GetParamId()]; }
    int32_t GetMaxTextLength() const override { return static_cast<int32_t>(m_store.blocks[GetParamId()].size()); }
    void SetValueText(std::string_view text, bool) override
    {
        // Takes the text as raw bytes, with no terminator added, and does not notify the view.
        m_store.blocks[GetParamId()].assign(text.begin(), text.end());
    }

private:
    BlockStore& m_store;
};

class BlockGenerator : public IParameterControllerGenerator
{
public:
    explicit BlockGenerator(BlockStore& store)
        : m_store(store)
    {
    }
    IParameterController* CreateParameterController(int32_t id, SmartComponent*, IViewControlled* view) override
    {
        return new BlockController(id, view, m_store);
    }
    void ReleaseParameterController(IParameterController*, int32_t) override {}

private:
    BlockStore& m_store;
};

} // namespace BenchParameters
