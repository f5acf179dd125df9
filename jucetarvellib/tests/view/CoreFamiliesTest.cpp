// The framework's core on its own (this program links none of the rest): every widget and action
// tag of the console's shipped descriptions has a creator, so that the console, which links the
// core alone, builds them all; the rest's families have none until their registration.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BuilderTestSupport.h"
#include "core/builder/ActionTagTable.h"
#include "core/builder/WidgetTagTable.h"

namespace
{

using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

std::vector<std::filesystem::path> CoreFamiliesShippedDescriptions()
{
    const char* source = std::getenv("QC_SOURCE_DIR");
    if (source == nullptr)
        return {};
    const std::filesystem::path resources = std::filesystem::path(source) / "resources";
    std::vector<std::filesystem::path> files{resources / "gui_base.xml"};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(resources / "devices"))
        if (entry.path().filename() == "gui.xml")
            files.push_back(entry.path());
    return files;
}

TEST(CoreFamilies, EveryTableTagOfTheShippedDescriptionsHasACreatorWithoutTheRest)
{
    const std::vector<std::filesystem::path> files = CoreFamiliesShippedDescriptions();
    ASSERT_GE(files.size(), 2u) << "QC_SOURCE_DIR names the source tree";
    BuilderTestSupport::PlainBuilder builder(nullptr, nullptr, nullptr); // makes the core's registrations
    std::set<std::string> widgets;
    std::set<std::string> actions;
    const std::regex element("<([A-Za-z_][-A-Za-z0-9_]*)");
    for (const std::filesystem::path& file : files)
    {
        std::ifstream stream(file);
        ASSERT_TRUE(stream) << file;
        std::ostringstream text;
        text << stream.rdbuf();
        const std::string description = text.str();
        for (std::sregex_iterator it(description.begin(), description.end(), element), end; it != end; ++it)
        {
            const std::string tag = (*it)[1].str();
            if (const WidgetTagRow* row = FindWidgetTag(tag))
            {
                EXPECT_TRUE(static_cast<bool>(GetWidgetCreator(*row))) << tag << " in " << file;
                widgets.insert(tag);
            }
            if (const ActionTagRow* row = FindActionTag(tag))
            {
                // The factory builds the tabbed groups itself, in the form the node asks for.
                if (tag == "tabbed_group" || tag == "resizable_tabbed_group")
                {
                    const std::string form = tag == "tabbed_group" ? "TabbedGroup" : "ResizableTabbedGroup";
                    EXPECT_NE(FindTabbedGroupForm(form), nullptr) << form << " in " << file;
                    EXPECT_NE(FindTabbedGroupForm(form + "Controlled"), nullptr) << form << " in " << file;
                }
                else
                    EXPECT_TRUE(static_cast<bool>(GetActionCreator(*row))) << tag << " in " << file;
                actions.insert(tag);
            }
        }
    }
    // The descriptions do use the tables: buttons, text boxes, tabbed groups among others.
    for (const char* tag : {"button", "textbox", "softvumeter", "toplevel"})
        EXPECT_EQ(widgets.count(tag), 1u) << tag;
    EXPECT_EQ(actions.count("tabbed_group"), 1u);
}

TEST(CoreFamilies, TheRestsFamiliesHaveNoCreatorInTheCore)
{
    BuilderTestSupport::PlainBuilder builder(nullptr, nullptr, nullptr);
    for (const char* tag : {"presetbrowser", "soundstore", "samplebrowser", "MCBFileBrowser", "tuto-list", "keyboard",
                            "envelopeeditor", "spectrum", "curve-editor", "sclist", "sampleviewer"})
    {
        const WidgetTagRow* row = FindWidgetTag(tag);
        ASSERT_NE(row, nullptr) << tag;
        EXPECT_FALSE(static_cast<bool>(GetWidgetCreator(*row))) << tag;
    }
    for (const char* tag : {"tuto_action", "localpresetmanager", "envelopepanelmanager", "multienvautozoom"})
    {
        const ActionTagRow* row = FindActionTag(tag);
        ASSERT_NE(row, nullptr) << tag;
        EXPECT_FALSE(static_cast<bool>(GetActionCreator(*row))) << tag;
    }
}

} // namespace
