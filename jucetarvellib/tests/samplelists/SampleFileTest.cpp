// The run-time binding of libsndfile and the read handle over it, on WAV files written by the
// test; the result codes' texts.
#include <gtest/gtest.h>

#include <fstream>

#include "SamplesTestSupport.h"
#include "rest/Samples/SampleFile.h"
#include "rest/Samples/SampleIndexerResult.h"
#include "rest/Samples/SndFileLibrary.h"

namespace
{

using namespace SamplesTestSupport;

class SampleFileTest : public ::testing::Test
{
protected:
    // The fixture is made anew for each test, so files written by one are not there for the next.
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
    // ReadFrames counts frames, while the buffer holds interleaved samples: 1000 frames of 2
    // channels need 2000 floats.
    std::vector<float> frames(2 * 1000);
    EXPECT_EQ(file.ReadFrames(frames.data(), 1000), 1000);

    // An empty path counts as success although nothing is open afterwards, so a true result alone
    // does not mean that there is something to read.
    EXPECT_TRUE(file.Open(""));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.GetInfo().samplerate, 44100);

    // Opened again first, so that the failing open has an open file to give up.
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
    // The library binding is shared by the whole process, so this path must be reset before the
    // test ends.
    SndFileLibrary::SetLibraryPathForTesting("/nonexistent/libsndfile-2.so");
    SampleFile file;
    // The second round shows that a failed load is tried again and throws again, rather than
    // leaving a half-bound library behind.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        try
        {
            file.Open("x.wav");
            FAIL() << "opened without a library";
        }
        catch (const std::runtime_error& e)
        {
            // Searching backwards from position 0 finds the text only at the very start. What
            // follows the prefix is the system loader's own wording and is left open.
            EXPECT_EQ(
                std::string(e.what()).rfind("ERROR : unable to load libsndfile at /nonexistent/libsndfile-2.so: ", 0),
                0u)
                << e.what();
        }
    }
    // An empty path goes back to the usual lookup, and the same SampleFile can then open a file.
    SndFileLibrary::SetLibraryPathForTesting({});
    const fs::path a = folder.Path() / "a.wav";
    WriteWav(a, 10);
    EXPECT_TRUE(file.Open(a.string()));
    // Only the entry points the library has are bound; the Windows wide open is not one of them.
    EXPECT_FALSE(SndFileLibrary::Get().sf_wchar_open);
    EXPECT_TRUE(SndFileLibrary::Get().sf_open_virtual);
}

TEST_F(SampleFileTest, ReadsWhatTheFileHoldsWithinTheCallersCap)
{
    const fs::path stereo = folder.Path() / "stereo.wav";
    std::vector<float> l(3000), r(3000);
    for (size_t i = 0; i < l.size(); ++i)
    {
        // The right channel is the negated left one, so swapped or mixed channels would show in
        // the comparison.
        l[i] = static_cast<float>(i % 100) / 100.0f;
        r[i] = -l[i];
    }
    WriteWavData(stereo, {l, r});
    SampleFile file;
    std::vector<float> left, right;
    ASSERT_TRUE(file.Open(stereo.string()));
    // The third argument is a length in milliseconds, and 0 asks for the whole file.
    EXPECT_TRUE(file.ReadUpTo(left, right, 0));
    EXPECT_EQ(left, l);
    EXPECT_EQ(right, r);

    // 50 ms at 48 kHz, then a cap below what is asked: nothing is read.
    ASSERT_TRUE(file.Open(stereo.string()));
    EXPECT_TRUE(file.ReadUpTo(left, right, 50));
    EXPECT_EQ(left.size(), 2400u);
    // Opened anew before each read, so that reading starts at the first frame again.
    ASSERT_TRUE(file.Open(stereo.string()));
    // The cap of 2999 is one frame below the 3000 asked for. The read fails as a whole instead of
    // being cut short, and the 2400 frames from the read before are cleared.
    EXPECT_FALSE(file.ReadUpTo(left, right, 0, 2999));
    EXPECT_TRUE(left.empty());
    EXPECT_TRUE(right.empty());
}

TEST_F(SampleFileTest, AHeaderThatPromisesMoreFramesThanTheFileHoldsCostsNoMemory)
{
    // 42 bytes: "fLaC" and a last STREAMINFO block declaring 2^24 stereo 16-bit frames at
    // 44.1 kHz, with no audio frame after it.
    std::string flac = "fLaC";
    const uint8_t streamInfo[] = {0x80, 0x00, 0x00, 0x22, 0x10, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00,
                                  0x00, 0x00, 0x00, 0x0A, 0xC4, 0x42, 0xF0, 0x01, 0x00, 0x00, 0x00};
    flac.append(reinterpret_cast<const char*>(streamInfo), sizeof streamInfo);
    flac.append(16, '\0'); // MD5
    ASSERT_EQ(flac.size(), 42u);
    const fs::path path = folder.Path() / "liar.flac";
    {
        // The inner block closes the stream, so all bytes are on disk before the file is opened
        // for reading.
        std::ofstream out(path, std::ios::binary);
        out << flac;
    }
    SampleFile file;
    // Whether such a header is accepted depends on the installed libsndfile, so a refusal skips
    // the test instead of failing it.
    if (!file.Open(path.string()))
        GTEST_SKIP() << "this libsndfile refuses the header itself";
    ASSERT_EQ(file.GetInfo().frames, int64_t{1} << 24);
    std::vector<float> left, right;
    EXPECT_FALSE(file.ReadUpTo(left, right, 0));
    // Room for all the declared frames would be 2 * 2^24 floats, or 128 MiB. The bound allows 2^20
    // floats for both channels together, or 4 MiB.
    EXPECT_LT(left.capacity() + right.capacity(), size_t{1} << 20);
}

TEST(SampleIndexerResultTest, TextsEndAtTheTable)
{
    EXPECT_EQ(SampleIndexerResultText(0), "Success");
    EXPECT_EQ(SampleIndexerResultText(9), "Empty sample");
    EXPECT_EQ(SampleIndexerResultText(10), "Path to sample file is too long");
    // 10 is the last code with a text, so 11 is the first one past the table; it gives an empty
    // text and does not throw.
    EXPECT_EQ(SampleIndexerResultText(11), "");
    EXPECT_EQ(SampleIndexerResultText(0xFFFFFFFFu), "");
}

} // namespace
