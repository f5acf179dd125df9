#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "AgentResources.h"
#include "Resources.h"
#include "TestSupport.h"

namespace
{
namespace fs = std::filesystem;

void AgentResourcesTestTouch(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "<rootnode/>";
}
} // namespace

// The maps a user copied into the product's data folder win; without them the agent reads
// those shipped beside the programs, as the console does.
TEST(AgentResources, DeviceMapsOfTheUserElseThoseBesideTheProgram)
{
    struct Case
    {
        const char* name;
        bool userCopy;
        bool shipped;
        const char* expected; // relative to the test's folder; empty: the user's folder
    };
    const Case cases[] = {
        {"shipped only", false, true, "bin/resources/"},
        {"user copy and shipped", true, true, "data/Tarvel/Quillet Console/resources/"},
        {"user copy only", true, false, "data/Tarvel/Quillet Console/resources/"},
        {"none", false, false, "data/Tarvel/Quillet Console/resources/"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ControllerTest::TempFolder folder;
        const fs::path root = folder.Path();
        if (c.userCopy)
            AgentResourcesTestTouch(root / "data/Tarvel/Quillet Console/resources/devices/QL4/param.xml");
        if (c.shipped)
            AgentResourcesTestTouch(root / "bin/resources/devices/QL4/param.xml");
        auto resources = Tarvel::Resources::CreateForTesting((root / "bin/quillet-console-agent").string(),
                                                             (root / "data").string());
        Tarvel::UseAgentResourcesFolder(*resources);
        EXPECT_EQ(resources->GetResourcesFolder(), (root / c.expected).string());
    }
}
