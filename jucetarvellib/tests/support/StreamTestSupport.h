// Fake stream-data parameters for the live signal displays: a registry of parameters of which
// some name a live stream (a record in the process-wide stream registry) and some hold a data
// block, controllers over them, element parsing and a context that resolves numeric names.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include <rapidxml.hpp>

#include "FakeParameters.h"
#include "BasicToolsTestSupport.h"
#include "core/binding/IParameterData.h"
#include "core/binding/StreamRecord.h"
#include "language/description/SShared.h"

namespace StreamTest
{
using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

// A stream as a producer holds it: registered while it lives.
struct TestStream
{
    explicit TestStream(float rate, size_t capacity = 1 << 17)
        : record(std::make_shared<StreamRecord>(capacity, rate))
        , handle(StreamRegistry::Register(record))
    {
    }
    ~TestStream() { StreamRegistry::Unregister(handle); }
    void Write(const std::vector<float>& samples) const
    {
        size_t done = 0;
        while (done < samples.size())
        {
            const size_t wrote = record->fifo.Write(samples.data() + done, samples.size() - done);
            ASSERT_GT(wrote, 0u) << "ring full";
            done += wrote;
        }
    }
    std::shared_ptr<StreamRecord> record;
    uint64_t handle;
};

struct Parameters
{
    SliderTest::FakeRegistry registry;
    std::set<int32_t> streamIds;
    std::map<int32_t, std::vector<uint8_t>> blocks;

    // Parameter id names the stream (its block carries the stream's handle).
    void BindStream(int32_t id, const TestStream& stream)
    {
        streamIds.insert(id);
        SetHandle(id, stream.handle);
    }
    void SetHandle(int32_t id, uint64_t handle)
    {
        streamIds.insert(id);
        std::vector<uint8_t>& block = blocks[id];
        block.resize(sizeof(handle));
        std::memcpy(block.data(), &handle, sizeof(handle));
    }
    void SetFloats(int32_t id, const std::vector<float>& values)
    {
        const auto* bytes = reinterpret_cast<const uint8_t*>(values.data());
        blocks[id].assign(bytes, bytes + values.size() * sizeof(float));
    }
    SliderTest::FakeSliderParameter& At(int32_t id) { return registry.At(id); }
};

class Controller : public SliderTest::FakeSliderController, public IParameterData
{
public:
    Controller(Parameters& parameters, int32_t id, IViewControlled* view)
        : FakeSliderController(parameters.registry, id, view)
        , m_parameters(parameters)
    {
    }
    bool IsDataParameter() const override { return m_parameters.blocks.count(GetParamId()) != 0; }
    bool IsStreamData() const override { return m_parameters.streamIds.count(GetParamId()) != 0; }
    std::span<const uint8_t> GetData() const override
    {
        const auto found = m_parameters.blocks.find(GetParamId());
        if (found == m_parameters.blocks.end())
            return {};
        return {found->second.data(), found->second.size()};
    }

private:
    Parameters& m_parameters;
};

class Generator : public IParameterControllerGenerator
{
public:
    explicit Generator(Parameters& parameters)
        : m_parameters(parameters)
    {
    }
    IParameterController* CreateParameterController(int32_t id, SmartComponent*, IViewControlled* view) override
    {
        return new Controller(m_parameters, id, view);
    }
    void ReleaseParameterController(IParameterController*, int32_t) override {}

private:
    Parameters& m_parameters;
};

// One element parsed from text; parameter names that are numbers are those ids.
struct Element
{
    explicit Element(const std::string& xml)
        : text(xml)
    {
        text.push_back('\0');
        document.parse<0>(text.data());
        context.parameterIdResolver = [](const std::string&, const std::string&, bool&) { return -1; };
    }
    const rapidxml::xml_node<>& Node() const { return *document.first_node(); }
    std::string text;
    rapidxml::xml_document<> document;
    SShared context;
};

// The error text without its source location.
inline std::string ErrorOf(const std::function<void()>& action)
{
    const std::string what = TestSupport::MessageOf(action);
    if (what == "(no exception)")
        return what;
    const size_t location = what.rfind('(');
    return what.substr(0, location);
}

inline std::vector<float> Sine(float frequency, float rate, size_t count, float amplitude = 1.0f)
{
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = amplitude *
                     static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate));
    return samples;
}

} // namespace StreamTest
