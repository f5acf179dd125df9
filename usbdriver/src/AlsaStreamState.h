#pragma once

#include <cstdint>
#include <string>
#include <vector>

// While the kernel's audio driver holds a unit's audio interfaces, the unit refuses class
// requests from anyone else; its rate is then read from what ALSA shows of the streams.
namespace Tarvel::UsbDriver
{

// The card folder ("<root>/cardN") of the unit at bus/address with these ids; empty when
// ALSA shows no such card. root is normally /proc/asound.
std::string FindAlsaCard(const std::string& root, uint16_t vendorId, uint16_t productId, uint8_t bus, uint8_t address);

// The rate of a running stream in the text of a cardN/streamM file, or of an open PCM in the
// text of a hw_params file; 0 when the text names none. Lines are read as given: a rate
// outside 1 to 10 MHz or a malformed number counts as none.
uint32_t ParseAlsaStreamRate(const std::string& text);

// The rate of the card's running streams (streamM files, then the PCMs' hw_params); 0 when
// no stream runs.
uint32_t ReadAlsaCardRate(const std::string& cardFolder);

// The USB interfaces the card's streams are made of, as its streamM files name them
// ("Interface N" under each direction's formats, "Interface = N" while it runs), each once, in
// the order found; none for a card with no stream file.
std::vector<int> AlsaCardStreamInterfaces(const std::string& cardFolder);

// The audio server of this user that is running (PipeWire, PulseAudio or JACK), for the
// message of a refused rate change; "the audio server" when none is found. procRoot is
// normally /proc.
std::string RunningAudioServer(const std::string& procRoot);

} // namespace Tarvel::UsbDriver
