// The configuration files: round trips, the load rules of factory and user files, import
// names, bad input and a failing disk.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "BasicToolsTestSupport.h"
#include "CLog.h"
#include "XmlTools.h"
#include "core/midi/BasicMidiAssignmentManager.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;
using TestSupport::LogCapture;
using TestSupport::TempFolder;

void MidiConfigFilesWrite(const std::string& path, const std::string& text)
{
    // Binary mode keeps the line ends as given. The temporary stream closes at the end of the
    // statement, so the text is on disk before a test loads it.
    std::ofstream(path, std::ios::binary) << text;
}

// Supplies the XML header and the rootnode element that the loader insists on, so that each test
// spells out only the part it is about.
std::string Document(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n" + body + "</rootnode>\n";
}

// The tests read log messages, so the "midi" category is opened up to debug level. The logger is
// shared by the whole process, which is why the destructor sets the level to warning again for
// later tests.
class MidiConfigFiles : public ::testing::Test
{
protected:
    MidiConfigFiles() { CLog::GetInstance()->SetCategoryLevel("midi", CLog::Debug); }
    ~MidiConfigFiles() override { CLog::GetInstance()->SetCategoryLevel("midi", CLog::Warning); }

    TempFolder folder{"midi-files"};
    LogCapture log;
};

TEST_F(MidiConfigFiles, UserFileRoundTrip)
{
    const std::string path = folder.File("plugin.prefmidi.xml");
    {
        // The saving manager lives only in this block. What is checked afterwards comes from the
        // file through a second manager, not from memory.
        BasicMidiAssignmentManager manager;
        MidiAssignmentConfig mine;
        mine.SetName("Mine");
        mine.SetFactory(false);
        mine.AssignCC(7, 2, 12, false, false);
        mine.SetCCMinMax(7, 2, 0.5f, 1.0f);
        mine.SetCCRelative(7, 2, true);
        mine.AssignCC(9, 0, 13, false, false);
        MidiAssignmentConfig generic;
        generic.SetName("Generic");
        generic.SetFactory(true);
        generic.AssignCC(1, 0, 1, false, false);
        MidiAssignmentConfig empty;
        empty.SetName("Empty");
        // Configurations are stored under name and factory flag together, and the second argument
        // has to match the flag set on the configuration itself.
        manager.StoreMidiConfig({"Mine", false}, mine, false);
        manager.StoreMidiConfig({"Generic", true}, generic, false);
        manager.StoreMidiConfig({"Empty", false}, empty, false);
        ASSERT_TRUE(manager.SaveMIDIConfigs(path, false));
    }
    const std::string text = ReadFileToString(path);
    // 0.5 is stored as 64/127 and written as 0.503937. The maximum of 1 is the default and is left
    // out of the element.
    EXPECT_NE(
        text.find("<assignment controller=\"7\" paramid=\"12\" isrelative=\"1\" min=\"0.503937\" channel=\"2\"/>"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("version=\"2\""), std::string::npos);
    EXPECT_EQ(text.find("name=\"Generic\""), std::string::npos); // factory entries stay out of the user file

    BasicMidiAssignmentManager loaded;
    ASSERT_TRUE(loaded.LoadMIDIConfigs(path, false));
    // It is saving that leaves out a configuration without assignments; loading accepts one, as
    // the other tests with bare midiconfig elements show.
    EXPECT_EQ(loaded.GetMidiConfigNames(false), std::vector<std::string>{"Mine"}); // "Empty" is skipped
    const MidiAssignmentConfig& mine = loaded.GetMidiConfig({"Mine", false});
    EXPECT_EQ(mine.GetCCParam(7, 2), 12);
    // The six written digits are enough: 0.503937 * 127 is just under 64 and rounds back to it,
    // where cutting off the fraction would give 63.
    EXPECT_FLOAT_EQ(mine.GetCCMin(7, 2), 64.0f / 127.0f);
    EXPECT_TRUE(mine.IsCCRelative(7, 2));
    EXPECT_EQ(mine.GetCCParam(9, 0), 13);
}

TEST_F(MidiConfigFiles, DefaultConfigurationAndRememberedControllers)
{
    const std::string path = folder.File("user.xml");
    // Both the default and the controller's choice stand before the configuration they name, so
    // the loader has to cope with a name whose definition comes later in the file.
    MidiConfigFilesWrite(path,
                         Document("<defaultmidiconfig deprecated=\"1\" name=\"Mine\" factory=\"0\"/>\n"
                                  "<defaultconfigcontrollers midicontrollername=\"Tarvel Keys 49\" config=\"Mine\"/>\n"
                                  "<midiconfig name=\"Mine\" factory=\"0\"><assignment controller=\"3\" paramid=\"4\" "
                                  "channel=\"0\"/></midiconfig>\n"));
    BasicMidiAssignmentManager manager;
    ASSERT_TRUE(manager.LoadMIDIConfigs(path, false));
    EXPECT_EQ(manager.GetCurrentMidiConfigName(), "Mine");
    EXPECT_EQ(manager.GetCurrentMidiConfig(false).GetCCParam(3, 0), 4);
    // Controllers are remembered by index; the name is turned into one first.
    EXPECT_EQ(manager.GetRememberedConfig(manager.GetMidiControllerIndex("Tarvel Keys 49")), "Mine");

    // Saving over the same file shows that both settings are written back, not just read.
    ASSERT_TRUE(manager.SaveMIDIConfigs(path, false));
    const std::string text = ReadFileToString(path);
    EXPECT_NE(text.find("<defaultmidiconfig deprecated=\"1\" name=\"Mine\" factory=\"0\"/>"), std::string::npos);
    EXPECT_NE(text.find("midicontrollername=\"Tarvel Keys 49\" config=\"Mine\""), std::string::npos);
}

TEST_F(MidiConfigFiles, FactoryLoad)
{
    const std::string path = folder.File("factory.xml");
    MidiConfigFilesWrite(
        path, Document("<midiconfig name=\"Default\"><assignment controller=\"7\" paramid=\"1\" channel=\"0\"/>"
                       "</midiconfig>\n"));
    BasicMidiAssignmentManager manager;
    ASSERT_TRUE(manager.LoadMIDIConfigs(path, true));
    // In a factory file the name "Default" is stored as "Generic", and an "Empty" configuration is
    // added that the file does not contain.
    EXPECT_EQ(manager.GetMidiConfigNames(true), (std::vector<std::string>{"Generic", "Empty"}));
    EXPECT_EQ(manager.GetMidiConfig({"Generic", true}).GetCCParam(7, 0), 1);

    // The unknown name in the middle ends the load: the configuration before it stays, the one
    // after it is never reached, and neither "Generic" nor "Empty" is added.
    MidiConfigFilesWrite(path, Document("<midiconfig name=\"Tarvel Keys\"/><midiconfig name=\"Strange\"/>"
                                        "<midiconfig name=\"Tarvel Pads\"/>\n"));
    BasicMidiAssignmentManager other;
    EXPECT_FALSE(other.LoadMIDIConfigs(path, true));
    EXPECT_EQ(other.GetMidiConfigNames(true), std::vector<std::string>{"Tarvel Keys"});
    EXPECT_TRUE(log.Contains("midi", CLog::Error,
                             "The factory midi config Strange is not recognized as one of the expected layout"));
    EXPECT_TRUE(log.Contains("Failed to load factory MIDI Config on file " + path));
}

TEST_F(MidiConfigFiles, ImportAddsSuffixesWhileTheNameIsTaken)
{
    const std::string path = folder.File("a.xml");
    MidiConfigFilesWrite(path,
                         Document("<midiconfig name=\"A\"><assignment controller=\"5\" paramid=\"2\" channel=\"1\"/>"
                                  "</midiconfig>\n"));
    BasicMidiAssignmentManager manager;
    std::string name;
    // The same file is imported three times. The suffix is put on the name just tried, not counted
    // up: "A" is taken, so "A_1"; that is taken too, so "A_1_1" and not "A_2".
    for (const char* expected : {"A", "A_1", "A_1_1"})
    {
        ASSERT_TRUE(manager.ImportMIDIConfigFromFile(path, name));
        EXPECT_EQ(name, expected);
    }
    EXPECT_EQ(manager.GetMidiConfig({"A_1_1", false}).GetCCParam(5, 1), 2);

    const std::string exported = folder.File("export.xml");
    manager.SetCurrentMidiConfigName({"A_1", false});
    // The export uses the name it is given, not the current "A_1", and unlike a saved user file it
    // carries no version attribute.
    ASSERT_TRUE(manager.ExportCurrentMIDIConfigOnFile(exported, "Shared"));
    const std::string text = ReadFileToString(exported);
    EXPECT_NE(text.find("<midiconfig name=\"Shared\" factory=\"0\">"), std::string::npos) << text;
    EXPECT_EQ(text.find("version=\"2\""), std::string::npos);
}

TEST_F(MidiConfigFiles, AssignmentsReadWithTheirRangesAndReservedNumbers)
{
    const std::string path = folder.File("odd.xml");
    // Twelve assignments, of which five are stored: CC 0, 32, 120 and 12, and NRPN 16383. The
    // other seven have a channel or number out of range, both a controller and an RPN, a parameter
    // name instead of an id, or an unknown takeover mode.
    MidiConfigFilesWrite(
        path, Document("<midiconfig name=\"Odd\">\n"
                       "<assignment controller=\"0\" paramid=\"1\" channel=\"0\"/>\n"
                       "<assignment controller=\"32\" paramid=\"2\" channel=\"0\"/>\n"
                       "<assignment controller=\"120\" paramid=\"3\" channel=\"0\" min=\"-0.5\" max=\"2\"/>\n"
                       "<assignment controller=\"8\" paramid=\"4\" channel=\"16\"/>\n"
                       "<assignment controller=\"-3\" paramid=\"5\" channel=\"0\"/>\n"
                       "<assignment controller=\"130\" paramid=\"6\" channel=\"0\"/>\n"
                       "<assignment nrpn=\"16384\" paramid=\"7\" channel=\"0\"/>\n"
                       "<assignment nrpn=\"16383\" paramid=\"8\" channel=\"15\" min=\"0.5\"/>\n"
                       "<assignment controller=\"9\" rpn=\"3\" paramid=\"9\" channel=\"0\"/>\n"
                       "<assignment controller=\"10\" param=\"Gain\" channel=\"0\"/>\n"
                       "<assignment controller=\"11\" paramid=\"11\" channel=\"0\" takeover=\"sideways\"/>\n"
                       "<assignment controller=\"12\" paramid=\"12\" channel=\"0\" takeover=\"hook\"/>\n"
                       "</midiconfig>\n"));
    BasicMidiAssignmentManager manager;
    std::string name;
    // The import succeeds although lines are refused: a bad assignment is skipped by itself and
    // the rest of the configuration is read.
    ASSERT_TRUE(manager.ImportMIDIConfigFromFile(path, name));
    const MidiAssignmentConfig& odd = manager.GetMidiConfig({"Odd", false});
    EXPECT_EQ(odd.GetCCParam(0, 0), 1);
    EXPECT_EQ(odd.GetCCParam(32, 0), 2);
    // Reserved controller numbers are reported as errors in the log but still stored. The range of
    // this one, -0.5 to 2, is limited to 0 to 1.
    EXPECT_EQ(odd.GetCCParam(120, 0), 3);
    EXPECT_FLOAT_EQ(odd.GetCCMin(120, 0), 0.0f);
    EXPECT_FLOAT_EQ(odd.GetCCMax(120, 0), 1.0f);
    EXPECT_EQ(odd.GetCCAssignmentInfo(12, 0).takeover, kTakeoverHook);
    // The sizes prove that none of the refused lines left an entry under some other number.
    EXPECT_EQ(odd.GetCCTable().size(), 4u);
    EXPECT_EQ(odd.GetRPNTable(true).size(), 1u);
    // NRPN ranges use 14 bits: 0.5 * 16383 = 8191.5, stored as 8192. 16383 and channel 15 are the
    // highest values accepted, one below the refused 16384 and 16.
    EXPECT_FLOAT_EQ(odd.GetRPNMinMax(16383, 15, true).first, 8192.0f / 16383.0f);
    EXPECT_TRUE(log.Contains("midi", CLog::Error, "is used internally for playlist/song selection"));
    EXPECT_TRUE(log.Contains("midi", CLog::Error, "CC >= 120 are used internally for VST3 Program Changes"));
    EXPECT_TRUE(log.Contains("midi", CLog::Error, "We cannot have CC and RPN/NRPN assigned to the same param"));
    EXPECT_TRUE(log.Contains("midi", CLog::Error, "Can't use a param name in that context"));
    EXPECT_TRUE(log.Contains("midi", CLog::Error, "Unknown takeover mode : sideways"));
    for (const char* skipped :
         {"(CC 8, channel 16)", "(CC -3, channel 0)", "(CC 130, channel 0)", "(NRPN 16384, channel 0)"})
        EXPECT_TRUE(log.Contains("midi", CLog::Error, skipped)) << skipped;
}

TEST_F(MidiConfigFiles, BadFilesFailAndKeepWhatWasStored)
{
    // One manager goes through all cases, so a failed load that wiped earlier configurations would
    // show in the case where it happens.
    BasicMidiAssignmentManager manager;
    const std::string good = folder.File("good.xml");
    MidiConfigFilesWrite(good, Document("<midiconfig name=\"Kept\"/>\n"));
    ASSERT_TRUE(manager.LoadMIDIConfigs(good, false));

    struct Case
    {
        const char* name;
        std::string text;
        const char* message;
    };
    // The first two cases fail before any configuration is read. The bad bool fails inside one,
    // and "Late" must then not be stored, not even partly.
    const Case cases[] = {
        {"unparsable", "<rootnode><midiconfig", "Error on opening XML file : filename_plug_prefmidi = "},
        {"no rootnode", "<other/>", "Error on opening XML file : filename_plug_prefmidi = "},
        {"bad bool",
         Document("<midiconfig name=\"Late\"><assignment controller=\"1\" paramid=\"1\" channel=\"0\" "
                  "onlyifchanged=\"yes\"/></midiconfig>"),
         "[XML] Error on parse midi config file "},
        {"include without controllers", Document("<include/>"), "Attribute (controllers) required not defined"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File("bad.xml");
        MidiConfigFilesWrite(path, c.text);
        // Cleared for each case, as two cases expect the same message and the first one's line
        // would satisfy the second.
        log.lines.clear();
        EXPECT_FALSE(manager.LoadMIDIConfigs(path, false));
        EXPECT_TRUE(log.Contains(c.message));
        EXPECT_TRUE(manager.HasMidiConfig({"Kept", false}));
        EXPECT_FALSE(manager.HasMidiConfig({"Late", false}));
    }
    EXPECT_FALSE(manager.LoadMIDIConfigs(folder.File("missing.xml"), false));
}

TEST_F(MidiConfigFiles, IncludesReadOnlyPlainFileNamesBesideTheFile)
{
    // This file exists at the place "../layouts.xml" points to, so its absence from the result
    // comes from the name check and not from a missing file.
    MidiConfigFilesWrite(folder.File("layouts.xml"), Document("<midiconfig name=\"Included\"/>\n"));
    // The folder has to exist first, because opening an output stream does not create directories.
    std::filesystem::create_directories(folder.Path() / "sub");
    MidiConfigFilesWrite(folder.File("sub/inner.xml"), Document("<midiconfig name=\"Reached\"/>\n"));
    const std::string path = folder.File("sub/main.xml");
    // Of the four includes, two are refused for the path in their name, "inner.xml" is found next
    // to main.xml, and "absent.xml" is a valid name without a file. None of them makes the load
    // fail.
    MidiConfigFilesWrite(path,
                         Document("<include controllers=\"../layouts.xml\"/>\n<include controllers=\"/etc/passwd\"/>\n"
                                  "<include controllers=\"inner.xml\"/>\n<include controllers=\"absent.xml\"/>\n"));
    BasicMidiAssignmentManager manager;
    ASSERT_TRUE(manager.LoadMIDIConfigs(path, false));
    EXPECT_EQ(manager.GetMidiConfigNames(false), std::vector<std::string>{"Reached"});
    EXPECT_TRUE(log.Contains("midi", CLog::Error, "include ignored, not a plain file name : ../layouts.xml"));
    EXPECT_TRUE(log.Contains("midi", CLog::Error, "include ignored, not a plain file name : /etc/passwd"));
}

TEST_F(MidiConfigFiles, AFailedWriteKeepsTheOldFileAndTheModifiedMark)
{
    const std::string path = folder.File("user.xml");
    MidiConfigFilesWrite(path, Document("<midiconfig name=\"Old\"/>\n"));
    const std::string before = ReadFileToString(path);
    BasicMidiAssignmentManager manager;
    // The replaced writer reports failure without touching the disk, so the result is the same on
    // every machine.
    manager.SetXmlFileWriter([](const std::string&, const rapidxml::xml_document<>*) { return false; });
    MidiAssignmentConfig& current = manager.GetCurrentMidiConfig(false);
    current.SetName("New");
    current.SetFactory(false);
    current.AssignCC(4, 0, 8, false, false);
    current.SetModified(true);

    EXPECT_FALSE(manager.SaveMidiConfigOnFile(current, path, false));
    EXPECT_EQ(ReadFileToString(path), before);
    // The mark has to survive the failure, otherwise the unsaved change would look saved.
    EXPECT_TRUE(manager.GetCurrentMidiConfig(false).IsModified());
    EXPECT_TRUE(log.Contains("midi", CLog::Error, "Failed to save midi config pref on file " + path));

    // An empty function brings back the normal writer; the same save then succeeds and clears the
    // mark.
    manager.SetXmlFileWriter({});
    EXPECT_TRUE(manager.SaveMidiConfigOnFile(manager.GetCurrentMidiConfig(false), path, false));
    EXPECT_FALSE(manager.GetCurrentMidiConfig(false).IsModified());
    EXPECT_NE(ReadFileToString(path).find("name=\"New\""), std::string::npos);
}

TEST_F(MidiConfigFiles, CurrentConfigurationAsText)
{
    BasicMidiAssignmentManager manager;
    MidiAssignmentConfig listed;
    listed.SetName("Listed");
    listed.AssignCC(3, 0, 5, false, false);
    manager.StoreMidiConfig({"Listed", false}, listed, false);
    manager.SetCurrentMidiConfigName({"Listed", false});
    const std::string text = manager.GetCurrentMidiConfigAsXml();

    BasicMidiAssignmentManager other;
    other.StoreMidiConfig({"Listed", false}, listed, false);
    // This manager already lists a configuration of that name with the same content, so the text
    // becomes current without counting as a change.
    ASSERT_TRUE(other.SetCurrentMidiConfigFromXml(text));
    EXPECT_EQ(other.GetCurrentMidiConfigName(), "Listed");
    EXPECT_FALSE(other.GetCurrentMidiConfig(false).IsModified());

    // Here no stored configuration matches, so the text is taken over with its assignments but
    // marked as modified.
    BasicMidiAssignmentManager stranger;
    ASSERT_TRUE(stranger.SetCurrentMidiConfigFromXml(text));
    EXPECT_TRUE(stranger.GetCurrentMidiConfig(false).IsModified());
    EXPECT_EQ(stranger.GetCurrentMidiConfig(false).GetCCParam(3, 0), 5);
    // Text that does not parse and a document without a configuration are both refused.
    EXPECT_FALSE(stranger.SetCurrentMidiConfigFromXml("<rootnode"));
    EXPECT_FALSE(stranger.SetCurrentMidiConfigFromXml("<rootnode/>"));
}

} // namespace
