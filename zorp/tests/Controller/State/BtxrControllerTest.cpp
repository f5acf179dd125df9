// The BTXR controller without a unit: its parameter table on the shipped map, the read-back
// of state blocks as the audio interface's poll thread hands them, the payloads of its
// writes, and the meters mirrored onto the outputs.
#include "BtxrTestSupport.h"
#include "StateTestSupport.h"

#include "Controller/State/BaltaroXrStateController.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using StateTest::Report;
using Tarvel::Baltaro::BTXR::BaltaroXrStateController;
using Tarvel::Baltaro::BTXR::BtxrParameterTable;

namespace
{

// Words of the record as bytes, from `firstWord` on.
std::vector<uint8_t> BtxrControllerBytes(const std::map<int, uint16_t>& words, size_t firstWord, size_t count)
{
    // Words missing from the map stay 0, so a test lists just the ones it cares about and all
    // others count as zero in the block.
    std::vector<uint8_t> bytes(2 * count, 0);
    for (const auto& [word, value] : words)
    {
        // A word outside the window is dropped. A negative key turns into a huge size_t in the
        // cast and is dropped as well.
        if (static_cast<size_t>(word) < firstWord || static_cast<size_t>(word) >= firstWord + count)
            continue;
        // Low byte first. With firstWord 3, word 19 lands in bytes 32 and 33.
        bytes[2 * (word - firstWord)] = static_cast<uint8_t>(value & 0xFF);
        bytes[2 * (word - firstWord) + 1] = static_cast<uint8_t>(value >> 8);
    }
    return bytes;
}

// A meter block: full scale 2^31, values given as levels 0..1.
std::vector<uint8_t> Meters(const std::map<size_t, double>& levels)
{
    // 152 bytes are 38 values of four bytes each.
    std::vector<uint8_t> bytes(152, 0);
    for (const auto& [index, level] : levels)
    {
        // The level is rounded to 24 bits and moved up, so the lowest byte is always 0. 0.5 gives
        // 4194304, shifted to 0x40000000, sent as 00 00 00 40. One step is about 0.00000012, fine
        // enough for the 0.0001 threshold tested below.
        const auto raw = static_cast<uint32_t>(static_cast<int32_t>(std::lround(level * 8388608.0)) << 8);
        for (size_t b = 0; b < 4; ++b)
            bytes[4 * index + b] = static_cast<uint8_t>(raw >> (8 * b));
    }
    return bytes;
}

// Feeds blocks straight into the controller and reads back what the recording host was told. The
// registry, the host and the fake unit belong to the fixture, and the controller works on pointers
// to them, so they have to outlive it.
class BtxrController : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // JUCE makes the thread that first asks for the message manager the message thread, so
        // this comes before anything that depends on it.
        juce::MessageManager::getInstance();
        // The registry has to be filled before the controller is built, because the constructor
        // looks its parameters up by name and throws when one is missing.
        StateTest::LoadRegistry(registry, "BTXR");
        controller = std::make_unique<BaltaroXrStateController>(&host, &registry, unit.device);
    }
    // The destructor still reports meters to the host, so the controller goes while the host is
    // alive. Where a test has already reset it, this does nothing.
    void TearDown() override { controller.reset(); }

    uint32_t Id(const std::string& name) { return registry.GetParamByName(name).id; }
    float Normalised(const std::string& name, float scaled)
    {
        // Expected values go through the record's own range, so they follow the map instead of
        // repeating its limits here.
        return registry.GetParamByName(name).ToNormalized(scaled);
    }
    // The last value reported for the name; NaN when none was.
    float Last(const std::string& name)
    {
        const std::vector<Report> reports = host.ReportsOf(Id(name));
        // NaN equals nothing, so a comparison with Last also fails when the report is missing,
        // even if the expected value is 0.
        return reports.empty() ? NAN : reports.back().value;
    }
    size_t Count(const std::string& name) { return host.ReportsOf(Id(name)).size(); }

    void Section0(const std::map<int, uint16_t>& words)
    {
        // Section 0 is words 3 to 30 of the record, 56 bytes. Keys keep their numbers in the whole
        // record, not their place in the block.
        controller->OnMemoryBlockChanged({}, 0, 13, 0, BtxrControllerBytes(words, 3, 28));
    }
    void Whole(const std::map<int, uint16_t>& words)
    {
        // The whole record, words 0 to 132, 266 bytes. Words left out are sent as 0 and therefore
        // count as changes if the controller holds something else.
        controller->OnMemoryBlockChanged({}, 0, 13, 2, BtxrControllerBytes(words, 0, 133));
    }
    void MeterBlock(const std::map<size_t, double>& levels)
    {
        controller->OnMemoryBlockChanged({}, 0, 17, 0, Meters(levels));
    }
    // Blocks report every entry until ReadAll has read the record; afterwards only changes.
    void Initialise(const std::map<int, uint16_t>& words = {})
    {
        // The words go into the fake unit first, since ReadAll fetches the record from there.
        for (const auto& [word, value] : words)
            unit.audio->SetWord(static_cast<size_t>(word), value);
        controller->ReadAll();
        // Drops the reports of the initial read, so that counts in a test start at zero.
        host.Clear();
    }

    Tarvel::Baltaro::ParameterSet registry;
    StateTest::RecordingHost host;
    BtxrTest::FakeUnit unit;
    // Declared last, so it is destroyed before the members it points to even without TearDown.
    std::unique_ptr<BaltaroXrStateController> controller;
};

} // namespace

TEST_F(BtxrController, TableOfTheShippedMap)
{
    const BtxrParameterTable& table = controller->Table();
    EXPECT_EQ(table.block0Fields.size(), 59u);
    EXPECT_EQ(table.block1Fields.size(), 122u);

    // The sub number, where there is one, is the place within the shared field and not the
    // channel's own index: ADAT 3 has index 2, but its mute sits at 8 + 2 = 10. On the wire sub is
    // sent if it is not -1, otherwise index, as WritesOnTheWire shows.
    const struct
    {
        const char* name;
        int code, index, sub;
    } direct[] = {{"Input 2 PAD Mic", 4, 1, -1},  {"Mixer ADAT 3 Mute", 80, 2, 10},
                  {"Mixer USB 8 Show", 86, 7, 7}, {"Mixer ADAT 4 Stereo Show", 88, 3, 7},
                  {"Input 2 Inst", 13, 1, -1},    {"Device Name", 104, 0, -1},
                  {"SMUX Mode", 131, 0, 0}};
    for (const auto& d : direct)
    {
        // A name missing from the table makes at() throw, which fails the test instead of adding
        // an entry.
        const Tarvel::Baltaro::BTXR::FieldAddress& a = table.directWrites.at(static_cast<int32_t>(Id(d.name)));
        EXPECT_EQ(a.code, d.code) << d.name;
        EXPECT_EQ(a.index, d.index) << d.name;
        EXPECT_EQ(a.sub, d.sub) << d.name;
        EXPECT_EQ(a.entity, 10) << d.name;
    }
    // Parameters whose payload has to be worked out. Mixer cells are numbered analog 0 to 7, ADAT
    // 8 to 15, USB 16 to 23, so USB 8 is 23. Level and pan both carry code 32, the left gain word;
    // the right one lies 24 further on, at 56.
    const struct
    {
        const char* name;
        int code, sub;
    } handled[] = {{"Mixer USB 8 Level", 32, 23},  {"Mixer ADAT 1 Pan", 32, 8},  {"Mixer Analog 1 Level", 32, 0},
                   {"Analog 7-8 Source", 122, -1}, {"Loopback Source", 130, -1}, {"Clock Source", 98, -1}};
    for (const auto& h : handled)
    {
        const std::vector<Tarvel::Baltaro::BTXR::FieldAddress>& list =
            table.handledWrites.at(static_cast<int32_t>(Id(h.name)));
        // Has to be an ASSERT, because front() on an empty list is undefined.
        ASSERT_EQ(list.size(), 1u) << h.name;
        EXPECT_EQ(list.front().code, h.code) << h.name;
        EXPECT_EQ(list.front().sub, h.sub) << h.name;
    }
}

TEST(BtxrControllerMap, MissingNameFailsTheConstructor)
{
    juce::MessageManager::getInstance();
    Tarvel::Baltaro::ParameterSet registry;
    // The base parameters alone, without those of the BTXR.
    ASSERT_TRUE(registry.LoadBaseParamFile(StateTest::SourceDir() + "/resources/param_base.xml"));
    StateTest::RecordingHost host;
    try
    {
        // The empty device pointer is no obstacle to construction; only the missing name makes it
        // throw.
        BaltaroXrStateController controller(&host, &registry, std::weak_ptr<Tarvel::BaltaroLib::BTDevice>());
        FAIL() << "constructed without its parameters";
    }
    catch (const std::out_of_range& error)
    {
        // The message has to carry the name that was looked for, so that a gap in the map can be
        // found from the log.
        EXPECT_NE(std::string(error.what()).find("no parameter with name Input 1 Phantom"), std::string::npos)
            << error.what();
    }
}

TEST_F(BtxrController, InputTypesFromTheConnectors)
{
    Initialise();
    // The first connector word of input n is 20 + n. Type is one of four items spread over 0 to 1:
    // 1/3 for a microphone, 2/3 for a jack, and 1 for a jack with the instrument switch on, which
    // is word 13 for input 1. An unknown kind such as 7 must still be reported, with 0 everywhere.
    const struct
    {
        const char* what;
        std::map<int, uint16_t> words;
        int input;
        float mic, jack, type, inst; // inst NaN: not reported
    } cases[] = {
        {"microphone on input 3", {{23, 1}}, 3, 1.f, 0.f, 0.33333334f, NAN},
        {"input 1 by its second connector", {{29, 2}, {13, 1}}, 1, 0.f, 1.f, 1.0f, 1.f},
        {"line on input 2", {{22, 2}}, 2, 0.f, 1.f, 0.6666667f, 0.f},
        {"jack on input 5", {{25, 2}}, 5, 0.f, 1.f, 0.6666667f, NAN},
        {"unknown connector kind", {{26, 7}}, 6, 0.f, 0.f, 0.f, NAN},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        host.Clear();
        Section0(c.words);
        const std::string input = "Input " + std::to_string(c.input) + " ";
        EXPECT_EQ(Last(input + "Mic"), c.mic);
        EXPECT_EQ(Last(input + "Jack"), c.jack);
        EXPECT_FLOAT_EQ(Last(input + "Type"), c.type);
        if (!std::isnan(c.inst)) // inputs 1 and 2 only
        {
            EXPECT_EQ(Last(input + "Inst"), c.inst);
        }
        // Only the input that changed is reported.
        for (int other = 1; other <= 8; ++other)
        {
            if (other != c.input)
            {
                EXPECT_EQ(Count("Input " + std::to_string(other) + " Type"), 0u) << other;
            }
        }
        // Without this the next case would also change the word of the previous input, and the
        // check that other inputs stay silent would fail.
        Section0({}); // back to nothing plugged
    }
}

TEST_F(BtxrController, FieldsOfSectionsAndTheirChanges)
{
    Initialise();
    // Mixer cells: both gain words; the clamps at -64 dB.
    const struct
    {
        uint16_t left, right;
        float pan, dB;
    } cells[] = {
        {0xFA00, 0xFA00, 0.5f, -3.0f}, {0, 0, 0.5f, 3.0f}, {0, 0x8000, 0.0004f, 0.0f}, {0x8000, 0, 0.9996f, 0.0f}};
    for (const auto& c : cells)
    {
        host.Clear();
        // Cell 0 is Analog 1 and cell 17 is USB 2; each has its left word at 32 and its right word
        // at 56 plus the cell number.
        Whole({{32, c.left}, {56, c.right}, {32 + 17, c.left}, {56 + 17, c.right}});
        EXPECT_NEAR(Last("Mixer Analog 1 Pan"), c.pan, 1e-3) << c.left << "/" << c.right;
        EXPECT_FLOAT_EQ(Last("Mixer Analog 1 Level"), Normalised("Mixer Analog 1 Level", c.dB));
        EXPECT_NEAR(Last("Mixer USB 2 Pan"), c.pan, 1e-3);
    }

    // Output sources by their set bit, and the loopback.
    const struct
    {
        uint16_t pair, loopback;
        float pairItem, loopbackItem;
    } sources[] = {{8, 8, 3, 4}, {1, 3, 0, 0}, {4, 1, 2, 1}, {2, 2, 1, 2}};
    for (const auto& s : sources)
    {
        host.Clear();
        Whole({{125, s.pair}, {130, s.loopback}});
        EXPECT_FLOAT_EQ(Last("Analog 7-8 Source"), Normalised("Analog 7-8 Source", s.pairItem)) << s.pair;
        EXPECT_FLOAT_EQ(Last("Loopback Source"), Normalised("Loopback Source", s.loopbackItem)) << s.loopback;
    }

    // The mix output is signed dB x 256; the name comes as 16 bytes, trailing zeros included.
    host.Clear();
    // 0xF400 is -3072, and -3072 / 256 = -12 dB. 0x6952 holds the first two characters, low byte
    // first: 0x52 is R, 0x69 is i.
    Whole({{85, 0xF400}, {104, 0x6952}});
    EXPECT_FLOAT_EQ(Last("Mixer Output Level"), Normalised("Mixer Output Level", -12.f));
    const std::vector<Report> name = host.ReportsOf(Id("Device Name"));
    // One report for the whole name, although it spans eight words.
    ASSERT_EQ(name.size(), 1u);
    EXPECT_EQ(name.front().text, std::string("Ri") + std::string(14, '\0'));

    // Only changes: the same section again reports nothing, a short or unknown block is
    // ignored, and a cell whose right word alone moved is read back.
    host.Clear();
    Whole({{85, 0xF400}, {104, 0x6952}});
    // Both kinds of block update the same stored record: the whole block above left words 3 to 30
    // at 0, so this one brings no change.
    Section0({});
    // 20 bytes instead of 56. The bytes are 0xFF here and below so that a block taken by mistake
    // would show up as reports.
    controller->OnMemoryBlockChanged({}, 0, 13, 0, std::vector<uint8_t>(20, 0xFF));
    // The length is that of a whole record, so it can only be the unknown index 3, and on the next
    // line the unknown code 14, that gets the block ignored.
    controller->OnMemoryBlockChanged({}, 0, 13, 3, std::vector<uint8_t>(266, 0xFF));
    controller->OnMemoryBlockChanged({}, 0, 14, 0, std::vector<uint8_t>(266, 0xFF));
    EXPECT_TRUE(host.Reports().empty());
    // The level and name words are repeated because leaving them out would set them to 0 and
    // report them. Word 65 is the right side of cell 9, ADAT 2; pan and level are both worked out
    // from the two sides, so both are reported.
    Whole({{85, 0xF400}, {104, 0x6952}, {56 + 9, 0x8000}});
    EXPECT_EQ(Count("Mixer ADAT 2 Pan"), 1u);
    EXPECT_EQ(Count("Mixer ADAT 2 Level"), 1u);
    EXPECT_EQ(Count("Mixer ADAT 1 Pan"), 0u);
}

TEST_F(BtxrController, ReadAllWithoutDevice)
{
    controller =
        std::make_unique<BaltaroXrStateController>(&host, &registry, std::weak_ptr<Tarvel::BaltaroLib::BTDevice>());
    // The old controller was destroyed by the assignment; whatever it or the new one reported does
    // not count here.
    host.Clear();
    controller->ReadAll();
    const std::vector<Report> reports = host.Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.front().id, Id("IsInit"));
    // 0 stands for no device at all. With a device that fails to answer IsInit is still 1, as the
    // next test shows.
    EXPECT_EQ(reports.front().value, 0.f);
    // Still uninitialised: a block reports every entry of its list.
    Section0({{19, 1}});
    EXPECT_EQ(Count("Input 8 Phantom"), 1u);
    EXPECT_EQ(Count("Device Mode"), 1u);
}

TEST_F(BtxrController, FailedWholeReadIsTriedAgainWithTheNextSection0Block)
{
    StateTest::LogLines log({"param"});
    // Both words lie outside section 0, so their reports can only come from a read of the whole
    // record, never from the blocks sent below.
    unit.audio->SetWord(104, 0x6952);
    unit.audio->SetWord(80, 0x0001);
    unit.audio->readStatus = Tarvel::USB::DeviceStatus::Timeout;
    controller->ReadAll();
    EXPECT_EQ(log.Count("Could not read the BTXR state record", "param"), 1u);
    EXPECT_EQ(Last("IsInit"), 1.f);
    EXPECT_EQ(Count("Device Name"), 0u);

    // Still failing: the block itself is taken, every entry of section 0 reported.
    host.Clear();
    // The block first sets off another read of the whole record, hence the second log line, and is
    // used itself only after that read has failed.
    Section0({{19, 1}});
    EXPECT_EQ(log.Count("Could not read the BTXR state record", "param"), 2u);
    EXPECT_EQ(Count("Device Mode"), 1u);

    // The unit answers: the whole record is read and reported, section 1 included.
    unit.audio->readStatus = Tarvel::USB::DeviceStatus::Success;
    host.Clear();
    // This time the read succeeds and takes the place of the block. Word 19 is not set in the
    // unit, so the controller now holds it without the phantom bit, and the same block further
    // down is a change.
    Section0({{19, 1}});
    EXPECT_EQ(Last("Mixer Analog 1 Mute"), 1.f);
    EXPECT_EQ(Count("Device Name"), 1u);
    // Initialised from now on: only changes, and no other whole read.
    host.Clear();
    // With the unit failing again, any further whole read would add a third log line.
    unit.audio->readStatus = Tarvel::USB::DeviceStatus::Timeout;
    Section0({{19, 1}});
    EXPECT_EQ(log.Count("Could not read the BTXR state record", "param"), 2u);
    EXPECT_EQ(Count("Input 1 Phantom"), 1u) << "a change";
    EXPECT_EQ(Count("Device Mode"), 0u);
}

TEST_F(BtxrController, WritesOnTheWire)
{
    Initialise();
    auto& audio = *unit.audio;
    using BtxrTest::Write;
    // Every write starts with entity 10, then the code, the place within the field and the
    // payload, low byte first. Sources are sent as one bit: item 3 of a pair is 8, loopback item 4
    // is also 8 and loopback item 0 is 0. At -61 dB the mix output is sent as 0x8000 rather than
    // as a level.
    const struct
    {
        const char* what;
        const char* name;
        float value; // normalised; NaN: the scaled value through the record
        float scaled;
        Write write;
    } cases[] = {
        {"pad mic of input 2, item 2", "Input 2 PAD Mic", 1.0f, 0, {10, 4, 1, {2, 0}}},
        {"a switch", "Input 4 Phantom", 1.0f, 0, {10, 19, 3, {1, 0}}},
        {"analog pair 3-4 from item 3", "Analog 3-4 Source", 1.0f, 0, {10, 122, 1, {8, 0}}},
        {"ADAT pair 1-2 from item 0", "ADAT 1-2 Source", 0.0f, 0, {10, 126, 0, {1, 0}}},
        {"loopback item 0", "Loopback Source", 0.0f, 0, {10, 130, 0, {0, 0}}},
        {"loopback item 4", "Loopback Source", 1.0f, 0, {10, 130, 0, {8, 0}}},
        {"mix output at -61 dB is off", "Mixer Output Level", NAN, -61.f, {10, 85, 0, {0x00, 0x80}}},
        {"mix output at 0 dB", "Mixer Output Level", NAN, 0.f, {10, 85, 0, {0, 0}}},
        {"ADAT 3 mute", "Mixer ADAT 3 Mute", 1.0f, 0, {10, 80, 10, {1, 0}}},
        {"USB 5 solo", "Mixer USB 5 Solo", 1.0f, 0, {10, 83, 4, {1, 0}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        audio.ClearWrites();
        const float x = std::isnan(c.value) ? Normalised(c.name, c.scaled) : c.value;
        EXPECT_TRUE(controller->SetStateParam(Id(c.name), x, ""));
        // Compares the complete list, so an extra write fails the case too.
        EXPECT_EQ(audio.Writes(), (std::vector<Write>{c.write}));
    }

    // A mixer cell: both words, stored before they are sent; unchanged words send nothing.
    audio.ClearWrites();
    // A cell needs pan and level together, while SetStateParam brings one value, so the registry
    // has to hold both beforehand. Centre pan at 0 dB takes about 3.01 dB off each side: -770 /
    // 256, which is 0xFCFE.
    StateTest::SetNormalized(registry, "Mixer ADAT 2 Pan", 0.5f);
    StateTest::SetScaled(registry, "Mixer ADAT 2 Level", 0.f);
    EXPECT_TRUE(controller->SetStateParam(Id("Mixer ADAT 2 Level"), Normalised("Mixer ADAT 2 Level", 0.f), ""));
    EXPECT_EQ(audio.Writes(), (std::vector<Write>{{10, 32, 9, {0xFE, 0xFC}}, {10, 56, 9, {0xFE, 0xFC}}}));
    audio.ClearWrites();
    // The pan gives the same two words as the level write did. Nothing is sent, yet the call
    // succeeds.
    EXPECT_TRUE(controller->SetStateParam(Id("Mixer ADAT 2 Pan"), 0.5f, ""));
    EXPECT_TRUE(audio.Writes().empty());
    // Pan fully left: the left side gets the full 0 dB and the right one 0x8000, which is off.
    StateTest::SetNormalized(registry, "Mixer ADAT 2 Pan", 0.f);
    EXPECT_TRUE(controller->SetStateParam(Id("Mixer ADAT 2 Pan"), 0.f, ""));
    EXPECT_EQ(audio.Writes(), (std::vector<Write>{{10, 32, 9, {0, 0}}, {10, 56, 9, {0x00, 0x80}}}));

    // The name: its 16 bytes, zero-padded.
    audio.ClearWrites();
    // The name travels in the text argument; the number plays no part.
    EXPECT_TRUE(controller->SetStateParam(Id("Device Name"), 0.f, "Studio"));
    std::vector<uint8_t> name(16, 0);
    std::copy_n("Studio", 6, name.begin());
    EXPECT_EQ(audio.Writes(), (std::vector<Write>{{10, 104, 0, name}}));

    // A write that moves fewer bytes fails; an id of neither table is not the model's.
    audio.shortWriteBy = 1;
    EXPECT_FALSE(controller->SetStateParam(Id("Input 1 Phantom"), 1.f, ""));
    EXPECT_FALSE(controller->SetStateParam(Id("Input 1 Type"), 1.f, ""));
}

TEST(BtxrWrites, Payloads)
{
    Tarvel::Baltaro::USBParameter three;
    three.items = {"a", "b", "c"};
    Tarvel::Baltaro::USBParameter four;
    four.items = {"a", "b", "c", "d"};
    Tarvel::Baltaro::USBParameter plain;
    using Payload = std::vector<uint8_t>;
    // With items the value is spread over them and rounded: 0.999 of four items is 0.999 x 3 =
    // 2.997, item 3, where cutting off would give 2. Without items any value but 0 is on, so 0.3
    // gives 1.
    const struct
    {
        const Tarvel::Baltaro::USBParameter* record;
        float value;
        Payload bytes;
    } cases[] = {{&three, 1.0f, {2, 0}}, {&four, 0.999f, {3, 0}}, {&four, 1.0f, {3, 0}},
                 {&plain, 0.3f, {1, 0}}, {&plain, 0.0f, {0, 0}},  {&three, 0.4f, {1, 0}}};
    for (const auto& c : cases)
        EXPECT_EQ(BaltaroXrStateController::DirectPayload(*c.record, c.value, "", false), c.bytes) << c.value;

    // The name: exactly its 16 bytes, never half a character, zeros after a short one.
    Payload six(16, 0);
    std::copy_n("Studio", 6, six.begin());
    EXPECT_EQ(BaltaroXrStateController::DirectPayload(plain, 0.f, "Studio", true), six);
    const std::string cut = "Studio Lighthou\xC3\xA9se";
    // The two bytes of the accented character would be bytes 15 and 16 counted from 0. Only the
    // first would fit, so the character is dropped whole and the last byte is 0.
    Payload expected(cut.begin(), cut.begin() + 15);
    expected.push_back(0);
    EXPECT_EQ(BaltaroXrStateController::DirectPayload(plain, 0.f, cut, true), expected);
    EXPECT_EQ(BaltaroXrStateController::DirectPayload(plain, 0.f, std::string(40, 'x'), true).size(), 16u);
}

TEST_F(BtxrController, MetersMirroredByRouting)
{
    // As the application changes a routing parameter: the registry, then the write.
    auto setScaled = [&](const char* name, float scaled) {
        // The registry comes first, because the mirroring takes its routing from there.
        StateTest::SetScaled(registry, name, scaled);
        controller->SetStateParam(Id(name), registry.GetParamByName(name).value.GetNumber(), "");
    };

    // The first block reports every meter and every mirrored output, zeros included.
    MeterBlock({});
    for (const char* name : {"Input Analog 1 Vu", "Input USB 8 Vu", "Mixer Output Main Vu R", "Speakers Left Vu",
                             "Phones Right Vu", "Analog Output 8 Vu", "ADAT Output 1 Vu"})
        EXPECT_EQ(Count(name), 1u) << name;

    // Meters count analog inputs from 0, ADAT from 8, USB from 16, and the main mix left is 36. In
    // mode 1 the ADAT pair reaches the speakers crossed over, 8 to the right and 9 to the left; in
    // mode 0 the USB pair goes straight, 16 to the left and 17 to the right. Phones source 1 is
    // the main mix, so USB 1 does not reach the phones there.
    const struct
    {
        const char* what;
        float mode, speakers, phones;
        size_t meter;
        std::vector<const char*> fed;    // reported with the meter's value
        std::vector<const char*> notFed; // not reported
    } routes[] = {
        {"mode 1: ADAT 1 feeds the right speaker",
         1,
         0,
         1,
         8,
         {"Input ADAT 1 Vu", "Speakers Right Vu", "Analog Output 1 Vu"},
         {"Speakers Left Vu", "Phones Right Vu"}},
        {"mode 1: ADAT 2 the left one", 1, 0, 1, 9, {"Speakers Left Vu"}, {"Speakers Right Vu"}},
        {"mode 0: USB 1 feeds the left speaker",
         0,
         0,
         1,
         16,
         {"Input USB 1 Vu", "Speakers Left Vu"},
         {"Speakers Right Vu", "Phones Left Vu"}},
        {"phones source 2 follows the speakers", 0, 0, 2, 17, {"Speakers Right Vu", "Phones Right Vu"}, {}},
        {"main mix to speakers and phones",
         0,
         1,
         1,
         36,
         {"Mixer Output Main Vu L", "Speakers Left Vu", "Phones Left Vu", "Analog Output 1 Vu", "ADAT Output 7 Vu"},
         {"Loopback Left Vu"}},
        {"mode 2: only the main mix feeds the speakers",
         2,
         0,
         0,
         16,
         {"Input USB 1 Vu"},
         {"Speakers Left Vu", "Phones Left Vu", "Analog Output 1 Vu"}},
    };
    for (const auto& r : routes)
    {
        SCOPED_TRACE(r.what);
        setScaled("Device Mode", r.mode);
        setScaled("Speakers Source", r.speakers);
        setScaled("Phones Source", r.phones);
        // Zero blocks bring the newly routed outputs to 0 first, so that the 0.5 below is a change
        // for each output it feeds, and the only one.
        MeterBlock({}); // routing settles
        MeterBlock({});
        host.Clear();
        MeterBlock({{r.meter, 0.5}});
        for (const char* name : r.fed)
        {
            EXPECT_EQ(Count(name), 1u) << name;
            // An exact comparison is fine: 0x40000000 / 2^31 is exactly 0.5.
            EXPECT_EQ(Last(name), 0.5f) << name;
        }
        for (const char* name : r.notFed)
            EXPECT_EQ(Count(name), 0u) << name;
    }

    // The threshold: a move of 0.0001 or less is no move.
    setScaled("Device Mode", 0);
    MeterBlock({{2, 0.5}});
    host.Clear();
    // 0.00009 from the last value, under the threshold. The 0.5002 that follows is over it
    // measured from either value, 0.5 or 0.50009.
    MeterBlock({{2, 0.50009}});
    EXPECT_EQ(Count("Input Analog 3 Vu"), 0u);
    MeterBlock({{2, 0.5002}});
    EXPECT_EQ(Count("Input Analog 3 Vu"), 1u);

    // Loopback source back to item 0: both loopback meters go to 0 at once, then nothing
    // feeds them. A short block counts its missing values as 0.
    setScaled("Loopback Source", 2);
    // Loopback meters are crossed: 32 is the right side and 33 the left.
    MeterBlock({{32, 0.25}, {33, 0.75}});
    EXPECT_EQ(Last("Loopback Right Vu"), 0.25f);
    EXPECT_EQ(Last("Loopback Left Vu"), 0.75f);
    setScaled("Loopback Source", 0);
    // Cleared after the routing change, so the report counted below is made by the next block.
    // That block carries 0.5 for meter 32, yet the output has to go to 0.
    host.Clear();
    std::vector<uint8_t> shortBlock = Meters({{32, 0.5}});
    // 132 bytes are 33 values: meter 32 is still there, 33 and the main mix at 36 are not.
    shortBlock.resize(132);
    controller->OnMemoryBlockChanged({}, 0, 17, 0, shortBlock);
    EXPECT_EQ(Count("Loopback Right Vu"), 1u);
    EXPECT_EQ(Last("Loopback Right Vu"), 0.f);
    // The main mix was 0 before, and Last is NaN without a report, so this also needs the block
    // after a routing change to report unchanged meters.
    EXPECT_EQ(Last("Mixer Output Main Vu L"), 0.f) << "beyond the short block";

    // Going away, every meter that was not 0 reports 0.
    MeterBlock({{0, 0.5}});
    host.Clear();
    // The destructor does the reporting, so the host must still be there. Analog 2 was at 0
    // already and stays silent.
    controller.reset();
    EXPECT_EQ(Last("Input Analog 1 Vu"), 0.f);
    EXPECT_EQ(Count("Input Analog 2 Vu"), 0u);
}

// The audio interface's poll thread reports a turned control: the look-up and the registry
// update run on the message thread, not on the poll thread.
TEST(BtxrControllerThreads, ControlChangesArePostedToTheMessageThread)
{
    // Keeps the posted functions instead of running them, so the test can look at the state before
    // and after the message thread would get to them.
    class PostingHost : public StateTest::RecordingHost
    {
    public:
        void CallInGuiThread(std::function<void()> fn) override { posted.push_back(std::move(fn)); }
        std::vector<std::function<void()>> posted;
    };
    juce::MessageManager::getInstance();
    Tarvel::Baltaro::ParameterSet registry;
    StateTest::LoadRegistry(registry, "BTXR");
    // Declared before the controller and so destroyed after it.
    PostingHost host;
    BaltaroXrStateController controller(&host, &registry, std::weak_ptr<Tarvel::BaltaroLib::BTDevice>());
    controller.OnControlValueChanged(0, 10, 0x0202, 1, -256);
    controller.OnCurrentClockChanged(0, 40, 1);
    // One posted function per callback, and nothing sent or reported until they run.
    ASSERT_EQ(host.posted.size(), 2u);
    EXPECT_TRUE(host.Sent().empty());
    EXPECT_TRUE(host.Reports().empty());
    // Run while the controller is still alive, as the posted work belongs to it.
    for (auto& fn : host.posted)
        fn();
    EXPECT_TRUE(host.Sent().empty()) << "the map binds no feature unit";
    // The clock change does reach the registry's clock parameter, reported once and only after the
    // posted function has run.
    EXPECT_EQ(host.ReportsOf(registry.GetClockParam().id).size(), 1u);
}
