#pragma once

#include <atomic>
#include <cstdint>

namespace Tarvel::Baltaro
{

// Whether a value a poll has read goes over to the message thread, which compares it with the
// registry: a value the same as the last one handed over waits for Forget (after a write of it,
// or when what it is compared with changed) or for every recheck-th read, which puts right a
// record changed some other way. Passes is called by one polling thread; Forget by any.
class HandOverFilter
{
public:
    explicit HandOverFilter(uint32_t recheckReads)
        : m_recheckReads(recheckReads)
    {
    }

    bool Passes(int64_t value)
    {
        if (m_handedOver.exchange(value) == value && ++m_sameReads % m_recheckReads != 0)
            return false;
        m_sameReads = 0;
        return true;
    }

    void Forget() { m_handedOver = kNone; }

private:
    static constexpr int64_t kNone = -1;
    const uint32_t m_recheckReads;
    std::atomic<int64_t> m_handedOver{kNone};
    uint32_t m_sameReads = 0; // the reads in a row that gave the handed-over value again
};

} // namespace Tarvel::Baltaro
