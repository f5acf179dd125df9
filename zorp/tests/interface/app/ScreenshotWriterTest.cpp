// The picture of the interface: taken once ready and not blank, written as PNG, and a clear
// failure (exit code 1, no file) when it cannot be.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "BasicToolsTestSupport.h"
#include "gui/app/ScreenshotWriter.h"

namespace
{

using namespace std::chrono_literals;
using Tarvel::Baltaro::ScreenshotWriter;

class Painted : public juce::Component
{
public:
    void paint(juce::Graphics& g) override
    {
        if (!painting)
            return;
        g.fillAll(juce::Colours::darkgrey);
        g.setColour(juce::Colours::red);
        g.fillRect(10, 10, 20, 20);
    }
    bool painting = true;
};

// Runs the message loop until the writer ends; the exit code it gave.
std::optional<int> RunWriter(juce::Component& component, const std::string& path, std::function<bool()> ready,
                             std::chrono::milliseconds limit)
{
    std::optional<int> exitCode;
    ScreenshotWriter writer(component, path, std::move(ready), limit, [&](int code) { exitCode = code; });
    for (int i = 0; i < 400 && !exitCode; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    return exitCode;
}

TEST(ScreenshotWriter, WritesThePictureOnceReady)
{
    TestSupport::TempFolder folder("qc-shot");
    const std::string path = (folder.Path() / "shot.png").string();
    Painted component;
    component.setSize(64, 48);
    int asked = 0;
    EXPECT_EQ(RunWriter(
                  component, path, [&] { return ++asked > 3; }, 10s),
              0);
    EXPECT_GT(asked, 3);
    const juce::Image image = juce::ImageFileFormat::loadFrom(juce::File(path));
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getWidth(), 64);
    EXPECT_EQ(image.getPixelAt(20, 20), juce::Colours::red);
    EXPECT_EQ(image.getPixelAt(50, 40), juce::Colours::darkgrey);
}

TEST(ScreenshotWriter, FailsWithoutAFileWhenItCannot)
{
    TestSupport::TempFolder folder("qc-shot");
    Painted component;
    component.setSize(64, 48);
    // Never ready, and ready but blank: both end at the limit.
    EXPECT_EQ(RunWriter(
                  component, (folder.Path() / "a.png").string(), [] { return false; }, 100ms),
              1);
    component.painting = false;
    EXPECT_EQ(RunWriter(
                  component, (folder.Path() / "b.png").string(), [] { return true; }, 100ms),
              1);
    // A folder that does not exist.
    component.painting = true;
    EXPECT_EQ(RunWriter(
                  component, (folder.Path() / "none/c.png").string(), [] { return true; }, 10s),
              1);
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

} // namespace
