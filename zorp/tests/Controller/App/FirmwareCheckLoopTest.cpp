// The firmware check loop: a check due with no unit to check waits for a wake, and a unit that
// comes (the wake) is checked at once; the stop ends the loop from any pause.
#include "Controller/App/FirmwareCheckLoop.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{

using namespace std::chrono_literals;
using TestSupport::WaitUntil;

class FakeFirmwareHost : public Tarvel::Baltaro::IFirmwareCheckHost
{
public:
    bool CanCheckFirmware() override
    {
        ++asked;
        return unit.load();
    }
    bool CheckFirmwareOnce() override
    {
        ++checks;
        return true;
    }
    void AnswerFirmwareCatalogueRequest() override { ++catalogues; }

    std::atomic<bool> unit{false};
    std::atomic<int> asked{0};
    std::atomic<int> checks{0};
    std::atomic<int> catalogues{0};
};

TEST(FirmwareCheckLoop, AUnitThatComesIsCheckedAtOnceAndTheStopEndsTheWait)
{
    FakeFirmwareHost host;
    std::atomic<bool> stop{false};
    Tarvel::Baltaro::FirmwareCheckLoop loop(host, stop);
    std::thread thread([&] { loop.Run(); });

    // No unit: asked, nothing checked. A catalogue request is answered meanwhile.
    ASSERT_TRUE(WaitUntil([&] { return host.asked.load() >= 2; }, 10s));
    EXPECT_EQ(host.checks.load(), 0);
    loop.AskCatalogue();
    EXPECT_TRUE(WaitUntil([&] { return host.catalogues.load() == 1; }, 10s));

    // A unit opened wakes the loop, which checks it then (not a hundred passes later).
    host.unit = true;
    loop.Wake();
    EXPECT_TRUE(WaitUntil([&] { return host.checks.load() == 1; }, 10s));

    // The unit goes, a check comes due (with no unit: the loop waits) and the stop ends it.
    host.unit = false;
    stop = true;
    loop.Wake();
    thread.join();
}

} // namespace
