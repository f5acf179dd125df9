#include "MessageThreadTimer.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <ctime>

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace Tarvel
{

MessageThreadTimer::MessageThreadTimer(std::function<void()> onTick)
    : m_onTick(std::move(onTick))
    , m_fd(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC))
{
}

MessageThreadTimer::~MessageThreadTimer()
{
    if (m_registered)
        juce::LinuxEventLoop::unregisterFdCallback(m_fd);
    if (m_fd >= 0)
        ::close(m_fd);
}

void MessageThreadTimer::Start(int periodMs)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_fd < 0 || periodMs <= 0)
        return;
    if (!m_registered)
    {
        juce::LinuxEventLoop::registerFdCallback(
            m_fd,
            [this](int fd) {
                uint64_t expirations = 0;
                if (::read(fd, &expirations, sizeof expirations) != static_cast<ssize_t>(sizeof expirations))
                    return; // nothing expired (a stop or a restart came first)
                if (m_running && m_onTick)
                    m_onTick();
            },
            POLLIN);
        m_registered = true;
    }
    m_running = true;
    Arm(periodMs);
}

void MessageThreadTimer::Stop()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!m_running)
        return;
    m_running = false;
    Arm(0);
}

void MessageThreadTimer::Arm(int periodMs)
{
    itimerspec spec{};
    spec.it_interval.tv_sec = periodMs / 1000;
    spec.it_interval.tv_nsec = static_cast<long>(periodMs % 1000) * 1000000L;
    spec.it_value = spec.it_interval; // all zero disarms, and drops an expiry not yet read
    ::timerfd_settime(m_fd, 0, &spec, nullptr);
}

} // namespace Tarvel
