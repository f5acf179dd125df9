// Shared helpers of the text box and combo box tests: a fake parameter registry that notifies
// the views registered for a parameter (as the application's registry does) and records
// gestures and writes, XML fixtures, a listener that records events, and error texts.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CException.h"
#include "core/binding/IParameterControllerGenerator.h"
#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"
#include "language/description/SShared.h"
#include "XmlTools.h"

namespace TextTest
{
using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

// The filled fields decide what kind of parameter a record stands for: items make it discrete, a
// positive textLength makes it text, and with neither it is a plain number held in value.
struct FakeParameter
{
    std::string name = "P";
    float value = 0.f;
    std::vector<std::string> items;
    // A text parameter when textLength > 0.
    int32_t textLength = 0;
    std::string text;
    // Not owned. A controller adds its view here when it is built and takes it out when it is
    // destroyed. Being a set, it lists a view once, so one notification calls that view once.
    std::set<IViewControlled*> views;
};

class FakeRegistry
{
public:
    // An id that was never set up gets a default record here, so even a read adds an entry.
    // References into a std::map stay valid while other ids are added.
    FakeParameter& At(int32_t id) { return parameters[id]; }
    void Notify(int32_t id)
    {
        // Works on a copy because an update may create or destroy controllers, which changes the
        // set and would break the loop over it. A view in the copy is still called after it has
        // unregistered, so it has to live until the pass ends.
        const std::set<IViewControlled*> views = At(id).views;
        for (IViewControlled* view : views)
            view->UpdateViewFromModel(id);
    }
    std::map<int32_t, FakeParameter> parameters;
    std::vector<std::string> log; // gestures and writes, in order
};

// Keeps no parameter state of its own: getters and setters go through the registry record, so two
// controllers of the same id see each other's writes at once. The registry must outlive its
// controllers, since the destructor still uses it.
class FakeController : public IParameterController
{
public:
    // With a null view the controller still reads and writes the parameter, but nothing is
    // registered for notification.
    FakeController(FakeRegistry& registry, int32_t id, IViewControlled* view)
        : IParameterController(id)
        , m_registry(registry)
        , m_view(view)
    {
        if (m_view)
            m_registry.At(id).views.insert(m_view);
    }
    ~FakeController() override
    {
        if (m_view)
            m_registry.At(GetParamId()).views.erase(m_view);
    }
    FakeParameter& P() const { return m_registry.At(GetParamId()); }

    float GetNormalizedValue() const override { return P().value; }
    std::string_view GetTextValue() const override { return P().text; }
    bool IsDiscrete() const override { return !P().items.empty(); }
    int32_t GetNumValues() const override { return static_cast<int32_t>(P().items.size()); }
    int32_t GetValueIndex() const override
    {
        const int32_t n = GetNumValues();
        // The n items are spread evenly over 0 to 1 and the nearest one is taken: with 3 items,
        // 0.5 gives 0.5 * 2 + 0.5 = 1.5, so index 1. The result is not clamped, so value has to
        // lie within 0 to 1. With one item or none the index is 0.
        return n > 1 ? static_cast<int32_t>(P().value * static_cast<float>(n - 1) + 0.5f) : 0;
    }
    float GetDefaultNormalizedValue() const override { return 0.f; }
    const std::string& GetParameterName() const override { return P().name; }
    const std::string& GetDisplayName() const override { return P().name; }
    // std::to_string writes six decimals, so 0.5 reads "0.500000".
    void GetValueText(std::string& out) const override { out = std::to_string(P().value); }
    const std::string& GetInfoText() const override { return P().name; }
    const std::vector<std::string>& GetValueNames() const override { return P().items; }
    int32_t GetMaxTextLength() const override { return P().textLength; }
    // Stores and logs before notifying: views read the new value back during the update, and
    // writes they make in response land later in the log. Writing 0.5 to parameter 3 with notify
    // logs "value 3 0.500000 notify". An unchanged value is logged and notified as well.
    void SetNormalizedValue(float value, bool notify) override
    {
        P().value = value;
        m_registry.log.push_back("value " + std::to_string(GetParamId()) + " " + std::to_string(value) +
                                 (notify ? " notify" : ""));
        if (notify)
            m_registry.Notify(GetParamId());
    }
    void SetValueText(std::string_view text, bool notify) override
    {
        // The new string is complete before the old one is replaced, so a view obtained from
        // GetTextValue can be passed back in. The text is not cut to textLength.
        P().text = std::string(text);
        // The entry carries only the id, as in "text 3"; the text itself is read from the registry
        // record.
        m_registry.log.push_back("text " + std::to_string(GetParamId()));
        if (notify)
            m_registry.Notify(GetParamId());
    }
    // Gesture entries carry no parameter id; their place among the writes in the log shows what
    // they enclose.
    bool BeginGesture() override
    {
        m_registry.log.push_back("begin");
        return true;
    }
    bool EndGesture() override
    {
        m_registry.log.push_back("end");
        return true;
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
        return new FakeController(m_registry, paramId, view);
    }
    // Deletes nothing, so a controller made above keeps its view registered until whoever holds
    // the controller destroys it.
    void ReleaseParameterController(IParameterController*, int32_t) override {}

private:
    FakeRegistry& m_registry;
};

// The message of the CException an action throws, without its location; "<no error>".
inline std::string ErrorOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const Tarvel::CException& e)
    {
        const std::string what = e.what();
        // Cuts at the last opening bracket, so brackets earlier in the message survive: "Bad (x)
        // (here)" becomes "Bad (x) ", with the space kept. Without a bracket, rfind gives npos and
        // the whole message is returned.
        return what.substr(0, what.rfind('('));
    }
    catch (const std::exception& e)
    {
        // The prefix lets a test tell a standard library exception from a CException with the same
        // words. Anything thrown that is neither type passes through to the caller.
        return std::string("std: ") + e.what();
    }
    return "<no error>";
}

// One parsed element (with an optional predefined style) and a build context.
class XmlFixture
{
public:
    explicit XmlFixture(const std::string& element, const std::string& styleElement = {})
    {
        m_document = ParseXmlString("<r>" + element + styleElement + "</r>", false);
        // The wrapper root makes the style element the next sibling of the tested one. This holds
        // only while element is a single XML element; a second one would be taken for the style.
        node = m_document->GetRootNode()->first_node();
        if (!styleElement.empty())
            context.predefinedStyles["style"] = node->next_sibling();
        context.doubleConstants["TWO"] = 2.0;
        context.stringConstants["HELLO"] = "hello";
        context.dollarSyntax = true;
        // Parameter names in the fixtures are numbers: "7" resolves to id 7. A name that does not
        // begin with a number makes std::stol throw.
        context.parameterIdResolver = [](const std::string&, const std::string& name, bool&) {
            return static_cast<int32_t>(std::stol(name));
        };
    }
    // Points into m_document, as does the predefined style in the context, so neither may be used
    // after the fixture is gone.
    const rapidxml::xml_node<>* node = nullptr;
    SShared context;

private:
    std::unique_ptr<ParsedXmlDocument> m_document;
};

// Records the listener events of a component as short words.
class RecordingListener : public ISmartComponentListener
{
public:
    RecordingListener()
        : ISmartComponentListener("recorder")
    {
    }
    void onSmartComponentTextEditAborted(SmartComponent*) override { events.push_back("aborted"); }
    void onSmartComponentTextEditEnded(SmartComponent*, bool accepted) override
    {
        events.push_back(accepted ? "ended(accepted)" : "ended(abandoned)");
    }
    void onSmartComponentReturnKeyPressed(SmartComponent*) override { events.push_back("return"); }
    void onSmartComponentClicked(SmartComponent* c, const juce::MouseEvent&) override { clicked.push_back(c); }
    void onSmartComponentDoubleClicked(SmartComponent* c, const juce::MouseEvent&) override
    {
        doubleClicked.push_back(c);
    }
    // Text edit and return key events share this list, which keeps their order. Clicks go to
    // separate lists, so their order relative to these events is not recorded.
    std::vector<std::string> events;
    std::vector<SmartComponent*> clicked, doubleClicked;
};

} // namespace TextTest

namespace TextTest
{

// Slots that record what the signals of a component carry, one list per signal name.
class SignalRecorder : public Slots
{
public:
    // The slot takes the signal's own name and is registered before the connection that refers to
    // it. A failed connection marks the test as failed but lets it run on. The slot captures this,
    // so the recorder must stay where it was created.
    void ListenString(Signals& source, const std::string& signal)
    {
        RegisterSlot<void(const std::string&)>(signal,
                                               [this, signal](const std::string& v) { seen[signal].push_back(v); });
        EXPECT_TRUE(SignalConnector(&source, this).ConnectSignalToSlot(signal, signal)) << signal;
    }
    void ListenInt(Signals& source, const std::string& signal)
    {
        // Numbers are stored as decimal text so that one map serves every signal type: 5 becomes
        // "5".
        RegisterSlot<void(int)>(signal, [this, signal](int v) { seen[signal].push_back(std::to_string(v)); });
        EXPECT_TRUE(SignalConnector(&source, this).ConnectSignalToSlot(signal, signal)) << signal;
    }
    void ListenVoid(Signals& source, const std::string& signal)
    {
        // A signal without arguments leaves one "*" per emission, so the size of the list is the
        // number of emissions.
        RegisterSlot<void()>(signal, [this, signal] { seen[signal].push_back("*"); });
        EXPECT_TRUE(SignalConnector(&source, this).ConnectSignalToSlot(signal, signal)) << signal;
    }
    // Returns a copy, which later emissions do not change. A signal that was never heard gives an
    // empty list.
    std::vector<std::string> Of(const std::string& signal) { return seen[signal]; }
    std::map<std::string, std::vector<std::string>> seen;
};

} // namespace TextTest
