#pragma once

#include "driver/TUsbAudioApi.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace Tarvel::USB
{

class TUsbAudioApiDll;

// The driver's software mixer of one unit (DSP property set 77). Channels are numbered
// flatly by the callers and mapped to (kind, index) here. Gains are 8.24 fixed point.
// Level reads and refreshes may come from different threads.
class DspMixer
{
public:
    static constexpr uint32_t kPropertySet = 77;
    static constexpr int16_t kSilentLevel = -12000;
    // Record indexes are single bytes: no kind has more channels than this.
    static constexpr uint32_t kMaxChannelsPerKind = 256;

    explicit DspMixer(TUsbAudioApiDll* api);

    // Whether this process runs the units' software mixers (the console, the agent) or only
    // borrows them (the command line): a borrower neither turns a mixer on nor off, so that a
    // command never silences the mix a running console is using. Set before the first unit
    // is opened; any thread.
    static void SetRunsMixers(bool runs);
    static bool RunsMixers();
    // A running mixer is checked every this many level refreshes (the first included) for
    // having been turned off by another program (an older command line): it is turned on
    // again then, so that a console never shows a mix that is silent.
    static constexpr uint32_t kEnableCheckRefreshes = 16;
    ~DspMixer();
    DspMixer(const DspMixer&) = delete;
    DspMixer& operator=(const DspMixer&) = delete;

    // Reads the mixer's version and channel counts and enables it (a borrower reads whether
    // it is on instead); false leaves the mixer disabled and without a handle.
    bool SetUp(TUsbAudioHandle handle);
    // Disables the mixer (a borrower leaves it as it is) and forgets the handle and the counts.
    void Release();

    // A crosspoint is written once per gain: writing the gain it was last set to since the
    // mixer was set up sends nothing (a mixer step recomputes whole cells, whose unchanged
    // gains would otherwise go out again on every step).
    void SetCrosspointGain(uint32_t source, uint32_t destination, double gain);
    double GetCrosspointGain(uint32_t source, uint32_t destination);
    void SetDestinationGain(uint32_t channel, double gain);
    int16_t GetDestinationLevel(uint32_t channel);
    int16_t GetSourceLevel(uint32_t channel);
    void RefreshLevels();

    bool IsEnabled() const;
    uint32_t GetSourceCount(uint32_t kind) const;
    uint32_t GetDestinationCount(uint32_t kind) const;

private:
    struct Channel
    {
        uint8_t kind = 0;
        uint8_t index = 0;
    };
    static Channel SourceChannel(uint32_t flat);
    static bool DestinationChannel(uint32_t flat, Channel& out);

    bool ReadProperty(std::vector<uint8_t>& block);
    bool WriteProperty(const std::vector<uint8_t>& block);
    void SetEnabled(bool on);
    // Whether the unit has its mixer on now; false when it cannot be read.
    bool ReadEnabled();
    // A running mixer that was turned off under this process is turned on again.
    void KeepEnabled();
    int16_t LevelOf(uint32_t direction, Channel channel);

    TUsbAudioApiDll* const m_api;
    mutable std::mutex m_mutex; // everything below
    TUsbAudioHandle m_handle = 0;
    uint32_t m_sourceCounts[3] = {0, 0, 0};
    uint32_t m_destinationCounts[3] = {0, 0, 0};
    bool m_enabled = false;
    // Set up by this process with the mixer turned on: kept on.
    bool m_keepOn = false;
    uint32_t m_refreshesToCheck = 0;
    std::vector<uint8_t> m_levelBlock;
    // The 8.24 gain last written to each crosspoint since SetUp, by its four record bytes.
    std::map<uint32_t, int32_t> m_crosspoints;
};

} // namespace Tarvel::USB
