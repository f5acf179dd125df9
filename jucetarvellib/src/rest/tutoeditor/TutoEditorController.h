#pragma once

// The tutorial editor's model: the tutorial file being edited (its parsed document and steps),
// the current step, the components picked on the running interface for it, its signal targets,
// the folders of tutorials, backups, step presets and exports, and the spell checker. Every
// change notifies the observers (the content window and the step editor), which rebuild
// themselves from it. It also listens to every component of the running interface: in the
// chosen pick mode a click adds or removes a component, a signal target, or nothing.
//
// Thread: message thread only (operations come from clicks and menus); no locks.

#include "StepController.h"
#include "core/component/SmartComponent.h"

#include <rapidxml.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib
{
class IPresetManager;
class ISpellChecker;
class TutorialAction;
class TutoZoneSelection;
namespace DeclarativeUI
{
class SShared;
}
} // namespace Tarvel::JuceTarvelLib

namespace Tarvel::JuceTarvelLib::TutoEditor
{

enum TutoEditorMode : int
{
    ModeNone = 0,
    ModeComponentSelection = 1,
    ModeZoneEditing = 2,
    ModeSignalTarget = 3,
};

struct SignalTarget
{
    std::string name;
    int32_t slot = SwitchOn;
    DeclarativeUI::SmartComponent* component = nullptr;
};

class TutoCompObserver
{
public:
    virtual ~TutoCompObserver() = default;
    virtual void Refresh() = 0;
};

class TutoEditorController : public DeclarativeUI::ISmartComponentListener, public DeclarativeUI::SmartComponent
{
public:
    static constexpr uint8_t NoTutoIndex = 255;
    static constexpr size_t MaxSignalTargets = 6;

    // uiBuilder: the build context of the running interface (its components by title and its
    // root). Any of them may be null.
    TutoEditorController(IPresetManager* presetManager, TutorialAction* tutorialAction,
                         TutoZoneSelection* zoneSelection, DeclarativeUI::SShared* uiBuilder, bool migrationAllowed);
    ~TutoEditorController() override;

    void LoadTutoFromName(const std::string& name);
    void LoadTutoFromPath(const std::string& path);
    // False when tutoPath names no file, there is no tutorial, or the file cannot be written;
    // lastError then says why.
    bool SaveTuto();
    // False when a tutorial of that name exists, the tutorials' folder is missing, or the new
    // file cannot be written (logged); lastError then says which.
    bool CreateTuto(const std::string& name, bool duplicate);
    // Whether the loaded tutorial's steps differ from what was loaded or saved last (a quit
    // then asks before they are lost).
    bool HasUnsavedEdits() const;
    // Why the last SaveTuto or CreateTuto that failed did not save, as the user is told it.
    std::string lastError;
    static constexpr const char* kNameTaken = "Name already exists, save under another name.";
    void DeleteTuto();
    void ExportTutorials(std::string destination, bool all);
    void BackupTutorials();
    static std::string GetTimestamp();

    void AddStep();
    void SelectStep(int stepId);
    void RemoveStep(int stepId);
    void SaveStepPreset();
    void CheckSpelling(const std::string& text);
    void SetSignalSlot(const std::string& name, int32_t slot);
    DeclarativeUI::SmartComponent* GetSignalTargetComponent(int index) const;
    void RefreshSelection();
    void ApplyMode();
    void SetGroupHighlight(int group, bool on);
    void AnchorZones();
    void WriteZonesInText(std::string& text, size_t start);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void InitAfterAllGUILoaded() override;

    void AddObserver(TutoCompObserver* observer) { observers.push_back(observer); }
    void Notify();

    bool HasCurrentStep() const { return loaded && currentStep < steps.size(); }
    StepController* CurrentStep() { return HasCurrentStep() ? &steps[currentStep] : nullptr; }
    // The tutorials folder of the tutorial action; empty without one.
    std::string TutorialsFolder() const;
    DeclarativeUI::SmartComponent* FindRegistered(const std::string& name) const;
    // Tests and tools: replaces the dictionary read from the resources.
    void SetSpellChecker(std::unique_ptr<ISpellChecker> checker);

    IPresetManager* presetManager = nullptr;
    std::unique_ptr<rapidxml::xml_document<>> document;
    std::string textBuffer;
    rapidxml::xml_node<>* root = nullptr;
    TutorialAction* tutorialAction = nullptr;
    TutoZoneSelection* zoneSelection = nullptr;
    std::vector<StepController> steps;
    std::vector<DeclarativeUI::SmartComponent*> selectedComponents;
    std::map<int, std::unique_ptr<SignalTarget>> signalTargets;
    size_t currentStep = 0; // steps.size() when there is none
    std::string tutoPath;
    // The steps as loaded or saved last (StepsFingerprint).
    std::string savedSteps;
    std::string StepsFingerprint() const;
    uint8_t tutoIndex = 0;
    std::vector<std::string> spellWarnings;
    std::string tutorialsPresetSubfolder;
    std::string tutorialsPresetFolder; // empty: the presets root's, found when first needed
    bool loaded = false;
    std::unique_ptr<ISpellChecker> spellChecker;
    std::vector<TutoCompObserver*> observers;
    DeclarativeUI::SShared* uiBuilder = nullptr;
    int mode = ModeNone;
    int signalTargetIndex = 0;
    DeclarativeUI::SmartComponent* rootComponent = nullptr;
    DeclarativeUI::SmartComponent* toolbarContainer = nullptr;
    DeclarativeUI::SmartComponent* mainViewport = nullptr;
    DeclarativeUI::SmartComponent* bottomToolbar = nullptr;
    bool migrationAllowed = false;

private:
    void ResetDocument();
    void ShowCurrentZones();
    void CopyOverlayZonesToCurrentStep();
    int NextStepId() const;
    std::string PresetFolder();
};

} // namespace Tarvel::JuceTarvelLib::TutoEditor
