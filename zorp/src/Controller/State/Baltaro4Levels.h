#pragma once

#include <array>
#include <cstdint>

// Level words of the BT4 firmware (signed 16-bit, 1/256 dB; -32768 is silence) and the
// mixer cells built of two of them (left and right gain of a channel in a mix).
// Threads: pure functions over plain values, called from any thread.
namespace Tarvel::Baltaro::BT4
{

constexpr int16_t kSilentWord = -32768;
// Dim levels of the speakers, by the index of "Speakers Dim Level".
constexpr std::array<double, 2> kDimLevels = {-10.0, -20.0};

// dB x 256, limited to the word and truncated toward zero. Minus infinity gives -32768 when
// `silence` is set, else 0.
int16_t DbWord(double dB, bool silence);
// The word of 20 log10(gain) (single precision); a gain of 0 is silence.
int16_t GainWord(float gain);
// The word of a dB value through its gain: 10^(d/20) when d is above the minimum (or at it,
// when the minimum does not mean off), else silence.
int16_t LevelWordOfDb(double dB, double minimum, bool minimumMeansOff);

struct CellWords
{
    int16_t left;
    int16_t right;
};
// Constant-power pan of a channel's level (dB, at or below the floor silent) over a pan of 0..1.
CellWords MixerCellWords(double dB, float pan, double floorDb = -127.0);

struct CellLevel
{
    float pan;
    double dB;
};
// The pan and level (rounded to 0.1 dB) a cell's two words stand for.
CellLevel DecodeMixerCellWords(int16_t left, int16_t right);

// Halves away from zero.
double RoundToTenth(double value);
// w / 256 limited to lo..hi.
double WordDb(int16_t word, double lo, double hi);
// The talkback level's dB from its word, through its gain, rounded to 0.1 dB.
double TalkbackLevelDb(int16_t word);
// The index of the dim level a word holds; kDimLevels.size() when it holds none.
int DimIndex(int16_t word);

} // namespace Tarvel::Baltaro::BT4
