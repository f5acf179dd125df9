#pragma once

// One simulated USB unit: its descriptors in the current mode, the standard requests, the
// DFU 1.1 run-time and DFU-mode state machines with the unit's own requests (0xF2 detach,
// 0xF3 end of DFU, 0xF4 start of download), the flash, and the bulk endpoints. Not
// thread-safe: the bus serialises every access.

#include "UsbDescriptors.h"
#include "UsbScenario.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qcsim::usb
{

// DFU 1.1 states and statuses.
enum DfuState : uint8_t
{
    kAppIdle = 0,
    kAppDetach = 1,
    kDfuIdle = 2,
    kDnloadSync = 3,
    kDnBusy = 4,
    kDnloadIdle = 5,
    kManifestSync = 6,
    kManifest = 7,
    kManifestWaitReset = 8,
    kUploadIdle = 9,
    kDfuError = 10,
};
enum DfuStatus : uint8_t
{
    kStatusOk = 0x00,
    kErrAddress = 0x08,
    kErrNotDone = 0x09,
    kErrStalledPkt = 0x0F,
};

// DFU class requests.
enum DfuRequest : uint8_t
{
    kDetach = 0,
    kDnload = 1,
    kUpload = 2,
    kGetStatus = 3,
    kClrStatus = 4,
    kGetState = 5,
    kAbort = 6,
};
// The unit's own requests on its DFU interface.
constexpr uint8_t kOwnDetach = 0xF2;
constexpr uint8_t kOwnEndDfu = 0xF3;
constexpr uint8_t kOwnStartDownload = 0xF4;

struct StatusStep
{
    enum Kind : uint32_t
    {
        Answer,
        Natural,
        Short,
        Stall,
        Silent
    } kind = Natural;
    uint8_t status = 0;
    uint8_t state = 0;
    uint8_t length = 0;
    uint32_t pollMs = 0;
    uint32_t repeat = 1;
};

struct Setup
{
    uint8_t bmRequestType = 0;
    uint8_t bRequest = 0;
    uint16_t wValue = 0;
    uint16_t wIndex = 0;
    uint16_t wLength = 0;
};

// Where the unit goes after a request: nowhere, or off the bus and back in a mode.
enum class Move
{
    None,
    ToDfu,
    ToApplication
};

struct ControlResult
{
    int result = 0;             // bytes transferred or a LIBUSB_ERROR_ code
    std::vector<uint8_t> reply; // IN data
    Move move = Move::None;
    std::string note;
};

class Unit
{
public:
    using Clock = std::chrono::steady_clock;

    explicit Unit(UnitConfig config);

    const UnitConfig& Config() const { return m_config; }
    const std::string& Serial() const { return m_config.serial; }
    Mode CurrentMode() const { return m_mode; }
    const DescriptorSet& Descriptors() const { return m_descriptors; }

    // Bus state, kept by the bus.
    bool attached = false;
    uint64_t session = 0; // bumped on every arrival
    uint8_t address = 0;
    bool moving = false;     // a departure or return is scheduled
    uint64_t moveTicket = 0; // bumped to cancel a scheduled move
    uint32_t arrivals = 0;
    uint32_t controlLatencyMs = 0;
    std::map<uint8_t, const void*> claimedBy; // interface -> handle
    std::vector<uint8_t> kernelDriver;        // interfaces bound to a kernel driver

    // A fresh arrival on the bus in a mode: descriptors, configuration, alternate settings,
    // kernel drivers and the DFU state start over.
    void Arrive(Mode mode);
    // Power-on reset without re-enumeration (a reset in application mode).
    void ResetState();

    uint8_t Configuration() const { return m_configuration; }
    uint8_t AltSetting(uint8_t interface) const;
    bool HasInterface(uint8_t interface) const;

    // Consumes a SILENT status step when the request is a GETSTATUS that one answers.
    bool TakeSilence(const Setup& setup);
    ControlResult Control(const Setup& setup, const uint8_t* data, Clock::time_point now);

    // Bulk endpoints.
    bool HasEndpoint(uint8_t address) const;
    bool BulkAvailable(uint8_t endpoint) const;
    std::vector<uint8_t> BulkTake(uint8_t endpoint, size_t max);
    void BulkOut(uint8_t endpoint, const uint8_t* data, size_t size);
    void BulkQueue(uint8_t endpoint, std::vector<uint8_t> packet);

    // Moves the unit makes on a USB reset from where it is now.
    Move ResetMove(Clock::time_point now);

    void AddStatusSteps(const std::vector<StatusStep>& steps);
    void ClearStatusSteps() { m_script.clear(); }

    uint8_t State(Clock::time_point now);
    uint8_t Status() const { return m_status; }

    const std::vector<uint8_t>* Image(uint16_t image) const;
    void SetImage(uint16_t image, std::vector<uint8_t> bytes) { m_flash[image] = std::move(bytes); }

private:
    ControlResult Standard(const Setup& setup, const uint8_t* data);
    ControlResult Dfu(const Setup& setup, const uint8_t* data, Clock::time_point now);
    ControlResult Status(const Setup& setup);
    ControlResult DfuRuntime(const Setup& setup, Clock::time_point now);
    ControlResult DfuMode(const Setup& setup, const uint8_t* data);
    std::vector<uint8_t> StatusReply(uint8_t status, uint32_t pollMs, uint8_t state) const;
    // The unit's own GETSTATUS answer, with the state change it brings.
    std::vector<uint8_t> NaturalStatus();
    ControlResult Error(uint8_t status, std::string note);
    void Manifest();

    UnitConfig m_config;
    Mode m_mode;
    DescriptorSet m_descriptors;
    uint8_t m_configuration = 1;
    std::vector<uint8_t> m_altSettings;

    uint8_t m_state = kAppIdle;
    uint8_t m_status = kStatusOk;
    Clock::time_point m_detachDeadline{};
    bool m_manifested = false; // manifestation done, the next status read reports it
    bool m_leaveAfterManifest = false;
    uint16_t m_image = 0; // image selected by 0xF4
    std::vector<uint8_t> m_download;
    size_t m_uploadPos = 0;
    std::deque<StatusStep> m_script;
    std::map<uint16_t, std::vector<uint8_t>> m_flash;
    std::map<uint8_t, std::deque<std::vector<uint8_t>>> m_bulkIn; // by IN endpoint address
};

} // namespace qcsim::usb
