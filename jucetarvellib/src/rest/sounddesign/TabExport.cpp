/*
 * Turns button presses into controller tasks, asking for a file, folder or bank first where the
 * action needs one. The dialogs and the menu are reached through replaceable function members, and
 * an unset one counts as a cancelled choice. Choices travel to the task either as fields set on
 * the controller before RunTask or as values copied into the task. A cancelled choice returns
 * before any task starts.
 */
#include "rest/sounddesign/TabExport.h"
#include "core/widgets/windows/ModalMenu.h"

#include <filesystem>
#include "core/dialogs/FileDialog.h"
#include "JuceText.h"

#include "core/presets/taxonomy/ProductCatalogue.h"
#include "rest/sounddesign/SoundDesignerModeController.h"

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

namespace
{

std::string ChooseFolder(const std::string& title)
{
    JuceTarvelLib::FileDialogRequest request;
    request.title = title;
    request.mode = JuceTarvelLib::FileDialogMode::Folder;
    return JuceTarvelLib::ChooseFile(request);
}

std::string ChooseFileToSave(const std::string& title, const std::string& initialFile, const std::string& pattern)
{
    JuceTarvelLib::FileDialogRequest request;
    request.title = title;
    request.startFolder = initialFile; // a folder, or a file in it
    request.wildcard = pattern;
    request.mode = JuceTarvelLib::FileDialogMode::Save;
    return JuceTarvelLib::ChooseFile(request);
}

std::string ChooseFileToOpen(const std::string& title, const std::string& pattern)
{
    JuceTarvelLib::FileDialogRequest request;
    request.title = title;
    request.wildcard = pattern;
    return JuceTarvelLib::ChooseFile(request);
}

// Where modal loops are not permitted no menu appears, and the answer 0 makes Import stop as if
// the menu had been dismissed.
int ShowMenu(const juce::PopupMenu& menu, juce::Component& target)
{
#if JUCE_MODAL_LOOPS_PERMITTED
    juce::PopupMenu shown(menu);
    return ShowMenuModally(shown, juce::PopupMenu::Options().withTargetComponent(&target));
#else
    (void)menu, (void)target;
    return 0;
#endif
}

} // namespace

// The order matters within one import: the menu numbers these names by position, and the answer is
// turned back into an index.
std::vector<std::string> TabExport::FactoryBankNames()
{
    if (PresetTaxonomy::IsCurrentProductEffect())
        return {"Factory", "Mono", "Stereo", "MonoToStereo"};
    return {"Factory", "Vintage Factory"};
}

TabExport::TabExport(SoundDesignerModeController* owner)
    : chooseFolder(&ChooseFolder)
    , chooseFileToSave(&ChooseFileToSave)
    , chooseFileToOpen(&ChooseFileToOpen)
    , runMenu(&ShowMenu)
    , controller(owner)
    , background(juce::Colour::fromString("FF27272d"))
{
    // The folder is refilled first because the label below shows its value.
    controller->RefillExportFolder();
    folderLabel.setText(Tarvel::ToJuceString(("Export Folder: " + controller->exportFolder)),
                        juce::dontSendNotification);
    folderLabel.setJustificationType(juce::Justification::centred);
    for (juce::TextButton* button :
         {&commentsButton, &artistsButton, &csvButton, &inAppButton, &spellButton, &folderButton, &allParamsButton,
          &diffButton, &importDefaultButton, &importFactoryButton})
    {
        button->setColour(juce::TextButton::buttonColourId, juce::Colour(0xff47464d));
        button->setColour(juce::TextButton::textColourOffId, juce::Colours::white);
        button->setLookAndFeel(&look);
        button->addListener(this);
        addAndMakeVisible(*button);
    }
    actionsLabel.setLookAndFeel(&look);
    addAndMakeVisible(actionsLabel);
}

// The look is declared after the buttons and labels, so it is destroyed before them; they must let
// go of it here.
TabExport::~TabExport()
{
    for (juce::Component* child : getChildren())
        child->setLookAndFeel(nullptr);
}

void TabExport::paint(juce::Graphics& g)
{
    g.fillAll(background);
}

// Rows are multiples of a sixteenth of the height and columns are sixths of the width. At 1200 by
// 800, b is 50 and c is 200: the export row starts at 50, the import row at 150 and the parameter
// row at 250. The actions label takes 213 to 238, between the last two.
void TabExport::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int b = h / 16;
    const int c = w / 6;
    folderLabel.setBounds(0, 0, w / 2, h / 32);
    folderButton.setBounds(w / 2, 0, w / 2, h / 32);
    yamlButton.setBounds(0, b, c, b);
    inAppButton.setBounds(c, b, c, b);
    csvButton.setBounds(2 * c, b, c, b);
    commentsButton.setBounds(3 * c, b, c, b);
    artistsButton.setBounds(4 * c, b, c, b);
    spellButton.setBounds(5 * c, b, c, b);
    actionsLabel.setBounds(0, 5 * b - (3 * b) / 4, w / 2, b / 2);
    importDefaultButton.setBounds(0, 3 * b, c, b);
    importFactoryButton.setBounds(c, 3 * b, c, b);
    allParamsButton.setBounds(0, 5 * b, c, b);
    diffButton.setBounds(c, 5 * b, c, b);
}

void TabExport::buttonClicked(juce::Button* button)
{
    SoundDesignerModeController* owner = controller;
    // Wraps a controller method without arguments as a task. The task captures the controller
    // pointer and the method, not this page.
    const auto task = [owner](void (SoundDesignerModeController::*method)()) {
        owner->RunTask([owner, method] { (owner->*method)(); }, true);
    };
    if (button == &csvButton)
        task(&SoundDesignerModeController::ExportToCsv);
    else if (button == &commentsButton)
        task(&SoundDesignerModeController::ExportCommentsToText);
    else if (button == &artistsButton)
        task(&SoundDesignerModeController::ExportArtistsToCsv);
    else if (button == &spellButton)
        task(&SoundDesignerModeController::ExportSpellIssuesToText);
    else if (button == &yamlButton)
        task(&SoundDesignerModeController::ExportToYaml);
    else if (button == &inAppButton)
        task(&SoundDesignerModeController::ExportToInApp);
    else if (button == &importDefaultButton || button == &importFactoryButton)
        Import(button == &importFactoryButton);
    else if (button == &allParamsButton || button == &diffButton)
        ExportParameters(button == &diffButton);
    else if (button == &folderButton)
    {
        const std::string folder = chooseFolder ? chooseFolder("Choose a directory...") : std::string();
        // A cancelled dialog leaves both the label and the controller's folder as they were.
        if (folder.empty())
            return;
        folderLabel.setText(Tarvel::ToJuceString(("Export path: " + folder)), juce::dontSendNotification);
        owner->SetExportFolder(folder);
    }
}

// Asks for the bank first, then the file, and writes to the controller only once both are known,
// so cancelling either leaves the earlier path and bank in place.
void TabExport::Import(bool asFactory)
{
    SoundDesignerModeController* owner = controller;
    std::string bank;
    if (asFactory)
    {
        const std::vector<std::string> banks = FactoryBankNames();
        juce::PopupMenu menu;
        // Ids start at 1 because 0 means that nothing was chosen. Id 2 therefore stands for
        // banks[1], which is "Mono" for an effect product and "Vintage Factory" otherwise.
        for (size_t i = 0; i < banks.size(); ++i)
            menu.addItem(static_cast<int>(i) + 1, Tarvel::ToJuceString(banks[i]));
        const int chosen = runMenu ? runMenu(menu, importFactoryButton) : 0;
        // Guards the index below against a dismissed menu and against an id outside the list.
        if (chosen < 1 || chosen > static_cast<int>(banks.size()))
            return;
        bank = banks[static_cast<size_t>(chosen - 1)];
    }
    const std::string path =
        chooseFileToOpen ? chooseFileToOpen(asFactory ? "Choose an exported file..." : "Choose a exported file...", "*")
                         : std::string();
    if (path.empty())
        return;
    // The import methods take no arguments, so the path, and for a factory import the bank name,
    // must be stored before the task is started.
    owner->importFilePath = path;
    if (asFactory)
    {
        owner->factoryBankName = bank;
        owner->RunTask([owner] { owner->ImportAsFactoryBank(); }, true);
    }
    else
        owner->RunTask([owner] { owner->ImportAsDefault(); }, true);
}

void TabExport::ExportParameters(bool diffOnly)
{
    SoundDesignerModeController* owner = controller;
    // Refilled before use, since the proposed file name is built from this folder. The user may
    // still choose another place, and only the returned path goes to the task.
    owner->RefillExportFolder();
    const std::string initial = owner->exportFolder + (diffOnly ? "/presets_diff.csv" : "/presets.csv");
    const std::string path =
        chooseFileToSave ? chooseFileToSave("Export params to...", initial, "*.csv") : std::string();
    if (path.empty())
        return;
    // The path is captured by value because the local string is gone once this method returns.
    owner->RunTask([owner, path, diffOnly] { owner->DiffPresetsToCsv(path, diffOnly); }, true);
}

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager
