// A build context over the binding tests' fake parameters, for the value actions: parameters by
// name, discrete value indices read back from the normalised values, XML nodes made from text,
// and a recorder of what actions emit.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <rapidxml.hpp>

#include "BindingTestSupport.h"
#include "language/description/SShared.h"
#include "core/presets/manager/IPresetManager.h"

namespace ValueActionsTest
{
using namespace BindingTest;

// A discrete parameter with n items reads value × n back as its index, truncated and clamped.
class IndexedController : public FakeController
{
public:
    using FakeController::FakeController;
    int32_t GetValueIndex() const override
    {
        const auto n = static_cast<int32_t>(P().items.size());
        return n == 0 ? 0 : std::clamp(static_cast<int32_t>(P().value * static_cast<float>(n)), 0, n - 1);
    }
};

class IndexedGenerator : public IParameterControllerGenerator
{
public:
    explicit IndexedGenerator(FakeRegistry& registry)
        : m_registry(registry)
    {
    }
    IParameterController* CreateParameterController(int32_t id, SmartComponent*, IViewControlled* view) override
    {
        return new IndexedController(m_registry, id, view);
    }
    void ReleaseParameterController(IParameterController*, int32_t) override {}
    IPresetManager* GetPresetManager() const override { return presets; }

    IPresetManager* presets = nullptr;

private:
    FakeRegistry& m_registry;
};

// An XML element parsed from text; the text must outlive the node, so both live here.
class Xml
{
public:
    explicit Xml(const std::string& text)
        : m_buffer(text.begin(), text.end())
    {
        m_buffer.push_back('\0');
        m_document.parse<0>(m_buffer.data());
    }
    const rapidxml::xml_node<>& Root() const { return *m_document.first_node(); }

private:
    std::vector<char> m_buffer;
    rapidxml::xml_document<> m_document;
};

// Records what is emitted into its slots "Int", "Double", "Text" and "IntInt".
class Recorder : public Slots
{
public:
    Recorder()
    {
        RegisterSlot<void(int)>("Int", [this](int v) { ints.push_back(v); });
        RegisterSlot<void(double)>("Double", [this](double v) { doubles.push_back(v); });
        RegisterSlot<void(const std::string&)>("Text", [this](const std::string& v) { texts.push_back(v); });
        RegisterSlot<void(int, int)>("IntInt", [this](int a, int b) { pairs.emplace_back(a, b); });
        RegisterSlot<void(int, float)>("IntFloat", [this](int a, float b) { floats.emplace_back(a, b); });
    }
    bool Listen(Signals* source, const std::string& signal, const std::string& slot)
    {
        return SignalConnector(source, this).ConnectSignalToSlot(signal, slot);
    }

    std::vector<int> ints;
    std::vector<double> doubles;
    std::vector<std::string> texts;
    std::vector<std::pair<int, int>> pairs;
    std::vector<std::pair<int, float>> floats;
};

// An action of the build that only sends signals: "Value" (int) and "Fraction" (double).
class Sender : public ISmartComponentListener, public Signals
{
public:
    explicit Sender(const std::string& name)
        : ISmartComponentListener(name)
    {
        RegisterSignal("Value", &value);
        RegisterSignal("Fraction", &fraction);
    }
    boost::signals2::signal<void(int)> value;
    boost::signals2::signal<void(double)> fraction;
};

class ValueActionTest : public ::testing::Test
{
protected:
    ValueActionTest()
    {
        context.parameterControllerGenerator = &generator;
        context.parameterIdResolver = [this](const std::string&, const std::string& name, bool&) {
            const auto found = ids.find(name);
            return found != ids.end() ? found->second : -1;
        };
    }

    // A parameter known by name; a text of size 0 makes it a number.
    int32_t Param(const std::string& name, int32_t id, float value, std::vector<std::string> items = {})
    {
        ids[name] = id;
        FakeParameter& parameter = registry.At(id);
        parameter.name = name;
        parameter.value = value;
        parameter.items = std::move(items);
        parameter.maxTextLength = 0;
        return id;
    }
    float Value(int32_t id) { return registry.At(id).value; }
    // The parameter changes with notification, as a user's edit does.
    void Set(int32_t id, float value)
    {
        registry.At(id).value = value;
        registry.Notify(id);
    }

    FakeRegistry registry;
    IndexedGenerator generator{registry};
    SShared context;
    std::map<std::string, int32_t> ids;
};

} // namespace ValueActionsTest
