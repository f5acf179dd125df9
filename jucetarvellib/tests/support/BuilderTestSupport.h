// A builder that records what it is asked to build, over descriptions written into a
// temporary resources folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "BasicToolsTestSupport.h"
#include "Resources.h"
#include "core/binding/IParameterController.h"
#include "core/builder/UIBuilder.h"
#include "core/component/SmartComponent.h"
#include "language/description/XMLUtils.h"
#include "core/midi/BasicMidiAssignmentManager.h"
#include "core/presets/manager/IPresetManager.h"

namespace BuilderTestSupport
{

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

// Preferences held in memory.
class FakePresetManager : public IPresetManager
{
public:
    // On a missing name the value is left untouched, so a default the caller put there survives.
    bool GetPreferenceString(const std::string& name, std::string& value) override
    {
        const auto found = preferences.find(name);
        if (found == preferences.end())
            return false;
        value = found->second;
        return true;
    }
    // Replaces an earlier value of the same name; the last two arguments have no effect here.
    void SetPreferenceString(const std::string& name, const std::string& value, bool, int32_t) override
    {
        preferences[name] = value;
    }
    // The current preset as a test sets it, without loading anything.
    PresetData& EditedPreset() { return mCurrentEditedPreset; }
    std::map<std::string, std::string> preferences;
};

// The framework's builder with no parameters.
class PlainBuilder : public UIBuilder
{
public:
    using UIBuilder::UIBuilder;
    // Null for every id, so no view gets a controller from this builder.
    IParameterController* CreateParameterController(int32_t, SmartComponent*, IViewControlled*) override
    {
        return nullptr;
    }
    void ReleaseParameterController(IParameterController*, int32_t) override {}
};

// A discrete parameter held by the test.
struct FakeParameter
{
    std::string name;
    std::vector<std::string> values;
    // Independent of normalized: a write through the controller changes only normalized, so a test
    // that needs both to agree sets both.
    int32_t index = 0;
    float normalized = 0.0f;
};

// Works directly on a parameter owned elsewhere, which must outlive it. Two controllers on the
// same parameter share its value, but each has its own notified flag.
class FakeController : public IParameterController
{
public:
    FakeController(int32_t id, FakeParameter& parameter)
        : IParameterController(id)
        , m_parameter(parameter)
    {
    }
    float GetNormalizedValue() const override { return m_parameter.normalized; }
    std::string_view GetTextValue() const override { return {}; }
    bool IsDiscrete() const override { return !m_parameter.values.empty(); }
    int32_t GetNumValues() const override { return static_cast<int32_t>(m_parameter.values.size()); }
    int32_t GetValueIndex() const override { return m_parameter.index; }
    float GetDefaultNormalizedValue() const override { return 0.0f; }
    const std::string& GetParameterName() const override { return m_parameter.name; }
    const std::string& GetDisplayName() const override { return m_parameter.name; }
    void GetValueText(std::string& out) const override
    {
        // The checked access throws std::out_of_range for an empty list or an index past its end;
        // a negative index turns into a huge size_t and throws as well.
        out = m_parameter.values.at(static_cast<size_t>(m_parameter.index));
    }
    const std::string& GetInfoText() const override { return m_parameter.name; }
    const std::vector<std::string>& GetValueNames() const override { return m_parameter.values; }
    int32_t GetMaxTextLength() const override { return 0; }
    void SetNormalizedValue(float value, bool notify) override
    {
        m_parameter.normalized = value;
        // Keeps only the flag of the latest write; no view is told, whatever the flag says.
        notified = notify;
    }
    void SetValueText(std::string_view, bool) override {}
    bool notified = false;

private:
    FakeParameter& m_parameter;
};

// Builds "box" and "component" elements as plain components, which the builder places like
// any other, and records each step.
class RecordingBuilder : public UIBuilder
{
public:
    using UIBuilder::UIBuilder;

    SmartComponent* CreateComponent(const XmlNode& node, const std::string& title) override
    {
        const std::string tag(NameOf(node));
        // Other tags return before the event is added, so events lists only components that were
        // really made, in order of creation.
        if (tag != "box" && tag != "component")
            return nullptr;
        events.push_back("component " + title);
        return new SmartComponent(title);
    }
    IParameterController* CreateParameterController(int32_t id, SmartComponent*, IViewControlled*) override
    {
        const auto found = parameters.find(id);
        // Looked up with find, so an unknown id gives null and adds no entry. The controller
        // refers to the map's own entry, which stays in place while others are added but must not
        // be erased.
        return found != parameters.end() ? new FakeController(id, found->second) : nullptr;
    }
    // Does nothing, so a controller is neither deleted nor moved to another parameter here.
    void ReleaseParameterController(IParameterController*, int32_t) override {}
    bool BuildCustomSharedComponent(const XmlNode& node) override
    {
        // The element is only noted by its tag, as in "shared box", and reported as built whatever
        // it holds.
        events.push_back("shared " + std::string(NameOf(node)));
        return true;
    }
    bool BuildActionsNode(const XmlNode* node) override
    {
        // No actions are built: a node that is present leaves one event, and a null one leaves
        // none. Both return true.
        if (node != nullptr)
            events.push_back("actions");
        return true;
    }
    // One list for components, shared elements and actions, so a test can check their order
    // against each other.
    std::vector<std::string> events;
    std::map<int32_t, FakeParameter> parameters;
};

// The text of an error without the source locations and the description file it names.
inline std::string Text(const std::string& what)
{
    // Without the marker, find gives npos and the text is kept to its end.
    std::string text = what.substr(0, what.find("\n  in description file "));
    return std::regex_replace(text, std::regex(R"(\([A-Za-z_:./]+:[0-9]+\))"), "");
}

inline std::string ErrorOf(const std::function<void()>& action)
{
    // Text drops the locations and the file part, so expected messages need not follow source
    // lines or the temporary folder.
    return Text(TestSupport::MessageOf(action));
}

// For tests that check the very parts ErrorOf removes: the source locations and the description
// file.
inline std::string FullErrorOf(const std::function<void()>& action)
{
    return TestSupport::MessageOf(action);
}

// A left-button event at (2, 2) of the component.
inline juce::MouseEvent At(juce::Component& c)
{
    // The same point is given twice, as the position and as the place of the press, so the event
    // carries no drag distance.
    return MakeSyntheticMouseEvent({2.0f, 2.0f}, &c, {2.0f, 2.0f}, juce::ModifierKeys::leftButtonModifier);
}

// A click with the pointer over the component (headless, hover has to be forced).
inline void Click(SmartComponent& c)
{
    // Hover is on before the press and stays on until after the release, so both handlers see the
    // pointer over the component. They are called directly, with no window needed.
    c.SetForcedHover(true);
    c.mouseDown(At(c));
    c.mouseUp(At(c));
    // Turned off whatever it was before, so a test that forces hover itself must set it again
    // after a click.
    c.SetForcedHover(false);
}

class BuilderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Tarvel::Resources::GetInstance()->AddNewResourcesPath(folder.Path().string());
        CLog::GetInstance()->SetCategoryLevel("gui", CLog::Debug);
        root.setSize(800, 600);
        // Gets raw pointers to the fixture's members, so it must not outlive the test object.
        builder = std::make_unique<RecordingBuilder>(&presets, &midi, &root);
    }

    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::filesystem::path path = folder.Path() / name;
        // The name may contain folders, such as "sub/a.xml"; opening the stream would fail if they
        // did not exist.
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes with this statement, so the file is complete before its path
        // is returned. An existing file is replaced.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    // Writes main.xml and builds it.
    bool Build(const std::string& text) { return builder->BuildUI(Write("main.xml", text)); }

    std::string BuildError(const std::string& text)
    {
        // Runs on the fixture's own builder and root, so what earlier builds left there is still
        // present; ElementError starts fresh instead.
        return ErrorOf([&] { Build(text); });
    }

    // The error of building one element in a fresh root and builder of its own.
    std::string ElementError(const std::string& element)
    {
        SmartComponent fresh("root");
        // Declared after the root it points to and so destroyed before it. It has its own events
        // and parameters, so those of the fixture's builder do not change.
        RecordingBuilder other(&presets, &midi, &fresh);
        // A separate file name, so main.xml from an earlier Build stays as it was.
        const std::string path = Write("case.xml", std::string(R"(<r><components x="0" y="0" w="800" h="600">)") +
                                                       element + "</components></r>");
        return ErrorOf([&] { other.BuildUI(path); });
    }

    // Declared first and so destroyed last, after the builder and the root, which go in that
    // order.
    TestSupport::TempFolder folder{"qc-builder"};
    FakePresetManager presets;
    BasicMidiAssignmentManager midi;
    SmartComponent root{"root"};
    std::unique_ptr<RecordingBuilder> builder;
};

} // namespace BuilderTestSupport
