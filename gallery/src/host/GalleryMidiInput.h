#pragma once

// The gallery's MIDI input port: the first MIDI input the machine offers (through JUCE's ALSA
// devices), opened once and kept open; its controller messages reach the MIDI learn on the
// message thread, like the on-screen keyboard's. A machine without one opens nothing.
//
// Thread: the message thread; the port's callback thread only hands messages over.

#include <memory>
#include <string>

namespace Tarvel::Gallery
{

class GalleryMidiLearn;

class GalleryMidiInput
{
public:
    explicit GalleryMidiInput(GalleryMidiLearn& learn);
    ~GalleryMidiInput();
    GalleryMidiInput(const GalleryMidiInput&) = delete;
    GalleryMidiInput& operator=(const GalleryMidiInput&) = delete;

    // Opens the first input when none is open; false when the machine has none or it cannot
    // be opened (logged).
    bool Open();
    // The open port's name; empty when none is open.
    std::string PortName() const;

private:
    struct Port;
    GalleryMidiLearn& m_learn;
    std::unique_ptr<Port> m_port;
};

} // namespace Tarvel::Gallery
