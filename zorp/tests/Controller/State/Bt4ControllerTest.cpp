// The BT4 controller without a unit: its parameter table on the shipped map, the level and
// payload encodings, and the read-back of state blocks and meters handed to it as the audio
// interface's poll thread hands them.
#include "StateTestSupport.h"

#include "Controller/State/Baltaro4Levels.h"
#include "Controller/State/Baltaro4StateController.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Tarvel::Baltaro::BT4;
using StateTest::Report;

namespace
{

// Builds a block as the unit's little-endian words. Keys are word numbers of the whole record,
// whichever block is built: with firstWord 115, word 117 lands in bytes 4 and 5. Words not in the
// map are 0, so a test names just the ones it cares about.
std::vector<uint8_t> Bytes(const std::map<int, uint16_t>& words, size_t firstWord = 0, size_t count = 350)
{
    std::vector<uint8_t> bytes(2 * count, 0);
    for (const auto& [word, value] : words)
    {
        // A word below firstWord would wrap around in the unsigned subtraction and write far
        // outside the vector, so words of the other block are dropped first. One map can therefore
        // feed both Whole and Block1.
        if (static_cast<size_t>(word) < firstWord || static_cast<size_t>(word) >= firstWord + count)
            continue;
        bytes[2 * (word - firstWord)] = static_cast<uint8_t>(value & 0xFF);
        bytes[2 * (word - firstWord) + 1] = static_cast<uint8_t>(value >> 8);
    }
    return bytes;
}

// Gives a signed level its 16-bit two's complement pattern: -770 becomes 0xFCFE, which Bytes then
// splits into 0xFE and 0xFC.
uint16_t W(int value)
{
    return static_cast<uint16_t>(static_cast<int16_t>(value));
}

// Runs the controller on the shipped BT4 map with an empty device pointer. Tests feed blocks in
// through OnMemoryBlockChanged and look at what the recording host was told.
class Bt4Controller : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::MessageManager::getInstance();
        StateTest::LoadRegistry(registry, "BT4");
        controller =
            std::make_unique<Baltaro4StateController>(&host, &registry, std::weak_ptr<Tarvel::BaltaroLib::BTDevice>());
    }

    uint32_t Id(const std::string& name) { return registry.GetParamByName(name).id; }
    // Expected values go through the parameter's own mapping, so the tests can state dB instead of
    // positions in a range.
    float Normalised(const std::string& name, float scaled)
    {
        return registry.GetParamByName(name).ToNormalized(scaled);
    }

    // The last value reported for the name; NaN when none was.
    float Last(const std::string& name)
    {
        const std::vector<Report> reports = host.ReportsOf(Id(name));
        // NaN compares unequal to every number, so an EXPECT_EQ on a parameter that was not
        // reported fails instead of matching a default 0.
        return reports.empty() ? NAN : reports.back().value;
    }

    // Block number 2 carries the full record, words 0-349, so a single call reaches the fields of
    // both table halves.
    void Whole(const std::map<int, uint16_t>& words) { controller->OnMemoryBlockChanged({}, 0, 76, 2, Bytes(words)); }
    // Block 1: words 115-349.
    void Block1(const std::map<int, uint16_t>& words)
    {
        controller->OnMemoryBlockChanged({}, 0, 76, 1, Bytes(words, 115, 235));
    }

    // Keeps the order of the reports and any repeats, so a test can check the sequence as well as
    // the set.
    std::vector<std::string> ReportedNames()
    {
        std::vector<std::string> names;
        for (const Report& report : host.Reports())
            names.push_back(registry.GetParamById(report.id).name);
        return names;
    }

    // The controller holds raw pointers to the registry and the host. Both are declared before it,
    // so they are destroyed after it and still exist when its destructor reports.
    Tarvel::Baltaro::ParameterSet registry;
    StateTest::RecordingHost host;
    std::unique_ptr<Baltaro4StateController> controller;
};

} // namespace

// The sizes pin the table to the shipped map: a parameter added to or dropped from the map or the
// bindings shows up here first.
TEST_F(Bt4Controller, TableOfTheShippedMap)
{
    const Baltaro4ParameterTable& table = controller->Table();
    EXPECT_EQ(table.block0Fields.size(), 98u);
    EXPECT_EQ(table.block1Fields.size(), 251u);
    EXPECT_EQ(table.mixerCells.size(), 72u);
    EXPECT_EQ(table.directWrites.size(), 291u);
    EXPECT_EQ(table.handledWrites.size(), 195u);

    const struct
    {
        const char* name;
        int code, subIndex, mixer;
    } direct[] = {{"Mixer 1 USB 6 Mute", 164, 23, 1}, // a bit of the second mute word
                  {"Mixer 3 USB 6 Show", 281, 15, 3},
                  {"Mixer 2 Analog 3 Solo", 14, 2, 2},
                  {"Mixer 2 USB 3 Stereo Show", 226, 11, 2},
                  {"Input 1 Phantom", 49, 0, -1}};
    for (const auto& d : direct)
    {
        // at() throws for a parameter that has no direct write, which fails the test. A mixer of
        // -1 marks a parameter that belongs to no mixer.
        const FieldAddress& a = table.directWrites.at(Id(d.name));
        EXPECT_EQ(a.code, d.code) << d.name;
        EXPECT_EQ(a.subIndex, d.subIndex) << d.name;
        EXPECT_EQ(a.mixer, d.mixer) << d.name;
        // Writes are addressed to 79, while the blocks read back in the tests below arrive under
        // 76; the two must not be mixed up.
        EXPECT_EQ(a.entity, 79) << d.name;
    }
    // Registered twice (codes 4 and 6): the first stays.
    EXPECT_EQ(table.handledWrites.at(Id("Input 1 Range Mic")).front().code, 4);
    EXPECT_EQ(table.handledWrites.at(Id("Mixer 2 ADAT 3 Level")).front().code, 172);

    // Id, code and sub-index must match in the same entry; a right id at a wrong place does not
    // count.
    auto has = [&](const std::vector<ReadBackEntry>& list, const std::string& name, int code, int subIndex) {
        return std::any_of(list.begin(), list.end(), [&](const ReadBackEntry& e) {
            return e.id == static_cast<int32_t>(Id(name)) && e.code == code && e.subIndex == subIndex;
        });
    };
    EXPECT_TRUE(has(table.block1Fields, "Input 5 Gain", 296, 0));
    EXPECT_TRUE(has(table.block0Fields, "Input 1 Phantom", 49, 0));
    EXPECT_TRUE(has(table.block0Fields, "Mixer 3 Analog 4 Solo", 15, 3));
    EXPECT_TRUE(has(table.block0Fields, "ADAT Output 7-8 Source", 316, 3));
}

// Only the base parameters are loaded, so the first device name the constructor looks up is
// missing. The expected text names that parameter, and thus depends on the order of the look-ups.
TEST(Bt4ControllerMap, MissingNameFailsTheConstructor)
{
    juce::MessageManager::getInstance();
    Tarvel::Baltaro::ParameterSet registry;
    ASSERT_TRUE(registry.LoadBaseParamFile(StateTest::SourceDir() + "/resources/param_base.xml"));
    StateTest::RecordingHost host;
    try
    {
        Baltaro4StateController controller(&host, &registry, std::weak_ptr<Tarvel::BaltaroLib::BTDevice>());
        // FAIL() records the failure and returns, so it does not end up in the catch below.
        FAIL() << "constructed without its parameters";
    }
    catch (const std::out_of_range& error)
    {
        EXPECT_NE(std::string(error.what()).find("no parameter with name Input 1 Inst"), std::string::npos)
            << error.what();
    }
}

TEST(Bt4Levels, PayloadGoldens)
{
    // Level words: the minimum of a mixer output means off, that of an input gain does not.
    EXPECT_EQ(LevelWordOfDb(-61.0, -61.0, true), -32768);
    // The value is at its minimum here too, but with the flag false it stays 0 dB. Other levels
    // are dB times 256: -30 gives -7680 and 12 gives 3072.
    EXPECT_EQ(LevelWordOfDb(0.0, 0.0, false), 0);
    EXPECT_EQ(LevelWordOfDb(-30.0, -61.0, true), -7680);
    EXPECT_EQ(LevelWordOfDb(12.0, -61.0, true), 3072);

    // A centred cell puts about -3.01 dB on each side: -3.0103 * 256 is -770.6, cut to -770. At
    // either end the far side is -32768, which means silent. -127 dB is silent as well, not -127 *
    // 256 = -32512.
    const struct
    {
        double dB;
        float pan;
        int16_t left, right;
    } cells[] = {{0.0, 0.5f, -770, -770},
                 {0.0, 0.0f, 0, -32768},
                 {0.0, 1.0f, -32768, 0},
                 {-127.0, 0.5f, -32768, -32768},
                 {-6.0, 0.0f, -1536, -32768}};
    for (const auto& c : cells)
    {
        const CellWords words = MixerCellWords(c.dB, c.pan);
        EXPECT_EQ(words.left, c.left) << c.dB << " dB, pan " << c.pan;
        EXPECT_EQ(words.right, c.right) << c.dB << " dB, pan " << c.pan;
    }

    Tarvel::Baltaro::USBParameter three;
    three.items = {"a", "b", "c"};
    three.discrete = true;
    Tarvel::Baltaro::USBParameter plain;
    Tarvel::Baltaro::USBParameter emptyList;
    emptyList.discrete = true;
    using Payload = std::vector<uint8_t>;
    // Positions 0.99 and 1.0 both give the last index, 2, so the top of the range does not run
    // past a list of three. The index travels as two bytes, low byte first.
    EXPECT_EQ(Baltaro4StateController::DirectPayload(three, 0.99f, "", false), (Payload{2, 0}));
    EXPECT_EQ(Baltaro4StateController::DirectPayload(three, 1.0f, "", false), (Payload{2, 0}));
    EXPECT_EQ(Baltaro4StateController::DirectPayload(three, 0.4f, "", false), (Payload{1, 0}));
    // Without a list the value is a switch: 0.3 is sent as 1, so it is neither truncated nor
    // rounded to the nearest.
    EXPECT_EQ(Baltaro4StateController::DirectPayload(plain, 0.3f, "", false), (Payload{1, 0}));
    // A discrete record with no items has no index to send and gives 0.
    EXPECT_EQ(Baltaro4StateController::DirectPayload(emptyList, 0.7f, "", false), (Payload{0, 0}));

    // The name: exactly 16 bytes, never half a character, zeros after a short one.
    Payload shortName(16, 0);
    shortName[0] = 'A';
    shortName[1] = 'B';
    EXPECT_EQ(Baltaro4StateController::DirectPayload(plain, 0.f, "AB", true), shortName);
    const std::string cut = "Studio Lighthou\xC3\xA9se"; // the 2-byte character would straddle byte 16
    // The first 15 bytes are plain characters; the two-byte one would take bytes 16 and 17. It is
    // left out whole, a zero fills byte 16, and the "se" after it is gone too.
    Payload expected(cut.begin(), cut.begin() + 15);
    expected.push_back(0);
    EXPECT_EQ(Baltaro4StateController::DirectPayload(plain, 0.f, cut, true), expected);
}

// The way back is not an exact inverse. Two silent words carry no position and decode to pan 1.0,
// whatever pan was written. The centred pair must give 0 dB within 1e-9, although adding the
// powers of two -770 words gives about 0.0025 dB.
TEST(Bt4Levels, DecodeGoldens)
{
    const struct
    {
        int16_t left, right;
        float pan;
        double dB;
    } cells[] = {{0, -32768, 0.0f, 0.0},
                 {-32768, 0, 1.0f, 0.0},
                 {-770, -770, 0.5f, 0.0},
                 {-32768, -32768, 1.0f, -127.0},
                 {3072, -32768, 0.0f, 12.0}};
    for (const auto& c : cells)
    {
        const CellLevel level = DecodeMixerCellWords(c.left, c.right);
        EXPECT_NEAR(level.pan, c.pan, 1e-4) << c.left << "/" << c.right;
        EXPECT_NEAR(level.dB, c.dB, 1e-9) << c.left << "/" << c.right;
    }
    // The words are -10 and -20 dB, indices 0 and 1; a level that is neither gets index 2.
    EXPECT_EQ(DimIndex(-2560), 0);
    EXPECT_EQ(DimIndex(-5120), 1);
    EXPECT_EQ(DimIndex(-3840), 2) << "-15 dB is not a dim level";
    EXPECT_NEAR(TalkbackLevelDb(-2560), -10.0, 1e-9);
    // Divided by 256 this word would be -128 dB; it is shown as -61, the bottom of the range.
    EXPECT_NEAR(TalkbackLevelDb(-32768), -61.0, 1e-9);
}

TEST_F(Bt4Controller, WholeRecordReportsComposites)
{
    // Words left out are 0 and still count as received. In word 61, bits 0 and 2 are set and bit 1
    // is clear, which is why speakers and phones 2 are on below and phones 1 is off.
    Whole({{16, 0},
           {17, W(-32768)}, // mixer 1 analog 1: pan 0, 0 dB
           {180, W(-770)},
           {181, W(-770)}, // mixer 2 analog 5: centred, 0 dB
           {238, W(-32768)},
           {239, W(-32768)}, // mixer 3 analog 6: silent
           {330, W(-5120)},
           {322, 2},
           {50, 1},
           {7, 1},
           {87, W(-32768)},
           {88, W(-768)},
           {296, 3072},
           {302, W(-2560)},
           {61, 0x0005}});
    EXPECT_EQ(Last("Mixer 1 Analog 1 Pan"), 0.0f);
    EXPECT_FLOAT_EQ(Last("Mixer 1 Analog 1 Level"), Normalised("Mixer 1 Analog 1 Level", 0.0f));
    EXPECT_NEAR(Last("Mixer 2 Analog 5 Pan"), 0.5f, 1e-4);
    EXPECT_FLOAT_EQ(Last("Mixer 2 Analog 5 Level"), Normalised("Mixer 2 Analog 5 Level", 0.0f));
    EXPECT_EQ(Last("Mixer 3 Analog 6 Pan"), 1.0f);
    EXPECT_FLOAT_EQ(Last("Mixer 3 Analog 6 Level"), 0.0f) << "-127 dB, the bottom of the range";
    EXPECT_EQ(Last("Speakers Dim Level"), 1.0f);
    EXPECT_EQ(Last("SPDIF Type"), 1.0f);
    EXPECT_EQ(Last("Digital Coax Format"), 1.0f);
    EXPECT_EQ(Last("ADAT Enabled"), 0.0f);
    EXPECT_EQ(Last("Input 1 Mic"), 0.0f);
    EXPECT_EQ(Last("Input 1 Jack"), 1.0f);
    EXPECT_FLOAT_EQ(Last("Input 1 Type"), 1.0f);
    EXPECT_EQ(Last("Input 1 Inst"), 1.0f);
    EXPECT_EQ(Last("Analog Output 1 Level"), 0.0f);
    EXPECT_FLOAT_EQ(Last("Analog Output 2 Level"), Normalised("Analog Output 2 Level", -3.0f));
    EXPECT_FLOAT_EQ(Last("Input 5 Gain"), Normalised("Input 5 Gain", 12.0f));
    EXPECT_FLOAT_EQ(Last("Talkback Level"), Normalised("Talkback Level", -10.0f));
    EXPECT_EQ(Last("Talkback Routing SPK"), 1.0f);
    EXPECT_EQ(Last("Talkback Routing Phones 1"), 0.0f);
    EXPECT_EQ(Last("Talkback Routing Phones 2"), 1.0f);
    EXPECT_TRUE(std::isnan(Last("Analog Output Aux 1 Reamp"))) << "the reamp switches are not read back";
}

TEST_F(Bt4Controller, OnlyChangedFieldsOfFullBlocksAreReported)
{
    const std::map<int, uint16_t> record = {{164, 0x0010}, {342, 0x4241}};
    Whole(record);
    // Without this check the next one would also pass for a controller that reports nothing at
    // all.
    ASSERT_FALSE(host.Reports().empty()) << "before initialisation every field is reported";
    host.Clear();
    Whole(record);
    EXPECT_TRUE(host.Reports().empty()) << "the same block again";

    controller->SetInitialized();
    host.Clear();
    // A block shorter than its section is ignored (and not read past its end).
    controller->OnMemoryBlockChanged({}, 0, 76, 1, std::vector<uint8_t>(10, 0xFF));
    // This block has the full length and a changed word 164, but block number 3 is not one the
    // controller reads.
    controller->OnMemoryBlockChanged({}, 0, 76, 3, Bytes({{164, 0}}));
    EXPECT_TRUE(host.Reports().empty());

    // Mixer 1 analog 5 unmuted, the name changed, the right word of a cell alone moved.
    auto changed = record;
    changed[164] = 0;
    // Low byte first, the name goes from "AB" (0x4241) to "AC" (0x4341).
    changed[342] = 0x4341;
    // Word 125 is the right half of the cell, and its left half, word 124, stays 0. Level and pan
    // are both worked out from the pair, so one moved word reports both.
    changed[117 + 2 * 4] = W(-1024);
    Block1(changed);
    const std::vector<std::string> names = ReportedNames();
    // Single fields come first, in word order, and the mixer cells after them. Block 1 is compared
    // with what the whole record left behind, so its unchanged words stay quiet.
    EXPECT_EQ(names, (std::vector<std::string>{"Mixer 1 Analog 5 Mute", "Device Name", "Mixer 1 Analog 5 Pan",
                                               "Mixer 1 Analog 5 Level"}));
    const std::vector<Report> name = host.ReportsOf(Id("Device Name"));
    ASSERT_EQ(name.size(), 1u);
    EXPECT_EQ(name.front().text.substr(0, 2), "AC");
    // The text keeps the zero bytes that fill the field, so only its first two characters are
    // compared above.
    EXPECT_EQ(name.front().text.size(), 16u);
}

TEST_F(Bt4Controller, MetersReportChangesAboveTheThreshold)
{
    // The block is 48 little-endian 32-bit meters. Index 7 counts from 0 and is therefore input 8.
    auto meters = [](int32_t first, int32_t seventh) {
        std::vector<uint8_t> bytes(192, 0);
        for (const auto& [index, value] : {std::pair<size_t, int32_t>{0, first}, {7, seventh}})
            for (size_t b = 0; b < 4; ++b)
                bytes[4 * index + b] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * b));
        return bytes;
    };
    controller->OnMemoryBlockChanged({}, 0, 75, 0, meters(0x7FFFFF00, 0));
    // The top 24 bits hold the level: 0x7FFFFF is 8388607, and divided by 8388608 that is just
    // under 1.
    EXPECT_FLOAT_EQ(Last("Input Analog 1 Vu"), 0.99999988f);

    // Scales to 24 bits and moves the result above the unused low byte: 0.5 becomes 4194304, then
    // 0x40000000.
    const auto level = [](double l) { return static_cast<int32_t>(std::lround(l * 8388608.0)) << 8; };
    controller->OnMemoryBlockChanged({}, 0, 75, 0, meters(level(0.5), 0));
    host.Clear();
    // A step of 0.00005 is dropped and 0.0002 from the starting level is reported, so the
    // threshold lies between the two.
    controller->OnMemoryBlockChanged({}, 0, 75, 0, meters(level(0.50005), 0));
    EXPECT_TRUE(host.ReportsOf(Id("Input Analog 1 Vu")).empty());
    controller->OnMemoryBlockChanged({}, 0, 75, 0, meters(level(0.5002), 0));
    EXPECT_EQ(host.ReportsOf(Id("Input Analog 1 Vu")).size(), 1u);

    // Talkback follows input 8 while the talkback is on.
    Whole({{72, 1}});
    host.Clear();
    controller->OnMemoryBlockChanged({}, 0, 75, 0, meters(level(0.5002), level(0.25)));
    EXPECT_FLOAT_EQ(Last("Talkback Vu"), 0.25f);

    // Going away, every meter that was not 0 is reported 0.
    host.Clear();
    // The reports come from the destructor. The host was cleared just before, so the values below
    // cannot be left over from earlier blocks; input 2 stayed 0 throughout and gets no report.
    controller.reset();
    EXPECT_EQ(Last("Input Analog 1 Vu"), 0.0f);
    EXPECT_EQ(Last("Input Analog 8 Vu"), 0.0f);
    EXPECT_TRUE(host.ReportsOf(Id("Input Analog 2 Vu")).empty());
}

// The audio interface's poll thread reports a turned control: the registry look-up and the
// update run on the message thread, not on the poll thread.
TEST(Bt4ControllerThreads, ControlChangesArePostedToTheMessageThread)
{
    // Stores the posted calls instead of running them, so the test can look at the host before and
    // after the message thread's part.
    class PostingHost : public StateTest::RecordingHost
    {
    public:
        void CallInGuiThread(std::function<void()> fn) override { posted.push_back(std::move(fn)); }
        std::vector<std::function<void()>> posted;
    };
    juce::MessageManager::getInstance();
    Tarvel::Baltaro::ParameterSet registry;
    StateTest::LoadRegistry(registry, "BT4");
    PostingHost host;
    Baltaro4StateController controller(&host, &registry, std::weak_ptr<Tarvel::BaltaroLib::BTDevice>());
    controller.OnControlValueChanged(0, 10, 0x0202, 1, -256);
    // Checked with ASSERT because front() on an empty vector is undefined.
    ASSERT_EQ(host.posted.size(), 1u);
    EXPECT_TRUE(host.Sent().empty());
    host.posted.front()(); // the map binds no feature unit: nothing to set
    EXPECT_TRUE(host.Sent().empty());
}
