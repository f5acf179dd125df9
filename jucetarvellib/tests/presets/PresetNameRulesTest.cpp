#include <gtest/gtest.h>

#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "BasicToolsTestSupport.h"
#include "core/presets/manager/PresetInfoUrl.h"
#include "core/presets/names/PresetNameRules.h"
#include "core/presets/manager/IPresetManager.h"

using namespace Tarvel::JuceTarvelLib;

TEST(PresetNameRules, CheckUserName)
{
    const struct
    {
        const char* name;
        int code;
    } cases[] = {
        {"", 1},     {"nul", 4},  {"Com7", 4}, {"LPT9", 4},   {"CON ", 2}, {"CON.txt", 0}, {"COM10", 0}, {" Pad", 2},
        {"Pad ", 2}, {".Pad", 3}, {"Pad.", 3}, {"My.Pad", 0}, {" ", 2},    {".", 3},       {"Grüße", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckUserName(c.name), c.code) << '"' << c.name << '"';
}

TEST(PresetNameRules, MakePathKeyKeepsCaseAndResolvesWhatExists)
{
    TestSupport::TempFolder folder("pathkey");
    const auto base = std::filesystem::canonical(folder.Path());
    std::filesystem::create_directories(base / "Pads");
    std::ofstream(base / "Pads" / "Pad") << "x";
    std::ofstream(base / "Pads" / "pad") << "y";
    std::filesystem::create_directory_symlink(base / "Pads", base / "Link");

    const std::string pad = (base / "Pads" / "Pad").generic_string();
    EXPECT_EQ(MakePathKey(base / "Link" / "Pad", true), pad);
    EXPECT_EQ(MakePathKey(base / "Pads" / "." / ".." / "Pads" / "Pad", false), pad);
    EXPECT_NE(MakePathKey(base / "Pads" / "pad", true), pad);
    // Missing: weakly canonical keeps the missing tail; resolving gives the path as it is.
    EXPECT_EQ(MakePathKey(base / "Link" / "New" / "x.qlp", false), (base / "Pads" / "New" / "x.qlp").generic_string());
    EXPECT_EQ(MakePathKey("/no/such\\Folder/File", true), "/no/such/Folder/File");
}

namespace
{
class InfoManager : public IPresetManager
{
public:
    bool GetProductInfo(nlohmann::json& out, int index) override
    {
        if (!hasInfo || index != 0)
            return false;
        out = info;
        return true;
    }
    bool hasInfo = true;
    nlohmann::json info;
};
} // namespace

TEST(PresetNameRules, GetInfoUrlGivesOnlyWebLinks)
{
    InfoManager manager;
    manager.info = {{"FAQUrl", "https://example.org/faq?x=1"},
                    {"Plain", "http://example.org"},
                    {"Empty", ""},
                    {"Number", 12},
                    {"Script", "javascript:alert(1)"},
                    {"File", "file:///etc/passwd"},
                    {"NoHost", "https:///path"}};
    const auto faq = GetInfoUrl(manager, 0, "FAQUrl");
    ASSERT_TRUE(faq.has_value());
    EXPECT_EQ(faq->toString(true), "https://example.org/faq?x=1");
    EXPECT_TRUE(GetInfoUrl(manager, 0, "Plain").has_value());
    for (const char* key : {"Empty", "Number", "Script", "File", "NoHost", "Missing"})
        EXPECT_FALSE(GetInfoUrl(manager, 0, key).has_value()) << key;
    EXPECT_FALSE(GetInfoUrl(manager, 1, "FAQUrl").has_value());
    manager.info = nlohmann::json::array({"https://example.org"});
    EXPECT_FALSE(GetInfoUrl(manager, 0, "FAQUrl").has_value());
    IPresetManager base;
    EXPECT_FALSE(GetInfoUrl(base, 0, "FAQUrl").has_value());
}
