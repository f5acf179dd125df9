/*
 * A 50 ms timer drives the work: a tick asks for a refusal first, then for readiness, then paints,
 * and a blank result waits for the next tick. Refusal, timeout, a failed write and success all
 * leave through End, which stops the timer before it reports the exit code. The painting, blank
 * test and encoding are static and keep no state between ticks.
 */
#include "gui/app/ScreenshotWriter.h"

#include <cstdio>

#include "platform/AtomicFile.h"

namespace Tarvel::Baltaro
{

// The component is held by reference, so it must outlive the writer. The limit counts from
// construction, not from the first time the component is ready.
ScreenshotWriter::ScreenshotWriter(juce::Component& component, std::string file, ReadyCheck readyCheck,
                                   std::chrono::milliseconds limit, Finish onFinish, RefusalCheck refusalCheck)
    : target(component)
    , path(std::move(file))
    , ready(std::move(readyCheck))
    , finish(std::move(onFinish))
    , refusal(std::move(refusalCheck))
    , deadline(std::chrono::steady_clock::now() + limit)
{
    JUCE_ASSERT_MESSAGE_THREAD
    startTimer(50);
}

ScreenshotWriter::~ScreenshotWriter()
{
    stopTimer();
}

juce::Image ScreenshotWriter::Paint(juce::Component& component)
{
    if (component.getWidth() <= 0 || component.getHeight() <= 0)
        return {};
    // Opaque, on the window's black, as the window shows it.
    juce::Image image(juce::Image::RGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g(image);
    g.fillAll(juce::Colours::black);
    g.drawImageAt(component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f), 0, 0);
    return image;
}

bool ScreenshotWriter::IsBlank(const juce::Image& image)
{
    if (!image.isValid())
        return true;
    const juce::Colour first = image.getPixelAt(0, 0);
    // Samples every second pixel of every second row: a 1000 x 600 picture takes at most 150000
    // reads, and the first differing pixel ends the scan.
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
            if (image.getPixelAt(x, y) != first)
                return false;
    return true;
}

bool ScreenshotWriter::WritePng(const juce::Image& image, const std::string& file, std::string& why)
{
    juce::MemoryOutputStream png;
    juce::PNGImageFormat format;
    if (!image.isValid() || !format.writeImageToStream(image, png))
    {
        why = "the picture could not be encoded";
        return false;
    }
    // The PNG is complete in memory by now, so an encoding failure never reaches the file.
    return Platform::WriteFileAtomically(
        file, std::string_view(static_cast<const char*>(png.getData()), png.getDataSize()), &why);
}

void ScreenshotWriter::timerCallback()
{
    if (ended)
        return;
    if (refusal)
        if (const std::string why = refusal(); !why.empty())
        {
            std::fprintf(stderr, "quillet-console: no screenshot: %s\n", why.c_str());
            End(kRefusedExitCode);
            return;
        }
    // A picture of nothing but one colour is taken again: the interface is still being laid
    // out or painted.
    juce::Image image;
    // Until ready, the image stays invalid, which IsBlank counts as blank, so both waits share one
    // deadline.
    if (ready())
        image = Paint(target);
    if (IsBlank(image))
    {
        // Checked only after a blank result: a good picture on a late tick is still written.
        if (std::chrono::steady_clock::now() < deadline)
            return;
        std::fprintf(stderr, "quillet-console: no screenshot: the interface did not show the unit's state in time\n");
        End(1);
        return;
    }
    std::string why;
    if (!WritePng(image, path, why))
    {
        std::fprintf(stderr, "quillet-console: no screenshot written to %s: %s\n", path.c_str(), why.c_str());
        End(1);
        return;
    }
    End(0);
}

void ScreenshotWriter::End(int exitCode)
{
    ended = true;
    stopTimer();
    if (finish)
    {
        // With a callback the application keeps running and its return value is left alone.
        finish(exitCode);
        return;
    }
    juce::JUCEApplicationBase::getInstance()->setApplicationReturnValue(exitCode);
    juce::JUCEApplicationBase::quit();
}

} // namespace Tarvel::Baltaro
