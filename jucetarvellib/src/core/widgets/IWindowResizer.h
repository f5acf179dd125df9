#pragma once

// A window-size button: grows the interface's root view by a fixed amount while it is on and
// shrinks it back when it goes off. The root view is the one the button's render context
// renders; until the view has set up its rendering the resize is retried every 50 ms.
//
// Thread: the message thread only (the retry timer fires there too).

#include <juce_events/juce_events.h>

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
struct OpenGLRenderContext;
}

// How much a window-size button adds, in unscaled pixels ("width-resize", "height-resize").
struct ResizerAttributes
{
    int widthResize = 0;
    int heightResize = 0;
};

class IWindowResizer : public juce::Timer
{
public:
    static constexpr int kRetryPeriodMs = 50;

    ~IWindowResizer() override { stopTimer(); }

    // Called at the end of the build and after each resolution change (which sets the view
    // to its plain size): a button that is on grows the view once.
    virtual void ApplyInitialState() = 0;
    // Grows (enlarge) or shrinks the context's view by the button's amounts times the render
    // scale; without a view yet, remembers to retry.
    void ResizeWindow(DeclarativeUI::OpenGLRenderContext* context, bool enlarge);
    void timerCallback() override;

    bool IsRetryPending() const { return m_retryPending; }

protected:
    virtual const ResizerAttributes& GetResizerAttributes() const = 0;
    virtual bool GetResizerToggleState() const = 0;
    virtual DeclarativeUI::OpenGLRenderContext* GetResizerRenderContext() const = 0;

private:
    bool m_retryPending = false;
};

} // namespace Tarvel::JuceTarvelLib
