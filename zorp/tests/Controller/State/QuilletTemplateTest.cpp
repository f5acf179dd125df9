// The controller template's sample-rate and buffer-size logic, without a device.
#include "Controller/State/QuilletStateControllerBase.h"

#include "BaltaroLib/QL2Device.h"
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace
{

struct Record
{
    uint16_t words[23];
};

enum Param : uint16_t
{
    First = 0,
};

enum Index : uint16_t
{
};

class BareQuillet
    : public Tarvel::Quillet::QuilletStateControllerBase<Record, Param, Index, Tarvel::BaltaroLib::QL2Device>
{
public:
    BareQuillet(Tarvel::Baltaro::IStateControllerHost* host, Tarvel::Baltaro::ParameterSet* registry)
        : QuilletStateControllerBase(host, DeviceRef(), registry, false)
    {
        Start();
    }
};

class QuilletTemplate : public ::testing::Test
{
protected:
    void SetUp() override { StateTest::LoadRegistry(registry, "QL2"); }

    const Tarvel::Baltaro::USBParameter& Param(const std::string& name) { return registry.GetParamByName(name); }

    StateTest::RecordingHost host;
    Tarvel::Baltaro::ParameterSet registry;
};

} // namespace

TEST_F(QuilletTemplate, SampleRateInstallsTheBufferSizesItOffers)
{
    BareQuillet controller(&host, &registry);
    const auto& rate = Param("Sample Rate");
    const auto& bufferSize = Param("Buffer Size");
    StateTest::SetScaled(registry, "Sample Rate", 48000.0f);
    StateTest::SetScaled(registry, "Buffer Size", 256.0f);

    // The first report always goes out, with the buffer size for the new items.
    controller.OnSampleRateChanged(0, 40, 48000);
    auto reports = host.Reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].id, rate.id);
    EXPECT_FLOAT_EQ(reports[0].value, 0.2f);
    EXPECT_EQ(reports[1].id, bufferSize.id);
    EXPECT_FLOAT_EQ(reports[1].value, bufferSize.value.GetNumber());

    host.Clear();
    controller.OnSampleRateChanged(0, 40, 48000);
    EXPECT_TRUE(host.Reports().empty()) << "equal to the registry";

    const struct
    {
        uint32_t rate;
        size_t items;
        uint32_t bufferSize;
        bool sent;
    } cases[] = {
        {96000, 10, 8192, false}, // not offered at this rate
        {96000, 10, 4096, true},
        {192000, 11, 8192, true},
        {32000, 11, 16, true}, // a rate outside the groups: items kept, no check
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.bufferSize);
        controller.OnSampleRateChanged(0, 40, c.rate);
        StateTest::SetScaled(registry, "Sample Rate", static_cast<float>(c.rate));
        EXPECT_EQ(bufferSize.items.size(), c.items);
        host.Clear();
        controller.OnBufferSizeRead(c.bufferSize);
        EXPECT_EQ(host.ReportsOf(bufferSize.id).size(), c.sent ? 1u : 0u);
    }

    StateTest::SetScaled(registry, "Buffer Size", 256.0f);
    host.Clear();
    controller.OnBufferSizeRead(256);
    EXPECT_TRUE(host.Reports().empty()) << "equal to the registry";
}

// The buffer-size task reads every 50 ms; a size read again is handed to the message thread
// again only after a buffer-size write (which the driver may have refused) or a new rate, and
// every twentieth read, which puts right a record changed some other way.
TEST_F(QuilletTemplate, ASizeReadAgainIsComparedAfterAWriteANewRateOrTwentyReads)
{
    BareQuillet controller(&host, &registry);
    const auto& bufferSize = Param("Buffer Size");
    StateTest::SetScaled(registry, "Sample Rate", 48000.0f);
    controller.OnSampleRateChanged(0, 40, 48000);
    StateTest::SetScaled(registry, "Buffer Size", 256.0f);
    const auto sentAfter = [&](auto&& step) {
        host.Clear();
        step();
        return host.ReportsOf(bufferSize.id).size();
    };

    EXPECT_EQ(sentAfter([&] { controller.OnBufferSizeRead(512); }), 1u);
    EXPECT_EQ(sentAfter([&] {
                  for (int i = 0; i < 19; ++i)
                      controller.OnBufferSizeRead(512);
              }),
              0u);
    EXPECT_EQ(sentAfter([&] { controller.OnBufferSizeRead(512); }), 1u) << "the twentieth read again";
    EXPECT_EQ(sentAfter([&] { controller.OnBufferSizeRead(1024); }), 1u) << "a new size";

    controller.SetParam(bufferSize.id, bufferSize.value.GetNumber(), std::string());
    EXPECT_EQ(sentAfter([&] { controller.OnBufferSizeRead(1024); }), 1u) << "after a write";
    controller.OnSampleRateChanged(0, 40, 96000);
    EXPECT_EQ(sentAfter([&] { controller.OnBufferSizeRead(1024); }), 1u) << "after a new rate";
}

// The interface's poll thread and the polling thread both follow the rate, and the rate
// replaces the buffer-size items the buffer-size task reads.
TEST_F(QuilletTemplate, RateAndBufferSizeFromTwoThreads)
{
    BareQuillet controller(&host, &registry);
    host.SetRecording(false);
    std::thread pollThread([&] {
        for (int i = 0; i < 500; ++i)
            controller.OnSampleRateChanged(0, 40, i % 2 == 0 ? 48000 : 96000);
    });
    for (int i = 0; i < 500; ++i)
        controller.OnBufferSizeRead(i % 2 == 0 ? 4096 : 64);
    pollThread.join();
    EXPECT_GT(host.Total(), 500u);
}

TEST_F(QuilletTemplate, MapWithoutBufferSizeFailsConstruction)
{
    registry.deviceParams.erase(Param("Buffer Size").id);
    EXPECT_THROW(BareQuillet(&host, &registry), std::out_of_range);
}
