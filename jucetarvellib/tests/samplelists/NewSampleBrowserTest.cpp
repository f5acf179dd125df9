// The newer sample browser built from its tag: named parameters, the cue, sample paths from
// outside the sample root, and the user-folder file of its user-folder view.
#include <gtest/gtest.h>

#include <fstream>

#include "rest/SampleBrowser/NewSampleBrowser.h"
#include "SamplesTestSupport.h"

namespace
{

using namespace SamplesTestSupport;
using Key = juce::KeyPress;

// Builds a sample browser over a small folder tree of dummy files and follows a chosen path
// through its parameters, its getters and its signals. SetUp creates two factory samples and one
// user sample, and BuildNew then declares the parameters, the three lists and the buttons, with
// the selector and the cue as options. The path parameters carry the loaded samples, while both
// connected signals append to one list of texts in order of arrival. The later tests watch the
// disk too: the XML file that records user folders, and which folders survive a removal.
void NewSampleBrowserTouch(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& path)
{
    std::ifstream stream(path);
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

class Texts : public DeclarativeUI::Slots
{
public:
    Texts()
    {
        // The slot holds a pointer to this object, so a copy of it would keep writing into the
        // original's list.
        RegisterSlot<void(const std::string&)>("Text", [this](const std::string& v) { texts.push_back(v); });
    }
    std::vector<std::string> texts;
};

class NewSampleBrowserTest : public SamplesTest
{
protected:
    void SetUp() override
    {
        SamplesTest::SetUp();
        // These files must exist before the browser is built over the root. Their single-byte
        // content is enough because the tests work with paths and not with audio.
        for (const char* file : {"Factory/Kicks/k1.wav", "Factory/Kicks/k2.wav", "User/My Samples/u1.wav"})
            NewSampleBrowserTouch(sampleRoot.Path() / file);
    }

    static std::string Zoomed(const std::string& element, const std::string& name, int x)
    {
        // The wrapper points at its list through attached_comp, which must equal the title of the
        // element inside. Its own title is that name with a Z in front.
        return R"(<zoomablecomponent x=")" + std::to_string(x) + R"(" y="0" w="200" h="300" title="Z)" + name +
               R"(" attached_comp=")" + name + R"(">)" + element + "</zoomablecomponent>";
    }
    // Paths 12 and 10 (in that order), optionally the selector 30 and the cue 40.
    void BuildNew(bool selector, bool cue, const std::string& path = {})
    {
        // The parameters exist in every test; the selector and cue flags decide only whether the
        // browser's markup refers to them.
        Param(10, path);
        Param(12);
        Param(40);
        // The selector has two items, one for each of the two path parameters.
        registry.At(30).items = {"a", "b"};
        registry.At(30).maxTextLength = 0;
        // Path 12 is declared ahead of 10 on purpose, so a browser that kept the order of
        // declaration would fail the slot order test.
        std::string text = R"(<newsamplebrowser title="NB" x="0" y="0" w="800" h="600" default-bank="Kicks" )"
                           R"(default-sample="" default-user-bank="My Samples">
            <multiple_params param="12" title="sample-path-b"/><multiple_params param="10" title="sample-path-a"/>)";
        if (selector)
            text += R"(<multiple_params param="30" title="current-sample"/>)";
        if (cue)
            text += R"(<multiple_params param="40" title="cue-sample-path"/>)";
        text += Zoomed(R"(<newsamplebanklist x="0" y="0" w="200" h="300" title="NB_FactoryBankList"/>)",
                       "NB_FactoryBankList", 0);
        text += Zoomed(R"(<newsamplebanklist x="0" y="0" w="200" h="300" title="NB_UserBankList"/>)", "NB_UserBankList",
                       200);
        text += Zoomed(R"(<newsamplelist x="0" y="0" w="200" h="300" title="NB_SampleList" use-cue-item="1"/>)",
                       "NB_SampleList", 400);
        for (const char* button : {"NB_Close", "NB_ImportFolder", "NB_ImportSample"})
            text += R"(<button x="600" y="0" w="40" h="20" title=")" + std::string(button) + R"("/>)";
        ASSERT_TRUE(BuildWith(text + "</newsamplebrowser>"));
        browser = Find<NewSampleBrowser>("NB");
        ASSERT_NE(browser, nullptr);
        // The signals are connected after the build, so a path already held while the browser is
        // built does not appear in the recorded texts.
        DeclarativeUI::SignalConnector connect(browser, &signals);
        ASSERT_TRUE(connect.ConnectSignalToSlot("SamplePathChanged", "Text"));
        ASSERT_TRUE(connect.ConnectSignalToSlot("RemovedFolder", "Text"));
    }
    std::string P(const std::string& relative) const { return Root() + "/" + relative; }

    NewSampleBrowser* browser = nullptr;
    Texts signals;
};

TEST_F(NewSampleBrowserTest, PathParametersAreSlotsInIdOrder)
{
    BuildNew(true, false);
    EXPECT_EQ(browser->GetPathParameters(), (std::vector<int32_t>{10, 12}));
    EXPECT_EQ(browser->CurrentPathParamId(), 10);
    // With two items, the value 1.0 selects the second slot, which is parameter 12. The value is
    // written straight to the registry, and CurrentPathParamId has to follow it when asked.
    registry.At(30).value = 1.0f;
    EXPECT_EQ(browser->CurrentPathParamId(), 12);
    SetText(12, P("Factory/Kicks/k2.wav"));
    EXPECT_EQ(browser->GetLoadedSamplePath(), P("Factory/Kicks/k2.wav"));
    EXPECT_EQ(signals.texts.back(), P("Factory/Kicks/k2.wav"));
}

TEST_F(NewSampleBrowserTest, WithoutASelectorOnlyTheFirstPathIsFollowed)
{
    BuildNew(false, false);
    EXPECT_TRUE(browser->IsSingleSlot());
    // Parameter 12 is declared but is not the first in id order, so without a selector its change
    // leaves the loaded path empty.
    SetText(12, P("Factory/Kicks/k2.wav"));
    EXPECT_EQ(browser->GetLoadedSamplePath(), "");
    SetText(10, P("Factory/Kicks/k1.wav"));
    EXPECT_EQ(browser->GetLoadedSamplePath(), P("Factory/Kicks/k1.wav"));
}

TEST_F(NewSampleBrowserTest, ArrowsCueReturnLoads)
{
    // The browser starts with k1 loaded. The two Down presses put k2 into the cue parameter 40
    // while parameter 10 keeps k1, and Return then loads k2 into parameter 10.
    BuildNew(false, true, P("Factory/Kicks/k1.wav"));
    browser->Show();
    EXPECT_TRUE(browser->keyPressed(Key(Key::downKey)));
    EXPECT_TRUE(browser->keyPressed(Key(Key::downKey)));
    EXPECT_EQ(Text(40), P("Factory/Kicks/k2.wav"));
    EXPECT_EQ(Text(10), P("Factory/Kicks/k1.wav"));
    EXPECT_TRUE(browser->keyPressed(Key(Key::returnKey)));
    EXPECT_EQ(Text(10), P("Factory/Kicks/k2.wav"));
    DeclarativeUI::SignalSlotEntry slot;
    ASSERT_TRUE(browser->GetSlot("LoadNext", slot));
    // any_cast needs exactly the stored type, std::function<void()>, and throws on any other.
    boost::any_cast<std::function<void()>>(slot.value)();
    EXPECT_EQ(Text(10), P("User/My Samples/u1.wav")); // the next bank of the list: the user's
    // Escape hides the browser and is not consumed.
    EXPECT_FALSE(browser->keyPressed(Key(Key::escapeKey)));
    EXPECT_FALSE(browser->isVisible());
}

TEST_F(NewSampleBrowserTest, ASampleOutsideTheRootKeepsItsOwnFolders)
{
    BuildNew(false, false);
    TestSupport::TempFolder outside{"qc-outside"};
    // The path mixes both separators: the temporary folder comes with slashes and the rest with
    // backslashes. The bank is the folder holding the file and the folder is the one above it, and
    // the signal reports the path with slashes throughout.
    const std::string windowsStyle = outside.Path().string() + "\\Drums\\far.wav";
    SetText(10, windowsStyle);
    EXPECT_EQ(browser->GetLoadedBank(), "Drums");
    EXPECT_EQ(browser->GetLoadedFolder(), outside.Path().filename().string());
    EXPECT_EQ(signals.texts.back(), outside.Path().string() + "/Drums/far.wav");
}

TEST_F(NewSampleBrowserTest, AUserFolderIsRecordedOnceAndForgottenWithoutDeleting)
{
    BuildNew(false, false);
    TestSupport::TempFolder outside{"qc-outside"};
    NewSampleBrowserTouch(outside.Path() / "keep.wav");
    // This call brings up the user-folder view, in which an import records the folder's path in
    // the XML file.
    browser->ViewFactoryBankList(0);
    ASSERT_TRUE(browser->IsUserFolderView());
    const std::string added = outside.Path().string();
    browser->ImportFolder(added, true);
    browser->ImportFolder(added, true);
    const fs::path file = sampleRoot.Path() / "folder_explorer_path.xml";
    const std::string text = ReadFile(file);
    // When the first and the last match are at the same position, the second import added no
    // further entry. The list of one bank confirms it.
    EXPECT_EQ(text.find("<folderpath"), text.rfind("<folderpath")) << text;
    EXPECT_NE(text.find("encoding=\"utf-8\""), std::string::npos) << text;
    ASSERT_EQ(browser->GetUserBankList()->GetItems().size(), 1u);
    EXPECT_EQ(browser->GetSampleList()->GetItems().size(), 1u);

    // In this view, removing a bank deletes its XML entry and reports the path through the signal;
    // the folder and its file stay on disk.
    browser->OnRemoveBank(added);
    EXPECT_EQ(ReadFile(file).find("<folderpath"), std::string::npos);
    EXPECT_EQ(signals.texts.back(), added);
    EXPECT_TRUE(fs::exists(outside.Path() / "keep.wav"));
}

TEST_F(NewSampleBrowserTest, AnEntryWithoutPathIsSkippedACorruptFileIsKept)
{
    BuildNew(false, false);
    const fs::path file = sampleRoot.Path() / "folder_explorer_path.xml";
    // The temporary stream closes at the end of the statement, so the whole text is on disk before
    // AddUserFolder reads it. The entry without a path must not stop the new one from being added.
    std::ofstream(file) << R"(<?xml version="1.0" encoding="utf-8"?><rootnode><folderpath/></rootnode>)";
    browser->AddUserFolder("/a");
    EXPECT_NE(ReadFile(file).find(R"(path="/a")"), std::string::npos);

    // The text breaks off inside an attribute, so it cannot be parsed. Adding a folder must then
    // log the error and leave the file as it was, byte for byte, since writing a new one would
    // lose the old entries.
    std::ofstream(file, std::ios::trunc) << "<rootnode><folderpath path=";
    TestSupport::LogCapture log;
    CLog::GetInstance()->SetCategoryLevel("internal", CLog::Error);
    browser->AddUserFolder("/b");
    EXPECT_TRUE(log.Contains("Cannot parse folder_explorer_path.xml file. File is corupted."));
    EXPECT_EQ(ReadFile(file), "<rootnode><folderpath path=");
}

TEST_F(NewSampleBrowserTest, ABankNameLeadingOutOfTheUserAreaDeletesNothing)
{
    BuildNew(false, false);
    TestSupport::TempFolder outside{"qc-outside"};
    NewSampleBrowserTouch(outside.Path() / "keep.wav");
    // Each name would lead elsewhere if simply joined to the user folder: an absolute path
    // replaces the base it is joined to, and the two dots climb out of it.
    for (const std::string& name : {outside.Path().string(), std::string(".."), std::string("../Factory")})
        browser->OnRemoveBank(name);
    EXPECT_TRUE(fs::exists(outside.Path() / "keep.wav"));
    EXPECT_TRUE(fs::exists(sampleRoot.Path() / "Factory/Kicks/k1.wav"));
    // An ordinary name does delete its folder, which shows that the refusals above depend on the
    // name and not on removal being switched off. The user-folder view is not open here, so the
    // files themselves go.
    browser->OnRemoveBank("My Samples");
    EXPECT_FALSE(fs::exists(sampleRoot.Path() / "User/My Samples"));
}

TEST_F(NewSampleBrowserTest, AListWithoutSamplePathsIsRefused)
{
    // The plain param attribute does not count as a sample path, so this markup has none and the
    // build ends with this exact message.
    EXPECT_EQ(BuilderTestSupport::ErrorOf([&] {
                  BuildWith(R"(<newsamplebrowser title="NB" x="0" y="0" w="800" h="600" param="10" default-bank="K" )"
                            R"(default-sample="" default-user-bank="U"/>)");
              }),
              "SampleBrowser : no sample-path parameter.");
}

} // namespace
