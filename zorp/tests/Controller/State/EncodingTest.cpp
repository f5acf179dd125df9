/*
 * Pins down how levels and pans become 16-bit device words and back. A word holds dB × 256 with
 * the fraction cut off, so the expected values are exact words one way and dB within a tolerance
 * the other. The pair functions add a 3.01 dB offset for the centre position, and the pan law and
 * its reverse are checked with the same word pairs. The small fakes at the middle let the record
 * overload run without a registry.
 */
#include "Controller/State/LevelPanEncoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace Tarvel::Quillet;

namespace
{

constexpr float kInf = std::numeric_limits<float>::infinity();

// Built byte by byte because expected strings contain zeros, at which a plain literal would end.
std::string EncodingBytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

// Lets the tables spell negative words in hex: 0xFCFE is 64766 as an int and becomes -770.
int16_t Word(int value)
{
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

} // namespace

TEST(LevelPanEncoding, DbToWord)
{
    struct Case
    {
        float db;
        bool silence;
        int16_t word;
    };
    // -6.02 × 256 = -1541.12 gives -1541, and ±200 dB saturates at the ends of the range. The
    // silence flag matters only for -inf: -0.5 dB gives -128 even with it set.
    const Case cases[] = {
        {0.f, false, 0},     {-6.02f, false, -1541},      {200.f, false, 32767}, {-200.f, false, -32768},
        {-0.5f, true, -128}, {-kInf, true, kSilenceWord}, {-kInf, false, 0},     {127.99f, false, 32765},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DbToWord(c.db, c.silence), c.word) << c.db << " silence " << c.silence;
}

TEST(LevelPanEncoding, LevelWordBytesAreLowFirstAndRaisedToFourTimesTheMinimum)
{
    EXPECT_EQ(EncodeLevelWord(-0.5f, -60.f, false), EncodingBytes({0x80, 0xFF}));
    EXPECT_EQ(EncodeLevelWord(-100.f, -10.f, false), EncodingBytes({0x00, 0xD8})); // raised to -40 dB
    // -inf is raised to 4 × -60 dB, which then saturates to the silence word.
    EXPECT_EQ(EncodeLevelWord(-kInf, -60.f, false), EncodingBytes({0x00, 0x80}));
    // Only an infinite minimum leaves the level infinite: then the flag decides.
    EXPECT_EQ(EncodeLevelWord(-kInf, -kInf, true), EncodingBytes({0x00, 0x80}));
    EXPECT_EQ(EncodeLevelWord(-kInf, -kInf, false), EncodingBytes({0x00, 0x00}));
}

namespace
{

// Has just the members that the record overload of EncodeLevelWord uses, under the names it
// expects.
struct FakeValue
{
    float number = 0.f;
    float GetNumber() const { return number; }
};
struct FakeMapping
{
    float min = -60.f;
    float max = 6.f;
};
// A record whose mapping is linear over min..max.
struct FakeRecord
{
    FakeValue value;
    FakeMapping mapping;
    float ToScaled(float normalised) const { return mapping.min + normalised * (mapping.max - mapping.min); }
};

} // namespace

TEST(LevelPanEncoding, LevelWordOfARecordUsesItsCurrentValue)
{
    FakeRecord record;
    // -60 + 0.5 × 66 = -27 dB, and -27 × 256 = -6912 = 0xE500.
    record.value.number = 0.5f;                                             // -27 dB
    EXPECT_EQ(EncodeLevelWord(record, false), EncodingBytes({0x00, 0xE5})); // -6912
}

TEST(LevelPanEncoding, PairEncoding)
{
    struct Case
    {
        float db;
        int word;
    };
    // 0 dB becomes -3.0103 × 256 = -770.6, cut to -770 = 0xFCFE. Below the minimum the word is
    // that of the minimum itself, without the offset: -60 × 256 = -15360 = 0xC400.
    const Case cases[] = {
        {0.f, 0xFCFE},   // -3.01 dB
        {-6.f, 0xF6FE},  // -9.01 dB
        {-60.f, 0xC0FE}, // -63.01 dB: at the minimum it is still audible
        {-100.f, 0xC400}, {-kInf, 0xC400}, {200.f, 0x7FFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodePairWord(c.db, -60.f), Word(c.word)) << c.db;
}

TEST(LevelPanEncoding, PairDecoding)
{
    struct Case
    {
        int word;
        float db;
    };
    // The word is limited to the maximum before 3.0103 dB is added, so 0x7FFF (almost 128 dB)
    // gives 6 + 3.0103. The floor applies after the addition.
    const Case cases[] = {
        {0xFCFE, 0.0f},                                           // 0.0025 dB rounds to 0 near zero
        {0x0000, 3.0103f}, {0xC400, -56.9897f}, {0x8000, -60.0f}, // -128 dB + 3.01 is below the floor
        {0x7FFF, 9.0103f},                                        // limited to the maximum first
    };
    for (const Case& c : cases)
        EXPECT_NEAR(DecodePairWord(Word(c.word), -60.f, 6.f), c.db, 1e-3f) << std::hex << c.word;
    // Exact on purpose: rounding to zero and flooring must land on these values, not merely near
    // them.
    EXPECT_EQ(DecodePairWord(Word(0xFCFE), -60.f, 6.f), 0.0f);
    EXPECT_EQ(DecodePairWord(Word(0x8000), -60.f, 6.f), -60.0f);
}

TEST(LevelPanEncoding, PanLaw)
{
    struct Case
    {
        float pan;
        float db;
        int left;
        int right;
    };
    // Left follows the cosine and right the sine of pan × 90 degrees. At 0.25 that is cos 22.5° =
    // 0.9239, or -0.688 dB, word -176 = 0xFF50, and sin 22.5° = 0.3827, or -8.343 dB, word -2135 =
    // 0xF7A9.
    const Case cases[] = {
        {0.5f, 0.f, 0xFCFE, 0xFCFE},
        {0.0f, 0.f, 0x0000, 0x8000},
        {1.0f, 0.f, 0x8000, 0x0000},
        {0.25f, 0.f, 0xFF50, 0xF7A9},
        // Below the minimum: floor words, silence only on the side a hard pan turns off.
        {0.5f, -70.f, 0xC400, 0xC400},
        {0.0f, -70.f, 0xC400, 0x8000},
        {1.0f, -70.f, 0x8000, 0xC400},
        {0.3f, -70.f, 0xC400, 0xC400},
    };
    for (const Case& c : cases)
    {
        const PanWords words = PanLaw(c.pan, c.db, -60.f);
        EXPECT_EQ(words.left, Word(c.left)) << c.pan << " " << c.db;
        EXPECT_EQ(words.right, Word(c.right)) << c.pan << " " << c.db;
    }
    // The left word comes first, each word low byte first.
    EXPECT_EQ(PanLawBytes(0.25f, 0.f, -60.f), EncodingBytes({0x50, 0xFF, 0xA9, 0xF7}));
}

TEST(LevelPanEncoding, ReversePanLaw)
{
    struct Case
    {
        int left;
        int right;
        float pan;
        float db;
    };
    // The level comes from the summed power of both sides: two words at 0 dB give +3.01 dB, while
    // 0xFF50 with 0xF7A9 adds up to 0 dB again.
    const Case cases[] = {
        {0xFCFE, 0xFCFE, 0.5f, 0.0f},
        {0x8000, 0x0000, 1.0f, 0.0f},
        {0x0000, 0x8000, 0.0f, 0.0f},
        {0x0000, 0x0000, 0.5f, 3.0103f},
        {0xC400, 0xC400, 0.5f, -56.9897f},
        {0xFF50, 0xF7A9, 0.25f, 0.0f},
        // No floor here: a silent pair gives 4 × the minimum, and no pan (the centre).
        {0x8000, 0x8000, 0.5f, -128.0f},
    };
    for (const Case& c : cases)
    {
        const PanLevel result = ReversePanLaw(Word(c.left), Word(c.right), -60.f, 6.f);
        EXPECT_NEAR(result.pan, c.pan, 1e-3f) << std::hex << c.left << " " << c.right;
        EXPECT_NEAR(result.levelDb, c.db, 1e-2f) << std::hex << c.left << " " << c.right;
    }
    EXPECT_EQ(ReversePanLaw(Word(0xFCFE), Word(0xFCFE), -60.f, 6.f).levelDb, 0.0f);
    // One audible side is enough to know the pan; only two silent words leave it open.
    EXPECT_FALSE(ReversePanLaw(Word(0x8000), Word(0x8000), -60.f, 6.f).panKnown);
    EXPECT_TRUE(ReversePanLaw(Word(0x8000), Word(0xC400), -60.f, 6.f).panKnown) << "hard right at -60 dB";
}

TEST(LevelPanEncoding, MixerPanLaw)
{
    const StereoGains centre = MixerPanLaw(0.5f, 1.f);
    // The gain passes through a word: -770 / 256 = -3.0078 dB gives 0.70731. The plain cosine,
    // 0.70711, would fail this tolerance.
    EXPECT_NEAR(centre.left, 0.70731f, 1e-5f);
    EXPECT_EQ(centre.left, centre.right);

    // A 0 dB ceiling, and a silent side at -128 dB.
    const StereoGains left = MixerPanLaw(0.f, 2.f);
    EXPECT_EQ(left.left, 1.0f);
    // 10^(-128 / 20) = 3.98e-7, so the silent side is tiny but not zero.
    EXPECT_NEAR(left.right, 3.98e-7f, 1e-9f);
    const StereoGains right = MixerPanLaw(1.f, 0.5f);
    EXPECT_NEAR(right.left, 3.98e-7f, 1e-9f);
    EXPECT_NEAR(right.right, 0.5f, 2e-3f);
}
