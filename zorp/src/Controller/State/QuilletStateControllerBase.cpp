/*
 * Picks a fixed list of buffer sizes by sample rate; the largest entry doubles with each rate
 * group, from 2048 to 8192.
 */
#include "Controller/State/QuilletStateControllerBase.h"

namespace Tarvel::Quillet
{

const std::vector<std::string>* BufferSizeListFor(uint32_t sampleRate)
{
    // Static, so the returned pointer outlives the call; plain decimals, because OnBufferSizeRead
    // searches for std::to_string(size).
    static const std::vector<std::string> single = {"8", "16", "32", "64", "128", "256", "512", "1024", "2048"};
    static const std::vector<std::string> dual = {"8", "16", "32", "64", "128", "256", "512", "1024", "2048", "4096"};
    static const std::vector<std::string> quad = {"8",   "16",   "32",   "64",   "128", "256",
                                                  "512", "1024", "2048", "4096", "8192"};
    switch (sampleRate)
    {
    case 44100:
    case 48000:
        return &single;
    case 88200:
    case 96000:
        return &dual;
    case 176400:
    case 192000:
        return &quad;
    default:
        // Rate 0, before any rate is known, also lands here; OnBufferSizeRead then skips its list
        // check.
        return nullptr;
    }
}

} // namespace Tarvel::Quillet
