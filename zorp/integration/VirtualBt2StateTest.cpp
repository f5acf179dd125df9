// The BT2 controller against the virtual BT2: the initial read, change detection, every kind
// of write as it reaches the wire and lands in the unit's state record, the digital ports
// and their reboot dialog, the sample rate and the front-panel test.
#include "AppTestSupport.h"
#include "Bt2TestSupport.h"
#include "VirtualUnitTestSupport.h"

#include "BaltaroLib/BT2Device.h"
#include "Controller/State/Baltaro2StateController.h"

#include <qcsim_control.h>

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

using namespace Tarvel::Baltaro::BT2;
using Bt2Test::FieldValue;
using StateTest::Report;
using Tarvel::Baltaro::ITarvelDialog;
using Tarvel::BaltaroLib::BT2Device;

namespace
{

constexpr const char* kVirtualBt2StateSerial = "BT2X0001";
const VirtualUnitTest::Unit kUnit{"BT2", kVirtualBt2StateSerial, 0xAF02};

// The recording host, with the dialogs of a fake view and the reopen requests counted.
class Bt2Host : public StateTest::RecordingHost
{
public:
    // Counts only reports of a connected device, which is how a reopen request shows up here; a
    // disconnection adds nothing.
    void OnDeviceConnectionChanged(const Tarvel::USB::UniqueDeviceIdentifier&, bool connected) override
    {
        reopened += connected ? 1 : 0;
    }
    std::unique_ptr<ITarvelDialog> MakeDialog(const std::string& title, int, int) override
    {
        // Without a log the controller gets no dialog at all and has to treat the question as
        // cancelled. The hook below does not run in that case.
        if (!dialogs)
            return nullptr;
        // Runs before the dialog exists, so a test can re-enter the controller at the moment it is
        // asking for one.
        if (beforeDialog)
            beforeDialog();
        return std::make_unique<AppTest::FakeDialog>(dialogs, title);
    }

    // Runs before each call handed to the message thread: what that thread did meanwhile.
    // With queueGuiCall set, the call is handed to it instead of run at once.
    void CallInGuiThread(std::function<void()> fn) override
    {
        if (beforeGuiCall)
            beforeGuiCall();
        if (queueGuiCall)
            queueGuiCall(std::move(fn));
        else
            StateTest::RecordingHost::CallInGuiThread(std::move(fn));
    }
    // Takes over the call and decides where and when it runs. A test that captures its own locals
    // here has to reset it before they go out of scope.
    std::function<void(std::function<void()>)> queueGuiCall;

    std::atomic<int> reopened{0};
    std::shared_ptr<AppTest::FakeDialog::Log> dialogs; // none: no dialog can be shown
    std::function<void()> beforeDialog;
    std::function<void()> beforeGuiCall;
};

// One memory write as the unit received it.
struct Written
{
    uint8_t entity;
    uint16_t control;
    std::vector<uint8_t> bytes;
    bool operator==(const Written&) const = default;
};

// Lets a failed comparison print readable writes. The entity is decimal, and the stream stays in
// hex from the control word to the last byte: {70, 0x0304, {0x00, 0x14}} gives "entity 70 control
// 0x304: 0 14". The casts keep the bytes from printing as characters.
std::ostream& operator<<(std::ostream& out, const Written& written)
{
    out << "entity " << int(written.entity) << " control 0x" << std::hex << written.control << ":";
    for (const uint8_t b : written.bytes)
        out << " " << int(b);
    return out << std::dec;
}

// SetUp opens the unit but makes no controller, so a test can first put a record in the unit or
// inject a fault and then call Make or MakeRead. Reports collect in bt2Host and writes in the
// simulator's log until each is cleared.
class VirtualBt2 : public ::testing::Test, public VirtualUnitTest::Rig<BT2Device, Baltaro2StateController>
{
protected:
    void SetUp() override
    {
        juce::MessageManager::getInstance(); // the dialog timers run on this thread
        ASSERT_EQ(qcsim_reset(VirtualUnitTest::Scenario(kUnit).c_str()), QCSIM_OK) << qcsim_last_error();
        ASSERT_TRUE(Open(kUnit));
    }

    // Closes while bt2Host still exists: that member is destroyed before the Rig base, and the
    // controller holds its address.
    void TearDown() override { Close(); }

    // The controller on the unit; the unit's own polling stopped unless asked, so that the
    // tests hand it the blocks.
    void Make(bool polling = false)
    {
        controller = std::make_unique<Baltaro2StateController>(&registry, &bt2Host, device);
        if (!polling)
            device->StopPolling();
    }

    // For tests about what follows the first full read: the reports and the requests of that read
    // are dropped, so later expectations can list exactly what one action caused.
    void MakeRead()
    {
        Make();
        controller->ReadAll();
        bt2Host.Clear();
        qcsim_log_clear();
    }

    // Changes the unit behind the controller's back. Nothing is reported until the controller
    // reads the block or is given it.
    void SetUnitRecord(const StateRecord& state)
    {
        ASSERT_EQ(qcsim_set_memory(kVirtualBt2StateSerial, 71, 0, state.data(), static_cast<uint32_t>(state.size())),
                  QCSIM_OK);
    }

    StateRecord UnitRecord()
    {
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; on
        // failure the caller gets whatever the record then holds, zeros at first.
        StateRecord state{};
        EXPECT_EQ(qcsim_get_memory(kVirtualBt2StateSerial, 71, 0, state.data(), static_cast<uint32_t>(state.size())),
                  QCSIM_OK);
        return state;
    }

    // Reads the unit's own memory, not the controller's idea of it. A code or index without a
    // value gives -99999, which no test here expects, so the comparison fails visibly.
    int64_t UnitField(int code, int index = -1)
    {
        const StateRecord state = UnitRecord();
        return GetBt2StateValue(state.data(), code, index).value_or(-99999);
    }

    // Calls the listener directly on the test's thread, as a change of the state block would, so
    // its reports are there on return. The unit's memory is not touched.
    void GiveRecord(const StateRecord& state) { controller->OnMemoryBlockChanged({}, 0, 71, 0, Bt2Test::Bytes(state)); }

    void Set(const std::string& name, float value) { StateTest::SetNormalized(registry, name, value); }

    // The setting as the application sends it: the registry first, then the write.
    bool Send(const std::string& name, float value, const std::string& text = "")
    {
        Set(name, value);
        return controller->SetParam(IdOf(name), value, text);
    }

    // Lists the memory writes since the log was last cleared, in order. Other requests are left
    // out by the request number, and the entity is the high byte of wIndex: 0x4600 gives 70.
    std::vector<Written> Writes()
    {
        std::vector<Written> out;
        for (const VirtualUnitTest::Logged& call : VirtualUnitTest::LoggedCalls("AudioControlRequestSet"))
        {
            if (call.entry.request == 3)
                out.push_back(Written{static_cast<uint8_t>(call.entry.w_index >> 8), call.entry.w_value, call.data});
        }
        return out;
    }

    Bt2Test::Named Reports() { return Bt2Test::NamedReports(registry, bt2Host.Reports()); }
    // Gives one element for each report of the name, in order, so the size also tells how often it
    // was reported; empty means never.
    std::vector<float> Values(const std::string& name) { return Bt2Test::ValuesOf(registry, bt2Host.Reports(), name); }

    Bt2Host bt2Host;
};

bool Reported(const Bt2Test::Named& reports, const std::string& name)
{
    return std::any_of(reports.begin(), reports.end(), [&](const auto& r) { return r.first == name; });
}

TEST_F(VirtualBt2, ReadAllReportsBothTablesThenOnlyWhatChanges)
{
    // Each entry is a field code, an index (-1 for none) and a raw value. Levels are in 1/256 dB,
    // so -2560 is -10 dB, and 0x0005 sets bits 0 and 2, the mutes of inputs 1 and 3.
    StateRecord unit = Bt2Test::Record({{4, -1, -2560}, {62, -1, 0x0005}, {6, -1, 0x0300}});
    SetUnitRecord(unit);
    Make();
    controller->ReadAll();
    EXPECT_TRUE(controller->IsInitialised());
    const Bt2Test::Named all = Reports();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front().first, "Phono/Line LINK"); // the initial table first
    // From -128 to 0 dB, -10 dB lies at (128 - 10) / 128. The balance below fits a span of -12 to
    // 12: 0x0300 is 3, and (3 + 12) / 24 is 0.625.
    EXPECT_EQ(Values("Master LEVEL A"), std::vector<float>{118.0f / 128});
    EXPECT_EQ(Values("In 3 Mute"), std::vector<float>{1});
    EXPECT_EQ(Values("Balance AB"), std::vector<float>{0.625f});
    EXPECT_EQ(Values("In 12 Volume").size(), 2u); // left and right gain entries each
    EXPECT_EQ(Values("Current Test"), std::vector<float>{0});
    EXPECT_EQ(Values("MAIN_SRC"), std::vector<float>{0});
    EXPECT_EQ(Values("OPEN_ZORP"), std::vector<float>{0});

    // The same record: nothing; a polled field: just it; an initial-table or an unbound
    // field: nothing.
    bt2Host.Clear();
    GiveRecord(unit);
    EXPECT_TRUE(bt2Host.Reports().empty());
    Bt2Test::SetField(unit, {19, 0, 1}); // master mute
    GiveRecord(unit);
    EXPECT_EQ(Reports(), (Bt2Test::Named{{"Master MUTE", 1}}));
    bt2Host.Clear();
    Bt2Test::SetField(unit, {6, -1, 0});  // balance
    Bt2Test::SetField(unit, {57, -1, 7}); // no parameter
    GiveRecord(unit);
    // One byte less than the 178-byte record. Filled with ones it would change many fields if it
    // were taken.
    controller->OnMemoryBlockChanged({}, 0, 71, 0, std::vector<uint8_t>(177, 0xFF)); // short: ignored
    EXPECT_TRUE(bt2Host.Reports().empty());
}

// With no read attempted there is nothing to compare a record with, so the whole polled table goes
// out. The initial table does not, and the controller stays uninitialised, unlike after a failed
// read.
TEST_F(VirtualBt2, BeforeReadAllEveryRecordReportsAllPolledEntries)
{
    Make();
    GiveRecord(Bt2Test::Record({{55, -1, 1}}));
    const Bt2Test::Named first = Reports();
    // 25 + 16 + 24 makes 65 reports; the 24 are a mute and a solo for each of twelve inputs.
    EXPECT_EQ(first.size(), 25u + 4 * 4 + 24); // 25 parameters, 4 input-type specials, mutes, solos
    EXPECT_FALSE(Reported(first, "Balance AB"));
    EXPECT_FALSE(controller->IsInitialised());
}

TEST_F(VirtualBt2, ARecordSeenBeforeTheFullReadIsComparedWithWhatTheReadFound)
{
    Make();
    const StateRecord muted = Bt2Test::Record({{19, 0, 1}});
    GiveRecord(muted);
    SetUnitRecord(StateRecord{});
    controller->ReadAll(); // the unit unmuted meanwhile
    bt2Host.Clear();
    // Equal to the first record given. Had that one stayed the basis of comparison instead of the
    // read's zeros, nothing would be reported here.
    GiveRecord(muted); // and muted again
    EXPECT_EQ(Reports(), (Bt2Test::Named{{"Master MUTE", 1}}));
}

TEST_F(VirtualBt2, AFailedReadAllReportsNothingAndTheFirstWatchedRecordStandsIn)
{
    SetUnitRecord(Bt2Test::Record({{5, -1, -256}}));
    Make();
    // The fault is in place before the read and is cleared right after it, so the only thing that
    // fails is ReadAll.
    ASSERT_EQ(qcsim_inject_failure(kVirtualBt2StateSerial, "", 3, 0xEE000064u, 0), QCSIM_OK);
    controller->ReadAll();
    qcsim_clear_faults();
    EXPECT_FALSE(controller->IsInitialised());
    EXPECT_FALSE(Reported(Reports(), "Master LEVEL B"));
    EXPECT_FALSE(Reported(Reports(), "Phono/Line LINK"));

    bt2Host.Clear();
    // After an attempted read the first record does the read's work: it reports the initial table
    // too, in the same order, and marks the controller initialised. The -256 set above is -1 dB,
    // hence 127/128.
    GiveRecord(UnitRecord());
    EXPECT_TRUE(controller->IsInitialised());
    EXPECT_EQ(Reports().front().first, "Phono/Line LINK");
    EXPECT_EQ(Values("Master LEVEL B"), std::vector<float>{127.0f / 128});

    // From then on only changes count.
    bt2Host.Clear();
    GiveRecord(UnitRecord());
    EXPECT_TRUE(bt2Host.Reports().empty());
}

TEST_F(VirtualBt2, FirmwareOlderThan112IsFlagged)
{
    // The number is how many reports are expected. 1.0.9 and 1.2.0 show that the parts are
    // compared from the left: a last part of 9 does not save the first, and a 0 does not condemn
    // the second.
    const std::pair<const char*, size_t> cases[] = {{"1.1.1", 1}, {"1.0.9", 1}, {"1.1.2", 0}, {"1.2.0", 0}};
    for (const auto& [version, flagged] : cases)
    {
        registry.SetParamText(IdOf("Firmware Version"), version, false);
        Make();
        controller->ReadAll();
        EXPECT_EQ(Values("FW Version 1.1.1 or under").size(), flagged) << version;
        // Each version needs a new controller and an empty report list, or the previous round's
        // flag would be counted again.
        CloseController();
        bt2Host.Clear();
    }
}

TEST_F(VirtualBt2, WritesReachTheirControlWordAndLandInTheStateRecord)
{
    // One setting followed all the way: the registry values it depends on, the single write
    // expected on the wire, and the field where the unit then keeps it.
    struct Case
    {
        const char* name;
        float value;
        std::vector<std::pair<const char*, float>> before; // registry values set first
        Written written;
        FieldValue landed;
    };
    // Gains travel as 1/256 dB, low byte first: Master LEVEL A at 0.5 is -64 dB, or 0xC000, sent
    // as 00 C0. Switches that share a word are sent as a mask built from the registry: links 1/2
    // and 11/12 are bits 0 and 5, together 0x21. A mixer write carries left then right gain, with
    // the input in the control's low byte. Volume spans -64 to 12 dB, so 64/76 is 0 dB.
    const std::vector<Case> cases = {
        {"Balance AB", 0.5f, {}, {70, 0x0F00, {0x00, 0x00}}, {6, -1, 0}},
        {"Phono/Line PREGAIN1", 1.0f, {}, {70, 0x0304, {0x00, 0x14}}, {10, -1, 0x1400}},
        {"Master LEVEL A", 0.5f, {}, {70, 0x0000, {0x00, 0xC0}}, {4, -1, -64 * 256}},
        {"Master LEVEL B", 1.0f, {}, {70, 0x0000, {0x00, 0x00}}, {4, -1, 0}}, // the same word as A
        {"Level Mix Output", 0.5f, {}, {76, 0x01FF, {0x00, 0xE0}}, {60, -1, -32 * 256}},
        {"Master DIM LEVEL", 0.0f, {}, {70, 0x0D00, {0x00, 0xE2}}, {13, -1, -30 * 256}},
        {"Talkback Gain", 1.0f, {}, {70, 0x0003, {0x00, 0x00}}, {9, -1, 0}},
        {"Channel 1 MIC PAD", 1.0f, {}, {70, 0x0201, {2}}, {33, 0, 2}},
        {"Channel 2 LINE PHASE INVERT", 1.0f, {}, {70, 0x0601, {1}}, {37, 1, 1}},
        {"Master MUTE", 1.0f, {}, {70, 0x0500, {1}}, {19, 0, 1}},
        {"Phone 2 SOURCE", 0.5f, {}, {70, 0x0800, {1}}, {16, 2, 1}},
        {"Phone 2 MONO", 1.0f, {}, {70, 0x0900, {1}}, {17, 2, 1}},
        {"Phono/Line PAD2", 1.0f, {}, {70, 0x0704, {1}}, {27, 1, 1}},
        {"Digital Out Routing", 1.0f, {}, {70, 0x0B05, {2}}, {53, -1, 2}},
        {"Assign Mix to CUE2", 1.0f, {}, {76, 0x0502, {1}}, {66, 2, 1}},
        {"Talkback Phone2", 1.0f, {{"Talkback Speaker", 1.0f}}, {70, 0x0103, {0x05}}, {70, -1, 1}},
        {"In 11/12 Link", 1.0f, {{"In 1/2 Link", 1.0f}}, {76, 0x0400, {0x21, 0x00}}, {65, -1, 0x21}},
        // Digital In at position 0: four active inputs, so input 7's solo is not sent.
        {"In 7 Solo", 1.0f, {{"In 1 Solo", 1.0f}, {"Digital In", 0.0f}}, {76, 0x0300, {0x01, 0x00}}, {63, -1, 1}},
        {"In 2 Mute", 1.0f, {{"Digital In", 0.33333334f}}, {76, 0x0200, {0x02, 0x00}}, {62, -1, 2}},
        // 0 dB hard left, then centred (-3.01 dB a side).
        {"In 3 Pan", 0.0f, {{"In 3 Volume", 64.0f / 76}}, {76, 0x0002, {0x00, 0x00, 0x00, 0x80}}, {59, 2, -32768}},
        {"In 4 Volume", 64.0f / 76, {{"In 4 Pan", 0.5f}}, {76, 0x0003, {0xFE, 0xFC, 0xFE, 0xFC}}, {58, 3, -770}},
    };
    MakeRead();
    for (const Case& c : cases)
    {
        // The cases share one controller and registry, so values set by earlier cases remain; only
        // the log starts afresh, which lets each case demand exactly one write.
        qcsim_log_clear();
        for (const auto& [name, value] : c.before)
            Set(name, value);
        EXPECT_TRUE(Send(c.name, c.value)) << c.name;
        EXPECT_EQ(Writes(), std::vector<Written>{c.written}) << c.name;
        EXPECT_EQ(UnitField(c.landed.code, c.landed.index), c.landed.value) << c.name;
    }
    // Phone 2 MONO wrote 0x0900 above, which shares its high byte with the name's 0x0905. A match
    // on that byte alone would have asked for a reopen.
    EXPECT_EQ(bt2Host.reopened.load(), 0); // 0x0900 is not the name
}

TEST_F(VirtualBt2, UnchangedMixerGainsAreNotWritten)
{
    // Index 5 is input 6, already at 0 dB left and silent right, which is what 0 dB panned hard
    // left comes to.
    SetUnitRecord(Bt2Test::Record({{58, 5, 0}, {59, 5, -32768}}));
    MakeRead();
    Set("In 6 Volume", 64.0f / 76);
    // The setting succeeds although nothing is sent, because both gains equal the ones last read.
    // At 0.25 the right gain changes, and one write carries both sides.
    EXPECT_TRUE(Send("In 6 Pan", 0.0f));
    EXPECT_TRUE(Writes().empty());
    EXPECT_TRUE(Send("In 6 Pan", 0.25f));
    EXPECT_EQ(Writes().size(), 1u);
}

TEST_F(VirtualBt2, DeviceNameFillsTheNameBlockAndReopensTheDevice)
{
    MakeRead();
    const uint32_t name = IdOf("Device Name");
    EXPECT_TRUE(controller->SetParam(name, 0.0f, "Studio"));
    // The block is 14 bytes long, with zeros after the name; writing it also asks the host for one
    // reopen.
    EXPECT_EQ(Writes(), (std::vector<Written>{{70, 0x0905, {'S', 't', 'u', 'd', 'i', 'o', 0, 0, 0, 0, 0, 0, 0, 0}}}));
    EXPECT_EQ(bt2Host.reopened.load(), 1);

    // Too long for the block: cut before the character that does not fit.
    qcsim_log_clear();
    EXPECT_TRUE(controller->SetParam(name, 0.0f, "Studio Gr\xC3\xBC\xC3\xBC\xC3\xBC"));
    const std::vector<Written> writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    // "Studio Gr" takes 9 bytes and each following character 2, so two fit in 13 and a third would
    // need 15. A zero fills the last byte; the explicit length keeps it in the expected string.
    EXPECT_EQ(std::string(writes[0].bytes.begin(), writes[0].bytes.end()),
              std::string("Studio Gr\xC3\xBC\xC3\xBC\0", 14));

    // The unit reports its name back on the next read of the block.
    std::vector<uint8_t> block(14);
    ASSERT_EQ(qcsim_get_memory(kVirtualBt2StateSerial, 70, 0x0905, block.data(), 14), QCSIM_OK);
    EXPECT_EQ(block, writes[0].bytes);
}

TEST_F(VirtualBt2, SampleRateSwitchesTheAdatChannelsAndResendsTheMixerBits)
{
    MakeRead();
    Set("Digital In", 1.0f); // ADAT: 8 or 12 active inputs
    // The registry is set without sending, so the writes below can come only from the rate change.
    for (int n = 1; n <= 12; ++n)
        Set("In " + std::to_string(n) + " Solo", 1.0f);
    Set("In 10 Mute", 1.0f);

    controller->OnSampleRateChanged(0, 40, 48000);
    EXPECT_EQ(Values("Nb ADAT Channels"), std::vector<float>{1});
    // At 48 kHz all twelve inputs are active: twelve solos give 0x0FFF, and the mute of input 10
    // is bit 9, 0x0200, each sent low byte first.
    EXPECT_EQ(Writes(), (std::vector<Written>{{76, 0x0300, {0xFF, 0x0F}}, {76, 0x0200, {0x00, 0x02}}}));

    bt2Host.Clear();
    qcsim_log_clear();
    controller->OnSampleRateChanged(0, 40, 96000);
    // The repeated rate must add nothing: one ADAT report and one pair of writes are expected for
    // both calls.
    controller->OnSampleRateChanged(0, 40, 96000);
    EXPECT_EQ(Values("Nb ADAT Channels"), std::vector<float>{0});
    // Four ADAT channels above 88.2 kHz: inputs 9 to 12 are gone.
    EXPECT_EQ(Writes(), (std::vector<Written>{{76, 0x0300, {0xFF, 0x00}}, {76, 0x0200, {0x00, 0x00}}}));
    const std::vector<float> rate = Values("Sample Rate");
    ASSERT_FALSE(rate.empty());
    EXPECT_FLOAT_EQ(rate.back(), registry.GetParamByName("Sample Rate").ToNormalized(96000.0f));
}

TEST_F(VirtualBt2, ANewRateListKeepsTheViewsBoundBeforeItArrives)
{
    MakeRead();
    Tarvel::Baltaro::USBParameter& rate = registry.GetSampleRateParam(0, 40);
    rate.items.clear(); // the unit's rates differ: the controller hands the list over
    struct Quiet : Tarvel::Baltaro::IParameterObserver
    {
        void OnParameterChanged(uint32_t) override {}
    };
    static Quiet slot;
    Tarvel::Baltaro::IParameterObserver* view = &slot;
    // A view binds after the list was read and before the message thread takes it.
    bt2Host.beforeGuiCall = [&] { registry.AttachView(rate.id, view); };
    controller->OnSampleRateChanged(0, 40, 96000);
    // The hook refers to this test's locals and would otherwise outlive them in the host.
    bt2Host.beforeGuiCall = nullptr;
    // The view was bound after the new list had been read, so this holds only if the hand-over
    // leaves the record's views as they are at that moment.
    EXPECT_EQ(rate.views.count(view), 1u) << "the bound view was dropped";
    ASSERT_FALSE(rate.items.empty());
    const std::vector<float> values = Values("Sample Rate");
    ASSERT_FALSE(values.empty());
    EXPECT_FLOAT_EQ(values.back(), rate.ToNormalized(96000.0f));
    EXPECT_GT(values.back(), 0.0f) << "96 kHz is not the list's first rate";
    registry.DetachView(rate.id, view);
}

TEST_F(VirtualBt2, RateReadsAfterANewListLeaveTheRecordsListToTheMessageThread)
{
    // The poll thread hands a new rate list over and reads the next rate while the message
    // thread writes the list into the record (a thread sanitizer build sees a shared read).
    MakeRead();
    Tarvel::Baltaro::USBParameter& rate = registry.GetSampleRateParam(0, 40);
    rate.items.clear();
    std::mutex lock;
    std::condition_variable posted;
    std::deque<std::function<void()>> calls;
    bool pollDone = false;
    // Called on the poll thread: it only queues the call and wakes the test's thread, which plays
    // the message thread in the loop below.
    bt2Host.queueGuiCall = [&](std::function<void()> fn) {
        {
            std::lock_guard<std::mutex> guard(lock);
            calls.push_back(std::move(fn));
        }
        posted.notify_all();
    };
    std::thread poll([&] {
        controller->OnSampleRateChanged(0, 40, 96000);
        controller->OnSampleRateChanged(0, 40, 48000);
        {
            std::lock_guard<std::mutex> guard(lock);
            pollDone = true;
        }
        posted.notify_all();
    });
    size_t run = 0;
    bool stalled = false;
    for (;;)
    {
        std::unique_lock<std::mutex> guard(lock);
        // Wakes for a queued call or the end of the poll side. The loop leaves on the end only
        // once the queue is empty, so a call queued last still runs. The time limit turns a hang
        // into a failure.
        stalled = !posted.wait_for(guard, std::chrono::seconds(30), [&] { return pollDone || !calls.empty(); });
        if (stalled || calls.empty())
            break;
        std::function<void()> call = std::move(calls.front());
        calls.pop_front();
        // The call runs without the lock, so the poll thread can go on to the next rate while the
        // list is being written, which is the overlap this test is after.
        guard.unlock();
        call();
        ++run;
    }
    // Joined before any ASSERT: a return with the thread still joinable would end the whole
    // program.
    poll.join();
    bt2Host.queueGuiCall = nullptr;
    ASSERT_FALSE(stalled) << "the poll side neither handed a call over nor ended";
    EXPECT_EQ(run, 1u) << "the list was handed over once";
    ASSERT_FALSE(rate.items.empty());
    const std::vector<float> values = Values("Sample Rate");
    ASSERT_GE(values.size(), 2u);
    // The last two reports are the two rates in the order they were read, both on the scale of the
    // new list, whether or not the list had already reached the record.
    EXPECT_FLOAT_EQ(values[values.size() - 2], rate.ToNormalized(96000.0f));
    EXPECT_FLOAT_EQ(values.back(), rate.ToNormalized(48000.0f));
}

TEST_F(VirtualBt2, RatesBeforeTheFullReadSendNoMixerBits)
{
    // The registry does not hold the unit's solos and mutes yet: sending them would clear the
    // unit's.
    Make();
    qcsim_log_clear();
    controller->OnSampleRateChanged(0, 40, 48000);
    // The channel count is still reported; only the mixer masks wait for the full read.
    EXPECT_EQ(Values("Nb ADAT Channels"), std::vector<float>{1});
    EXPECT_TRUE(Writes().empty());
}

TEST_F(VirtualBt2, DigitalInputChangesWithoutARebootAreWrittenAtOnce)
{
    SetUnitRecord(Bt2Test::Record({{51, -1, 1}})); // digital out is ADAT
    MakeRead();
    ASSERT_TRUE(controller->IsAdatMode());
    Set("Digital Out", 1.0f);
    Set("Clock Source", 0.0f);
    // Position 1 of 0 to 3. Digital Out is ADAT already, so the unit is in ADAT mode before and
    // after, and no reboot question comes up.
    EXPECT_TRUE(Send("Digital In", 0.33333334f));
    const std::vector<Written> writes = Writes();
    ASSERT_EQ(writes.size(), 5u);
    EXPECT_EQ(writes[0], (Written{70, 0x0005, {0}}));
    EXPECT_EQ(writes[1], (Written{70, 0x0305, {0}}));
    EXPECT_EQ(writes[2], (Written{70, 0x0C05, {0}})); // the clock source, then solo and mute bits
    // The masks follow the port change because the number of active inputs depends on Digital In.
    EXPECT_EQ(writes[3].control, 0x0300);
    EXPECT_EQ(writes[4].control, 0x0200);
    EXPECT_TRUE(controller->IsAdatMode());
    EXPECT_EQ(controller->AppliedDigitalIn(), 1);
    EXPECT_EQ(UnitField(50), 0);
    // A change that needs a reboot waits on this timer for its dialog; this one must not have
    // started it.
    EXPECT_FALSE(controller->isTimerRunning(Baltaro2StateController::kDigitalInTimer));
}

TEST_F(VirtualBt2, ARebootDialogFindingAnotherOpenIsNotShownAndDropsItsChange)
{
    MakeRead();
    controller->SetRebootDialogDelay(10);
    bt2Host.dialogs = std::make_shared<AppTest::FakeDialog::Log>();
    bt2Host.dialogs->click = {"Ok"};
    // While the Digital In dialog is up, the Digital Out timer fires on the same thread.
    bool nested = false;
    bt2Host.beforeDialog = [&] {
        // Keeps the hook from calling itself again should the inner timer call ask for a dialog
        // too.
        if (nested)
            return;
        nested = true;
        controller->timerCallback(Baltaro2StateController::kDigitalOutTimer);
    };
    Set("Digital Out", 0.5f);
    EXPECT_TRUE(Send("Digital In", 1.0f)); // to ADAT: needs a reboot
    // Nothing may reach the unit before the dialog is answered.
    EXPECT_TRUE(Writes().empty());
    ASSERT_TRUE(AppTest::PumpUntil([&] { return bt2Host.dialogs->shown > 0; }, std::chrono::seconds(2)));
    // One title proves that the inner call showed no second dialog. The fields below then show the
    // Digital In change, confirmed with Ok, in the unit.
    EXPECT_EQ(bt2Host.dialogs->titles, std::vector<std::string>{"Reboot"});
    EXPECT_EQ(bt2Host.dialogs->buttons, (std::vector<std::string>{"Cancel", "Ok"}));
    EXPECT_EQ(UnitField(50), 1);
    EXPECT_EQ(UnitField(44), 1);
}

TEST_F(VirtualBt2, WithoutDialogsARebootIsCancelledAndThePowerModeIsWritten)
{
    MakeRead();
    controller->SetRebootDialogDelay(10);
    Set("Digital Out", 1.0f);
    // Both settings are accepted but held back, as the empty write list below confirms.
    EXPECT_TRUE(Send("Digital In", 1.0f));
    EXPECT_TRUE(Send("Power Mode", 1.0f));
    EXPECT_TRUE(Writes().empty());
    // Waits for both outcomes, the value sent back to the host and the write, so the order in
    // which the timers fire does not matter.
    ASSERT_TRUE(
        AppTest::PumpUntil([&] { return !bt2Host.Sent().empty() && !Writes().empty(); }, std::chrono::seconds(2)));
    // Digital In goes back to the port the unit has; only the power mode is written.
    const std::vector<Report> sent = bt2Host.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, IdOf("Digital In"));
    EXPECT_FLOAT_EQ(sent[0].value, 0.33333334f);
    EXPECT_EQ(Writes(), (std::vector<Written>{{70, 0x0705, {1}}}));
    EXPECT_EQ(Values("BASE_Show_Loading_Screen"), std::vector<float>{1});
    EXPECT_EQ(UnitField(46), 1);
}

TEST_F(VirtualBt2, FrontPanelTestLightsAndButtons)
{
    MakeRead();
    // Turns an item's name into the normalized value the application would send, its position
    // divided by the last position, so the test does not depend on the list's order.
    const auto test = [&](const char* item) {
        const std::vector<std::string>& items = registry.GetParamByName("Current Test").items;
        const auto at = std::find(items.begin(), items.end(), item) - items.begin();
        return Send("Current Test", static_cast<float>(at) / static_cast<float>(items.size() - 1));
    };
    // Builds the button block by hand, low byte first. The fourth byte is all ones, so taking it
    // for buttons would add reports the checks below do not allow.
    const auto buttons = [&](uint32_t bits) {
        controller->OnMemoryBlockChanged(
            {}, 0, 72, 0x0100,
            {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits >> 16), 0xFF});
    };

    EXPECT_TRUE(test("Red LEDs"));
    EXPECT_EQ(Writes(), (std::vector<Written>{{72, 0x0000, {6}}}));
    buttons(0x000001); // no push-button test yet
    EXPECT_TRUE(bt2Host.Reports().empty());

    qcsim_log_clear();
    EXPECT_TRUE(test("Push Buttons"));
    EXPECT_EQ(Writes(), (std::vector<Written>{{72, 0x0000, {1}}}));
    // Starting the test resets the buttons, so one left pressed by an earlier run does not count.
    EXPECT_EQ(bt2Host.Reports().size(), 19u); // eighteen buttons and OPEN_ZORP, all 0
    EXPECT_EQ(Values("CH_2_48V"), std::vector<float>{0});

    bt2Host.Clear();
    // Bits 0 and 11 are set, giving two reports. The same bits again give none, since a button is
    // reported once per test.
    buttons(0x000801);
    EXPECT_EQ(Reports(), (Bt2Test::Named{{"PHONES_1_SRC", 1}, {"SPEAKER_AB", 1}}));
    bt2Host.Clear();
    buttons(0x000801);
    buttons(0x000200); // bit 9 is no button
    buttons(0x000000); // released: stays reported
    EXPECT_TRUE(bt2Host.Reports().empty());

    qcsim_log_clear();
    EXPECT_TRUE(Send("Diagnostic Finished", 1.0f));
    // Ending the diagnostic writes 0 to the unit, puts the selection back to its first item and
    // leaves the push-button test.
    EXPECT_EQ(Writes(), (std::vector<Written>{{72, 0x0000, {0}}}));
    EXPECT_EQ(Values("Current Test"), std::vector<float>{0});
    EXPECT_FALSE(controller->IsPushButtonTest());
}

TEST_F(VirtualBt2, WatchesBringTheUnitsChanges)
{
    Make(true);
    const auto watches = audio->GetWatches();
    // Entity, control, length and polling interval of each block expected to be watched.
    const std::tuple<uint8_t, uint16_t, uint16_t, uint32_t> memory[] = {
        {71, 0x0000, 178, 4}, {77, 0x0000, 44, 1}, {70, 0x0905, 14, 32}, {70, 0x0605, 16, 32},
        {78, 0x0100, 7, 8},   {72, 0x0100, 4, 8},  {78, 0x0000, 1, 8}};
    for (const auto& [entity, control, length, every] : memory)
    {
        Tarvel::USB::WatchKey key;
        key.kind = Tarvel::USB::WatchKind::MemoryBlock;
        key.entity = entity;
        // The length goes in wordA and the control in wordB; swapped, the key would find no watch.
        key.wordA = length;
        key.wordB = control;
        const auto found = watches.find(key);
        ASSERT_NE(found, watches.end()) << int(entity) << " " << control;
        EXPECT_EQ(found->second, every);
    }

    // From here on changes travel through the real polling to the controller, not through
    // GiveRecord, so the checks have to wait for their reports.
    audio->AddListener(controller.get());
    controller->ReadAll();
    controller->SetInitialized();
    const auto reported = [&](const std::string& name, float value) {
        const uint32_t id = IdOf(name);
        return bt2Host.WaitFor([&](const Report& r) { return r.id == id && r.value == value; },
                               std::chrono::seconds(2));
    };
    EXPECT_TRUE(reported("PLL Locked", 1.0f));
    StateRecord state = UnitRecord();
    Bt2Test::SetField(state, {19, 0, 1});
    SetUnitRecord(state);
    EXPECT_TRUE(reported("Master MUTE", 1.0f));
    ASSERT_EQ(qcsim_press_button(kVirtualBt2StateSerial), QCSIM_OK);
    EXPECT_TRUE(reported("OPEN_ZORP", 1.0f));

    // The sender thread writes while the poll thread evaluates records.
    std::atomic<bool> done{false};
    // This thread alone uses the local record until it is joined. It changes one input's gain
    // every 5 ms, from 0 down to -39 dB, so that polling keeps finding new records.
    std::thread unit([&] {
        for (int n = 0; !done; ++n)
        {
            Bt2Test::SetField(state, {58, n % 12, -256 * (n % 40)});
            SetUnitRecord(state);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    // Pans go through 0 to 1 in quarters over all twelve inputs. The results are not checked: the
    // point is that sending and evaluating overlap without a crash, or a report from a thread
    // checker.
    for (int n = 0; n < 100; ++n)
        Send("In " + std::to_string(n % 12 + 1) + " Pan", static_cast<float>(n % 5) / 4);
    done = true;
    // The writer has to end before the record it refers to goes out of scope; polling is paused
    // after that.
    unit.join();
    controller->PausePolling();
}

} // namespace
