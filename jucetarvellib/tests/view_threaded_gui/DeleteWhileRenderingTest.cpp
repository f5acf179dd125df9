// The message thread deletes and adds components while the render thread draws frames
// continuously: the frames touch the tree only under the message-manager lock.

#include <gtest/gtest.h>

#include "ViewGLSupport.h"
#include "core/view/IOpenGLBackground.h"

using namespace ViewGL;

namespace
{
class Sky : public SmartComponent, public IOpenGLBackground
{
public:
    Sky()
        : SmartComponent("sky")
    {
    }
    void RenderOpenGLBackground(float time) override { lastTime = time; }
    float lastTime = 0.0f;
};
} // namespace

TEST(ViewGLThreads, ChildrenDeletedWhileFramesRender)
{
    GLView gl(300, 200);
    auto* sky = new Sky;
    gl.comp.AddSmartChild(sky);
    gl.comp.SetOpenGLBackground(sky); // continuous frames
    ASSERT_TRUE(gl.Attach());
    const uint64_t startFrames = gl.comp.GetFrameCount();
    const auto end = std::chrono::steady_clock::now() + 1500ms;
    int round = 0;
    // At least three rounds, however slow the machine (ThreadSanitizer, a loaded CI host).
    while (round < 3 || std::chrono::steady_clock::now() < end)
    {
        std::vector<SmartComponent*> added;
        for (int i = 0; i < 20; ++i)
        {
            SmartComponent* child = i % 2 == 0 ? static_cast<SmartComponent*>(new OpenGLRenderedSmartComponent("gl"))
                                               : new SmartComponent("plain");
            child->setBounds((i * 13) % 280, (i * 7) % 180, 20, 20);
            child->SetOpenGLOverlayColour(juce::Colours::blue.withAlpha(0.5f));
            gl.comp.addAndMakeVisible(child);
            gl.comp.AddSmartChild(child);
            child->AttachToParentGLContext();
            if (gl.comp.GetContext() != nullptr && gl.comp.HasRenderedFrame())
                child->OpenGLContextCreated();
            added.push_back(child);
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil(3);
        for (SmartComponent* child : added)
            gl.comp.DeleteSmartChild(child);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
        ++round;
    }
    EXPECT_TRUE(gl.comp.WaitForFrames(3));
    EXPECT_GT(gl.comp.GetFrameCount(), startFrames + 3);
    EXPECT_GT(sky->lastTime, 0.0f) << "the background saw the animation clock advance";
}
