// Shared fixture for the state controllers against one virtual unit behind the simulated
// driver: opening the unit, loading its registry, the recording host, the driver call log and
// the state words.
#pragma once

#include "StateTestSupport.h"

#include "DeviceRecord.h"
#include "driver/TUSBAudioInterface.h"
#include "driver/TUsbAudioApiDll.h"

#include <qcsim_control.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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
    return std::string(R"({"devices": [{"model": ")") + unit.model + R"(", "serial": ")" + unit.serial + R"("}]})";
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
    for (uint32_t i = 0, iEnd = qcsim_log_count(); i < iEnd; ++i)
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

// One unit opened through the simulated driver as the application opens it, with its
// registry and a recording host; the controller is made on demand and closed as the
// application closes it (pause, detach, delete). The scenario must already be loaded.
template <class Device, class Controller>
struct Rig
{
    // False (with a test failure) when the unit does not open.
    bool Open(const Unit& unit)
    {
        if (api.LoadByPath(QC_TUSBAUDIO_SIM) != 0u ||
            api.Call(&Tarvel::USB::TUsbAudioApiFunctions::EnumerateDevices) != 0u)
        {
            ADD_FAILURE() << "simulated driver not loaded: " << api.GetLastError();
            return false;
        }
        record.identifier.vid = 0x1D5A;
        record.identifier.pid = unit.productId;
        record.identifier.uid = "USB\\VID_1D5A&PID_" + Hex4(unit.productId) + "\\" + unit.serial;
        Tarvel::USB::InterfaceContext context;
        context.driverApi = &api;
        context.managerKind = 3;
        audio = std::make_shared<Tarvel::USB::TUSBAudioInterface>(&record);
        if (audio->Open(context) != Tarvel::USB::DeviceStatus::Success)
        {
            ADD_FAILURE() << "unit " << unit.serial << " did not open";
            return false;
        }
        device = std::make_shared<Device>(audio);
        StateTest::LoadRegistry(registry, unit.model);
        return true;
    }

    // The controller on the open unit, not started.
    void MakeController(bool boot0 = false)
    {
        controller = std::make_unique<Controller>(&host, device, &registry, boot0);
    }

    // As the application starts a controller: listener, ReadAll, then polling.
    void StartController(bool boot0)
    {
        MakeController(boot0);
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

    // Closes the controller, lets go of the unit and clears the simulator's faults.
    void Close()
    {
        CloseController();
        device.reset();
        audio.reset();
        qcsim_clear_faults();
    }

    ~Rig() { Close(); }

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

// One model's unit with its controller made, for the tests of that model.
template <class Device, class Controller>
class Fixture : public ::testing::Test, public Rig<Device, Controller>
{
protected:
    explicit Fixture(Unit unit)
        : unit_(unit)
    {
    }

    void SetUp() override
    {
        ASSERT_EQ(qcsim_reset(Scenario(unit_).c_str()), QCSIM_OK) << qcsim_last_error();
        ASSERT_TRUE(this->Open(unit_));
        ASSERT_EQ(this->api.GetDeviceCount(), 1u);
        this->MakeController();
    }

    void TearDown() override { this->Close(); }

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

    // Sets one state word, reads the state once and gives the names reported for it.
    std::vector<std::string> NamesAfterWord(uint32_t word, uint16_t value)
    {
        this->host.Clear();
        SetWord(word, value);
        this->controller->ReadState(false);
        return ReportedNames();
    }

    // Reads everything and lets the polling run, with nothing reported yet.
    void StartPolling()
    {
        this->controller->ReadAll();
        this->controller->SetInitialized();
        this->host.Clear();
    }

    // The polling reports a switch word turned on, then off.
    void ExpectPolledSwitch(uint32_t word, const std::string& name)
    {
        const uint32_t id = this->IdOf(name);
        for (const uint16_t value : {1, 0})
        {
            SetWord(word, value);
            const float expected = value != 0 ? 1.f : 0.f;
            EXPECT_TRUE(this->host.WaitFor(
                [&](const StateTest::Report& r) { return r.id == id && r.value == expected; }, std::chrono::seconds(1)))
                << name << " = " << value;
        }
    }

    std::vector<std::string> ReportedNames()
    {
        std::vector<std::string> names;
        for (const StateTest::Report& report : this->host.Reports())
            names.push_back(this->registry.GetParamById(report.id).name);
        return names;
    }

    std::vector<float> ValuesOf(const std::string& name)
    {
        std::vector<float> values;
        for (const StateTest::Report& report : this->host.ReportsOf(this->IdOf(name)))
            values.push_back(report.value);
        return values;
    }

private:
    Unit unit_;
};

} // namespace VirtualUnitTest
