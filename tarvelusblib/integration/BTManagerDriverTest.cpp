// The application device manager over the simulated driver: units plugged and unplugged
// through the hot-plug thread, a renumbering, and the rack model announced only once both
// of its interfaces are there.
#include "ManagerTestSupport.h"

#include "BaltaroLib/BTManager.h"
#include "BaltaroLib/BTSSDevice.h"
#include "BaltaroLib/QL4Device.h"
#include "hotplug/LinuxHotplugHandler.h"

#include <qcsim_control.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

using namespace Tarvel::BaltaroLib;
using Tarvel::USB::UniqueDeviceIdentifier;
using namespace std::chrono_literals;

namespace
{

constexpr const wchar_t* kClassId = L"{2C7F7E4A-9B1D-4F6E-8A3C-5D2B1E0F9A77}";
constexpr const char* kQl4 = "QL4X240117";
constexpr const char* kQl1 = "QL1X240001";
constexpr const char* kQl2 = "QL2X240002";
constexpr const char* kRack = "BTSSX0001";

constexpr const char* kScenario = R"({
  "reenumerate_delay_ms": 0,
  "devices": [
    {"model": "QL4", "serial": "QL4X240117"},
    {"model": "QL1", "serial": "QL1X240001"},
    {"model": "QL2", "serial": "QL2X240002", "plugged": false},
    {"model": "BTSS", "serial": "BTSSX0001", "plugged": false, "companion": {"plugged": false}}
  ]
})";

const std::set<uint16_t> kProducts = {0xAF70, 0xAF72, 0xAF80, 0xAF82, 0xAF90, 0xAF92, 0xAF20, 0xAF21};

// Records what it hears and, like the application controller, reads the manager's
// collections from inside the call: whether the unit is in the plugged set, and its facade.
class ReadingListener : public BTManager::Listener, public EventRecorder
{
public:
    explicit ReadingListener(BTManager& manager)
        : m_manager(manager)
    {
    }
    ~ReadingListener() override { m_manager.RemoveListener(this); }

    struct Seen
    {
        bool plugged = false;
        bool listed = false;
    };

    void OnDeviceConnectionChanged(const UniqueDeviceIdentifier& device, bool plugged) override
    {
        Seen seen;
        for (const auto& id : m_manager.GetPluggedDevices())
            seen.plugged = seen.plugged || id.uid == device.uid;
        for (const auto& entry : m_manager.GetDeviceList())
            seen.listed = seen.listed || (entry.device && entry.identifier.IsSameDevice(device));
        {
            std::lock_guard<std::mutex> lock(m_seenMutex);
            m_seen.push_back(seen);
        }
        Record(device, plugged);
    }

    std::vector<Seen> SeenInside()
    {
        std::lock_guard<std::mutex> lock(m_seenMutex);
        return m_seen;
    }

    // "<uid> +/-" per call (an unplug notice carries no serial).
    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (const auto& event : Events())
        {
            texts.push_back(event.device.uid + (event.plugged ? " +" : " -"));
        }
        return texts;
    }

private:
    BTManager& m_manager;
    std::mutex m_seenMutex;
    std::vector<Seen> m_seen;
};

std::shared_ptr<BTDevice> FindDevice(const BTManager& manager, const char* serial, int32_t pid)
{
    for (const auto& entry : manager.GetDeviceList())
    {
        if (entry.identifier.serial == serial && entry.identifier.pid == pid)
            return entry.device;
    }
    return nullptr;
}

// Changes through the simulated driver take longer to show than in the unit fakes.
constexpr auto kSimWait = 10s;

class BTManagerDriver : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("QC_TUSBAUDIO_LIBRARY", QC_TUSBAUDIO_SIM, 1);
        ASSERT_EQ(qcsim_reset(kScenario), QCSIM_OK) << qcsim_last_error();
        manager = std::make_unique<BTManager>();
        manager->Init(kProducts, kClassId);
    }
    void TearDown() override
    {
        manager.reset();
        ::unsetenv("QC_TUSBAUDIO_LIBRARY");
        EXPECT_EQ(Tarvel::USB::LinuxHotplugHandler::RegistrationCount(), 0u);
    }

    std::unique_ptr<BTManager> manager;
};

} // namespace

TEST_F(BTManagerDriver, UnitsPresentAtStartAndTheProductTable)
{
    const auto plugged = manager->GetPluggedDevices();
    ASSERT_EQ(plugged.size(), 2u);
    EXPECT_NE(std::dynamic_pointer_cast<QL4Device>(FindDevice(*manager, kQl4, 0xAF70)), nullptr);
    EXPECT_NE(FindDevice(*manager, kQl1, 0xAF80), nullptr);
    const auto& products = manager->GetDeviceManager()->GetProducts();
    ASSERT_EQ(products.size(), kProducts.size());
    for (const auto& product : products)
        EXPECT_EQ(product.kind, product.pid == 0xAF21 ? 0 : 5) << product.pid;
}

// Plug and unplug of a QL4 reach both listeners in order; the removed listener hears no
// more; from inside the call the collections are readable.
TEST_F(BTManagerDriver, Ql4ComesAndGoesInOrder)
{
    ReadingListener first(*manager);
    ReadingListener second(*manager);
    manager->AddListener(&first);
    manager->AddListener(&second);

    ASSERT_EQ(qcsim_unplug(kQl4), QCSIM_OK);
    ASSERT_EQ(qcsim_plug(kQl4), QCSIM_OK);
    ASSERT_TRUE(first.WaitFor(2));
    ASSERT_TRUE(second.WaitFor(2));
    manager->RemoveListener(&second);
    ASSERT_EQ(qcsim_unplug(kQl4), QCSIM_OK);
    ASSERT_TRUE(first.WaitFor(3));

    const std::string uid = "USB\\VID_1D5A&PID_AF70\\QL4X240117";
    const std::vector<std::string> order = {uid + " -", uid + " +", uid + " -"};
    EXPECT_EQ(first.Texts(), order);
    EXPECT_EQ(second.Texts(), (std::vector<std::string>{order[0], order[1]}));
    const auto seen = first.SeenInside();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(seen[0].plugged); // gone from the plugged set, still in the list
    EXPECT_TRUE(seen[0].listed);
    EXPECT_TRUE(seen[1].plugged && seen[1].listed);
    // Listeners hear of a removal before the entry goes.
    EXPECT_TRUE(WaitUntil([&] { return FindDevice(*manager, kQl4, 0xAF70) == nullptr; }, kSimWait));
    EXPECT_EQ(manager->GetPluggedDevices().size(), 1u);
}

// An arrival renumbers the driver's units: the facades already made keep reaching their own
// units.
TEST_F(BTManagerDriver, FacadesSurviveARenumbering)
{
    ReadingListener listener(*manager);
    manager->AddListener(&listener);
    const auto ql4 = FindDevice(*manager, kQl4, 0xAF70);
    ASSERT_NE(ql4, nullptr);

    const char* order[] = {kQl1, kQl4};
    ASSERT_EQ(qcsim_renumber(order, 2), QCSIM_OK);
    ASSERT_EQ(qcsim_plug(kQl2), QCSIM_OK);
    ASSERT_TRUE(listener.WaitFor(1));
    EXPECT_EQ(listener.Texts(), (std::vector<std::string>{"USB\\VID_1D5A&PID_AF90\\QL2X240002 +"}));
    EXPECT_NE(FindDevice(*manager, kQl2, 0xAF90), nullptr);

    ASSERT_EQ(qcsim_press_button(kQl4), QCSIM_OK);
    ASSERT_EQ(qcsim_press_button(kQl4), QCSIM_OK);
    uint16_t presses = 0;
    ASSERT_TRUE(ql4->ReadStateWord(presses));
    uint16_t expected = 0;
    ASSERT_EQ(qcsim_get_state_word(kQl4, 7, &expected), QCSIM_OK);
    EXPECT_EQ(presses, expected);
    EXPECT_NE(presses, 0);
    EXPECT_EQ(ql4->GetSampleRate(), 48000u);
}

// The rack model: its audio interface alone is not announced; its companion makes it
// ready and announced once, its requests going to the companion; the companion's removal
// is told and its entry goes; a companion plugged again announces the unit again.
TEST_F(BTManagerDriver, RackModelAnnouncedOnlyWithBothInterfaces)
{
    ReadingListener listener(*manager);
    manager->AddListener(&listener);

    ASSERT_EQ(qcsim_plug(kRack), QCSIM_OK);
    ASSERT_TRUE(WaitUntil([&] { return FindDevice(*manager, kRack, 0xAF20) != nullptr; }, kSimWait));
    const auto rack = std::dynamic_pointer_cast<BTSSDevice>(FindDevice(*manager, kRack, 0xAF20));
    ASSERT_NE(rack, nullptr);
    std::this_thread::sleep_for(1500ms); // more than one walk of the search
    EXPECT_EQ(listener.Size(), 0u);
    EXPECT_FALSE(rack->IsReady());
    uint16_t word = 0;
    EXPECT_FALSE(rack->ReadStateWord(word)) << "the audio interface answers no vendor request";

    ASSERT_EQ(qcsim_plug_companion(kRack), QCSIM_OK);
    ASSERT_TRUE(listener.WaitFor(1));
    std::this_thread::sleep_for(300ms);
    const std::string unit = "USB\\VID_1D5A&PID_AF20\\BTSSX0001";
    const std::string companion = "USB\\VID_1D5A&PID_AF21\\BTSSX0001";
    EXPECT_EQ(listener.Texts(), (std::vector<std::string>{unit + " +"}));
    EXPECT_TRUE(rack->IsReady());
    EXPECT_TRUE(listener.SeenInside()[0].plugged && listener.SeenInside()[0].listed);
    ASSERT_EQ(qcsim_set_block_value(kRack, 0, 3, 0, 42), QCSIM_OK);
    ASSERT_TRUE(rack->ReadStateWord(word));
    EXPECT_EQ(word, 42);
    ASSERT_EQ(manager->GetDeviceList().size(), 4u); // QL4, QL1, rack, companion entry

    ASSERT_EQ(qcsim_unplug_companion(kRack), QCSIM_OK);
    ASSERT_TRUE(listener.WaitFor(2));
    EXPECT_EQ(listener.Texts()[1], companion + " -");
    EXPECT_TRUE(WaitUntil([&] { return manager->GetDeviceList().size() == 3u; }, kSimWait));
    EXPECT_EQ(FindDevice(*manager, kRack, 0xAF20), rack);
    EXPECT_EQ(manager->GetPluggedDevices().size(), 3u);
    EXPECT_FALSE(rack->ReadStateWord(word));

    ASSERT_EQ(qcsim_plug_companion(kRack), QCSIM_OK);
    ASSERT_TRUE(listener.WaitFor(3));
    EXPECT_EQ(listener.Texts()[2], unit + " +");
    ASSERT_TRUE(WaitUntil([&] { return rack->ReadStateWord(word); }, kSimWait));

    ASSERT_EQ(qcsim_unplug(kRack), QCSIM_OK);
    ASSERT_TRUE(listener.WaitFor(5));
    EXPECT_EQ(listener.Texts(),
              (std::vector<std::string>{unit + " +", companion + " -", unit + " +", unit + " -", companion + " -"}));
    EXPECT_TRUE(WaitUntil([&] { return FindDevice(*manager, kRack, 0xAF20) == nullptr; }, kSimWait));
    EXPECT_EQ(manager->GetPluggedDevices().size(), 2u);
}
