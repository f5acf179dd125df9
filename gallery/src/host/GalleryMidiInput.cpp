/*
 * Passes controller messages from a MIDI device to the MIDI learn, crossing from the device's
 * callback thread to the message thread. Open creates a Port, which owns the device and is its
 * callback; each message is copied into a queued call. A shared flag lets calls still queued find
 * out that their Port is gone.
 */
#include "host/GalleryMidiInput.h"

#include <atomic>

#include <juce_audio_devices/juce_audio_devices.h>

#include "CLog.h"
#include "host/GalleryMidiLearn.h"

namespace Tarvel::Gallery
{

// The open device and its callback; messages queued for the message thread check that the
// port still exists when they are handled.
struct GalleryMidiInput::Port : public juce::MidiInputCallback
{
    explicit Port(GalleryMidiLearn& owner)
        : learn(owner)
    {
    }
    // The flag falls first, so calls already queued do nothing when their turn comes.
    ~Port() override
    {
        *alive = false;
        if (device != nullptr)
            device->stop();
    }
    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) override
    {
        if (!message.isController())
            return;
        const int controller = message.getControllerNumber();
        // JUCE counts channels from 1 to 16, the MIDI learn from 0 to 15: channel 1 becomes 0.
        const int channel = message.getChannel() - 1;
        const int value = message.getControllerValue();
        // The call holds its own share of the flag, which therefore outlives the port; the port
        // itself may be touched only after the flag has been read as true.
        juce::MessageManager::callAsync([this, token = alive, controller, channel, value] {
            if (*token)
                learn.HandleController(controller, channel, value);
        });
    }

    GalleryMidiLearn& learn;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
    std::unique_ptr<juce::MidiInput> device;
};

GalleryMidiInput::GalleryMidiInput(GalleryMidiLearn& learn)
    : m_learn(learn)
{
}

// Defined here because the unique_ptr can destroy a Port only where its full type is known.
GalleryMidiInput::~GalleryMidiInput() = default;

bool GalleryMidiInput::Open()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_port != nullptr)
        return true;
    const juce::Array<juce::MidiDeviceInfo> inputs = juce::MidiInput::getAvailableDevices();
    if (inputs.isEmpty())
    {
        CLog::Log("midi", CLog::Notice, "No MIDI input on this machine: the on-screen keyboard is the MIDI source");
        return false;
    }
    auto port = std::make_unique<Port>(m_learn);
    port->device = juce::MidiInput::openDevice(inputs.getFirst().identifier, port.get());
    if (port->device == nullptr)
    {
        CLog::Log("midi", CLog::Warning,
                  "The MIDI input \"" + inputs.getFirst().name.toStdString() + "\" could not be opened");
        return false;
    }
    port->device->start();
    CLog::Log("midi", CLog::Notice, "MIDI input \"" + inputs.getFirst().name.toStdString() + "\" opened");
    // Kept only once the device runs, so a failed attempt leaves no port and a later Open tries
    // again.
    m_port = std::move(port);
    return true;
}

std::string GalleryMidiInput::PortName() const
{
    return m_port != nullptr && m_port->device != nullptr ? m_port->device->getName().toStdString() : std::string();
}

} // namespace Tarvel::Gallery
