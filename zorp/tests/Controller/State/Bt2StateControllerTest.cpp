// The BT2 controller without a device: its record layout and encodings, the read tables'
// evaluation, the blocks of the listener callbacks and its construction from the map.
#include "Controller/State/Baltaro2StateController.h"

#include "Bt2TestSupport.h"
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <stdexcept>

using namespace Tarvel::Baltaro::BT2;
using Bt2Test::FieldValue;
using Bt2Test::Named;
using Tarvel::Baltaro::ParamAddressType;
using Tarvel::Baltaro::ParameterSet;
using Tarvel::Baltaro::USBParameter;

namespace
{

// ---- The record and the encodings ----

TEST(Bt2Record, FieldsReadByCodeAndIndex)
{
    // Fields are stored low byte first. Bytes 37 and 38 make 0xF600, which as a signed 16-bit word
    // is 62976 - 65536 = -2560.
    StateRecord record{};
    record[37] = 0x00; // master level A: -2560, signed
    record[38] = 0xF6;
    record[5] = 0x01; // code 73: a 32-bit word
    record[8] = 0x80;
    record[65 + 9] = 1;          // line on jack of channel 2
    record[130 + 2 * 11] = 0x00; // right gain of input 12: -32768
    record[131 + 2 * 11] = 0x80;
    record[162] = 0x05; // mute bits, unsigned
    record[163] = 0x80;

    struct Case
    {
        int code;
        int index;
        // Empty when the code has no field or the index does not fit. A repeated field needs an
        // index, so code 38 with -1 is empty, while code 4 with -1 reads normally. The 64-bit type
        // holds both negative levels and 0x80000001 as a positive number.
        std::optional<int64_t> expected;
    };
    const Case cases[] = {
        {4, -1, -2560},
        {4, 7, -2560}, // a field that does not repeat ignores the index
        {73, -1, 0x80000001},
        {38, 1, 1},
        {38, 0, 0},
        {38, 2, std::nullopt},
        {38, -1, std::nullopt},
        {59, 11, -32768},
        {59, 12, std::nullopt},
        {62, -1, 0x8005},
        {16, 3, std::nullopt},
        {22, -1, std::nullopt},
        {76, -1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetBt2StateValue(record.data(), c.code, c.index), c.expected)
            << "code " << c.code << " [" << c.index << "]";
}

TEST(Bt2Record, LayoutCoversTheRecordWithoutOverlap)
{
    // One slot per record byte, holding the code that claimed it, or -1. Two fields that overlap
    // therefore fail with both codes named.
    std::vector<int> owner(kStateRecordSize, -1);
    for (int code = 0; code < kStateCodeCount; ++code)
    {
        const FieldLayout field = GetBt2FieldLayout(code);
        for (int n = 0; n < field.count && field.size != 0; ++n)
        {
            for (int b = 0; b < field.size; ++b)
            {
                // Element n starts n strides after the offset. For code 59, input 12 has n = 11,
                // so its high byte is 130 + 11 * 2 + 1 = 153.
                const size_t at = field.offset + static_cast<size_t>(n) * field.stride + static_cast<size_t>(b);
                // This has to be an ASSERT: a field running past the record must end the test
                // before owner is indexed out of bounds.
                ASSERT_LT(at, kStateRecordSize) << "code " << code;
                EXPECT_EQ(owner[at], -1) << "byte " << at << " of codes " << owner[at] << " and " << code;
                owner[at] = code;
            }
        }
    }
    // Bytes without a code: 4, 59 + 9n, 156 to 161 and 166.
    std::vector<size_t> free;
    for (size_t at = 0; at < kStateRecordSize; ++at)
    {
        if (owner[at] == -1)
            free.push_back(at);
    }
    // The exact list catches gaps as well as overlaps. Giving one of these bytes a code, or
    // dropping a field, means changing the list too.
    EXPECT_EQ(free, (std::vector<size_t>{4, 59, 68, 156, 157, 158, 159, 160, 161, 166}));
}

TEST(Bt2Record, ParameterNames)
{
    // The samples sit mainly where one run of names gives way to the next, such as 11 and 12 or
    // 125 and 126, where a shifted table shows first. An index below or above the table gives an
    // empty name.
    const std::pair<int, const char*> cases[] = {{0, "In 1 Solo"},
                                                 {11, "In 12 Solo"},
                                                 {12, "In 1 Mute"},
                                                 {35, "In 12 Pan"},
                                                 {47, "In 12 Volume"},
                                                 {48, "Master LEVEL A"},
                                                 {60, "In 1/2 Link"},
                                                 {77, "Channel 2 LINE ON JACK"},
                                                 {98, "Digital In"},
                                                 {105, "Master LEVEL B"},
                                                 {118, "Channel 2 INST"},
                                                 {119, "Nb ADAT Channels"},
                                                 {125, "Talkback 2 Vu"},
                                                 {126, "In 5 Vu"},
                                                 {137, "Mix Output Right Vu"},
                                                 {145, "Diagnostic Finished"},
                                                 {146, ""},
                                                 {-1, ""}};
    for (const auto& [index, name] : cases)
        EXPECT_EQ(GetBt2ParamName(index), name) << index;
}

TEST(Bt2Encoding, LevelWords)
{
    struct Case
    {
        float x, lo, hi;
        std::array<uint8_t, 2> bytes;
    };
    // The position x is spread over lo..hi in dB, multiplied by 256 and sent low byte first. For
    // 0.5 of -30..-10 that is -20 * 256 = -5120, or 0xEC00, so the bytes are 0x00, 0xEC.
    const Case cases[] = {
        {0.5f, -12, 12, {0x00, 0x00}},  // balance centred
        {1.0f, 0, 20, {0x00, 0x14}},    // 20 dB
        {1.0f, -128, 0, {0x00, 0x00}},  // 0 dB
        {0.0f, -128, 0, {0x00, 0x80}},  // -128 dB, the floor of the word
        {0.5f, -30, -10, {0x00, 0xEC}}, // -20 dB
        {0.25f, -64, 0, {0x00, 0xD0}},  // -48 dB
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodeLevelBytes(c.x, c.lo, c.hi), c.bytes) << c.x << " of " << c.lo << ".." << c.hi;
    // Truncated toward zero, clamped, and silence for an infinite level.
    EXPECT_EQ(LevelToWord(-3.0103), -770);
    // 200 * 256 = 51200 does not fit a signed 16-bit word, so it stops at 32767 instead of
    // wrapping to a negative level.
    EXPECT_EQ(LevelToWord(200.0), 32767);
    EXPECT_EQ(LevelToWord(-HUGE_VAL), -32768);
    // NaN fails every ordered comparison, so plain clamping can let it through, and converting it
    // to an integer is undefined. It has to come out as silence.
    EXPECT_EQ(LevelToWord(std::nan("")), -32768);
}

TEST(Bt2Encoding, TextsFillTheirBlockWithoutSplittingCharacters)
{
    const auto text = [](const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); };
    // The explicit length keeps the padding zeros in the expected string. Built from the literal
    // alone, it would end at the first zero and the comparison would fail.
    EXPECT_EQ(text(FitText("Studio", 14)), std::string("Studio\0\0\0\0\0\0\0\0", 14));
    EXPECT_EQ(text(FitText("A longer name than fits", 14)), "A longer name ");
    // "\xC3\xA9" and "\xE2\x82\xAC" are one character each: a cut through one drops it whole.
    EXPECT_EQ(text(FitText("Studio R\xC3\xA9gl\xC3\xA9", 14)), "Studio R\xC3\xA9gl\xC3\xA9");
    // The first nine bytes are plain characters and each accented one takes two: 9, 11, 13, then
    // 15. The third would pass 14, so it is left out and one zero fills the block.
    EXPECT_EQ(text(FitText("Studio  R\xC3\xA9\xC3\xA9\xC3\xA9", 14)), std::string("Studio  R\xC3\xA9\xC3\xA9\0", 14));
    // Three bytes each: four characters take 12, a fifth would need 15, so two zeros remain.
    EXPECT_EQ(text(FitText("\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", 14)),
              std::string("\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\0\0", 14));
    EXPECT_EQ(FitText("", 14), std::vector<uint8_t>(14, 0));
}

TEST(Bt2Encoding, MeterWords)
{
    // The words on either side of each threshold are tested. Up to 90 counts as silence, 91 jumps
    // straight to 20 / 32768, and 346 gives the word itself over 32768. 65535 / 32768 is nearly 2,
    // so the result is capped at 1.
    const std::pair<uint16_t, float> cases[] = {
        {0, 0.0f}, {90, 0.0f}, {91, 20.0f / 32768}, {345, 344.0f / 32768}, {346, 346.0f / 32768}, {65535, 1.0f}};
    for (const auto& [word, value] : cases)
        EXPECT_FLOAT_EQ(MeterWordToValue(word), value) << word;
}

TEST(Bt2Encoding, ExternalRateTexts)
{
    EXPECT_EQ(ExternalRateText(44100, true), "(44.1kHz)");
    EXPECT_EQ(ExternalRateText(48000, true), "(48kHz)");
    EXPECT_EQ(ExternalRateText(176400, true), "(176.4kHz)");
    EXPECT_EQ(ExternalRateText(96000, false), "(not valid)");
}

// ---- The controller on the BT2 map, without a device ----

class Bt2Controller : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The registry must be filled before the controller is made, because the constructor looks
        // its table names up and throws when one is missing.
        StateTest::LoadRegistry(registry, "BT2");
        controller = std::make_unique<Baltaro2StateController>(&registry, &host,
                                                               Tarvel::Baltaro::IDeviceStateController::DeviceRef());
    }

    Named Reports() { return Bt2Test::NamedReports(registry, host.Reports()); }

    // Evaluates the read-table entry of the code (and index; a special one when asked) from an
    // all-zero record to this one; the controller is not initialised, so the entry reports.
    Named Evaluate(int code, int index, const StateRecord& record, bool special)
    {
        // Drops reports left by construction or an earlier case, so that the returned list belongs
        // to this entry alone.
        host.Clear();
        const StateRecord zero{};
        const Baltaro2StateController::ReadEntry* found = nullptr;
        for (const auto* table : {&controller->InitialTable(), &controller->PolledTable()})
        {
            for (const auto& entry : *table)
            {
                // The first match is taken as a fallback, and a later one replaces it only if it
                // is of the wanted kind. An entry without an id is the special kind. For code 38,
                // index 0, special picks the handler that reports the detected input rather than
                // the plain jack parameter. A code with a single entry is found whatever special
                // says.
                if (entry.code == code && entry.index == index && (found == nullptr || !entry.id == special))
                    found = &entry;
            }
        }
        if (found != nullptr)
        {
            controller->EvaluateEntry(*found, zero.data(), record.data());
            return Reports();
        }
        // ADD_FAILURE records the failure and carries on, so the caller still receives an empty
        // list to compare.
        ADD_FAILURE() << "no table entry for code " << code << " [" << index << "]";
        return {};
    }

    void Block(uint8_t entity, uint16_t control, const std::vector<uint8_t>& bytes)
    {
        // Stands in for the device's notification. The entity and control word choose the decoder:
        // 77 with 0x0000 for meters, 78 with 0x0100 for the clock status, 78 with 0x0000 for open
        // requests.
        controller->OnMemoryBlockChanged({}, 0, entity, control, bytes);
    }

    ParameterSet registry;
    StateTest::RecordingHost host;
    // Declared after registry and host, and so destroyed before them. It was given their
    // addresses, so this order must be kept.
    std::unique_ptr<Baltaro2StateController> controller;
};

void ExpectReports(const Named& actual, const Named& expected, const std::string& what)
{
    // Stops this helper before the loop can index past the shorter list. Being an ASSERT in a
    // helper, it does not end the calling test, so the remaining cases still run.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(actual[i].first, expected[i].first) << what << ", report " << i;
        EXPECT_NEAR(actual[i].second, expected[i].second, 1e-4) << what << ", " << expected[i].first;
    }
}

TEST_F(Bt2Controller, ReadTablesTurnFieldsIntoParameters)
{
    struct Case
    {
        const char* what;
        std::vector<FieldValue> fields;
        int code;
        int index;
        Named expected;
        bool special = false; // the entry with a handler, where a code has two
    };
    // 0x0005 has bits 0 and 2 set, which are inputs 1 and 3. The word is reported as a whole, so
    // the unmuted inputs appear too.
    const Named mutes = {{"In 1 Mute", 1}, {"In 2 Mute", 0},  {"In 3 Mute", 1},  {"In 4 Mute", 0},
                         {"In 5 Mute", 0}, {"In 6 Mute", 0},  {"In 7 Mute", 0},  {"In 8 Mute", 0},
                         {"In 9 Mute", 0}, {"In 10 Mute", 0}, {"In 11 Mute", 0}, {"In 12 Mute", 0}};
    // Levels are turned into a position within their range: -2560 / 256 = -10 dB on -128..0 gives
    // 118 / 128. An input's volume adds the power of its left and right gains. Two sides at 0 dB
    // make 10 * log10(2) = 3.0103 dB, which on a range of 76 dB starting at -64 is 67.0103 / 76.
    // With the right side silent only 0 dB is left, hence 64 / 76 and a pan of 0.
    const std::vector<Case> cases = {
        {"-10 dB master", {{4, -1, -2560}}, 4, -1, {{"Master LEVEL A", 118.0f / 128}}},
        {"silent master", {{4, -1, -32768}}, 4, -1, {{"Master LEVEL A", 0}}},
        {"10 dB pre-gain", {{10, -1, 0x0A00}}, 10, -1, {{"Phono/Line PREGAIN1", 0.5f}}},
        {"dim level below its range", {{13, -1, -40 * 256}}, 13, -1, {{"Master DIM LEVEL", 0}}},
        {"phone 2 source", {{16, 2, 2}}, 16, 2, {{"Phone 2 SOURCE", 1}}},
        {"digital in ADAT", {{50, -1, 1}}, 50, -1, {{"Digital In", 1}}},
        {"digital in optical", {{50, -1, 0}, {44, -1, 1}}, 50, -1, {{"Digital In", 0.6666667f}}},
        {"digital in coaxial", {{50, -1, 0}}, 50, -1, {{"Digital In", 0.33333334f}}},
        {"digital in off", {{50, -1, 2}}, 50, -1, {{"Digital In", 0}}},
        {"digital out S/PDIF", {{51, -1, 0}}, 51, -1, {{"Digital Out", 0.5f}}},
        {"digital out ADAT", {{51, -1, 1}}, 51, -1, {{"Digital Out", 1}}},
        {"digital out off", {{51, -1, 2}}, 51, -1, {{"Digital Out", 0}}},
        {"instrument on channel 1",
         {{41, -1, 2}, {38, 0, 1}},
         41,
         -1,
         {{"Detected Input 1", 1},
          {"Channel 1 LINE ON JACK", 1},
          {"Channel 1 MIC", 0},
          {"Channel 1 LINE", 0},
          {"Channel 1 INST", 1}}},
        {"line on channel 2",
         {{42, -1, 2}, {38, 1, 0}},
         42,
         -1,
         {{"Detected Input 2", 1},
          {"Channel 2 LINE ON JACK", 0},
          {"Channel 2 MIC", 0},
          {"Channel 2 LINE", 1},
          {"Channel 2 INST", 0}}},
        {"mic on channel 1, from the jack entry",
         {{41, -1, 1}, {38, 0, 1}},
         38,
         0,
         {{"Detected Input 1", 0.5f}, {"Channel 1 MIC", 1}, {"Channel 1 LINE", 0}, {"Channel 1 INST", 0}},
         true},
        {"gains at 0 dB both sides", {}, 58, 0, {{"In 1 Pan", 0.5f}, {"In 1 Volume", 67.0103f / 76}}},
        {"input 12 hard left", {{59, 11, -32768}}, 59, 11, {{"In 12 Pan", 0}, {"In 12 Volume", 64.0f / 76}}},
        {"mute word 0x0005", {{62, -1, 0x0005}}, 62, -1, mutes},
        {"link bits",
         {{65, -1, 0x0021}},
         65,
         -1,
         {{"In 1/2 Link", 1},
          {"In 3/4 Link", 0},
          {"In 5/6 Link", 0},
          {"In 7/8 Link", 0},
          {"In 9/10 Link", 0},
          {"In 11/12 Link", 1}}},
    };
    for (const Case& c : cases)
    {
        // A fresh record for each case, since a field left from the one before, such as code 44,
        // would change how code 50 is decoded.
        StateRecord record{};
        for (const FieldValue& field : c.fields)
            Bt2Test::SetField(record, field);
        ExpectReports(Evaluate(c.code, c.index, record, c.special), c.expected, c.what);
    }
}

TEST_F(Bt2Controller, DigitalPortDecodesSetTheAppliedIndicesAndOnlyEverSetAdatMode)
{
    const StateRecord record{};
    const uint8_t* zero = record.data();
    // The raw value is not the list position. Raw 0 with code 44 clear is coaxial, position 1 of
    // 0..3, so 1 / 3. Raw 1 is ADAT, and raw 2 is off, position 0. The record is passed along
    // because code 44 decides between coaxial and optical.
    EXPECT_FLOAT_EQ(controller->NormalizeStateValue(Code::DigitalIn, 0, zero), 0.33333334f);
    EXPECT_EQ(controller->AppliedDigitalIn(), 1);
    EXPECT_FALSE(controller->IsAdatMode());
    // Raw 1 on the output is ADAT, position 2 of 0..2. The call is made for its side effects: it
    // updates the applied index and turns the ADAT mode on.
    controller->NormalizeStateValue(Code::DigitalOut, 1, zero);
    EXPECT_EQ(controller->AppliedDigitalOut(), 2);
    EXPECT_TRUE(controller->IsAdatMode());
    // Decoding a port that is not ADAT leaves the mode on: only a write clears it.
    controller->NormalizeStateValue(Code::DigitalOut, 0, zero);
    controller->NormalizeStateValue(Code::DigitalIn, 2, zero);
    EXPECT_EQ(controller->AppliedDigitalOut(), 1);
    EXPECT_EQ(controller->AppliedDigitalIn(), 0);
    EXPECT_TRUE(controller->IsAdatMode());
}

TEST_F(Bt2Controller, RejectedCodesLogAndGiveZero)
{
    // Has to exist before the calls below, as it collects the lines they log.
    StateTest::LogLines log({"param"});
    const StateRecord record{};
    const uint8_t* zero = record.data();
    // The raw value is nonzero, so a result of 0 can only come from the refusal. The six codes
    // account for the six log lines counted below.
    for (const int code : {0, 3, 7, 57, 64, 73})
        EXPECT_EQ(controller->NormalizeStateValue(code, 1234, zero), 0.0f) << code;
    EXPECT_EQ(log.Count("Could not normalize param 57", "param"), 1u);
    EXPECT_EQ(log.Count("Could not normalize param ", "param"), 6u);
    // Fields without a parameter of their own still read as they are.
    EXPECT_EQ(controller->NormalizeStateValue(39, 7, zero), 7.0f);
}

TEST_F(Bt2Controller, MetersReportOnlyWhatMovedAndIgnoreShortBlocks)
{
    // 44 bytes are 22 words, the full length of a meter block.
    std::vector<uint8_t> block(44, 0);
    const auto setWord = [&](size_t word, uint16_t value) {
        block[2 * word] = static_cast<uint8_t>(value);
        block[2 * word + 1] = static_cast<uint8_t>(value >> 8);
    };
    setWord(0, 346);   // In 1 Vu
    setWord(5, 65535); // Talkback 2 Vu
    setWord(16, 9000); // not a meter of the table
    setWord(21, 91);   // Mix Output Right Vu
    Block(77, 0x0000, block);
    ExpectReports(Reports(),
                  {{"In 1 Vu", 346.0f / 32768}, {"Talkback 2 Vu", 1}, {"Mix Output Right Vu", 20.0f / 32768}},
                  "first block");

    host.Clear();
    Block(77, 0x0000, block);
    // The raw word moves from 0 to 90, but both map to the value 0. Changes are judged on the
    // mapped value, so nothing is reported.
    setWord(1, 90); // maps to 0: no movement
    Block(77, 0x0000, block);
    Block(77, 0x0001, std::vector<uint8_t>(44, 0xFF)); // another control word
    EXPECT_TRUE(host.Reports().empty());

    setWord(0, 0);
    // One byte short, so the whole block is dropped although word 0 is intact. It must not update
    // the remembered values either, or the full block that follows would find nothing changed and
    // stay silent.
    Block(77, 0x0000, std::vector<uint8_t>(block.begin(), block.begin() + 43));
    EXPECT_TRUE(host.Reports().empty());
    Block(77, 0x0000, block);
    ExpectReports(Reports(), {{"In 1 Vu", 0}}, "silence");
}

TEST_F(Bt2Controller, ClockStatusGivesLockAndRateText)
{
    struct Case
    {
        uint32_t rate;
        uint8_t flags;
        float locked;
        const char* text;
    };
    // Flags 3 mean locked with a usable rate, 2 a usable rate without lock, and 0 neither. The
    // text depends on the flags as well as the rate, so 48000 with flags 0 reads as not valid.
    const Case cases[] = {{48000, 0, 0, "(not valid)"},
                          {44100, 3, 1, "(44.1kHz)"},
                          {96000, 2, 0, "(96kHz)"},
                          {176400, 3, 1, "(176.4kHz)"}};
    const uint32_t externalRate = registry.GetParamByName("External Sample Rate").id;
    for (const Case& c : cases)
    {
        host.Clear();
        Block(78, 0x0100,
              {static_cast<uint8_t>(c.rate), static_cast<uint8_t>(c.rate >> 8), static_cast<uint8_t>(c.rate >> 16),
               static_cast<uint8_t>(c.rate >> 24), 0, c.flags, 0});
        EXPECT_EQ(Bt2Test::ValuesOf(registry, host.Reports(), "PLL Locked"), std::vector<float>{c.locked}) << c.rate;
        const std::vector<StateTest::Report> texts = host.ReportsOf(externalRate);
        // Must be an ASSERT, since the next line reads the first element.
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, c.text);
    }
    host.Clear();
    // 0x44, 0xAC is 44100 with the low byte first, and the flags say locked. Only the length of
    // six instead of seven makes this block ignored.
    Block(78, 0x0100, {0x44, 0xAC, 0, 0, 0, 3}); // one byte short
    EXPECT_TRUE(host.Reports().empty());
}

TEST_F(Bt2Controller, OpenRequestsReportEachNewByte)
{
    // Four bytes give two reports. A byte equal to the one before adds nothing, so the opening 0
    // and the second 1 are silent, while 1 and 2 both report the value 1.
    for (const uint8_t request : {0, 1, 1, 2})
        Block(78, 0x0000, {request});
    // An empty block has no byte to read and must be passed over.
    Block(78, 0x0000, {});
    EXPECT_EQ(Bt2Test::ValuesOf(registry, host.Reports(), "OPEN_ZORP"), (std::vector<float>{1, 1}));
}

TEST_F(Bt2Controller, ButtonWordsAreIgnoredWithoutThePushButtonTest)
{
    // Two of the bytes are nonzero, so the silence comes from the test not running and not from an
    // empty button word.
    Block(72, 0x0100, {0x01, 0x08, 0x00, 0x00});
    EXPECT_TRUE(host.Reports().empty());
}

TEST_F(Bt2Controller, AMapWithoutATableNameIsRefusedByName)
{
    // A table name missing: the constructor names it.
    for (const char* name : {"Digital In", "In 7 Pan", "Current Test", "Phone 2 GROUNDLIFT"})
    {
        ParameterSet partial;
        StateTest::LoadRegistry(partial, "BT2");
        partial.deviceParams.erase(partial.GetParamByName(name).id);
        try
        {
            Baltaro2StateController refused(&partial, &host, {});
            ADD_FAILURE() << "made without " << name;
        }
        catch (const std::out_of_range& error)
        {
            // A bare lookup in a standard map can throw the same type with a general message, so
            // the text is searched for the missing name.
            EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
        }
    }
    // A meter or a button is only skipped.
    ParameterSet partial;
    StateTest::LoadRegistry(partial, "BT2");
    for (const char* name : {"In 3 Vu", "OPEN_ZORP", "MAIN_MUTE"})
        partial.deviceParams.erase(partial.GetParamByName(name).id);
    Baltaro2StateController made(&partial, &host, {});
    // Clears what construction reported, so that the counts below start from zero.
    host.Clear();
    made.ResetButtonParams();
    EXPECT_EQ(host.Reports().size(), 17u);
    // Every word is 65535, which maps to 1, so each meter still in the map moves away from 0 and
    // reports once.
    made.OnMemoryBlockChanged({}, 0, 77, 0, std::vector<uint8_t>(44, 0xFF));
    // The host is not cleared in between, so the 17 button reports are still counted here.
    EXPECT_EQ(host.Reports().size(), 17u + 17u); // 18 meters, one missing
}

// A host whose message thread runs only when the test says so.
class QueuingHost : public StateTest::RecordingHost
{
public:
    // Only stores the call. Whatever the controller posts stays without effect until RunQueue,
    // which lets the test look at the state in between.
    void CallInGuiThread(std::function<void()> fn) override { queue.push_back(std::move(fn)); }
    void RunQueue()
    {
        while (!queue.empty())
        {
            // The call is moved out and its slot removed before it runs, because it may post
            // further calls to the same queue. The loop checks again each time, so those run as
            // well, in the order they were posted.
            std::function<void()> next = std::move(queue.front());
            queue.pop_front();
            next();
        }
    }
    std::deque<std::function<void()>> queue;
};

TEST_F(Bt2Controller, ControlAndClockChangesReachTheRegistryOnlyOnTheMessageThread)
{
    // A clock record and an audio control, as a map may have them.
    USBParameter clock = registry.GetParamByName("Clock Source");
    clock.id = 9000;
    clock.name = "Clock";
    clock.address.type = ParamAddressType::Clock;
    clock.items = {"Internal", "Word Clock", "S/PDIF"};
    registry.deviceParams[clock.id] = clock;
    USBParameter volume = registry.GetParamByName("Master LEVEL A");
    volume.id = 9001;
    volume.name = "Headphone Volume";
    // These address fields are what OnControlValueChanged below is matched against: interface 0,
    // entity 10, selector 0x0202, channel 1. A change on one side needs the same change on the
    // other.
    volume.address.type = ParamAddressType::AudioControl;
    volume.address.interfaceId = 0;
    volume.address.entityId = 10;
    volume.address.controlSelector = 0x0202;
    volume.address.channel = 1;
    registry.deviceParams[volume.id] = volume;

    QueuingHost queuing;
    Baltaro2StateController bt2(&registry, &queuing, {});
    bt2.OnCurrentClockChanged(0, 40, 2);
    bt2.OnControlValueChanged(0, 10, 0x0202, 1, -64);
    // Both changes have arrived by now, yet nothing may have been sent, because the sending
    // belongs to the queued calls.
    EXPECT_TRUE(queuing.Sent().empty());
    queuing.RunQueue();
    const std::vector<StateTest::Report> sent = queuing.Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].id, 9000u);
    // The clock index counts from 0, so index 2 of three items is the last one: 2 / (3 - 1) = 1.
    EXPECT_FLOAT_EQ(sent[0].value, 1.0f);
    EXPECT_EQ(sent[1].id, 9001u);
    EXPECT_TRUE(sent[0].fromDevice && sent[1].fromDevice);

    // The value the registry holds already: nothing is sent.
    registry.SetParamValue(9000, 1.0f, false);
    bt2.OnCurrentClockChanged(0, 40, 2);
    queuing.RunQueue();
    // The list of sent values is never cleared here, so a count still at 2 means the repeated
    // clock change added nothing.
    EXPECT_EQ(queuing.Sent().size(), 2u);
}

} // namespace
