// Fake parameters for the musical widgets: the sliders' fakes plus byte-string values.
#pragma once

#include <map>
#include <string>

#include "FakeParameters.h"
#include "SliderTestSupport.h"
#include "core/component/SmartComponent.h"

namespace MusicalTest
{
using namespace SliderTest;

// A registry whose parameters may also hold raw bytes (a parameter with bytes is a text value).
class BytesRegistry : public FakeRegistry
{
public:
    // Having an entry is what makes a parameter a text one: an id mapped to an empty string still
    // reports a maximum length of 32, while an id with no entry reports 0.
    std::map<int32_t, std::string> bytes;
};

class BytesController : public FakeSliderController
{
public:
    BytesController(BytesRegistry& registry, int32_t id, IViewControlled* view)
        : FakeSliderController(registry, id, view)
        , m_registry(registry)
    {
    }
    // The view points into the registry's string, so it holds only until the bytes of that id are
    // next written or erased. The lookup uses find and thus adds no entry for a numeric parameter.
    std::string_view GetTextValue() const override
    {
        const auto found = m_registry.bytes.find(GetParamId());
        return found != m_registry.bytes.end() ? std::string_view(found->second) : std::string_view();
    }
    int32_t GetMaxTextLength() const override { return m_registry.bytes.count(GetParamId()) != 0 ? 32 : 0; }
    void SetValueText(std::string_view text, bool notify) override
    {
        // Creates the entry if there is none, which turns the parameter into a text one from then
        // on. The text is stored whole, even beyond the 32 that GetMaxTextLength reports.
        m_registry.bytes[GetParamId()].assign(text);
        // Counted whether or not the listeners are notified, so silent writes show up too.
        ++m_registry.writes;
        if (notify)
            m_registry.Notify(GetParamId());
    }

private:
    BytesRegistry& m_registry;
};

class BytesGenerator : public IParameterControllerGenerator
{
public:
    explicit BytesGenerator(BytesRegistry& registry)
        : m_registry(registry)
    {
    }
    IParameterController* CreateParameterController(int32_t id, SmartComponent*, IViewControlled* view) override
    {
        return new BytesController(m_registry, id, view);
    }
    void ReleaseParameterController(IParameterController*, int32_t) override {}

private:
    BytesRegistry& m_registry;
};

// A parameter of n discrete values.
inline void MakeDiscrete(FakeSliderParameter& parameter, int n)
{
    // Old items are dropped first, so a second call replaces the list. With n = 3 the items are
    // v0, v1 and v2; with 0 or less the list stays empty.
    parameter.items.clear();
    for (int i = 0; i < n; ++i)
        parameter.items.push_back("v" + std::to_string(i));
}

inline juce::MouseEvent At(juce::Component& c, float x, float y, juce::ModifierKeys mods = {})
{
    // An event without a mouse button gets the left one, keeping its keyboard modifiers: shift
    // alone becomes shift with left, while a right click stays as given.
    const juce::ModifierKeys buttons =
        mods.isAnyMouseButtonDown() ? mods : mods.withFlags(juce::ModifierKeys::leftButtonModifier);
    return MakeSyntheticMouseEvent({x, y}, &c, {x, y}, buttons);
}

} // namespace MusicalTest
