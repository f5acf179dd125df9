#pragma once

// Shared pieces of the facade tests: a driver audio interface over the fake driver table,
// held the way the device manager holds it (shared), and a capture of log lines.

#include "BTDeviceLogCapture.h"
#include "FakeDriver.h"

#include "DeviceRecord.h"
#include "InterfaceContext.h"
#include "driver/TUSBAudioInterface.h"
#include "driver/TUsbAudioApiDll.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class FacadeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A software mixer of 4 + 4 + 4 sources and 4 + 4 + 10 destinations (ids 100 to 105).
        const uint32_t counts[6] = {4, 4, 4, 4, 4, 10};
        for (uint32_t i = 0; i < 6; ++i)
            fake.dspReplies[100 + i] = {static_cast<uint8_t>(counts[i]), 0, 0, 0};
        ASSERT_EQ(api.LoadFromTable(Table()), 0u);
        record.identifier.vid = 0x1D5A;
        record.identifier.pid = 0xAF70;
        record.identifier.uid = "USB\\VID_1D5A&PID_AF70\\5&1";
        context.driverApi = &api;
        context.index = 0;
        context.managerKind = 3;
        audio = std::make_shared<Tarvel::USB::TUSBAudioInterface>(&record);
        ASSERT_EQ(audio->Open(context), Tarvel::USB::DeviceStatus::Success);
        fake.ClearRequests();
        std::lock_guard<std::mutex> lock(fake.mutex);
        fake.dspWrites.clear();
    }
    void TearDown() override { audio.reset(); }

    // The function table the interface is opened over; a test may add entries.
    virtual Tarvel::USB::TUsbAudioApiFunctions Table() { return FakeDriver::Table(); }

    FakeDriver fake;
    Tarvel::USB::TUsbAudioApiDll api;
    Tarvel::USB::DeviceRecord record;
    Tarvel::USB::InterfaceContext context;
    std::shared_ptr<Tarvel::USB::TUSBAudioInterface> audio;
};
