// The three small interfaces side by side against their virtual units: what a unit fresh
// from the factory holds and how the console reads it, a unit unplugged while it is polled,
// and a unit in boot mode.
#include "VirtualUnitTestSupport.h"
#include "Controller/State/QL1StateController.h"
#include "Controller/State/QL2StateController.h"
#include "Controller/State/Quillet4StateController.h"

#include <dirent.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using StateTest::Report;
using Tarvel::BaltaroLib::QL1Device;
using Tarvel::BaltaroLib::QL2Device;
using Tarvel::BaltaroLib::QL4Device;
using Tarvel::Quillet::QL1::Quillet1StateController;
using Tarvel::Quillet::QL2::Quillet2StateController;
using Tarvel::Quillet::QL4::Quillet4StateController;
using VirtualUnitTest::Model;
using VirtualUnitTest::Rig;
using VirtualUnitTest::Unit;

namespace
{

constexpr Unit kQl4{"QL4", "QL4X240117", 0xAF70};
constexpr Unit kQl1{"QL1", "QL1X240001", 0xAF80};
constexpr Unit kQl2{"QL2", "QL2X240002", 0xAF90};

template <class F>
void ForEachModel(F&& f)
{
    f(Model<QL4Device, Quillet4StateController>{kQl4});
    f(Model<QL1Device, Quillet1StateController>{kQl1});
    f(Model<QL2Device, Quillet2StateController>{kQl2});
}

// Runs body(rig) for one model on a unit fresh from the scenario, opened in a rig.
template <class M, class Body>
void WithOpenedRig(const M& model, const std::string& scenario, Body&& body)
{
    SCOPED_TRACE(model.unit.model);
    ASSERT_EQ(qcsim_reset(scenario.c_str()), QCSIM_OK);
    Rig<typename M::Device, typename M::Controller> rig;
    ASSERT_TRUE(rig.Open(model.unit));
    body(rig);
}

std::string BootScenario(const Unit& unit)
{
    return std::string(R"({"devices": [{"model": ")") + unit.model + R"(", "serial": ")" + unit.serial +
           R"(", "product": "Quillet Boot 0 Mode"}]})";
}

size_t ThreadCount()
{
    size_t count = 0;
    if (DIR* dir = opendir("/proc/self/task"))
    {
        while (const dirent* entry = readdir(dir))
            count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

struct Words
{
    uint32_t first;
    uint32_t last;
    uint16_t value;
};

constexpr uint16_t kCentre = 0xFCFE; // 0 dB centred: 3.01 dB down on each side
constexpr uint16_t kOff = 0x8000;

constexpr uint32_t kRequestStalled = 0xEE000064u; // the driver's status of a stalled request

} // namespace

TEST(VirtualUnits, FactoryStateWordByWord)
{
    const struct
    {
        Unit unit;
        std::vector<Words> words; // together they cover the record
    } cases[] = {
        {kQl4,
         {
             {0, 7, 0},         // instrument, type, meter word, phantom, direct mono, loopback, link, button
             {8, 8, 2},         // LED intensity medium
             {9, 12, kCentre},  // main mix left: inputs 1-4 centred at 0 dB
             {13, 18, kOff},    // the other main-mix channels silent
             {19, 22, kCentre}, // main mix right
             {23, 28, kOff},
             {29, 68, kOff},   // cue 1 and cue 2 silent
             {69, 71, 0},      // bus levels 0 dB
             {72, 75, 0},      // digital trims 0 dB
             {76, 81, 0},      // mutes and solos off
             {82, 84, 0x00FF}, // channels shown
             {85, 87, 0},      // stereo shows off
             {88, 88, 1},      // outputs 1-2 from the main mix
             {89, 89, 3},      // outputs 3-4 from cue 1
             {90, 90, 4},      // loopback from USB 5-6
             {91, 93, 0},      // reserved
             {94, 94, 1},      // state layout
         }},
        {kQl1,
         {
             {0, 5, 0},       // instrument, type, meter words, phantom, direct mono
             {6, 6, kCentre}, // input centred
             {7, 7, kOff},    // channel 1 not used
             {8, 8, kCentre}, // USB 1-2 at 0 dB, left...
             {9, 11, kOff},   // USB 3-4 off
             {12, 12, kCentre},
             {13, 14, kOff},
             {15, 15, kCentre}, // ...and right
             {16, 17, kOff},
             {18, 19, 0}, // mutes, loopback
             {20, 20, 1}, // loopback mix to USB inputs 1-2
             {21, 22, 0}, // not to the speakers; output level 0 dB
         }},
        {kQl2,
         {
             {0, 5, 0},
             {6, 8, kCentre}, // inputs 1 and 2 centred, USB 1-2 left
             {9, 11, kOff},
             {12, 13, kCentre},
             {14, 14, kOff},
             {15, 15, kCentre},
             {16, 17, kOff},
             {18, 19, 0},
             {20, 20, 1},
             {21, 22, 0},
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.unit.model);
        ASSERT_EQ(qcsim_reset(VirtualUnitTest::Scenario(c.unit).c_str()), QCSIM_OK) << qcsim_last_error();
        qcsim_device_info info{};
        ASSERT_EQ(qcsim_device_find(c.unit.serial, &info), QCSIM_OK);
        uint32_t next = 0;
        for (const Words& range : c.words)
        {
            ASSERT_EQ(range.first, next) << "the table covers every word once";
            for (uint32_t word = range.first; word <= range.last; ++word)
            {
                uint16_t value = 0;
                ASSERT_EQ(qcsim_get_state_word(c.unit.serial, word, &value), QCSIM_OK);
                EXPECT_EQ(value, range.value) << "word " << word;
            }
            next = range.last + 1;
        }
        EXPECT_EQ(next, info.state_words);
    }
}

// The console reads a fresh unit as the factory meant it: 0 dB where a level is set, pans
// centred, the floor where a channel is off.
TEST(VirtualUnits, FactoryStateReadsBackAsSet)
{
    struct Expected
    {
        const char* name;
        float value;
        bool scaled; // else the reported (normalised) value itself
    };
    auto check = [](auto model, std::vector<Expected> expected) {
        WithOpenedRig(model, VirtualUnitTest::Scenario(model.unit), [&](auto& rig) {
            rig.MakeController();
            rig.controller->ReadAll();
            for (const Expected& e : expected)
            {
                SCOPED_TRACE(e.name);
                const auto reports = rig.host.ReportsOf(rig.IdOf(e.name));
                ASSERT_EQ(reports.size(), 1u);
                const float value =
                    e.scaled ? rig.registry.GetParamByName(e.name).ToScaled(reports[0].value) : reports[0].value;
                EXPECT_NEAR(value, e.value, 0.01f);
            }
        });
    };
    check(Model<QL4Device, Quillet4StateController>{kQl4}, {{"Mixer 1 Channel 0 Level", 0.f, true},
                                                            {"Mixer 1 Channel 3 Pan", 0.5f, false},
                                                            {"Mixer 1 Channel 4 Level", -60.f, true},
                                                            {"Mixer 2 Channel 0 Level", -60.f, true},
                                                            {"MainMixBusLevel", 0.f, true},
                                                            {"DigitalTrim_1", 0.f, true},
                                                            {"LedIntensity", 2.f, true},
                                                            {"DirectOutputUsb12", 0.f, false},
                                                            {"DirectOutputUsb34", 0.f, false},
                                                            {"AudioRoutingLoopbackOutput", 4.f, true}});
    const std::vector<Expected> loopback = {
        {"LoopbackMix_ChanLevel_0", 0.f, true},     {"LoopbackMix_ChanPan_0", 0.5f, false},
        {"LoopbackMix_ChanLevelLeft_2", 0.f, true}, {"LoopbackMix_ChanLevelLeft_4", -60.f, true},
        {"LoopbackMix_OutputLevel", 0.f, true},     {"LoopbackMix_To_USBIn1_2", 1.f, false}};
    check(Model<QL1Device, Quillet1StateController>{kQl1}, loopback);
    std::vector<Expected> ql2 = loopback;
    ql2.push_back({"LoopbackMix_ChanLevel_1", 0.f, true});
    check(Model<QL2Device, Quillet2StateController>{kQl2}, ql2);
}

// Unplugged while its tasks run, then closed as the application closes it: no crash, the
// close does not hang, and afterwards no thread reports or calls the driver any more.
TEST(VirtualUnits, UnplugWhilePollingEndsCleanly)
{
    ForEachModel([](auto model) {
        WithOpenedRig(model, VirtualUnitTest::Scenario(model.unit), [&](auto& rig) {
            const size_t threadsBefore = ThreadCount();
            rig.StartController(false);
            const uint32_t meter = rig.IdOf("Input_VU_0");
            ASSERT_TRUE(rig.host.WaitFor([&](const Report& r) { return r.id == meter; }, 2s)) << "polling runs";

            ASSERT_EQ(qcsim_unplug(model.unit.serial), QCSIM_OK);
            std::this_thread::sleep_for(120ms); // a few polls of a unit that is gone

            auto closing = std::async(std::launch::async, [&] { rig.CloseController(); });
            if (closing.wait_for(10s) != std::future_status::ready)
            {
                std::fprintf(stderr, "%s: closing the controller hangs\n", model.unit.model);
                std::abort();
            }
            const uint64_t reports = rig.host.Total();
            const uint32_t calls = qcsim_log_count();
            std::this_thread::sleep_for(300ms);
            EXPECT_EQ(rig.host.Total(), reports) << "a report after the unplug was handled";
            EXPECT_EQ(qcsim_log_count(), calls) << "something still polls the unit";
            EXPECT_EQ(ThreadCount(), threadsBefore) << "a polling thread outlives its controller";
        });
    });
}

// A unit in boot mode keeps its state record but answers no meter request. The one- and
// two-input controllers built for it never ask; the four-input one asks, gets nothing and
// sends nothing. All of them still follow the state.
TEST(VirtualUnits, BootModeUnitServesNoMeters)
{
    ForEachModel([](auto model) {
        WithOpenedRig(model, BootScenario(model.unit), [&](auto& rig) {
            qcsim_log_clear();
            rig.StartController(true);
            rig.host.Clear();

            uint16_t word = 0;
            ASSERT_EQ(qcsim_get_state_word(model.unit.serial, 0, &word), QCSIM_OK);
            ASSERT_EQ(qcsim_set_state_word(model.unit.serial, 0, static_cast<uint16_t>(word ^ 1)), QCSIM_OK);
            const std::string inst = model.unit.productId == kQl1.productId ? "Input_INST" : "Input_INST_0";
            const uint32_t id = rig.IdOf(inst);
            EXPECT_TRUE(rig.host.WaitFor([&](const Report& r) { return r.id == id; }, 2s)) << "the state is polled";
            std::this_thread::sleep_for(200ms); // several meter periods
            EXPECT_TRUE(rig.host.ReportsOf(rig.IdOf("Input_VU_0")).empty());
            rig.CloseController();

            const auto meterReads = VirtualUnitTest::LoggedCalls("AudioControlRequestGet");
            size_t asked = 0;
            for (const auto& call : meterReads)
            {
                if (call.entry.request != 0xC2)
                    continue;
                ++asked;
                EXPECT_EQ(call.entry.status, kRequestStalled);
            }
            if (model.unit.productId == kQl4.productId)
                EXPECT_GT(asked, 0u);
            else
                EXPECT_EQ(asked, 0u);
        });
    });
}

// Every parameter of a model's map written through the controller: whatever its handlers
// write lands in the unit's record (no field the firmware lacks, no write it refuses).
TEST(VirtualUnits, EveryStateWriteLandsOnTheUnit)
{
    ForEachModel([](auto model) {
        WithOpenedRig(model, VirtualUnitTest::Scenario(model.unit), [&](auto& rig) {
            rig.MakeController();
            rig.controller->ReadState(true); // nothing is written before the unit's state is read
            qcsim_log_clear();
            size_t written = 0;
            for (const auto& [id, record] : rig.registry.deviceParams)
            {
                if (rig.controller->SetStateParam(id, record.value.GetNumber(), ""))
                    ++written;
            }
            EXPECT_GT(written, 0u);
            size_t writes = 0;
            for (const auto& call : VirtualUnitTest::LoggedCalls("AudioControlRequestSet"))
            {
                if (call.entry.request != 0x22)
                    continue;
                ++writes;
                EXPECT_EQ(call.entry.status, 0u)
                    << "parameter " << (call.entry.w_value >> 8) << " sub " << (call.entry.w_value & 0xFF);
            }
            EXPECT_GT(writes, 0u);
        });
    });
}
