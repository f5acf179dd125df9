/*
 * Synthesises a small set of audio files and writes those that are absent below a root folder.
 * WriteGeneratedSamples walks GeneratedSampleList and hands each file it needs to
 * GeneratedSamplesWrite, which fills a buffer from GeneratedSamplesValue and saves it through
 * libsndfile. The file name without its extension selects the waveform, so the list and the name
 * tests in GeneratedSamplesValue must stay in step.
 */
#include "host/GeneratedSamples.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "rest/Samples/SndFileLibrary.h"
#include "platform/PlatformFolders.h"

namespace Tarvel::Gallery
{

namespace
{

namespace fs = std::filesystem;

constexpr double kGeneratedSamplesTwoPi = 6.283185307179586;

// A small linear-congruential noise, the same on every machine.
struct GeneratedSamplesNoise
{
    uint32_t state = 22222u;
    float Next()
    {
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits, 0 to 16777215, are exact in a float; dividing by 8388608 and
        // subtracting 1 maps them to -1 up to just below 1.
        return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    }
};

// The value of the library's sample of that name at frame i of channel c.
float GeneratedSamplesValue(const std::string& name, uint64_t i, int c, int rate, GeneratedSamplesNoise& noise)
{
    const double t = static_cast<double>(i) / rate;
    const auto decay = [t](double seconds) { return std::exp(-t / seconds); };
    // The sine's argument is a count of turns, so its slope is the pitch: 45 + 1500 * decay(0.04)
    // Hz, falling from 1545 Hz at the start towards 45 Hz.
    if (name == "Kick")
        return static_cast<float>(0.9 * decay(0.15) *
                                  std::sin(kGeneratedSamplesTwoPi * (45.0 * t + 60.0 * (1.0 - decay(0.04)))));
    if (name == "Snare")
        return static_cast<float>(decay(0.08) *
                                  (0.5 * noise.Next() + 0.4 * std::sin(kGeneratedSamplesTwoPi * 190.0 * t)));
    if (name == "Hat")
        return static_cast<float>(0.6 * decay(0.03) * noise.Next());
    if (name == "Sine")
        return static_cast<float>(0.7 * std::sin(kGeneratedSamplesTwoPi * 220.0 * t));
    if (name == "Saw")
        return static_cast<float>(0.6 * (2.0 * std::fmod(110.0 * t, 1.0) - 1.0));
    if (name == "Square")
        return std::fmod(110.0 * t, 1.0) < 0.5 ? 0.5f : -0.5f;
    // Four periods a second, each sounding for its first quarter: 62.5 ms of tone, then 187.5 ms
    // of silence.
    if (name == "Pulse")
        return std::fmod(4.0 * t, 1.0) < 0.25 ? static_cast<float>(0.6 * std::sin(kGeneratedSamplesTwoPi * 110.0 * t))
                                              : 0.0f;
    // The pitch is the slope of the turns, 100 + 800 * t Hz, so a file of 1.5 seconds ends at 1300
    // Hz.
    if (name == "Sweep")
        return static_cast<float>(0.7 * std::sin(kGeneratedSamplesTwoPi * (100.0 * t + 400.0 * t * t)));
    // "Noise Pad": noise under a slow swell, the right channel a quarter turn behind.
    const double swell = 0.5 - 0.5 * std::cos(kGeneratedSamplesTwoPi * 0.5 * t + (c == 1 ? 1.5707963 : 0.0));
    // Reached by any name not matched above, so a misspelt list entry yields this noise and no
    // error. Each channel draws its own noise value, which makes the two sides differ.
    return static_cast<float>(0.5 * swell * noise.Next());
}

bool GeneratedSamplesWrite(const fs::path& file, const GeneratedSample& sample, std::string& error)
{
    JuceTarvelLib::SndFileLibrary& library = JuceTarvelLib::SndFileLibrary::Get();
    SF_INFO info{};
    info.samplerate = sample.sampleRate;
    info.channels = sample.channels;
    // The container follows the final name's extension; the temporary name ends in ".part" and
    // could not tell FLAC from WAV.
    info.format = (file.extension() == ".flac" ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
    // Written beside the file and renamed once whole: a start cut short leaves no half file.
    const fs::path part = file.string() + ".part";
    SNDFILE* handle = library.sf_open(part.c_str(), SFM_WRITE, &info);
    // No handle exists after a failed open, so the reason is asked for with a null one.
    if (handle == nullptr)
    {
        error = "Cannot write " + part.string() + ": " + library.sf_strerror(nullptr);
        return false;
    }
    const std::string name = file.stem().string();
    const auto frames = static_cast<uint64_t>(sample.seconds * sample.sampleRate);
    // One float per channel per frame: 2.0 seconds at 44100 Hz in stereo is 88200 frames and
    // 176400 floats.
    std::vector<float> buffer(static_cast<size_t>(frames) * static_cast<size_t>(sample.channels));
    GeneratedSamplesNoise noise;
    // Frames outside and channels inside give the interleaved order sf_writef_float expects. It
    // also fixes the order of the noise draws, and with a fresh generator per file the samples
    // computed do not depend on which other files are written.
    for (uint64_t i = 0; i < frames; ++i)
        for (int c = 0; c < sample.channels; ++c)
            buffer[static_cast<size_t>(i) * static_cast<size_t>(sample.channels) + static_cast<size_t>(c)] =
                GeneratedSamplesValue(name, i, c, sample.sampleRate, noise);
    const sf_count_t written = library.sf_writef_float(handle, buffer.data(), static_cast<sf_count_t>(frames));
    // Closing completes the file's header and data, so it has to come before the rename; the
    // handle is also released on the short-write path.
    library.sf_close(handle);
    std::error_code failure;
    if (written != static_cast<sf_count_t>(frames))
    {
        error = "Cannot write " + part.string() + ": only " + std::to_string(written) + " frames written";
        fs::remove(part, failure);
        return false;
    }
    fs::rename(part, file, failure);
    if (failure)
    {
        error = "Cannot name " + file.string() + ": " + failure.message();
        return false;
    }
    return true;
}

} // namespace

const std::vector<GeneratedSample>& GeneratedSampleList()
{
    static const std::vector<GeneratedSample> list{
        {"Factory/Drums/Kick.wav", 1, 44100, 0.6},         {"Factory/Drums/Snare.wav", 1, 44100, 0.4},
        {"Factory/Drums/Hat.flac", 1, 44100, 0.2},         {"Factory/Tones/Sine.flac", 1, 48000, 1.0},
        {"Factory/Tones/Saw.wav", 1, 48000, 1.0},          {"Factory/Tones/Square.flac", 1, 48000, 1.0},
        {"Factory/Textures/Noise Pad.wav", 2, 44100, 2.0}, {"User/My Samples/Sweep.wav", 1, 44100, 1.5},
        {"Factory/Drums/Layers/Pulse.wav", 1, 44100, 0.5},
    };
    return list;
}

std::string GallerySampleRoot()
{
    std::string dataHome;
    if (!Platform::GetDataHome(dataHome))
        return {};
    return dataHome + "/Tarvel/Gallery/Samples";
}

bool WriteGeneratedSamples(const std::string& root, std::string& error)
{
    try
    {
        const fs::path base(root);
        // Read once before the loop, because writing the first "User/" entry creates that folder
        // and a later check would then skip the remaining user entries.
        const bool userAreaExists = fs::exists(base / "User");
        for (const GeneratedSample& sample : GeneratedSampleList())
        {
            const fs::path file = base / sample.path;
            // Existence is the sole test for a file: one with other contents under the same name
            // is kept.
            if (fs::exists(file) || (sample.path.rfind("User/", 0) == 0 && userAreaExists))
                continue;
            fs::create_directories(file.parent_path());
            if (!GeneratedSamplesWrite(file, sample, error))
                return false;
        }
        return true;
    }
    catch (const std::exception& exception)
    {
        // A folder that cannot be made, or libsndfile missing.
        error = exception.what();
        return false;
    }
}

} // namespace Tarvel::Gallery
