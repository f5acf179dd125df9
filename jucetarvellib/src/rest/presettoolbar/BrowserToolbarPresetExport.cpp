// The toolbar's export of the current preset or a bank into a bundle, and its import of
// bundles, Sysex files and playlist archives.
#include "rest/presettoolbar/BrowserToolbarPreset.h"
#include "core/dialogs/FileDialog.h"
#include "JuceText.h"

#include "CLog.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "rest/presetbrowser/playlists/PlaylistController.h"
#include "rest/presetbrowser/views/PresetBrowser.h"
#include "core/presets/data/PresetBundles.h"
#include "core/presets/data/PresetFiles.h"
#include "core/presets/manager/PresetLoader.h"
#include "core/presets/taxonomy/ProductCatalogue.h"
#include "core/widgets/textbox/TextBox.h"
#include "core/widgets/windows/MessagePopup.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

namespace Tarvel::JuceTarvelLib
{

namespace
{

// Folds case one byte at a time, so Import can compare extensions whatever their case. Bytes of
// multi-byte characters are handled singly rather than as whole characters.
std::string Lower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 127 can be.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The result keeps its leading dot and holds just the last extension: "a/b.tar.gz" gives ".gz". A
// name without an extension gives an empty string, which Import has to guard against when it
// compares.
std::string ExtensionOf(const std::string& path)
{
    return std::filesystem::path(path).extension().string();
}

} // namespace

// Turns a pattern that is empty or holds nothing but whitespace into "*". all_of returns true for
// an empty range, so the empty string needs no separate test.
std::string BrowserToolbarPreset::DialogPattern(const std::string& pattern)
{
    const bool blank = std::all_of(pattern.begin(), pattern.end(), [](unsigned char c) { return std::isspace(c); });
    return blank ? "*" : pattern;
}

// Builds the time stamp that ends the suggested export names. 5 March 2024 at 14:07 gives
// "20240305_14h07"; a time that can't be obtained gives "00000000_00h00".
std::string BrowserToolbarPreset::FormatExportDate() const
{
    // Stays empty when the clock has no time to give or the local conversion fails, and that state
    // selects the zero stamp further down.
    std::optional<std::tm> now;
    if (clock)
        now = clock();
    else
    {
        const std::time_t seconds = std::time(nullptr);
        std::tm local{};
        // localtime_r fills the caller's own struct instead of a shared static one, and returns
        // null when the conversion fails.
        if (localtime_r(&seconds, &local) != nullptr)
            now = local;
    }
    const std::tm t = now.value_or(std::tm{});
    char text[32];
    // tm counts years from 1900 and months from 0, so both need an offset: 124 becomes 2024 and 2
    // becomes 3. With no known time the offsets must be skipped, or the zeroed struct would print
    // as 190001.
    const bool known = now.has_value();
    std::snprintf(text, sizeof text, "%04d%02d%02d_%02dh%02d", known ? t.tm_year + 1900 : 0, known ? t.tm_mon + 1 : 0,
                  t.tm_mday, t.tm_hour, t.tm_min);
    return text;
}

// Puts up the notice that stays on screen while a file dialog and the work after it run. Each path
// that follows must hide it or replace it with another message.
void BrowserToolbarPreset::ShowWaitPopup(const std::string& title, const std::string& message)
{
    if (messagePopup == nullptr)
        return;
    messagePopup->Reset();
    // The qualified calls pick the IMessagePopup versions by name and bypass virtual dispatch,
    // here and in the other popups built in these methods.
    messagePopup->IMessagePopup::SetTitle(title);
    messagePopup->IMessagePopup::SetMessage(message);
    messagePopup->IMessagePopup::SetButton(
        0, "Please wait", [] { return true; }, false, true);
    messagePopup->Show();
}

void BrowserToolbarPreset::HidePopup()
{
    if (messagePopup != nullptr)
        messagePopup->Hide();
}

// Returns the chosen paths; callers treat an empty list as a cancelled dialog. When fileChooser is
// set it answers in place of the real dialog and receives the same arguments.
std::vector<std::string> BrowserToolbarPreset::ChooseFiles(const std::string& title, const juce::File& start,
                                                           const std::string& pattern, bool saving, bool many)
{
    // The pattern is normalised before the two routes split, so the callback and the dialog both
    // receive "*" for a blank one.
    const std::string wildcard = DialogPattern(pattern);
    if (fileChooser)
        return fileChooser(title, start, wildcard, saving, many);
    JuceTarvelLib::FileDialogRequest request;
    request.title = title;
    request.startFolder = start.getFullPathName().toStdString();
    request.wildcard = wildcard;
    // Saving takes precedence over many: with both set, the dialog opens in Save mode.
    request.mode = saving ? JuceTarvelLib::FileDialogMode::Save
                   : many ? JuceTarvelLib::FileDialogMode::OpenMany
                          : JuceTarvelLib::FileDialogMode::Open;
    return JuceTarvelLib::ChooseFiles(request);
}

// Adds "Import..." and an "Export" submenu with the preset entry and one entry per bank. The bank
// list is read while the menu is built, whereas the wildcard is read at the click.
void BrowserToolbarPreset::AddImportExportItems(juce::PopupMenu& menu)
{
    PresetBrowserController& controller = Controller();
    menu.addItem("Import...", [this] {
        // The search filters are refreshed after ImportFiles returns, whether files were imported,
        // failed or the dialog was cancelled.
        ImportFiles(Controller().fileWildcard);
        Controller().RefreshSearchFilters();
    });
    std::vector<std::string> banks;
    // The third argument follows sound design mode, 2 when on and 1 when off. ExportBank passes
    // the same choice when it collects the presets of a bank.
    controller.GetPackNames(banks, m_manager->IsSoundDesignMode() ? 2 : 1, 2, 0);
    juce::PopupMenu exportMenu;
    exportMenu.addItem("Export Preset...", [this] { ExportPreset(); });
    juce::PopupMenu bankMenu;
    // The bank name is captured by value, since the local list is gone by the time an item is
    // clicked.
    for (const std::string& bank : banks)
        bankMenu.addItem(Tarvel::ToJuceString(bank), [this, bank] { ExportBank(bank); });
    exportMenu.addSubMenu("Export Bank", bankMenu);
    menu.addSubMenu("Export", exportMenu);
}

// Exports the preset being edited: suggest a name, show the wait notice, ask for a path, then
// write. A cancelled dialog leaves the last folder unchanged and reports no event.
void BrowserToolbarPreset::ExportPreset()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const PresetData& current = m_manager->GetCurrentEditedPreset();
    const PresetDataId& id = current.mId;
    // The index is checked before the name lookup; 105 and above give an empty product, so the
    // suggested file name then starts with "_Preset_".
    const std::string product =
        id.mInstrumentIdx < 105 ? PresetTaxonomy::GetInstrumentName(id.mInstrumentIdx, true) : std::string();
    const juce::File defaultFile =
        m_lastFolder.getChildFile(Tarvel::ToJuceString((product + "_Preset_" + id.mName + "_" + FormatExportDate())));
    // The copy is taken before the dialog opens, so the bundle holds the preset as it was when the
    // export was requested.
    std::vector<PresetData> presets{current};
    const std::string place = std::string(id.mIsFactory ? "Factory" : "User") + "/" + id.mPackName + "/" + id.mName;
    ShowWaitPopup("Export Preset", "Exporting , please wait . . .");
    const std::vector<std::string> chosen =
        ChooseFiles("Export Preset " + place, defaultFile, Controller().fileWildcard, true, false);
    if (chosen.empty())
    {
        HidePopup();
        return;
    }
    const std::string& path = chosen.front();
    // The folder is remembered before the write, so the next dialog starts there even if this
    // export fails.
    m_lastFolder = juce::File(Tarvel::ToJuceString(path)).getParentDirectory();
    m_manager->ReportEvent("Preset", "Export", id.ToJson(), 1);
    if (m_manager->ExportPresets(path, presets))
        HidePopup();
    else
        ShowError("Presets Export Error", "An error occured while exporting the preset(s).");
}

// Follows the same steps as ExportPreset, but gathers its presets from the controller and reads
// each from its file. A partly readable bank is still written, and the user is then told what is
// missing.
void BrowserToolbarPreset::ExportBank(const std::string& bank)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const juce::File defaultFile = m_lastFolder.getChildFile(Tarvel::ToJuceString(
        (PresetTaxonomy::GetInstrumentName(0, true) + "_Bank_" + bank + "_" + FormatExportDate())));
    ShowWaitPopup("Export Bank", "Exporting, please wait . . .");
    const bool factory = m_manager->GetCurrentEditedPreset().mId.mIsFactory;
    const std::string place = std::string(factory ? "Factory" : "User") + "/" + bank;
    PresetBrowserController& controller = Controller();
    const std::vector<std::string> chosen =
        ChooseFiles("Export Bank " + place, defaultFile, controller.fileWildcard, true, false);
    if (chosen.empty())
    {
        HidePopup();
        return;
    }
    // The rows are queried after a path has been chosen, so a cancelled dialog costs no file
    // reads.
    std::vector<PresetDataId> rows;
    controller.GetPresetsByTypesAndPacks(rows, 2, bank, m_manager->IsSoundDesignMode() ? 2 : 1, {}, 0, {}, {});
    // A row whose file cannot be read is left out of the bundle (an empty preset in its place
    // would be exported as if it were one) and named in the failure message.
    std::vector<PresetData> presets;
    std::vector<std::string> unreadable;
    for (const PresetDataId& row : rows)
    {
        // A fresh preset per row keeps data from a previous or failed read out of the next one,
        // and can be moved into the list.
        PresetData preset;
        const std::string file = controller.GetPresetFilePath(row, true);
        // An empty path short-circuits the test, so no read is attempted for such a row and it is
        // counted as unreadable.
        if (!file.empty() && m_manager->ReadPresetFileOfId(row, preset))
            presets.push_back(std::move(preset));
        else
            unreadable.push_back(row.mName);
    }
    const std::string& path = chosen.front();
    m_lastFolder = juce::File(Tarvel::ToJuceString(path)).getParentDirectory();
    m_manager->ReportEvent("Preset", "Export Bank", nlohmann::json(bank), 1);
    const bool written = m_manager->ExportPresets(path, presets);
    // Both conditions matter: a bundle that was written but lacks some rows still has to reach the
    // message below.
    if (written && unreadable.empty())
    {
        HidePopup();
        return;
    }
    std::string message = "An error occured while exporting the bank.";
    if (!unreadable.empty())
    {
        // The wording depends on whether a bundle exists. If it was written without "Pad 1", the
        // text ends in "could not be read and were left out:" with "Pad 1" on the next line; if
        // writing failed too, the names follow "Unreadable presets:".
        message += written ? " These presets could not be read and were left out:" : " Unreadable presets:";
        for (const std::string& name : unreadable)
            message += "\n" + name;
    }
    ShowError("Bank Export Error", message);
}

// Asks for files and passes them one by one to Import, which picks the handling by extension. The
// success message and the refresh at the end need every file to have returned true.
void BrowserToolbarPreset::ImportFiles(const std::string& wildcard)
{
    JUCE_ASSERT_MESSAGE_THREAD
    PresetBrowserController& controller = Controller();
    IPlaylistController* playlists = controller.GetPlaylistController();
    auto* playlistController = dynamic_cast<PlaylistController*>(playlists);
    // The concrete PlaylistController is asked first, any other controller goes through the
    // interface, and with no controller the extension is empty.
    const std::string playlistExtension = playlistController != nullptr
                                              ? playlistController->GetPlaylistExtension()
                                              : (playlists != nullptr ? playlists->GetFileExtension() : std::string());
    // With a playlist extension of ".abc" and a wildcard of "*.xyz" this gives "*.abc;*.xyz;". The
    // Sysex pattern is added when the manager supports it.
    std::string pattern = "*" + playlistExtension + ";" + wildcard + ";";
    if (m_manager->SupportsSysex())
        pattern += ";*.syx";
    ShowWaitPopup("Import", "Importing, please wait . . .");
    // Choosing several files at once is offered in sound design mode; otherwise the dialog returns
    // a single file.
    const std::vector<std::string> chosen =
        ChooseFiles("Import", m_lastFolder, pattern, false, m_manager->IsSoundDesignMode());
    if (chosen.empty())
    {
        HidePopup();
        return;
    }
    bool all = true;
    for (const std::string& file : chosen)
    {
        m_lastFolder = juce::File(Tarvel::ToJuceString(file)).getParentDirectory();
        // Import must stand on the left of &&. The other way round, the first failure would
        // short-circuit the test and the remaining files would be skipped.
        all = Import(file) && all;
    }
    // Import has already dealt with the failing file, so returning here keeps its message from
    // being replaced by the success popup.
    if (!all)
        return;
    if (messagePopup != nullptr)
    {
        messagePopup->Reset();
        messagePopup->IMessagePopup::SetTitle("Import");
        messagePopup->IMessagePopup::SetMessage("Presets imported successfully.");
        messagePopup->IMessagePopup::SetButton(
            0, "Ok",
            [this] {
                importSuccessful();
                return true;
            },
            true, true);
        messagePopup->Show();
    }
    controller.UpdateResults(true, true);
}

// Tries Sysex, playlist archive, backup file and finally preset bundle, which also takes unknown
// extensions. The result tells ImportFiles whether to announce success, so false can also mean
// that a message or another step has taken over.
bool BrowserToolbarPreset::Import(const std::string& path)
{
    PresetBrowserController& controller = Controller();
    const std::string extension = ExtensionOf(path);
    const std::string upper = Tarvel::ToJuceString(extension).toUpperCase().toStdString();
    if (upper == ".SYX")
    {
        std::vector<PresetData> presets;
        // The overload with an error code doesn't throw. A missing file leaves the list empty and
        // so ends in the same message as a failed conversion.
        std::error_code error;
        if (std::filesystem::exists(path, error))
        {
            m_manager->ReportSimpleEvent("Preset", "Import Sysex", 1);
            // The file name without folder or extension goes along with the path: "/x/Bells.syx"
            // passes "Bells".
            m_manager->ConvertSysexToPresets(path, presets, std::filesystem::path(path).stem().string());
        }
        if (presets.empty())
        {
            ShowError("Error", "The Sysex file could not be converted.");
            return false;
        }
        return true;
    }
    auto* playlists = dynamic_cast<PlaylistController*>(controller.GetPlaylistController());
    // The test for an empty playlist extension must stay: without it, a file that has no extension
    // would compare equal and be taken for a playlist.
    if (playlists != nullptr && !playlists->GetPlaylistExtension().empty() &&
        Lower(extension) == Lower(playlists->GetPlaylistExtension()))
    {
        if (playlists->Import(path))
            return true;
        const std::string message = "An error occured while importing " + path;
        ShowError("Error", message);
        TLOG("playlist", CLog::Error,
             GetFileNameFromPath(__FILE__, "/\\") << ":" << __LINE__ << " [Import] " << message);
        return false;
    }
    // fileExtension2 is compared with a dot put in front, because ExtensionOf returns the dot as
    // well.
    if (!controller.fileExtension2.empty() && Lower(extension) == Lower("." + controller.fileExtension2))
    {
        ImportBackupFile(path);
        // Returning false makes ImportFiles skip its own success popup and refresh, and no error
        // is shown from here.
        return false;
    }

    m_manager->ReportSimpleEvent("Preset", "Import Files", 1);
    std::vector<PresetData> imported;
    std::vector<PresetDataId> failed;
    bool ok = false;
    // An exception leaves ok false, so presets already collected before it are not added to the
    // database.
    try
    {
        // The callback hands each preset to the manager together with its files as the bundle is
        // read, before the database is updated below.
        ok = ImportPresetBundle(std::filesystem::path(path), imported, failed,
                                [this](PresetData& preset, std::vector<FileToImport>& files) {
                                    m_manager->OnPresetImported(preset, files, 0);
                                });
    }
    catch (const std::exception& e)
    {
        // A malformed bundle is reported like any failed import.
        TLOG("preset", CLog::Warning, "Import of " << path << " failed: " << e.what());
        ok = false;
    }
    if (ok)
    {
        m_manager->AddPresetsToDataBase(imported);
        if (!imported.empty())
        {
            if (m_updateFiltersAfterImport)
            {
                std::vector<std::string> banks;
                // One name is stored per preset, so a bank repeats when several presets share it.
                // The list can't be empty here, which makes banks.front() valid below.
                for (const PresetData& preset : imported)
                    banks.push_back(preset.mId.mPackName);
                controller.searchFilters.packs.SetSelectedItems(banks, true);
                if (m_browserView != nullptr)
                {
                    EmitNamedSignal<void(const std::string&)>(*m_browserView, "SetBankName", banks.front());
                    EmitNamedSignal<void(const std::string&)>(
                        *m_browserView, "SetBankImage", controller.searchFilters.packs.GetItemImage(banks.front()));
                }
            }
            // A lone preset is loaded straight away; a bundle with several leaves the current
            // preset in place.
            if (imported.size() == 1)
            {
                const PresetDataId& id = imported.front().mId;
                const uint32_t instrument = m_manager->GetCurrentEditedPreset().mId.mInstrumentIdx;
                // A current instrument of 60 accepts a preset of any instrument; otherwise the two
                // indexes must match.
                if (instrument == 60 || instrument == id.mInstrumentIdx)
                {
                    const std::filesystem::path root = std::filesystem::path(GetPresetsFolder()) /
                                                       PresetTaxonomy::GetInstrumentName(id.mInstrumentIdx, true);
                    PresetToLoad request;
                    request.path = id.GetFilePath(root, m_manager->IsSoundDesignMode()).string();
                    request.part = 0;
                    // The target is the instrument being edited, which can differ from the one the
                    // file path is built from when the current index is 60.
                    request.targetInstrument = static_cast<int32_t>(instrument);
                    request.readFlags = 1;
                    request.markModified = false;
                    request.applyOption = 0;
                    m_manager->RequestPresetLoad(request);
                }
                else
                    ok = false;
            }
        }
    }
    if (!ok)
        ShowError("Error", "An error occured while importing " + path);
    // This comes after the general error, so when both apply the list of failed presets is set up
    // last.
    if (!failed.empty())
    {
        if (messagePopup != nullptr)
        {
            messagePopup->Reset();
            messagePopup->IMessagePopup::SetTitle("Warning");
            messagePopup->IMessagePopup::SetMessage("An error occured while importing " + path +
                                                    ". List of preset in error :");
            std::string details;
            for (const PresetDataId& id : failed)
                details += id.mName + "\n";
            if (TextBox* box = messagePopup->GetDetails())
            {
                box->SetText(details);
                messagePopup->ShowDetails(true);
            }
            messagePopup->IMessagePopup::SetButton(
                0, "Ok",
                [this] {
                    importSuccessful();
                    return true;
                },
                true, true);
            messagePopup->Show();
        }
        // The refresh is done here because returning false makes ImportFiles leave before its own.
        controller.UpdateResults(true, true);
        return false;
    }
    return ok;
}

} // namespace Tarvel::JuceTarvelLib
