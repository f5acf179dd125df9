#pragma once

// The tutorial editor's window: the controller and the content window (toolbar, step list with
// its three step buttons, and step editor), rebuilt from the controller whenever it notifies.
//
// Thread: message thread only.

#include "TELookAndFeel.h"
#include "TutoEditorController.h"
#include "TutoEditorToolbar.h"
#include "TutoStepEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>

namespace Tarvel::JuceTarvelLib::TutoEditor
{

// One row of the step list: a toggle whose click makes its step current, with a "Remove" button.
class TutoStepItem : public juce::ToggleButton, public juce::Button::Listener
{
public:
    static constexpr size_t MaxTitleLength = 50;

    TutoStepItem(TutoEditorController& controller, unsigned int position, const std::string& title, int stepId,
                 bool current);
    ~TutoStepItem() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void buttonClicked(juce::Button* button) override;

    // The title as a row shows it: its first 50 characters, line feeds removed.
    static juce::String ShownTitle(const std::string& title);

    TELookAndFeel lookAndFeel;
    TutoEditorController& controller;
    juce::Label stepLabel;
    juce::Label titleLabel;
    juce::TextButton removeButton{"Remove"};
    int stepId;
    juce::Colour backgroundColour;
    juce::Colour currentFrameColour;
    juce::Colour hoverColour;
    bool hovered = false;
    bool current;
};

class ContentWindow : public juce::Component, public juce::Button::Listener, public TutoCompObserver
{
public:
    explicit ContentWindow(TutoEditorController& controller);
    ~ContentWindow() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void Refresh() override;

    // Swaps the current step with its neighbour (-1 up, +1 down), in the list and the document.
    void MoveCurrentStep(int direction);
    TutoStepItem* Row(int index) const;

    TELookAndFeel lookAndFeel;
    TutoEditorController& controller;
    juce::Colour backgroundColour;
    TutoEditorToolbar toolbar;
    TutoStepEditor stepEditor;
    juce::Component stepsContainer;
    juce::Viewport stepsViewport;
    juce::TextButton newStepButton{"New Step"};
    juce::TextButton moveUpButton{"Move Up"};
    juce::TextButton moveDownButton{"Move Down"};
};

class TutoEditorWindow : public juce::DocumentWindow
{
public:
    // The controller's arguments; the window is neither placed nor shown here (the opener does it).
    TutoEditorWindow(const juce::String& title, juce::Colour background, int buttons, IPresetManager* presetManager,
                     TutorialAction* tutorialAction, TutoZoneSelection* zoneSelection,
                     DeclarativeUI::SShared* uiBuilder, bool migrationAllowed);
    ~TutoEditorWindow() override;

    void closeButtonPressed() override;

    // The opener's window: titled "Tutorial Editor", resizable, placed on the main display.
    static std::unique_ptr<TutoEditorWindow> Open(IPresetManager* presetManager, TutorialAction* tutorialAction,
                                                  TutoZoneSelection* zoneSelection, DeclarativeUI::SShared* uiBuilder,
                                                  bool migrationAllowed, std::function<void()> onClose);

    std::function<void()> closeCallback;
    TutoEditorController controller;
    ContentWindow content;
};

} // namespace Tarvel::JuceTarvelLib::TutoEditor
