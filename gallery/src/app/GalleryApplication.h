#pragma once

// The gallery program: one window titled "Tarvel Gallery" with the start page and the family
// pages, over the instrument's parameters and its generated signal. "--trace-parameters"
// writes each change of a parameter a widget makes to standard output as
// "parameter <name> = <value>", and each page that opens as "page <id> opened".
//
// Thread: the message thread only.

#include <future>
#include <thread>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tarvel
{
class XEventQueueWatch;
}

namespace Tarvel::Gallery
{

class GalleryView;
class GeneratedSignal;
class GeneratedLiveDisplays;
class GeneratedStream;
class InstrumentParameters;
class SamplesManager;

class GalleryApplication : public juce::JUCEApplication
{
public:
    static constexpr const char* kTitle = "Tarvel Gallery";

    GalleryApplication();
    ~GalleryApplication() override;

    const juce::String getApplicationName() override { return kTitle; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise(const juce::String& commandLine) override;
    void shutdown() override;

private:
    class Window;

    std::unique_ptr<InstrumentParameters> m_parameters;
    std::unique_ptr<GeneratedSignal> m_signal;
    std::unique_ptr<SamplesManager> m_samples;
    std::unique_ptr<GeneratedStream> m_stream;
    std::unique_ptr<GeneratedLiveDisplays> m_liveDisplays;
    std::unique_ptr<GalleryView> m_view;
    std::unique_ptr<Window> m_window;
    std::unique_ptr<XEventQueueWatch> m_xEvents;
    // Ends the children the toolkit left at the start, on a thread of its own: detached, so
    // that a quit ended at its deadline leaves no thread unjoined; shutdown waits for it.
    std::future<void> m_childrenSwept;
};

} // namespace Tarvel::Gallery
