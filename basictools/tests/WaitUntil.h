// Waiting on a condition in tests that watch another process or thread, and reading a file
// that process wrote.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

namespace TestSupport
{

// A sanitizer's build runs every program several times slower than the plain one (ThreadSanitizer
// five to fifteen times): a wait that a plain build's program meets with room to spare is as
// much longer there, so that a test fails on a fault, not on the sanitizer's cost.
#if defined(__SANITIZE_THREAD__)
#define QC_TEST_WAIT_SCALE 6
#elif defined(__SANITIZE_ADDRESS__)
#define QC_TEST_WAIT_SCALE 3
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QC_TEST_WAIT_SCALE 6
#elif __has_feature(address_sanitizer)
#define QC_TEST_WAIT_SCALE 3
#endif
#endif
#ifndef QC_TEST_WAIT_SCALE
#define QC_TEST_WAIT_SCALE 1
#endif

template <typename Duration>
constexpr Duration ScaledWait(Duration limit)
{
    return limit * QC_TEST_WAIT_SCALE;
}

// Polls every 10 ms (or as often as asked, for a state that lasts only a few tens of
// milliseconds); false when the limit (scaled for a sanitizer's build) passes first.
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit,
                      std::chrono::milliseconds every = std::chrono::milliseconds(10))
{
    const auto end = std::chrono::steady_clock::now() + ScaledWait(limit);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(every);
    }
    return true;
}

// The threads of this process now.
inline size_t ThreadsOfThisProcess()
{
    size_t count = 0;
    std::error_code ignored;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", ignored);
         !ignored && it != std::filesystem::directory_iterator(); it.increment(ignored))
        ++count;
    return count;
}

// The whole file; empty when it cannot be read.
inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace TestSupport
