// The value held by a record and the record's conversions between normalised values, device
// values and texts.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "Controller/USBParameter.h"
#include "TestSupport.h"
#include "math/mapping/PotardMappingFactory.h"

namespace
{

using namespace Tarvel::Baltaro;
using ControllerTest::LogCapture;
using Tarvel::ParamValue;

// Renders through WriteTo, the path that handles numbers as well as bytes, while GetText is
// checked separately on byte values.
std::string Text(const ParamValue& value)
{
    std::ostringstream out;
    value.WriteTo(out);
    return out.str();
}

TEST(ParamValueTest, StorageInlineOnTheHeapAndRefusals)
{
    LogCapture log({"internal"});
    ParamValue value;
    value.SetBytes("12345678", 8);
    EXPECT_EQ(value.GetKind(), ParamValue::Bytes);
    EXPECT_EQ(value.GetText(), "12345678");

    // The heap buffer is reused from 100 bytes down to 60, not down to 40, never upwards.
    const std::string hundred(100, 'x');
    value.SetBytes(hundred.data(), 100);
    const uint8_t* buffer = value.GetBytes();
    value.SetBytes(hundred.data(), 60);
    EXPECT_EQ(value.GetBytes(), buffer);
    EXPECT_EQ(value.GetByteSize(), 60u);
    // A null source still sets the size and leaves the bytes zeroed, which is why the text reads
    // as empty although 40 bytes are held.
    value.SetBytes(nullptr, 40);
    EXPECT_EQ(value.GetByteSize(), 40u);
    EXPECT_EQ(value.GetText(), "");

    // Copies are deep; a number replaces bytes.
    ParamValue copy = value;
    EXPECT_NE(copy.GetBytes(), value.GetBytes());
    // From here on copy holds a number and has no byte buffer; the refusals further down depend on
    // that.
    copy.SetNumber(0.5f);
    EXPECT_EQ(Text(copy), "0.5");
    value = copy;
    EXPECT_TRUE(value.IsNumber());

    // Bytes go into an existing byte buffer only, and only when they fit.
    ParamValue text;
    text.SetBytes(nullptr, 4);
    // Three bytes go into a buffer of four: the size stays 4 and the byte after the text is zero.
    // Five bytes would not fit and are refused.
    EXPECT_TRUE(text.SetData("abc", ParamValue::Bytes, 3));
    EXPECT_EQ(text.GetByteSize(), 4u);
    EXPECT_EQ(text.GetBytes()[3], 0);
    EXPECT_FALSE(text.SetData("abcde", ParamValue::Bytes, 5));
    EXPECT_TRUE(log.Has("error", "param value : data copied is bigger than the buffer size \n"
                                 "[LOG] ## mDataByteSize = 4\n[LOG] ## inDataSize = 5"));
    EXPECT_FALSE(copy.SetData("ab", ParamValue::Bytes, 2));
    EXPECT_TRUE(log.Has("error", "param value : data copied but buffer not initialized "));

    // A number of the wrong size is stored all the same, reading no more than was given.
    const float eight[2] = {2.5f, 7.f};
    // The false result reports the size mismatch only; the first four bytes, 2.5, are stored
    // anyway.
    EXPECT_FALSE(copy.SetData(eight, ParamValue::Number, 8));
    EXPECT_EQ(copy.GetNumber(), 2.5f);
    EXPECT_TRUE(log.Has("error", "datasize should be 4"));
    const char one = 0;
    // Only one byte is readable here, so copying a whole float would run past the variable.
    EXPECT_FALSE(copy.SetData(&one, ParamValue::Number, 1));
    EXPECT_EQ(copy.GetNumber(), 0.f);

    ParamValue cut;
    // Both text forms stop at the embedded zero, though five bytes are stored.
    cut.SetBytes("ab\0cd", 5);
    EXPECT_EQ(cut.GetText(), "ab");
    EXPECT_EQ(Text(cut), "ab");
    ParamValue third;
    third.SetNumber(2.f / 3.f);
    // Seven significant digits are expected; a stream's default precision of six would give
    // 0.666667.
    EXPECT_EQ(Text(third), "0.6666667");
}

TEST(ParamValueTest, DiscreteIndexes)
{
    // The expected index is x times 4, rounded down and held to 0..3: 0.24 gives 0.96 and so 0,
    // while 1 gives 4 and is held to 3. NaN and 1e30 need handling before any cast, since
    // converting them to an integer is undefined.
    const struct
    {
        float x;
        int32_t index;
    } cases[] = {{0.f, 0}, {0.24f, 0}, {0.25f, 1}, {0.99f, 3}, {1.f, 3}, {-0.5f, 0}, {NAN, 0}, {1e30f, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(ValueToIndex(c.x, 4), c.index) << c.x;
    EXPECT_EQ(ValueToIndex(0.7f, 0), 0);
    // The way back divides by the count less one, so the last of three items is 2 / 2 = 1. A
    // single item would divide by zero and gives 0 instead.
    EXPECT_FLOAT_EQ(IndexToValue(2, 3), 1.f);
    EXPECT_EQ(IndexToValue(0, 1), 0.f);
}

// A record counts as discrete exactly when items are given, so an empty list makes a continuous
// one.
USBParameter Addressed(ParamAddressType type, std::vector<std::string> items, const char* name = "P")
{
    USBParameter param;
    param.address.type = type;
    param.items = std::move(items);
    param.discrete = !param.items.empty();
    param.name = name;
    return param;
}

TEST(ParamValueTest, ConversionsByAddressKind)
{
    LogCapture log({"parameters"});
    const USBParameter rates = Addressed(ParamAddressType::SampleRate, {"44100", "48000", "88200", "96000"});
    EXPECT_FLOAT_EQ(rates.ToNormalized(48000.f), 1.f / 3.f);
    // 0.5 times 4 items is index 2, hence 88200; in the other direction 48000 is index 1 of 0..3,
    // hence a third.
    EXPECT_EQ(rates.ToScaled(0.5f), 88200.f);
    EXPECT_EQ(rates.ToNormalized(50000.f), 0.f);
    EXPECT_TRUE(log.Has("error", "Invalid sample rate received from device: 50000"));
    EXPECT_EQ(Addressed(ParamAddressType::SampleRate, {}).ToScaled(0.5f), 0.f);
    EXPECT_TRUE(log.Has("error", "Sample rate array is empty"));
    // An item that is not a number is not caught inside the conversion; the exception reaches the
    // caller.
    EXPECT_THROW(Addressed(ParamAddressType::SampleRate, {"fast"}).ToScaled(0.f), std::invalid_argument);

    // "Auto" stands for the device value 0 in both directions, and the other items are matched by
    // their number. A size not in the list, such as 100, falls back to 0 and is logged with the
    // record's id.
    USBParameter buffer = Addressed(ParamAddressType::Asio, {"Auto", "64", "128"}, "Buffer Size");
    buffer.id = 120;
    EXPECT_EQ(buffer.ToScaled(0.f), 0.f);
    EXPECT_EQ(buffer.ToScaled(1.f), 128.f);
    EXPECT_EQ(buffer.ToNormalized(0.f), 0.f);
    EXPECT_EQ(buffer.ToNormalized(128.f), 1.f);
    EXPECT_EQ(buffer.ToNormalized(100.f), 0.f);
    EXPECT_TRUE(log.Has("error", "Invalid buffer size received from device:  100 in parameter 120"));

    // Other ASIO records and clocks are item indexes; memory records have no conversion.
    const USBParameter safeMode = Addressed(ParamAddressType::Asio, {"Off", "On"}, "ASIO Safe Mode");
    EXPECT_EQ(safeMode.ToScaled(1.f), 1.f);
    EXPECT_EQ(safeMode.ToNormalized(1.f), 1.f);
    EXPECT_EQ(Addressed(ParamAddressType::Clock, {"a", "b", "c"}).ToNormalized(2.f), 1.f);
    EXPECT_EQ(Addressed(ParamAddressType::Memory, {}).ToScaled(0.5f), 0.f);
    EXPECT_TRUE(log.Has("error", "Wrong parameter type, can't get scaled value."));
    EXPECT_EQ(Addressed(ParamAddressType::Memory, {}).ToNormalized(0.5f), 0.f);
    EXPECT_TRUE(log.Has("error", "Wrong parameter type, can't get normalized value."));

    // Audio controls: a 2-byte control reads 65535 as -1 before the mapping; with items the
    // two directions differ (index one way, mapping the other).
    USBParameter volume = Addressed(ParamAddressType::AudioControl, {});
    volume.address.controlSelector = 0x0202;
    volume.mapping.min = -2.f;
    volume.mapping.max = 2.f;
    // (-1 + 2) / 4 = 0.25 on the range -2 to 2.
    EXPECT_FLOAT_EQ(volume.ToNormalized(65535.f), 0.25f);
    EXPECT_EQ(volume.ToScaled(0.3f), -1.f); // -0.8 rounded
    volume.items = {"a", "b", "c", "d"};
    volume.discrete = true;
    // With items, 0.5 times 4 is index 2. Back again, the mapping gives (2 + 2) / 4 = 1, where an
    // index would give 2 / 3.
    EXPECT_EQ(volume.ToScaled(0.5f), 2.f);
    EXPECT_FLOAT_EQ(volume.ToNormalized(2.f), 1.f);

    // Application parameters: items, else the mapping, unrounded.
    USBParameter level;
    level.internal = true;
    level.mapping.min = -60.f;
    level.mapping.max = 6.f;
    EXPECT_FLOAT_EQ(level.ToScaled(0.5f), -27.f);
    EXPECT_FLOAT_EQ(level.ToNormalized(-60.f), 0.f);
    USBParameter routing = level;
    routing.items = {"0", "1", "2", "3", "4", "5", "6", "7"};
    routing.discrete = true;
    // Each word must survive the round trip: 3 becomes 3 / 7, about 0.43, and times 8 that is
    // 3.43, so 3 again. The range copied from level plays no part once there are items.
    for (int word = 0; word < 8; ++word)
        EXPECT_EQ(routing.ToScaled(routing.ToNormalized(static_cast<float>(word))), static_cast<float>(word)) << word;
}

} // namespace
