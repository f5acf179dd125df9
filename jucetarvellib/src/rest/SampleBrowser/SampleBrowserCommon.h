#pragma once

// What the two sample browsers share beyond the disk work of SampleImports: the folder layout
// of the sample root, the checks of their path parameters, finding their parts, the loading
// error, focus, bank stepping and the import routines with their log lines.
//
// Thread: the message thread for everything that touches components; the rest any thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{
namespace DeclarativeUI
{
class IViewControlled;
}
class MessagePopup;

// The bank attributes both browsers read.
struct SampleBankSettings
{
    std::string defaultBank;
    std::string defaultSample;
    std::string defaultUserBank;
    std::string bankSubfolder;
};

// What a browser posts to itself after a deletion, so that the deleting list's callback
// returns before the lists are rebuilt.
class SampleBrowserMessageBase : public juce::Message
{
public:
    enum Kind : int32_t
    {
        BankDeleted = 0,
        SampleDeleted = 1,
    };
    explicit SampleBrowserMessageBase(int32_t messageKind)
        : kind(messageKind)
    {
    }
    const int32_t kind;
};
} // namespace Tarvel::JuceTarvelLib

namespace Tarvel::JuceTarvelLib::SampleBrowserCommon
{

void LogSampleError(const std::string& text);
// The path as UTF-8 with "/".
std::string Utf8(const std::filesystem::path& path);

// The default bank, sample and user bank (required) and the optional bank subfolder (constants
// expanded).
void ReadBankSettings(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                      DeclarativeUI::SShared& context, SampleBankSettings& settings);

// "/" and the bank subfolder, or empty.
std::string BankSubfolderSuffix(const std::string& bankSubfolder);
std::string FactoryBankFolder(const std::string& bankSubfolder);
std::string UserBankFolder(const std::string& bankSubfolder);
// root / area bank folder / bank.
std::string BankFolderPath(const std::string& root, const std::string& areaFolder, const std::string& bank);

// A fixed-size data parameter pads its text with NULs: the text before the first one.
std::string TextBeforeNul(std::string_view raw);

// What is wrong with a browser's parameters (the slot selector, -1 for a single slot, must have
// one value a slot; each path parameter must hold text), or with its sample root; null when
// nothing is. The browser throws it, so that the error names the browser's own source.
const char* SlotParameterFault(DeclarativeUI::IViewControlled& view, int32_t selector, uint32_t slotCount,
                               const std::vector<int32_t>& pathIds, const std::string& sampleRoot);

// The descendant of that name, or null. A list inside a zoomable view is the view's content
// rather than one of its child records: the build's table of names finds it, and it must lie
// inside the browser.
DeclarativeUI::SmartComponent* FindPart(DeclarativeUI::SmartComponent& browser, DeclarativeUI::SShared* context,
                                        const std::string& name);
// The build's "MessagePopup"; throws std::runtime_error when there is none.
MessagePopup* RequireMessagePopup(DeclarativeUI::SShared* context);
// The shared message popup's "Loading failed" with the reason, when there is a popup.
void ShowLoadingError(MessagePopup* popup, const std::string& reason);

void StopListening(DeclarativeUI::ISmartComponentListener* listener,
                   std::initializer_list<DeclarativeUI::SmartComponent*> buttons);
// Clears whichever button pointer names the deleted component.
void ForgetDeleted(const DeclarativeUI::SmartComponent* deleted,
                   std::initializer_list<DeclarativeUI::SmartComponent**> buttons);

// Gives the component the keyboard focus unless it or a child has it.
void TakeFocus(juce::Component& component);
// Gives the list the keyboard focus unless it has it itself (nothing when null).
void FocusList(juce::Component* list);

// Moves a bank list of count banks from the selected one (-1 for none) back or forward with
// selectBank, skipping banks for which samplesEmpty holds; after as many moves as there are
// banks, and one, it gives up. False when no non-empty bank was found.
bool StepBank(int64_t count, int64_t selected, bool forward, const std::function<void(int64_t)>& selectBank,
              const std::function<bool()>& samplesEmpty);

// Whether the path fits a slot parameter of maxBytes; logs when it does not.
bool PathFits(const std::string& path, size_t maxBytes);

// The sample list's extensions, or those of the default wildcard without a list.
std::vector<std::string> ImportExtensions(const std::vector<std::string>* listExtensions);
// Copies the accepted files of the folder at path into a free bank folder of the user area;
// bank is its name. False (logged) when path is not a folder with a plain name.
bool ImportFolderInto(const std::string& path, const std::filesystem::path& userArea,
                      const std::vector<std::string>& extensions, std::string& bank);
// Copies the file at path under a free name into the bank folder, creating it when missing;
// false (logged) when the copy failed.
bool ImportSampleInto(const std::string& path, const std::filesystem::path& folder, std::filesystem::path& target);
// Calls importFolder for each folder and importSample for each accepted file of the
// ";"-separated paths; last says whether the file is the last path.
void ForEachImport(const std::string& paths, const std::vector<std::string>& extensions,
                   const std::function<void(const std::string&)>& importFolder,
                   const std::function<void(const std::string&, bool last)>& importSample);
// Deletes the sample file (a link as a link); false when it is no file or was not deleted.
bool DeleteSampleFile(const std::string& name);
// "bank/sample" split in two; false when it is not two parts.
bool SplitBankAndSample(const std::string& text, std::string& bank, std::string& sample);

} // namespace Tarvel::JuceTarvelLib::SampleBrowserCommon
