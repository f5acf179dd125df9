// XML from the user's folders: hostile files are refused before JUCE's recursive parser
// sees them, and a FIFO does not block the reader.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

#include <juce_core/juce_core.h>

#include "BasicToolsTestSupport.h"
#include "language/description/UserXml.h"

namespace
{
using namespace Tarvel::JuceTarvelLib;
namespace fs = std::filesystem;

// Binary mode writes the text byte for byte, and the stream is closed when the function returns,
// so the file is complete before a test reads it.
void UserXmlWrite(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A depth of 2 gives "<a><a></a></a>". The tags always balance, so a refusal of this text cannot
// come from a syntax error.
std::string UserXmlNested(size_t depth)
{
    std::string text;
    for (size_t i = 0; i < depth; ++i)
        text += "<a>";
    for (size_t i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

TEST(UserXml, AcceptsAWellFormedFileAndRefusesHostileOnes)
{
    TestSupport::TempFolder folder("qc-userxml");
    const fs::path good = folder.Path() / "good.xml";
    UserXmlWrite(good, R"(<?xml version="1.0"?><rootnode><point x="1" y="2"/></rootnode>)");
    const std::unique_ptr<juce::XmlElement> root = ReadUserXmlFile(good);
    // The check stops the test here, as the next lines dereference the root.
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->hasTagName("rootnode"));
    EXPECT_EQ(root->getChildByName("point")->getIntAttribute("y"), 2);

    struct UserXmlCase
    {
        const char* name;
        std::string text;
        size_t maxBytes;
    };
    // Each text is paired with its own byte limit. The large one is well formed but takes 10 +
    // 2000 + 11 = 2021 bytes against a limit of 1000, so its size is the reason for the refusal.
    const UserXmlCase cases[] = {
        {"deep.vel", UserXmlNested(100000), kMaxUserXmlBytes},
        {"broken.xml", "<rootnode><a></rootnode", kMaxUserXmlBytes},
        {"large.xml", "<rootnode>" + std::string(2000, ' ') + "</rootnode>", 1000},
        {"empty.xml", "", kMaxUserXmlBytes},
    };
    for (const UserXmlCase& c : cases)
    {
        const fs::path path = folder.Path() / c.name;
        UserXmlWrite(path, c.text);
        EXPECT_EQ(ReadUserXmlFile(path, c.maxBytes), nullptr) << c.name;
    }
    EXPECT_EQ(ReadUserXmlFile(folder.Path() / "missing.xml"), nullptr);
    // The folder itself exists but is not a regular file, which differs from the missing path
    // above.
    EXPECT_EQ(ReadUserXmlFile(folder.Path()), nullptr);

    // Opening a FIFO for reading would wait for a writer for good.
    const fs::path fifo = folder.Path() / "fifo.xml";
    // Without this check a failed mkfifo would leave no file, and the null result below would
    // prove nothing about FIFOs.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ReadUserXmlFile(fifo), nullptr);
}

} // namespace
