/*
 * Pins how numeric codes become the library's status values and the texts shown for them. The
 * tests call plain conversion functions with literal inputs and keep no state, so they can run in
 * any order. Driver codes and libusb results go through two separate mappings that meet in one
 * DeviceStatus enumeration, whose values also index the status texts. Inputs with no mapping of
 * their own are part of the contract too: they end in GenericFailure or in "Unknown Status.".
 */
#include "DeviceStatus.h"
#include "DfuProgress.h"

#include <gtest/gtest.h>

using namespace Tarvel::USB;

TEST(DeviceStatus, Texts)
{
    // The position in this array is the numeric value of the status, so "Timeout" at index 4
    // belongs to the status with value 4. A new status needs its text at the same position,
    // because the loop runs to kDeviceStatusCount and indexes this array.
    const char* const expected[] = {
        "Success",           "Generic failure", "Bad device response", "Invalid device", "Timeout",
        "Entity not found",  "No memory",       "Resource in use",     "Device is busy", "Device in use",
        "Invalid parameter", "Not allowed",     "Operation aborted",   "Not supported",  "IO Error",
    };
    for (int32_t value = 0; value < kDeviceStatusCount; ++value)
        EXPECT_STREQ(DeviceStatusText(static_cast<DeviceStatus>(value)), expected[value]) << value;
    // A value outside the enumeration still gets a printable text.
    EXPECT_STREQ(DeviceStatusText(static_cast<DeviceStatus>(99)), "Generic failure");
}

TEST(DeviceStatus, DriverCodes)
{
    // Neighbouring codes fix the edges of the mapping: 0xEE000047 is InvalidParameter, 0xEE000048
    // InvalidDevice and 0xEE000049 already GenericFailure.
    const std::pair<uint32_t, DeviceStatus> cases[] = {
        {0, DeviceStatus::Success},
        {0xEE000001u, DeviceStatus::GenericFailure},
        {0xEE000003u, DeviceStatus::Timeout},
        {0xEE000006u, DeviceStatus::ResourceInUse},
        {0xEE000007u, DeviceStatus::DeviceBusy},
        {0xEE000020u, DeviceStatus::NoMemory},
        {0xEE000030u, DeviceStatus::NotSupported},
        {0xEE000032u, DeviceStatus::NotAllowed},
        {0xEE000040u, DeviceStatus::GenericFailure},
        {0xEE000041u, DeviceStatus::InvalidParameter},
        {0xEE000047u, DeviceStatus::InvalidParameter},
        {0xEE000084u, DeviceStatus::InvalidParameter},
        {0xEE000048u, DeviceStatus::InvalidDevice},
        {0xEE000049u, DeviceStatus::GenericFailure},
        {0xEE000070u, DeviceStatus::InvalidDevice},
        {0xEE000071u, DeviceStatus::InvalidDevice},
        {0xEE000064u, DeviceStatus::BadDeviceResponse},
        {0xEE000081u, DeviceStatus::EntityNotFound},
        {0xEE001001u, DeviceStatus::DeviceInUse},
        {0xEE000060u, DeviceStatus::GenericFailure},
        {1u, DeviceStatus::GenericFailure},
        {0xFFFFFFFFu, DeviceStatus::GenericFailure},
    };
    for (const auto& [code, status] : cases)
        EXPECT_EQ(DriverCodeToDeviceStatus(code), status) << std::hex << code;
}

TEST(DeviceStatus, LibusbResults)
{
    // Only 0 is success here. The positive 64 gives GenericFailure, so a byte count from a
    // transfer must not be passed in as a result.
    const std::pair<int32_t, DeviceStatus> cases[] = {
        {0, DeviceStatus::Success},         {-1, DeviceStatus::IoError},         {-2, DeviceStatus::InvalidParameter},
        {-3, DeviceStatus::NotAllowed},     {-4, DeviceStatus::InvalidDevice},   {-5, DeviceStatus::EntityNotFound},
        {-6, DeviceStatus::ResourceInUse},  {-7, DeviceStatus::Timeout},         {-8, DeviceStatus::GenericFailure},
        {-9, DeviceStatus::GenericFailure}, {-10, DeviceStatus::GenericFailure}, {-11, DeviceStatus::NoMemory},
        {-12, DeviceStatus::NotSupported},  {-99, DeviceStatus::GenericFailure}, {64, DeviceStatus::GenericFailure},
    };
    for (const auto& [result, status] : cases)
        EXPECT_EQ(LibusbErrorToDeviceStatus(result), status) << result;
}

TEST(DeviceStatus, DfuTexts)
{
    EXPECT_EQ(DfuStatusText(0), "No error");
    EXPECT_EQ(DfuStatusText(2), "File is for this device but fails some vendor-specific verification test");
    // The three escapes are the UTF-8 bytes of the curly apostrophe. The last one ends at the "s",
    // which is not a hex digit.
    EXPECT_EQ(DfuStatusText(10),
              "Device\xE2\x80\x99s firmware is corrupt.  It cannot return to run-time (non-DFU) operations.");
    EXPECT_EQ(DfuStatusText(15), "Device stalled an unexpected request.");
    // 15 is the last status with its own text, 16 the first without one, and 255 the largest a
    // status byte can hold.
    EXPECT_EQ(DfuStatusText(16), "Unknown Status.");
    EXPECT_EQ(DfuStatusText(255), "Unknown Status.");

    EXPECT_STREQ(DfuStateName(DfuState::EnteringDfuMode), "Entering Dfu Mode");
    EXPECT_STREQ(DfuStateName(DfuState::Failed), "Failed");
    const DfuProgress progress;
    EXPECT_EQ(progress.state, DfuState::Idle);
    // The starting total is the largest 32-bit value, which keeps "not known yet" apart from an
    // empty image, whose total is 0.
    EXPECT_EQ(progress.total, 0xFFFFFFFFu);
}
