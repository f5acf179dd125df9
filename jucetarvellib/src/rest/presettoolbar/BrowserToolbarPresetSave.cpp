// The toolbar's save commands, the opening preset and deleting the current preset.
#include "rest/presettoolbar/BrowserToolbarPreset.h"

#include "CLog.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "rest/presetbrowser/views/PresetBrowser.h"
#include "core/presets/data/PresetArchive.h"
#include "core/presets/data/PresetFiles.h"
#include "core/presets/manager/IPresetParamWrapper.h"
#include "core/presets/taxonomy/InstrumentVariations.h"
#include "core/widgets/buttons/Button.h"
#include "core/lists/ResultList.h"
#include "core/widgets/windows/MessagePopup.h"

#include <chrono>
#include <filesystem>

namespace Tarvel::JuceTarvelLib
{

namespace
{

// A missing view or result list counts as at most one, as does an empty selection, so only a real
// multiple selection disables the items that use this test.
bool AtMostOneSelected(PresetBrowser* view)
{
    return view == nullptr || view->GetResultList() == nullptr || view->GetResultList()->GetSelection().size() <= 1;
}

} // namespace

void BrowserToolbarPreset::AddSaveItems(juce::PopupMenu& menu)
{
    PresetBrowserController& controller = Controller();
    // Unlike the Save As item below, this one does not depend on how many results are selected.
    // The callbacks capture this, so the toolbar has to outlive the menu.
    menu.addItem(m_manager->IsSoundDesignMode() ? "Save (SD)" : "Save Preset", controller.CanSave(), false,
                 [this] { RequestQuickSave(); });
    menu.addItem("Save Preset As...", controller.CanSaveAs() && AtMostOneSelected(m_browserView), false, [this] {
        // RequestSave takes its request by reference and writes the controller's answer back into
        // it, so the callback needs a named local.
        SaveRequest request{true, 0};
        RequestSave(request);
    });
}

void BrowserToolbarPreset::AddDeleteItem(juce::PopupMenu& menu)
{
    // No preset identity carries a delete protection in this system: the controller decides.
    if (!Controller().CanDelete())
        return;
    // The identity is copied while the menu is built, so a preset change before the click cannot
    // alter which of the two deletions runs.
    const PresetDataId preset = m_manager->GetCurrentEditedPreset().mId;
    menu.addItem("Delete Preset", [this, preset] {
        if (preset.mPlaylistPreset != 0)
            deletePlaylistPreset();
        else
            deletePreset();
    });
}

// A standalone toolbar and build mode 7 get no such item at all, whereas a refused save or a
// multiple selection leaves the item visible but disabled.
void BrowserToolbarPreset::AddOpeningPresetItem(juce::PopupMenu& menu)
{
    if (m_standalone || m_buildMode == 7)
        return;
    menu.addItem("Save as Opening Preset", Controller().CanSaveAs() && AtMostOneSelected(m_browserView), false,
                 [this] { ConfirmOpeningPreset(); });
}

void BrowserToolbarPreset::RequestQuickSave()
{
    save(1);
}

// The controller may turn a plain save into a Save As and may change the mode. A Save As continues
// in the popup, while a plain save goes straight to PopupSaveOk and so shares its error reporting.
void BrowserToolbarPreset::RequestSave(SaveRequest& request)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const int requestedMode = request.mode;
    PresetBrowserController::SaveRequest prepared{request.saveAs, request.mode};
    PresetDataId identity = Controller().PrepareSave(prepared);
    request.saveAs = prepared.forceSaveAs;
    request.mode = prepared.part;
    // Kept in a member because PopupSaveOk receives the chosen identity but not the mode, and may
    // run long after this call has returned.
    m_saveMode = request.mode;
    if (request.saveAs)
    {
        if (m_savePopup == nullptr)
            return;
        // Zero means that the identity belongs to no playlist, which is also how AddDeleteItem
        // reads the field.
        identity.mPlaylistPreset = 0;
        m_savePopup->PrepareSave(identity, request.mode, this, requestedMode);
        m_savePopup->ShowSavePopup();
        return;
    }
    // Whole seconds since the system clock's epoch; the cast truncates, so 12.9 seconds would be
    // stored as 12.
    identity.mSaveTime =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    PopupSaveOk(identity, 0);
}

// There are two kinds of failure: SavePreset returns false, or it throws one of the two types
// caught here. Any other exception passes on to the caller.
void BrowserToolbarPreset::PopupSaveOk(const PresetDataId& chosen, int)
{
    // A failed write throws (a full disk, a folder that cannot be made): the user is told why.
    std::string cause;
    try
    {
        if (Controller().SavePreset(chosen, m_saveMode))
        {
            saveDone();
            return;
        }
    }
    catch (const PresetArchiveError& error)
    {
        cause = error.what();
    }
    catch (const std::filesystem::filesystem_error& error)
    {
        cause = error.what();
    }
    TLOG("preset", CLog::Error,
         GetFileNameFromPath(__FILE__, "/\\") << ":" << __LINE__ << " [PopupSaveOk] could not save preset ... "
                                              << chosen.ToString() << (cause.empty() ? "" : ": ") << cause);
    // A plain false carries no explanation, so it ends in the log alone; the popup appears only
    // when there is a cause to show.
    if (!cause.empty())
        TellSaveFailure(chosen.mName, cause);
}

void BrowserToolbarPreset::TellSaveFailure(const std::string& name, const std::string& cause)
{
    if (messagePopup == nullptr)
        return;
    messagePopup->Reset();
    messagePopup->IMessagePopup::SetTitle("Save Preset");
    messagePopup->IMessagePopup::SetMessage("The preset \"" + name + "\" could not be saved. " + cause);
    messagePopup->Show();
}

// Puts the two step buttons back to their released state. Either pointer may be null, so both are
// tested.
void BrowserToolbarPreset::PopupSaveClosed()
{
    for (Button* b : {m_nextButton, m_previousButton})
        if (b != nullptr)
            b->SetToggleState(false);
}

void BrowserToolbarPreset::ConfirmOpeningPreset()
{
    if (messagePopup == nullptr)
        return;
    messagePopup->Reset();
    messagePopup->IMessagePopup::SetTitle("Default Preset");
    messagePopup->IMessagePopup::SetMessage("Are you sure you want to change the opening preset ?");
    // The returned bool decides whether the popup may close: Cancel always allows it, Overwrite
    // only when the file was written.
    messagePopup->IMessagePopup::SetButton(
        0, "Overwrite", [this] { return WriteOpeningPreset(); }, true, true);
    messagePopup->IMessagePopup::SetButton(
        1, "Cancel", [] { return true; }, true, true);
    messagePopup->Show();
}

bool BrowserToolbarPreset::WriteOpeningPreset()
{
    // The live data is written, not the identity shown in the toolbar.
    PresetData data = m_manager->GetLivePresetData(0);
    std::string suffix;
    const auto& variations = PresetTaxonomy::InstrumentVariations();
    if (const auto found = variations.find(0); found != variations.end())
    {
        // The index picks the suffix of the file name. With two values, index 1 gives the second
        // one, while -1 or 2 leaves the suffix empty, and the path is then built without a
        // variation.
        const int32_t index = data.mId.mVariationIdx;
        if (index >= 0 && static_cast<size_t>(index) < found->second.values.size())
            suffix = found->second.values[static_cast<size_t>(index)];
    }
    try
    {
        return PresetData::WritePresetFile(GetDefaultPresetFilePath(suffix), data);
    }
    catch (const PresetArchiveError& error)
    {
        TellSaveFailure(data.mId.mName, error.what());
    }
    catch (const std::filesystem::filesystem_error& error)
    {
        TellSaveFailure(data.mId.mName, error.what());
    }
    // The popup now says why: it stays open with that.
    return false;
}

void BrowserToolbarPreset::DeleteCurrentPreset()
{
    const PresetDataId target = GetDisplayedPreset();
    if (messagePopup == nullptr)
        return;
    messagePopup->Reset();
    messagePopup->IMessagePopup::SetTitle("Delete Presets");
    // Outside sound design mode a factory preset gets a notice with a single Ok button, and no
    // deletion callback is ever installed.
    if (target.mIsFactory && !m_manager->IsSoundDesignMode())
    {
        messagePopup->IMessagePopup::SetMessage("You are not allowed to delete the selected preset");
        messagePopup->IMessagePopup::SetButton(
            0, "Ok", [] { return true; }, true, true);
        messagePopup->Show();
        return;
    }
    messagePopup->IMessagePopup::SetMessage("Are you sure you want to delete preset " + target.mName + "?");
    // The target is captured by value, so the preset named in the question is the one removed even
    // if the display changes meanwhile.
    messagePopup->IMessagePopup::SetButton(
        0, "Ok",
        [this, target] {
            PresetBrowserController& controller = Controller();
            // The model finds the key by path, so path and key are both resolved before the
            // removal; the results are refreshed last so that they reflect it.
            const std::string path = controller.GetPresetFilePath(target, true);
            controller.RemovePreset(controller.Model().GetPresetKeyByPath(path), path);
            controller.UpdateResults(true, true);
            return true;
        },
        true, true);
    messagePopup->IMessagePopup::SetButton(
        1, "Cancel", [] { return true; }, true, true);
    messagePopup->Show();
}

} // namespace Tarvel::JuceTarvelLib
