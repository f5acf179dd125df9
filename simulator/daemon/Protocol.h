#pragma once

// The simulator daemon's wire protocol: one SOCK_SEQPACKET message per frame, little-endian.
//
//   header (16 bytes): magic "QCSD", version (u16), call (u16), request id (u32), flags (u32)
//   request payload:   the call's arguments, in the order of its signature below
//   reply:             the same header with kReplyBit set in the call and the request's id;
//                      the payload starts with the number of the last plug notice sent to
//                      watchers (u64), then the call's results
//   notice:            call kNotice, id 0: its number (u64), path (text), vendor and product
//                      id (u16 each), arrived (u8), sent on a connection that asked to watch
//
// Signature letters: b u8, w u16, u u32, i i32, q u64, s text, d bytes (texts and bytes are
// a u32 length, then the bytes). A frame is at most kMaxFrame bytes; anything else, an
// unknown call, a wrong version or bytes left over is a malformed frame.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace qcsim::daemon
{

constexpr uint32_t kMagic = 0x44534351; // "QCSD"
constexpr uint16_t kVersion = 1;
constexpr size_t kHeaderSize = 16;
constexpr size_t kMaxFrame = 64 * 1024;
// The most data one call carries (control transfers, descriptors, log data, image chunks).
constexpr uint32_t kMaxData = kMaxFrame - 1024;
// The most log entries one LogRange reply carries.
constexpr uint32_t kLogRangeMost = 256;
constexpr uint16_t kReplyBit = 0x8000;
constexpr uint16_t kNotice = 0x7FFF;
constexpr uint16_t kMalformed = 0x7FFE; // reply to a frame that could not be read: a text

// clang-format off
#define QCSIM_DAEMON_CALLS(X) \
    X(Hello, "q")                          /* session token */ \
    X(Watch, "")                           /* this connection receives the plug notices */ \
    X(GetApiVersion, "") \
    X(CheckApiVersion, "uu") \
    X(EnumerateDevices, "") \
    X(GetDeviceCount, "") \
    X(OpenDeviceByIndex, "ubu") \
    X(CloseDevice, "u") \
    X(GetDeviceProperties, "ud") \
    X(GetDeviceInstanceIdString, "ubu") \
    X(UnregisterPnpNotification, "") \
    X(AudioControlRequest, "bubbbbbuubud") \
    X(ClassVendorRequest, "bubbbwwbuubud") \
    X(GetUsbConfigDescriptor, "ububu") \
    X(GetUsbStringDescriptorString, "ubwbu") \
    X(GetSupportedClockSources, "uubbu") \
    X(GetCurrentClockSource, "ud") \
    X(SetCurrentClockSource, "uu") \
    X(GetSupportedSampleRates, "uubbu") \
    X(SetSampleRate, "uu") \
    X(GetCurrentStreamFormat, "uud") \
    X(SetCurrentStreamFormat, "uuu") \
    X(GetStreamFormatSelectionMode, "ubu") \
    X(GetASIOInstanceInfo, "ud") \
    X(SetASIOBufferPreferredSize, "uuuu") \
    X(SetPreferredASIODevice, "uu") \
    X(GetDspProperty, "ubud") \
    X(SetDspProperty, "ubud") \
    X(ReadDeviceNotification, "ubububu") \
    X(FirmwareChunk, "d")                  /* appends to the image the next load sends */ \
    X(LoadFirmwareImage, "bduu") \
    X(GetFirmwareImageSize, "ubu") \
    X(GetFirmwareImage, "buubu") \
    X(FirmwareFetch, "u")                  /* more of the image the last GetFirmwareImage read */ \
    X(StartDfuDownload, "uuu") \
    X(StartDfuUpload, "uuu") \
    X(GetDfuStatus, "bubububu") \
    X(EndDfuProc, "") \
    X(GetUnitHold, "ubu") \
    X(TakeControl, "u") \
    X(GiveAudioBack, "u") \
    X(Reset, "bs")                         /* 0 JSON text, 1 file path, 2 the daemon's own */ \
    X(Devices, "") \
    X(DeviceFind, "s") \
    X(AddDevice, "s") \
    X(Plug, "s") \
    X(Unplug, "s") \
    X(PlugCompanion, "s") \
    X(UnplugCompanion, "s") \
    X(Renumber, "d")                       /* serials, each ending with a zero byte */ \
    X(PressButton, "s") \
    X(SetStateWord, "suw") \
    X(GetStateWord, "su") \
    X(StateWords, "s") \
    X(Meters, "s") \
    X(SetMeter, "sui") \
    X(ReleaseMeter, "si") \
    X(SetControl, "sbbbi") \
    X(PushNotification, "sud") \
    X(SetMemory, "sbwd") \
    X(GetMemory, "sbwu") \
    X(SetBlockValue, "sbwww") \
    X(GetBlockValue, "sbww") \
    X(GetBlock, "sb") \
    X(SetScreen, "sbwwb") \
    X(GetScreen, "su")                     /* from a byte offset */ \
    X(AddFault, "ssiuiuu") \
    X(AddDfuScript, "siu") \
    X(ClearFaults, "") \
    X(SetLatency, "uuu") \
    X(LogCount, "") \
    X(LogGet, "uu") \
    X(LogClear, "") \
    X(LogState, "")                      /* the count and the log's epoch */ \
    X(LogRange, "uuu")                   /* first, most entries, data per entry */
// clang-format on

enum class Call : uint16_t
{
#define QCSIM_DAEMON_ENUM(name, signature) name,
    QCSIM_DAEMON_CALLS(QCSIM_DAEMON_ENUM)
#undef QCSIM_DAEMON_ENUM
        Count
};

constexpr const char* kSignatures[] = {
#define QCSIM_DAEMON_SIGNATURE(name, signature) signature,
    QCSIM_DAEMON_CALLS(QCSIM_DAEMON_SIGNATURE)
#undef QCSIM_DAEMON_SIGNATURE
};

constexpr const char* Signature(Call call)
{
    return kSignatures[static_cast<size_t>(call)];
}

const char* CallName(Call call);

// Threads: a Writer or Reader belongs to the thread that builds or reads its frame; no shared state.
class FrameError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Appends little-endian fields to a frame.
class Writer
{
public:
    Writer(uint16_t call, uint32_t id);
    void U8(uint8_t v) { Raw(&v, 1); }
    void U16(uint16_t v) { Le(v); }
    void U32(uint32_t v) { Le(v); }
    void I32(int32_t v) { Le(static_cast<uint32_t>(v)); }
    void U64(uint64_t v) { Le(v); }
    void Bytes(const void* data, size_t size);
    void Text(std::string_view text) { Bytes(text.data(), text.size()); }
    // Overwrites 8 bytes at a payload offset (a field written earlier as a placeholder).
    void PatchU64(size_t payloadOffset, uint64_t v);
    // Every writer throws FrameError when the frame would grow past kMaxFrame.
    const std::vector<uint8_t>& Frame() const { return m_frame; }

    // Typed arguments, matched against the signature letters.
    void Put(uint8_t v) { U8(v); }
    void Put(uint16_t v) { U16(v); }
    void Put(uint32_t v) { U32(v); }
    void Put(int32_t v) { I32(v); }
    void Put(uint64_t v) { U64(v); }
    void Put(std::string_view v) { Text(v); }
    // Appends bytes as they are (no length).
    void Raw(const void* data, size_t size);

private:
    template <class T>
    void Le(T v)
    {
        uint8_t b[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i)
            b[i] = static_cast<uint8_t>(v >> (8 * i));
        Raw(b, sizeof b);
    }
    std::vector<uint8_t> m_frame;
};

// Reads fields of a frame's payload; throws FrameError past its end.
class Reader
{
public:
    Reader(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    uint8_t U8() { return static_cast<uint8_t>(Le(1)); }
    uint16_t U16() { return static_cast<uint16_t>(Le(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Le(4)); }
    int32_t I32() { return static_cast<int32_t>(static_cast<uint32_t>(Le(4))); }
    uint64_t U64() { return Le(8); }
    std::string_view Bytes();
    std::string Text() { return std::string(Bytes()); }
    // Copies a field of exactly `size` bytes; an empty field leaves out alone (a null
    // pointer on the other side).
    bool Record(void* out, size_t size);
    size_t Left() const { return m_size - m_pos; }
    void End() const;

private:
    uint64_t Le(size_t n);
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

struct Header
{
    uint16_t call = 0;
    uint32_t id = 0;
};

// The header of a frame of any kind; throws FrameError when it is not one of ours.
Header ReadHeader(const uint8_t* data, size_t size);

// One argument of a request: numbers in n, texts and bytes in bytes.
struct Arg
{
    uint64_t n = 0;
    std::string bytes;
};

struct Request
{
    Call call = Call::Count;
    uint32_t id = 0;
    std::vector<Arg> args;

    uint8_t B(size_t i) const { return static_cast<uint8_t>(args.at(i).n); }
    uint16_t W(size_t i) const { return static_cast<uint16_t>(args.at(i).n); }
    uint32_t U(size_t i) const { return static_cast<uint32_t>(args.at(i).n); }
    int32_t I(size_t i) const { return static_cast<int32_t>(static_cast<uint32_t>(args.at(i).n)); }
    uint64_t Q(size_t i) const { return args.at(i).n; }
    const std::string& S(size_t i) const { return args.at(i).bytes; }
};

// Reads a whole request frame against its call's signature. Throws FrameError.
Request ReadRequest(const uint8_t* data, size_t size);

// The socket a value of QC_SIM_DAEMON names: "1" (or, for the daemon, nothing) is
// "<runtime folder>/Tarvel/qcsim", anything else must be an absolute path. False with the
// reason in error; warning says why a set XDG_RUNTIME_DIR was not used.
bool SocketPathFor(const char* value, std::string& out, std::string& error, std::string* warning = nullptr);

// The letter of each argument type a client passes, to check calls against their signatures
// while compiling.
template <class T>
constexpr char Letter()
{
    using U = std::remove_cv_t<std::remove_reference_t<T>>;
    if constexpr (std::is_same_v<U, uint8_t>)
        return 'b';
    else if constexpr (std::is_same_v<U, uint16_t>)
        return 'w';
    else if constexpr (std::is_same_v<U, uint32_t>)
        return 'u';
    else if constexpr (std::is_same_v<U, int32_t>)
        return 'i';
    else if constexpr (std::is_same_v<U, uint64_t>)
        return 'q';
    else
        return 't'; // text or bytes
}

template <class... Args>
constexpr bool Matches(const char* signature)
{
    const char letters[] = {Letter<Args>()..., '\0'};
    size_t i = 0;
    for (; letters[i] != '\0'; ++i)
    {
        const char s = signature[i];
        const char l = letters[i];
        if (s == '\0' || !(s == l || (l == 't' && (s == 's' || s == 'd'))))
            return false;
    }
    return signature[i] == '\0';
}

} // namespace qcsim::daemon
