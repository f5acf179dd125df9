// The rest's one registration call: it gives the rest's widget and action tags their creators,
// and each builder made afterwards registers them again, as it does its own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BuilderTestSupport.h"
#include "core/builder/ActionTagTable.h"
#include "core/builder/WidgetTagTable.h"
#include "rest/builder/RestFamilies.h"

namespace
{

using namespace BuilderTestSupport;

bool RestFamiliesHasWidgetCreator(const char* tag)
{
    const WidgetTagRow* row = FindWidgetTag(tag);
    return row != nullptr && static_cast<bool>(GetWidgetCreator(*row));
}

bool RestFamiliesHasActionCreator(const char* tag)
{
    const ActionTagRow* row = FindActionTag(tag);
    return row != nullptr && static_cast<bool>(GetActionCreator(*row));
}

TEST(RestFamilies, RegistrationGivesTheRestsTagsCreatorsAndEachBuilderRestoresThem)
{
    Tarvel::JuceTarvelLib::RegisterRestFamilies(); // again after the test environment's: no harm
    for (const char* tag : {"presetbrowser", "soundstore", "samplebrowser", "MCBFileBrowser", "tuto-list", "keyboard",
                            "envelopeeditor", "spectrum", "curve-editor", "sclist", "sampleviewer"})
        EXPECT_TRUE(RestFamiliesHasWidgetCreator(tag)) << tag;
    for (const char* tag : {"tuto_action", "localpresetmanager", "envelopepanelmanager", "multienvautozoom"})
        EXPECT_TRUE(RestFamiliesHasActionCreator(tag)) << tag;

    ASSERT_TRUE(RegisterWidgetCreator("spectrum", nullptr));
    ASSERT_TRUE(RegisterActionCreator("tuto_action", nullptr));
    EXPECT_FALSE(RestFamiliesHasWidgetCreator("spectrum"));
    {
        PlainBuilder builder(nullptr, nullptr, nullptr);
        EXPECT_TRUE(RestFamiliesHasWidgetCreator("spectrum"));
        EXPECT_TRUE(RestFamiliesHasActionCreator("tuto_action"));
    }
}

// Every tag of both tables has a creator once the rest has registered and a builder exists: a
// row whose creator was forgotten, or a creator registered under a misspelt tag, shows here
// rather than when a description first uses the tag.
TEST(RestFamilies, EveryTagOfTheTablesHasACreator)
{
    Tarvel::JuceTarvelLib::RegisterRestFamilies();
    PlainBuilder builder(nullptr, nullptr, nullptr);
    std::vector<std::string> missing;
    for (const WidgetTagRow& row : WidgetTagRows())
        if (!GetWidgetCreator(row))
            missing.emplace_back(row.tag);
    // The tabbed groups are built by the builder's own code, which reads their pages.
    for (const ActionTagRow& row : ActionTagRows())
        if (!GetActionCreator(row) && row.tag != "tabbed_group" && row.tag != "resizable_tabbed_group")
            missing.emplace_back(row.tag);
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

} // namespace
