// The file browser over temporary folders: its root folders, order, filters, missing roots,
// user folders, Save As and the default node from the path parameter.
#include <unistd.h>

#include "MCBTestSupport.h"
#include "core/binding/ISamplesManager.h"
#include "platform/PlatformFolders.h"

namespace
{

using namespace MCBTest;

// Stands in for a samples manager where the browser just needs a root folder. The other methods
// answer with 0 or something empty, and root is public so that a test can set it.
class RootOnlySamples : public ISamplesManager
{
public:
    uint32_t CheckSample(const std::string&, std::string&) override { return 0; }
    uint32_t LoadSample(const std::string&, uint32_t, bool) override { return 0; }
    std::string GetSampleRootFolder() const override { return root; }
    SamplePathText GetSamplePath(uint32_t) const override { return {}; }
    std::vector<uint32_t> GetSampleIds() const override { return {}; }
    std::vector<std::string> GetAcceptedExtensions(uint32_t) const override { return {}; }
    uint32_t RelinkSample(const std::string&, uint32_t, bool) override { return 0; }
    std::string root;
};

// Makes the parent folders too, so a test can name a deep file directly. The temporary stream
// closes at the end of its statement, which puts the file on disk before the function returns.
void Touch(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

// Keeps the order of the children, so comparing the result also checks the sorting.
std::vector<std::string> Names(const MCBTreeNode& node)
{
    std::vector<std::string> names;
    for (const auto& child : node.GetChildren())
        names.push_back(child->GetName());
    return names;
}

// Works on two real folder trees, one for factory files under the resources folder and one for the
// user's files under the program data folder. Tests fill them before building a browser, which
// merges both under one root.
class MCBFileBrowserTest : public MCBTestBase
{
protected:
    void SetUp() override
    {
        MCBTestBase::SetUp();
        factory = fs::path(Tarvel::Resources::GetInstance()->GetResourcesFolder()) / "Presets" / "Factory";
        user = fs::path(Tarvel::Resources::GetInstance()->GetProgramDataFolder()) / "Tarvel" /
               Tarvel::Resources::GetInstance()->GetProductName() / "Presets" / "User";
        // Clears what an earlier run may have left, which would otherwise show up as extra nodes.
        fs::remove_all(user);
        fs::create_directories(factory);
        fs::create_directories(user);
    }
    void TearDown() override
    {
        MCBTestBase::TearDown();
        std::error_code ignored;
        // The error_code overload reports a failure without throwing, so a folder that is already
        // gone does not upset the teardown.
        fs::remove_all(user.parent_path(), ignored);
        std::string config;
        if (Tarvel::Platform::GetConfigHome(config))
            fs::remove_all(fs::path(config) / "Tarvel", ignored);
    }
    // Gives null when the build fails or "B" is not a file browser, so callers assert on the
    // result. The signals are connected after Show, which keeps those sent during the first
    // display out of the record; with show off, neither step happens.
    MCBFileBrowser* BuildFileBrowser(const std::string& attributes, bool show = true)
    {
        const std::string text =
            BrowserUi("MCBFileBrowser", R"(root-folder="Presets" )" + attributes, BrowserChildren());
        if (!Build(text))
            return nullptr;
        auto* browser = dynamic_cast<MCBFileBrowser*>(builder->FindComponent("B"));
        if (browser != nullptr && show)
        {
            browser->Show();
            signals.Connect(*browser);
        }
        return browser;
    }

    fs::path factory;
    fs::path user;
};

TEST_F(MCBFileBrowserTest, RootFoldersPairFactoryAndUser)
{
    MCBFileBrowser* browser = BuildFileBrowser(R"(wildcards=".xml")", false);
    ASSERT_NE(browser, nullptr);
    // By default the root folder is doubled into a factory and a user half. With the sample folder
    // in use the two parts swap, "Factory/Presets", and the base becomes the manager's root with a
    // slash added.
    EXPECT_EQ(browser->GetRootFolders(), (std::vector<std::string>{"Presets/Factory", "Presets/User"}));
    RootOnlySamples samples;
    samples.root = folder.Path().string();
    // Set before the build that needs it, and cleared at the end because the manager is a local of
    // this test.
    samplesManager = &samples;
    MCBFileBrowser* sampled = BuildFileBrowser(R"(wildcards=".xml" uses-sample-folder="1")", false);
    ASSERT_NE(sampled, nullptr);
    EXPECT_EQ(sampled->GetRootFolders(), (std::vector<std::string>{"Factory/Presets", "User/Presets"}));
    EXPECT_EQ(sampled->GetBaseFolder(), folder.Path().string() + "/");
    MCBFileBrowser* single = BuildFileBrowser(R"(wildcards=".xml" uses-factory-user-path="0")", false);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->GetRootFolders(), std::vector<std::string>{"Presets"});
    samplesManager = nullptr;
}

// Folders come before files, but "Factory" is first and "User" last, even behind the files. Case
// is ignored and numbers compare by value, so the files run 2, 3, 9, 10, where plain text order
// would put 10 first.
TEST_F(MCBFileBrowserTest, TopLevelSortsFactoryFirstUserLastAndNumbersByValue)
{
    for (const char* file : {"item10.xml", "item9.xml", "Item2.xml", "item3.xml", "a.txt", "noext"})
        Touch(factory / file);
    fs::create_directories(factory / "Factory");
    fs::create_directories(factory / "b");
    Touch(user / "User" / "u.xml");
    MCBFileBrowser* browser = BuildFileBrowser(R"(wildcards=".xml")");
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(Names(*browser->GetRoot()),
              (std::vector<std::string>{"Factory", "b", "Item2", "item3", "item9", "item10", "User"}));
    EXPECT_FALSE(browser->GetRoot()->GetChildByKey("User")->IsFactory());
    EXPECT_TRUE(browser->GetRoot()->GetChildByKey("b")->IsFactory());
    // An empty wildcard list lets files of other types and without an extension through.
    MCBFileBrowser* all = BuildFileBrowser(R"(wildcards="")");
    ASSERT_NE(all, nullptr);
    EXPECT_NE(all->GetRoot()->GetChildByKey("a.txt"), nullptr);
    EXPECT_NE(all->GetRoot()->GetChildByKey("noext"), nullptr);
}

// The meaning of "all" depends on its place in the list. In front, it hides the folders inside
// "sub" while "sub" itself stays. Further back it is an ordinary folder name, so "deep" appears
// and the top-level folder "all" is hidden.
TEST_F(MCBFileBrowserTest, IgnoreFolderAllHidesDeeperFoldersOnly)
{
    Touch(factory / "sub" / "f.xml");
    fs::create_directories(factory / "sub" / "deep");
    fs::create_directories(factory / "x");
    fs::create_directories(factory / "all");
    MCBFileBrowser* browser = BuildFileBrowser(R"(wildcards=".xml" ignore-folder="all;x")");
    ASSERT_NE(browser, nullptr);
    MCBTreeNode* sub = browser->GetRoot()->GetChildByKey("sub");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(Names(*sub), std::vector<std::string>{"f"});
    EXPECT_EQ(browser->GetRoot()->GetChildByKey("x"), nullptr);
    MCBFileBrowser* named = BuildFileBrowser(R"(wildcards=".xml" ignore-folder="x;all")");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(Names(*named->GetRoot()->GetChildByKey("sub")), (std::vector<std::string>{"deep", "f"}));
    EXPECT_EQ(named->GetRoot()->GetChildByKey("x"), nullptr);
    EXPECT_EQ(named->GetRoot()->GetChildByKey("all"), nullptr);
}

TEST_F(MCBFileBrowserTest, AMissingSecondRootLeavesTheFirstLevelOnly)
{
    Touch(factory / "sub" / "f.xml");
    fs::remove_all(user);
    MCBFileBrowser* browser = BuildFileBrowser(R"(wildcards=".xml")");
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(fs::is_directory(user)) << "the per-user half is made with the browser";
    ASSERT_NE(browser->GetRoot()->GetChildByKey("sub"), nullptr);
    EXPECT_EQ(browser->GetRoot()->GetChildByKey("sub")->GetChildCount(), 1u);
    // Removed again after the build, because building the browser makes the folder anew.
    // RefreshData does not, so the second root is really missing there.
    fs::remove_all(user);
    TestSupport::LogCapture log;
    CLog::GetInstance()->SetCategoryLevel("filesystem", CLog::Debug);
    browser->RefreshData();
    EXPECT_TRUE(log.Contains("filesystem", CLog::Error, "not found on disk. Cannot create data tree"));
    MCBTreeNode* sub = browser->GetRoot()->GetChildByKey("sub");
    ASSERT_NE(sub, nullptr);
    // The first root's top level was read before the error, so "sub" is there, but its file is
    // not.
    EXPECT_EQ(sub->GetChildCount(), 0u) << "not expanded";
}

TEST_F(MCBFileBrowserTest, SaveAsAsksBeforeReplacingAndRefusesPaths)
{
    MCBFileBrowser* browser = BuildFileBrowser(R"(wildcards=".xml" create-user-directory="1")");
    ASSERT_NE(browser, nullptr);
    ASSERT_EQ(browser->GetUserFolder(), user / "User");
    ASSERT_TRUE(fs::is_directory(user / "User"));
    Touch(user / "User" / "song.xml");
    std::vector<std::string> saved;
    SignalSlotEntry entry;
    ASSERT_TRUE(browser->GetSignal("SaveFile", entry));
    boost::signals2::scoped_connection connection =
        boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(entry.value)
            ->connect([&saved](const std::string& path) { saved.push_back(path); });
    auto* popup = dynamic_cast<MessagePopup*>(builder->FindComponent("MessagePopup"));
    ASSERT_NE(popup, nullptr);

    // True means that the name was accepted, not that the file was saved: the signal waits for the
    // answer in the popup.
    EXPECT_TRUE(browser->ValidateSaveAsName("song"));
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->message->GetTextDrawable().GetText(), "File 'song' already exists. Do you want to replace it?");
    EXPECT_TRUE(saved.empty());
    popup->buttons[1].callback(); // Cancel
    EXPECT_TRUE(saved.empty());
    EXPECT_TRUE(browser->ValidateSaveAsName("song"));
    popup->buttons[0].callback(); // Ok
    // The signal carries the full path in the user folder, with the extension added to the typed
    // name.
    EXPECT_EQ(saved, std::vector<std::string>{(user / "User" / "song.xml").string()});

    signals.Take();
    // No such file exists, so the signal is sent at once and the new name is announced as well.
    EXPECT_TRUE(browser->ValidateSaveAsName("fresh"));
    EXPECT_EQ(saved.back(), (user / "User" / "fresh.xml").string());
    EXPECT_EQ(signals.Take(), std::vector<std::string>{"ItemNameChanged=fresh"});

    // Covers a step to the parent folder, both kinds of slash, an embedded null, a device name
    // reserved on Windows, a leading space and the empty name. The explicit length 3 is needed
    // because a plain literal would end at the null and leave the valid name "a".
    for (const std::string& bad : {std::string("../x"), std::string("a/b"), std::string("a\\b"), std::string("a\0b", 3),
                                   std::string("CON"), std::string(" x"), std::string()})
        EXPECT_FALSE(browser->ValidateSaveAsName(bad)) << bad;
    // Still "song" and "fresh", so the refused names sent nothing.
    EXPECT_EQ(saved.size(), 2u);
}

TEST_F(MCBFileBrowserTest, NodeNamesDropTheLastExtension)
{
    // Just the part after the last dot goes; earlier dots belong to the name.
    EXPECT_EQ(MCBFileBrowserTreeNode("a.b.c", "a.b.c", true).GetName(), "a.b");
    EXPECT_EQ(MCBFileBrowserTreeNode("Bass 01.wav", "Bass 01.wav", true).GetName(), "Bass 01");
}

TEST_F(MCBFileBrowserTest, UserFoldersMustBeAbsoluteAndArePersisted)
{
    const fs::path extra = folder.Path() / "Extra";
    Touch(extra / "e.xml");
    MCBFileBrowser* browser = BuildFileBrowser(R"(wildcards=".xml" user-folders-file="folders.json")");
    ASSERT_NE(browser, nullptr);
    TestSupport::LogCapture log;
    // A relative path would depend on the current folder. It is refused with an error that names
    // it, and the list stays as it was.
    browser->AddUserFolder("relative/folder");
    EXPECT_TRUE(browser->GetUserFolders().empty());
    EXPECT_TRUE(log.Contains("gui", CLog::Error, "relative/folder"));
    browser->AddUserFolder(extra.string());
    browser->AddUserFolder(extra.string());
    EXPECT_EQ(browser->GetUserFolders().size(), 2u);
    EXPECT_EQ(browser->GetRoot()->GetChildCount(), 2u) << "added twice, shown twice";
    // Reads the stored list back from disk; the line break shows that it is not written as one
    // single line.
    std::ifstream stream(browser->UserFoldersFilePath());
    std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"user-folders\""), std::string::npos);
    EXPECT_NE(text.find('\n'), std::string::npos);
    // A removal of the folder node forgets it and leaves it on disk.
    MCBTreeNode* node = browser->GetRoot()->GetChildAt(0);
    // One of the two equal entries goes and the other stays.
    ASSERT_TRUE(browser->RemoveItem(node));
    EXPECT_EQ(browser->GetUserFolders().size(), 1u);
    EXPECT_TRUE(fs::exists(extra / "e.xml"));
    // A malformed file gives an empty list.
    std::ofstream(browser->UserFoldersFilePath()) << "{not json";
    MCBFileBrowser* again = BuildFileBrowser(R"(wildcards=".xml" user-folders-file="folders.json")");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->GetUserFolders().empty());
}

// Gives the same file once relative to the base folder and once as an absolute path, and looks it
// up from two current folders. The four results must agree, so the relative text may not be
// resolved against the current folder.
TEST_F(MCBFileBrowserTest, ThePathParameterSelectsTheSameNodeFromAnyCurrentFolder)
{
    Touch(factory / "Bass" / "deep.xml");
    Touch(factory / "Bass" / "other.xml");
    MCBFileBrowser* browser = BuildFileBrowser(R"(wildcards=".xml")");
    ASSERT_NE(browser, nullptr);
    // The current folder belongs to the whole process, so it is put back after the loops for the
    // tests that follow.
    const fs::path previous = fs::current_path();
    for (const std::string& text :
         {std::string("Presets/Factory/Bass/other.xml"), (factory / "Bass" / "other.xml").string()})
    {
        for (const fs::path& cwd : {fs::path("/"), folder.Path()})
        {
            fs::current_path(cwd);
            registry.At(10).text = text;
            MCBTreeNode* node = browser->GetDefaultNode();
            ASSERT_NE(node, nullptr) << text << " from " << cwd;
            EXPECT_EQ(node->GetFullPath(), (factory / "Bass" / "other.xml").string()) << text << " from " << cwd;
        }
    }
    fs::current_path(previous);
    // A change of the parameter shows the node and tells what was chosen.
    signals.Take();
    registry.At(10).text = (factory / "Bass" / "deep.xml").string();
    // Setting the text alone tells nobody; the notification is what makes the browser move its
    // selection.
    registry.Notify(10);
    EXPECT_EQ(browser->GetSelectedNode()->GetName(), "deep");
    EXPECT_EQ(signals.Take(), (std::vector<std::string>{"ItemPathChanged=deep.xml", "ItemNameChanged=deep",
                                                        "ParentItemNameChanged=Bass"}));
}

TEST_F(MCBFileBrowserTest, AFailedRemovalKeepsTheFile)
{
    Touch(factory / "sub" / "f.xml");
    MCBFileBrowser* browser = BuildFileBrowser(R"(wildcards=".xml")");
    ASSERT_NE(browser, nullptr);
    TestSupport::LogCapture log;
    MCBTreeNode* sub = browser->GetRoot()->GetChildByKey("sub");
    // The node may go only if the removal on disk succeeds, and a folder with a file in it is
    // refused.
    EXPECT_FALSE(browser->RemoveItem(sub)) << "a folder that is not empty";
    EXPECT_TRUE(log.Contains("MCBFileBrowser", CLog::Error, "Failed to remove file"));
    // The file node still exists after the refused attempt, and removing it deletes the file
    // itself.
    EXPECT_TRUE(browser->RemoveItem(sub->GetChildAt(0)));
    EXPECT_FALSE(fs::exists(factory / "sub" / "f.xml"));
}

} // namespace
