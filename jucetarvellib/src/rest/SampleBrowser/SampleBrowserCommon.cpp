/*
 * Builds the bank folder paths under the sample root, checks a browser's slot parameters, moves
 * focus and bank selection, and copies or deletes sample files. The functions keep no state
 * between calls: the caller passes in its pointers, settings and callbacks, and gets results back
 * through return values and reference arguments. ForEachImport only sorts a list of paths and
 * hands each to a callback, while the copying itself is done by ImportFolderInto and
 * ImportSampleInto. Those two query the disk with std::error_code, so a failed folder creation or
 * copy ends in a log line.
 */
#include "rest/SampleBrowser/SampleBrowserCommon.h"

#include <algorithm>
#include <stdexcept>

#include "BasicTools.h"
#include "CLog.h"
#include "rest/SampleBrowser/SampleBrowserNames.h"
#include "rest/SampleBrowser/SampleFolders.h"
#include "rest/SampleBrowser/SampleImports.h"
#include "core/binding/IParameterData.h"
#include "core/binding/IViewControlled.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/windows/MessagePopup.h"

namespace Tarvel::JuceTarvelLib::SampleBrowserCommon
{

namespace fs = std::filesystem;
namespace Names = SampleBrowserNames;
using DeclarativeUI::SmartComponent;
using SampleImports::PathOf;

void LogSampleError(const std::string& text)
{
    TLOG("sample", CLog::Error, text);
}

std::string Utf8(const fs::path& path)
{
    return SampleFolders::SlashPath(path);
}

void ReadBankSettings(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                      DeclarativeUI::SShared& context, SampleBankSettings& settings)
{
    settings.defaultBank = context.GetRequiredStringAttribute(Names::kDefaultBank, &node, style, {});
    settings.defaultSample = context.GetRequiredStringAttribute(Names::kDefaultSample, &node, style, {});
    settings.defaultUserBank = context.GetRequiredStringAttribute(Names::kDefaultUserBank, &node, style, {});
    // Without the attribute the field keeps whatever the caller had in it, which is empty for a
    // fresh struct, and the folder helpers below then add no suffix.
    if (const XmlAttribute* a = GetAttribute(Names::kBankSubfolder, &node, style))
        settings.bankSubfolder = context.ExpandConstants(std::string(ValueOf(*a)));
}

std::string BankSubfolderSuffix(const std::string& bankSubfolder)
{
    return bankSubfolder.empty() ? std::string() : "/" + bankSubfolder;
}

std::string FactoryBankFolder(const std::string& bankSubfolder)
{
    return Names::kFactoryFolder + BankSubfolderSuffix(bankSubfolder);
}

std::string UserBankFolder(const std::string& bankSubfolder)
{
    return Names::kUserFolder + BankSubfolderSuffix(bankSubfolder);
}

// Plain joining without any normalisation: areaFolder is expected to carry the bank subfolder
// suffix already, as FactoryBankFolder and UserBankFolder return it.
std::string BankFolderPath(const std::string& root, const std::string& areaFolder, const std::string& bank)
{
    return root + "/" + areaFolder + "/" + bank;
}

std::string TextBeforeNul(std::string_view raw)
{
    // find gives npos, the largest size_t, when there is no NUL, so min then picks the full size.
    // For "ab" padded with two NULs, find gives 2 and "ab" is returned.
    return std::string(raw.substr(0, std::min(raw.size(), raw.find('\0'))));
}

const char* SlotParameterFault(DeclarativeUI::IViewControlled& view, int32_t selector, uint32_t slotCount,
                               const std::vector<int32_t>& pathIds, const std::string& sampleRoot)
{
    // The test for -1 comes first so that no controller is requested for a single slot, which has
    // no selector.
    if (selector != -1 && view.GetParameterController(selector).GetNumValues() != static_cast<int32_t>(slotCount))
        return "SampleBrowser : Invalid correspondance between current slot discrete values and nb of samples.";
    for (const int32_t id : pathIds)
    {
        const IParameterController& path = view.GetParameterController(id);
        if (!path.IsTextValue() && !IsDataParameter(path))
            return "SampleBrowser : Sample path param must be a data.";
    }
    if (sampleRoot.empty())
        return "SampleBrowser : sample root folder not defined.";
    return nullptr;
}

SmartComponent* FindPart(SmartComponent& browser, DeclarativeUI::SShared* context, const std::string& name)
{
    if (context != nullptr)
    {
        const auto found = context->components.find(name);
        // The table covers more than this browser, so a component of the same name elsewhere must
        // be refused; the search then falls through to the browser's own children.
        if (found != context->components.end() && found->second != nullptr && browser.isParentOf(found->second))
            return found->second;
    }
    return browser.GetChild(name, true);
}

MessagePopup* RequireMessagePopup(DeclarativeUI::SShared* context)
{
    MessagePopup* popup = nullptr;
    if (context != nullptr)
    {
        const auto found = context->components.find("MessagePopup");
        // A component registered under this name but of another type casts to null and ends in the
        // same exception as a missing one.
        if (found != context->components.end())
            popup = dynamic_cast<MessagePopup*>(found->second);
    }
    if (popup == nullptr)
        throw std::runtime_error("Mandatory component MessagePopup not found");
    return popup;
}

void ShowLoadingError(MessagePopup* popup, const std::string& reason)
{
    if (popup == nullptr)
        return;
    popup->Reset();
    popup->IMessagePopup::SetTitle("Loading failed");
    // An empty reason gives "Failed to load sample."; otherwise the reason follows a colon and no
    // full stop is added.
    popup->IMessagePopup::SetMessage("Failed to load sample" + (reason.empty() ? std::string(".") : ": " + reason));
    popup->IMessagePopup::SetButton(
        0, "OK", [] { return true; }, true, true);
    popup->Show();
}

void StopListening(DeclarativeUI::ISmartComponentListener* listener, std::initializer_list<SmartComponent*> buttons)
{
    for (SmartComponent* button : buttons)
        if (button != nullptr)
            DeclarativeUI::RemoveListener(button, listener);
}

// Takes the addresses of the caller's pointers so that its own fields are cleared. The deleted
// component is only compared by address, never dereferenced.
void ForgetDeleted(const SmartComponent* deleted, std::initializer_list<SmartComponent**> buttons)
{
    for (SmartComponent** button : buttons)
        if (*button == deleted)
            *button = nullptr;
}

void TakeFocus(juce::Component& component)
{
    // Passing true also counts a focused child, so focus is not pulled away from a list inside the
    // browser; FocusList passes false because there the list itself must have it.
    if (component.hasKeyboardFocus(true))
        return;
    component.setWantsKeyboardFocus(true);
    component.grabKeyboardFocus();
}

void FocusList(juce::Component* list)
{
    if (list != nullptr && !list->hasKeyboardFocus(false))
    {
        list->setWantsKeyboardFocus(true);
        list->grabKeyboardFocus();
    }
}

// Both directions wrap around, and without a selection both start at bank 0. samplesEmpty is asked
// right after selectBank, so selectBank must have updated the samples by the time it returns. With
// 3 empty banks, bank 0 selected and forward, it selects 1, 2, 0, 1 and then returns false,
// leaving bank 1 selected.
bool StepBank(int64_t count, int64_t selected, bool forward, const std::function<void(int64_t)>& selectBank,
              const std::function<bool()>& samplesEmpty)
{
    if (count == 0)
        return false;
    int64_t target = 0;
    if (forward)
        target = selected == -1 || selected >= count - 1 ? 0 : selected + 1;
    else
        target = selected > 0 ? selected - 1 : (selected == -1 ? 0 : count - 1);
    selectBank(target);
    for (int64_t moves = 1; samplesEmpty(); ++moves)
    {
        // The selection before the loop is not counted in moves, so at most count + 1 selections
        // are made; this bound is what ends the loop when every bank is empty.
        if (moves >= count + 1)
            return false;
        if (forward)
            target = target >= count - 1 ? 0 : target + 1;
        else if (target > 0)
            --target;
        selectBank(target);
    }
    return true;
}

bool PathFits(const std::string& path, size_t maxBytes)
{
    // The limit is in bytes, not characters, and a path of exactly maxBytes is accepted.
    if (path.size() <= maxBytes)
        return true;
    LogSampleError("The selected sample path is too long to be loaded. (" + path + ").");
    return false;
}

std::vector<std::string> ImportExtensions(const std::vector<std::string>* listExtensions)
{
    // A list that exists but has no extensions is returned as it is; the default applies only to a
    // null pointer.
    return listExtensions != nullptr ? *listExtensions : SampleFolders::ParseWildcard(Names::kDefaultWildcard);
}

bool ImportFolderInto(const std::string& path, const fs::path& userArea, const std::vector<std::string>& extensions,
                      std::string& bank)
{
    std::error_code error;
    const fs::path source = PathOf(path).lexically_normal();
    // A trailing slash leaves the filename empty, so "/a/Kicks/" takes its name from the parent
    // path, again "Kicks".
    const fs::path sourceName = source.has_filename() ? source.filename() : source.parent_path().filename();
    if (!fs::is_directory(source, error) || !SampleImports::IsPlainName(Utf8(sourceName)))
    {
        LogSampleError(path + " is not a valid folder path.");
        return false;
    }
    const fs::path target = SampleImports::FreeFolderName(userArea / sourceName);
    // The name is read back from the target because FreeFolderName may have changed it; the caller
    // needs the real one to select the bank.
    bank = Utf8(target.filename());
    fs::create_directories(target, error);
    // From here on failures are logged and the loop goes on, so one bad file does not stop the
    // others. The true result means the source was accepted, not that every file was copied.
    if (error)
        LogSampleError("Cannot create directory " + SampleImports::Quoted(Utf8(target)) + ": " + error.message());
    for (const fs::path& file : SampleImports::AcceptedFilesIn(source, extensions))
    {
        const fs::path copy = target / file.filename();
        std::string reason;
        if (!SampleImports::CopyFileWhole(file, copy, reason))
            LogSampleError("Cannot copy " + SampleImports::Quoted(Utf8(file)) + " to " +
                           SampleImports::Quoted(Utf8(copy)) + ": " + reason);
    }
    return true;
}

bool ImportSampleInto(const std::string& path, const fs::path& folder, fs::path& target)
{
    std::error_code error;
    if (!fs::exists(folder, error))
    {
        fs::create_directories(folder, error);
        if (error)
            LogSampleError("Cannot create directory " + SampleImports::Quoted(Utf8(folder)) + ": " + error.message());
    }
    const fs::path source = PathOf(path);
    // target is set before the copy, so it holds the intended path even when false is returned.
    target = SampleImports::FreeFileName(folder, source.filename());
    std::string reason;
    if (SampleImports::CopyFileWhole(source, target, reason))
        return true;
    LogSampleError("Cannot copy file " + SampleImports::Quoted(Utf8(source)) + " to " + Utf8(target) + ": " + reason);
    return false;
}

void ForEachImport(const std::string& paths, const std::vector<std::string>& extensions,
                   const std::function<void(const std::string&)>& importFolder,
                   const std::function<void(const std::string&, bool last)>& importSample)
{
    std::vector<std::string> parts;
    SplitString(paths, parts, ";");
    for (size_t i = 0; i < parts.size(); ++i)
    {
        std::error_code error;
        const fs::path part = PathOf(parts[i]);
        // Folders are passed on without looking at their content. A file's lower-cased extension
        // must equal an entry of extensions, so the entries must be lower-case too; anything else
        // is skipped without a log line.
        if (fs::is_directory(part, error))
            importFolder(parts[i]);
        else if (fs::is_regular_file(part, error) && std::find(extensions.begin(), extensions.end(),
                                                               SampleFolders::LowerExtension(part)) != extensions.end())
            importSample(parts[i], i + 1 == parts.size());
    }
}

bool DeleteSampleFile(const std::string& name)
{
    std::error_code error;
    const fs::path file = PathOf(name);
    // symlink_status does not follow links, so a link whose target is gone can still be deleted,
    // and remove takes away the link rather than its target. A real folder fails the check below.
    const fs::file_status status = fs::symlink_status(file, error);
    if (!fs::is_regular_file(status) && !fs::is_symlink(status))
        return false;
    return fs::remove(file, error) && !error;
}

// bank and sample are written only on success. "Drums/Kick.wav" gives "Drums" and "Kick.wav",
// while "A/B/C" has three parts and is refused.
bool SplitBankAndSample(const std::string& text, std::string& bank, std::string& sample)
{
    std::vector<std::string> parts;
    SplitString(text, parts, "/");
    if (parts.size() != 2)
        return false;
    bank = parts[0];
    sample = parts[1];
    return true;
}

} // namespace Tarvel::JuceTarvelLib::SampleBrowserCommon
