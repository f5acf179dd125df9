/*
 * Turns clicks on the editor's top strip into calls on the controller, which holds the tutorial.
 * Clicks arrive in buttonClicked; the menu button runs a modal menu and hands the chosen id to
 * HandleMenuResult, which must number tutorials as BuildMenu did. New, Duplicate and Delete only
 * switch the visible row through SetMode, and a later click on that row's own buttons does the
 * work. Migration takes the tutorials one by one, loads each into both the tutorial action and the
 * controller, and edits the file's raw text rather than the parsed document.
 */
#include "TutoEditorToolbar.h"
#include "core/widgets/windows/ModalMenu.h"
#include "core/dialogs/FileDialog.h"
#include "JuceText.h"

#include "CLog.h"
#include "XmlTools.h"
#include "TutoEditorController.h"
#include "TutoEditorWindow.h"
#include "core/dialogs/TarvelDialog.h"
#include "language/description/SShared.h"
#include "platform/AtomicFile.h"
#include "rest/tutorials/TutorialAction.h"

#include <algorithm>
#include <filesystem>

namespace Tarvel::JuceTarvelLib::TutoEditor
{

namespace
{

// Closes one step's text in a tutorial file; RunMigration counts these to keep its place in the
// text in line with the controller's steps.
const char* const ScreenEnd = "</screen>";

} // namespace

TutoEditorToolbar::TutoEditorToolbar(TutoEditorController& owner, ContentWindow& content)
    : controller(owner)
    , contentWindow(content)
    , backgroundColour(juce::Colour::fromString("FF27272d"))
{
    menuButton.setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF00008B));
    migrationButton.setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF008B8B));
    saveButton.setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF008000));
    for (auto* button : {&menuButton, &migrationButton, &saveButton})
        button->setLookAndFeel(&lookAndFeel);
    titleLabel.setJustificationType(juce::Justification::centred);

    addAndMakeVisible(menuButton);
    // Added without being shown: the controller's migration flag alone decides whether the button
    // appears.
    addChildComponent(migrationButton);
    migrationButton.setVisible(controller.migrationAllowed);
    addAndMakeVisible(titleLabel);
    addChildComponent(saveButton);
    // These belong to the naming and delete rows. They start hidden and, except for
    // nameTakenLabel, which buttonClicked handles, are shown by SetMode.
    for (auto* hidden :
         std::initializer_list<juce::Component*>{&namePrompt, &nameField, &nameSaveButton, &cancelButton,
                                                 &nameTakenLabel, &yesButton, &noButton, &deleteQuestion})
        addChildComponent(hidden);
    for (auto* button :
         {&menuButton, &migrationButton, &saveButton, &nameSaveButton, &cancelButton, &yesButton, &noButton})
        button->addListener(this);

    // Returns the chosen item's id, or 0 when the menu is dismissed, which HandleMenuResult takes
    // as nothing to do.
    showMenu = [](juce::PopupMenu& menu, juce::Component& target) {
        return ShowMenuModally(
            menu, juce::PopupMenu::Options().withTargetComponent(&target).withMinimumWidth(target.getWidth()));
    };
    chooseFolder = [](const juce::String& title) {
        JuceTarvelLib::FileDialogRequest request;
        request.title = title.toStdString();
        request.mode = JuceTarvelLib::FileDialogMode::Folder;
        return Tarvel::ToJuceString(JuceTarvelLib::ChooseFile(request));
    };
}

TutoEditorToolbar::~TutoEditorToolbar()
{
    // Detaches the look and feel while it and the buttons are both alive, as JUCE expects. A
    // button given this look and feel in the constructor has to be added here too.
    for (auto* button : {&menuButton, &migrationButton, &saveButton})
        button->setLookAndFeel(nullptr);
}

void TutoEditorToolbar::paint(juce::Graphics& g)
{
    g.fillAll(backgroundColour);
    g.setColour(juce::Colours::white);
}

void TutoEditorToolbar::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The division rounds down and the title takes the remainder: at a width of 503, u is 100, the
    // title spans 100 to 403 and "Save" fills 403 to 503.
    const int u = w / 5;
    menuButton.setBounds(0, 0, u, h);
    migrationButton.setBounds(u + 5, 0, u, h);
    titleLabel.setBounds(u, 0, w - 2 * u, h);
    saveButton.setBounds(w - u, 0, u, h);
    // The name and delete rows keep their positions while the strip is wide enough for them;
    // a narrower strip (a third of the window) squeezes them so that "Cancel" and "No" stay on it.
    const auto place = [h](juce::Component& c, int x, int width, double k) {
        // Position and width shrink by the same factor, so the controls of a row keep their order
        // and proportions; the height is never scaled.
        c.setBounds(static_cast<int>(x * k), 0, static_cast<int>(width * k), h);
    };
    // A label ends where the field or the button after it starts; the reason a name was not
    // taken is said in the prompt's place.
    const double nameScale = std::min(1.0, static_cast<double>(w) / (400 + 2 * u));
    place(namePrompt, 10, 190, nameScale);
    place(nameField, 200, 200, nameScale);
    place(nameSaveButton, 400, u, nameScale);
    place(cancelButton, u + 400, u, nameScale);
    place(nameTakenLabel, 10, 190, nameScale);
    const double deleteScale = std::min(1.0, static_cast<double>(w) / (200 + 2 * u));
    place(deleteQuestion, 10, 190, deleteScale);
    place(yesButton, 200, u, deleteScale);
    place(noButton, u + 200, u, deleteScale);
}

void TutoEditorToolbar::SetMode(int mode)
{
    const bool normal = mode == ToolbarNormal;
    const bool naming = mode == ToolbarNameEntry;
    // Any value other than the two tested above shows the delete question.
    const bool deleting = !normal && !naming;
    for (auto* c : std::initializer_list<juce::Component*>{&menuButton, &titleLabel, &saveButton})
        c->setVisible(normal);
    for (auto* c : std::initializer_list<juce::Component*>{&namePrompt, &nameField, &nameSaveButton, &cancelButton})
        c->setVisible(naming);
    for (auto* c : std::initializer_list<juce::Component*>{&deleteQuestion, &yesButton, &noButton})
        c->setVisible(deleting);
    // The steps are hidden while a name or a confirmation is pending, so they can't be edited
    // until the strip is back to its normal row.
    contentWindow.stepEditor.setVisible(normal);
    contentWindow.stepsViewport.setVisible(normal);
    contentWindow.stepsContainer.setVisible(normal);
}

juce::PopupMenu TutoEditorToolbar::BuildMenu() const
{
    juce::PopupMenu menu;
    menu.addItem(MenuNew, "New");
    menu.addItem(MenuDuplicate, "Duplicate");
    juce::PopupMenu load;
    if (controller.tutorialAction != nullptr)
    {
        // Ids run on from MenuFirstTutorial in the order of GetTutoNames, so the third tutorial
        // gets 10. That constant must stay the highest of the menu ids, or a tutorial would share
        // its id with a command.
        int id = MenuFirstTutorial;
        for (const auto& name : controller.tutorialAction->GetTutoNames())
            load.addItem(id++, Tarvel::ToJuceString(name));
    }
    menu.addSubMenu("Load", load);
    menu.addSeparator();
    menu.addItem(MenuParseGoogleDocs, "Parse Google Docs");
    menu.addSeparator();
    menu.addItem(MenuDelete, "Delete");
    menu.addItem(MenuExport, "Export");
    menu.addItem(MenuExportAll, "Export All");
    menu.addSeparator();
    menu.addItem(MenuRunTuto, "Run Tuto");
    return menu;
}

void TutoEditorToolbar::HandleMenuResult(int id)
{
    switch (id)
    {
    case 0:
        return;
    case MenuNew:
    case MenuDuplicate:
        // SetMode leaves this button alone, so it is hidden by hand. Only the constructor shows
        // it, so cancelling the name does not bring it back.
        migrationButton.setVisible(false);
        SetMode(ToolbarNameEntry);
        // Remembered until the name is confirmed or cancelled, when buttonClicked passes it to
        // CreateTuto.
        duplicate = id == MenuDuplicate;
        return;
    case MenuDelete:
        SetMode(ToolbarDeleteConfirm);
        return;
    case MenuExport:
    case MenuExportAll:
    {
        const juce::String folder =
            chooseFolder(id == MenuExport ? "Export current tutorial into: " : "Export all tutorials into: ");
        // An empty string means no folder was chosen, and nothing is exported.
        if (folder.isNotEmpty())
            controller.ExportTutorials(folder.toStdString(), id == MenuExportAll);
        return;
    }
    case MenuRunTuto:
        if (controller.loaded && controller.tutorialAction != nullptr)
        {
            // The order matters: the edits go to the file first, the action then reloads its
            // tutorials, and only after that is the running one closed and the edited one started
            // by its index.
            controller.SaveTuto();
            if (controller.uiBuilder != nullptr)
                controller.tutorialAction->ReloadTutos(*controller.uiBuilder);
            controller.tutorialAction->CloseTuto();
            controller.tutorialAction->LoadTuto(controller.tutoIndex);
        }
        return;
    case MenuParseGoogleDocs:
        OpenParseDialog();
        return;
    default:
        break;
    }
    // Reverses BuildMenu's numbering: id 10 gives index 2. The names are asked for again, so the
    // list must not change between building the menu and this lookup; an index outside it is
    // logged.
    const int i = id - MenuFirstTutorial;
    const auto names =
        controller.tutorialAction != nullptr ? controller.tutorialAction->GetTutoNames() : std::vector<std::string>();
    if (i >= 0 && static_cast<size_t>(i) < names.size())
    {
        OpenTutorial(names[static_cast<size_t>(i)]);
        return;
    }
    TLOG("TutoEditor", CLog::Error, "[ButtonClicked] id " << i << " not found");
}

void TutoEditorToolbar::OpenTutorial(const std::string& name)
{
    controller.LoadTutoFromName(name);
    titleLabel.setText(Tarvel::ToJuceString(name), juce::dontSendNotification);
    saveButton.setVisible(true);
    migrationButton.setVisible(false);
}

bool TutoEditorToolbar::SaveAndShow()
{
    // The title says whether it was saved: what failed, or the name alone again.
    const bool saved = controller.SaveTuto();
    // Rebuilt from the file name on each save, so the reason for an earlier failure does not
    // linger: "intro.xml" gives "intro", followed by " - " and the reason if saving failed.
    const juce::String name = Tarvel::ToJuceString(std::filesystem::path(controller.tutoPath).stem().string());
    titleLabel.setText(saved ? name : name + " - " + Tarvel::ToJuceString(controller.lastError),
                       juce::dontSendNotification);
    return saved;
}

void TutoEditorToolbar::buttonClicked(juce::Button* button)
{
    if (button == &menuButton)
    {
        juce::PopupMenu menu = BuildMenu();
        HandleMenuResult(showMenu(menu, menuButton));
    }
    else if (button == &saveButton)
    {
        SaveAndShow();
    }
    else if (button == &nameSaveButton)
    {
        const juce::String name = nameField.getText();
        if (!IsAllowedName(name))
        {
            // The message replaces the typed name in the field itself. The row stays open and
            // duplicate keeps its value, so a corrected name still creates the same kind of
            // tutorial.
            nameField.setText("Wrong character in tutorial name !", false);
            return;
        }
        if (!controller.CreateTuto(name.toStdString(), duplicate))
        {
            // A taken name, or the reason nothing could be written.
            nameTakenLabel.setText(Tarvel::ToJuceString(controller.lastError), juce::dontSendNotification);
            // The prompt and the reason share the same bounds, so one is hidden before the other
            // shows. The next SetMode(ToolbarNameEntry) brings the prompt back.
            namePrompt.setVisible(false);
            nameTakenLabel.setVisible(true);
            return;
        }
        titleLabel.setText(name, juce::dontSendNotification);
        duplicate = false;
        SetMode(ToolbarNormal);
        nameTakenLabel.setVisible(false);
    }
    else if (button == &cancelButton)
    {
        duplicate = false;
        SetMode(ToolbarNormal);
        nameTakenLabel.setVisible(false);
    }
    else if (button == &yesButton)
    {
        controller.DeleteTuto();
        titleLabel.setText({}, juce::dontSendNotification);
        SetMode(ToolbarNormal);
    }
    else if (button == &noButton)
    {
        SetMode(ToolbarNormal);
    }
    else if (button == &migrationButton)
    {
        RunMigration();
    }
}

void TutoEditorToolbar::OpenParseDialog()
{
    // Held by a member, so the dialog outlives its modal run and is destroyed when the next one
    // replaces it or the toolbar goes.
    parseDialog = std::make_unique<TarvelDialog>("TEST", 500, 150, this, true);
    parseDialog->title = "Parse Tutorials from Google Docs";
    parseDialog->SetMessage("WARNING ! Parsing tutorials from Google Docs will erase the current ones, hence deleting "
                            "zones and linked presets. A backup will be created in the tutorial root folder.");
    parseDialog->AddTextEditor("tuto_id", "Tuto ID", "Tuto ID", 75, 150, [](TarvelDialog*) { return true; });
    // The dialog stays open whatever the outcome: its message tells it.
    parseDialog->AddButton("Parse", [this](TarvelDialog* dialog) {
        ParseTutorials(dialog);
        return false;
    });
    parseDialog->RunModal();
}

bool TutoEditorToolbar::ParseTutorials(TarvelDialog* dialog)
{
    // Has to come before GetAttributeValue, so that the import gets the id as typed when "Parse"
    // was clicked.
    dialog->CollectFieldValues();
    const TutorialImport::Result result = import.Run(dialog->GetAttributeValue("tuto_id"), controller);
    dialog->SetMessage(Tarvel::ToJuceString(result.message));
    return result.success;
}

void TutoEditorToolbar::RunMigration()
{
    TutorialAction* action = controller.tutorialAction;
    if (action == nullptr)
        return;
    for (const auto& name : action->GetTutoNames())
    {
        TLOG("gui", CLog::Info,
             "Migration"
                 << "Start migrating tuto: " << name);
        // The tutorial is opened in the action as well as in the controller, because the loop
        // below moves both forward together.
        action->LoadTuto(action->GetTutoIdFromName(name));
        controller.LoadTutoFromName(name);
        std::string text = ReadFileToString(controller.tutoPath);
        // An empty file is treated like an unreadable one. Going on would write the empty text
        // back over the tutorial.
        if (text.empty())
        {
            TLOG("gui", CLog::Warning,
                 "Migration"
                     << "Can not read tuto file: " << controller.tutoPath);
            continue;
        }
        size_t position = 0;
        // The first step is handled before the loop, as its screen is searched for from the start
        // of the file and there is no earlier screen to skip.
        controller.AnchorZones();
        controller.WriteZonesInText(text, position);
        for (size_t step = 1; step < controller.steps.size(); ++step)
        {
            action->GoToStep(1);
            controller.SelectStep(controller.steps[step].id);
            // The search starts at the previous step's screen, after its zones were rewritten, so
            // it finds the end tag where it now stands even if the text grew. With the tag found
            // at 120, the next screen is looked for from 129, as the tag is 9 characters long.
            const size_t end = text.find(ScreenEnd, position);
            if (end == std::string::npos)
            {
                // The file's screens no longer match its steps: keep what was rewritten so far.
                TLOG("gui", CLog::Warning,
                     "Migration"
                         << "No screen end for step " << step << " in " << controller.tutoPath);
                break;
            }
            position = end + std::char_traits<char>::length(ScreenEnd);
            // Works on the controller's current step, so SelectStep has to come first.
            controller.AnchorZones();
            controller.WriteZonesInText(text, position);
        }
        action->CloseTuto();
        std::string reason;
        // Written once per tutorial, after its last step, so the file never holds a half-finished
        // pass over the steps. A failure is logged and the next tutorial is still migrated.
        if (!Platform::WriteFileAtomically(controller.tutoPath, text, &reason))
            TLOG("gui", CLog::Error,
                 "Migration"
                     << "Can not write tuto file: " << controller.tutoPath << " : " << reason);
    }
    TLOG("gui", CLog::Info,
         "Migration"
             << "End migration of all tuto");
    migrationButton.setVisible(false);
}

} // namespace Tarvel::JuceTarvelLib::TutoEditor
