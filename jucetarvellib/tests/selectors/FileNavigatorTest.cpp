// The file navigator with its dialog replaced by the test: what reaches the signals and the
// bound folder parameter, and the default path, over temporary files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <boost/signals2/signal.hpp>

#include "FakeParameters.h"
#include "SliderTestSupport.h"
#include "BasicToolsTestSupport.h"
#include "rest/widgets/files/FileNavigator.h"

namespace
{
using namespace SliderTest;
using Tarvel::JuceTarvelLib::FileNavigator;

// A text parameter of 256 bytes.
class TextController : public FakeSliderController
{
public:
    // Keeps a reference to `text`, not a copy, so the string has to outlive the controller and the
    // test can read what was written.
    TextController(FakeRegistry& registry, int32_t id, IViewControlled* view, std::string& text)
        : FakeSliderController(registry, id, view)
        , m_text(text)
        , m_registry(registry)
    {
    }
    std::string_view GetTextValue() const override { return m_text; }
    int32_t GetMaxTextLength() const override { return 256; }
    void SetValueText(std::string_view text, bool notify) override
    {
        // The view carries its own length, so zero bytes inside or at the end of the text are
        // kept. The tests rely on this to see the padding.
        m_text.assign(text);
        if (notify)
            m_registry.Notify(GetParamId());
    }

private:
    std::string& m_text;
    FakeRegistry& m_registry;
};

// Hands out text controllers that share one string, whatever parameter id is asked for, so a test
// reads the bound folder from a single place.
class TextGenerator : public IParameterControllerGenerator
{
public:
    TextGenerator(FakeRegistry& registry, std::string& text)
        : m_registry(registry)
        , m_text(text)
    {
    }
    IParameterController* CreateParameterController(int32_t id, SmartComponent*, IViewControlled* view) override
    {
        return new TextController(m_registry, id, view, m_text);
    }
    void ReleaseParameterController(IParameterController*, int32_t) override {}

private:
    FakeRegistry& m_registry;
    std::string& m_text;
};

// Gives each test a small tree of files, a navigator whose dialog returns `answer`, and records of
// what went in and out: `requests` holds what the dialog was asked for, `emitted` the signals in
// the order they fired.
class NavigatorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Creates `songs` along with `songs/live`, so the files below have somewhere to go.
        std::filesystem::create_directories(Path("songs/live"));
        for (const char* name : {"songs/a.wav", "songs/b.wav", "songs/live/c.wav"})
            std::ofstream(Path(name)) << "x";
    }
    std::string Path(const std::string& name) const { return (folder.Path() / name).string(); }

    // Pastes the attributes directly behind the tag name, so a non-empty text must begin with a
    // space.
    std::unique_ptr<FileNavigator> Make(const std::string& attributes)
    {
        XmlFixture xml("<file_navigator" + attributes + "/>");
        xml.context.parameterControllerGenerator = &generator;
        auto made = FileNavigator::Create(*xml.node, "nav", xml.context);
        // The XML fixture ends with this method, so the constants are copied out for the tests to
        // read later.
        constants = xml.context.stringConstants;
        // The request is recorded before the answer is returned, so a cancelled dialog leaves a
        // record too.
        made->SetDialogRunner([this](const FileNavigator::DialogRequest& request) {
            requests.push_back(request);
            return answer;
        });
        Connect(*made);
        return made;
    }
    // Stands apart from Make because the ASSERT macros return without a value and so only compile
    // in a function returning void.
    void Connect(FileNavigator& nav)
    {
        for (const char* name : {"FileChanged", "MultiFileChanged", "FolderChanged"})
        {
            SignalSlotEntry entry;
            ASSERT_TRUE(nav.GetSignal(name, entry));
            // The cast has to name the exact signal type and throws on any other. These three
            // signals share one signature, so one loop serves them.
            boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(entry.value)
                ->connect(
                    [this, name](const std::string& value) { emitted.push_back(std::string(name) + " " + value); });
        }
        SignalSlotEntry entry;
        ASSERT_TRUE(nav.GetSignal("FileChangedVoid", entry));
        boost::any_cast<boost::signals2::signal<void()>*>(entry.value)->connect([this] { emitted.push_back("void"); });
    }
    // Names are relative to the temporary folder and need not exist, which lets a test answer with
    // a file that is gone. The answer stays in place for later dialogs until it is replaced.
    void Answer(std::initializer_list<std::string> names)
    {
        juce::Array<juce::File> files;
        for (const std::string& name : names)
            files.add(juce::File(Path(name)));
        answer = files;
    }

    TestSupport::TempFolder folder{"navigator"};
    FakeRegistry registry;
    std::string text;
    TextGenerator generator{registry, text};
    // Without a value this stands for a cancelled dialog, which is also the state a test starts
    // in.
    std::optional<juce::Array<juce::File>> answer;
    std::vector<FileNavigator::DialogRequest> requests;
    std::vector<std::string> emitted;
    std::map<std::string, std::string> constants;
};

TEST_F(NavigatorFixture, ChosenFileGoesOutAndItsFolderIsRemembered)
{
    auto nav = Make(R"( param="7" wildcard="*.wav")");
    Answer({"songs/live/c.wav"});
    EXPECT_TRUE(nav->OpenFileBrowser(true));
    EXPECT_EQ(emitted, (std::vector<std::string>{"FileChanged " + Path("songs/live/c.wav"), "void"}));
    ASSERT_EQ(text.size(), 256u);
    // The parameter receives a fixed 256 bytes, the path followed by zeros, so the path is read up
    // to the first zero.
    EXPECT_EQ(text.substr(0, text.find('\0')), Path("songs/live"));
    EXPECT_EQ(requests.back().flags, 1 + 4);
    EXPECT_EQ(requests.back().patterns, "*.wav");
    EXPECT_EQ(requests.back().title, "Please select a file to load...");
    // The next dialog starts in that folder.
    Answer({"songs/a.wav"});
    // The choice still counts as a success without notify; the two entries in `emitted` are those
    // of the first dialog.
    EXPECT_TRUE(nav->OpenFileBrowser(false));
    EXPECT_EQ(requests.back().initialLocation.getFullPathName().toStdString(), Path("songs/live"));
    EXPECT_EQ(emitted.size(), 2u) << "no signal without notify";
}

TEST_F(NavigatorFixture, WrongKindsAndCancelsEmitNothing)
{
    auto nav = Make(R"( wildcard=" 	")");
    // An empty answer is the cancel; the cases after it give answers that are refused for their
    // kind or because the file is missing.
    answer.reset();
    EXPECT_FALSE(nav->OpenFileBrowser(true)) << "cancelled";
    EXPECT_EQ(requests.back().patterns, "*") << "a blank wildcard offers every file";
    Answer({"songs/live"});
    EXPECT_FALSE(nav->OpenFileBrowser(true)) << "a folder in the file dialog";
    Answer({"songs/a.wav"});
    EXPECT_FALSE(nav->OpenFolderBrowser(true)) << "a file in the folder dialog";
    Answer({"songs/gone.wav"});
    EXPECT_FALSE(nav->OpenFileBrowser(true)) << "a file that has disappeared";
    Answer({"songs/a.wav", "songs/live"});
    EXPECT_FALSE(nav->OpenMultiFileBrowser(true)) << "a folder among several files";
    // Checked once at the end, since a signal from any of the five calls above would still be in
    // the list.
    EXPECT_TRUE(emitted.empty());
}

TEST_F(NavigatorFixture, SeveralFilesAndFolders)
{
    // No parameter is bound here, so the signals are shown to work without one.
    auto nav = Make({});
    Answer({"songs/a.wav", "songs/b.wav"});
    EXPECT_TRUE(nav->OpenMultiFileBrowser(true));
    // Choosing several files adds 16 to the file dialog's flags, while the folder dialog below has
    // 8 in place of the 4.
    EXPECT_EQ(requests.back().flags, 1 + 4 + 16);
    Answer({"songs/live"});
    EXPECT_TRUE(nav->OpenFolderBrowser(true));
    EXPECT_EQ(requests.back().flags, 1 + 8);
    // Each path in the joined text ends with a semicolon, the last one included, and the signal
    // without a value follows the folder signal as well.
    EXPECT_EQ(emitted,
              (std::vector<std::string>{"MultiFileChanged " + Path("songs/a.wav") + ";" + Path("songs/b.wav") + ";",
                                        "void", "FolderChanged " + Path("songs/live"), "void"}));
}

TEST_F(NavigatorFixture, DefaultPathIsTheFirstThatExists)
{
    // Set before the navigator is made, because the program data constant is already filled in
    // when Make copies the constants.
    ASSERT_EQ(setenv("XDG_DATA_HOME", Path("songs").c_str(), 1), 0);
    // The attribute appears twice and the candidates are tried in order: the first does not exist,
    // the second becomes `songs/live` once the constant is replaced by the `songs` path.
    auto nav = Make(R"( default-path="/nowhere/at/all" default-path="${__PROGRAM_DATA__}/live")"
                    R"( file-navigator-title="Pick")");
    EXPECT_EQ(constants["__PROGRAM_DATA__"], Path("songs"));
    EXPECT_EQ(nav->GetDefaultPath().getFullPathName().toStdString(), Path("songs/live"));
    // A file is the wrong answer for a folder dialog, but only the request matters here, so the
    // result of the call is not looked at.
    Answer({"songs/a.wav"});
    SignalSlotEntry slot;
    ASSERT_TRUE(nav->GetSlot("UseDefaultPath", slot));
    boost::any_cast<std::function<void(int)>>(slot.value)(1);
    nav->OpenFolderBrowser(true);
    EXPECT_EQ(requests.back().initialLocation.getFullPathName().toStdString(), Path("songs/live"));
    EXPECT_EQ(requests.back().title, "Pick");
}

TEST_F(NavigatorFixture, LongFolderTextsKeepWholeCharacters)
{
    // 255 ASCII bytes then "é" (two bytes): the cut falls inside it.
    const std::string path = std::string(255, 'a') + "\xC3\xA9" + "/more";
    // The text has 262 bytes. Cutting at 256 would keep the first byte of the two-byte character
    // alone, so that position holds a zero instead and 255 letters remain.
    const std::string cut = FileNavigator::FolderText(path);
    ASSERT_EQ(cut.size(), 256u);
    EXPECT_EQ(cut.substr(0, 255), std::string(255, 'a'));
    EXPECT_EQ(cut[255], '\0');
    EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(cut.c_str(), 256));
    // A text that fills the 256 bytes has no closing zero, so a reader has to go by the length as
    // well.
    const std::string whole = FileNavigator::FolderText(std::string(300, 'b'));
    EXPECT_EQ(whole, std::string(256, 'b'));
    // Two bytes of path and 254 zeros again make 256.
    EXPECT_EQ(FileNavigator::FolderText("/x"), std::string("/x") + std::string(254, '\0'));
}

} // namespace
