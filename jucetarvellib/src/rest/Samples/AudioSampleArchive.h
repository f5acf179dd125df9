#pragma once

// A sample reference as presets store it in a data parameter: a path of at most 255 bytes in a
// 256-byte buffer with its length, and two integers, in the layout of a portable binary
// archive (integers as a signed size byte and that many little-endian bytes, the buffer as a
// count and its bytes, behind the archive's signature, version and flags). Any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Tarvel::JuceTarvelLib
{

struct AudioSample
{
    std::array<char, 256> path{};
    uint64_t length = 0;
    int32_t first = 0;
    int32_t second = -1;

    std::string Path() const;
    // The buffer cleared, then at most 255 bytes of the text.
    void SetPath(std::string_view text);
};

// The default reference for an empty text or one starting with a zero byte; none when the
// bytes are no such archive (cut short, sizes out of range, a length beyond the buffer).
std::optional<AudioSample> DecodeAudioSample(std::string_view bytes);
std::string EncodeAudioSample(const AudioSample& sample);

} // namespace Tarvel::JuceTarvelLib
