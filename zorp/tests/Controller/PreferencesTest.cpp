// The preference store: its file in the configuration folder, the round trip, and every way
// the file can be missing, malformed or unwritable.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "CException.h"
#include "Controller/Preferences.h"
#include "TestSupport.h"

namespace
{

using namespace Tarvel::Baltaro;
using ControllerTest::LogCapture;
using ControllerTest::ReadFile;
using ControllerTest::TempFolder;

// Points XDG_CONFIG_HOME at a temporary folder for the test's lifetime.
class PreferencesTest : public ::testing::Test
{
protected:
    // Reads and copies the old value before setenv runs, because the pointer from getenv may stop
    // being valid once the variable changes. Stores built later in the test then resolve their
    // file below m_folder.
    void SetUp() override
    {
        const char* previous = std::getenv("XDG_CONFIG_HOME");
        m_hadPrevious = previous != nullptr;
        if (m_hadPrevious)
            m_previous = previous;
        setenv("XDG_CONFIG_HOME", m_folder.Path().c_str(), 1);
    }
    // Puts the environment back as SetUp found it. The variable belongs to the whole process, so a
    // value left here would point later tests at a folder that no longer belongs to them.
    void TearDown() override
    {
        if (m_hadPrevious)
            setenv("XDG_CONFIG_HOME", m_previous.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

    // The path expected from Preferences for kControllerPreferencesFile, spelled out by hand so
    // that a change of folder or file name in the store fails the round-trip test.
    std::string PrefPath() const { return m_folder / "Tarvel/Quillet Console/tmp/bt.pref.xml"; }
    void WriteFile(const std::string& content) const
    {
        m_folder.Write("Tarvel/Quillet Console/tmp/bt.pref.xml", content);
    }

    // The test framework builds a new fixture for each test, so each one starts with its own
    // folder and sees no file from another.
    TempFolder m_folder;
    // Kept apart from m_previous because a variable that is set but empty is not the same as one
    // that is unset. TearDown restores the first with setenv and the second with unsetenv.
    bool m_hadPrevious = false;
    std::string m_previous;
};

TEST_F(PreferencesTest, RoundTripThroughTheConfigurationFolder)
{
    LogCapture log({"gui", "internal"});
    Preferences prefs(kControllerPreferencesFile);
    EXPECT_EQ(prefs.GetPrefFilePath(), PrefPath());
    EXPECT_TRUE(log.Has("info", "Get pref file returne " + PrefPath()));

    // The folder "tmp" does not exist yet: Save makes it.
    prefs.SetPref("LastConnectedDevice", "uid-1");
    // Names go into an XML attribute value rather than an element name, so blanks and leading
    // underscores have to survive the trip too.
    prefs.SetPref("__QL4X240117__Last Shown Firmware Version", "1.2.0");
    // Holds the characters that XML gives a meaning to. Written without escaping, the quote would
    // end the attribute and the load below would fail or return another text.
    prefs.SetPref("Quotes", "a\"b<c>&d'e");
    // Setting a name again replaces its value where it stands. The expected list therefore has
    // uid-2 in first place and no second LastConnectedDevice entry.
    prefs.SetPref("LastConnectedDevice", "uid-2");
    ASSERT_TRUE(prefs.Save());
    // rfind with start position 0 can match only at the beginning, so a result of 0 means that the
    // file starts with the declaration.
    EXPECT_EQ(ReadFile(PrefPath()).rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u);

    // A second store has nothing in memory, so what it returns can have come only from the saved
    // file.
    Preferences again(kControllerPreferencesFile);
    ASSERT_TRUE(again.Load());
    const PreferenceEntries expected = {{"LastConnectedDevice", "uid-2"},
                                        {"__QL4X240117__Last Shown Firmware Version", "1.2.0"},
                                        {"Quotes", "a\"b<c>&d'e"}};
    EXPECT_EQ(again.GetPrefs(), expected);

    // No temporary file is left beside it.
    size_t files = 0;
    // Counts regular files in the folder of the preference file. The file itself makes 1, so a
    // leftover from the write would make 2.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(PrefPath()).parent_path()))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);
}

TEST_F(PreferencesTest, DuplicatesNonAsciiAndOtherElements)
{
    LogCapture log({"gui", "internal"});
    // Mixes what the reader must tolerate: an attribute it does not know, an element other than
    // param, and the name A twice. The other element is passed over without failing the load, and
    // both A entries stay in file order.
    WriteFile(R"(<?xml version="1.0" encoding="utf-8"?><rootnode><param name="A" value="1" extra="x"/>)"
              R"(<other name="B" value="2"/><param name="A" value="3"/></rootnode>)");
    Preferences prefs(kControllerPreferencesFile);
    ASSERT_TRUE(prefs.Load());
    EXPECT_EQ(prefs.GetPrefs(), (PreferenceEntries{{"A", "1"}, {"A", "3"}}));

    // With a repeated name, SetPref changes the first entry and leaves the rest: {A 1, A 3}
    // becomes {A 9, A 3}.
    prefs.SetPref("A", "9");
    EXPECT_EQ(prefs.GetPrefs(), (PreferenceEntries{{"A", "9"}, {"A", "3"}}));

    const std::string before = ReadFile(PrefPath());
    // The bytes c3 a9 are one accented letter in UTF-8. A value or a name outside ASCII is
    // refused: the entries stay as they were, and for the value an error line names the
    // preference.
    prefs.SetPref("A", "caf\xc3\xa9");
    prefs.SetPref("\xc3\xa9t\xc3\xa9", "1");
    EXPECT_EQ(prefs.GetPrefs(), (PreferenceEntries{{"A", "9"}, {"A", "3"}}));
    EXPECT_TRUE(log.Has("error", "Cannot write preference A with value caf\xc3\xa9"));
    EXPECT_EQ(ReadFile(PrefPath()), before);

    // The file still holds A as 1 and 3 at this point. The save has to carry the 9 into the first
    // entry and keep the second, so that a reload gives the same two entries as memory.
    ASSERT_TRUE(prefs.Save());
    Preferences again(kControllerPreferencesFile);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.GetPrefs(), (PreferenceEntries{{"A", "9"}, {"A", "3"}}));
}

TEST_F(PreferencesTest, MissingMalformedAndIncompleteFilesGiveDefaultsAndALogLine)
{
    const struct
    {
        const char* name;
        const char* content; // null: no file
        const char* error;
        // The entries left after the failed load. Parsing stops at the first bad param but keeps
        // those before it: with A complete and B lacking its value, A stays.
        PreferenceEntries kept;
    } cases[] = {
        {"missing", nullptr, "[Load] Error on opening preferences XML file : ", {}},
        {"empty", "", "[Load] Error on opening preferences XML file : ", {}},
        {"malformed", "<rootnode><param name=\"A\" value=\"1\"", "[Load] Error on opening preferences XML file : ", {}},
        {"other root",
         "<prefs><param name=\"A\" value=\"1\"/></prefs>",
         "[Load] Error on opening preferences XML file : ",
         {}},
        {"second without value",
         "<rootnode><param name=\"A\" value=\"1\"/><param name=\"B\"/></rootnode>",
         "[XML] Error on parse preferences file ",
         {{"A", "1"}}},
        {"without name", "<rootnode><param value=\"1\"/></rootnode>", "Attribute (name) required not defined", {}},
    };
    const std::string bad = PrefPath() + ".bad";
    for (const auto& c : cases)
    {
        // The cases share one folder. A file or a .bad copy from the case before would change what
        // this one loads, or the name under which its damaged file is kept. Removing a file that
        // is absent is no error.
        std::filesystem::remove(PrefPath());
        std::filesystem::remove(bad);
        if (c.content != nullptr)
            WriteFile(c.content);
        LogCapture log({"gui"});
        Preferences prefs(kControllerPreferencesFile);
        // Set before the load and absent from each kept list: a load drops earlier entries even
        // when it fails, so Stale must not show up.
        prefs.SetPref("Stale", "x");
        EXPECT_FALSE(prefs.Load()) << c.name;
        EXPECT_EQ(prefs.GetPrefs(), c.kept) << c.name;
        EXPECT_TRUE(log.Has("error", c.error)) << c.name << "\n" << log.Messages("error");

        // The first save keeps a damaged file aside before writing what is left.
        prefs.SetPref("After", "1");
        ASSERT_TRUE(prefs.Save()) << c.name;
        // The copy depends on whether a file existed, not on whether it had content. The empty
        // file is kept aside as well, while the missing one leaves nothing to keep.
        EXPECT_EQ(std::filesystem::exists(bad), c.content != nullptr) << c.name;
        if (c.content != nullptr)
        {
            EXPECT_EQ(ReadFile(bad), c.content) << c.name;
            EXPECT_TRUE(log.Has("warning", "The damaged preferences file is kept as " + bad)) << c.name;
        }
        // A fresh store must load without error, which shows that the save replaced the damaged
        // file with a well-formed one. Its own save then has no reason to make a copy.
        Preferences reread(kControllerPreferencesFile);
        EXPECT_TRUE(reread.Load()) << c.name;
        // A later save of a good file keeps no copy.
        std::filesystem::remove(bad);
        EXPECT_TRUE(reread.Save());
        EXPECT_FALSE(std::filesystem::exists(bad)) << c.name;
    }
}

// A file far too large for preferences is not parsed nor written back on each save: it is
// refused with a log line and moved aside whole, never over a copy kept earlier.
TEST_F(PreferencesTest, AnOversizedFileIsRefusedAndKeptAsideWithoutReplacingAnEarlierCopy)
{
    // Well-formed XML whose value alone is kMaxFileSize bytes long. With the markup around it the
    // file passes the limit, so size is the one ground for refusing it.
    std::string big = "<rootnode><param name=\"Big\" value=\"";
    big.append(Preferences::kMaxFileSize, 'x');
    big += "\"/></rootnode>";
    WriteFile(big);
    const std::string bad = PrefPath() + ".bad";
    // Occupies the first name for a kept copy, which forces the save to move the big file to the
    // next one, .bad.2.
    m_folder.Write("Tarvel/Quillet Console/tmp/bt.pref.xml.bad", "earlier");

    LogCapture log({"gui"});
    Preferences prefs(kControllerPreferencesFile);
    EXPECT_FALSE(prefs.Load());
    EXPECT_TRUE(prefs.GetPrefs().empty());
    EXPECT_TRUE(log.Has("error", "is too large")) << log.Messages("error");

    prefs.SetPref("After", "1");
    ASSERT_TRUE(prefs.Save());
    EXPECT_EQ(ReadFile(bad), "earlier");
    EXPECT_EQ(ReadFile(bad + ".2"), big);
    // The new file holds one short entry. A size near that of the big file would mean that the
    // refused content had been written back.
    EXPECT_LT(std::filesystem::file_size(PrefPath()), 1024u);
    Preferences reread(kControllerPreferencesFile);
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.GetPrefs(), (PreferenceEntries{{"After", "1"}}));
}

TEST_F(PreferencesTest, AnUnwritableFileIsReportedNeverThrown)
{
    LogCapture log({"gui"});
    // A file where the product folder should be: the folders cannot be made.
    m_folder.Write("Tarvel/Quillet Console", "not a folder");
    {
        Preferences prefs(kControllerPreferencesFile);
        prefs.SetPref("A", "1");
        // Starts as true so that the false expected below must come from Save itself and not from
        // a call that ended early.
        bool saved = true;
        EXPECT_NO_THROW(saved = prefs.Save());
        EXPECT_FALSE(saved);
        // A failed save leaves the entries in memory, so the caller can go on using them.
        EXPECT_EQ(prefs.GetPrefs(), (PreferenceEntries{{"A", "1"}}));
    }
    EXPECT_TRUE(log.Has("error", "[Save] Failed to save preferences"));
}

TEST_F(PreferencesTest, AFailedSaveKeepsTheOldFile)
{
    LogCapture log({"gui"});
    WriteFile(R"(<rootnode><param name="Old" value="1"/></rootnode>)");
    Preferences prefs(kControllerPreferencesFile);
    prefs.SetPref("New", "2");
    // Makes the atomic write fail with an I/O error. The setting outlives this store, so it goes
    // back to 0 right after the save. The check between the two is an EXPECT, which does not leave
    // the test before that reset.
    Tarvel::Platform::SetAtomicWriteFaultForTesting(EIO);
    EXPECT_FALSE(prefs.Save());
    Tarvel::Platform::SetAtomicWriteFaultForTesting(0);
    EXPECT_EQ(ReadFile(PrefPath()), R"(<rootnode><param name="Old" value="1"/></rootnode>)");
    EXPECT_TRUE(log.Has("error", "Failed to save preferences on file " + PrefPath()));
}

TEST_F(PreferencesTest, StoresThatNeverWrite)
{
    WriteFile(R"(<rootnode><param name="A" value="1"/></rootnode>)");
    const std::string before = ReadFile(PrefPath());

    // Reads like the normal store, but Save reports false and the file must keep its bytes, even
    // after a SetPref with a new value.
    LoadOnlyPreferences loadOnly(kControllerPreferencesFile);
    ASSERT_TRUE(loadOnly.Load());
    loadOnly.SetPref("A", "2");
    EXPECT_FALSE(loadOnly.Save());

    // Has no file behind it: SetPref stores nothing, Load and Save report false and the path is
    // empty.
    NoPreferences none;
    none.SetPref("A", "2");
    EXPECT_TRUE(none.GetPrefs().empty());
    EXPECT_FALSE(none.Load());
    EXPECT_FALSE(none.Save());
    EXPECT_EQ(none.GetPrefFilePath(), "");
    EXPECT_EQ(ReadFile(PrefPath()), before);

    // The object made by the factory is a temporary that lives until the end of this statement, so
    // its pointer may be tested here but not kept.
    EXPECT_NE(dynamic_cast<Preferences*>(CreatePreferences(PreferencesFile).get()), nullptr);
    EXPECT_NE(dynamic_cast<NoPreferences*>(CreatePreferences(PreferencesNone).get()), nullptr);
    EXPECT_NE(dynamic_cast<LoadOnlyPreferences*>(CreatePreferences(PreferencesLoadOnly).get()), nullptr);
    // Written as try and catch because the message matters too. The comparison covers its start up
    // to the colon after the source name, so whatever follows the colon is free to change.
    try
    {
        CreatePreferences(3);
        ADD_FAILURE() << "no exception";
    }
    catch (const Tarvel::CException& e)
    {
        EXPECT_EQ(std::string(e.what()).rfind(
                      "Unknown PreferencesType received in factory.(zorp/src/Controller/Preferences:", 0),
                  0u);
    }
}

} // namespace

// Two programs of the user hold the preferences at once (a console and the command line): a
// save keeps what the other wrote meanwhile and replaces only the names it set itself, and the
// store holds the merged entries afterwards.
TEST_F(PreferencesTest, ASaveKeepsWhatAnotherProgramWroteMeanwhile)
{
    WriteFile(R"(<?xml version="1.0" encoding="utf-8"?><rootnode><param name="Mute" value="0"/>)"
              R"(<param name="Skin" value="Dark"/></rootnode>)");
    Preferences console(kControllerPreferencesFile);
    Preferences commandLine(kControllerPreferencesFile);
    // Both stores load before either saves, so each holds the same old picture of the file: Mute 0
    // and Skin Dark.
    ASSERT_TRUE(console.Load());
    ASSERT_TRUE(commandLine.Load());

    commandLine.SetPref("Mute", "1");
    commandLine.SetPref("Level", "0.2");
    ASSERT_TRUE(commandLine.Save());
    console.SetPref("Skin", "Light");
    // This store still has Mute 0 in memory but never set it, so the 1 now in the file wins. Skin
    // was set here and replaces Dark. Level, new in the file, joins at the end.
    ASSERT_TRUE(console.Save());
    EXPECT_EQ(console.GetPrefs(), (PreferenceEntries{{"Mute", "1"}, {"Skin", "Light"}, {"Level", "0.2"}}));

    Preferences again(kControllerPreferencesFile);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.GetPrefs(), console.GetPrefs());
}

// A save that would write the bytes the file holds leaves the file itself in place (no new
// file renamed over it, no sync); one that changes a value still writes it. A second name of
// the file tells whether it is still the same file.
TEST_F(PreferencesTest, ASaveThatChangesNothingLeavesTheFileInPlace)
{
    namespace fs = std::filesystem;
    Preferences first(kControllerPreferencesFile);
    first.SetPref("LastConnectedDevice", "uid-1");
    ASSERT_TRUE(first.Save());
    const std::string second = PrefPath() + ".second";
    // A hard link gives the file a second name. A save that renames a new file over the first name
    // leaves this one on the old file, and the two then differ.
    ASSERT_EQ(::link(PrefPath().c_str(), second.c_str()), 0);

    Preferences next(kControllerPreferencesFile);
    ASSERT_TRUE(next.Load());
    EXPECT_TRUE(next.Save());
    // Setting the value that is already stored counts as no change, just like saving straight
    // after a load.
    next.SetPref("LastConnectedDevice", "uid-1");
    EXPECT_TRUE(next.Save());
    // Compares the identity of the files and not their content, so a rewrite with equal bytes
    // would fail here.
    EXPECT_TRUE(fs::equivalent(PrefPath(), second));

    next.SetPref("LastConnectedDevice", "uid-2");
    EXPECT_TRUE(next.Save());
    EXPECT_FALSE(fs::equivalent(PrefPath(), second));
    Preferences again(kControllerPreferencesFile);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.GetPrefs(), (PreferenceEntries{{"LastConnectedDevice", "uid-2"}}));
}
