// The BTXR's meter block as meter parameters, mirrored onto the outputs the unit sends no
// meters for: each output reports the meter of the signal its routing feeds it.
#include "Controller/State/BaltaroXrStateController.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "Controller/ParameterSet.h"
#include "Controller/State/IStateControllerHost.h"

namespace Tarvel::Baltaro::BTXR
{

namespace
{

constexpr float kMeterChange = 0.0001f;
constexpr float kMeterScale = 1.1920929e-07f; // 2^-23: full scale reads 1.0

// The block's values are little-endian, as the host's.
static_assert(std::endian::native == std::endian::little);

} // namespace

void BaltaroXrStateController::UpdateMeters(const uint8_t* block, size_t size, bool reset)
{
    const DeviceReportBatch batch(UnitReports());
    // A whole block is copied with a length known here, and not cleared first: a copy of a
    // length known only at run time, or a clearing, costs more than the rest of an idle pass.
    std::array<int32_t, kMeterCount> raw;
    if (!reset && block != nullptr && size >= sizeof raw)
        std::memcpy(raw.data(), block, sizeof raw);
    else
    {
        raw.fill(0);
        if (!reset && block != nullptr)
            std::memcpy(raw.data(), block, size);
    }
    std::array<float, kMeterCount> v;
    for (size_t i = 0; i < kMeterCount; ++i)
        v[i] = static_cast<float>(raw[i] >> 8) * kMeterScale;
    const auto movedIn = [&](size_t from, size_t to) {
        int n = 0;
        for (size_t i = from; i < to; ++i)
            n += std::fabs(v[i] - meterLevels[i]) > kMeterChange ? 1 : 0;
        return n;
    };
    // The block's values 34 and 35 feed no meter, so their last values are never kept:
    // counted, they would make every block news.
    const int movedCount = movedIn(0, 34) + movedIn(36, kMeterCount);

    const int mode = RouteItem(kDeviceMode);
    const int spk = RouteItem(kSpeakersSource);
    int ph = RouteItem(kPhonesSource);
    if (ph == 2) // the phones follow the speakers
        ph = spk;
    bool routingChanged = mode != lastModes[0] || spk != lastModes[1] || ph != lastModes[2];
    lastModes = {mode, spk, ph};

    for (size_t k = 0; k < 4; ++k)
    {
        const auto a = static_cast<uint8_t>(1u << RouteItem(kAnalogPairs + k));
        const auto d = static_cast<uint8_t>(1u << RouteItem(kAdatPairs + k));
        routingChanged = routingChanged || a != analogPairSources[k] || d != adatPairSources[k];
        analogPairSources[k] = a;
        adatPairSources[k] = d;
    }

    const int t = RouteItem(kLoopbackSource);
    const auto l = static_cast<uint8_t>(t == 0 ? 0u : 1u << (t - 1));
    if (l != loopbackSource)
    {
        loopbackSource = l;
        routingChanged = true;
        if (t == 0)
        {
            Post(meterIds.loopbackLeft, 0.0f);
            Post(meterIds.loopbackRight, 0.0f);
        }
    }

    // An idle block: nothing to report.
    if (movedCount == 0 && !routingChanged)
        return;

    auto moved = [&](size_t i) {
        if (!routingChanged && std::fabs(v[i] - meterLevels[i]) <= kMeterChange)
            return false;
        meterLevels[i] = v[i];
        return true;
    };

    for (size_t k = 0; k < 8; ++k)
    {
        const size_t p = k / 2;
        if (moved(k))
        {
            Post(meterIds.inputAnalog[k], v[k]);
            if (mode == 1)
            {
                Post(meterIds.adatOutput[k], v[k]);
            }
            else
            {
                if (analogPairSources[p] == 4)
                    Post(meterIds.analogOutput[k], v[k]);
                if (adatPairSources[p] == 4)
                    Post(meterIds.adatOutput[k], v[k]);
            }
        }
        if (const size_t i = 8 + k; moved(i))
        {
            Post(meterIds.inputAdat[k], v[i]);
            if (mode == 1)
            {
                Post(meterIds.analogOutput[k], v[i]);
                if (spk == 0 && k <= 1)
                    Post(k == 0 ? meterIds.speakersRight : meterIds.speakersLeft, v[i]);
                if (ph == 0 && k <= 1)
                    Post(k == 0 ? meterIds.phonesRight : meterIds.phonesLeft, v[i]);
            }
            else if (analogPairSources[p] == 8)
            {
                Post(meterIds.analogOutput[k], v[i]);
            }
        }
        if (const size_t i = 16 + k; moved(i))
        {
            Post(meterIds.inputUsb[k], v[i]);
            if (mode == 0)
            {
                if (spk == 0 && k <= 1)
                    Post(k == 0 ? meterIds.speakersLeft : meterIds.speakersRight, v[i]);
                if (ph == 0 && k <= 1)
                    Post(k == 0 ? meterIds.phonesLeft : meterIds.phonesRight, v[i]);
                if (analogPairSources[p] == 2)
                    Post(meterIds.analogOutput[k], v[i]);
            }
        }
        if (const size_t i = 24 + k; moved(i) && mode == 0 && adatPairSources[p] == 2)
            Post(meterIds.adatOutput[k], v[i]);
    }

    if (moved(32) && mode == 0 && loopbackSource == 2)
        Post(meterIds.loopbackRight, v[32]);
    if (moved(33) && mode == 0 && loopbackSource == 2)
        Post(meterIds.loopbackLeft, v[33]);

    // The main mix, and every output it feeds.
    for (const size_t side : {size_t{0}, size_t{1}})
    {
        const size_t i = 36 + side;
        if (!moved(i))
            continue;
        const bool left = side == 0;
        Post(left ? meterIds.mainLeft : meterIds.mainRight, v[i]);
        if (spk == 1)
            Post(left ? meterIds.speakersLeft : meterIds.speakersRight, v[i]);
        if (ph == 1)
            Post(left ? meterIds.phonesLeft : meterIds.phonesRight, v[i]);
        if (mode != 0)
            continue;
        for (size_t p = 0; p < 4; ++p)
        {
            if (analogPairSources[p] == 1)
                Post(meterIds.analogOutput[2 * p + side], v[i]);
            if (adatPairSources[p] == 1)
                Post(meterIds.adatOutput[2 * p + side], v[i]);
        }
        if (loopbackSource == 1)
            Post(left ? meterIds.loopbackLeft : meterIds.loopbackRight, v[i]);
    }
}

} // namespace Tarvel::Baltaro::BTXR
