/*
 * Checks how USB identifiers are printed, parsed back, matched and ordered. Printing and parsing
 * are not full inverses, because the serial is not part of the text. Matching and ordering follow
 * different rules: IsSameDevice ignores case and may fall back on the uid, while the set order is
 * case-sensitive and leaves the uid out. Each test builds its own values, so the tests share no
 * state.
 */
#include "DeviceIdentifier.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <stdexcept>

using Tarvel::USB::DeviceIdentifier;
using Tarvel::USB::UniqueDeviceIdentifier;

namespace
{

UniqueDeviceIdentifier Make(int32_t vid, int32_t pid, std::string uid, std::string serial = {},
                            std::string location = {})
{
    UniqueDeviceIdentifier id;
    id.vid = vid;
    id.pid = pid;
    id.uid = std::move(uid);
    id.serial = std::move(serial);
    id.locationId = std::move(location);
    return id;
}

} // namespace

TEST(DeviceIdentifier, TextForms)
{
    DeviceIdentifier plain;
    plain.vid = 0x1A2B;
    plain.pid = 0x3;
    EXPECT_EQ(plain.ToString(), "{ vid: 0x1a2b, pid: 0x3 }");
    // Unset ids are -1, which prints as eight f digits.
    EXPECT_EQ(DeviceIdentifier{}.ToString(), "{ vid: 0xffffffff, pid: 0xffffffff }");

    const UniqueDeviceIdentifier id = Make(0x12, 0x3, "U1", "S9");
    // The serial S9 is missing from the text, and an empty location still leaves its label and
    // both spaces.
    EXPECT_EQ(id.ToString(), "{ vid: 0x12, pid: 0x3, uid: U1, locationId:  }");

    // The stream is left in hexadecimal mode.
    std::ostringstream stream;
    // 255 comes out as ff, so callers that print numbers after an identifier must set the base
    // themselves.
    stream << id << ' ' << 255;
    EXPECT_EQ(stream.str(), "{ vid: 0x12, pid: 0x3, uid: U1, locationId:  } ff");
}

TEST(DeviceIdentifier, ParsesLines)
{
    struct Case
    {
        const char* line;
        int32_t vid;
        int32_t pid;
        const char* uid;
        const char* location;
    };
    // Every identifier starts as {vid 7, pid 8, uid "old", serial "keep", location "9"}.
    const Case cases[] = {
        {"{ vid: 0x12, pid: 0x3, uid: U1, locationId:  }", 0x12, 0x3, "U1", ""},
        {"vid: 0x12, pid: 0x3, serial: S9, uid: U1, locationId: 57", 0x12, 0x3, "U1", "57"},
        {"{ vid: 0x12, pid: 0x3, uid: U1, locationId: 1a2 }", 0x12, 0x3, "U1", "1"},
        {"USB\\VID_1234 { vid: 0xABCD, pid: 0x10, uid: USB\\X\\Y, locationId: 3-1 }", 0xABCD, 0x10, "USB\\X\\Y", "3"},
        {"vid: 0x1, pid: 0x2, uid: a, locationId: 5, uid: b, locationId: 6", 1, 2, "b", "6"},
        {"x\rvid: 0x3, pid: 0x4, uid: c, locationId: 7", 3, 4, "c", "7"},
        {"vid: 0x3, pid: 0x4, uid: c\r, locationId: 7", 7, 8, "old", "9"},
        {"nothing to see here", 7, 8, "old", "9"},
        {"", 7, 8, "old", "9"},
    };
    // The rows show that a line either matches or leaves every field alone. Only the leading
    // decimal digits of a location are taken, so "1a2" gives 1 and "3-1" gives 3. With two uid and
    // locationId pairs the last one wins. A carriage return is accepted ahead of vid but not
    // inside the uid. The serial keeps its old value even when the line contains one.
    for (const Case& c : cases)
    {
        UniqueDeviceIdentifier id = Make(7, 8, "old", "keep", "9");
        // The second line shows that extraction takes exactly one line, including when nothing in
        // it matches.
        std::istringstream stream(std::string(c.line) + "\nnext line");
        stream >> id;
        EXPECT_EQ(id.vid, c.vid) << c.line;
        EXPECT_EQ(id.pid, c.pid) << c.line;
        EXPECT_EQ(id.uid, c.uid) << c.line;
        EXPECT_EQ(id.locationId, c.location) << c.line;
        EXPECT_EQ(id.serial, "keep") << c.line;
        std::string rest;
        std::getline(stream, rest);
        EXPECT_EQ(rest, "next line") << "one line consumed: " << c.line;
    }
}

TEST(DeviceIdentifier, RoundTripThroughText)
{
    // The uid contains a comma and a space, so parsing must not end it at the first comma. The
    // serial is empty because the text could not carry it.
    const UniqueDeviceIdentifier original = Make(0x1234, 0xBEEF, "USB\\VID_1234&PID_BEEF\\5&2A, B", "", "42");
    std::stringstream stream;
    stream << original << '\n';
    UniqueDeviceIdentifier parsed;
    stream >> parsed;
    EXPECT_EQ(parsed.vid, original.vid);
    EXPECT_EQ(parsed.pid, original.pid);
    EXPECT_EQ(parsed.uid, original.uid);
    EXPECT_EQ(parsed.locationId, "42");
}

TEST(DeviceIdentifier, BadNumbersThrowWithFixedTexts)
{
    UniqueDeviceIdentifier id = Make(1, 2, "a");
    // "0x" without digits after it still matches the line and fails only when converted to a
    // number.
    std::istringstream empty("vid: 0x, pid: 0x3, uid: U, locationId: ");
    try
    {
        empty >> id;
        FAIL() << "no exception";
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_STREQ(e.what(), "invalid stoi argument");
    }

    // -1 prints as ffffffff, which does not fit a signed 32-bit value on the way back.
    std::istringstream large("vid: 0x12, pid: 0xffffffff, uid: U, locationId: ");
    try
    {
        large >> id;
        FAIL() << "no exception";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "stoi argument out of range");
    }
    // The id started with vid 1, so 0x12 shows that vid was assigned before pid threw. A caller
    // catching the exception may hold a half-updated identifier.
    EXPECT_EQ(id.vid, 0x12) << "fields before the bad one stay assigned";
}

// Differing product ids rule out a match even with equal serials and uids. Two serials then decide
// alone; if one is missing the locations decide, and with neither serials nor locations the uids
// do.
TEST(DeviceIdentifier, SameDeviceRules)
{
    struct Case
    {
        UniqueDeviceIdentifier a;
        UniqueDeviceIdentifier b;
        bool same;
        const char* why;
    };
    const Case cases[] = {
        {Make(1, 2, "u1", "ab"), Make(1, 2, "u2", "AB"), true, "serials equal ignoring case"},
        {Make(1, 2, "u1", "ab"), Make(1, 2, "u1", "ac"), false, "differing serials decide alone"},
        {Make(1, 2, "u1", "ab", "5"), Make(1, 2, "u2", "", "5"), true, "one serial empty: locations decide"},
        {Make(1, 2, "u1", "ab", "5"), Make(1, 2, "u1", "", "6"), false, "locations differ"},
        {Make(1, 2, "USB\\A"), Make(1, 2, "usb\\a"), true, "uids decide, ignoring case"},
        {Make(1, 2, "u1"), Make(1, 2, "u10"), false, "uids of different length"},
        {Make(1, 2, "u1", "s"), Make(1, 3, "u1", "s"), false, "product ids differ"},
    };
    for (const Case& c : cases)
    {
        // Checked both ways round, since the answer must not depend on which side lacks a serial.
        EXPECT_EQ(c.a.IsSameDevice(c.b), c.same) << c.why;
        EXPECT_EQ(c.b.IsSameDevice(c.a), c.same) << c.why;
    }
}

TEST(DeviceIdentifier, OrderingIgnoresUid)
{
    std::set<UniqueDeviceIdentifier> set;
    set.insert(Make(1, 2, "first"));
    EXPECT_FALSE(set.insert(Make(1, 2, "second")).second) << "uid takes no part in the order";

    // The vendor id is compared first and as a signed number, so -1 sorts before 0 although its
    // product id 5 is the larger.
    EXPECT_TRUE(Make(-1, 5, "") < Make(0, 0, ""));
    // Serials differing only in case are separate entries in a set, although IsSameDevice treats
    // them as one device.
    EXPECT_TRUE(Make(1, 2, "", "A") < Make(1, 2, "", "a")) << "serials compare case-sensitively";
    EXPECT_TRUE(Make(1, 2, "", "s", "1") < Make(1, 2, "", "s", "2"));
    EXPECT_FALSE(Make(1, 2, "", "s", "2") < Make(1, 2, "", "s", "1"));
}

TEST(DeviceIdentifier, CopiesShareNothing)
{
    UniqueDeviceIdentifier a = Make(1, 2, "u", "s", "l");
    UniqueDeviceIdentifier b = a;
    // Changes the copy both by appending and by clearing, then checks that the original's strings
    // are unaffected.
    b.uid += "x";
    b.serial.clear();
    EXPECT_EQ(a.uid, "u");
    EXPECT_EQ(a.serial, "s");
}
