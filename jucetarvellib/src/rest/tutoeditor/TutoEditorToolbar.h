#pragma once

// The strip at the top of the tutorial editor: the loaded tutorial's name, a menu of whole-
// tutorial commands (new, duplicate, load, import, delete, export, run), "Save", and a
// "Migration" button that anchors the zones of every tutorial file. Naming a tutorial and
// confirming a deletion happen in the strip itself (its three sets of controls).
//
// Thread: message thread only; the menu, the folder chooser, the import dialog and the
// migration block the message thread while they run.

#include "TELookAndFeel.h"
#include "TutorialImport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "KeptTextEditor.h"

#include <functional>
#include <memory>
#include <string>

namespace Tarvel::JuceTarvelLib
{
class TarvelDialog;
}

namespace Tarvel::JuceTarvelLib::TutoEditor
{

class ContentWindow;
class TutoEditorController;

class TutoEditorToolbar : public juce::Component, public juce::Button::Listener
{
public:
    enum Mode : int
    {
        ToolbarNormal = 0,
        ToolbarNameEntry = 1,
        ToolbarDeleteConfirm = 2,
    };
    enum MenuId : int
    {
        MenuNew = 1,
        MenuDuplicate = 2,
        MenuDelete = 3,
        MenuExport = 4,
        MenuExportAll = 5,
        MenuRunTuto = 6,
        MenuParseGoogleDocs = 7,
        MenuFirstTutorial = 8,
    };

    TutoEditorToolbar(TutoEditorController& controller, ContentWindow& contentWindow);
    ~TutoEditorToolbar() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void SetMode(int mode);
    // "Save": saves the tutorial, the title then saying whether it was saved and why not.
    bool SaveAndShow();

    // The "Menu" button's menu, and what a chosen id does.
    juce::PopupMenu BuildMenu() const;
    void HandleMenuResult(int id);
    // Loads the tutorial of that name for editing, as its menu item does (an opener that opens
    // the editor on a tutorial calls it): its title shows, with "Save".
    void OpenTutorial(const std::string& name);
    // Opens the import dialog and runs it modally.
    void OpenParseDialog();
    // The dialog's "Parse": true when new tutorials were moved in.
    bool ParseTutorials(TarvelDialog* dialog);
    void RunMigration();

    // Seams: the menu and the folder chooser run modally by default; tests answer them.
    std::function<int(juce::PopupMenu& menu, juce::Component& target)> showMenu;
    std::function<juce::String(const juce::String& title)> chooseFolder;
    // Where the parser is found and how long it may run.
    TutorialImport import;

    TELookAndFeel lookAndFeel;
    TutoEditorController& controller;
    ContentWindow& contentWindow;
    juce::TextButton menuButton{"Menu"};
    juce::TextButton migrationButton{"Migration"};
    juce::Label titleLabel;
    juce::TextButton saveButton{"Save"};
    juce::Label namePrompt{{}, "Define the tutorial title:"};
    KeptTextEditor nameField;
    juce::TextButton nameSaveButton{"Save"};
    juce::TextButton cancelButton{"Cancel"};
    juce::Label nameTakenLabel{{}, "Name already exists, save under another name."};
    juce::TextButton yesButton{"Yes"};
    juce::TextButton noButton{"No"};
    juce::Label deleteQuestion{{}, "Delete the current tutorial ?"};
    std::unique_ptr<TarvelDialog> parseDialog;
    juce::Colour backgroundColour;
    bool duplicate = false;
};

} // namespace Tarvel::JuceTarvelLib::TutoEditor
