#pragma once

// The "Export" page: buttons that start the controller's reports on the chosen pack or on the
// presets selected in the result list, and keep the export folder. Each button gathers its inputs (a folder) and hands one controller method
// to its task runner. Message thread only.

#include "rest/sounddesign/SDLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>
#include <vector>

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

    // A file to read chosen in the desktop's open dialog; empty when cancelled.
    using FileOpener = std::function<std::string(const std::string& title, const std::string& pattern)>;
    // Shows the menu at the component and answers the chosen id (0 when dismissed).
    using MenuRunner = std::function<int(const juce::PopupMenu& menu, juce::Component& target)>;

    // The banks a factory import may fill: the effect products' four, else two.
    static std::vector<std::string> FactoryBankNames();

    FolderChooser chooseFolder;
    FileSaver chooseFileToSave;
    FileOpener chooseFileToOpen;
    MenuRunner runMenu;

    juce::TextButton yamlButton{"Export to Yaml"};
    juce::TextButton inAppButton{"Export to InApp"};
    juce::TextButton csvButton{"Export to .CSV"};
    juce::TextButton commentsButton{"Export Comments"};
    juce::TextButton artistsButton{"Export Artists"};
    juce::TextButton spellButton{"Spell Issues"};
    juce::Label actionsLabel{{}, "Actions on presets selected in the result list:"};
    juce::TextButton importDefaultButton{"Import As Default"};
    juce::TextButton importFactoryButton{"Import As Factory"};
    juce::TextButton allParamsButton{"Export all params\nto .CSV"};
    juce::TextButton diffButton{"Export diff between\npresets to .CSV"};
    juce::TextButton folderButton{"Select Folder"};
    juce::Label folderLabel;

private:
    void ExportParameters(bool diffOnly);
    void Import(bool asFactory);

    SDLookAndFeel look;
    SoundDesignerModeController* controller;
    juce::Colour background;
};

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager
