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
#include "DeclarativeUI/Builder/UIBuilder.h"
#include "DeclarativeUI/Component/SmartComponent.h"
#include "DeclarativeUI/Language/XMLUtils.h"
#include "midi/BasicMidiAssignmentManager.h"
#include "presets/IPresetManager.h"

namespace BuilderTestSupport
{

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

// Preferences held in memory.
class FakePresetManager : public IPresetManager
{
public:
    bool GetPreferenceString(const std::string& name, std::string& value) override
    {
        const auto found = preferences.find(name);
        if (found == preferences.end())
            return false;
        value = found->second;
        return true;
    }
    void SetPreferenceString(const std::string& name, const std::string& value, bool, int32_t) override
    {
        preferences[name] = value;
    }
    std::map<std::string, std::string> preferences;
};

// Builds "box" and "smartcomponent" elements as plain components placed by their "x", "y",
// "w" and "h" expressions, read when the widget is created (before the builder resets the
// geometry constants for its children), and records each step.
class RecordingBuilder : public UIBuilder
{
public:
    using UIBuilder::UIBuilder;

    SmartComponent* CreateComponent(const XmlNode& node, const std::string& title) override
    {
        const std::string tag(NameOf(node));
        if (tag != "box" && tag != "smartcomponent" && tag != "component")
            return nullptr;
        const XmlNode* style = m_context.GetNodeStyle(&node);
        auto read = [&](const char* name) {
            return GetIntAttribute(name, &node, style, 0, m_context.doubleConstants,
                                   std::numeric_limits<int32_t>::max());
        };
        auto* widget = new SmartComponent(title);
        widget->setBounds(read("x"), read("y"), read("w"), read("h"));
        events.push_back("component " + title);
        return widget;
    }
    bool BuildCustomSharedComponent(const XmlNode& node) override
    {
        events.push_back("shared " + std::string(NameOf(node)));
        return true;
    }
    bool BuildActionsNode(const XmlNode* node) override
    {
        if (node != nullptr)
            events.push_back("actions");
        return true;
    }
    std::vector<std::string> events;
};

// The text of an error without the source locations and the description file it names.
inline std::string Text(const std::string& what)
{
    std::string text = what.substr(0, what.find("\n  in description file "));
    return std::regex_replace(text, std::regex(R"(\([A-Za-z_:.]+:[0-9]+\))"), "");
}

inline std::string ErrorOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const Tarvel::CException& e)
    {
        return Text(e.what());
    }
    return "(no exception)";
}

inline std::string FullErrorOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const Tarvel::CException& e)
    {
        return e.what();
    }
    return "(no exception)";
}

class BuilderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Tarvel::Resources::GetInstance()->AddNewResourcesPath(folder.Path().string());
        CLog::GetInstance()->SetCategoryLevel("gui", CLog::Debug);
        root.setSize(800, 600);
        builder = std::make_unique<RecordingBuilder>(&presets, &midi, &root);
    }

    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::filesystem::path path = folder.Path() / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    // Writes main.xml and builds it.
    bool Build(const std::string& text) { return builder->BuildUI(Write("main.xml", text)); }

    std::string BuildError(const std::string& text)
    {
        return ErrorOf([&] { Build(text); });
    }

    TestSupport::TempFolder folder{"qc-builder"};
    FakePresetManager presets;
    BasicMidiAssignmentManager midi;
    SmartComponent root{"root"};
    std::unique_ptr<RecordingBuilder> builder;
};

} // namespace BuilderTestSupport
