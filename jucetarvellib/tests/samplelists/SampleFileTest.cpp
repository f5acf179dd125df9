// The run-time binding of libsndfile and the read handle over it, on WAV files written by the
// test; the result codes' texts.
#include <gtest/gtest.h>

#include "SamplesTestSupport.h"
#include "Samples/SampleFile.h"
#include "Samples/SampleIndexerResult.h"
#include "Samples/SndFileLibrary.h"

namespace
{

using namespace SamplesTestSupport;

class SampleFileTest : public ::testing::Test
{
protected:
    TestSupport::TempFolder folder{"qc-samplefile"};
};

TEST_F(SampleFileTest, AnEmptyPathClosesAndKeepsTheInfoAFailedReopenLeavesNothingOpen)
{
    const fs::path a = folder.Path() / "a.wav";
    WriteWav(a, 1000, 44100.0, 2);
    SampleFile file;
    ASSERT_TRUE(file.Open(a.string()));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetInfo().frames, 1000);
    EXPECT_EQ(file.GetInfo().channels, 2);
    std::vector<float> frames(2 * 1000);
    EXPECT_EQ(file.ReadFrames(frames.data(), 1000), 1000);

    EXPECT_TRUE(file.Open(""));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.GetInfo().samplerate, 44100);

    ASSERT_TRUE(file.Open(a.string()));
    EXPECT_FALSE(file.Open((folder.Path() / "missing.wav").string()));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_NE(std::string(SampleFile::LastErrorText()), "");
    file.Close();
    file.Close(); // nothing left to close: silent
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(SampleFileTest, AMissingLibraryFailsEachTimeUntilItCanBeLoaded)
{
    SndFileLibrary::SetLibraryPathForTesting("/nonexistent/libsndfile-2.so");
    SampleFile file;
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        try
        {
            file.Open("x.wav");
            FAIL() << "opened without a library";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_EQ(
                std::string(e.what()).rfind("ERROR : unable to load libsndfile at /nonexistent/libsndfile-2.so: ", 0),
                0u)
                << e.what();
        }
    }
    SndFileLibrary::SetLibraryPathForTesting({});
    const fs::path a = folder.Path() / "a.wav";
    WriteWav(a, 10);
    EXPECT_TRUE(file.Open(a.string()));
    // Only the entry points the library has are bound; the Windows wide open is not one of them.
    EXPECT_FALSE(SndFileLibrary::Get().sf_wchar_open);
    EXPECT_TRUE(SndFileLibrary::Get().sf_open_virtual);
}

TEST(SampleIndexerResultTest, TextsEndAtTheTable)
{
    EXPECT_EQ(SampleIndexerResultText(0), "Success");
    EXPECT_EQ(SampleIndexerResultText(9), "Empty sample");
    EXPECT_EQ(SampleIndexerResultText(10), "Path to sample file is too long");
    EXPECT_EQ(SampleIndexerResultText(11), "");
    EXPECT_EQ(SampleIndexerResultText(0xFFFFFFFFu), "");
}

} // namespace
