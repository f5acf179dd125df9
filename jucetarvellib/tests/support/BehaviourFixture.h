// Behaviours built by the real builder from small descriptions, over a small parameter registry
// that notifies its views as the application's does, with components that record what their
// slots receive.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "SignalsTestSupport.h"
#include "BasicToolsTestSupport.h"
#include "Resources.h"
#include "core/binding/IParameterController.h"
#include "core/binding/IParameterData.h"
#include "core/binding/IViewControlled.h"
#include "core/builder/UIBuilder.h"
#include "core/component/SmartComponent.h"
#include "language/description/XMLUtils.h"
#include "core/midi/BasicMidiAssignmentManager.h"
#include "core/presets/manager/IPresetManager.h"

namespace BehaviourTest
{

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

// Builds behaviours from small XML texts and keeps what they do in the registry's writes and
// gestures and in one shared call log. The fixture owns the registry, the log, the root and the
// builder; the builder passes the registry to each Controller and the log to each Recorder it
// makes. A Controller's write goes into its Param, then into the list of writes and, with
// notification, on to the views registered for that id. Parameters must be in the registry before
// a description is built, since the builder makes no controller for an id it does not find there.
struct Param
{
    // IsDiscrete looks at this list alone, so a parameter with only valueCount set still reports
    // itself as not discrete.
    std::vector<std::string> items; // discrete when not empty
    int32_t valueCount = -1;        // the number of values when not -1, else that of the items
    float value = 0.0f;
    bool data = false;
    bool path = false; // a data parameter holding a file path
    // GetData hands out these bytes in place, and their current length is what GetMaxTextLength
    // returns.
    std::string bytes; // data bytes, or the text of a text parameter
    // Not owned. Controllers insert and erase their view here, and being a set it holds a view
    // once, so Notify refreshes it once per call.
    std::set<IViewControlled*> views;
};

class Registry
{
public:
    // An unknown id gets a default Param here, after which the builder accepts that id. References
    // stay valid while other ids are added, because map entries do not move.
    Param& At(int32_t id) { return params[id]; }
    void Notify(int32_t id)
    {
        // The loop runs over a copy because a refresh may create, destroy or retarget a
        // controller, which changes the set itself. The views in the copy must stay alive until
        // the loop ends.
        const std::set<IViewControlled*> views = At(id).views;
        for (IViewControlled* view : views)
            view->UpdateViewFromModel(id);
    }
    // Returns the writes since the last call and leaves the list empty; the gestures are kept.
    std::vector<std::string> TakeWrites() { return std::exchange(writes, {}); }

    std::map<int32_t, Param> params;
    // "id=value" or "id=value!" (with notification), "id text <bytes as hex>".
    std::vector<std::string> writes;
    // "begin id" and "end id", in order.
    std::vector<std::string> gestures;
};

inline std::string ValueText(float value)
{
    std::ostringstream s;
    // A new stream takes the global locale, which could write a decimal comma; the classic one
    // keeps the expected texts the same on every machine.
    s.imbue(std::locale::classic());
    // Nine significant digits tell any two floats apart: 0.5f gives "0.5", while 0.1f gives
    // "0.100000001".
    s.precision(9);
    s << value;
    return s.str();
}

// Holds no value of its own: each getter looks the Param up by the current id, so controllers on
// the same id see each other's writes. The registry must outlive the controller.
class Controller : public IParameterController, public IParameterData
{
public:
    Controller(Registry& registry, int32_t id, IViewControlled* view)
        : IParameterController(id)
        , m_registry(registry)
        , m_view(view)
    {
        if (m_view != nullptr)
            P().views.insert(m_view);
    }
    ~Controller() override
    {
        // The base part with the id is still alive in this body, so P() finds the parameter the
        // controller is bound to now, also after a Retarget.
        if (m_view != nullptr)
            P().views.erase(m_view);
    }
    Param& P() const { return m_registry.At(GetParamId()); }
    // Binds the controller to another parameter, as the application's builder does.
    void Retarget(int32_t id)
    {
        // The view has to leave the old parameter before SetParamId, because P() follows the id
        // and would afterwards find the new one.
        if (m_view != nullptr)
            P().views.erase(m_view);
        SetParamId(id);
        if (m_view != nullptr)
            P().views.insert(m_view);
    }

    float GetNormalizedValue() const override { return P().value; }
    std::string_view GetTextValue() const override { return P().bytes; }
    bool IsDiscrete() const override { return !P().items.empty(); }
    int32_t GetNumValues() const override
    {
        // A valueCount of 0 counts as set and gives no values even when there are items; a
        // negative one falls back to the number of items.
        return P().valueCount >= 0 ? P().valueCount : static_cast<int32_t>(P().items.size());
    }
    int32_t GetValueIndex() const override
    {
        const int32_t n = GetNumValues();
        // Splits 0..1 into n equal steps: with n = 4, 0.5 gives 2, and 1.0 gives 4, which the
        // clamp brings down to 3. Zero values are handled first, since clamp needs a lower bound
        // not above the upper one.
        return n == 0 ? 0 : std::clamp(static_cast<int32_t>(P().value * static_cast<float>(n)), 0, n - 1);
    }
    float GetDefaultNormalizedValue() const override { return 0.0f; }
    const std::string& GetParameterName() const override { return m_name; }
    const std::string& GetDisplayName() const override { return m_name; }
    void GetValueText(std::string& out) const override { out = ValueText(P().value); }
    const std::string& GetInfoText() const override { return m_name; }
    const std::vector<std::string>& GetValueNames() const override { return P().items; }
    int32_t GetMaxTextLength() const override { return static_cast<int32_t>(P().bytes.size()); }
    void SetNormalizedValue(float value, bool notify) override
    {
        // The value is stored and logged before the views are told, so a refresh reads the new
        // value and any write it makes lands later in the list. The value is not limited to 0..1.
        P().value = value;
        m_registry.writes.push_back(std::to_string(GetParamId()) + "=" + ValueText(value) + (notify ? "!" : ""));
        if (notify)
            m_registry.Notify(GetParamId());
    }
    void SetValueText(std::string_view text, bool notify) override
    {
        P().bytes.assign(text);
        std::string hex;
        // The bytes are read as unsigned, since a negative char would give a negative index into
        // the digits. Byte 0xE9 gives 14 and 9, so "E9"; the text "A!" on id 3 is logged as "3
        // text 4121", with a further "!" when notifying.
        for (const unsigned char c : text)
        {
            static const char* digits = "0123456789ABCDEF";
            hex += digits[c >> 4];
            hex += digits[c & 15];
        }
        m_registry.writes.push_back(std::to_string(GetParamId()) + " text " + hex + (notify ? "!" : ""));
        if (notify)
            m_registry.Notify(GetParamId());
    }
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
    bool IsDataParameter() const override { return P().data; }
    bool IsDataPath() const override { return P().path; }
    std::span<const uint8_t> GetData() const override
    {
        // A view into the parameter's own string, not a copy; it holds only until the bytes are
        // next changed.
        return {reinterpret_cast<const uint8_t*>(P().bytes.data()), P().bytes.size()};
    }

private:
    Registry& m_registry;
    IViewControlled* m_view;
    // Set after the base constructor has stored the id, and only once: Retarget leaves it, so the
    // name keeps showing the first id.
    std::string m_name = "P" + std::to_string(GetParamId());
};

// Records every call of its slots, in order, in a log shared by all recorders of a test:
// "<component>.<slot>(<arguments>)".
class Recorder : public SmartComponent
{
public:
    // The log is kept by reference and must outlive the component.
    Recorder(const std::string& name, std::vector<std::string>& log)
        : SmartComponent(name)
        , m_log(log)
    {
        // Copied into each lambda, so slot entries keep the name given at construction, while the
        // mouse entries ask for the current name.
        const std::string me = name + ".";
        // The signature given here is what the fixture's Call compares with its own Sig, so the
        // two must be spelled alike, references included.
        RegisterSlot<void()>("Void", std::function<void()>([this, me] { m_log.push_back(me + "Void()"); }));
        RegisterSlot<void(int)>("Int", std::function<void(int)>([this, me](int a) {
                                    m_log.push_back(me + "Int(" + std::to_string(a) + ")");
                                }));
        RegisterSlot<void(int, int)>("IntInt", std::function<void(int, int)>([this, me](int a, int b) {
                                         m_log.push_back(me + "IntInt(" + std::to_string(a) + "," + std::to_string(b) +
                                                         ")");
                                     }));
        RegisterSlot<void(int, int, int)>("IntIntInt",
                                          std::function<void(int, int, int)>([this, me](int a, int b, int c) {
                                              m_log.push_back(me + "IntIntInt(" + std::to_string(a) + "," +
                                                              std::to_string(b) + "," + std::to_string(c) + ")");
                                          }));
        RegisterSlot<void(const std::string&)>(
            "String", std::function<void(const std::string&)>(
                          [this, me](const std::string& a) { m_log.push_back(me + "String(" + a + ")"); }));
        RegisterSlot<void(const std::string&, int)>(
            "StringInt", std::function<void(const std::string&, int)>([this, me](const std::string& a, int b) {
                m_log.push_back(me + "StringInt(" + a + "," + std::to_string(b) + ")");
            }));
        RegisterSlot<void(double)>("Double", std::function<void(double)>([this, me](double a) {
                                       // Narrowed to float so that ValueText can print it: a
                                       // double 0.1 appears as "0.100000001".
                                       m_log.push_back(me + "Double(" + ValueText(static_cast<float>(a)) + ")");
                                   }));
        RegisterSlot<void(double, int)>("DoubleInt", std::function<void(double, int)>([this, me](double a, int b) {
                                            m_log.push_back(me + "DoubleInt(" + ValueText(static_cast<float>(a)) + "," +
                                                            std::to_string(b) + ")");
                                        }));
        RegisterSlot<void(double, double)>("DoubleDouble",
                                           std::function<void(double, double)>([this, me](double a, double b) {
                                               m_log.push_back(me + "DoubleDouble(" + ValueText(static_cast<float>(a)) +
                                                               "," + ValueText(static_cast<float>(b)) + ")");
                                           }));
        // Registered by address, so the signals have to be members that live as long as the
        // component; a test emits them directly, for example fireInt(3).
        RegisterSignal("FireInt", &fireInt);
        RegisterSignal("FireVoid", &fireVoid);
        RegisterSignal("FireString", &fireString);
    }
    boost::signals2::signal<void(int)> fireInt;
    boost::signals2::signal<void()> fireVoid;
    boost::signals2::signal<void(const std::string&)> fireString;

    // Mouse calls forwarded to this component, as "<component>.down" and so on.
    void mouseDown(const juce::MouseEvent&) override { m_log.push_back(getName().toStdString() + ".down"); }
    void mouseUp(const juce::MouseEvent&) override { m_log.push_back(getName().toStdString() + ".up"); }
    void mouseDrag(const juce::MouseEvent&) override { m_log.push_back(getName().toStdString() + ".drag"); }

private:
    std::vector<std::string>& m_log;
};

class TestBuilder : public UIBuilder
{
public:
    TestBuilder(IPresetManager* presets, BasicMidiAssignmentManager* midi, SmartComponent* root, Registry& registry,
                std::vector<std::string>& log)
        : UIBuilder(presets, midi, root)
        , m_registry(registry)
        , m_log(log)
    {
    }
    // "rec" elements record their slots; "box" elements are plain components.
    SmartComponent* CreateComponent(const XmlNode& node, const std::string& title) override
    {
        const std::string tag(NameOf(node));
        if (tag == "rec")
            return new Recorder(title, m_log);
        if (tag == "box")
            return new SmartComponent(title);
        // Any other tag gives null; the base class is not asked.
        return nullptr;
    }
    IParameterController* CreateParameterController(int32_t id, SmartComponent*, IViewControlled* view) override
    {
        // Uses count rather than At, because At would add the id and make every lookup succeed.
        return m_registry.params.count(id) != 0 ? new Controller(m_registry, id, view) : nullptr;
    }
    void ReleaseParameterController(IParameterController* controller, int32_t id) override
    {
        // The controller is not deleted here. An id of 0 or more moves it to that parameter, and a
        // negative id leaves it where it is; a null pointer or another controller type fails the
        // cast and is passed over.
        if (auto* own = dynamic_cast<Controller*>(controller); own != nullptr && id >= 0)
            own->Retarget(id);
    }

private:
    Registry& m_registry;
    std::vector<std::string>& m_log;
};

// The text of an error without the source locations and the description file it names.
inline std::string Text(const std::string& what)
{
    // When the marker is absent, find returns npos and the whole text is kept.
    std::string text = what.substr(0, what.find("\n  in description file "));
    // Removes a location with its brackets but not the space before it: "Bad (core/B2.cpp:41)"
    // becomes "Bad ".
    return std::regex_replace(text, std::regex(R"(\([A-Za-z0-9_:./-]+:[0-9]+\))"), "");
}

class BehaviourFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Tarvel::Resources::GetInstance()->AddNewResourcesPath(folder.Path().string());
        CLog::GetInstance()->SetCategoryLevel("gui", CLog::Warning);
        CLog::GetInstance()->SetCategoryLevel("parameters", CLog::Warning);
        Reset();
    }
    void TearDown() override
    {
        // The builder was given a raw pointer to the root, so it goes first.
        builder.reset();
        root.reset();
    }
    // A fresh root and builder, for a test that builds several descriptions.
    void Reset()
    {
        // The old builder must be gone before the assignment below destroys the root it points to.
        builder.reset();
        root = std::make_unique<SmartComponent>("root");
        root->setSize(800, 600);
        builder = std::make_unique<TestBuilder>(&presets, &midi, root.get(), registry, calls);
        // Drops whatever was logged up to here. The registry is left alone, so parameters set up
        // earlier also serve the next build, and its writes and gestures go on growing.
        calls.clear();
    }

    bool Build(const std::string& components, const std::string& actions, const std::string& constants = {})
    {
        const std::filesystem::path path = folder.Path() / "main.xml";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // when BuildUI reads it. The pieces go in as they are, so callers pass well-formed XML.
        std::ofstream(path, std::ios::binary)
            << "<rootnode syntax_version=\"2\"><constants>" << constants
            << "</constants><components x=\"0\" y=\"0\" w=\"800\" h=\"600\">" << components << "</components><actions>"
            << actions << "</actions></rootnode>";
        return builder->BuildUI(path.string());
    }
    // The error text of a build that must fail; empty when it succeeded.
    std::string BuildError(const std::string& components, const std::string& actions)
    {
        // Each case starts from an empty root, so parts left by an earlier or failed build cannot
        // affect its error.
        Reset();
        return Text(TestSupport::MessageOf([&] { Build(components, actions); }));
    }
    template <typename T>
    T* Action(const std::string& name)
    {
        // Null when the action found is not a T.
        return dynamic_cast<T*>(builder->FindAction(name));
    }
    SmartComponent* Component(const std::string& name) { return builder->FindComponent(name); }
    Recorder* Rec(const std::string& name) { return dynamic_cast<Recorder*>(builder->FindComponent(name)); }
    std::vector<std::string> TakeCalls() { return std::exchange(calls, {}); }

    // Calls the named slot of an object with the arguments.
    template <typename Sig, typename... Args>
    void Call(Slots& slots, const std::string& slot, Args&&... args)
    {
        SignalSlotEntry entry;
        // A failed ASSERT leaves only this function, which must return void for it; the test
        // itself runs on.
        ASSERT_TRUE(slots.GetSlot(slot, entry)) << slot;
        // Checked before the cast, so a wrong Sig is reported with the slot's name instead of as a
        // bad_any_cast.
        ASSERT_EQ(entry.type, SignatureCode<Sig>::value) << slot;
        boost::any_cast<std::function<Sig>>(entry.value)(std::forward<Args>(args)...);
    }

    // Members are destroyed in reverse order: builder, root, then the log and registry they refer
    // to, and the folder last.
    TestSupport::TempFolder folder{"qc-behaviours"};
    IPresetManager presets;
    BasicMidiAssignmentManager midi;
    Registry registry;
    std::vector<std::string> calls;
    std::unique_ptr<SmartComponent> root;
    std::unique_ptr<TestBuilder> builder;
};

// Error lines of the log: "category/Level: message".
class ErrorLog : public SignalsTestSupport::LogCapture
{
public:
    std::vector<std::string> Errors()
    {
        std::vector<std::string> out;
        // The slash and colon tie the match to the level field, so the word "error" inside a
        // message does not count; both spellings of the level are accepted.
        for (const std::string& line : Take())
            if (line.find("/Error: ") != std::string::npos || line.find("/error: ") != std::string::npos)
                out.push_back(line);
        return out;
    }
};

} // namespace BehaviourTest
