/*
 * Converts an AudioSample to and from the bytes of a binary archive. Encoding writes its integers
 * through PutInteger, and decoding walks the same sequence with a Reader that keeps its position
 * between reads, so the order of reads must match the order of writes. A failed read or an
 * out-of-range value ends decoding without a sample.
 */
#include "rest/Samples/AudioSampleArchive.h"

#include <algorithm>
#include <cstring>

namespace Tarvel::JuceTarvelLib
{

namespace
{

constexpr std::string_view kSignature = "serialization::archive";
constexpr int64_t kLibraryVersion = 19;

// The sign lives in the size byte and the magnitude follows, low byte first: 256 becomes 02 00 01,
// -1 becomes ff 01, and 0 is a single zero byte.
void PutInteger(std::string& out, int64_t value)
{
    if (value == 0)
    {
        out += '\0';
        return;
    }
    const bool negative = value < 0;
    // Negating in unsigned arithmetic keeps the lowest int64_t well defined, which a signed
    // negation would not.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string bytes;
    while (magnitude != 0)
    {
        bytes += static_cast<char>(magnitude & 0xff);
        magnitude >>= 8;
    }
    const auto size = static_cast<int8_t>(bytes.size());
    out += static_cast<char>(negative ? -size : size);
    out += bytes;
}

class Reader
{
public:
    explicit Reader(std::string_view bytes)
        : m_bytes(bytes)
    {
    }

    std::optional<int64_t> Integer()
    {
        if (m_at >= m_bytes.size())
            return std::nullopt;
        const auto size = static_cast<int8_t>(m_bytes[m_at++]);
        const int count = size < 0 ? -size : size;
        // The size byte comes from the input: more than 8 bytes would shift past the 64-bit
        // magnitude. m_at never exceeds the size, so the subtraction cannot wrap.
        if (count > 8 || m_bytes.size() - m_at < static_cast<size_t>(count))
            return std::nullopt;
        uint64_t magnitude = 0;
        for (int i = 0; i < count; ++i)
            magnitude |= static_cast<uint64_t>(static_cast<unsigned char>(m_bytes[m_at++])) << (8 * i);
        return size < 0 ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    }
    std::optional<unsigned char> Byte()
    {
        if (m_at >= m_bytes.size())
            return std::nullopt;
        return static_cast<unsigned char>(m_bytes[m_at++]);
    }
    std::optional<std::string_view> Text(size_t size)
    {
        if (m_bytes.size() - m_at < size)
            return std::nullopt;
        const std::string_view text = m_bytes.substr(m_at, size);
        m_at += size;
        return text;
    }

private:
    std::string_view m_bytes;
    size_t m_at = 0;
};

bool Within(const std::optional<int64_t>& value, int64_t low, int64_t high)
{
    return value && *value >= low && *value <= high;
}

} // namespace

std::string AudioSample::Path() const
{
    return std::string(path.data(), std::min<size_t>(length, 255));
}

void AudioSample::SetPath(std::string_view text)
{
    // Encoding writes the whole buffer, so the remains of a longer earlier path would otherwise
    // end up in the archive.
    path.fill('\0');
    // Stopping at 255 leaves at least one zero byte at the end of the buffer.
    length = std::min<size_t>(text.size(), 255);
    std::memcpy(path.data(), text.data(), length);
}

std::optional<AudioSample> DecodeAudioSample(std::string_view bytes)
{
    if (bytes.empty() || bytes[0] == '\0')
        return AudioSample{};
    Reader in(bytes);
    const std::optional<int64_t> signatureSize = in.Integer();
    if (!Within(signatureSize, 0, 64) || in.Text(static_cast<size_t>(*signatureSize)) != kSignature)
        return std::nullopt;
    // Library version, flags, then the class's tracking flag and version.
    if (!in.Integer() || !in.Byte() || !in.Byte() || !in.Integer())
        return std::nullopt;
    if (in.Integer() != std::optional<int64_t>(256))
        return std::nullopt;
    AudioSample sample;
    for (char& c : sample.path)
    {
        const std::optional<int64_t> value = in.Integer();
        // Bytes may be stored signed or unsigned: -23 and 233 both become the char e9.
        if (!Within(value, -128, 255))
            return std::nullopt;
        c = static_cast<char>(*value);
    }
    const std::optional<int64_t> length = in.Integer();
    const std::optional<int64_t> first = in.Integer();
    const std::optional<int64_t> second = in.Integer();
    if (!Within(length, 0, 255) || !Within(first, INT32_MIN, INT32_MAX) || !Within(second, INT32_MIN, INT32_MAX))
        return std::nullopt;
    sample.length = static_cast<uint64_t>(*length);
    sample.first = static_cast<int32_t>(*first);
    sample.second = static_cast<int32_t>(*second);
    return sample;
}

std::string EncodeAudioSample(const AudioSample& sample)
{
    std::string out;
    PutInteger(out, static_cast<int64_t>(kSignature.size()));
    out += kSignature;
    PutInteger(out, kLibraryVersion);
    out += '\0';        // flags
    out += '\0';        // not tracked
    PutInteger(out, 0); // class version
    PutInteger(out, static_cast<int64_t>(sample.path.size()));
    // Going through signed char gives the same archive whether plain char is signed or not: byte
    // e9 is written as -23, that is ff 17.
    for (const char c : sample.path)
        PutInteger(out, static_cast<signed char>(c));
    // Capped to the range DecodeAudioSample accepts.
    PutInteger(out, static_cast<int64_t>(std::min<uint64_t>(sample.length, 255)));
    PutInteger(out, sample.first);
    PutInteger(out, sample.second);
    return out;
}

} // namespace Tarvel::JuceTarvelLib
