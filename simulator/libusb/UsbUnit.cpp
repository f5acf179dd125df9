#include "UsbUnit.h"

#include <algorithm>

namespace qcsim::usb
{

namespace
{

constexpr uint8_t kTypeStandard = 0;
constexpr uint8_t kTypeClass = 1;
constexpr uint8_t kRecipientDevice = 0;
constexpr uint8_t kRecipientInterface = 1;

ControlResult Stall(std::string note)
{
    ControlResult r;
    r.result = LIBUSB_ERROR_PIPE;
    r.note = std::move(note);
    return r;
}

ControlResult Reply(std::vector<uint8_t> bytes, uint16_t wLength)
{
    ControlResult r;
    if (bytes.size() > wLength)
        bytes.resize(wLength);
    r.result = static_cast<int>(bytes.size());
    r.reply = std::move(bytes);
    return r;
}

ControlResult Done(uint16_t wLength)
{
    ControlResult r;
    r.result = wLength;
    return r;
}

} // namespace

Unit::Unit(UnitConfig config)
    : m_config(std::move(config))
    , m_mode(m_config.mode)
{
    controlLatencyMs = m_config.controlLatencyMs;
    std::vector<uint8_t> image(m_config.firmwareSize);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>((i * 7 + (i >> 8)) & 0xFF);
    m_flash[0] = std::move(image);
    Arrive(m_mode);
}

void Unit::Arrive(Mode mode)
{
    m_mode = mode;
    m_descriptors = BuildDescriptors(m_config, mode);
    m_configuration = m_config.configured ? 1 : 0;
    claimedBy.clear();
    kernelDriver.clear();
    for (uint8_t i : m_config.kernelDriver)
        if (HasInterface(i))
            kernelDriver.push_back(i);
    m_bulkIn.clear();
    m_image = 0;
    ResetState();
}

void Unit::ResetState()
{
    m_altSettings.assign(m_descriptors.interfaces.size(), 0);
    m_state = m_mode == Mode::Application ? kAppIdle : kDfuIdle;
    m_status = kStatusOk;
    m_manifested = false;
    m_leaveAfterManifest = false;
    m_download.clear();
    m_uploadPos = 0;
}

uint8_t Unit::AltSetting(uint8_t interface) const
{
    return interface < m_altSettings.size() ? m_altSettings[interface] : 0;
}

bool Unit::HasInterface(uint8_t interface) const
{
    return m_descriptors.Interface(interface) != nullptr;
}

uint8_t Unit::State(Clock::time_point now)
{
    // Without a reset within its detach time-out the unit goes back to normal operation.
    if (m_state == kAppDetach && !moving && now >= m_detachDeadline)
        m_state = kAppIdle;
    return m_state;
}

bool Unit::TakeSilence(const Setup& s)
{
    if (s.bmRequestType != 0xA1 || s.bRequest != kGetStatus || m_script.empty() ||
        (s.wIndex & 0xFF) != m_descriptors.dfuInterface || m_script.front().kind != StatusStep::Silent)
        return false;
    if (--m_script.front().repeat == 0)
        m_script.pop_front();
    return true;
}

ControlResult Unit::Control(const Setup& s, const uint8_t* data, Clock::time_point now)
{
    const uint8_t type = (s.bmRequestType >> 5) & 3;
    const uint8_t recipient = s.bmRequestType & 0x1F;
    if (type == kTypeStandard)
        return Standard(s, data);
    if (type == kTypeClass && recipient == kRecipientInterface)
    {
        if (m_configuration == 0)
            return Stall("class request to an unconfigured unit");
        const InterfaceInfo* i = m_descriptors.Interface(static_cast<uint8_t>(s.wIndex));
        if (i && i->function == Function::Dfu)
            return Dfu(s, data, now);
        return Stall(i ? "class request to an interface that has none" : "no such interface");
    }
    return Stall("request not supported");
}

ControlResult Unit::Standard(const Setup& s, const uint8_t* data)
{
    const bool in = (s.bmRequestType & 0x80) != 0;
    const uint8_t recipient = s.bmRequestType & 0x1F;
    switch (s.bRequest)
    {
    case LIBUSB_REQUEST_GET_STATUS:
        return in ? Reply({0, 0}, s.wLength) : Stall("GET_STATUS without IN direction");
    case LIBUSB_REQUEST_CLEAR_FEATURE:
    case LIBUSB_REQUEST_SET_FEATURE:
        return in ? Stall("feature request with IN direction") : Done(s.wLength);
    case LIBUSB_REQUEST_GET_DESCRIPTOR:
    {
        if (!in || recipient != kRecipientDevice)
            return Stall("GET_DESCRIPTOR must be IN to the device");
        const uint8_t kind = s.wValue >> 8;
        const uint8_t index = s.wValue & 0xFF;
        if (kind == LIBUSB_DT_DEVICE && index == 0)
            return Reply(m_descriptors.device, s.wLength);
        if (kind == LIBUSB_DT_CONFIG && index == 0)
            return Reply(m_descriptors.config, s.wLength);
        if (kind == LIBUSB_DT_STRING)
        {
            auto bytes = m_descriptors.StringDescriptor(index);
            if (!bytes.empty())
                return Reply(std::move(bytes), s.wLength);
        }
        return Stall("no such descriptor");
    }
    case LIBUSB_REQUEST_GET_CONFIGURATION:
        return in ? Reply({m_configuration}, s.wLength) : Stall("GET_CONFIGURATION without IN direction");
    case LIBUSB_REQUEST_SET_CONFIGURATION:
        if (in || s.wValue > 1)
            return Stall("no such configuration");
        m_configuration = static_cast<uint8_t>(s.wValue);
        std::fill(m_altSettings.begin(), m_altSettings.end(), 0);
        return Done(s.wLength);
    case LIBUSB_REQUEST_GET_INTERFACE:
    {
        const InterfaceInfo* i = m_descriptors.Interface(static_cast<uint8_t>(s.wIndex));
        if (!in || recipient != kRecipientInterface || !i || m_configuration == 0)
            return Stall("GET_INTERFACE of no interface");
        return Reply({AltSetting(i->number)}, s.wLength);
    }
    case LIBUSB_REQUEST_SET_INTERFACE:
    {
        const InterfaceInfo* i = m_descriptors.Interface(static_cast<uint8_t>(s.wIndex));
        if (in || recipient != kRecipientInterface || !i || m_configuration == 0 || s.wValue >= i->alternates)
            return Stall("no such alternate setting");
        m_altSettings[i->number] = static_cast<uint8_t>(s.wValue);
        return Done(s.wLength);
    }
    default:
        (void)data;
        return Stall("standard request not supported");
    }
}

std::vector<uint8_t> Unit::StatusReply(uint8_t status, uint32_t pollMs, uint8_t state) const
{
    return {status,
            static_cast<uint8_t>(pollMs),
            static_cast<uint8_t>(pollMs >> 8),
            static_cast<uint8_t>(pollMs >> 16),
            state,
            0};
}

std::vector<uint8_t> Unit::NaturalStatus()
{
    if (m_mode == Mode::Dfu)
    {
        if (m_state == kDnloadSync)
        {
            m_state = kDnloadIdle;
        }
        else if (m_state == kManifestSync && !m_manifested)
        {
            Manifest();
            const bool tolerant = (m_config.dfuAttributes & kManifestationTolerant) != 0;
            m_state = tolerant ? kManifestSync : kManifestWaitReset;
            // A unit that detaches by itself does not wait for the reset either.
            m_leaveAfterManifest = !tolerant && (m_config.dfuAttributes & kWillDetach);
            return StatusReply(m_status, 0, kManifest);
        }
        else if (m_state == kManifestSync)
        {
            m_state = kDfuIdle;
            m_manifested = false;
        }
    }
    return StatusReply(m_status, 0, m_state);
}

ControlResult Unit::Dfu(const Setup& s, const uint8_t* data, Clock::time_point now)
{
    const bool in = (s.bmRequestType & 0x80) != 0;
    const bool inRequest = s.bRequest == kUpload || s.bRequest == kGetStatus || s.bRequest == kGetState;
    if (in != inRequest)
        return Stall("DFU request with the wrong direction");
    State(now);

    if (s.bRequest == kGetStatus)
    {
        ControlResult r = Status(s);
        if (m_leaveAfterManifest)
        {
            m_leaveAfterManifest = false;
            r.move = Move::ToApplication;
        }
        return r;
    }
    if (s.bRequest == kGetState)
        return Reply({m_state}, s.wLength);
    return m_mode == Mode::Application ? DfuRuntime(s, now) : DfuMode(s, data);
}

ControlResult Unit::Status(const Setup& s)
{
    if (!m_script.empty())
    {
        StatusStep step = m_script.front();
        if (--m_script.front().repeat == 0)
            m_script.pop_front();
        switch (step.kind)
        {
        case StatusStep::Answer:
            if (step.state == kDfuError)
            {
                m_state = kDfuError;
                m_status = step.status;
                m_download.clear();
            }
            return Reply(StatusReply(step.status, step.pollMs, step.state), s.wLength);
        case StatusStep::Short:
        {
            auto reply = NaturalStatus();
            reply.resize(std::min<size_t>(step.length, reply.size()));
            return Reply(std::move(reply), s.wLength);
        }
        case StatusStep::Natural:
            break;
        case StatusStep::Stall:
        case StatusStep::Silent:
            return Stall("scripted stall");
        }
    }
    return Reply(NaturalStatus(), s.wLength);
}

ControlResult Unit::DfuRuntime(const Setup& s, Clock::time_point now)
{
    if (s.bRequest != kDetach && s.bRequest != kOwnDetach)
        return Stall("not a run-time DFU request");
    if (m_state != kAppIdle)
        return Stall("detach while not in appIDLE");
    m_state = kAppDetach;
    ControlResult r = Done(s.wLength);
    if (s.bRequest == kOwnDetach || (m_config.dfuAttributes & kWillDetach))
    {
        r.move = Move::ToDfu;
    }
    else
    {
        // Waits for a USB reset within the time-out the host gave, at most its own.
        const uint16_t wait = std::min(s.wValue, m_config.detachTimeoutMs);
        m_detachDeadline = now + std::chrono::milliseconds(wait);
    }
    return r;
}

ControlResult Unit::Error(uint8_t status, std::string note)
{
    m_state = kDfuError;
    m_status = status;
    m_download.clear();
    return Stall(std::move(note));
}

void Unit::Manifest()
{
    m_flash[m_image] = std::move(m_download);
    m_download.clear();
    m_manifested = true;
}

ControlResult Unit::DfuMode(const Setup& s, const uint8_t* data)
{
    // A finished manifestation leaves the unit idle for whatever request comes next.
    if (m_state == kManifestSync && m_manifested)
    {
        m_state = kDfuIdle;
        m_manifested = false;
    }
    switch (s.bRequest)
    {
    case kDnload:
        if (!(m_config.dfuAttributes & kCanDownload))
            return Error(kErrStalledPkt, "the unit cannot download");
        if (s.wLength == 0)
        {
            if (m_state == kDnloadIdle)
            {
                m_state = kManifestSync;
                m_manifested = false;
                return Done(0);
            }
            if (m_state == kDfuIdle)
                return Error(kErrNotDone, "end of download without any data");
            return Error(kErrStalledPkt, "DNLOAD in state " + std::to_string(m_state));
        }
        if (m_state != kDfuIdle && m_state != kDnloadIdle)
            return Error(kErrStalledPkt, "DNLOAD in state " + std::to_string(m_state));
        if (s.wLength > m_config.transferSize)
            return Error(kErrStalledPkt, "block larger than wTransferSize");
        if (m_state == kDfuIdle)
            m_download.clear();
        if (m_download.size() + s.wLength > m_config.flashSize)
            return Error(kErrAddress, "image larger than the flash");
        m_download.insert(m_download.end(), data, data + s.wLength);
        m_state = kDnloadSync;
        return Done(s.wLength);
    case kUpload:
    {
        if (!(m_config.dfuAttributes & kCanUpload))
            return Error(kErrStalledPkt, "the unit cannot upload");
        if (m_state != kDfuIdle && m_state != kUploadIdle)
            return Error(kErrStalledPkt, "UPLOAD in state " + std::to_string(m_state));
        if (s.wLength > m_config.transferSize)
            return Error(kErrStalledPkt, "block larger than wTransferSize");
        if (m_state == kDfuIdle)
            m_uploadPos = 0;
        static const std::vector<uint8_t> empty;
        const auto found = m_flash.find(m_image);
        const std::vector<uint8_t>& image = found == m_flash.end() ? empty : found->second;
        const size_t pos = std::min(m_uploadPos, image.size());
        const size_t n = std::min<size_t>(s.wLength, image.size() - pos);
        std::vector<uint8_t> block(image.begin() + pos, image.begin() + pos + n);
        m_uploadPos = pos + n;
        // A short block ends the upload.
        m_state = n < s.wLength ? kDfuIdle : kUploadIdle;
        return Reply(std::move(block), s.wLength);
    }
    case kClrStatus:
        if (m_state != kDfuError)
            return Error(kErrStalledPkt, "CLRSTATUS without an error");
        m_state = kDfuIdle;
        m_status = kStatusOk;
        return Done(s.wLength);
    case kAbort:
        if (m_state != kDfuIdle && m_state != kDnloadIdle && m_state != kUploadIdle)
            return Error(kErrStalledPkt, "ABORT in state " + std::to_string(m_state));
        m_state = kDfuIdle;
        m_download.clear();
        return Done(s.wLength);
    case kOwnStartDownload:
        if (m_state != kDfuIdle)
            return Error(kErrStalledPkt, "start of download in state " + std::to_string(m_state));
        m_image = s.wValue;
        return Done(s.wLength);
    case kOwnEndDfu:
    {
        m_download.clear();
        ControlResult r = Done(s.wLength);
        r.move = Move::ToApplication;
        return r;
    }
    default:
        return Error(kErrStalledPkt, "request not supported in DFU mode");
    }
}

Move Unit::ResetMove(Clock::time_point now)
{
    if (m_mode == Mode::Dfu)
        return Move::ToApplication;
    return State(now) == kAppDetach ? Move::ToDfu : Move::None;
}

void Unit::AddStatusSteps(const std::vector<StatusStep>& steps)
{
    for (StatusStep s : steps)
    {
        if (s.repeat == 0)
            s.repeat = 1;
        m_script.push_back(s);
    }
}

const std::vector<uint8_t>* Unit::Image(uint16_t image) const
{
    const auto found = m_flash.find(image);
    return found == m_flash.end() ? nullptr : &found->second;
}

bool Unit::HasEndpoint(uint8_t endpointAddress) const
{
    const EndpointInfo* e = m_descriptors.Endpoint(endpointAddress, m_altSettings);
    return m_configuration != 0 && e && e->type == LIBUSB_TRANSFER_TYPE_BULK;
}

bool Unit::BulkAvailable(uint8_t endpoint) const
{
    const auto found = m_bulkIn.find(endpoint);
    return found != m_bulkIn.end() && !found->second.empty();
}

std::vector<uint8_t> Unit::BulkTake(uint8_t endpoint, size_t max)
{
    auto& queue = m_bulkIn[endpoint];
    if (queue.empty())
        return {};
    auto& packet = queue.front();
    const size_t n = std::min(max, packet.size());
    std::vector<uint8_t> out(packet.begin(), packet.begin() + n);
    packet.erase(packet.begin(), packet.begin() + n);
    if (packet.empty())
        queue.pop_front();
    return out;
}

void Unit::BulkOut(uint8_t endpoint, const uint8_t* data, size_t size)
{
    if (m_config.bulkEcho)
        BulkQueue(static_cast<uint8_t>(0x80 | (endpoint & 0x0F)), std::vector<uint8_t>(data, data + size));
}

void Unit::BulkQueue(uint8_t endpoint, std::vector<uint8_t> packet)
{
    m_bulkIn[endpoint].push_back(std::move(packet));
}

} // namespace qcsim::usb
