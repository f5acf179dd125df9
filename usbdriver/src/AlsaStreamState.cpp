#include "AlsaStreamState.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace Tarvel::UsbDriver
{

namespace
{

// /proc files are small: a bound keeps a strange file from being read for ever.
constexpr size_t kAlsaStreamStateMaxBytes = 64 * 1024;

std::string AlsaStreamStateRead(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return {};
    std::string text(kAlsaStreamStateMaxBytes, '\0');
    stream.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(stream.gcount()));
    return text;
}

std::string AlsaStreamStateTrim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

// Decimal digits at the start of text (after blanks), within 1 Hz to 10 MHz.
uint32_t AlsaStreamStateRate(const std::string& text)
{
    size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;
    uint64_t value = 0;
    size_t digits = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && digits < 9)
    {
        value = value * 10 + static_cast<uint64_t>(text[at] - '0');
        ++at;
        ++digits;
    }
    if (digits == 0 || (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))))
        return 0;
    return value >= 1 && value <= 10000000 ? static_cast<uint32_t>(value) : 0;
}

bool AlsaStreamStateStartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

} // namespace

std::string FindAlsaCard(const std::string& root, uint16_t vendorId, uint16_t productId, uint8_t bus, uint8_t address)
{
    char id[16];
    std::snprintf(id, sizeof(id), "%04x:%04x", vendorId, productId);
    char location[16];
    std::snprintf(location, sizeof(location), "%03u/%03u", bus, address);
    for (int card = 0; card < 32; ++card)
    {
        const std::string folder = root + "/card" + std::to_string(card);
        if (AlsaStreamStateTrim(AlsaStreamStateRead(folder + "/usbid")) != id)
            continue;
        if (AlsaStreamStateTrim(AlsaStreamStateRead(folder + "/usbbus")) != location)
            continue;
        return folder;
    }
    return {};
}

uint32_t ParseAlsaStreamRate(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    bool running = false;
    while (std::getline(lines, line))
    {
        const std::string trimmed = AlsaStreamStateTrim(line);
        if (AlsaStreamStateStartsWith(trimmed, "Status:"))
            running = trimmed.find("Running") != std::string::npos;
        else if (running && AlsaStreamStateStartsWith(trimmed, "Momentary freq = "))
        {
            if (const uint32_t rate = AlsaStreamStateRate(trimmed.substr(17)); rate != 0)
                return rate;
        }
        else if (AlsaStreamStateStartsWith(trimmed, "rate: "))
        {
            // hw_params of an open PCM: "rate: 48000 (48000/1)"
            if (const uint32_t rate = AlsaStreamStateRate(trimmed.substr(6)); rate != 0)
                return rate;
        }
    }
    return 0;
}

uint32_t ReadAlsaCardRate(const std::string& cardFolder)
{
    if (cardFolder.empty())
        return 0;
    for (int stream = 0; stream < 8; ++stream)
        if (const uint32_t rate =
                ParseAlsaStreamRate(AlsaStreamStateRead(cardFolder + "/stream" + std::to_string(stream)));
            rate != 0)
            return rate;
    for (int pcm = 0; pcm < 8; ++pcm)
        for (const char* direction : {"p", "c"})
            if (const uint32_t rate = ParseAlsaStreamRate(
                    AlsaStreamStateRead(cardFolder + "/pcm" + std::to_string(pcm) + direction + "/sub0/hw_params"));
                rate != 0)
                return rate;
    return 0;
}

std::vector<int> AlsaCardStreamInterfaces(const std::string& cardFolder)
{
    std::vector<int> interfaces;
    if (cardFolder.empty())
        return interfaces;
    for (int stream = 0; stream < 8; ++stream)
    {
        std::istringstream lines(AlsaStreamStateRead(cardFolder + "/stream" + std::to_string(stream)));
        std::string line;
        while (std::getline(lines, line))
        {
            std::string trimmed = AlsaStreamStateTrim(line);
            if (!AlsaStreamStateStartsWith(trimmed, "Interface"))
                continue;
            trimmed = AlsaStreamStateTrim(trimmed.substr(9));
            if (AlsaStreamStateStartsWith(trimmed, "="))
                trimmed = trimmed.substr(1);
            const uint32_t number = AlsaStreamStateRate(trimmed);
            // Interface 0 is the control interface, never a stream's; "0" reads as none here.
            if (number != 0 && number < 256 &&
                std::find(interfaces.begin(), interfaces.end(), static_cast<int>(number)) == interfaces.end())
                interfaces.push_back(static_cast<int>(number));
        }
    }
    return interfaces;
}

std::string RunningAudioServer(const std::string& procRoot)
{
    DIR* folder = opendir(procRoot.c_str());
    if (folder == nullptr)
        return "the audio server";
    const uid_t self = getuid();
    std::string found;
    int rank = 0;
    while (dirent* entry = readdir(folder))
    {
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0])))
            continue;
        const std::string process = procRoot + "/" + entry->d_name;
        struct stat info = {};
        if (stat(process.c_str(), &info) != 0 || info.st_uid != self)
            continue;
        const std::string name = AlsaStreamStateTrim(AlsaStreamStateRead(process + "/comm"));
        // PipeWire often runs its PulseAudio stand-in beside it: PipeWire is the one to name.
        int candidate = 0;
        std::string text;
        if (name == "pipewire")
            candidate = 3, text = "PipeWire";
        else if (name == "jackd" || name == "jackdbus")
            candidate = 2, text = "JACK";
        else if (name == "pulseaudio")
            candidate = 1, text = "PulseAudio";
        if (candidate > rank)
            rank = candidate, found = text;
    }
    closedir(folder);
    return found.empty() ? "the audio server" : found;
}

} // namespace Tarvel::UsbDriver
