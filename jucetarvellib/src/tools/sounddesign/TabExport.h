#pragma once

// The "Export" page: buttons that start the controller's reports on the chosen pack or on the
// presets selected in the result list, and keep the export folder. Each button gathers its inputs (a folder) and hands one controller method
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
    // A file to write chosen in the desktop's save dialog, proposed at initialFile; empty when
    // cancelled.
    using FileSaver = std::function<std::string(const std::string& title, const std::string& initialFile,
                                                const std::string& pattern)>;

    explicit TabExport(SoundDesignerModeController* controller);
    ~TabExport() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    FolderChooser chooseFolder;
    FileSaver chooseFileToSave;

    juce::TextButton yamlButton{"Export to Yaml"};
    juce::TextButton csvButton{"Export to .CSV"};
    juce::TextButton commentsButton{"Export Comments"};
    juce::TextButton artistsButton{"Export Artists"};
    juce::TextButton spellButton{"Spell Issues"};
    juce::Label actionsLabel{{}, "Actions on presets selected in the result list:"};
    juce::TextButton allParamsButton{"Export all params\nto .CSV"};
    juce::TextButton diffButton{"Export diff between\npresets to .CSV"};
    juce::TextButton folderButton{"Select Folder"};
    juce::Label folderLabel;

private:
    void ExportParameters(bool diffOnly);

    SDLookAndFeel look;
    SoundDesignerModeController* controller;
    juce::Colour background;
};

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager
