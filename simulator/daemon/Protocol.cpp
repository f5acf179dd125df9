/*
 * Picks the daemon's socket path and turns calls into binary frames and back. A Writer starts a
 * frame with its header and appends fields; on the other side ReadHeader checks that header, and
 * ReadRequest then walks the payload by the call's signature. Reader and Writer share a
 * little-endian layout with length-prefixed byte fields, so both must change together. Malformed
 * or oversized frames raise FrameError, while a bad socket setting is reported through a false
 * return and an error text.
 */
#include "Protocol.h"

#include "platform/RuntimeSocket.h"

namespace qcsim::daemon
{

namespace
{

constexpr const char* kDefaultName = "qcsim";

} // namespace

bool SocketPathFor(const char* value, std::string& out, std::string& error, std::string* warning)
{
    out.clear();
    if (warning)
        warning->clear();
    const std::string text = value ? value : "";
    // A null value was turned into empty text above, so null, "" and "1" all select the default
    // runtime path.
    if (text.empty() || text == "1")
    {
        if (!Tarvel::Platform::GetRuntimeSocketPath(kDefaultName, out, warning))
        {
            error = "no runtime folder for the simulator daemon's socket";
            return false;
        }
        return true;
    }
    if (text[0] != '/')
    {
        error = "QC_SIM_DAEMON must be 1 or an absolute socket path, not \"" + text + "\"";
        return false;
    }
    if (!Tarvel::Platform::IsSocketPathUsable(text))
    {
        error = "socket path too long: " + text;
        return false;
    }
    out = text;
    return true;
}

const char* CallName(Call call)
{
    static constexpr const char* names[] = {
#define QCSIM_DAEMON_NAME(name, signature) #name,
        QCSIM_DAEMON_CALLS(QCSIM_DAEMON_NAME)
#undef QCSIM_DAEMON_NAME
    };
    // The table is built from the call list, so the call's number is its index; a number past the
    // end gives "unknown".
    const auto i = static_cast<size_t>(call);
    return i < std::size(names) ? names[i] : "unknown";
}

Writer::Writer(uint16_t call, uint32_t id)
{
    m_frame.reserve(256);
    U32(kMagic);
    U16(kVersion);
    U16(call);
    U32(id);
    U32(0);
}

void Writer::Raw(const void* data, size_t size)
{
    // Subtracting avoids the wrap that m_frame.size() + size could have with a huge size.
    if (size > kMaxFrame - m_frame.size())
        throw FrameError("frame larger than " + std::to_string(kMaxFrame) + " bytes");
    const auto* p = static_cast<const uint8_t*>(data);
    m_frame.insert(m_frame.end(), p, p + size);
}

// Overwrites eight bytes already in the frame, low byte first; offset 0 is the first byte after
// the header.
void Writer::PatchU64(size_t payloadOffset, uint64_t v)
{
    const size_t at = kHeaderSize + payloadOffset;
    if (at + 8 > m_frame.size())
        throw FrameError("patch past the end of the frame");
    for (size_t i = 0; i < 8; ++i)
        m_frame[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void Writer::Bytes(const void* data, size_t size)
{
    // Checked before the cast, which would otherwise cut a large size down to a wrong prefix.
    if (size > kMaxFrame)
        throw FrameError("field larger than a frame");
    U32(static_cast<uint32_t>(size));
    if (size > 0)
        Raw(data, size);
}

uint64_t Reader::Le(size_t n)
{
    // The position moves only after this check. Bytes 34 12 with n = 2 give 0x1234.
    if (n > Left())
        throw FrameError("frame ends inside a field");
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i)
        v |= static_cast<uint64_t>(m_data[m_pos + i]) << (8 * i);
    m_pos += n;
    return v;
}

std::string_view Reader::Bytes()
{
    const uint32_t size = U32();
    if (size > Left())
        throw FrameError("field longer than the frame");
    // The view points into the frame's own memory, so it must not outlive that buffer.
    const std::string_view out(reinterpret_cast<const char*>(m_data + m_pos), size);
    m_pos += size;
    return out;
}

// An empty field means no record: the result is false and out stays untouched. Any other size
// mismatch throws.
bool Reader::Record(void* out, size_t size)
{
    const std::string_view bytes = Bytes();
    if (bytes.empty())
        return false;
    if (bytes.size() != size)
        throw FrameError("record of " + std::to_string(bytes.size()) + " bytes where " + std::to_string(size) +
                         " belong");
    std::memcpy(out, bytes.data(), size);
    return true;
}

void Reader::End() const
{
    if (m_pos != m_size)
        throw FrameError(std::to_string(m_size - m_pos) + " bytes after the last field");
}

Header ReadHeader(const uint8_t* data, size_t size)
{
    if (size < kHeaderSize)
        throw FrameError("frame shorter than its header");
    if (size > kMaxFrame)
        throw FrameError("frame larger than " + std::to_string(kMaxFrame) + " bytes");
    Reader r(data, kHeaderSize);
    if (r.U32() != kMagic)
        throw FrameError("not a simulator frame");
    if (const uint16_t version = r.U16(); version != kVersion)
        throw FrameError("protocol version " + std::to_string(version) + ", this side speaks " +
                         std::to_string(kVersion));
    Header h;
    h.call = r.U16();
    h.id = r.U32();
    if (r.U32() != 0)
        throw FrameError("unknown frame flags");
    return h;
}

Request ReadRequest(const uint8_t* data, size_t size)
{
    const Header h = ReadHeader(data, size);
    // Must come before the cast and the signature lookup, which rely on a known call.
    if (h.call >= static_cast<uint16_t>(Call::Count))
        throw FrameError("unknown call " + std::to_string(h.call));
    Request request;
    request.call = static_cast<Call>(h.call);
    request.id = h.id;
    Reader r(data + kHeaderSize, size - kHeaderSize);
    for (const char* s = Signature(request.call); *s; ++s)
    {
        Arg arg;
        switch (*s)
        {
        case 'b':
            arg.n = r.U8();
            break;
        case 'w':
            arg.n = r.U16();
            break;
        // Signed values are read as plain 32 bits, so -1 arrives as 4294967295.
        case 'u':
        case 'i':
            arg.n = r.U32();
            break;
        case 'q':
            arg.n = r.U64();
            break;
        default:
            arg.bytes = r.Text();
            break;
        }
        request.args.push_back(std::move(arg));
    }
    // Leftover bytes mean the sender used another signature, so the request is refused.
    r.End();
    return request;
}

} // namespace qcsim::daemon
