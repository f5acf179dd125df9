#include "platform/FontFaces.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The folders of the faces the programs draw with, as fc-match would give them (scripts/setup
// installs Inter, Font Awesome and Liberation), the same whether they were looked for ahead, on a
// thread of their own, or when the scan is limited.
TEST(FontFaces, ToolkitScanIsLimitedToTheProgramsFacesUnlessTheUserChose)
{
    ::unsetenv("JUCE_FONT_PATH");
    Tarvel::Platform::FindProgramFontFoldersAhead();
    Tarvel::Platform::LimitToolkitFontScan();
    const char* ahead = std::getenv("JUCE_FONT_PATH");
    ASSERT_NE(ahead, nullptr) << "the folders found ahead were not waited for";
    const std::string foundAhead = ahead;
    ::unsetenv("JUCE_FONT_PATH");
    Tarvel::Platform::LimitToolkitFontScan();
    const char* chosen = std::getenv("JUCE_FONT_PATH");
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(foundAhead, chosen);
    const std::string folders = std::string(";") + chosen + ";";
    for (const char* face : {"/opentype/inter;", "/liberation;", "/font-awesome;"})
        EXPECT_NE(folders.find(face), std::string::npos) << face << " in " << chosen;
    for (std::string rest = chosen; !rest.empty();)
    {
        const std::string folder = rest.substr(0, rest.find(';'));
        rest = rest.find(';') == std::string::npos ? std::string() : rest.substr(rest.find(';') + 1);
        EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
    }

    ::setenv("JUCE_FONT_PATH", "/my/fonts", 1);
    Tarvel::Platform::LimitToolkitFontScan();
    EXPECT_STREQ(std::getenv("JUCE_FONT_PATH"), "/my/fonts");
    ::unsetenv("JUCE_FONT_PATH");
}

// Taken one at a time, the folders are those the limited scan reads, in its order: the first
// one named by JUCE_FONT_PATH as the scan starts, each of the others added once, and the
// variable left as the limited scan leaves it. A folder the user chose is read alone.
TEST(FontFaces, FoldersTakenOneAtATimeAreThoseOfTheLimitedScan)
{
    ::unsetenv("JUCE_FONT_PATH");
    Tarvel::Platform::LimitToolkitFontScan();
    const std::string limited = std::getenv("JUCE_FONT_PATH");
    ASSERT_NE(limited.find(';'), std::string::npos) << "one folder shows no order: " << limited;
    const struct
    {
        const char* chosen; // JUCE_FONT_PATH before, nullptr: not set
        bool ahead;
        std::string read;
    } cases[] = {{nullptr, true, limited}, {nullptr, false, limited}, {"/my/fonts", false, "/my/fonts"}};
    for (const auto& [chosen, ahead, expected] : cases)
    {
        SCOPED_TRACE(std::string(chosen != nullptr ? chosen : "") + (ahead ? " ahead" : ""));
        if (chosen != nullptr)
            ::setenv("JUCE_FONT_PATH", chosen, 1);
        else
            ::unsetenv("JUCE_FONT_PATH");
        if (ahead)
            Tarvel::Platform::FindProgramFontFoldersAhead();
        std::string read;
        int starts = 0;
        Tarvel::Platform::ScanToolkitFontFoldersAsFound(
            [&] {
                ++starts;
                read += (read.empty() ? "" : ";") + std::string(std::getenv("JUCE_FONT_PATH"));
            },
            [&](const std::string& folder) { read += ";" + folder; });
        EXPECT_EQ(starts, 1);
        EXPECT_EQ(read, expected);
        EXPECT_STREQ(std::getenv("JUCE_FONT_PATH"), expected.c_str());
    }
    ::unsetenv("JUCE_FONT_PATH");
}

// fontconfig's configuration where it holds the start: a link to /dev/zero as the file it
// reads first (read without end: fontconfig is not asked), a FIFO without a writer that the
// configuration includes (fontconfig waits for good: it is waited for only for its bound).
// Either way JUCE reads the folders Debian puts the faces in.
TEST(FontFaces, AFontconfigThatCannotAnswerHoldsTheStartNoLonger)
{
    char folder[] = "/tmp/qc-fonts-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string zero = std::string(folder) + "/zero.conf";
    std::filesystem::create_symlink("/dev/zero", zero);
    const std::string fifo = std::string(folder) + "/fifo.conf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string including = std::string(folder) + "/fonts.conf";
    std::ofstream(including) << "<?xml version=\"1.0\"?>\n<fontconfig><include>" << fifo << "</include></fontconfig>\n";
    const std::pair<std::string, std::string> cases[] = {
        {zero, "fontconfig is not asked: " + zero + " is no regular file"},
        {including, "fontconfig gave no answer within 5000 ms"},
    };
    for (const auto& [file, said] : cases)
    {
        SCOPED_TRACE(file);
        ::setenv("FONTCONFIG_FILE", file.c_str(), 1);
        ::unsetenv("JUCE_FONT_PATH");
        testing::internal::CaptureStderr();
        Tarvel::Platform::LimitToolkitFontScan();
        const std::string error = testing::internal::GetCapturedStderr();
        EXPECT_NE(error.find(said), std::string::npos) << error;
        const char* chosen = std::getenv("JUCE_FONT_PATH");
        ASSERT_NE(chosen, nullptr);
        EXPECT_NE(std::string(chosen).find("/truetype/liberation"), std::string::npos) << chosen;
    }
    ::unsetenv("JUCE_FONT_PATH");
    ::unsetenv("FONTCONFIG_FILE");
    // The look-up still waits in the FIFO; a writer that comes and goes lets it end.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0)
        ::close(writer);
    std::filesystem::remove_all(folder);
}

} // namespace
