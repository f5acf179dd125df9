#pragma once

// The "Export" page: buttons that start the controller's reports on the chosen pack and keep
// the export folder. Each button gathers its inputs (a folder) and hands one controller method
// to its task runner. Message thread only.

#include "tools/sounddesign/SDLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

class SoundDesignerModeController;

class TabExport : public juce::Component, public juce::Button::Listener
{
public:
    // A folder chosen in the desktop's dialog; empty when cancelled.
    using FolderChooser = std::function<std::string(const std::string& title)>;

    explicit TabExport(SoundDesignerModeController* controller);
    ~TabExport() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    FolderChooser chooseFolder;

    juce::TextButton yamlButton{"Export to Yaml"};
    juce::TextButton csvButton{"Export to .CSV"};
    juce::TextButton commentsButton{"Export Comments"};
    juce::TextButton artistsButton{"Export Artists"};
    juce::TextButton spellButton{"Spell Issues"};
    juce::Label actionsLabel{{}, "Actions on presets selected in the result list:"};
    juce::TextButton folderButton{"Select Folder"};
    juce::Label folderLabel;

private:
    SDLookAndFeel look;
    SoundDesignerModeController* controller;
    juce::Colour background;
};

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager
