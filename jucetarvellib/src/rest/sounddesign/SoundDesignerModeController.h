#pragma once

// The model and task runner behind the sound-design window: it picks the presets a tool works
// on (a pack, the browser's whole result list or its selection), keeps the validation reports,
// publishes a status text, a status kind and a progress for the information bar, and runs one
// task at a time, on a worker thread of its own or on the calling thread. Every sound-design
// tool is a method of this class.
//
// Thread: the message thread, except the task run on the worker, which writes the status, the
// progress, the task state and the reports; it reaches the preset list and database only under
// the message-manager lock (SavePresetLocked) and reads the browser's selection under it.

#include "rest/presets/checks/PresetValidationReport.h"
#include "core/presets/data/PresetDataId.h"

#include <atomic>
#include <ctime>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib
{
class IPresetManager;
class PresetBrowserController;
struct PresetResultRecord;
} // namespace Tarvel::JuceTarvelLib

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

class BottomInfoBar;
class SpellChecker;
class TaskThread;

enum TaskState : int
{
    Idle = 0,
    Stop = 1,
    Running = 2,
    Done = 3,
};

// Status kinds: 0 error, 1 success, 2 busy or warning, 3 information, 4 help.
// An observer leaves the controller's list before it goes (RemoveObserver).
class ObserverSoundDesigner
{
public:
    virtual ~ObserverSoundDesigner() = default;
    virtual void OnPackLoaded() = 0;
    // A task or a fix ended; the argument is the visible tab.
    virtual void OnTaskFinished(const int& currentTab) = 0;
};

// How a preset's value V must relate to the given value T.
enum class ParameterComparison : int
{
    Equal = 0,
    LessOrEqual = 1,
    GreaterOrEqual = 2,
    Less = 3,
    Greater = 4,
    NotEqual = 5,
};

// V against T in single precision. A NaN V passes Equal, LessOrEqual, GreaterOrEqual and Greater
// (each is the negation of the other comparisons), so that broken values are found.
bool Compare(float value, ParameterComparison comparison, float target);

class SoundDesignerModeController
{
public:
    using ReportEntry = PresetValidationReport::ReportEntry;
    static constexpr const char* kFullResultList = "Full Result List";
    static constexpr const char* kFromSelection = "From Selection";
    static constexpr const char* kTaskRunning = "A task is running. Wait or cancel it";

    SoundDesignerModeController(IPresetManager* manager, const int& instrumentFilter);
    virtual ~SoundDesignerModeController();
    SoundDesignerModeController(const SoundDesignerModeController&) = delete;
    SoundDesignerModeController& operator=(const SoundDesignerModeController&) = delete;

    // Called by ValidatePack once per preset read; nothing here.
    virtual void OnPresetValidated(PresetValidationReport& errors, PresetValidationReport& warnings,
                                   const PresetData& preset);

    void SetStatus(const int& kind, const std::string& text);
    std::string GetStatusText() const;
    int GetStatusKind() const;
    // Hook of the information bar, which sets it with infoBar and clears both when it goes.
    std::function<void()> refreshInfoBar;
    BottomInfoBar* infoBar = nullptr;
    void RefreshInfoBar();

    void AddObserver(ObserverSoundDesigner* observer) { observers.push_back(observer); }
    void RemoveObserver(ObserverSoundDesigner* observer);

    // Runs the task on the worker (threaded) or here; a task while another runs is refused
    // (threaded: silently while the end of the last one is pending).
    void RunTask(std::function<void()> task, bool threaded);
    // Unless Idle: shows that a task runs (kind 2) and answers true. Inside a task run here by
    // RunTask the frame is that task's own and nothing is refused.
    bool RefuseWhileBusy();
    // A failure that reached a widget's callback (no preset browser, most often): shown as an
    // error status instead of leaving the callback.
    void ShowFailure(const std::exception& error);
    // What the information bar does when it sees Done: the observers hear of it, then Idle.
    void FinishTask();
    bool LoadPack(const std::string& name);
    std::vector<PresetDataId> GetSelectedPresets();
    std::vector<std::string> GetPackNames();
    // The save under the message-manager lock; false when the lock could not be had because the
    // worker must stop, or when the write failed.
    bool SavePresetLocked(const PresetData& preset);
    void DeletePresetByPath(const std::string& path);

    // Pack validation: every selected preset read and checked into the two reports.
    void ValidatePack();

    // Repairs (message thread). FixPresetData changes entry.preset; FixPreset stores it.
    bool FixPresetData(ReportEntry& entry);
    bool FixPreset(ReportEntry& entry, bool notify);
    bool FixPresets(const std::vector<ReportEntry>& entries);

    // Batch edits of the selected presets (tasks). A preset is saved first and its old file and
    // row removed only when its path changed; a rename onto another preset's file is skipped,
    // and every preset left unsaved is counted in the end status (kind 0).
    void SetAffix(bool isPrefix, bool isAdd, const std::string& affix);
    void FormatNames();
    void ConvertToMulti();
    void SetInstrumentId(uint32_t instrument);
    // The "FXBus" parameters of the selected preset of that name copied into the others.
    void DuplicateFx(const std::string& basePresetName);
    // A copy of each selected preset in the bank of one variation of this (effect) product.
    void ConvertToVariation(const std::string& variationName);
    // "(Presets :C created, R replaced, L left)", L being total - R - C.
    static std::string VariationCounterText(int created, int replaced, int total);
    // The factory presets of every bank.
    std::vector<PresetDataId> GetAllPresets();

    // Filters of the browser's result list (tasks) and one parameter set on every selected
    // preset. The export folder is the stored preference, else the Desktop.
    void FilterBySoundDesigner(const std::string& name);
    void FilterByParameter(const std::string& parameterName, ParameterComparison comparison, float value);
    void SetParameterForAll(const std::string& parameterName, const std::string& value, bool createIfMissing);
    void SetExportFolder(const std::string& folder);
    // The export folder from the stored preference, else the Desktop (kept when neither is had).
    void RefillExportFolder();
    std::string exportFolder;

    // Reports of the selected presets, written into the export folder (tasks): the bank's
    // store description "<pack>_info.yml", the preset list "<pack>.csv", the comments
    // "<pack>_COMMENTS.txt", the artists "<pack>_ARTISTS.csv", and the spelling findings of the
    // last validation "preset_spell_issues.txt". A pack name that is no plain file name writes
    // nothing.
    void ExportToYaml();
    void ExportToCsv();
    void ExportCommentsToText();
    void ExportArtistsToCsv();
    void ExportSpellIssuesToText();
    // The in-app package of the selected presets in "<pack>_InApp/<YYYYMMDD_HHhMM>" of the export
    // folder (task): copies of the preset files by product slug, the samples they use, the
    // bundle, the recommendation data, then a zip of the run folder beside it. Report entries
    // found on the way go to "_CONVERSION_INVALID.txt" in the run folder.
    void ExportToInApp();
    // The local time that names a package's run folder.
    std::function<std::tm()> localClock;
    // The recommendation data of the pack's presets (or of every bank's) in the folder's
    // "recommendation": the dataset (an empty JSON value) and the list of the presets handled.
    // False when failWhenEmpty and none was handled.
    bool GenerateRecommendations(const std::string& folder, bool allPresets, bool checkMode, bool writeDataset,
                                 bool failWhenEmpty, bool reserved);
    // The presets selected in the result list side by side, one line per field (identity,
    // metadata, parameters, data parameters), one column per preset; with diffOnly the fields
    // on which all agree are left out, and for two presets the parameters only one has are set
    // apart. Multi presets give three blocks: the multi and its two parts.
    void DiffPresetsToCsv(const std::string& path, bool diffOnly);
    // A data parameter's value as the comparison shows it.
    std::string FormatDataParameterValue(const std::string& name, const std::string& bytes);
    // Nothing for an empty cell, else the text in double quotes with its own doubled.
    static std::string QuoteCsvCell(const std::optional<std::string>& cell);
    // The preset's sample references checked against the factory samples of the source tree:
    // missing factory samples copied there from the installed ones, user samples found among
    // them pointed at, the preview slot emptied (changed is set when the preset changed). The
    // text lists what could not be resolved; empty when nothing was left.
    std::string CheckFactorySamples(PresetData& preset, bool& changed);
    // Bank imports of the bundle at importFilePath (tasks): its one preset as the instrument's
    // "Default" template, or every preset as a factory preset of the bank factoryBankName with
    // its samples checked. Preset and bank names must be plain file names; a preset that is
    // not written is counted in the end status (kind 0).
    void ImportAsDefault();
    void ImportAsFactoryBank();
    std::string importFilePath;
    std::string factoryBankName;
    // A scalar of the store description: as it is, or double-quoted where YAML would read it
    // otherwise (": ", " #", a line break, a leading "-", "&" or "*").
    static std::string YamlScalar(const std::string& text);
    // Message thread: whether the selected presets share one instrument.
    void CheckSameInstrument();
    bool sameInstrument = false;
    bool sameInstrumentIsSorvanel = false;

    // Macros: removal of a macro's parameters (message thread, may ask the hosted instrument)
    // and default macro names (task).
    void ResetMacros(std::optional<uint32_t> macro);
    // False when the preset is to be left as it was (no hosted instrument to take the state from).
    bool ResetMacrosOfPreset(PresetData& preset, std::optional<uint32_t> macro);
    void RenameMacros(std::optional<uint32_t> macro);

    bool HasSpellChecker() const { return spellChecker != nullptr; }
    PresetBrowserController& GetBrowserController() const;

    IPresetManager* presetManager;
    int instrumentFilter;
    std::vector<ObserverSoundDesigner*> observers;
    bool useResultList = false;
    bool fromSelection = false;
    PresetValidationReport errorReport;
    PresetValidationReport warningReport;
    std::string selectedPack;
    std::mutex mutex; // held by ValidatePack for each preset
    std::atomic<int> taskState{Idle};
    std::atomic<double> progress{0.0};
    std::string resourcesFolder;
    int currentTab = 0;
    // The pause between two fixes (ms), in which the window repaints and CANCEL can be pressed.
    int fixPause = 100;
    std::unique_ptr<SpellChecker> spellChecker;

    void NotifyTaskFinished();

private:
    // Reads each selected preset, lets change edit it (false: leave this one) and stores it.
    // Returns the number of presets that could not be stored; -1 when a cancel ended the loop.
    int EditSelectedPresets(const std::function<bool(PresetData&)>& change, bool countProgress);
    // The edited preset in place of the file it was read from (see the batch edits).
    bool StoreEdited(const PresetData& preset, const std::string& oldPath);
    // The export folder refilled and the file's path in it; none (status kind 0) for a name that
    // would leave the folder.
    std::optional<std::string> ExportFilePath(const std::string& fileName);
    // The file written whole; false (status kind 0) when it could not be.
    bool WriteExport(const std::string& path, const std::string& text);
    // The rows in place of the browser's results, under the message-manager lock.
    void ShowResultRows(std::vector<PresetResultRecord> rows);

    mutable std::mutex m_statusMutex;
    std::string m_statusText;
    int m_statusKind = 0;
    std::unique_ptr<TaskThread> m_worker;
    bool m_synchronousTask = false;
};

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager
