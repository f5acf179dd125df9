/*
 * Keeps one tutorial file open for editing as a parsed document plus a list of steps that point at
 * its elements. Clicks on the plugin's components and the zones drawn on the overlay change the
 * current step, and saving writes the steps into the document and the document into the file. The
 * overlay's zones are a working copy of the current step's zones, so they have to be copied back
 * before another step is shown. The selected components and signal targets are likewise derived
 * from the current step's names and rebuilt by RefreshSelection. Observers are told through Notify
 * after loads, step changes and clicks.
 */
#include "TutoEditorController.h"

#include "CLog.h"
#include "Resources.h"
#include "XmlTools.h"
#include "language/description/SShared.h"
#include "platform/AtomicFile.h"
#include "rest/presets/checks/CommentSpellCheck.h"
#include "core/presets/data/PresetFiles.h"
#include "core/presets/manager/IPresetManager.h"
#include "rest/sounddesign/SpellChecker.h"
#include "rest/tutorials/TutoZoneSelection.h"
#include "rest/tutorials/TutorialAction.h"
#include "core/widgets/buttons/Button.h"

#include <Poco/Path.h>
#include <Poco/Zip/Compress.h>
#include <utf8.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <locale>
#include <sstream>

namespace fs = std::filesystem;

namespace Tarvel::JuceTarvelLib::TutoEditor
{

using DeclarativeUI::SmartComponent;

namespace
{

// Gives the full path of a resource, or an empty string when it is not found, which FileExists
// then turns down.
std::string FoundFile(const std::string& name)
{
    std::string folder;
    if (!Resources::GetInstance()->FindFile(name, folder, false, true))
        return {};
    return (fs::path(folder) / name).string();
}

// Uses the error_code overload, so a path that cannot be examined counts as missing instead of
// throwing.
bool FileExists(const std::string& path)
{
    std::error_code error;
    return !path.empty() && fs::exists(path, error);
}

void Highlight(SmartComponent* component, bool on)
{
    if (component == nullptr)
        return;
    component->SetHighlighted(on);
    component->repaint();
}

// Removes at most one entry: a name listed twice is still listed once afterwards.
template <class List>
void EraseFirst(List& list, const std::string& name)
{
    if (auto found = std::find(list.begin(), list.end(), name); found != list.end())
        list.erase(found);
}

} // namespace

TutoEditorController::TutoEditorController(IPresetManager* manager, TutorialAction* action, TutoZoneSelection* overlay,
                                           DeclarativeUI::SShared* builder, bool migration)
    : DeclarativeUI::ISmartComponentListener("Tuto Editor Listener")
    , DeclarativeUI::SmartComponent("Tuto Editor")
    , presetManager(manager)
    , document(std::make_unique<rapidxml::xml_document<>>())
    , tutorialAction(action)
    , zoneSelection(overlay)
    , tutorialsPresetSubfolder("\\\\Tutorials")
    , uiBuilder(builder)
    , migrationAllowed(migration)
{
    // Spell checking is optional: without both the affix file and the main dictionary no checker
    // is opened here, and CheckSpelling returns at once while there is none. The extra word list
    // may be missing, in which case its path is passed on empty.
    const std::string affix = FoundFile("dictionary/en_US.aff");
    const std::string dictionary = FoundFile("dictionary/en_US.dic");
    const std::string extra = FoundFile("dictionary/en_US_tarvel.dic");
    if (FileExists(affix) && FileExists(dictionary))
        spellChecker = SoundDesignManager::SpellChecker::Open(affix, dictionary, extra);
}

TutoEditorController::~TutoEditorController()
{
    // The highlights go first, since SetGroupHighlight walks the very lists that are cleared next.
    SetGroupHighlight(1, false);
    SetGroupHighlight(3, false);
    selectedComponents.clear();
    signalTargets.clear();
    spellChecker.reset();
    if (zoneSelection != nullptr)
        zoneSelection->Hide();
}

// Takes ownership and drops the previous checker; null switches spell checking off.
void TutoEditorController::SetSpellChecker(std::unique_ptr<ISpellChecker> checker)
{
    spellChecker = std::move(checker);
}

std::string TutoEditorController::TutorialsFolder() const
{
    return tutorialAction != nullptr ? tutorialAction->tutosFolder : std::string();
}

SmartComponent* TutoEditorController::FindRegistered(const std::string& name) const
{
    if (uiBuilder == nullptr)
        return nullptr;
    auto found = uiBuilder->components.find(name);
    return found != uiBuilder->components.end() ? found->second : nullptr;
}

// The size is read again on each pass, so an observer added during the round is refreshed in the
// same round. Null entries are skipped.
void TutoEditorController::Notify()
{
    // An observer may add another while being told; index, do not iterate.
    for (size_t i = 0; i < observers.size(); ++i)
        if (observers[i] != nullptr)
            observers[i]->Refresh();
}

// Looks the anchor components up by name. A name that is not registered leaves its pointer null,
// which AnchorZones allows for; without a root component it does nothing.
void TutoEditorController::InitAfterAllGUILoaded()
{
    if (uiBuilder == nullptr)
        return;
    rootComponent = uiBuilder->rootComponent;
    toolbarContainer = FindRegistered("Toolbar_Container");
    mainViewport = FindRegistered("Main Viewport");
    bottomToolbar = FindRegistered("Toolbar_bottom_BG");
}

void TutoEditorController::ResetDocument()
{
    // The steps hold raw pointers to nodes owned by the document, and rapidxml nodes point into
    // the text they were parsed from. So the steps go first, then the document, and the text
    // buffer last. The loaded flag and the path are left to the callers.
    steps.clear();
    currentStep = 0;
    root = nullptr;
    document = std::make_unique<rapidxml::xml_document<>>();
    textBuffer.clear();
}

// Replaces the overlay's zones with those of the current step, or with none. Zones drawn since the
// last CopyOverlayZonesToCurrentStep are overwritten, so copy them back first if they are to be
// kept.
void TutoEditorController::ShowCurrentZones()
{
    if (zoneSelection == nullptr)
        return;
    if (HasCurrentStep())
        zoneSelection->zones = steps[currentStep].zones;
    else
        zoneSelection->zones.clear();
    zoneSelection->RenderOpenGLContent();
    zoneSelection->repaint();
}

// The reverse of ShowCurrentZones. It writes to whatever currentStep points at, so call it before
// currentStep changes.
void TutoEditorController::CopyOverlayZonesToCurrentStep()
{
    if (zoneSelection != nullptr && HasCurrentStep())
        steps[currentStep].zones = zoneSelection->zones;
}

void TutoEditorController::LoadTutoFromName(const std::string& name)
{
    if (tutorialAction == nullptr)
    {
        TLOG("gui", CLog::Error, "[LoadTutoFromName] mTutoAction is null");
        return;
    }
    if (tutorialAction->tutorials.empty())
        return;
    // The id is cut to its low byte, so -1 becomes 255. An index past the end of the list falls
    // back to the first tutorial, and LoadTutoFromPath then sets tutoIndex again from the path it
    // loads.
    tutoIndex = static_cast<uint8_t>(tutorialAction->GetTutoIdFromName(name) & 0xFF);
    const size_t position = tutoIndex < tutorialAction->tutorials.size() ? tutoIndex : 0;
    LoadTutoFromPath(tutorialAction->tutorials[position].path);
}

void TutoEditorController::LoadTutoFromPath(const std::string& path)
{
    JUCE_ASSERT_MESSAGE_THREAD
    tutoPath = path;
    if (!FileExists(path))
        return;
    ResetDocument();
    // While this is false SaveTuto, AddStep and component clicks do nothing, so a load that fails
    // below cannot lead to a write over the file.
    loaded = false;
    try
    {
        root = GetRootNode(path, *document, textBuffer);
    }
    catch (const std::exception& error) // rapidxml's parse_error included
    {
        TLOG("gui", CLog::Error, "[LoadTutoFromPath] Failed to parse tutorial " << path << " : " << error.what());
        root = nullptr;
    }
    if (root == nullptr)
    {
        // Nothing to edit: a save would otherwise replace the file with an empty document.
        TLOG("gui", CLog::Error, "[LoadTutoFromPath] No rootnode in tutorial " << path);
        ResetDocument();
        ShowCurrentZones();
        RefreshSelection();
        Notify();
        return;
    }
    // A file that is not in the tutorial list keeps NoTutoIndex. The loop stops below that value,
    // so a real position can never be mistaken for the marker.
    tutoIndex = NoTutoIndex;
    if (tutorialAction != nullptr)
        for (size_t i = 0; i < tutorialAction->tutorials.size() && i < NoTutoIndex; ++i)
            if (tutorialAction->tutorials[i].path == path)
            {
                tutoIndex = static_cast<uint8_t>(i);
                break;
            }
    // The position also advances past a screen that fails to load, so ids match places in the
    // file: if the second of three screens throws, the steps get ids 0 and 2. The failed element
    // stays in the tree and is written out again on save.
    int position = 0;
    for (auto* screen = root->first_node("screen"); screen != nullptr;
         screen = screen->next_sibling("screen"), ++position)
    {
        try
        {
            steps.emplace_back(position, screen, zoneSelection);
        }
        catch (const std::exception& error)
        {
            TLOG("gui", CLog::Error, "[LoadTutoFromPath] Failed to load tutorial" << path << " : " << error.what());
        }
    }
    loaded = true;
    // Taken from the steps as just read, this is the baseline against which HasUnsavedEdits
    // compares.
    savedSteps = StepsFingerprint();
    currentStep = 0;
    ShowCurrentZones();
    RefreshSelection();
    Notify();
}

std::string TutoEditorController::StepsFingerprint() const
{
    // Every field a step's editor changes, each ended so that no two steps read alike.
    std::string out;
    // The length in front keeps neighbouring values apart: "ab" and "c" give "2:ab1:c", while "a"
    // and "bc" give "1:a2:bc".
    const auto add = [&out](const std::string& text) {
        out += std::to_string(text.size());
        out += ':';
        out += text;
    };
    for (const StepController& step : steps)
    {
        add(std::to_string(step.id));
        add(step.title);
        add(step.preset);
        // The letter in front tells the lists apart, so moving "Cutoff" from the components to the
        // listeners changes "7:cCutoff" into "7:lCutoff".
        for (const std::string& name : step.components)
            add("c" + name);
        for (const std::string& name : step.listeners)
            add("l" + name);
        for (const auto& [name, value] : step.signals)
            add("s" + name + "=" + std::to_string(value));
        for (const StepText& text : step.texts)
            add("t" + std::to_string(text.style) + text.text);
        // These are the step's own zones; what is drawn on the overlay counts once it has been
        // copied into the step.
        for (const TutoZone& zone : step.zones)
            add("z" + zone.id + " " + zone.parentName + " " + std::to_string(zone.offsetY) + " " +
                std::to_string(zone.scaledRect.x) + " " + std::to_string(zone.scaledRect.y) + " " +
                std::to_string(zone.scaledRect.w) + " " + std::to_string(zone.scaledRect.h));
        out += ';';
    }
    return out;
}

// Compares contents instead of keeping a dirty flag, so a change that is undone by hand no longer
// counts as an edit.
bool TutoEditorController::HasUnsavedEdits() const
{
    return loaded && root != nullptr && StepsFingerprint() != savedSteps;
}

// On failure it returns false with the cause in lastError and leaves savedSteps alone, so the
// edits still count as unsaved.
bool TutoEditorController::SaveTuto()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!loaded || root == nullptr)
    {
        lastError = "No tutorial is loaded.";
        return false;
    }
    // A save replaces an existing file; it does not bring back one that was deleted in the
    // meantime.
    if (!FileExists(tutoPath))
    {
        lastError = "Not saved: the file " + tutoPath + " is gone.";
        return false;
    }
    // Has to come before the steps are written: it sets the parent and offset of newly drawn zones
    // and copies the overlay's zones into the current step, from where they reach the document.
    AnchorZones();
    for (auto& step : steps)
        step.WriteComponentsAndListeners(*document);
    std::string reason;
    bool written = false;
    // utf8::exception derives from std::exception, so its handler must stay first to give the
    // clearer reason. After either one written is still false and the failure branch below runs.
    try
    {
        written = SaveXmlFile(tutoPath, document.get(), &reason);
    }
    catch (const utf8::exception&)
    {
        // The printer checks every text; the file stays as it was.
        reason = "its text holds bytes that are no UTF-8";
    }
    catch (const std::exception& error)
    {
        reason = error.what();
    }
    if (!written)
    {
        TLOG("gui", CLog::Error, "[SaveTuto] Could not write " << tutoPath << " : " << reason);
        // The cause first: the editor's title strip shows the start of it.
        lastError = "Not saved: " + reason + " (could not write " + tutoPath + ")";
        return false;
    }
    lastError.clear();
    savedSteps = StepsFingerprint();
    // The tours play what was saved from their next start on.
    if (tutorialAction != nullptr && uiBuilder != nullptr)
        tutorialAction->ReloadTutos(*uiBuilder);
    return true;
}

// Adds a tutorial file to the tutorials folder and opens it. An existing file of that name is not
// overwritten; the call then fails with kNameTaken.
bool TutoEditorController::CreateTuto(const std::string& name, bool duplicate)
{
    const std::string folder = TutorialsFolder();
    std::error_code error;
    if (tutorialAction == nullptr)
    {
        lastError = "No tutorials to add to.";
        return false;
    }
    if (!fs::is_directory(folder, error))
    {
        TLOG("gui", CLog::Error, "[CreateTuto] No tutorials folder " << folder);
        lastError = "Not saved: the tutorials folder " + folder + " is missing.";
        return false;
    }
    const std::string path = folder + "/" + name + ".xml";
    if (fs::exists(path, error))
    {
        lastError = kNameTaken;
        return false;
    }
    std::string content = EmptyTutorialTemplate;
    if (duplicate && loaded)
    {
        // The copy is made from the file, so the open tutorial is saved first to carry its current
        // edits into the duplicate.
        SaveTuto();
        content = ReadFileToString(tutoPath);
    }
    std::string reason;
    if (!Platform::WriteFileAtomically(path, content, &reason))
    {
        TLOG("gui", CLog::Error, "[CreateTuto] Could not write " << path << " : " << reason);
        lastError = "Not saved: " + reason + " (could not write " + path + ")";
        return false;
    }
    lastError.clear();
    // LoadTutoFromPath below discards the open steps, so their edits are written out before that.
    SaveTuto();
    // The list is reloaded before the new file is opened, because LoadTutoFromPath finds tutoIndex
    // by looking for the path in that list.
    if (uiBuilder != nullptr)
        tutorialAction->ReloadTutos(*uiBuilder);
    LoadTutoFromPath(path);
    return true;
}

void TutoEditorController::DeleteTuto()
{
    std::error_code error;
    // fs::remove also returns false when the file was already gone, but then without an error, so
    // the log reports real failures alone. The document is closed in either case.
    if (!tutoPath.empty() && !fs::remove(tutoPath, error) && error)
        TLOG("gui", CLog::Error, "[DeleteTuto] Could not remove " << tutoPath << " : " << error.message());
    ResetDocument();
    selectedComponents.clear();
    signalTargets.clear();
    tutoPath.clear();
    tutoIndex = 0;
    loaded = false;
    Notify();
}

// The classic locale gives English month names whatever the global locale is. The parts are joined
// with dashes and underscores, which suit file names, where the usual colons of a time may not.
std::string TutoEditorController::GetTimestamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << std::put_time(&local, "%d-%B_%H-%M-%S");
    return stream.str();
}

// Moves the files of the tutorials folder into a new time-stamped folder beside it. A missing
// folder is created and left empty, and a folder without any ".xml" file is left as it is. Once
// there is one, the other files move too, while subfolders stay.
void TutoEditorController::BackupTutorials()
{
    const std::string folder = TutorialsFolder();
    if (folder.empty())
        return;
    std::error_code error;
    if (!fs::is_directory(folder, error))
    {
        if (!fs::create_directories(folder, error) && error)
            TLOG("gui", CLog::Error, "[BackupTutorials] Could not create " << folder << " : " << error.message());
        return;
    }
    bool hasTutorial = false;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file() && entry.path().extension() == ".xml")
            hasTutorial = true;
    if (!hasTutorial)
        return;
    // With a trailing slash the parent of "/data/tutos/" would be "/data/tutos" itself, and the
    // backup would land inside the folder it empties. Dropping the empty last part first gives
    // "/data" as the parent.
    fs::path normal = fs::path(folder).lexically_normal();
    if (!normal.has_filename())
        normal = normal.parent_path();
    const fs::path backup = normal.parent_path() / ("tutorials_backup_" + GetTimestamp());
    if (!fs::create_directories(backup, error) && error)
    {
        TLOG("gui", CLog::Error, "[BackupTutorials] Could not create " << backup.string() << " : " << error.message());
        return;
    }
    // The paths are gathered before the first removal, since it is unspecified whether a running
    // directory iterator notices files that are deleted under it.
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (!entry.is_directory())
            files.push_back(entry.path());
    for (const auto& file : files)
    {
        const fs::path target = backup / file.filename();
        // Each original is removed only after its copy succeeded, and an existing target makes the
        // copy fail instead of being overwritten. The first failure stops the move: files already
        // moved stay in the backup, the rest in the tutorials folder.
        if (!fs::copy_file(file, target, fs::copy_options::none, error) || !fs::remove(file, error))
        {
            TLOG("gui", CLog::Error, "[BackupTutorials] Could not move " << file.string() << " : " << error.message());
            return;
        }
    }
}

// Worked out on first use and kept, so a later change of the presets folder is not picked up by
// this object.
std::string TutoEditorController::PresetFolder()
{
    if (tutorialsPresetFolder.empty())
        tutorialsPresetFolder = GetPresetsFolder() + "/Tutorials";
    return tutorialsPresetFolder;
}

// Exports the open tutorial as one file into the destination, or with all set every listed
// tutorial and the step presets as a folder plus a zip of it. Saving first lets the copies carry
// the current edits.
void TutoEditorController::ExportTutorials(std::string destination, bool all)
{
    SaveTuto();
    if (tutorialAction == nullptr)
        return;
    std::error_code error;
    if (!all)
    {
        const auto names = tutorialAction->GetTutoNames();
        // Also covers NoTutoIndex, for a tutorial that was opened by path and is not in the list,
        // as long as the list is no longer than that value.
        if (tutoIndex >= names.size() || !FileExists(tutoPath))
            return;
        destination += "/" + names[tutoIndex] + ".xml";
        if (!fs::copy_file(tutoPath, destination, fs::copy_options::overwrite_existing, error))
            TLOG("gui", CLog::Error, "[ExportTutorials] Could not copy to " << destination << " : " << error.message());
        return;
    }
    const fs::path exportFolder = fs::path(destination) / ("export_tutorials_" + GetTimestamp());
    const fs::path presets = exportFolder / "presets";
    // Creates the export folder as well, since presets lies inside it. The error is tested instead
    // of the result, which is false for a folder that already exists too.
    fs::create_directories(presets, error);
    if (error)
    {
        TLOG("gui", CLog::Error, "[ExportTutorials] Could not create " << presets.string() << " : " << error.message());
        return;
    }
    // A tutorial that cannot be copied is logged and the others still follow.
    for (const auto& tutorial : tutorialAction->tutorials)
        if (!fs::copy_file(tutorial.path, exportFolder / (tutorial.name + ".xml"), fs::copy_options::overwrite_existing,
                           error))
            TLOG("gui", CLog::Error, "[ExportTutorials] Could not copy " << tutorial.path << " : " << error.message());
    // Opening the iterator resets error, so a tutorial that failed above does not count in the
    // check below. A preset that fails does: it ends the export before the archive is made,
    // leaving the folder behind.
    for (const auto& entry : fs::directory_iterator(PresetFolder(), error))
        if (!fs::copy_file(entry.path(), presets / entry.path().filename(), fs::copy_options::none, error))
            break;
    if (error)
    {
        TLOG("gui", CLog::Error, "[ExportTutorials] Could not copy the step presets : " << error.message());
        return;
    }
    // The archive is built in memory and written in one go, so no partly built zip reaches the
    // disk.
    std::ostringstream archive;
    try
    {
        Poco::Zip::Compress compress(archive, true);
        // The last argument leaves the export folder's own name out of the entries. close() writes
        // the zip's directory, so it has to run before the stream's contents are taken.
        compress.addRecursive(Poco::Path::forDirectory(exportFolder.string()), Poco::Zip::ZipCommon::CL_NORMAL, true);
        compress.close();
    }
    catch (const std::exception& failure)
    {
        TLOG("gui", CLog::Error,
             "[ExportTutorials] Could not zip " << exportFolder.string() << " : " << failure.what());
        return;
    }
    std::string reason;
    if (!Platform::WriteFileAtomically(exportFolder.string() + ".zip", archive.str(), &reason))
        TLOG("gui", CLog::Error, "[ExportTutorials] Could not write the archive : " << reason);
}

int TutoEditorController::NextStepId() const
{
    // Ids stay unique after removals, so that a row acts on its own step.
    int next = 0;
    // One above the highest id in use: ids 0 and 2 give 3, and no steps give 0. The id of a
    // removed last step can therefore be given out again.
    for (const auto& step : steps)
        next = std::max(next, step.id + 1);
    return next;
}

void TutoEditorController::AddStep()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!loaded || root == nullptr)
        return;
    StepController step(NextStepId(), *document, zoneSelection);
    // The new step goes right behind the current one, or first when there is none.
    const size_t position = HasCurrentStep() ? currentStep + 1 : 0;
    // Read before the step is moved into the list.
    rapidxml::xml_node<>* element = step.node;
    steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(position), std::move(step));
    // The document's elements must keep the order of the steps, as that is the order in the file.
    // rapidxml inserts in front of the given node: with three steps and the first one current, the
    // new step gets position 1 and its element goes before that of steps[2], the former second
    // step.
    currentStep = position;
    if (position + 1 < steps.size())
        root->insert_node(steps[position + 1].node, element);
    else
        root->append_node(element);
    ShowCurrentZones();
    Notify();
    RefreshSelection();
}

void TutoEditorController::SelectStep(int stepId)
{
    auto found = std::find_if(steps.begin(), steps.end(), [stepId](const StepController& s) { return s.id == stepId; });
    if (found == steps.end())
        return;
    // Must run while currentStep still names the step being left, or its zones would end up in the
    // step being entered.
    CopyOverlayZonesToCurrentStep();
    currentStep = static_cast<size_t>(found - steps.begin());
    ShowCurrentZones();
    RefreshSelection();
    Notify();
}

void TutoEditorController::RemoveStep(int stepId)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto found = std::find_if(steps.begin(), steps.end(), [stepId](const StepController& s) { return s.id == stepId; });
    if (found == steps.end())
        return;
    const size_t position = static_cast<size_t>(found - steps.begin());
    // Unlinks the element so that it is no longer saved; its memory stays with the document.
    // rapidxml requires the node to be a child of root, hence the parent test.
    if (root != nullptr && found->node != nullptr && found->node->parent() == root)
        root->remove_node(found->node);
    // Decided before the erase, which shifts the positions that currentStep refers to.
    const bool wasCurrent = HasCurrentStep() && position == currentStep;
    steps.erase(found);
    // Removing the current step selects the one before it, or the new first one. Removing an
    // earlier step moves the index along with its step: with currentStep 3, removing position 1
    // gives 2, which is the same step as before.
    if (wasCurrent)
        currentStep = position == 0 ? 0 : position - 1;
    else if (position < currentStep)
        --currentStep;
    if (steps.empty())
        currentStep = 0;
    Notify();
    RefreshSelection();
    ShowCurrentZones();
}

// Stores the live sound as the current step's preset file and points the step at it. The tutorial
// file itself is not written here.
void TutoEditorController::SaveStepPreset()
{
    if (!HasCurrentStep() || presetManager == nullptr)
        return;
    std::string temporary;
    if (!presetManager->SaveLiveStateToTemporaryFile(temporary))
    {
        TLOG("gui", CLog::Error, "[SaveStepPreset] Could not write the current preset");
        return;
    }
    const std::string folder = PresetFolder();
    std::error_code error;
    fs::create_directories(folder, error);
    // Named after the step's place counted from 1, not its id: the third step of "Intro.xml" gives
    // "Intro_Step3".
    const std::string name = fs::path(tutoPath).stem().string() + "_Step" + std::to_string(currentStep + 1);
    const std::string target = folder + "/" + name;
    // Replaced in one step: a failure keeps the previous preset of the step.
    const std::string content = ReadFileToString(temporary);
    std::string reason;
    // An empty read counts as a failure, so that it cannot replace a good preset with an empty
    // file.
    if (content.empty() || !Platform::WriteFileAtomically(target, content, &reason))
    {
        TLOG("gui", CLog::Error, "[SaveStepPreset] Could not write " << target << " : " << reason);
        return;
    }
    fs::remove(temporary, error);
    // The step refers to the preset by the subfolder text and the name, not by the absolute path
    // in target.
    steps[currentStep].SetPreset(tutorialsPresetSubfolder + "\\" + name, *document);
}

// Appends one line for each unknown word that has suggestions, such as "knbo -> knob "; earlier
// warnings are kept. Words the checker has no suggestion for are passed over.
void TutoEditorController::CheckSpelling(const std::string& text)
{
    if (spellChecker == nullptr)
        return;
    std::istringstream words(text);
    std::string word;
    static const std::string trailing = "?,;:!+&-;.";
    while (words >> word)
    {
        // Drops a single trailing mark, so "knob," is checked as "knob". A lone "-" becomes empty
        // and is skipped; back() is valid because the stream never yields an empty word.
        if (trailing.find(word.back()) != std::string::npos)
            word.pop_back();
        if (word.empty() || spellChecker->spell(word))
            continue;
        const auto suggestions = spellChecker->suggest(word);
        if (suggestions.empty())
            continue;
        std::string line = word + " -> ";
        for (const auto& suggestion : suggestions)
            line += suggestion + " ";
        spellWarnings.push_back(line);
    }
}

// Updates the live targets and the step together, because RefreshSelection rebuilds the targets
// from the step's signals. A name that the step does not have yet is added to it, which the click
// handler relies on.
void TutoEditorController::SetSignalSlot(const std::string& name, int32_t slot)
{
    for (auto& [index, target] : signalTargets)
        if (target->name == name)
            target->slot = slot;
    if (HasCurrentStep())
        steps[currentStep].signals[name] = slot;
}

SmartComponent* TutoEditorController::GetSignalTargetComponent(int index) const
{
    auto found = signalTargets.find(index);
    return found != signalTargets.end() ? found->second->component : nullptr;
}

// Rebuilds both lists from the current step's names. A name without a registered component gets no
// entry here but stays in the step, so it is not lost on save.
void TutoEditorController::RefreshSelection()
{
    selectedComponents.clear();
    signalTargets.clear();
    if (!HasCurrentStep())
        return;
    const StepController& step = steps[currentStep];
    // A component named in both lists, or twice in one, is selected once.
    for (const auto* list : {&step.components, &step.listeners})
        for (const auto& name : *list)
            if (auto* component = FindRegistered(name);
                component != nullptr &&
                std::find(selectedComponents.begin(), selectedComponents.end(), component) == selectedComponents.end())
                selectedComponents.push_back(component);
    // Indexes run without gaps over the components found, in name order: with signals A, B and C
    // and no component for B, A gets 0 and C gets 1. Signals beyond MaxSignalTargets stay in the
    // step without a target.
    int index = 0;
    for (const auto& [name, slot] : step.signals)
    {
        if (signalTargets.size() >= MaxSignalTargets)
            break;
        if (auto* component = FindRegistered(name))
            signalTargets[index++] = std::make_unique<SignalTarget>(SignalTarget{name, slot, component});
    }
}

// Group 1 is the selected components and group 3 the signal targets; other numbers do nothing.
void TutoEditorController::SetGroupHighlight(int group, bool on)
{
    if (group == 1)
        for (auto* component : selectedComponents)
            Highlight(component, on);
    else if (group == 3)
        for (auto& [index, target] : signalTargets)
            Highlight(target->component, on);
}

// Each mode handled here sets both highlight groups and the overlay, whatever mode came before, so
// it can be run again after every click.
void TutoEditorController::ApplyMode()
{
    switch (mode)
    {
    case ModeNone:
        SetGroupHighlight(1, false);
        SetGroupHighlight(3, false);
        if (zoneSelection != nullptr)
            zoneSelection->Hide();
        break;
    case ModeComponentSelection:
        SetGroupHighlight(1, true);
        SetGroupHighlight(3, false);
        if (zoneSelection != nullptr)
            zoneSelection->Hide();
        break;
    case ModeZoneEditing:
        if (zoneSelection != nullptr)
            zoneSelection->Show();
        SetGroupHighlight(1, false);
        SetGroupHighlight(3, false);
        break;
    case ModeSignalTarget:
        // Highlights just the target being edited and clears the others.
        for (auto& [index, target] : signalTargets)
            Highlight(target->component, index == signalTargetIndex);
        SetGroupHighlight(1, false);
        if (zoneSelection != nullptr)
            zoneSelection->Hide();
        break;
    default:
        break;
    }
}

void TutoEditorController::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!loaded || component == nullptr)
        return;
    StepController* step = CurrentStep();
    // The component's name is what the step stores and what FindRegistered looks up later.
    const std::string name = component->getName().toStdString();
    // A click toggles the component. Switching it off removes the name from the components and the
    // listeners; switching it on adds it to the components unless either list already has it.
    if (mode == ModeComponentSelection)
    {
        auto found = std::find(selectedComponents.begin(), selectedComponents.end(), component);
        if (found != selectedComponents.end())
        {
            Highlight(component, false);
            if (step != nullptr)
            {
                EraseFirst(step->components, name);
                EraseFirst(step->listeners, name);
            }
            selectedComponents.erase(found);
        }
        else
        {
            Highlight(component, true);
            if (step != nullptr &&
                std::find(step->components.begin(), step->components.end(), name) == step->components.end() &&
                std::find(step->listeners.begin(), step->listeners.end(), name) == step->listeners.end())
                step->components.push_back(name);
            selectedComponents.push_back(component);
        }
    }
    else if (mode == ModeSignalTarget && dynamic_cast<Button*>(component) != nullptr)
    {
        bool done = false;
        // Clicking the component that already holds the current index clears that index and its
        // signal. The done flag then keeps the same click from assigning it again.
        if (auto target = signalTargets.find(signalTargetIndex);
            target != signalTargets.end() && target->second->component != nullptr)
        {
            Highlight(target->second->component, false);
            if (target->second->component == component)
            {
                signalTargets.erase(target);
                if (step != nullptr)
                    step->signals.erase(name);
                done = true;
            }
        }
        if (!done)
        {
            // A component can hold one index at a time, so a click on one that is held by another
            // index changes no target; ApplyMode below puts back the highlight taken off above.
            const bool taken = std::any_of(signalTargets.begin(), signalTargets.end(), [component](const auto& entry) {
                return entry.second->component == component;
            });
            if (!taken)
            {
                // A new target starts as SwitchOn, and SetSignalSlot records the same slot in the
                // step.
                signalTargets[signalTargetIndex] =
                    std::make_unique<SignalTarget>(SignalTarget{name, SwitchOn, component});
                SetSignalSlot(name, SwitchOn);
            }
        }
    }
    ApplyMode();
    Notify();
}

// Drops the raw pointers to a component that is going away, before a highlight or a save could use
// them. The step's names are untouched, so the tutorial still refers to it.
void TutoEditorController::onSmartComponentDeleted(SmartComponent* component)
{
    if (component == zoneSelection)
        zoneSelection = nullptr;
    selectedComponents.erase(std::remove(selectedComponents.begin(), selectedComponents.end(), component),
                             selectedComponents.end());
    // erase returns the following entry; the erased iterator could not be advanced.
    for (auto it = signalTargets.begin(); it != signalTargets.end();)
        it = it->second->component == component ? signalTargets.erase(it) : std::next(it);
}

// Gives each overlay zone without a parent component the one it hangs on, and its distance from
// that parent's top. A zone that is already anchored keeps its anchor.
void TutoEditorController::AnchorZones()
{
    if (zoneSelection == nullptr || rootComponent == nullptr)
        return;
    const float s = rootComponent->GetRenderScale();
    for (auto& zone : zoneSelection->zones)
    {
        if (zone.parentComponent != nullptr)
            continue;
        SmartComponent* parent = nullptr;
        const float y = static_cast<float>(zone.scaledRect.y);
        const float h = static_cast<float>(zone.scaledRect.h);
        // A parent named in the file wins, and if it is not found the zone is left for the next
        // call. Otherwise the place decides: with a toolbar bottom at 80, a zone starting at 40 or
        // above hangs on the toolbar. At scale 1, with the root's bottom at 800 and a bottom bar
        // 40 high, a zone at most 50 high that ends at 750 or lower hangs on that bar. The rest go
        // to the viewport.
        if (!zone.parentName.empty())
            parent = rootComponent->GetChild(zone.parentName, true);
        else if (toolbarContainer != nullptr && y <= 0.5f * static_cast<float>(toolbarContainer->getBottom()))
            parent = toolbarContainer;
        else if (bottomToolbar != nullptr && h <= static_cast<float>(bottomToolbar->getHeight()) + 10.0f * s &&
                 y + h >= static_cast<float>(rootComponent->getY() + rootComponent->getHeight()) -
                              (static_cast<float>(bottomToolbar->getHeight()) + 10.0f * s))
            parent = bottomToolbar;
        else
            parent = mainViewport;
        if (parent == nullptr)
            continue;
        zone.parentComponent = parent;
        // The parent's top in the root's space: the runtime hangs the zone offset-y below it.
        const juce::Point<int> top = rootComponent->getLocalPoint(parent, juce::Point<int>());
        // Dividing by the scale gives design units, cut towards zero: a zone at 150 under a parent
        // at 40 gives 88 at scale 1.25.
        zone.offsetY = static_cast<int32_t>(std::trunc((static_cast<double>(zone.scaledRect.y) - top.y) / s));
    }
    // SaveTuto depends on this copy, as the steps write their own zones and not the overlay's.
    CopyOverlayZonesToCurrentStep();
}

// Pairs the overlay's zones with the "<zone " tags from start on, by order alone, so the text must
// list them in the same order. Tags are rewritten for zones that were anchored without a parent
// name; running out of tags ends the work.
void TutoEditorController::WriteZonesInText(std::string& text, size_t start)
{
    if (text.empty() || zoneSelection == nullptr)
        return;
    size_t position = start;
    for (const auto& zone : zoneSelection->zones)
    {
        position = text.find("<zone ", position);
        if (position == std::string::npos)
            return;
        if (zone.parentComponent != nullptr && zone.parentName.empty())
        {
            const size_t end = text.find("/>", position);
            if (end == std::string::npos)
                return;
            std::ostringstream written;
            written << "<zone x=\"" << zone.designRect.x << "\" y=\"" << zone.designRect.y << "\" w=\""
                    << zone.designRect.w << "\" h=\"" << zone.designRect.h << "\" id=\"" << zone.id << "\" parent=\""
                    << zone.parentComponent->getName().toStdString() << "\" offset-y=\"" << zone.offsetY << "\" /";
            // Replaces up to and including the slash and keeps the ">" after it, which is why the
            // new text ends in "/". The position then moves past the new text, so the next search
            // finds the following tag.
            text.replace(position, end + 1 - position, written.str());
            position += written.str().size();
        }
        else
        {
            // Steps over the 6 characters of "<zone ", so that this tag is not found again for the
            // next zone.
            position += 6;
        }
    }
}

} // namespace Tarvel::JuceTarvelLib::TutoEditor
