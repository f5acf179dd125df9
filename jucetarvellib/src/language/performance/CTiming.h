#pragma once

#include <cstdint>
#include <string>

namespace Tarvel
{

// Measures from construction to destruction and then writes "NAME : ELAPSED UNIT" to the log,
// in its category and level, when those are enabled. Belongs to the thread that made it.
class CTiming
{
public:
    CTiming(std::string name, int level, std::string category, bool milliseconds = true);
    virtual ~CTiming();
    CTiming(const CTiming&) = delete;
    CTiming& operator=(const CTiming&) = delete;

    virtual const char* GetUnitName() const;
    // Stops the clock on the first call; later calls return the same value. Truncated.
    int32_t GetElapsed();

protected:
    std::string m_name;
    std::string m_category;
    int m_level;
    bool m_milliseconds;
    int64_t m_startNanos;
    int64_t m_stopNanos = 0; // 0: still running

    void WriteLogLine();
};

namespace JuceTarvelLib::Performance
{

// Receives the measurements of ScopedTimer objects.
class ITimerListener
{
public:
    virtual ~ITimerListener() = default;
    virtual void OnTimerMeasured(const std::string& name, const std::string& unit, double value) = 0;
};

// A CTiming that also hands its measurement to a listener (not owned, may be null), in
// milliseconds, whether or not the log category is enabled.
class ScopedTimer : public CTiming
{
public:
    ScopedTimer(std::string name, int level, std::string category, ITimerListener* listener);
    ~ScopedTimer() override;

private:
    ITimerListener* m_listener;
};

} // namespace JuceTarvelLib::Performance

} // namespace Tarvel
