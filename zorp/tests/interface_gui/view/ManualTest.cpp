// The settings menu's "Manual" on a QL4: the build's own manual, rendered from its text
// source, reaches the desktop's document opener with its full path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ViewFixture.h"
#include "Controller/Quillet/QuilletController.h"
#include "Resources.h"
#include "gui/toolbar/BaltaroToolbar.h"

namespace
{

namespace fs = std::filesystem;
using Tarvel::Baltaro::BaltaroToolbar;

// A controller whose open unit is a QL4, as far as the manual goes.
class Ql4Controller : public ViewTest::RecordingController
{
public:
    // The name comes from the program's own lookup, not from a literal, so the test also covers
    // which manual belongs to this unit.
    std::string GetManualFileName() override { return Tarvel::Quillet::QuilletController::ManualFileFor(0xAF70); }
};

class Manual : public ViewTest::ViewFixture
{
};

TEST_F(Manual, TheBuiltQl4ManualOpensWithItsFullPath)
{
    const char* binary = std::getenv("QC_BINARY_DIR");
    // This must come before the path is built, because a path cannot be made from a null pointer.
    // The variable has to name the build directory that holds bin/resources.
    ASSERT_NE(binary, nullptr);
    const fs::path programResources = fs::path(binary) / "bin" / "resources";
    Tarvel::Resources::GetInstance()->AddNewResourcesPath(programResources.string() + "/");
    ASSERT_TRUE(BuildBase(R"(<rootnode><resolutions><r name="100%" w="1000" h="640"/></resolutions>
<components x="0" y="0" w="1000" h="640">
  <baltaro-toolbar title="Baltaro Toolbar" x="0" y="0" w="1000" h="40">
    <button title="Toolbar_Settings_Button" x="0" y="0" w="60" h="40"/>
  </baltaro-toolbar>
  <smartcomponent title="Device View" x="0" y="40" w="1000" h="600"/>
</components></rootnode>)"));
    auto* toolbar = dynamic_cast<BaltaroToolbar*>(view->GetBaseBuilder().FindComponent("Baltaro Toolbar"));
    ASSERT_NE(toolbar, nullptr);
    // This controller lives on the stack. The toolbar is given the fixture's controller again
    // right after the menu item runs and before the first assertion that could return early, so it
    // never keeps a pointer to a destroyed object.
    Ql4Controller ql4;
    toolbar->SetController(&ql4);
    std::vector<std::string> opened;
    // Stands in for the desktop: it records the path and reports success, so no viewer is started.
    toolbar->SetDocumentOpener([&](const std::string& path, std::string&) {
        opened.push_back(path);
        return true;
    });
    toolbar->RunMenuItem(BaltaroToolbar::Manual);
    toolbar->SetController(controller.get());

    ASSERT_EQ(opened.size(), 1u);
    const fs::path expected = programResources / "manual" / "quillet4_manual_1.0.pdf";
    EXPECT_TRUE(fs::path(opened[0]).is_absolute()) << opened[0];
    // Compares the files themselves, not the spelling of their paths, so a link or a different
    // form of the same path still matches.
    EXPECT_TRUE(fs::equivalent(opened[0], expected)) << opened[0];
    std::ifstream file(opened[0], std::ios::binary);
    // Five zeroed bytes for a read of four keep the text terminated. A file that is missing or too
    // short gives a shorter string and fails the comparison.
    char head[5] = {};
    file.read(head, 4);
    EXPECT_EQ(std::string(head), "%PDF");
}

} // namespace
