// The log view while worker threads and the message thread log at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>
#include <vector>

#include "CLog.h"
#include "MessagePump.h"
#include "rest/widgets/displays/LoggerOutputView.h"

namespace
{
using Tarvel::JuceTarvelLib::LoggerOutputView;

// Writes lines to the shared logger from four workers and the message thread, then checks that the
// attached view received them. The workers start together, the message thread alternates between
// logging and dispatching, and after the joins the remaining lines are pumped into the document.
void LoggerOutputViewThreadedLog(const std::string& text)
{
    std::ostringstream message;
    message << text;
    CLog::GetInstance()->Write("gui", CLog::Info, message);
}

TEST(LoggerOutputViewThreadedTest, WorkersAndTheMessageThreadLogTogether)
{
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    auto view = std::make_unique<LoggerOutputView>("log");
    view->AttachToLogger();
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([t, &go] {
            // Holds every worker until all are created, so that their writes overlap.
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < kLines; ++i)
                LoggerOutputViewThreadedLog("worker " + std::to_string(t) + " line " + std::to_string(i));
        });
    go = true;
    // The message thread logs too, and keeps its loop running so the view can insert lines.
    for (int i = 0; i < kLines; ++i)
    {
        LoggerOutputViewThreadedLog("message thread line " + std::to_string(i));
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }
    // No messages are dispatched while joining, so a worker's Write must finish without the
    // message thread.
    for (std::thread& worker : workers)
        worker.join();
    // (4 + 1) * 200 = 1000 lines; the wait below ends only at 1001 or more.
    const int expected = (kThreads + 1) * kLines;
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return view->GetDocument().getNumLines() > expected; },
                                               std::chrono::seconds(30)))
        << view->GetDocument().getNumLines();
    EXPECT_TRUE(view->GetDocument().getAllContent().contains("worker 3 line 199"));
    view.reset();
}

} // namespace
