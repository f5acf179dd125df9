/*
 * Loads, saves and deletes preset files for blocks of controlled parameters. Create reads the
 * blocks from XML, and a block's index also selects its name parameter and its current preset
 * name. Presets are numbered through two lists in a row, factory names first, user names after.
 * InitParamIdsFromTarget turns a block into the ordered list mParamRefs; the "id" in a file is a
 * position in that list, so a file fits only while the list is built in the same order. Error
 * codes are kept in mLastError, which GetErrorText puts into words.
 */
#include "rest/actions/presets/LocalPresetManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <system_error>

#include <juce_core/juce_core.h>

#include "BasicTools.h"
#include "CException.h"
#include "CLog.h"
#include "Resources.h"
#include "XmlTools.h"
#include "core/binding/IParameterController.h"
#include "core/binding/IParameterControllerGenerator.h"
#include "language/description/AttributeReadLog.h"
#include "language/description/SShared.h"
#include "language/description/UIBuilderUtils.h"
#include "language/description/XMLUtils.h"
#include "math/mapping/PotardMappingHolder.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/presets/manager/IUndoSystem.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;
namespace fs = std::filesystem;

namespace
{
constexpr const char* kCategory = "Local Preset Manager";
// Upper limit for the text LoadPreset gives to a path parameter, prefix included; longer text is
// cut.
constexpr size_t kMaxPathBytes = 256;

#define LPM_LOG(method, text)                                                                                          \
    TLOG(kCategory, CLog::Error, "LocalPresetManager:" << __LINE__ << " [" << method << "] " << text)

// "%f": six decimals with "." whatever the locale.
std::string LocalPresetManagerFixedText(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

// The leading number of the text, 0 when there is none.
double LocalPresetManagerLeadingNumber(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // std::from_chars takes a leading minus but no plus, so the plus is removed by hand.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text after the number is ignored, so "0.5 dB" gives 0.5. A number out of range, such as
    // "1e999", gives 0 like text without a number, while "nan" and "inf" do parse and are left for
    // the caller to refuse.
    return result.ec == std::errc() ? value : 0.0;
}

// Reads digits from the very start, with no blanks or sign: "12abc" gives 12, "-3" gives 0.
int64_t LocalPresetManagerLeadingInteger(std::string_view text)
{
    int64_t value = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
            break;
        // Clamped at every digit, so the 64-bit product cannot overflow however long the text is,
        // and the result fits an int32_t.
        value = std::min<int64_t>(value * 10 + (c - '0'), std::numeric_limits<int32_t>::max());
    }
    return value;
}

// Brings the text to exactly the given length: "Lead" becomes "Lead" and two zero bytes for length
// 6, and "Le" for length 2.
std::string Fitted(std::string bytes, size_t length)
{
    bytes.resize(length, '\0');
    return bytes;
}

// Null means that the attribute is absent; one that is present but empty gives an empty string.
const char* AttrText(const rapidxml::xml_node<>* node, const char* name)
{
    const rapidxml::xml_attribute<>* a = node->first_attribute(name);
    return a != nullptr ? a->value() : nullptr;
}

// A name that stays inside its folder: relative, without "." or ".." components.
bool IsContainedName(const std::string& name)
{
    const fs::path path = fs::u8path(name);
    // On Windows "C:name" and "\name" do not count as absolute, yet they leave the folder; the two
    // root checks catch them.
    if (path.empty() || path.is_absolute() || path.has_root_name() || path.has_root_directory())
        return false;
    // "Bass/Deep" passes and "../Deep" does not. The empty part appears for a trailing separator,
    // as in "Bass/", which names no file.
    for (const fs::path& part : path)
        if (part == "." || part == ".." || part.empty())
            return false;
    return true;
}
} // namespace

// Registers the slots through which the interface steps through the presets. They stay on
// mCurrentBlock, the block of the last successful load.
LocalPresetManager::LocalPresetManager(const std::string& name, IParameterControllerGenerator* generator,
                                       const std::vector<int32_t>& ids, IPresetManager* presets)
    : IViewControlled(generator, ids, nullptr)
    , ISmartComponentListener(name)
    , mPresetManager(presets)
{
    RegisterSignal("LocalPresetLoading", &mLoadingSignal);
    RegisterSlot<void()>("LoadPrevious", [this] {
        const uint64_t count = PresetCount();
        // Wraps at the start: with 5 presets, index 0 leads to index 4.
        LoadPreset(mCurrentPreset == 0 ? count - 1 : mCurrentPreset - 1, mCurrentBlock);
    });
    RegisterSlot<void()>("LoadNext", [this] {
        const uint64_t count = PresetCount();
        // The test also protects the modulo from a zero divisor. With 5 presets, index 4 leads to
        // (4 + 1) % 5 = 0.
        if (count != 0)
            LoadPreset((mCurrentPreset + 1) % count, mCurrentBlock);
    });
    RegisterSlot<void(int)>("LoadIdx", [this](int index) {
        // The sign is tested before the cast, since -1 would turn into a huge unsigned index.
        if (index >= 0 && static_cast<uint64_t>(index) < PresetCount())
            LoadPreset(static_cast<uint64_t>(index), mCurrentBlock);
    });
}

// Handlers are not owned and may live longer than the manager, so their back pointers are cleared.
LocalPresetManager::~LocalPresetManager()
{
    for (GuiHandler* handler : mHandlers)
        handler->mManager = nullptr;
}

// Links both sides: the list is used for notifications, mManager for the way back. A handler added
// twice is stored twice, and RemoveHandler takes out both entries.
void LocalPresetManager::AddHandler(GuiHandler* handler)
{
    mHandlers.push_back(handler);
    handler->mManager = this;
}

// Undoes the list side only; the handler's mManager keeps its value.
void LocalPresetManager::RemoveHandler(GuiHandler* handler)
{
    std::erase(mHandlers, handler);
}

// Translates the last error code; a code without a case gives an empty text.
std::string LocalPresetManager::GetErrorText() const
{
    switch (mLastError)
    {
    case kLocalPresetNoError:
        return "No error.";
    case kLocalPresetParams:
        return "Could not load/save parameters.";
    case kLocalPresetNotFound:
        return "File not found.";
    case kLocalPresetOpen:
        return "Could not open file.";
    case kLocalPresetCorrupted:
        return "Corrupted file.";
    case kLocalPresetRead:
        return "Could not read file.";
    case kLocalPresetExists:
        return "Preset already existing. Please choose another name.";
    case kLocalPresetCreate:
        return "Could not create file.";
    case kLocalPresetName:
        return "Invalid file name.";
    case kLocalPresetWrite:
        return "Could not write in file.";
    case kLocalPresetFactoryDelete:
        return "Removing factory presets is not allowed.";
    default:
        return {};
    }
}

// ---- Folders and lists -------------------------------------------------------------------------

void LocalPresetManager::InitPresetFolders(const fs::path& folder)
{
    mPresetFolder = folder;
    // Parents of the folder may be missing as well, hence create_directories. Once it exists, the
    // two sub-folders need a single level each.
    if (!fs::exists(mPresetFolder))
        fs::create_directories(mPresetFolder);
    for (const char* sub : {"Factory", "User"})
        if (!fs::exists(mPresetFolder / sub))
            fs::create_directory(mPresetFolder / sub);
    // Needs mPresetFolder and mExtension, which must both be set by now.
    RefreshPresetList();
}

// Appends the names of the matching files directly inside the folder, without extension. With the
// prefix "Bass", the file "Deep" is listed as "Bass/Deep". Sorting is left to ListFolder.
void LocalPresetManager::AddPresetFiles(const fs::path& folder, std::vector<std::string>& list,
                                        const std::string& prefix)
{
    std::error_code error;
    // With the error argument, a folder that cannot be opened gives an empty range instead of an
    // exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
    {
        if (!entry.is_regular_file(error))
            continue;
        const std::string file = entry.path().filename().string();
        const size_t dot = file.rfind('.');
        // The last dot splits the name, so a preset may contain dots itself. The comparison is
        // case-sensitive, and mExtension is held without its dot.
        if (dot == std::string::npos || file.substr(dot) != "." + mExtension)
            continue;
        std::string name = file.substr(0, dot);
        if (!prefix.empty())
            name = prefix + "/" + name;
        // One separator for all names, the one GetPresetNameFromIdx searches for.
        std::replace(name.begin(), name.end(), '\\', '/');
        list.push_back(name);
    }
}

// Fills one list in two sorted parts: the files of the folder itself, then those one level down
// when sub-folders are shown. For "Pad", "Default", "Bass" and a sub-folder file "Arp/Slow", the
// order with defaultFirst is "Default", "Bass", "Pad", "Arp/Slow".
void LocalPresetManager::ListFolder(const fs::path& folder, std::vector<std::string>& list, bool defaultFirst)
{
    AddPresetFiles(folder, list, {});
    std::sort(list.begin(), list.end());
    if (defaultFirst)
        if (const auto found = std::find(list.begin(), list.end(), "Default"); found != list.end())
            std::rotate(list.begin(), found, found + 1);
    if (!mShowSubfolders)
        return;
    // Marks the border between the parts; sorting from here on keeps "Default" and the top-level
    // names in place.
    const size_t topLevel = list.size();
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.is_directory(error))
            AddPresetFiles(entry.path(), list, entry.path().filename().string());
    std::sort(list.begin() + static_cast<ptrdiff_t>(topLevel), list.end());
}

// Rebuilds both lists from disk. A preset index is a position in them, so one taken earlier may
// mean another preset afterwards. Without the "Factory" folder both lists stay empty, and "User"
// is not read.
void LocalPresetManager::RefreshPresetList()
{
    mFactoryPresets.clear();
    mUserPresets.clear();
    if (!fs::exists(mPresetFolder / "Factory"))
        return;
    ListFolder(mPresetFolder / "Factory", mFactoryPresets, true);
    if (fs::exists(mPresetFolder / "User"))
        ListFolder(mPresetFolder / "User", mUserPresets, false);
}

// Maps an index to the path of an existing file, or returns an empty string and sets mLastError.
std::string LocalPresetManager::GetPresetPathFromIdx(uint64_t preset)
{
    if (preset >= PresetCount())
    {
        LPM_LOG("GetPresetPathFromIdx", " Preset idx out of bounds.");
        mLastError = kLocalPresetNotFound;
        return {};
    }
    const bool factory = preset < mFactoryPresets.size();
    // With 3 factory and 2 user presets, index 2 is the last factory one and index 3 becomes
    // mUserPresets[0].
    const std::string& name = factory ? mFactoryPresets[preset] : mUserPresets[preset - mFactoryPresets.size()];
    const fs::path file = mPresetFolder / (factory ? "Factory" : "User") / fs::u8path(name + "." + mExtension);
    std::error_code error;
    // The lists show the disk as of the last refresh, so the file may have disappeared since.
    if (fs::is_regular_file(file, error))
        return file.string();
    mLastError = kLocalPresetCorrupted;
    return {};
}

// The name for display. With sub-folders shown, the part up to the first slash is dropped, so
// "Bass/Deep" becomes "Deep" and presets of different folders can share a name.
std::string LocalPresetManager::GetPresetNameFromIdx(uint64_t preset)
{
    if (preset >= PresetCount())
    {
        LPM_LOG("GetPresetNameFromIdx", " Preset idx out of bounds.");
        mLastError = kLocalPresetNotFound;
        return {};
    }
    const bool factory = preset < mFactoryPresets.size();
    std::string name = factory ? mFactoryPresets[preset] : mUserPresets[preset - mFactoryPresets.size()];
    if (mShowSubfolders)
        if (const size_t slash = name.find('/'); slash != std::string::npos)
            name = name.substr(slash + 1);
    return name;
}

// ---- Files -------------------------------------------------------------------------------------

rapidxml::xml_node<>* LocalPresetManager::OpenPreset(const std::string& path, rapidxml::xml_document<>& document,
                                                     std::string& text)
{
    // An empty path comes from a failed index lookup, whose error code in mLastError is kept.
    if (path.empty())
    {
        LPM_LOG("OpenPreset", " OpenPreset : specified path is empty.");
        return nullptr;
    }
    // rapidxml nodes point into the document and the parsed text. Both therefore belong to the
    // caller and must outlive the returned root.
    rapidxml::xml_node<>* root = nullptr;
    try
    {
        root = GetRootNode(path, document, text);
    }
    catch (const std::exception&)
    {
        // A parse error ends up the same way as a file without a root: null and kLocalPresetOpen.
        root = nullptr;
    }
    if (root == nullptr)
    {
        LPM_LOG("OpenPreset", " Error on opening XML file (" << path << ")");
        mLastError = kLocalPresetOpen;
    }
    return root;
}

// Compares the count declared in the "size" node with the "param" nodes present, which detects an
// incomplete file: nb-params="12" with 11 nodes is refused. The count argument is written only on
// success.
bool LocalPresetManager::IsPresetValid(const rapidxml::xml_node<>* root, size_t& count)
{
    const rapidxml::xml_node<>* size = root->first_node("size");
    if (size == nullptr)
    {
        LPM_LOG("IsPresetValid", " Invalid preset : no size node found.");
        mLastError = kLocalPresetCorrupted;
        return false;
    }
    const char* text = AttrText(size, "nb-params");
    if (text == nullptr)
    {
        LPM_LOG("IsPresetValid", " Invalid preset : invalid size node format.");
        mLastError = kLocalPresetCorrupted;
        return false;
    }
    size_t params = 0;
    for (const rapidxml::xml_node<>* p = root->first_node("param"); p != nullptr; p = p->next_sibling("param"))
        ++params;
    if (static_cast<size_t>(LocalPresetManagerLeadingInteger(text)) != params)
    {
        LPM_LOG("IsPresetValid", " Invalid preset : inconsistent nb of param between size node and param nodes.");
        mLastError = kLocalPresetCorrupted;
        return false;
    }
    count = params;
    return true;
}

// Tells whether the file declares itself a factory preset. A missing node or flag and an unknown
// flag count as a user preset, which DeletePreset may remove.
bool LocalPresetManager::IsFactory(const rapidxml::xml_node<>* root)
{
    const rapidxml::xml_node<>* protection = root->first_node("protection");
    const char* flag = protection != nullptr ? AttrText(protection, "flag") : nullptr;
    if (flag == nullptr)
        return false;
    if (std::string_view(flag) == "Factory")
        return true;
    if (std::string_view(flag) != "User")
        LPM_LOG("IsFactory", " Unkonwn protection flag. Set to User by default");
    return false;
}

// ---- Parameter references ----------------------------------------------------------------------

void LocalPresetManager::CollectParamIds(const ControlledEntry& entry)
{
    // An entry holds either a view or a single parameter id. A single id has no component whose
    // visibility could be asked, so it counts as shown.
    if (entry.view == nullptr)
    {
        mParamRefs.push_back({entry.paramId, true});
        return;
    }
    // Stays true for a view without a component. isShowing also takes the parents into account, so
    // a control on a hidden panel counts as hidden.
    bool shown = true;
    if (mSaveOnlyShownTargets)
        if (const SmartComponent* component = entry.view->GetComponent())
            shown = component->isShowing();
    const size_t count = entry.view->GetParamCount();
    for (size_t k = 0; k < count; ++k)
    {
        const PresetParamRef ref{entry.view->GetParamIdFromIdx(k), shown};
        // Goes to the front of the whole list, not just of this view's part. With index 2, a view
        // with the ids 10, 11, 12, 13 gives 12, 10, 11, 13. Saving writes in list order and
        // loading applies in file order, so this parameter is also set first. A negative index
        // matches nothing.
        if (static_cast<int64_t>(k) == mPrioritaryParam)
            mParamRefs.insert(mParamRefs.begin(), ref);
        else
            mParamRefs.push_back(ref);
    }
}

// Rebuilds mParamRefs for one block, or for all blocks with mSaveAllTargets; the block index must
// be valid in both cases. Loading and saving both start here, which is what makes their positions
// agree.
bool LocalPresetManager::InitParamIdsFromTarget(uint64_t block)
{
    if (block >= mBlocks.size())
    {
        LPM_LOG("InitParamIdsFromTarget", " Trying to set param ids from an out of bounds target");
        mLastError = kLocalPresetParams;
        return false;
    }
    mParamRefs.clear();
    if (mSaveAllTargets)
    {
        for (const std::vector<ControlledEntry>& entries : mBlocks)
            for (const ControlledEntry& entry : entries)
                CollectParamIds(entry);
    }
    else
        for (const ControlledEntry& entry : mBlocks[block])
            CollectParamIds(entry);
    // Keeps parameters that are stored in presets or are paths, and whose controller reports the
    // id asked for. Positions are counted after this filter, so a change to what passes it shifts
    // the ids in existing files.
    std::erase_if(mParamRefs, [this](const PresetParamRef& ref) {
        IParameterController& controller = GetParameterController(ref.paramId);
        return !(controller.IsStoredInPreset() || controller.IsPath()) || controller.GetParamId() != ref.paramId;
    });
    return true;
}

// ---- Load, save, delete ------------------------------------------------------------------------

bool LocalPresetManager::LoadPreset(uint64_t preset, uint64_t block)
{
    // Setting parameters or emitting the signal below can lead back here; a nested request is
    // refused, and mLastError keeps its value.
    if (mLoading)
        return false;
    if (mPresetManager != nullptr)
        mPresetManager->SetStateFlag(true);
    mLoading = true;
    mLoadingSignal(1);
    mLastError = kLocalPresetNoError;
    IUndoSystem* undo = nullptr;
    // Every return after this point must go through here, otherwise the loading state and the
    // preset manager's flag would stay on. The undo pointer is captured by reference: it is null
    // until a transaction begins, so an early failure ends none.
    const auto finish = [&](bool result) {
        if (undo != nullptr)
            undo->EndTransaction(mReverseUndo);
        mLoadingSignal(0);
        mLoading = false;
        if (mPresetManager != nullptr)
            mPresetManager->SetStateFlag(false);
        return result;
    };
    if (!InitParamIdsFromTarget(block))
        return finish(false);
    const std::string path = GetPresetPathFromIdx(preset);
    rapidxml::xml_document<> document;
    std::string text;
    const rapidxml::xml_node<>* root = OpenPreset(path, document, text);
    size_t count = 0;
    if (root == nullptr || !IsPresetValid(root, count))
        return finish(false);
    struct Record
    {
        size_t id;
        std::string value;
    };
    // The whole file is read before a parameter is touched, so a malformed record leaves the
    // current sound as it is.
    std::vector<Record> records;
    for (const rapidxml::xml_node<>* p = root->first_node("param"); p != nullptr; p = p->next_sibling("param"))
    {
        if (records.size() >= count)
        {
            LPM_LOG("LoadPreset", " Error while reading preset " << path);
            mLastError = kLocalPresetRead;
            return finish(false);
        }
        const char* id = AttrText(p, "id");
        const char* value = AttrText(p, "value");
        if (value == nullptr)
        {
            // A parameter without its value: the file is not readable as a preset.
            LPM_LOG("LoadPreset", " Error while reading preset " << path);
            mLastError = kLocalPresetRead;
            return finish(false);
        }
        // A record without an "id" takes its position in the file: the third one gets 2.
        records.push_back(
            {id != nullptr ? static_cast<size_t>(LocalPresetManagerLeadingInteger(id)) : records.size(), value});
    }
    IParameterControllerGenerator* generator = GetGenerator();
    IPresetManager* owner = generator != nullptr ? generator->GetPresetManager() : nullptr;
    undo = owner != nullptr ? owner->GetUndoSystem() : nullptr;
    // Opened before the first parameter changes, so that the load is recorded as one transaction,
    // named for example "Load Deep".
    if (undo != nullptr)
        undo->BeginTransaction((mHistoryDescription.empty() ? std::string("Load") : mHistoryDescription) + " " +
                                   GetPresetNameFromIdx(preset),
                               mReverseUndo);
    // Positions that got a value. A refused value skips the insertion at the end of the loop,
    // which leaves its parameter to the defaults pass.
    std::set<size_t> applied;
    for (size_t position = 0; position < records.size(); ++position)
    {
        const Record& record = records[position];
        // A file may hold more parameters than the block has now; the surplus is ignored.
        if (record.id >= mParamRefs.size())
            continue;
        const int32_t id = mParamRefs[record.id].paramId;
        IParameterController& controller = GetParameterController(id);
        if (!controller.IsTextValue())
        {
            const auto value = static_cast<float>(LocalPresetManagerLeadingNumber(record.value));
            // "nan" or "inf" in a file is no value: the parameter keeps to its default.
            if (!std::isfinite(value))
            {
                LPM_LOG("LoadPreset", " Value refused for param index " << position << ": " << record.value);
                continue;
            }
            SetParamValue(id, value, true);
        }
        else if (controller.IsPath())
        {
            std::string value = record.value;
            std::replace(value.begin(), value.end(), '\\', '/');
            // An empty path is accepted and gets no prefix, so a preset can clear the parameter.
            if (!value.empty() && !IsContainedName(value))
            {
                // A path from a preset file stays below the prefix folder.
                LPM_LOG("LoadPreset", " Path refused for param index " << position << ": " << value);
                continue;
            }
            // Files store paths relative to the prefix: with "Samples/", the value "Kicks/a.wav"
            // becomes "Samples/Kicks/a.wav".
            if (!value.empty())
                value = mPathPrefix + value;
            if (value.size() > kMaxPathBytes)
                value.resize(kMaxPathBytes);
            SetParamValueFromText(id, value, true);
        }
        else
        {
            juce::MemoryOutputStream decoded;
            if (!juce::Base64::convertFromBase64(decoded, juce::String(record.value)))
                LPM_LOG("LoadPreset", " Error while reading preset (bad data for param index "
                                          << position << " - name " << controller.GetParameterName() << ")");
            const std::string bytes(static_cast<const char*>(decoded.getData()), decoded.getDataSize());
            // Fitted to the size of the current text, so the parameter keeps its length whatever
            // the file holds.
            SetParamValueFromText(id, Fitted(bytes, controller.GetTextValue().size()), true);
        }
        applied.insert(record.id);
    }
    // The parameters the file did not set go back to their defaults.
    for (size_t i = 0; i < mParamRefs.size(); ++i)
    {
        if (applied.count(i) != 0)
            continue;
        IParameterController& controller = GetParameterController(mParamRefs[i].paramId);
        // Only numeric parameters have a default to return to; text and path parameters without a
        // record keep their current value. Parameters left out of the file because they were
        // hidden at saving are reset here too.
        if (!controller.IsTextValue())
            SetParamValue(mParamRefs[i].paramId, controller.GetDefaultNormalizedValue(), true);
    }
    mParamRefs.clear();
    SetPresetNameParam(block, GetPresetNameFromIdx(preset));
    // Updated on success only, so after a failed load the next and previous steps still count from
    // the preset last loaded.
    mCurrentBlock = block;
    mCurrentPreset = preset;
    return finish(true);
}

// Writes the current values of a block to a file below "User". With rejectExisting false, a preset
// of the same name is replaced.
bool LocalPresetManager::SavePreset(const std::string& name, uint64_t block, bool rejectExisting)
{
    mLastError = kLocalPresetNoError;
    // The name becomes a file below "User": it may name an existing sub-folder, never leave it.
    if (name.empty() || !IsContainedName(name))
    {
        mLastError = kLocalPresetName;
        return false;
    }
    if (!InitParamIdsFromTarget(block))
    {
        // Replaces the code set by InitParamIdsFromTarget, so the user reads about the file and
        // not about parameters.
        mLastError = kLocalPresetCreate;
        return false;
    }
    const fs::path user = mPresetFolder / "User";
    if (!fs::exists(user))
        fs::create_directory(user);
    const fs::path file = user / fs::u8path(name + "." + mExtension);
    if (rejectExisting && fs::exists(file))
    {
        mLastError = kLocalPresetExists;
        return false;
    }
    rapidxml::xml_document<> document;
    rapidxml::xml_node<>* root = CreateXmlDocument(&document);
    if (root == nullptr)
    {
        LPM_LOG("SavePreset", " Error on creating XML document.");
        mLastError = kLocalPresetCreate;
        return false;
    }
    rapidxml::xml_node<>* protection = CreateXmlNode(document, "protection", root);
    // DeletePreset reads this flag; "User" is what allows the preset to be removed later.
    AppendAttribute(document, protection, "flag", "User");
    rapidxml::xml_node<>* size = CreateXmlNode(document, "size", root);
    // Counts the shown parameters only, since just these get a node below and IsPresetValid
    // compares the two numbers.
    const auto shown =
        std::count_if(mParamRefs.begin(), mParamRefs.end(), [](const PresetParamRef& r) { return r.shown; });
    AppendAttribute(document, size, "nb-params", std::to_string(shown));
    for (size_t i = 0; i < mParamRefs.size(); ++i)
    {
        if (!mParamRefs[i].shown)
            continue;
        IParameterController& controller = GetParameterController(mParamRefs[i].paramId);
        rapidxml::xml_node<>* param = CreateXmlNode(document, "param", root);
        // Extra attributes for a human reader; LoadPreset reads just "id" and "value".
        if (mVerboseSave)
        {
            AppendAttribute(document, param, "param-name", controller.GetParameterName());
            if (!controller.IsTextValue())
            {
                const std::vector<std::string>& names = controller.GetValueNames();
                const int32_t index = controller.GetValueIndex();
                // A discrete parameter is written with the name of its value when the index has
                // one, anything else as its mapped number.
                const std::string mapped =
                    controller.IsDiscrete() && index >= 0 && static_cast<size_t>(index) < names.size()
                        ? names[static_cast<size_t>(index)]
                        : LocalPresetManagerFixedText(
                              controller.GetMapping().FromNormalized(controller.GetNormalizedValue()));
                AppendAttribute(document, param, "mapped-value", mapped);
            }
        }
        // The position in the full list, hidden parameters included. If the second of three is
        // hidden, nb-params is 2 and the ids are 0 and 2.
        AppendAttribute(document, param, "id", std::to_string(i));
        std::string value;
        // Tested before IsTextValue, because a path is a text value too and would otherwise be
        // written as Base64.
        if (controller.IsPath())
        {
            std::string shownPath;
            controller.GetValueText(shownPath);
            // Text values are padded with zero bytes; the path ends at the first one.
            shownPath = shownPath.substr(0, shownPath.find('\0'));
            // A path below the prefix is stored without it, which is the form LoadPreset expects.
            // For any other path the value stays empty.
            if (!mPathPrefix.empty() && shownPath.size() >= mPathPrefix.size() &&
                shownPath.compare(0, mPathPrefix.size(), mPathPrefix) == 0)
                value = shownPath.substr(mPathPrefix.size());
        }
        else if (controller.IsTextValue())
        {
            const std::string_view bytes = controller.GetTextValue();
            // The bytes can include zeros and control characters, which XML cannot hold; Base64
            // keeps them all, padding included.
            value = juce::Base64::toBase64(bytes.data(), bytes.size()).toStdString();
        }
        else
            value = LocalPresetManagerFixedText(controller.GetNormalizedValue());
        AppendAttribute(document, param, "value", value);
    }
    if (!SaveXmlFile(file.string(), &document))
    {
        LPM_LOG("SavePreset", " Failed to save preset " << file.string());
        mLastError = kLocalPresetCreate;
        return false;
    }
    mParamRefs.clear();
    // The new file needs an index before it can be selected, and later user presets move up by
    // one.
    RefreshPresetList();
    SetPresetNameParam(block, name);
    return true;
}

// Removes a preset file after reading its protection. The flag inside the file decides, not the
// folder it lies in.
bool LocalPresetManager::DeletePreset(uint64_t preset)
{
    mLastError = kLocalPresetNoError;
    const std::string path = GetPresetPathFromIdx(preset);
    rapidxml::xml_document<> document;
    std::string text;
    const rapidxml::xml_node<>* root = OpenPreset(path, document, text);
    // Without a readable file its protection is unknown: nothing is deleted.
    if (root == nullptr)
        return false;
    if (IsFactory(root))
    {
        mLastError = kLocalPresetFactoryDelete;
        return false;
    }
    std::error_code error;
    if (!fs::is_regular_file(fs::u8path(path), error))
        return false;
    fs::remove(fs::u8path(path), error);
    // Brings the lists in line with the disk; the presets after the deleted one move down by one
    // index.
    RefreshPresetList();
    return true;
}

// ---- Preset name parameters --------------------------------------------------------------------

void LocalPresetManager::SetPresetNameParam(uint64_t block, const std::string& name)
{
    // A block out of range is ignored, so callers need no check of their own.
    if (block >= mBlocks.size())
        return;
    if (mPresetNames.size() < mBlocks.size())
        mPresetNames.resize(mBlocks.size());
    mPresetNames[block] = name;
    // The value -1 marks a block without a name parameter; its name is kept in mPresetNames alone.
    if (block < mPresetNameParamIds.size() && mPresetNameParamIds[block] != -1)
    {
        const int32_t id = mPresetNameParamIds[block];
        SetParamValueFromText(id, Fitted(name, GetParameterController(id).GetTextValue().size()), false);
    }
}

// Reacts to a changed name parameter by storing the new name and telling the handlers. Other
// parameters of the blocks end up here as well and are ignored.
void LocalPresetManager::UpdateViewFromModel(int32_t id)
{
    // The test for -1 matters: blocks without a name parameter hold -1 in the list searched below
    // and would match.
    if (mHandlers.empty() || id == -1)
        return;
    const auto found = std::find(mPresetNameParamIds.begin(), mPresetNameParamIds.end(), id);
    if (found == mPresetNameParamIds.end())
        return;
    // The lists run in parallel, so the position of the id is the block number.
    const auto block = static_cast<uint64_t>(found - mPresetNameParamIds.begin());
    std::string shown;
    GetParameterController(id).GetValueText(shown);
    // Cuts the zero padding that Fitted added.
    shown = shown.substr(0, shown.find('\0'));
    if (mPresetNames.size() <= block)
        mPresetNames.resize(block + 1);
    mPresetNames[block] = shown;
    // A handler may remove itself or another one during the call. The loop therefore runs over a
    // copy and asks the live list before each call.
    const std::vector<GuiHandler*> handlers = mHandlers;
    for (GuiHandler* handler : handlers)
        if (std::find(mHandlers.begin(), mHandlers.end(), handler) != mHandlers.end())
            handler->OnPresetNameChanged(block, shown);
}

// ---- Declaration -------------------------------------------------------------------------------

LocalPresetManager* LocalPresetManager::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                               IPresetManager* presets, SShared& context)
{
    std::vector<std::vector<ControlledEntry>> blocks;
    // One entry per block, -1 where no name parameter is given, so that the index matches the
    // block.
    std::vector<int32_t> nameIds;
    std::vector<int32_t> allIds;
    const auto resolve = [&](const std::string& paramName) {
        bool internal = false;
        return context.parameterIdResolver(name, paramName, internal);
    };
    // The block keeps the view itself, whose ids CollectParamIds reads again at each load or save;
    // allIds is what the constructor binds the manager to.
    const auto addView = [&](std::vector<ControlledEntry>& block, IViewControlled* view) {
        block.push_back({view, -1});
        for (size_t k = 0; k < view->GetParamCount(); ++k)
            allIds.push_back(view->GetParamIdFromIdx(k));
    };
    // A std::function, because the lambda has to call itself. It takes the component first and
    // then its children, depth first, so the component tree sets the parameter order and with it
    // the ids in the files.
    std::function<void(std::vector<ControlledEntry>&, juce::Component*)> addRecursively =
        [&](std::vector<ControlledEntry>& block, juce::Component* component) {
            if (component == nullptr)
                return;
            if (auto* smart = dynamic_cast<SmartComponent*>(component))
                if (auto* view = dynamic_cast<IViewControlled*>(smart->GetViewControlled()))
                    addView(block, view);
            for (juce::Component* child : component->getChildren())
                addRecursively(block, child);
        };
    UIBuilderUtils::ForEachChildNode(&node, context, [&](const rapidxml::xml_node<>& child) {
        if (std::string_view(child.name(), child.name_size()) != "controlled-block")
            return;
        // The reference stays valid, since no further block is added before this callback ends.
        std::vector<ControlledEntry>& block = blocks.emplace_back();
        const XmlAttribute* nameParam = FindAttribute(child, "preset-name-param");
        const std::string paramName =
            nameParam != nullptr ? context.ExpandConstants(std::string(ValueOf(*nameParam))) : std::string();
        if (!paramName.empty())
        {
            const int32_t id = resolve(paramName);
            allIds.push_back(id);
            nameIds.push_back(id);
        }
        else
            nameIds.push_back(-1);
        for (const rapidxml::xml_node<>* controlled = child.first_node("controlled"); controlled != nullptr;
             controlled = controlled->next_sibling("controlled"))
        {
            const XmlAttribute* n = FindAttribute(*controlled, "name");
            const XmlAttribute* p = FindAttribute(*controlled, "param");
            const std::string itemName = n != nullptr ? context.ExpandConstants(std::string(ValueOf(*n))) : "";
            const std::string itemParam = p != nullptr ? context.ExpandConstants(std::string(ValueOf(*p))) : "";
            // Exactly one of the two attributes must have a value; an attribute that expands to an
            // empty text counts as missing.
            if (itemName.empty() && itemParam.empty())
                THROW_TARVEL_EXCEPTION(name + ": controlled requires either 'name' or 'param' attribute.");
            if (!itemName.empty() && !itemParam.empty())
                THROW_TARVEL_EXCEPTION(name + ": controlled can't have both 'name' and 'param' attribute.");
            if (!itemParam.empty())
            {
                const int32_t id = resolve(itemParam);
                allIds.push_back(id);
                block.push_back({nullptr, id});
                continue;
            }
            // Components are searched before actions, so a component hides an action of the same
            // name.
            if (const auto component = context.components.find(itemName); component != context.components.end())
            {
                if (GetBoolAttributeOrDefault("recursive", controlled, nullptr, false, context.doubleConstants))
                    addRecursively(block, component->second);
                else if (auto* view = dynamic_cast<IViewControlled*>(component->second->GetViewControlled()))
                    addView(block, view);
            }
            else if (const auto action = context.actions.find(itemName); action != context.actions.end())
            {
                if (auto* view = dynamic_cast<IViewControlled*>(action->second))
                    addView(block, view);
            }
        }
    });

    // Owned here until the release at the end, so the exceptions thrown below free the manager.
    auto manager = std::make_unique<LocalPresetManager>(name, context.parameterControllerGenerator, allIds, presets);
    manager->mBlocks = std::move(blocks);
    manager->mPresetNameParamIds = std::move(nameIds);
    manager->mPresetNames.assign(manager->mBlocks.size(), std::string());
    // Set before InitPresetFolders, whose first listing filters the files by extension.
    manager->mExtension = context.ExpandConstants(GetRequiredAttribute("extension", &node, name));
    bool shared = false;
    if (const XmlAttribute* a = FindAttribute(node, "path_shared"))
        shared = GetBoolAttribute(ValueOf(*a), name, "path_shared");
    const std::string path = context.ExpandConstants(GetRequiredAttribute("path", &node, name));
    if (path.empty())
        THROW_TARVEL_EXCEPTION("Local Preset Manager : The preset path is empty.");
    const std::string instrumentFolder = presets != nullptr ? presets->GetInstrumentFolderName() : std::string();
    fs::path folder;
    // Shared presets lie in the common folder, one level down when the instrument has a folder
    // name. Others lie in "resources" below the parent of the view's resources folder. The "path"
    // attribute is appended in both cases.
    if (shared)
    {
        folder = fs::u8path(Resources::GetInstance()->GetSharedFolder());
        if (!instrumentFolder.empty())
            folder /= fs::u8path(instrumentFolder);
    }
    else
        folder = fs::u8path(GetParentFolder(context.resourcesFolder)) / "resources";
    manager->InitPresetFolders(folder / fs::u8path(path));

    // A missing attribute means false for all of these switches.
    const auto flag = [&](const char* attribute) {
        return GetBoolAttributeOrDefault(attribute, &node, nullptr, false, context.doubleConstants);
    };
    manager->mShowSubfolders = flag("show-subfolders");
    manager->mSaveOnlyShownTargets = flag("save-only-shown-targets");
    manager->mSaveAllTargets = flag("save-all-targets");
    if (const XmlAttribute* a = FindAttribute(node, "history-description"))
        manager->mHistoryDescription = context.ExpandConstants(std::string(ValueOf(*a)));
    manager->mReverseUndo = flag("reverse-undo");
    manager->mVerboseSave = flag("verbose-save");
    // Read past XMLUtils (the attribute may be given several times): noted for the checks.
    AttributeReadLog::Note(&node, nullptr);
    for (const XmlAttribute* a = node.first_attribute("handler"); a != nullptr; a = a->next_attribute("handler"))
    {
        AttributeReadLog::Note(&node, a);
        const std::string list = context.ExpandConstants(std::string(ValueOf(*a)));
        size_t start = 0;
        // A value can list several handlers: "a,b" links both. The loop ends after a trailing
        // comma without an empty name; blanks are not trimmed.
        while (start < list.size())
        {
            const size_t comma = list.find(',', start);
            const std::string piece =
                list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            manager->AddHandler(context.GetRequiredComponentAs<GuiHandler>(piece, kCategory));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    if (const XmlAttribute* a = FindAttribute(node, "prioritary-param"))
    {
        const std::string text(ValueOf(*a));
        // The sign is handled here because the number reader takes digits only: "-1" is read as 1
        // and negated, "+2" gives 2. The reader's limit makes the cast to int32_t fit.
        const bool negative = !text.empty() && text.front() == '-';
        const int64_t value = LocalPresetManagerLeadingInteger(
            negative || (!text.empty() && text.front() == '+') ? text.substr(1) : text);
        manager->mPrioritaryParam = static_cast<int32_t>(negative ? -value : value);
    }
    return manager.release();
}

} // namespace Tarvel::JuceTarvelLib

#undef LPM_LOG
