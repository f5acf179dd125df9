#include "gui/app/ScreenshotWriter.h"

#include <cstdio>

#include "platform/AtomicFile.h"

namespace Tarvel::Baltaro
{

ScreenshotWriter::ScreenshotWriter(juce::Component& component, std::string file, ReadyCheck readyCheck,
                                   std::chrono::milliseconds limit, Finish onFinish)
    : target(component), path(std::move(file)), ready(std::move(readyCheck)), finish(std::move(onFinish)),
      deadline(std::chrono::steady_clock::now() + limit)
{
    JUCE_ASSERT_MESSAGE_THREAD
    startTimer(50);
}

ScreenshotWriter::~ScreenshotWriter()
{
    stopTimer();
}

bool ScreenshotWriter::WritePng(juce::Component& component, const std::string& file, std::string& why)
{
    if (component.getWidth() <= 0 || component.getHeight() <= 0)
    {
        why = "the interface has no size";
        return false;
    }
    const juce::Image image = component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat format;
    if (!image.isValid() || !format.writeImageToStream(image, png))
    {
        why = "the picture could not be encoded";
        return false;
    }
    return Platform::WriteFileAtomically(file, std::string_view(static_cast<const char*>(png.getData()), png.getDataSize()),
                                         &why);
}

void ScreenshotWriter::timerCallback()
{
    if (ended)
        return;
    if (!ready())
    {
        if (std::chrono::steady_clock::now() < deadline)
            return;
        std::fprintf(stderr, "quillet-console: no screenshot: the interface did not show the unit's state in time\n");
        End(1);
        return;
    }
    std::string why;
    if (!WritePng(target, path, why))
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
        finish(exitCode);
        return;
    }
    juce::JUCEApplicationBase::getInstance()->setApplicationReturnValue(exitCode);
    juce::JUCEApplicationBase::quit();
}

} // namespace Tarvel::Baltaro
