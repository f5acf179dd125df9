// Local presets of parameter blocks, built from descriptions over the test registry and kept in
// a temporary resources folder: save and load back, the list order, sub-folders, broken files,
// presets saved with gaps, deletion rules, names that would leave the "User" folder, and the
// declaration errors.
#include "BehaviourFixture.h"

#include "rest/actions/presets/LocalPresetManager.h"

namespace
{

using namespace BehaviourTest;
namespace fs = std::filesystem;

// Builds a preset manager whose files live in a temporary folder, then saves, lists, loads and
// deletes presets while watching the registry values and the error codes. SetUp gives the
// parameters known values, Make builds the manager, and Preset with WriteFile put hand-made files
// on disk that the manager would not write itself. Files written before Make are in its first
// listing; those written later need RefreshPresetList. Presets are addressed by their index in one
// list, factory presets first and user presets after.
class LocalPresets : public BehaviourFixture
{
protected:
    void SetUp() override
    {
        BehaviourFixture::SetUp();
        Fresh();
        // The values run from 0.1 to 0.4, so none equals the default of 0 and a reset can be told
        // from an untouched value.
        for (int32_t id = 1; id <= 4; ++id)
            registry.At(id).value = 0.1f * static_cast<float>(id);
        registry.At(5).bytes = std::string("abcdefgh");
    }
    // A builder whose resources folder is the test's own (a build moves it to the description's).
    void Fresh()
    {
        Tarvel::Resources::GetInstance()->AddNewResourcesPath((folder.Path() / "resources").string());
        Reset();
    }
    // One block of parameters 1 to 3 and the text parameter 5, a second of parameter 4.
    LocalPresetManager* Make(const std::string& attributes = {})
    {
        // Inside the first block the references count from 0: ids 0, 1, 2 and 3 are parameters 1,
        // 2, 3 and 5. The "id" in a preset file is this position, not the parameter number.
        EXPECT_TRUE(Build("", R"(<localpresetmanager title="LP" extension="lpr" path="lp" )" + attributes + R"(>
                <controlled-block><controlled param="1"/><controlled param="2"/><controlled param="3"/>
                  <controlled param="5"/></controlled-block>
                <controlled-block><controlled param="4"/></controlled-block>
            </localpresetmanager>)"));
        return Action<LocalPresetManager>("LP");
    }
    // The last part must match the path attribute that Make declares.
    fs::path Folder() const { return folder.Path() / "resources" / "lp"; }
    void WriteFile(const fs::path& path, const std::string& text)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // The size is passed in rather than counted from the params, so a test can write a file whose
    // count is wrong. The flag says "Factory" or "User" whatever folder the file goes to.
    static std::string Preset(const std::string& flag, int size, const std::string& params)
    {
        return R"(<?xml version="1.0" encoding="utf-8"?><rootnode><protection flag=")" + flag +
               R"("/><size nb-params=")" + std::to_string(size) + R"("/>)" + params + "</rootnode>";
    }
};

TEST_F(LocalPresets, ASavedPresetLoadsItsValuesBack)
{
    LocalPresetManager* lp = Make();
    ASSERT_NE(lp, nullptr);
    // Building the manager is enough to create this folder; no preset has been saved yet.
    EXPECT_TRUE(fs::is_directory(Folder() / "Factory"));
    ASSERT_TRUE(lp->SavePreset("Pad A", 0, true));
    EXPECT_EQ(lp->GetUserPresets(), std::vector<std::string>{"Pad A"});
    registry.At(1).value = 0.9f;
    registry.At(5).bytes = "zzzzzzzz";
    // There are no factory presets here, so index 0 is the first user preset.
    Call<void(int)>(*lp, "LoadIdx", 0);
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.1f);
    EXPECT_EQ(registry.At(5).bytes, "abcdefgh");
    EXPECT_EQ(lp->GetPresetNames()[0], "Pad A");

    // Saving again under the name is refused when asked, else allowed.
    EXPECT_FALSE(lp->SavePreset("Pad A", 0, true));
    EXPECT_EQ(lp->GetErrorText(), "Preset already existing. Please choose another name.");
    EXPECT_TRUE(lp->SavePreset("Pad A", 0, false));
}

TEST_F(LocalPresets, FactoryDefaultComesFirstAndSubFoldersAfter)
{
    const std::string one = Preset("Factory", 0, "");
    // "b" and "B" are two presets, so the test needs a file system that tells upper from lower
    // case.
    for (const char* name : {"b", "Default", "a", "B"})
        WriteFile(Folder() / "Factory" / (std::string(name) + ".lpr"), one);
    WriteFile(Folder() / "Factory" / "Sub" / "x.lpr", one);
    WriteFile(Folder() / "Factory" / "Sub" / "Deep" / "y.lpr", one);
    // The extension is compared with its case: "c.LPR" appears in neither listing below.
    WriteFile(Folder() / "Factory" / "c.LPR", one);
    WriteFile(Folder() / "User" / "Default.lpr", Preset("User", 0, ""));
    WriteFile(Folder() / "User" / "A.lpr", Preset("User", 0, ""));
    LocalPresetManager* lp = Make(R"(show-subfolders="1")");
    // The first listing comes before the sub-folder setting is read.
    EXPECT_EQ(lp->GetFactoryPresets(), (std::vector<std::string>{"Default", "B", "a", "b"}));
    lp->RefreshPresetList();
    // After "Default" the order is by character code, capitals first. Only one level of
    // sub-folders is read, so "Sub/Deep/y" is absent.
    EXPECT_EQ(lp->GetFactoryPresets(), (std::vector<std::string>{"Default", "B", "a", "b", "Sub/x"}));
    // "Default" gets no special place among the user presets; it simply sorts after "A".
    EXPECT_EQ(lp->GetUserPresets(), (std::vector<std::string>{"A", "Default"}));
    // Counting from 0: Default, B, a, b, then Sub/x at 4. The name drops the folder, while the
    // path keeps it.
    EXPECT_EQ(lp->GetPresetNameFromIdx(4), "x");
    EXPECT_EQ(lp->GetPresetPathFromIdx(4), (Folder() / "Factory" / "Sub" / "x.lpr").string());
}

TEST_F(LocalPresets, BrokenFilesChangeNothing)
{
    struct Case
    {
        std::string label;
        std::string text;
        int32_t code;
    };
    const std::vector<Case> cases{
        {"count mismatch", Preset("User", 3, R"(<param id="0" value="0.5"/><param id="1" value="0.5"/>)"), 4},
        {"no size", R"(<rootnode><param id="0" value="0.5"/></rootnode>)", 4},
        {"not XML", "<rootnode", 3},
        {"a param without value", Preset("User", 1, R"(<param id="0"/>)"), 5},
    };
    for (const Case& c : cases)
    {
        // Start from an empty folder so that p.lpr is the only preset and index 0 can mean nothing
        // else.
        fs::remove_all(Folder());
        WriteFile(Folder() / "User" / "p.lpr", c.text);
        // The build in the previous round moved the resources folder, so it has to be pointed back
        // before the next Make.
        Fresh();
        for (int32_t id = 1; id <= 4; ++id)
            registry.At(id).value = 0.1f * static_cast<float>(id);
        LocalPresetManager* lp = Make();
        // Throw away the writes made so far; what is taken after the load then comes from the load
        // alone.
        registry.TakeWrites();
        ASSERT_EQ(lp->GetUserPresets().size(), 1u) << c.label;
        EXPECT_FALSE(lp->LoadPreset(0, 0)) << c.label;
        EXPECT_EQ(lp->GetLastError(), c.code) << c.label;
        EXPECT_TRUE(registry.TakeWrites().empty()) << c.label;
    }
}

TEST_F(LocalPresets, APresetWithGapsKeepsWhatItLoads)
{
    // Saved while only some targets showed: ids 0 and 2 of four references.
    WriteFile(Folder() / "User" / "gaps.lpr",
              Preset("User", 2, R"(<param id="0" value="0.700000"/><param id="2" value="0.800000"/>)"));
    LocalPresetManager* lp = Make();
    ASSERT_TRUE(lp->LoadPreset(0, 0));
    // Id 0 is parameter 1 and id 2 is parameter 3. Parameter 2 is id 1, which the file lacks, so
    // it drops from 0.2 to 0.
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.7f);
    EXPECT_FLOAT_EQ(registry.At(3).value, 0.8f) << "loaded, not reset";
    EXPECT_FLOAT_EQ(registry.At(2).value, 0.0f) << "not in the file: its default";
    // A "param" without "id" goes to its own position.
    WriteFile(Folder() / "User" / "noid.lpr", Preset("User", 1, R"(<param value="0.250000"/>)"));
    lp->RefreshPresetList();
    // "noid" sorts after "gaps", hence index 1. Further down "nan" sorts between the two and takes
    // index 1 in turn.
    ASSERT_TRUE(lp->LoadPreset(1, 0));
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.25f);
    // A value that is no number goes to the default, never into the parameter.
    WriteFile(Folder() / "User" / "nan.lpr", Preset("User", 1, R"(<param id="0" value="nan"/>)"));
    lp->RefreshPresetList();
    ASSERT_TRUE(lp->LoadPreset(1, 0));
    // The load before left 0.25 here, so 0 shows a real reset and not a value left alone.
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.0f);
}

TEST_F(LocalPresets, DeletionAndNamesAreKeptInsideUser)
{
    // The file sits in "User" but carries the "Factory" flag: the flag decides whether it may be
    // deleted, not the folder.
    WriteFile(Folder() / "User" / "fake.lpr", Preset("Factory", 0, ""));
    fs::create_directories(Folder() / "User" / "Sub");
    LocalPresetManager* lp = Make();
    EXPECT_FALSE(lp->DeletePreset(0));
    EXPECT_EQ(lp->GetErrorText(), "Removing factory presets is not allowed.");
    EXPECT_TRUE(fs::exists(Folder() / "User" / "fake.lpr"));
    EXPECT_FALSE(lp->DeletePreset(7)) << "out of range";

    // Names that climb, an absolute path, one that goes down before it climbs, and two that name
    // no file.
    for (const std::string name : {"../evil", "/tmp/evil", "a/../../evil", "", "."})
    {
        EXPECT_FALSE(lp->SavePreset(name, 0, false)) << name;
        EXPECT_EQ(lp->GetLastError(), kLocalPresetName) << name;
    }
    // Both "../evil" and "a/../../evil", taken from "User", would end up here.
    EXPECT_FALSE(fs::exists(Folder() / "evil.lpr"));
    EXPECT_TRUE(lp->SavePreset("Sub/inside", 0, false)) << "an existing sub-folder of User";
    EXPECT_TRUE(fs::exists(Folder() / "User" / "Sub" / "inside.lpr"));

    ASSERT_TRUE(lp->SavePreset("mine", 0, false));
    const auto& users = lp->GetUserPresets();
    const auto found = std::find(users.begin(), users.end(), "mine");
    ASSERT_NE(found, users.end());
    // The index runs over both lists, so the place among the user presets is shifted by the number
    // of factory presets.
    EXPECT_TRUE(lp->DeletePreset(lp->GetFactoryPresets().size() + static_cast<size_t>(found - users.begin())));
    EXPECT_FALSE(fs::exists(Folder() / "User" / "mine.lpr"));
}

TEST_F(LocalPresets, NoBlocksAndBadDeclarations)
{
    ASSERT_TRUE(Build("", R"(<localpresetmanager title="LP" extension="lpr" path="lp"/>)"));
    LocalPresetManager* lp = Action<LocalPresetManager>("LP");
    EXPECT_FALSE(lp->SavePreset("x", 0, false));
    EXPECT_EQ(lp->GetLastError(), kLocalPresetCreate);
    // With a preset in the list index 0 is valid, so the load fails for want of blocks and not for
    // a bad index.
    WriteFile(Folder() / "User" / "p.lpr", Preset("User", 0, ""));
    lp->RefreshPresetList();
    EXPECT_FALSE(lp->LoadPreset(0, 0));
    EXPECT_EQ(lp->GetLastError(), kLocalPresetParams);

    EXPECT_NE(BuildError("", R"(<localpresetmanager title="LP" extension="lpr" path="lp">
                 <controlled-block><controlled/></controlled-block></localpresetmanager>)")
                  .find("requires either 'name' or 'param' attribute."),
              std::string::npos);
    EXPECT_NE(BuildError("", R"(<localpresetmanager title="LP" extension="lpr" path="">
                 </localpresetmanager>)")
                  .find("The preset path is empty."),
              std::string::npos);
}

} // namespace
