/*
 * Simulates one USB audio unit, both for raw control requests and for driver-style calls on
 * clocks, formats, ASIO settings and the mixer. The constructor copies the changeable settings out
 * of the configuration, creates the firmware objects the model needs and then builds the
 * configuration descriptor. Control requests are routed by recipient and entity to one of those
 * firmware objects, or answered here from the clock and feature unit state. The driver-style calls
 * work on the same clock, rate and volume members, so a change made one way shows up in the other.
 * A companion device shares the block firmware of its main unit.
 */
#include "VirtualDevice.h"

#include "TextUtf16.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qcsim
{

namespace
{

// USB Audio Class 2.0 request and selector codes the unit answers outside entity 0.
constexpr uint8_t kCur = 1;
constexpr uint8_t kRange = 2;
// Selector values repeat between entity kinds: 1 is the frequency of a clock but the mute of a
// feature unit. A selector therefore means something only once the entity has been found.
constexpr uint8_t kClockFrequency = 1;
constexpr uint8_t kClockValid = 2;
constexpr uint8_t kMute = 1;
constexpr uint8_t kVolume = 2;

// Appends the low bytes of value, least significant first, and drops the rest: 48000 (0xBB80) in 4
// bytes becomes 80 BB 00 00. A count above 4 would shift a 32-bit value by 32 or more, which is
// undefined.
void VirtualDevicePutLe(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The inverse of VirtualDevicePutLe for at most 4 bytes. It has no bounds check, so callers
// compare the request length with the byte count first.
uint32_t GetLe(const uint8_t* data, uint32_t bytes)
{
    uint32_t v = 0;
    for (uint32_t i = 0; i < bytes; ++i)
        v |= static_cast<uint32_t>(data[i]) << (8 * i);
    return v;
}

// What an upload of the unit's firmware reads: a header with its revision, then bytes that
// follow from the model and the revision.
std::vector<uint8_t> MakeFirmwareImage(const DeviceConfig& c)
{
    std::vector<uint8_t> image(c.firmwareSize);
    uint32_t x = 0x51465700u ^ c.revision ^ (static_cast<uint32_t>(c.model) << 24);
    for (auto& b : image)
    {
        // Unsigned arithmetic wraps modulo 2^32, so the same model and revision give the same byte
        // sequence on any platform. The top byte is used because the low bits of such a generator
        // repeat with short periods.
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    // The header overwrites the first six generated bytes. A smaller image stays without one, and
    // FirmwareImageRevision then finds no revision in it.
    if (image.size() >= 6)
    {
        std::memcpy(image.data(), kImageMagic, 4);
        image[4] = static_cast<uint8_t>(c.revision);
        image[5] = static_cast<uint8_t>(c.revision >> 8);
    }
    return image;
}

} // namespace

// Reads back the header MakeFirmwareImage writes: revision 0x0123 is stored as 23 01 after the
// four magic bytes. The size test comes first so that neither memcmp nor the two index reads pass
// the end of a short upload.
std::optional<uint16_t> FirmwareImageRevision(const std::vector<uint8_t>& image)
{
    if (image.size() < 6 || std::memcmp(image.data(), kImageMagic, 4) != 0)
        return std::nullopt;
    return static_cast<uint16_t>(image[4] | (image[5] << 8));
}

// The initializers copy whatever can change at run time, so m_config keeps the starting values
// while the members move on. The firmware image is made here from the configured revision;
// SetRevision does not rebuild it.
VirtualDevice::VirtualDevice(const DeviceConfig& config, uint16_t vendorId)
    : m_config(config)
    , m_vendorId(vendorId)
    , m_productId(config.productId)
    , m_awaitingInit(config.awaitingInit)
    , m_revision(config.revision)
    , m_sampleRate(config.sampleRate)
    , m_currentClock(config.currentClock)
    , m_currentFormat(config.currentFormat)
    , m_asioBufferSize(config.asio.bufferSize)
    , m_asioFlags(config.asio.safeMode ? TUSBAUDIO_ASIO_FLAG_SAFE_MODE : 0)
    , m_firmwareImage(MakeFirmwareImage(config))
{
    // The family decides which firmware pointers are set, and the rest stay null. The request
    // routing tests these pointers, so a null one means the model lacks that part.
    switch (GetModelInfo(config.model).family)
    {
    case Family::Quillet:
        m_quillet = std::make_unique<QuilletFirmware>(config.model, config.stateWords, config.meterSeed,
                                                      config.product.find(kBootModeMark) != std::string::npos);
        break;
    case Family::Memory:
        m_memory = std::make_unique<MemoryFirmware>(config);
        // CurrentClockRecord reads m_config, m_currentClock and m_sampleRate, which the
        // initializer list has already set. The firmware thus starts on the selector position of
        // the configured clock.
        if (config.model == Model::BT4)
            m_bt4 = std::make_unique<Bt4Firmware>(config, CurrentClockRecord().clockSelectorPinNumber);
        if (config.model == Model::BT2)
            m_bt2 = std::make_unique<Bt2Firmware>(config);
        if (config.model == Model::BTXR)
            m_btxr = std::make_unique<BtxrFirmware>(config);
        break;
    case Family::Vendor:
        m_blocks = std::make_shared<BlockFirmware>(config);
        break;
    }
    if (config.dsp.present)
        m_dsp = std::make_unique<DspMixer>(config.dsp, config.meterSeed);
    for (const auto& fu : config.featureUnits)
    {
        FeatureUnit unit{fu, {}, {}};
        // One slot more than the channel count, because channel 0 is the master control: a stereo
        // unit gets indexes 0, 1 and 2. The vector size later serves as the bound for channel
        // numbers in requests.
        unit.volume.assign(fu.channels + 1u, fu.volume);
        unit.mute.assign(fu.channels + 1u, fu.mute ? 1 : 0);
        m_featureUnits.push_back(std::move(unit));
    }
    // Must follow the loop above, since the descriptor lists the entries of m_featureUnits.
    BuildConfigDescriptor();
}

// Builds a second device from a copy of the main unit's configuration, without mixer and feature
// units. Clocks, rates and formats stay in the copy because the constructor runs
// BuildConfigDescriptor, which needs at least one of each.
std::shared_ptr<VirtualDevice> VirtualDevice::MakeCompanion(const VirtualDevice& main)
{
    DeviceConfig c = main.m_config;
    c.productId = kRackCompanionProductId;
    c.product = main.m_config.companion.product;
    c.flags = TUSBAUDIO_DEVPROP_FLAG_HIGH_SPEED;
    c.dsp = DspConfig{};
    c.featureUnits.clear();
    auto companion = std::make_shared<VirtualDevice>(c, main.m_vendorId);
    companion->m_companion = true;
    // The constructor took the revision from the configuration; the main unit may have moved on
    // from it through SetRevision.
    companion->m_revision = main.m_revision;
    companion->m_blocks = main.m_blocks; // one unit, one firmware
    // Replaces the audio descriptor that the constructor has just built.
    companion->BuildCompanionDescriptor();
    return companion;
}

// The block firmware can be shared with a companion, so the new revision reaches the firmware
// behind both devices, while m_revision belongs to this object alone.
void VirtualDevice::SetRevision(uint16_t revision)
{
    m_revision = revision;
    if (m_blocks)
        m_blocks->SetRevision(revision);
}

// Also guards the pointer: ControlIn and ControlOut use m_blocks without a further test once this
// returns true.
bool VirtualDevice::AnswersVendor() const
{
    // The BTX8 answers on its only interface; the rack model on its companion only.
    return m_blocks && (m_companion || m_config.model != Model::BTSS);
}

// Switches a waiting unit to its normal product id, after which FillProperties and InstanceId
// report the new one. A second call does nothing. A waiting unit must have m_quillet, which
// supplies the id.
void VirtualDevice::CompleteInit()
{
    if (!m_awaitingInit)
        return;
    m_awaitingInit = false;
    m_productId = m_quillet->Def().normalProductId;
}

// Clearing the whole structure first leaves no stale bytes in fields that are not set here.
// Strings longer than 127 UTF-16 units are cut to leave room for the terminator.
void VirtualDevice::FillProperties(TUsbAudioDeviceProperties& out, bool asioCurrent) const
{
    std::memset(&out, 0, sizeof out);
    out.usbVendorId = m_vendorId;
    out.usbProductId = m_productId;
    out.usbRevisionId = m_revision;
    CopyUtf16(ToUtf16(m_config.serial), out.serialNumberString, 128);
    CopyUtf16(ToUtf16(m_config.manufacturer), out.manufacturerString, 128);
    CopyUtf16(ToUtf16(m_config.product), out.productString, 128);
    // Being the current ASIO device is decided by the caller, so a configured value of that flag
    // is dropped before the argument is applied.
    out.flags = m_config.flags & ~TUSBAUDIO_DEVPROP_FLAG_ASIO_CURRENT;
    if (asioCurrent)
        out.flags |= TUSBAUDIO_DEVPROP_FLAG_ASIO_CURRENT;
}

std::u16string VirtualDevice::InstanceId() const
{
    // The formatted prefix takes 22 characters plus the terminator, since both ids are 16-bit and
    // print as four digits.
    char ids[40];
    std::snprintf(ids, sizeof ids, "USB\\VID_%04X&PID_%04X\\", m_vendorId, m_productId);
    std::string serial = m_config.serial;
    // Only ASCII letters are raised, independent of locale: "ab12" becomes "AB12". Bytes of
    // multi-byte UTF-8 sequences pass unchanged, so the conversion below still sees intact text.
    std::transform(serial.begin(), serial.end(), serial.begin(),
                   [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; });
    return ToUtf16(ids + serial);
}

std::optional<std::u16string> VirtualDevice::StringDescriptor(uint8_t index) const
{
    switch (index)
    {
    case 1:
        return ToUtf16(m_config.manufacturer);
    case 2:
        return ToUtf16(m_config.product);
    case 3:
        return ToUtf16(m_config.serial);
    // This includes index 0, which USB reserves for the list of languages.
    default:
        return std::nullopt;
    }
}

VirtualDevice::FeatureUnit* VirtualDevice::FindFeatureUnit(uint8_t entity)
{
    for (auto& fu : m_featureUnits)
        if (fu.config.entity == entity)
            return &fu;
    return nullptr;
}

const ClockConfig* VirtualDevice::FindClockByEntity(uint8_t entity) const
{
    for (const auto& c : m_config.clocks)
        if (c.entity == entity)
            return &c;
    return nullptr;
}

// Falls back to the first clock when no id matches, so the configuration must hold at least one
// clock.
const ClockConfig& VirtualDevice::CurrentClock() const
{
    for (const auto& c : m_config.clocks)
        if (c.id == m_currentClock)
            return c;
    return m_config.clocks.front();
}

// An internal clock runs at the unit's own rate, while an external one reports its configured rate
// even if the unit runs at another. With m_sampleRate at 48000, an external clock set to 44100
// still reads 44100.
uint32_t VirtualDevice::ClockRate(const ClockConfig& clock) const
{
    return clock.internal ? m_sampleRate : clock.rate;
}

// Bt2Firmware is handed the clock state on each read, so its answers follow clock and rate changes
// made here.
Bt2Firmware::Clock VirtualDevice::Bt2Clock() const
{
    const ClockConfig& clock = CurrentClock();
    return Bt2Firmware::Clock{ClockRate(clock), clock.valid};
}

// Tries the owners in the same order as the control requests: the more specific firmware comes
// before the general memory blocks. False means that no block took the data.
bool VirtualDevice::SetMemory(uint8_t entity, uint16_t control, const uint8_t* data, uint32_t size)
{
    // The BTXR's own entities are its state record and meters, not memory blocks.
    if (m_btxr && BtxrFirmware::HoldsEntity(entity))
        return false;
    if (m_bt2 && Bt2Firmware::Holds(entity, control))
        return m_bt2->Set(entity, control, data, size);
    return m_memory && m_memory->Set(entity, control, data, size);
}

std::optional<std::vector<uint8_t>> VirtualDevice::GetMemory(uint8_t entity, uint16_t control, uint32_t size,
                                                             double seconds) const
{
    // The size is checked before the buffer is allocated, so an oversized request costs no memory.
    if (size == 0 || size > MemoryFirmware::kMaxBlock || (m_btxr && BtxrFirmware::HoldsEntity(entity)))
        return std::nullopt;
    if (m_bt2 && Bt2Firmware::Holds(entity, control))
    {
        auto block = m_bt2->Get(entity, control, Bt2Clock(), seconds);
        // Fits the block to the size asked for: a 6-byte block read with size 8 gains two zero
        // bytes, and one read with size 4 loses its last two.
        if (block)
            block->resize(size, 0);
        return block;
    }
    std::vector<uint8_t> out(size, 0);
    if (!m_memory || !m_memory->Get(entity, control, out.data(), size))
        return std::nullopt;
    return out;
}

// Fills reply and returns a status. The reply is emptied first, so data from an earlier request
// cannot remain after a stall.
uint32_t VirtualDevice::ControlIn(const ControlSetup& setup, uint32_t length, double seconds,
                                  std::vector<uint8_t>& reply)
{
    reply.clear();
    // Vendor requests go to the device; class requests to the audio-control interface (0).
    if (!setup.classRequest)
    {
        if (!AnswersVendor() || setup.recipient != 0)
            return TSTATUS_REQUEST_STALLED;
        return m_blocks->RequestIn(setup.request, setup.wValue, setup.wIndex, length, seconds, reply);
    }
    // The low byte of wIndex is the interface and the high byte the entity: 0x0A00 addresses
    // entity 10 on interface 0. Recipient 1 is an interface, recipient 0 the device.
    if (!HasAudio() || setup.recipient != 1 || (setup.wIndex & 0xFF) != 0)
        return TSTATUS_REQUEST_STALLED;
    const uint8_t entity = static_cast<uint8_t>(setup.wIndex >> 8);
    // This stays the result when no branch below knows the entity.
    uint32_t status = TSTATUS_REQUEST_STALLED;
    // The order matters: model-specific firmware is asked before the general memory blocks, and
    // those before clocks and feature units. An entity known to two of them is answered by the
    // first.
    if (m_quillet && entity == 0)
        return m_quillet->RequestIn(setup.request, setup.wValue, length, seconds, reply);
    if (m_bt4 && Bt4Firmware::HoldsEntity(entity))
        return m_bt4->RequestIn(setup.request, entity, setup.wValue, length, seconds, reply);
    if (m_btxr && BtxrFirmware::HoldsEntity(entity))
        return m_btxr->RequestIn(setup.request, entity, setup.wValue, length, seconds, reply);
    if (m_bt2 && Bt2Firmware::Holds(entity, setup.wValue))
        return m_bt2->RequestIn(setup.request, entity, setup.wValue, length, Bt2Clock(), seconds, reply);
    if (m_memory && m_memory->HoldsEntity(entity))
        return m_memory->RequestIn(setup.request, entity, setup.wValue, length, reply);
    if (const auto* clock = FindClockByEntity(entity))
        status = ClockIn(*clock, setup, reply);
    else if (auto* fu = FindFeatureUnit(entity))
        status = FeatureIn(*fu, setup, reply);
    // A host may ask for less than the full answer, for instance the 2-byte count of a RANGE reply
    // before reading the ranges. The cut reply still counts as success. The firmware branches have
    // returned before this point and receive the length themselves.
    if (reply.size() > length)
        reply.resize(length);
    return status;
}

uint32_t VirtualDevice::ClockIn(const ClockConfig& clock, const ControlSetup& setup, std::vector<uint8_t>& reply) const
{
    const uint8_t selector = static_cast<uint8_t>(setup.wValue >> 8);
    // The high byte of wValue is the selector and the low byte the channel; a clock has only
    // channel 0.
    if ((setup.wValue & 0xFF) != 0)
        return TSTATUS_REQUEST_STALLED;
    if (setup.request == kCur && selector == kClockFrequency)
    {
        VirtualDevicePutLe(reply, ClockRate(clock), 4);
    }
    else if (setup.request == kCur && selector == kClockValid)
    {
        VirtualDevicePutLe(reply, clock.valid ? 1 : 0, 1);
    }
    else if (setup.request == kRange && selector == kClockFrequency)
    {
        // The conditional yields a temporary vector in both cases, and binding it to a const
        // reference keeps it alive to the end of this block.
        const auto& rates = clock.internal ? m_config.rates : std::vector<uint32_t>{clock.rate};
        // A RANGE reply is a 2-byte count followed by minimum, maximum and step for each entry.
        // Discrete rates are given as minimum equal to maximum with step 0, so two rates take 2 +
        // 2 * 12 = 26 bytes.
        VirtualDevicePutLe(reply, static_cast<uint32_t>(rates.size()), 2);
        for (uint32_t r : rates)
        {
            VirtualDevicePutLe(reply, r, 4);
            VirtualDevicePutLe(reply, r, 4);
            VirtualDevicePutLe(reply, 0, 4);
        }
    }
    else
    {
        return TSTATUS_REQUEST_STALLED;
    }
    return TSTATUS_SUCCESS;
}

uint32_t VirtualDevice::FeatureIn(FeatureUnit& unit, const ControlSetup& setup, std::vector<uint8_t>& reply) const
{
    const uint8_t selector = static_cast<uint8_t>(setup.wValue >> 8);
    const uint8_t channel = static_cast<uint8_t>(setup.wValue & 0xFF);
    // Channel 0 is the master, and the vector has one entry more than there are channels, so this
    // admits 0 up to the channel count.
    if (channel >= unit.volume.size())
        return TSTATUS_REQUEST_STALLED;
    if (setup.request == kCur && selector == kMute)
    {
        VirtualDevicePutLe(reply, unit.mute[channel], 1);
    }
    else if (setup.request == kCur && selector == kVolume)
    {
        // Volumes are signed 16-bit steps of 1/256 dB: -256, which is -1 dB, goes out as 00 FF.
        VirtualDevicePutLe(reply, static_cast<uint16_t>(unit.volume[channel]), 2);
    }
    else if (setup.request == kRange && selector == kVolume)
    {
        // One range for any channel of the unit: the count 1, then minimum, maximum and step, 8
        // bytes together.
        VirtualDevicePutLe(reply, 1, 2);
        VirtualDevicePutLe(reply, static_cast<uint16_t>(unit.config.volumeMin), 2);
        VirtualDevicePutLe(reply, static_cast<uint16_t>(unit.config.volumeMax), 2);
        VirtualDevicePutLe(reply, static_cast<uint16_t>(unit.config.volumeStep), 2);
    }
    else
    {
        return TSTATUS_REQUEST_STALLED;
    }
    return TSTATUS_SUCCESS;
}

// Follows the routing of ControlIn, so an entity is written where it is read. State kept here
// changes only after all checks of its branch have passed.
uint32_t VirtualDevice::ControlOut(const ControlSetup& setup, const uint8_t* data, uint32_t length)
{
    if (!setup.classRequest)
    {
        if (!AnswersVendor() || setup.recipient != 0)
            return TSTATUS_REQUEST_STALLED;
        return m_blocks->RequestOut(setup.request, setup.wValue, setup.wIndex, data, length);
    }
    if (!HasAudio() || setup.recipient != 1 || (setup.wIndex & 0xFF) != 0)
        return TSTATUS_REQUEST_STALLED;
    const uint8_t entity = static_cast<uint8_t>(setup.wIndex >> 8);
    const uint8_t selector = static_cast<uint8_t>(setup.wValue >> 8);
    const uint8_t channel = static_cast<uint8_t>(setup.wValue & 0xFF);
    if (m_quillet && entity == 0)
        return m_quillet->RequestOut(setup.request, setup.wValue, data, length);
    if (m_bt4 && Bt4Firmware::HoldsEntity(entity))
    {
        const uint32_t status = m_bt4->RequestOut(setup.request, entity, setup.wValue, data, length);
        // A write may have asked the unit to change its clock. The device state must follow before
        // the host gets its answer, or the next clock query would still show the old source.
        FollowBt4ClockRequest();
        return status;
    }
    if (m_btxr && BtxrFirmware::HoldsEntity(entity))
        return m_btxr->RequestOut(setup.request, entity, setup.wValue, data, length);
    if (m_bt2 && Bt2Firmware::Holds(entity, setup.wValue))
        return m_bt2->RequestOut(setup.request, entity, setup.wValue, data, length);
    if (m_memory && m_memory->HoldsEntity(entity))
        return m_memory->RequestOut(setup.request, entity, setup.wValue, data, length);
    if (const auto* clock = FindClockByEntity(entity))
    {
        // The length test must precede GetLe, which reads four bytes unchecked.
        if (setup.request != kCur || selector != kClockFrequency || channel != 0 || length != 4)
            return TSTATUS_REQUEST_STALLED;
        // The rate can be set only on the internal clock the unit currently runs on; an external
        // source dictates its own.
        if (!clock->internal || clock->id != m_currentClock)
            return TSTATUS_REQUEST_STALLED;
        const uint32_t rate = GetLe(data, 4);
        if (std::find(m_config.rates.begin(), m_config.rates.end(), rate) == m_config.rates.end() || !CarriesRate(rate))
            return TSTATUS_REQUEST_STALLED;
        m_sampleRate = rate;
        return TSTATUS_SUCCESS;
    }
    if (auto* fu = FindFeatureUnit(entity))
    {
        if (setup.request != kCur || channel >= fu->volume.size())
            return TSTATUS_REQUEST_STALLED;
        if (selector == kMute && length == 1)
        {
            // Any nonzero byte is stored as 1, so reads and notifications carry only 0 or 1.
            fu->mute[channel] = data[0] ? 1 : 0;
            return TSTATUS_SUCCESS;
        }
        if (selector == kVolume && length == 2)
        {
            const auto v = static_cast<int16_t>(GetLe(data, 2));
            // Out-of-range volumes are clamped rather than refused: the bytes 00 80 read as -32768
            // and end up at volumeMin. The value is not rounded to volumeStep.
            fu->volume[channel] = std::clamp(v, fu->config.volumeMin, fu->config.volumeMax);
            return TSTATUS_SUCCESS;
        }
    }
    return TSTATUS_REQUEST_STALLED;
}

// Built afresh on each call, because the rate of an internal clock follows m_sampleRate.
std::vector<TUsbAudioClockSource> VirtualDevice::ClockRecords() const
{
    std::vector<TUsbAudioClockSource> out;
    for (const auto& c : m_config.clocks)
    {
        TUsbAudioClockSource r;
        std::memset(&r, 0, sizeof r);
        r.clockSourceId = c.id;
        r.clockSourceUnitId = c.entity;
        r.clockSelectorPinNumber = c.position;
        r.clockIsValid = c.valid ? 1 : 0;
        r.sampleRate = ClockRate(c);
        CopyUtf16(ToUtf16(c.name), r.clockNameString, 160);
        out.push_back(r);
    }
    return out;
}

// Returns a copy, since the list it searches is a temporary. The fallback to the first clock
// matches CurrentClock.
TUsbAudioClockSource VirtualDevice::CurrentClockRecord() const
{
    for (const auto& r : ClockRecords())
        if (r.clockSourceId == m_currentClock)
            return r;
    return ClockRecords().front();
}

// An unknown id changes nothing. A source without a valid signal can still be selected, but then
// the sample rate stays as it was.
uint32_t VirtualDevice::SelectClock(uint32_t id)
{
    for (const auto& c : m_config.clocks)
    {
        if (c.id != id)
            continue;
        m_currentClock = id;
        // The firmware keeps its own notion of the selected source, so it is told about a choice
        // made on the host side.
        if (m_bt4)
            m_bt4->ClockSelected(c.position);
        // Locking to a valid external clock takes over its rate when the unit supports it.
        if (!c.internal && c.valid &&
            std::find(m_config.rates.begin(), m_config.rates.end(), c.rate) != m_config.rates.end())
            m_sampleRate = c.rate;
        return TSTATUS_SUCCESS;
    }
    return TSTATUS_INVALID_PARAMETER;
}

uint32_t VirtualDevice::SetSampleRate(uint32_t rate)
{
    // A rate the unit does not list is an invalid parameter, whereas a listed rate that the
    // present clock or format rules out is merely not allowed.
    if (std::find(m_config.rates.begin(), m_config.rates.end(), rate) == m_config.rates.end())
        return TSTATUS_INVALID_PARAMETER;
    const ClockConfig& clock = CurrentClock();
    if (!clock.internal && rate != clock.rate)
        return TSTATUS_NOT_ALLOWED; // the rate follows the external clock
    if (!CarriesRate(rate))
        return TSTATUS_NOT_ALLOWED;
    m_sampleRate = rate;
    return TSTATUS_SUCCESS;
}

// On the BT4 the id of the current format in direction 0 limits the rate: ids 1, 2 and 3 reach up
// to 48000, up to 96000 and above. 88200 belongs to group 2, so it is refused under format 1 and
// accepted under 2 or 3.
bool VirtualDevice::CarriesRate(uint32_t rate) const
{
    if (!m_bt4)
        return true;
    const uint16_t family = rate <= 48000 ? 1 : rate <= 96000 ? 2 : 3;
    return family <= m_currentFormat[0];
}

// Applies a clock change that came in through the firmware's own entities. Unlike SelectClock it
// does not call ClockSelected, as the request came from the firmware itself.
void VirtualDevice::FollowBt4ClockRequest()
{
    const auto position = m_bt4->TakeClockRequest();
    if (!position)
        return;
    // A missing or invalid source leaves the unit on its clock: the word then names a clock
    // the unit is not locked to.
    for (const auto& c : m_config.clocks)
        if (c.position == *position && c.valid)
        {
            m_currentClock = c.id;
            // As in SelectClock, an external rate is taken over only if the unit lists it.
            if (!c.internal && std::find(m_config.rates.begin(), m_config.rates.end(), c.rate) != m_config.rates.end())
                m_sampleRate = c.rate;
        }
}

// Direction 0 is playback and 1 is capture, matching the endpoints in the descriptor. The generic
// error means that the current id is not in the configured list.
uint32_t VirtualDevice::GetStreamFormat(uint32_t direction, TUsbAudioStreamFormat& out) const
{
    if (direction > 1)
        return TSTATUS_INVALID_PARAMETER;
    for (const auto& f : m_config.formats[direction])
    {
        if (f.id != m_currentFormat[direction])
            continue;
        std::memset(&out, 0, sizeof out);
        out.formatId = f.id;
        out.numberOfChannels = f.channels;
        out.bitsPerSample = f.bits;
        out.subslotSize = f.subslot;
        out.sampleFormat = 1;
        CopyUtf16(ToUtf16(f.name), out.formatNameString, 128);
        return TSTATUS_SUCCESS;
    }
    return TSTATUS_GENERIC_ERROR;
}

uint32_t VirtualDevice::SetStreamFormat(uint32_t direction, uint32_t value)
{
    if (direction > 1)
        return TSTATUS_INVALID_PARAMETER;
    // Only the low 16 bits carry the id: 0x00010002 selects format 2.
    const auto id = static_cast<uint16_t>(value & 0xFFFF);
    const auto& list = m_config.formats[direction];
    if (std::none_of(list.begin(), list.end(), [&](const FormatConfig& f) { return f.id == id; }))
        return TSTATUS_INVALID_PARAMETER;
    m_currentFormat[direction] = id;
    return TSTATUS_SUCCESS;
}

void VirtualDevice::FillAsio(TUsbAudioAsioInstanceInfo& out) const
{
    std::memset(&out, 0, sizeof out);
    out.instanceNumber = 0;
    out.instanceId = m_config.asio.instanceId;
    out.sampleRate = m_sampleRate;
    out.flags = m_asioFlags;
    // Safe mode adds one more buffer to the output side only. With 256 samples the input latency
    // is 256 + 32 = 288, and the output latency is 288 without safe mode or 544 with it.
    const uint32_t safety = (m_asioFlags & TUSBAUDIO_ASIO_FLAG_SAFE_MODE) ? m_asioBufferSize : 0;
    out.inputLatency = m_asioBufferSize + 32;
    out.outputLatency = m_asioBufferSize + 32 + safety;
    out.currentBufferSize = m_asioBufferSize;
    const auto& sizes = m_config.asio.bufferSizes;
    // The structure has a fixed array, so a longer configured list is cut to its capacity.
    out.bufferSizeCount = static_cast<uint32_t>(std::min<size_t>(sizes.size(), TUSBAUDIO_ASIO_MAX_BUFFER_SIZES));
    std::copy_n(sizes.begin(), out.bufferSizeCount, out.bufferSizes);
}

// Both checks come before the first assignment, so a refused call leaves size and flags as they
// were. Flag bits other than safe mode are discarded.
uint32_t VirtualDevice::SetAsio(uint32_t instanceId, uint32_t bufferSize, uint32_t flags)
{
    if (instanceId != m_config.asio.instanceId)
        return TSTATUS_INVALID_PARAMETER;
    const auto& sizes = m_config.asio.bufferSizes;
    if (std::find(sizes.begin(), sizes.end(), bufferSize) == sizes.end())
        return TSTATUS_INVALID_PARAMETER;
    m_asioBufferSize = bufferSize;
    m_asioFlags = flags & TUSBAUDIO_ASIO_FLAG_SAFE_MODE;
    return TSTATUS_SUCCESS;
}

uint32_t VirtualDevice::DspGet(uint8_t* block, uint32_t size, double seconds) const
{
    return m_dsp ? m_dsp->Get(block, size, seconds) : TSTATUS_NOT_SUPPORTED;
}

uint32_t VirtualDevice::DspSet(const uint8_t* block, uint32_t size)
{
    return m_dsp ? m_dsp->Set(block, size) : TSTATUS_NOT_SUPPORTED;
}

// Changes a control from the unit's side and returns the notification type with its payload:
// entity, channel, then the new value. Volume -512 on entity 10, channel 1 gives 0A 01 00 FE.
// Nothing is returned for an unknown entity, channel or selector.
std::optional<std::pair<uint32_t, std::vector<uint8_t>>> VirtualDevice::TurnControl(uint8_t entity, uint8_t selector,
                                                                                    uint8_t channel, int32_t value)
{
    auto* fu = FindFeatureUnit(entity);
    if (!fu || channel >= fu->volume.size())
        return std::nullopt;
    std::vector<uint8_t> payload{entity, channel};
    if (selector == kVolume)
    {
        // Clamping happens in 32 bits before narrowing, so 40000 becomes volumeMax instead of
        // wrapping to a negative volume.
        const auto v = static_cast<int16_t>(std::clamp<int32_t>(value, fu->config.volumeMin, fu->config.volumeMax));
        fu->volume[channel] = v;
        VirtualDevicePutLe(payload, static_cast<uint16_t>(v), 2);
        return std::make_pair(uint32_t{TUSBAUDIO_NOTIFY_VOLUME}, payload);
    }
    if (selector == kMute)
    {
        fu->mute[channel] = value ? 1 : 0;
        payload.push_back(fu->mute[channel]);
        return std::make_pair(uint32_t{TUSBAUDIO_NOTIFY_MUTE}, payload);
    }
    return std::nullopt;
}

// A USB Audio Class 2.0 configuration: audio control (clock sources, feature units,
// terminals, interrupt endpoint), one streaming interface per direction with an alternate
// setting per stream format, and the DFU run-time interface when the unit has one.
void VirtualDevice::BuildConfigDescriptor()
{
    std::vector<uint8_t> d;
    auto bytes = [&](std::initializer_list<int> list) {
        for (int b : list)
            d.push_back(static_cast<uint8_t>(b));
    };
    auto word = [&](uint32_t v) { VirtualDevicePutLe(d, v, 2); };
    auto dword = [&](uint32_t v) { VirtualDevicePutLe(d, v, 4); };
    const bool dfu = (m_config.flags & TUSBAUDIO_DEVPROP_FLAG_DFU_SUPPORTED) != 0;
    // The terminals all name the first configured clock, whichever one is selected. Clocks, rates
    // and both format lists must not be empty here.
    const uint8_t clockId = static_cast<uint8_t>(m_config.clocks.front().entity);
    const uint32_t maxRate = *std::max_element(m_config.rates.begin(), m_config.rates.end());

    bytes({9, 2, 0, 0, dfu ? 4 : 3, 1, 0, 0x80, 250}); // configuration, total patched below
    bytes({8, 0x0B, 0, 3, 1, 0, 0x20, 2});             // interface association
    bytes({9, 4, 0, 0, 1, 1, 1, 0x20, 0});             // audio control
    // The offset is kept because the header holds the combined length of the class-specific
    // descriptors, known only once they have been appended.
    const size_t acHeader = d.size();
    bytes({9, 0x24, 0x01, 0x00, 0x02, 0x08, 0, 0, 0});
    for (const auto& c : m_config.clocks)
        bytes({8, 0x24, 0x0A, static_cast<int>(c.entity), c.internal ? 0x03 : 0x00, 0x07, 0, 0});
    const uint8_t outChannels = static_cast<uint8_t>(m_config.formats[0].front().channels);
    const uint8_t inChannels = static_cast<uint8_t>(m_config.formats[1].front().channels);
    bytes({17, 0x24, 0x02, 1, 0x01, 0x01, 0, clockId, outChannels}); // USB streaming in
    dword(0);
    bytes({0, 0, 0, 0});
    // Chains the feature units into the playback path, each fed by the entity before it. Units 10
    // and 11 give 1 -> 10 -> 11 -> 20, from the USB input terminal to the speaker. The capture
    // path runs straight from terminal 2 to 21.
    uint8_t source = 1;
    for (const auto& fu : m_featureUnits)
    {
        const uint8_t count = static_cast<uint8_t>(fu.volume.size());
        // The length covers 6 fixed bytes and a 4-byte control mask per entry, master included: a
        // stereo unit has 3 entries and takes 18 bytes.
        bytes({6 + 4 * count, 0x24, 0x06, fu.config.entity, source});
        for (uint8_t c = 0; c < count; ++c)
            dword(0x0F); // mute and volume, host programmable
        bytes({0});
        source = fu.config.entity;
    }
    bytes({12, 0x24, 0x03, 20, 0x01, 0x03, 0, source, clockId, 0, 0, 0}); // speaker
    bytes({17, 0x24, 0x02, 2, 0x01, 0x02, 0, clockId, inChannels});       // microphone
    dword(0);
    bytes({0, 0, 0, 0});
    bytes({12, 0x24, 0x03, 21, 0x01, 0x01, 0, 2, clockId, 0, 0, 0}); // USB streaming out
    // Taken before the interrupt endpoint is added, since that standard descriptor does not count
    // towards the class-specific length.
    const uint32_t acLength = static_cast<uint32_t>(d.size() - acHeader);
    d[acHeader + 6] = static_cast<uint8_t>(acLength);
    d[acHeader + 7] = static_cast<uint8_t>(acLength >> 8);
    bytes({7, 5, 0x83, 0x03, 6, 0, 8}); // interrupt: notifications

    for (int dir = 0; dir < 2; ++dir)
    {
        const int iface = 1 + dir;
        // Alternate setting 0 has no endpoint, so an idle stream reserves no bus bandwidth. The
        // settings for the formats are numbered from 1 in list order.
        bytes({9, 4, iface, 0, 0, 1, 2, 0x20, 0});
        int alt = 1;
        for (const auto& f : m_config.formats[dir])
        {
            bytes({9, 4, iface, alt++, 1, 1, 2, 0x20, 0});
            // Links the stream to its USB terminal: 1 for playback, 21 for capture. These ids must
            // match the terminals declared above.
            bytes({16, 0x24, 0x01, dir == 0 ? 1 : 21, 0, 1});
            dword(1);
            bytes({static_cast<int>(f.channels)});
            dword(0);
            bytes({0});
            bytes({6, 0x24, 0x02, 1, static_cast<int>(f.subslot), static_cast<int>(f.bits)});
            // High speed has 8000 microframes a second, and the extra frame leaves room for rate
            // variation. At 192000 Hz with 2 channels of 4 bytes this gives (24 + 1) * 2 * 4 = 200
            // bytes. The result is capped at 1024, the limit for one high-speed isochronous
            // transaction.
            const uint32_t packet = (maxRate / 8000 + 1) * f.channels * f.subslot;
            bytes({7, 5, dir == 0 ? 0x01 : 0x82, 0x05});
            word(std::min<uint32_t>(packet, 1024));
            bytes({1});
            bytes({8, 0x25, 0x01, 0, 0, 0, 0, 0});
        }
    }
    if (dfu)
    {
        // Interface 3 follows the control and the two streaming interfaces, which is why the
        // header counts four interfaces when DFU is present.
        bytes({9, 4, 3, 0, 0, 0xFE, 1, 1, 0});
        bytes({9, 0x21, 0x0B, 0xE8, 0x03, 0x00, 0x04, 0x10, 0x01}); // detach 1000 ms, 1024-byte blocks
    }
    // The total length can be filled in only after the last append; anything added later would be
    // missing from it.
    d[2] = static_cast<uint8_t>(d.size());
    d[3] = static_cast<uint8_t>(d.size() >> 8);
    m_configDescriptor = std::move(d);
}

// The companion: one vendor-specific interface without endpoints; everything goes through
// control requests to the device.
void VirtualDevice::BuildCompanionDescriptor()
{
    // The total length of 18 is the 9-byte configuration header plus one 9-byte interface
    // descriptor, and must be changed by hand if either grows.
    m_configDescriptor = {9, 2, 18, 0, 1, 1, 0, 0x80, 50, 9, 4, 0, 0, 0, 0xFF, 0, 0, 0};
}

} // namespace qcsim
