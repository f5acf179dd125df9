/*
 * Keeps a float or a byte string in one eight-byte union, and puts longer strings in an owned heap
 * buffer. Kind and size together tell whether the union holds a pointer, so the old buffer must be
 * released before either of them changes. The public readers and writers take the mutex and pass
 * the work to private helpers, which leave locking to their callers. The mutex is not recursive,
 * so code that holds it must not call those public methods on the same value.
 */
#include "Controller/ParamValue.h"

#include <algorithm>
#include <cstring>
#include <iomanip>
#include <sstream>

#include "CLog.h"

namespace Tarvel
{

namespace
{
constexpr const char* kParamValueCategory = "internal";
}

ParamValue::ParamValue()
    : m_inline{}
{
}

ParamValue::ParamValue(float number)
    : m_inline{}
    , m_byteSize(4)
{
    m_number = number;
}

ParamValue::ParamValue(const ParamValue& other)
    : ParamValue()
{
    *this = other;
}

ParamValue::ParamValue(ParamValue&& other) noexcept
    : m_inline{}
{
    const std::lock_guard<std::mutex> lock(other.m_mutex);
    StealLocked(other);
}

// Two threads assigning a = b and b = a would deadlock if each held its own lock while waiting for
// the other. The price of the snapshot is that a change to the source between the two locks is not
// seen.
ParamValue& ParamValue::operator=(const ParamValue& other)
{
    if (this == &other)
        return *this;
    // A snapshot of the source under its lock, then the copy under ours: never both locks.
    int32_t kind = Number;
    float number = 0.f;
    std::string bytes;
    {
        const std::lock_guard<std::mutex> lock(other.m_mutex);
        kind = other.m_kind;
        if (kind == Number)
            number = other.m_number;
        else
            bytes.assign(reinterpret_cast<const char*>(other.BytesLocked()), other.m_byteSize);
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (kind == Number)
    {
        ReleaseHeap();
        m_kind = Number;
        m_byteSize = 4;
        m_number = number;
    }
    else
    {
        SetBytesLocked(bytes.data(), bytes.size());
    }
    return *this;
}

ParamValue& ParamValue::operator=(ParamValue&& other) noexcept
{
    if (this == &other)
        return *this;
    // Both values change here, so both locks are needed at once; scoped_lock takes them without
    // deadlock whatever the order. The self-check above also keeps the same mutex from being
    // locked twice.
    const std::scoped_lock lock(m_mutex, other.m_mutex);
    ReleaseHeap();
    StealLocked(other);
    return *this;
}

// Copying the eight inline bytes carries whichever union member is live, the heap pointer
// included. Any buffer of this value must be released beforehand, or its pointer is overwritten
// and the memory lost.
void ParamValue::StealLocked(ParamValue& other) noexcept
{
    std::memcpy(m_inline, other.m_inline, sizeof(m_inline));
    m_capacity = other.m_capacity;
    m_byteSize = other.m_byteSize;
    m_kind = other.m_kind;
    // The source keeps no buffer: it becomes the float 0.
    other.m_capacity = 0;
    other.m_byteSize = 4;
    other.m_kind = Number;
    other.m_number = 0.f;
}

ParamValue::~ParamValue()
{
    ReleaseHeap();
}

// Inline values keep their bytes and size. After a heap buffer is freed, size 0 makes
// HasHeapBuffer false, so a second call, such as the destructor's, does not delete it again.
void ParamValue::ReleaseHeap()
{
    if (HasHeapBuffer())
    {
        delete[] m_heap;
        std::memset(m_inline, 0, sizeof(m_inline));
        m_byteSize = 0;
    }
    m_capacity = 0;
}

uint8_t* ParamValue::Storage()
{
    return HasHeapBuffer() ? m_heap : m_inline;
}

const uint8_t* ParamValue::GetBytes() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return BytesLocked();
}

int32_t ParamValue::GetKind() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_kind;
}

size_t ParamValue::GetByteSize() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<size_t>(m_byteSize);
}

void ParamValue::SetBytes(const void* source, size_t length)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    SetBytesLocked(source, length);
}

void ParamValue::SetBytesLocked(const void* source, size_t length)
{
    if (length <= sizeof(m_inline))
    {
        // Copied aside first: the source may be this value's own heap buffer.
        uint8_t bytes[sizeof(m_inline)] = {};
        if (source != nullptr && length > 0)
            std::memcpy(bytes, source, length);
        ReleaseHeap();
        std::memcpy(m_inline, bytes, sizeof(m_inline));
    }
    else
    {
        // A buffer is kept while it is large enough and at most twice the new length: one of 100
        // bytes serves 50 to 100 bytes, and 49 bytes get a new one. A large buffer is thus not
        // held for a much shorter string.
        const bool reuse = HasHeapBuffer() && m_capacity >= length && m_capacity <= 2 * static_cast<uint64_t>(length);
        if (reuse)
        {
            if (source == nullptr)
                std::memset(m_heap, 0, length);
            else if (source != m_heap)
                std::memmove(m_heap, source, length);
        }
        else
        {
            // Allocated and filled before the old buffer goes, because the source may lie in the
            // old one, and because a failed allocation then leaves the value as it was.
            auto* buffer = new uint8_t[length];
            if (source != nullptr)
                std::memcpy(buffer, source, length);
            else
                std::memset(buffer, 0, length);
            ReleaseHeap();
            m_heap = buffer;
            m_capacity = length;
        }
    }
    // Set last, since ReleaseHeap above still had to judge the old kind and size.
    m_kind = Bytes;
    m_byteSize = length;
}

bool ParamValue::SetData(const void* source, int32_t kind, size_t size)
{
    if (source == nullptr)
        return false;
    // A refusal is logged once the value's lock is released: no log sink runs under it.
    std::string refusal;
    const bool stored = [&] {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (kind == Number)
        {
            // Never more than the caller gave: a short source leaves the float's other bytes zero.
            float number = 0.f;
            std::memcpy(&number, source, std::min(size, sizeof(number)));
            ReleaseHeap();
            m_kind = Number;
            m_byteSize = 4;
            m_number = number;
            if (size == sizeof(number))
                return true;
            refusal = "datasize should be 4";
            return false;
        }
        if (kind == Bytes)
        {
            if (m_kind != Bytes)
            {
                refusal = "param value : data copied but buffer not initialized ";
                return false;
            }
            // The size set by SetBytes is a fixed limit here: 3 bytes put into an 8-byte value
            // leave five zeros behind them, and the size stays 8.
            if (size > m_byteSize)
            {
                refusal = "param value : data copied is bigger than the buffer size \n[LOG] ## mDataByteSize = " +
                          std::to_string(m_byteSize) + "\n[LOG] ## inDataSize = " + std::to_string(size);
                return false;
            }
            uint8_t* storage = Storage();
            // Copied aside first: the source may point into this value.
            const std::string copy(static_cast<const char*>(source), size);
            std::memset(storage, 0, m_byteSize);
            std::memcpy(storage, copy.data(), size);
            return true;
        }
        refusal = "\n[LOG] ## mType = " + std::to_string(m_kind);
        return false;
    }();
    if (!stored)
        TLOG(kParamValueCategory, CLog::Error, refusal);
    return stored;
}

void ParamValue::SetNumber(float number)
{
    SetData(&number, Number, sizeof(number));
}

float ParamValue::GetNumber() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_kind == Number ? m_number : 0.f;
}

std::string ParamValue::GetText() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return TextLocked();
}

// For a number this gives the raw bytes of the float, not its digits: 1.0 starts with a zero byte
// on a little-endian machine and gives an empty text. Byte data without a zero byte is returned
// whole, so no terminator is needed.
std::string ParamValue::TextLocked() const
{
    const auto* bytes = reinterpret_cast<const char*>(BytesLocked());
    const size_t size = m_kind == Number ? std::min<size_t>(m_byteSize, 4) : static_cast<size_t>(m_byteSize);
    const auto* end = static_cast<const char*>(std::memchr(bytes, 0, size));
    return std::string(bytes, end != nullptr ? static_cast<size_t>(end - bytes) : size);
}

bool ParamValue::HoldsBytes(std::string_view bytes) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_kind != Bytes || bytes.size() != m_byteSize)
        return false;
    // An empty view may carry a null pointer, which memcmp must not be given even for length 0.
    return bytes.empty() || std::memcmp(BytesLocked(), bytes.data(), bytes.size()) == 0;
}

std::ostream& ParamValue::WriteTo(std::ostream& stream) const
{
    // The text is made under the lock and written after it, so a slow stream does not hold up
    // other threads.
    std::string out;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_kind == Number)
        {
            std::ostringstream text;
            // The classic locale keeps the decimal point a '.' whatever the global locale is. With
            // 7 digits, 1234567 is written in full and 12345678 becomes 1.234568e+07.
            text.imbue(std::locale::classic());
            text << std::setprecision(7) << m_number;
            out = text.str();
        }
        else
        {
            out = TextLocked();
        }
    }
    return stream << out;
}

} // namespace Tarvel
