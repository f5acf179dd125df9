/*
 * Builds and tears down the window in a fixed order, because its parts are linked by raw pointers.
 * Open replaces the held window, then runs Build, which obtains the controller from a virtual
 * factory method, followed by the parts that receive its pointer. ContentWindow only arranges
 * these parts and owns none of them. Closing goes through onClose, which Open points at the
 * holder, so pressing the close button deletes the window.
 */
#include "rest/sounddesign/SoundDesignerWindow.h"

#include "rest/sounddesign/BottomInfoBar.h"
#include "rest/sounddesign/SoundDesignerModeController.h"
#include "rest/sounddesign/Tab.h"
#include "rest/sounddesign/ToolbarSoundDesigner.h"

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

ContentWindow::ContentWindow(ToolbarSoundDesigner* bar, BottomInfoBar* bottom, Tab* pages)
    : toolbar(bar)
    , infoBar(bottom)
    , tabs(pages)
{
    addAndMakeVisible(*toolbar);
    addAndMakeVisible(*tabs);
    addAndMakeVisible(*infoBar);
}

void ContentWindow::paint(juce::Graphics& g)
{
    g.fillAll(background);
}

void ContentWindow::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The divisions drop fractions and the pages receive the remainder: a height of 1000 gives 31
    // above, 41 below and 928 between.
    const int top = std::min(h, h / 32);
    toolbar->setBounds(0, 0, w, top);
    const int bottom = std::min(h - top, h / 24);
    infoBar->setBounds(0, h - bottom, w, bottom);
    tabs->setBounds(0, top, w, h - top - bottom);
}

SoundDesignerWindow::SoundDesignerWindow(IPresetManager* manager, bool notOnTop, float width, float height)
    : juce::DocumentWindow("Sound Design Manager", juce::Colour(0xfff0f0f0), juce::DocumentWindow::allButtons, true)
    , presetManager(manager)
    , notAlwaysOnTop(notOnTop)
    , screenWidth(width)
    , screenHeight(height)
{
}

SoundDesignerWindow::~SoundDesignerWindow()
{
    // The content is not owned by the base class and is destroyed before the base destructor runs,
    // so it is detached first.
    clearContentComponent();
}

juce::Rectangle<int> SoundDesignerWindow::BoundsOnDisplay(int W, int H)
{
    // An area of 1920 by 1080 gives x 600, y 68, width 720 and height 945.
    return {W / 2 - (3 * W) / 16, H / 2 - (7 * H) / 16, (3 * W) / 8, (7 * H) / 8};
}

void SoundDesignerWindow::Open(IPresetManager* manager, std::unique_ptr<SoundDesignerWindow>& holder)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display == nullptr)
        return;
    const juce::Rectangle<int> area = display->userArea;
    // The old window goes before its successor is constructed, so two never exist together.
    holder.reset();
    holder = std::make_unique<SoundDesignerWindow>(manager, true, static_cast<float>(area.getWidth()),
                                                   static_cast<float>(area.getHeight()));
    holder->Build();
    // The callback refers to the holder itself, which must therefore outlive the window.
    holder->onClose = [&holder] { holder.reset(); };
    holder->setBounds(BoundsOnDisplay(area.getWidth(), area.getHeight()));
    holder->setUsingNativeTitleBar(true);
    holder->setVisible(true);
}

std::unique_ptr<SoundDesignerModeController> SoundDesignerWindow::CreateController()
{
    return std::make_unique<SoundDesignerModeController>(presetManager, 0);
}

std::unique_ptr<ToolbarSoundDesigner> SoundDesignerWindow::CreateToolbar()
{
    return std::make_unique<ToolbarSoundDesigner>(controller.get());
}

std::unique_ptr<BottomInfoBar> SoundDesignerWindow::CreateInfoBar()
{
    return std::make_unique<BottomInfoBar>(controller.get(), &controller->progress, &controller->taskState);
}

std::unique_ptr<Tab> SoundDesignerWindow::CreateTabs()
{
    return std::make_unique<Tab>(controller.get(), toolbar.get(), screenWidth, screenHeight);
}

// Kept apart from the constructor, where a derived class's factory overrides would not be reached.
// It can run again: the old parts go before the controller they point to is replaced.
void SoundDesignerWindow::Build()
{
    JUCE_ASSERT_MESSAGE_THREAD
    clearContentComponent();
    content.reset();
    infoBar.reset();
    toolbar.reset();
    tabs.reset();
    controller = CreateController();
    toolbar = CreateToolbar();
    infoBar = CreateInfoBar();
    tabs = CreateTabs();
    content = std::make_unique<ContentWindow>(toolbar.get(), infoBar.get(), tabs.get());
    setContentNonOwned(content.get(), false);
    setAlwaysOnTop(!notAlwaysOnTop);
    setResizable(true, true);
}

// The callback may delete this window, so no member may be used after it.
void SoundDesignerWindow::closeButtonPressed()
{
    if (onClose)
        onClose();
}

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager
