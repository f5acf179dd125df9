/*
 * Turns flat channel numbers and gains into property blocks for the audio driver, and reads the
 * level meters back into a cached block. SetUp comes first: it takes the handle, reads the channel
 * counts and lays out the block that RefreshLevels refills and LevelOf indexes. The private
 * helpers that talk to the driver expect m_mutex to be held already, while LevelOf takes it
 * itself. Release drops the handle, after which gains are noted as failed writes and levels read
 * as silent.
 */
#include "driver/DspMixer.h"

#include "DeviceStatus.h"
#include "WriteOutcome.h"
#include "driver/TUsbAudioApiDll.h"

#include "CLog.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace Tarvel::USB
{

namespace
{

constexpr uint32_t kPropertyVersion = 42;
constexpr uint32_t kPropertyCrosspoint = 200;
constexpr uint32_t kPropertyDestinationGain = 201;
constexpr uint32_t kPropertyEnable = 300;
constexpr uint32_t kPropertyLevels = 301;
// One whole unit of gain in 8.24, 2 to the power 24: a gain of 0.5 is sent as 8388608.
constexpr double kGainScale = 16777216.0;

// One setting for the whole process, atomic because the mutex of a single mixer does not guard it.
std::atomic<bool> g_runsMixers{true};

// Words are little-endian whatever the host's byte order: 0x01020304 at offset 8 is stored as 04
// 03 02 01. The block must reach at least to offset + 4.
void PutWord(std::vector<uint8_t>& block, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        block[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetWord(const std::vector<uint8_t>& block, size_t offset)
{
    uint32_t value = 0;
    // Each byte is widened to uint32_t before the shift; left as a signed int, a high byte shifted
    // by 24 could overflow.
    for (size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(block[offset + i]) << (8 * i);
    return value;
}

// The header takes 8 bytes, the set and then the property id, so size must be at least 8 and
// values start at byte 8.
std::vector<uint8_t> PropertyBlock(uint32_t id, size_t size)
{
    std::vector<uint8_t> block(size, 0);
    PutWord(block, 0, DspMixer::kPropertySet);
    PutWord(block, 4, id);
    return block;
}

// g to 8.24, truncated toward zero; kept inside the 32-bit range.
int32_t ToFixed(double gain)
{
    const double scaled = std::trunc(gain * kGainScale);
    // NaN passes neither range test below and has no defined integer conversion, so it is caught
    // first and sent as zero gain.
    if (std::isnan(scaled))
        return 0;
    // A gain of 128.0 scales to 2147483648, one past the largest int32_t, and is held at
    // 2147483647: the final cast is undefined outside the range.
    if (scaled >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (scaled <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(scaled);
}

} // namespace

void DspMixer::SetRunsMixers(bool runs)
{
    g_runsMixers.store(runs);
}

bool DspMixer::RunsMixers()
{
    return g_runsMixers.load();
}

DspMixer::DspMixer(TUsbAudioApiDll* api)
    : m_api(api)
{
}

DspMixer::~DspMixer()
{
    Release();
}

// Examples: flat 2 is kind 1 index 2, flat 5 is kind 0 index 1, flat 9 is kind 0 index 3, flat 12
// is kind 2 index 2. Flat 6, 7 and numbers above 13 share kind 0 index 0 with flat 4.
DspMixer::Channel DspMixer::SourceChannel(uint32_t flat)
{
    if (flat <= 3)
        return {1, static_cast<uint8_t>(flat)};
    if (flat <= 5)
        return {0, static_cast<uint8_t>(flat - 4)};
    if (flat <= 7)
        return {0, 0};
    if (flat <= 9)
        return {0, static_cast<uint8_t>(flat - 6)};
    if (flat <= 13)
        return {2, static_cast<uint8_t>(flat - 10)};
    return {0, 0};
}

// Differs from the source numbering: flat 6 is kind 0 index 2 here, 8 and 9 name the same channels
// as 2 and 3, and kind 2 runs from flat 10 to 19. Above 19 it returns false and leaves out
// untouched.
bool DspMixer::DestinationChannel(uint32_t flat, Channel& out)
{
    if (flat <= 3)
        out = {1, static_cast<uint8_t>(flat)};
    else if (flat <= 7)
        out = {0, static_cast<uint8_t>(flat - 4)};
    else if (flat <= 9)
        out = {1, static_cast<uint8_t>(flat - 6)};
    else if (flat <= 19)
        out = {2, static_cast<uint8_t>(flat - 10)};
    else
        return false;
    return true;
}

// The block is question and answer in one: the header goes in and the driver's values come back in
// the same bytes, which count only when this returns true.
bool DspMixer::ReadProperty(std::vector<uint8_t>& block)
{
    if (m_api == nullptr || m_handle == 0)
        return false;
    return m_api->Call(&TUsbAudioApiFunctions::GetDspProperty, m_handle, static_cast<void*>(block.data()),
                       static_cast<uint32_t>(block.size())) == 0;
}

bool DspMixer::WriteProperty(const std::vector<uint8_t>& block)
{
    // With no driver or handle nothing is sent, yet the write is still noted as failed, so that
    // whoever waits for its outcome gets one.
    const uint32_t code = m_api != nullptr && m_handle != 0
                              ? m_api->Call(&TUsbAudioApiFunctions::SetDspProperty, m_handle,
                                            static_cast<const void*>(block.data()), static_cast<uint32_t>(block.size()))
                              : kDriverCodeUnsuccessful;
    const bool written = code == 0;
    if (IsUnitGoingCode(code))
        WriteOutcome::NoteUnitGone(); // told by the unit's unplug
    WriteOutcome::Note(written);
    return written;
}

// The flag is dropped before the write and raised only once the driver has accepted it, so after a
// refused switch LevelOf answers with silence.
void DspMixer::SetEnabled(bool on)
{
    m_enabled = false;
    std::vector<uint8_t> block = PropertyBlock(kPropertyEnable, 12);
    PutWord(block, 8, on ? 1 : 0);
    if (WriteProperty(block))
        m_enabled = on;
}

bool DspMixer::ReadEnabled()
{
    std::vector<uint8_t> block = PropertyBlock(kPropertyEnable, 12);
    return ReadProperty(block) && GetWord(block, 8) == 1;
}

// A check sets the counter to 15 and the next 15 refreshes only lower it, so the driver is asked
// on refreshes 1, 17, 33 and so on.
void DspMixer::KeepEnabled()
{
    if (!m_keepOn || m_handle == 0)
        return;
    if (m_refreshesToCheck > 0)
    {
        --m_refreshesToCheck;
        return;
    }
    m_refreshesToCheck = kEnableCheckRefreshes - 1;
    std::vector<uint8_t> block = PropertyBlock(kPropertyEnable, 12);
    // Only a successful read of 0 shows that the mix is off. A failed read proves nothing and
    // waits for the next check.
    if (!ReadProperty(block) || GetWord(block, 8) != 0)
        return;
    // Another program turned the mix off under the user: every destination would stay silent.
    TLOG("usb", CLog::Warning, "The software mixer was turned off by another program: turned on again");
    SetEnabled(true);
}

bool DspMixer::SetUp(TUsbAudioHandle handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Stored before the mixer is known to exist, because ReadProperty and WriteProperty send on
    // m_handle; the failure branch sets it back to 0.
    m_handle = handle;
    // Gains remembered from an earlier setup would make SetCrosspointGain skip writes that this
    // one still needs.
    m_crosspoints.clear();
    m_keepOn = false;
    const bool runs = RunsMixers();

    bool ok = false;
    std::vector<uint8_t> version = PropertyBlock(kPropertyVersion, 16);
    if (ReadProperty(version) && GetWord(version, 8) == 2)
    {
        // Property ids 100 to 105 in order, and where each count goes.
        uint32_t* const targets[6] = {&m_destinationCounts[1], &m_sourceCounts[1], &m_sourceCounts[0],
                                      &m_destinationCounts[0], &m_sourceCounts[2], &m_destinationCounts[2]};
        ok = true;
        for (uint32_t i = 0; i < 6 && ok; ++i)
        {
            std::vector<uint8_t> block = PropertyBlock(100 + i, 12);
            ok = ReadProperty(block);
            // The clamp keeps each index below the count within its single record byte: 256
            // channels run from 0 to 255.
            if (ok)
                *targets[i] = std::min(GetWord(block, 8), kMaxChannelsPerKind);
        }
    }

    if (!ok)
    {
        // Must precede the clearing of m_handle, without which the write would not be sent.
        if (runs)
            SetEnabled(false);
        m_enabled = false;
        m_handle = 0;
        for (uint32_t k = 0; k < 3; ++k)
            m_sourceCounts[k] = m_destinationCounts[k] = 0;
        m_levelBlock.clear();
        return false;
    }

    // Levels block: source kinds 0, 1, 2, then destination kinds 1, 0, 2.
    const struct
    {
        uint32_t direction;
        uint8_t kind;
    } groups[6] = {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 0}, {1, 2}};
    uint32_t channels = 0;
    for (const auto& group : groups)
        channels += group.direction == 0 ? m_sourceCounts[group.kind] : m_destinationCounts[group.kind];
    // Eight bytes per channel follow the 8-byte header: 20 channels make a block of 168 bytes.
    m_levelBlock = PropertyBlock(kPropertyLevels, 8 + 8 * static_cast<size_t>(channels));
    size_t offset = 8;
    for (const auto& group : groups)
    {
        const uint32_t count = group.direction == 0 ? m_sourceCounts[group.kind] : m_destinationCounts[group.kind];
        for (uint32_t index = 0; index < count; ++index, offset += 8)
        {
            // A record holds the direction in bytes 0 to 3, the kind in 4 and the index in 5.
            // Bytes 6 and 7 are for the level and stay zero until a refresh.
            PutWord(m_levelBlock, offset, group.direction);
            m_levelBlock[offset + 4] = group.kind;
            m_levelBlock[offset + 5] = static_cast<uint8_t>(index);
        }
    }
    if (runs)
    {
        SetEnabled(true);
        // If the driver refused the switch, KeepEnabled stays idle. The zero counter makes the
        // first refresh check at once.
        m_keepOn = m_enabled;
        m_refreshesToCheck = 0;
    }
    else
    {
        m_enabled = ReadEnabled();
    }
    return true;
}

void DspMixer::Release()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_crosspoints.clear();
    m_keepOn = false;
    if (m_handle != 0)
    {
        // Sent while the handle is still set. A second Release finds the handle at 0 and sends
        // nothing.
        if (RunsMixers())
            SetEnabled(false);
        m_enabled = false;
        m_handle = 0;
        for (uint32_t k = 0; k < 3; ++k)
            m_sourceCounts[k] = m_destinationCounts[k] = 0;
    }
    m_levelBlock.clear();
    m_levelBlock.shrink_to_fit();
}

bool DspMixer::IsEnabled() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_enabled;
}

uint32_t DspMixer::GetSourceCount(uint32_t kind) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return kind < 3 ? m_sourceCounts[kind] : 0;
}

uint32_t DspMixer::GetDestinationCount(uint32_t kind) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return kind < 3 ? m_destinationCounts[kind] : 0;
}

void DspMixer::SetCrosspointGain(uint32_t source, uint32_t destination, double gain)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_handle == 0)
    {
        WriteOutcome::Note(false); // no mixer set up: the gain goes nowhere
        return;
    }
    Channel dst;
    if (!DestinationChannel(destination, dst))
        return;
    const Channel src = SourceChannel(source);
    if (src.index >= m_sourceCounts[src.kind] || dst.index >= m_destinationCounts[dst.kind])
        return;
    // One byte per field, so two different pairs never share a key: source kind 1 index 2 to
    // destination kind 0 index 3 gives 0x01020003.
    const uint32_t key = static_cast<uint32_t>(src.kind) << 24 | static_cast<uint32_t>(src.index) << 16 |
                         static_cast<uint32_t>(dst.kind) << 8 | dst.index;
    const int32_t fixed = ToFixed(gain);
    // Compared after conversion, so gains that truncate to the same 8.24 value count as unchanged.
    const auto written = m_crosspoints.find(key);
    if (written != m_crosspoints.end() && written->second == fixed)
        return;
    std::vector<uint8_t> block = PropertyBlock(kPropertyCrosspoint, 16);
    block[8] = src.kind;
    block[9] = src.index;
    block[10] = dst.kind;
    block[11] = dst.index;
    PutWord(block, 12, static_cast<uint32_t>(fixed));
    // A refused write leaves the crosspoint unknown, so that the next one is sent.
    if (WriteProperty(block))
        m_crosspoints[key] = fixed;
    else
        m_crosspoints.erase(key);
}

double DspMixer::GetCrosspointGain(uint32_t source, uint32_t destination)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Channel dst;
    if (!DestinationChannel(destination, dst))
        return 0.0;
    const Channel src = SourceChannel(source);
    if (src.index >= m_sourceCounts[src.kind] || dst.index >= m_destinationCounts[dst.kind])
        return 0.0;
    std::vector<uint8_t> block = PropertyBlock(kPropertyCrosspoint, 16);
    block[8] = src.kind;
    block[9] = src.index;
    block[10] = dst.kind;
    block[11] = dst.index;
    if (!ReadProperty(block))
        return 0.0;
    // The cast to int32_t brings back the sign: 0xFF800000 reads as -0.5.
    return static_cast<int32_t>(GetWord(block, 12)) / kGainScale;
}

void DspMixer::SetDestinationGain(uint32_t channel, double gain)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_handle == 0)
    {
        WriteOutcome::Note(false); // no mixer set up: the gain goes nowhere
        return;
    }
    Channel dst;
    if (!DestinationChannel(channel, dst))
        return;
    std::vector<uint8_t> block = PropertyBlock(kPropertyDestinationGain, 14);
    block[8] = dst.kind;
    block[9] = dst.index;
    const uint32_t fixed = static_cast<uint32_t>(ToFixed(gain));
    // Kind and index take two bytes here, against four address bytes in a crosspoint block, so the
    // gain starts at byte 10.
    for (size_t i = 0; i < 4; ++i)
        block[10 + i] = static_cast<uint8_t>(fixed >> (8 * i));
    WriteProperty(block);
}

// Answers from the cached block without asking the driver, so a level is as old as the last
// RefreshLevels.
int16_t DspMixer::LevelOf(uint32_t direction, Channel channel)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const uint32_t* counts = direction == 0 ? m_sourceCounts : m_destinationCounts;
    if (!m_enabled || m_levelBlock.empty() || channel.index >= counts[channel.kind])
        return kSilentLevel;
    // Walk the groups in block order up to the one asked for.
    static const uint8_t order[2][3] = {{0, 1, 2}, {1, 0, 2}};
    // With source counts 2, 4, 4 and destination counts 4, 6, 10, destination kind 0 index 1
    // starts at 8 + 80 for the sources, + 48 for kind 1, + 8 for index 0, which is 144.
    size_t offset = 8 + 8 * static_cast<size_t>(m_sourceCounts[0] + m_sourceCounts[1] + m_sourceCounts[2]) *
                            (direction == 0 ? 0 : 1);
    for (uint8_t kind : order[direction == 0 ? 0 : 1])
    {
        if (kind == channel.kind)
            break;
        offset += 8 * static_cast<size_t>(counts[kind]);
    }
    offset += 8 * static_cast<size_t>(channel.index);
    if (offset + 8 > m_levelBlock.size())
        return kSilentLevel;
    return static_cast<int16_t>(m_levelBlock[offset + 6] | (m_levelBlock[offset + 7] << 8));
}

int16_t DspMixer::GetDestinationLevel(uint32_t channel)
{
    Channel dst;
    if (!DestinationChannel(channel, dst))
        return LevelOf(0, Channel{0, 0});
    return LevelOf(1, dst);
}

int16_t DspMixer::GetSourceLevel(uint32_t channel)
{
    return LevelOf(0, SourceChannel(channel));
}

void DspMixer::RefreshLevels()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Comes before the test of m_enabled, which its write can change.
    KeepEnabled();
    if (!m_enabled || m_levelBlock.empty())
        return;
    ReadProperty(m_levelBlock);
}

} // namespace Tarvel::USB
