/*
 * Opens an audio interface on a scripted driver before each test: the six mixer counts go into the
 * fake, the API object loads its function table, and Open runs against both, so a test starts with
 * audio ready.
 */
#pragma once

#include "FakeDriver.h"

#include "DeviceRecord.h"
#include "InterfaceContext.h"
#include "driver/TUSBAudioInterface.h"
#include "driver/TUsbAudioApiDll.h"

#include <gtest/gtest.h>

#include <memory>

// A driver audio interface opened over the fake driver table, with a software mixer of
// 4 + 4 + 4 sources and 4 + 4 + 10 destinations.
class DriverFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const uint32_t counts[6] = {4, 4, 4, 4, 4, 10}; // ids 100 to 105
        for (uint32_t i = 0; i < 6; ++i)
            fake.dspReplies[100 + i] = {static_cast<uint8_t>(counts[i]), 0, 0, 0};
        ASSERT_EQ(api.LoadFromTable(FakeDriver::Table()), 0u);
        record.identifier.vid = 0x1234;
        record.identifier.pid = 0x4;
        record.identifier.uid = "USB\\VID_1234&PID_0004\\5&1";
        context.driverApi = &api;
        context.index = 0;
        context.managerKind = 3;
        audio = std::make_unique<Tarvel::USB::TUSBAudioInterface>(&record);
        ASSERT_EQ(audio->Open(context), Tarvel::USB::DeviceStatus::Success);
        // Drops the requests recorded during Open, so a test counts only its own. Other records,
        // such as openCalls, stay.
        fake.ClearRequests();
    }

    // Ends audio while record, api and fake still exist.
    void TearDown() override { audio.reset(); }

    FakeDriver fake;
    Tarvel::USB::TUsbAudioApiDll api;
    Tarvel::USB::DeviceRecord record;
    Tarvel::USB::InterfaceContext context;
    std::unique_ptr<Tarvel::USB::TUSBAudioInterface> audio;
};
