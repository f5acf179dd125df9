#pragma once

// The "Sound Design Manager" window: the toolbar above, the pages "Validation", "Utilities" and
// "Export" in the middle and the information bar below, all driven by one controller that the
// window creates first and deletes last. The preset browser's hidden menu opens it. Message
// thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace Tarvel::JuceTarvelLib
{
class IPresetManager;
}

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

class BottomInfoBar;
class SoundDesignerModeController;
class Tab;
class ToolbarSoundDesigner;

class ContentWindow : public juce::Component
{
public:
    ContentWindow(ToolbarSoundDesigner* toolbar, BottomInfoBar* infoBar, Tab* tabs);

    void paint(juce::Graphics& g) override;
    // A thirty-second of the height above, a twenty-fourth below, the pages between.
    void resized() override;

private:
    juce::Colour background{0xff1b1b20};
    ToolbarSoundDesigner* toolbar;
    BottomInfoBar* infoBar;
    Tab* tabs;
};

class SoundDesignerWindow : public juce::DocumentWindow
{
public:
    SoundDesignerWindow(IPresetManager* presetManager, bool notAlwaysOnTop, float screenWidth, float screenHeight);
    ~SoundDesignerWindow() override;

    // The window's place on a main display's user area of that size: centred, three eighths of
    // its width and seven eighths of its height.
    static juce::Rectangle<int> BoundsOnDisplay(int width, int height);
    // Opens a new window on the main display in place of the one held (nothing without a main
    // display); its close button deletes it.
    static void Open(IPresetManager* presetManager, std::unique_ptr<SoundDesignerWindow>& holder);

    void Build();
    void closeButtonPressed() override;

    std::function<void()> onClose;

    SoundDesignerModeController* GetController() const { return controller.get(); }
    Tab* GetTabs() const { return tabs.get(); }
    ToolbarSoundDesigner* GetToolbar() const { return toolbar.get(); }
    BottomInfoBar* GetInfoBar() const { return infoBar.get(); }
    ContentWindow* GetContent() const { return content.get(); }

protected:
    IPresetManager* GetPresetManager() const { return presetManager; }
    virtual std::unique_ptr<SoundDesignerModeController> CreateController();
    virtual std::unique_ptr<Tab> CreateTabs();
    virtual std::unique_ptr<ToolbarSoundDesigner> CreateToolbar();
    virtual std::unique_ptr<BottomInfoBar> CreateInfoBar();

private:
    IPresetManager* presetManager;
    // Destroyed in the reverse order: content, bar, toolbar, pages, then the controller.
    std::unique_ptr<SoundDesignerModeController> controller;
    std::unique_ptr<Tab> tabs;
    std::unique_ptr<ToolbarSoundDesigner> toolbar;
    std::unique_ptr<BottomInfoBar> infoBar;
    std::unique_ptr<ContentWindow> content;
    bool notAlwaysOnTop;
    float screenWidth;
    float screenHeight;
};

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager
