#pragma once

#include <chrono>
#include <functional>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tarvel::Baltaro
{

// Writes a picture of a component as PNG once it is ready and shows more than one colour,
// then ends the application: exit code 0 when the file was written, 1 when it could not be
// (not ready in time, or the file could not be written; the reason goes to standard error),
// 3 when the unit asked for is not there.
// Message thread.
class ScreenshotWriter : private juce::Timer
{
public:
    using ReadyCheck = std::function<bool()>;
    // Called with the exit code instead of quitting the application (tests).
    using Finish = std::function<void(int exitCode)>;
    // Why no picture can come (the unit asked for is not connected), or empty while one may:
    // the writer then ends at once with kRefusedExitCode and the reason on standard error.
    using RefusalCheck = std::function<std::string()>;
    static constexpr int kRefusedExitCode = 3;

    ScreenshotWriter(juce::Component& target, std::string path, ReadyCheck ready,
                     std::chrono::milliseconds limit = std::chrono::seconds(60), Finish finish = {},
                     RefusalCheck refusal = {});
    ~ScreenshotWriter() override;

    // The component painted on black, opaque; invalid when it has no size.
    static juce::Image Paint(juce::Component& component);
    // True for an invalid image or one of a single colour.
    static bool IsBlank(const juce::Image& image);
    // Writes the image as PNG (through a temporary file); false with the reason when it fails.
    static bool WritePng(const juce::Image& image, const std::string& path, std::string& why);

private:
    void timerCallback() override;
    void End(int exitCode);

    juce::Component& target;
    std::string path;
    ReadyCheck ready;
    Finish finish;
    RefusalCheck refusal;
    std::chrono::steady_clock::time_point deadline;
    bool ended = false;
};

} // namespace Tarvel::Baltaro
