/*
 * Times a scope with a monotonic clock and reports the result on destruction. The first GetElapsed
 * call freezes the stop time, so the listener and the log line get the same measurement.
 */
#include "language/performance/CTiming.h"

#include <chrono>

#include "CLog.h"

namespace Tarvel
{

namespace
{

int64_t NowNanos()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

CTiming::CTiming(std::string name, int level, std::string category, bool milliseconds)
    : m_name(std::move(name))
    , m_category(std::move(category))
    , m_level(level)
    , m_milliseconds(milliseconds)
    , m_startNanos(NowNanos())
{
}

CTiming::~CTiming()
{
    GetElapsed();
    WriteLogLine();
}

const char* CTiming::GetUnitName() const
{
    return m_milliseconds ? "ms" : "micros";
}

int32_t CTiming::GetElapsed()
{
    if (m_stopNanos == 0)
        m_stopNanos = NowNanos();
    // 1999999 ns gives 1 in milliseconds and 1999 in microseconds.
    const int64_t elapsed = m_stopNanos - m_startNanos;
    return static_cast<int32_t>(m_milliseconds ? elapsed / 1000000 : elapsed / 1000);
}

void CTiming::WriteLogLine()
{
    // Called from the base destructor, GetUnitName resolves to CTiming's own version, even for a
    // derived object.
    TLOG(m_category, m_level, m_name << " : " << GetElapsed() << " " << GetUnitName());
}

namespace JuceTarvelLib::Performance
{

ScopedTimer::ScopedTimer(std::string name, int level, std::string category, ITimerListener* listener)
    : CTiming(std::move(name), level, std::move(category), true)
    , m_listener(listener)
{
}

ScopedTimer::~ScopedTimer()
{
    // Runs before the base destructor, so the listener's own time is not counted.
    const int32_t elapsed = GetElapsed();
    // Passing through float rounds values above 2^24: 16777217 arrives as 16777216.
    if (m_listener != nullptr)
        m_listener->OnTimerMeasured(m_name, "ms", static_cast<double>(static_cast<float>(elapsed)));
}

} // namespace JuceTarvelLib::Performance

} // namespace Tarvel
