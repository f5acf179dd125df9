#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The firmware state records of the BT4 and BTXR interfaces and the accessors that read and
// write one setting of a record by (state code, index). The state code is the number of the
// first word of the setting's field; the index picks a bit, an array element or nothing,
// by the field's shape.
//
// The accessors are plain functions over a record the caller owns: they do not talk to the
// device, allocate, lock or log, and keep nothing between calls. Any thread, as long as the
// caller serialises access to the record. A failed call leaves the record and the output as
// they were.
namespace Tarvel::Baltaro
{

// A record as the device sends it: little-endian 16-bit words, kept as bytes.
template <size_t Words>
struct FirmwareRecord
{
    static constexpr size_t kWords = Words;
    static constexpr size_t kBytes = Words * 2;

    std::array<uint8_t, kBytes> bytes{};

    uint16_t Word(size_t index) const { return static_cast<uint16_t>(bytes[2 * index] | (bytes[2 * index + 1] << 8)); }
    void SetWord(size_t index, uint16_t value)
    {
        bytes[2 * index] = static_cast<uint8_t>(value & 0xFF);
        bytes[2 * index + 1] = static_cast<uint8_t>(value >> 8);
    }
};

namespace Bt4Fw
{
using bt4_state_t = FirmwareRecord<350>;
} // namespace Bt4Fw

namespace BtxrFw
{
using btxr_state_t = FirmwareRecord<133>;
} // namespace BtxrFw

// Text fields hold 16 bytes, copied as they are: no terminator is added or required.
constexpr size_t kStateTextBytes = 16;
// What a text field is written with: exactly kStateTextBytes bytes, a longer text cut before
// a character that would not fit whole, a shorter one padded with zeros.
std::vector<uint8_t> StateTextPayload(const std::string& text);
// On the BTXR's whole-word bit fields this index reads or writes the whole word.
constexpr uint16_t kWholeWordIndex = 0xCAFE;

// `out` is a 16-bit cell or, for the name (code 342), 16 bytes. A code that names no field
// leaves `out` as it was and answers true; an index outside the field answers false.
bool GetBt4StateValue(const Bt4Fw::bt4_state_t* state, uint16_t code, uint16_t index, void* out);
// `value` is a 16-bit cell or, for code 342, 16 bytes. Codes that name no field, the fields
// only the device changes and indexes outside a field are ignored; no marks are written.
void SetBt4StateValue(uint16_t code, uint16_t index, const void* value, Bt4Fw::bt4_state_t* state);

// The number of bytes read (2, 16 for a text field, 1 for a whole word read through
// kWholeWordIndex); 0 when the code names no field or the index is outside it.
uint8_t GetBtxrStateValue(const BtxrFw::btxr_state_t* state, uint16_t code, uint16_t index, void* out);
// Stores the value and writes the section's mark word. False, with nothing written, for a
// code that names no field, an index outside it or a write the input's connector does not
// take; false also for the mark words themselves (3, 31, 97), which are stored all the same.
bool SetBtxrStateValue(BtxrFw::btxr_state_t* state, uint16_t code, uint16_t index, const void* value);

} // namespace Tarvel::Baltaro
