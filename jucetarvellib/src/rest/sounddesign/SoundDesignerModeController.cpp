/*
 * Runs the tasks of the sound-design window and picks the presets they work on. A threaded task
 * takes the state from Idle to Running and, on the worker, to Done; FinishTask then tells the
 * observers on the message thread and returns to Idle. A task run in place goes through the same
 * frame without Done. LoadPack stores the choice of presets, and GetSelectedPresets resolves it
 * anew on each call. Work that touches the browser's results or saves a preset takes the
 * message-manager lock, so that the worker can do it too.
 */
#include "rest/sounddesign/SoundDesignerModeController.h"

#include "CLog.h"
#include "Resources.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "rest/presetbrowser/views/PresetBrowser.h"
#include "core/presets/manager/IPresetManager.h"
#include "rest/sounddesign/SpellChecker.h"
#include "core/lists/ResultList.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <exception>
#include <filesystem>

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

// The worker of one threaded task. A task that throws ends with a kind-0 status; the state
// becomes Done in every case, so that the information bar brings the frame back to Idle.
class TaskThread : public juce::Thread
{
public:
    TaskThread(SoundDesignerModeController& controller, std::function<void()> task)
        : juce::Thread("SoundDesignTask")
        , m_controller(controller)
        , m_task(std::move(task))
    {
    }
    // No exception may leave a thread's run method, so each one ends here as an error status.
    void run() override
    {
        try
        {
            m_task();
        }
        catch (const std::exception& error)
        {
            m_controller.SetStatus(0, error.what());
        }
        catch (...)
        {
            m_controller.SetStatus(0, "The task failed");
        }
        // Set last, after any error status, because from here on the message thread may finish the
        // task. It also replaces a Stop, so a cancelled task ends the same way as a completed one.
        m_controller.taskState = Done;
    }

private:
    // A plain reference: the controller has to outlive the thread, which its destructor ensures by
    // waiting.
    SoundDesignerModeController& m_controller;
    std::function<void()> m_task;
};

namespace
{

std::string FindResource(const std::string& name)
{
    std::string folder;
    if (!Resources::GetInstance()->FindFile(name, folder, false, true))
        return {};
    // Joined without a separator, so the folder found has to end in one.
    return folder + name;
}

} // namespace

SoundDesignerModeController::SoundDesignerModeController(IPresetManager* manager, const int& filter)
    : presetManager(manager)
    , instrumentFilter(filter)
    , resourcesFolder(Resources::GetInstance()->GetResourcesFolder())
{
    // The reports name presets under the folder the browser's paths start from.
    if (presetManager != nullptr)
        errorReport.rootFolder = warningReport.rootFolder = presetManager->GetPresetsRoot().string();
    // A preset with errors and warnings is kept once for both.
    errorReport.ShareCopiesWith(warningReport);
    const std::string affix = FindResource("dictionary/en_US.aff");
    const std::string dictionary = FindResource("dictionary/en_US.dic");
    // The affix file and the main dictionary are both required; without either one the checker
    // stays null and HasSpellChecker answers false. The third dictionary is optional and is passed
    // as an empty path when not found.
    if (!affix.empty() && !dictionary.empty())
        spellChecker = SpellChecker::Open(affix, dictionary, FindResource("dictionary/en_US_tarvel.dic"));
}

SoundDesignerModeController::~SoundDesignerModeController()
{
    // The worker may wait for the message-manager lock, which this thread holds: it is asked to
    // exit first, so that the lock gives up and the task stops without saving.
    taskState = Stop;
    // The wait has no time limit because the task works on members of this object, which must not
    // go while it still runs.
    if (m_worker != nullptr)
    {
        m_worker->signalThreadShouldExit();
        (void)m_worker->waitForThreadToExit(-1);
    }
}

void SoundDesignerModeController::OnPresetValidated(PresetValidationReport&, PresetValidationReport&, const PresetData&)
{
}

void SoundDesignerModeController::SetStatus(const int& kind, const std::string& text)
{
    // Text and kind change under one lock, as the worker and the message thread both write them.
    // The getters return copies, so no caller keeps a reference to guarded data.
    const std::lock_guard<std::mutex> lock(m_statusMutex);
    m_statusText = text;
    m_statusKind = kind;
}

std::string SoundDesignerModeController::GetStatusText() const
{
    const std::lock_guard<std::mutex> lock(m_statusMutex);
    return m_statusText;
}

int SoundDesignerModeController::GetStatusKind() const
{
    const std::lock_guard<std::mutex> lock(m_statusMutex);
    return m_statusKind;
}

void SoundDesignerModeController::RefreshInfoBar()
{
    if (refreshInfoBar)
        refreshInfoBar();
}

void SoundDesignerModeController::NotifyTaskFinished()
{
    // By index: an observer may leave the list while it hears of the end.
    const int tab = currentTab;
    for (size_t i = 0; i < observers.size(); ++i)
        observers[i]->OnTaskFinished(tab);
}

void SoundDesignerModeController::RemoveObserver(ObserverSoundDesigner* observer)
{
    observers.erase(std::remove(observers.begin(), observers.end(), observer), observers.end());
}

// In place, the task has ended when this returns; threaded, it has only been started and its end
// is reported through FinishTask.
void SoundDesignerModeController::RunTask(std::function<void()> task, bool threaded)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!threaded)
    {
        // Running here beside a worker's task would overwrite its frame.
        if (RefuseWhileBusy())
            return;
        progress = 0.0;
        taskState = Running;
        // Lets the tools called inside the task pass RefuseWhileBusy, which would otherwise see
        // Running and turn them away.
        m_synchronousTask = true;
        RefreshInfoBar();
        try
        {
            task();
        }
        catch (const std::exception& error)
        {
            SetStatus(0, error.what());
        }
        // Cleared before the observers are told, while the state is still Running: an observer
        // that starts another task from its callback is refused.
        m_synchronousTask = false;
        NotifyTaskFinished();
        taskState = Idle;
        return;
    }
    // Read once, since the worker may move from Running to Done between the two tests.
    const int state = taskState;
    if (state == Running)
    {
        SetStatus(2, kTaskRunning);
        RefreshInfoBar();
        return;
    }
    if (state != Idle)
        return;
    // The last worker has already reported Done, but its thread may still be on its way out.
    // Replacing m_worker destroys the old thread object, which must have stopped by then.
    if (m_worker != nullptr)
        (void)m_worker->waitForThreadToExit(-1);
    progress = 0.0;
    // Has to come before the thread starts. A short task could otherwise set Done first and have
    // it overwritten by Running, and the controller would stay busy for good.
    taskState = Running;
    RefreshInfoBar();
    m_worker = std::make_unique<TaskThread>(*this, std::move(task));
    m_worker->startThread();
}

void SoundDesignerModeController::FinishTask()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (taskState != Done)
        return;
    // The state is still Done during the callbacks, so a threaded task requested from one of them
    // is dropped without a message.
    NotifyTaskFinished();
    taskState = Idle;
}

bool SoundDesignerModeController::RefuseWhileBusy()
{
    if (taskState == Idle || m_synchronousTask)
        return false;
    SetStatus(2, kTaskRunning);
    RefreshInfoBar();
    return true;
}

void SoundDesignerModeController::ShowFailure(const std::exception& error)
{
    SetStatus(0, error.what());
    RefreshInfoBar();
}

PresetBrowserController& SoundDesignerModeController::GetBrowserController() const
{
    // Needs a preset manager, although the constructor accepts a null one.
    return presetManager->GetPresetBrowserController();
}

bool SoundDesignerModeController::LoadPack(const std::string& name)
{
    SetStatus(1, "Loading Pack " + name);
    // The flags are set before GetSelectedPresets, which reads them. "From Selection" sets both
    // flags but stores "Full Result List" as the pack name, so file names built from selectedPack
    // are the same for both choices.
    useResultList = name == kFullResultList || name == kFromSelection;
    fromSelection = name == kFromSelection;
    selectedPack = useResultList ? kFullResultList : name;
    // Read here only to learn whether there are any; the list is dropped and each tool fetches its
    // own.
    const std::vector<PresetDataId> presets = GetSelectedPresets();
    const bool found = !presets.empty();
    SetStatus(found ? 1 : 0, (found ? "Selected Pack " : "No Preset in bank ") + name);
    // The observers are told even when no preset was found.
    for (size_t i = 0; i < observers.size(); ++i)
        observers[i]->OnPackLoaded();
    RefreshInfoBar();
    return found;
}

std::vector<PresetDataId> SoundDesignerModeController::GetSelectedPresets()
{
    std::vector<PresetDataId> presets;
    if (useResultList)
    {
        PresetBrowserController& controller = GetBrowserController();
        // Only the paths are copied under the lock. The files are read after it is released, so
        // the message thread is not held up by the disk.
        std::vector<std::string> paths;
        {
            // The message thread changes the results and the selection: read them under its lock.
            const juce::MessageManagerLock lock(juce::Thread::getCurrentThread());
            // The lock is refused when the worker has been asked to exit; the caller then sees an
            // empty selection.
            if (!lock.lockWasGained())
                return presets;
            const std::vector<PresetResultRecord>& records = controller.Model().Records();
            if (fromSelection)
            {
                ResultList* list =
                    controller.browserView != nullptr ? controller.browserView->GetResultList() : nullptr;
                if (list == nullptr)
                {
                    SetStatus(0, "Unable to get presets from the result list selection");
                    return presets;
                }
                // Rows outside the records are passed over. The sign is tested before the cast,
                // which would turn -1 into a huge index.
                for (const int row : list->GetSelection())
                    if (row >= 0 && static_cast<size_t>(row) < records.size())
                        paths.push_back(records[static_cast<size_t>(row)].filePath);
            }
            else
                for (const PresetResultRecord& record : records)
                    paths.push_back(record.filePath);
        }
        for (const std::string& path : paths)
        {
            PresetDataId id;
            try
            {
                if (PresetData::ReadPresetId(std::filesystem::u8path(path), id, 3))
                    presets.push_back(std::move(id));
            }
            catch (const std::exception&)
            {
                // An unreadable file is left out, as one that reads as false.
            }
        }
        return presets;
    }
    if (!selectedPack.empty())
    {
        // A filter of 60 is looked up as 105; other values go through unchanged.
        const auto instrument = static_cast<uint32_t>(instrumentFilter == 60 ? 105 : instrumentFilter);
        GetBrowserController().GetPresetsByTypesAndPacks(presets, 2, selectedPack, 2, {}, instrument, {}, {});
        return presets;
    }
    SetStatus(0, "Please select a pack");
    return presets;
}

std::vector<std::string> SoundDesignerModeController::GetPackNames()
{
    std::vector<std::string> names;
    GetBrowserController().GetPackNames(names, 2, 2, 0);
    // Plain string order, in which capitals come before small letters: "Zed" stands before
    // "alpha".
    std::sort(names.begin(), names.end());
    return names;
}

bool SoundDesignerModeController::SavePresetLocked(const PresetData& preset)
{
    // Gives up when the worker is asked to exit (the controller goes): the preset stays unsaved.
    const juce::MessageManagerLock lock(juce::Thread::getCurrentThread());
    if (!lock.lockWasGained())
        return false;
    // The lock is held until the save has returned. An empty result from the manager means the
    // preset was not written.
    return presetManager->SavePresetFileAndUpdatePresetList(preset, 0, true, 1).has_value();
}

void SoundDesignerModeController::DeletePresetByPath(const std::string& path)
{
    PresetBrowserController& controller = GetBrowserController();
    // The key is looked up by path before the removal. No lock is taken here, so a caller on the
    // worker has to hold the message-manager lock.
    controller.RemovePreset(controller.Model().GetPresetKeyByPath(path), path);
}

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager
