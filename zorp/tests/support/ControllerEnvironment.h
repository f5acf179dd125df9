// The message loop, pumped by the test on its own thread, and a private resources and
// configuration environment for the controller tests.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "MessagePump.h"
#include "TestSupport.h"
#include "Resources.h"

#ifndef QC_DEFAULT_SOURCE_DIR
#define QC_DEFAULT_SOURCE_DIR ""
#endif

namespace ControllerTest
{

inline std::string SourceDir()
{
    const char* dir = std::getenv("QC_SOURCE_DIR");
    return dir != nullptr && *dir != '\0' ? dir : QC_DEFAULT_SOURCE_DIR;
}

// Runs the message loop on this thread until the condition holds or the time is up.
using TestSupport::PumpMessagesFor;
using TestSupport::PumpMessagesUntil;

// A private resources folder with the shipped maps, a private configuration folder, and
// the message thread on the test's thread.
class ControllerEnvironment
{
public:
    ControllerEnvironment()
    {
        juce::MessageManager::getInstance();
        namespace fs = std::filesystem;
        const fs::path shipped = fs::path(SourceDir()) / "resources";
        const fs::path resources = folder / "resources";
        fs::create_directories(resources);
        fs::copy(shipped / "param_base.xml", resources / "param_base.xml");
        fs::copy(shipped / "devices", resources / "devices", fs::copy_options::recursive);
        Tarvel::Resources::GetInstance()->EnsureInitialised();
        Tarvel::Resources::GetInstance()->SetResourcesFolder(resources.string());
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    }
    ~ControllerEnvironment()
    {
        Tarvel::Resources::GetInstance()->SetResourcesFolder(std::string());
        // Closures still queued for a controller that has gone are dropped here.
        PumpMessagesFor(std::chrono::milliseconds(20));
    }
    ControllerEnvironment(const ControllerEnvironment&) = delete;
    ControllerEnvironment& operator=(const ControllerEnvironment&) = delete;

    std::string DeviceMap(const std::string& model) const
    {
        return folder / ("resources/devices/" + model + "/param.xml");
    }

    std::string PreferencesText() const { return ReadFile(folder / "config/Tarvel/Quillet Console/tmp/bt.pref.xml"); }

    TempFolder folder;
};

// A test controller without a device on a private environment, showing in `view`, with the
// base parameters loaded.
template <class Controller, class View>
class ControllerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller = std::make_unique<Controller>();
        controller->SetView(&view);
        ASSERT_TRUE(controller->GetParameters().LoadBaseParamFile(env.folder / "resources/param_base.xml"));
    }

    float Value(const std::string& name) { return controller->GetParameters().GetParamByName(name).value.GetNumber(); }

    ControllerEnvironment env;
    View view;
    std::unique_ptr<Controller> controller;
};

} // namespace ControllerTest
