// The copy list of edited description files: reading it and copying through a rename.

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "BasicToolsTestSupport.h"
#include "core/view/XmlFileCopies.h"

using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

namespace
{
// Gives an empty string for a file that cannot be opened, so a deleted destination differs from
// one that kept its text.
std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
// Creates the parent folders first and replaces what the file held.
void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}
} // namespace

TEST(XmlFileCopies, LinesGiveSourcesWithOrderedDestinationsAndBadLinesAreSkipped)
{
    TestSupport::LogCapture log;
    // The first three lines leave a.xml with b.xml and c.xml, the carriage return being dropped.
    // The last line is kept with its backslashes turned into slashes. The others are skipped; the
    // skins line goes down one folder and up two, so it ends outside too.
    std::istringstream in("a.xml;b.xml\n"
                          "a.xml;c.xml\r\n"
                          "a.xml;b.xml\n"          // duplicate collapses
                          "a.xml\n"                // no separator
                          ";x.xml\n"               // empty source
                          "d.xml;\n"               // empty destination
                          "e.xml;/etc/passwd\n"    // absolute destination
                          "e.xml;../outside.xml\n" // leaves the folder
                          "e.xml;skins\\..\\..\\up.xml\n"
                          "f\\g.xml;sub\\h.xml\n");
    XmlFileCopyList list;
    ParseXmlFileCopies(in, list);
    // Checked before the lookups below, because operator[] would add a missing source to the map.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list["a.xml"], (std::set<std::string>{"b.xml", "c.xml"}));
    EXPECT_EQ(list["f/g.xml"], (std::set<std::string>{"sub/h.xml"}));
    EXPECT_TRUE(log.Contains("gui", CLog::Warning, "destination refused"));
}

TEST(XmlFileCopies, CopiesEverySourceAndAMissingSourceKeepsItsDestination)
{
    TestSupport::TempFolder folder("qc-xmlcopies");
    WriteText(folder.Path() / "a.xml", "<new/>");
    WriteText(folder.Path() / "b.xml", "<old b/>");
    WriteText(folder.Path() / "kept.xml", "<old kept/>");
    // The folder exists but c.xml does not, so this destination is created, whereas b.xml is
    // replaced.
    std::filesystem::create_directories(folder.Path() / "sub");
    XmlFileCopyList list;
    list["a.xml"] = {"b.xml", "sub/c.xml"};
    list["missing.xml"] = {"kept.xml"};

    TestSupport::LogCapture log;
    // Two destinations are written here, so the result of 1 is not a count of written files.
    EXPECT_EQ(CopyXmlFileList(list, folder.Path().string()), 1);
    EXPECT_EQ(ReadText(folder.Path() / "b.xml"), "<new/>");
    EXPECT_EQ(ReadText(folder.Path() / "sub/c.xml"), "<new/>");
    EXPECT_EQ(ReadText(folder.Path() / "kept.xml"), "<old kept/>") << "deleted before the copy failed";
    EXPECT_TRUE(log.Contains("gui", CLog::Warning, "missing.xml"));
}

TEST(XmlFileCopies, TheListComesFromThePerUserTmpFolder)
{
    TestSupport::TempFolder folder("qc-xmlcopies-home");
    // Set before the path is asked for, so the test works inside the temporary folder and leaves
    // the user's own list alone.
    TestSupport::ScopedEnv config("XDG_CONFIG_HOME", folder.Path().string());
    const std::string path = GetXmlFileCopiesPath();
    // rfind with position 0 tests the start of the string: the path must begin with the configured
    // folder followed by Tarvel.
    ASSERT_EQ(path.rfind(folder.Path().string() + "/Tarvel/", 0), 0u) << path;
    EXPECT_EQ(std::filesystem::path(path).filename(), "xml_files.txt");
    EXPECT_EQ(std::filesystem::path(path).parent_path().filename(), "tmp");

    EXPECT_TRUE(ReadXmlFileCopies(path).empty()) << "a missing list is no error";
    // Also creates the folders on the way, as asking for the path does not have to.
    WriteText(path, "a.xml;b.xml\n");
    EXPECT_EQ(ReadXmlFileCopies(path).size(), 1u);
}
