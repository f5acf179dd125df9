// Shared fixture for the state controllers against one virtual unit behind the simulated
// driver: opening the unit, loading its registry, the recording host, the driver call log and
// the state words.
#pragma once

#include "../tests/Controller/State/StateTestSupport.h"

#include "DeviceRecord.h"
#include "driver/TUSBAudioInterface.h"
#include "driver/TUsbAudioApiDll.h"

#include <qcsim_control.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace VirtualUnitTest
{

// What differs between the virtual units.
struct Unit
{
    const char* model;
    const char* serial;
    uint16_t productId;
};

// The simulator scenario holding just this unit.
inline std::string Scenario(const Unit& unit)
{
    return std::string(R"({"devices": [{"model": ")") + unit.model + R"(", "serial": ")" + unit.serial +
           R"("}]})";
}

// Four upper-case hex digits, as in a device instance path.
inline std::string Hex4(uint16_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out(4, '0');
    for (int i = 3; i >= 0; --i, value = static_cast<uint16_t>(value >> 4))
        out[static_cast<size_t>(i)] = digits[value & 0xF];
    return out;
}

struct Logged
{
    qcsim_log_entry entry{};
    std::vector<uint8_t> data;
};

// The driver calls of one name, oldest first.
inline std::vector<Logged> LoggedCalls(const char* call)
{
    std::vector<Logged> out;
    for (uint32_t i = 0; i < qcsim_log_count(); ++i)
    {
        Logged logged;
        logged.data.resize(64);
        if (qcsim_log_get(i, &logged.entry, logged.data.data(), 64) != QCSIM_OK)
            continue;
        if (std::strcmp(logged.entry.call, call) != 0)
            continue;
        logged.data.resize(std::min<uint32_t>(logged.entry.data_size, 64));
        out.push_back(std::move(logged));
    }
    return out;
}

inline uint32_t Word32(const std::vector<uint8_t>& data, size_t offset)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(data[offset + i]) << (8 * i);
    return value;
}

// The unit's audio interface opened through the loaded driver as the application opens it;
// null when it does not open. The record must outlive the interface.
inline std::shared_ptr<Tarvel::USB::TUSBAudioInterface> OpenInterface(Tarvel::USB::TUsbAudioApiDll& api,
                                                                      Tarvel::USB::DeviceRecord& record,
                                                                      const Unit& unit)
{
    record.identifier.vid = 0x1D5A;
    record.identifier.pid = unit.productId;
    record.identifier.uid = "USB\\VID_1D5A&PID_" + Hex4(unit.productId) + "\\" + unit.serial;
    Tarvel::USB::InterfaceContext context;
    context.driverApi = &api;
    context.managerKind = 3;
    auto audio = std::make_shared<Tarvel::USB::TUSBAudioInterface>(&record);
    if (audio->Open(context) != Tarvel::USB::DeviceStatus::Success)
        return nullptr;
    return audio;
}

// One unit opened through the simulated driver as the application opens it, with its
// registry and a recording host; the controller is made on demand and closed as the
// application closes it (pause, detach, delete). The scenario must already be loaded.
template <class Device, class Controller>
struct Rig
{
    // False (with a test failure) when the unit does not open.
    bool Open(const Unit& unit)
    {
        if (api.LoadByPath(QC_TUSBAUDIO_SIM) != 0u || api.Call(&Tarvel::USB::TUsbAudioApiFunctions::EnumerateDevices) != 0u)
        {
            ADD_FAILURE() << "simulated driver not loaded: " << api.GetLastError();
            return false;
        }
        audio = OpenInterface(api, record, unit);
        if (!audio)
        {
            ADD_FAILURE() << "unit " << unit.serial << " did not open";
            return false;
        }
        device = std::make_shared<Device>(audio);
        StateTest::LoadRegistry(registry, unit.model);
        return true;
    }

    // As the application starts a controller: listener, ReadAll, then polling.
    void StartController(bool boot0)
    {
        controller = std::make_unique<Controller>(&host, device, &registry, boot0);
        audio->AddListener(controller.get());
        controller->ReadAll();
        controller->SetInitialized();
    }

    void CloseController()
    {
        if (!controller)
            return;
        controller->PausePolling();
        controller->DetachFromInterface();
        controller.reset();
    }

    ~Rig()
    {
        CloseController();
        device.reset();
        audio.reset();
        qcsim_clear_faults();
    }

    uint32_t IdOf(const std::string& name) { return registry.GetParamByName(name).id; }

    Tarvel::USB::TUsbAudioApiDll api;
    Tarvel::USB::DeviceRecord record;
    std::shared_ptr<Tarvel::USB::TUSBAudioInterface> audio;
    std::shared_ptr<Device> device;
    Tarvel::Baltaro::ParameterSet registry;
    StateTest::RecordingHost host;
    std::unique_ptr<Controller> controller;
};

// A model's device and controller types with its unit, for tests that run over the models.
template <class DeviceT, class ControllerT>
struct Model
{
    using Device = DeviceT;
    using Controller = ControllerT;
    Unit unit;
};

template <class Device, class Controller>
class Fixture : public ::testing::Test
{
protected:
    explicit Fixture(Unit unit) : unit_(unit) {}

    void SetUp() override
    {
        ASSERT_EQ(qcsim_reset(Scenario(unit_).c_str()), QCSIM_OK) << qcsim_last_error();
        ASSERT_EQ(api.LoadByPath(QC_TUSBAUDIO_SIM), 0u) << api.GetLastError();
        ASSERT_EQ(api.Call(&Tarvel::USB::TUsbAudioApiFunctions::EnumerateDevices), 0u);
        ASSERT_EQ(api.GetDeviceCount(), 1u);
        audio = OpenInterface(api, record, unit_);
        ASSERT_NE(audio, nullptr) << "unit " << unit_.serial << " did not open";
        device = std::make_shared<Device>(audio);
        StateTest::LoadRegistry(registry, unit_.model);
        controller = std::make_unique<Controller>(&host, device, &registry, false);
    }

    void TearDown() override
    {
        if (controller)
        {
            controller->PausePolling();
            controller->DetachFromInterface();
            controller.reset();
        }
        device.reset();
        audio.reset();
        qcsim_clear_faults();
    }

    uint16_t StateWord(uint32_t word)
    {
        uint16_t value = 0;
        EXPECT_EQ(qcsim_get_state_word(unit_.serial, word, &value), QCSIM_OK);
        return value;
    }

    void SetWord(uint32_t word, uint16_t value)
    {
        ASSERT_EQ(qcsim_set_state_word(unit_.serial, word, value), QCSIM_OK);
    }

    uint32_t IdOf(const std::string& name) { return registry.GetParamByName(name).id; }

    std::vector<std::string> ReportedNames()
    {
        std::vector<std::string> names;
        for (const StateTest::Report& report : host.Reports())
            names.push_back(registry.GetParamById(report.id).name);
        return names;
    }

    std::vector<float> ValuesOf(const std::string& name)
    {
        std::vector<float> values;
        for (const StateTest::Report& report : host.ReportsOf(IdOf(name)))
            values.push_back(report.value);
        return values;
    }

    Tarvel::USB::TUsbAudioApiDll api;
    Tarvel::USB::DeviceRecord record;
    std::shared_ptr<Tarvel::USB::TUSBAudioInterface> audio;
    std::shared_ptr<Device> device;
    Tarvel::Baltaro::ParameterSet registry;
    StateTest::RecordingHost host;
    std::unique_ptr<Controller> controller;

private:
    Unit unit_;
};

} // namespace VirtualUnitTest
