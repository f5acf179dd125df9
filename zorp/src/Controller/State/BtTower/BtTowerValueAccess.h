#pragma once

// Conversions between the rack model's block words (and text fields) and registry values.
// A registry value is 0..1 for mapped and discrete records and the plain number for flags
// and raw words. Pure functions: any thread.

#include <cstdint>
#include <string>

namespace Tarvel::Baltaro
{
struct USBParameter;
}

namespace Tarvel::Baltaro::BtTower::ValueAccess
{

// Device word to registry value.
float FlagToValue(uint16_t word);
float InvertedFlagToValue(uint16_t word);
float RawToValue(uint16_t word);
// Through the record's mapping, the word read unsigned.
float MappedToValue(const USBParameter& record, uint16_t word);
// The record's normalised form of the word (items, mapping or lists).
float ScaledToValue(const USBParameter& record, uint16_t word);
// A signed level in 1/256 of the record's unit, clamped to its range and placed on 0..1.
float LevelToNormalized(const USBParameter& record, int16_t level);
// (x - low) / (high - low) clamped to 0..1; 0 for an empty range, which has no position.
float NormalizeInRange(float x, float low, float high);

// Registry value to device word.
// The value truncated toward zero; a value that is not a number gives 0.
uint16_t TruncatedWord(float value);
// 1 when the truncated value is 0, else 0.
uint16_t InvertedFlagWord(float value);
// The record's mapping of the value, rounded half away from zero.
uint16_t MappedWord(const USBParameter& record, float value);
// The record's scaled form of the value, truncated.
uint16_t ScaledWord(const USBParameter& record, float value);
// Decibels to a level word: infinite gives the below-minimum word (-32768 with the floor
// flag, else 0); otherwise dB x 256 clamped to the 16-bit range and truncated.
uint16_t DbToLevelWord(float decibels, bool floor);
// The record's scaled value (dB) to its level word. Below the record's minimum the value is
// silence and travels as the below-minimum word. The round trip through 10^(dB/20) and back
// in single precision is kept: the unit has always been sent its result.
uint16_t LevelWord(const USBParameter& record, float value, bool floor);

// The text a field of `size` bytes can take with its terminating zero byte: at most size - 1
// bytes, cut before a character that would not fit whole.
std::string TextForField(const std::string& text, int32_t size);

} // namespace Tarvel::Baltaro::BtTower::ValueAccess
