#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

namespace Tarvel
{

// The value of a registry parameter: a 32-bit float, or a byte string (a text or an array).
// Up to 8 bytes are held inline; longer byte strings live in an owned heap buffer.
//
// The registry is written on the message thread while the polling and sender threads copy
// records and read their values, so every operation takes the value's own lock. GetBytes
// hands out the buffer itself: use it on the message thread only.
class ParamValue
{
public:
    enum Kind : int32_t
    {
        Bytes = 0,
        Number = 1,
    };

    // The float 0 with no bytes yet: the map reader makes it a number or sized byte data.
    ParamValue();
    // That number, as SetNumber would make it (without taking the lock of a value no other
    // thread can see yet).
    explicit ParamValue(float number);
    ParamValue(const ParamValue& other);
    ParamValue(ParamValue&& other) noexcept;
    ParamValue& operator=(const ParamValue& other);
    ParamValue& operator=(ParamValue&& other) noexcept;
    virtual ~ParamValue();

    // Makes the value byte data of that length: the source's bytes, or zeros without one.
    void SetBytes(const void* source, size_t length);
    // Kind Number stores a float (4 bytes expected; any other size is logged and false).
    // Kind Bytes copies into the existing byte buffer, which must be large enough; the rest
    // of the buffer is zeroed. False, with a log line, when refused.
    bool SetData(const void* source, int32_t kind, size_t size);
    void SetNumber(float number);

    int32_t GetKind() const;
    bool IsNumber() const { return GetKind() == Number; }
    size_t GetByteSize() const;
    const uint8_t* GetBytes() const;
    // The float of a number value; 0 for byte data.
    float GetNumber() const;
    // The bytes up to the first zero byte.
    std::string GetText() const;
    // True when the value holds exactly these bytes (same length, same bytes).
    bool HoldsBytes(std::string_view bytes) const;

    // A float with 7 significant digits; byte data up to its first zero byte.
    std::ostream& WriteTo(std::ostream& stream) const;

private:
    // Takes the other's value and buffer, leaving it the float 0; the caller holds the locks.
    void StealLocked(ParamValue& other) noexcept;
    bool HasHeapBuffer() const { return m_kind == Bytes && m_byteSize > sizeof(m_inline); }
    void ReleaseHeap();
    uint8_t* Storage();
    const uint8_t* BytesLocked() const { return HasHeapBuffer() ? m_heap : m_inline; }
    void SetBytesLocked(const void* source, size_t length);
    std::string TextLocked() const;

    union
    {
        float m_number;
        uint8_t m_inline[8];
        uint8_t* m_heap;
    };
    uint64_t m_capacity = 0;
    uint64_t m_byteSize = 0;
    int32_t m_kind = Number;
    mutable std::mutex m_mutex;
};

} // namespace Tarvel
