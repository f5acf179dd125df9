/*
 * Saves a declared set of parameters to a small XML file of key and value texts and loads them
 * back. CreateImpl turns the description's param and condition nodes into the list that saving,
 * loading and undo all walk. The load slots and a change of the load parameter lead to Load, which
 * wraps LoadInternal with the loading flag and, if asked for, an undo action. GetValueText and
 * ReadAndNotifyValue are the two halves of one text format, so a change to one needs its match in
 * the other. Failures travel as codes and reach the user through ShowError.
 */
#include "rest/actions/presets/MiniPresetManager.h"
#include "JuceText.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>

#include <juce_core/juce_core.h>

#include "BasicTools.h"
#include "CException.h"
#include "CLog.h"
#include "Resources.h"
#include "XmlTools.h"
#include "core/binding/IParameterController.h"
#include "core/binding/IParameterControllerGenerator.h"
#include "core/binding/IParameterData.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/UIBuilderUtils.h"
#include "language/description/XMLUtils.h"
#include "math/mapping/PotardMappingHolder.h"
#include "core/presets/data/PresetStamps.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/presets/manager/IUndoSystem.h"
#include "core/widgets/windows/MessagePopup.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;
namespace fs = std::filesystem;

namespace
{
constexpr const char* kMiniPresetManagerCategory = "MiniPresetManager";
// Limit in bytes for the path text given to a data parameter, sample folder included: a path of
// 300 bytes is cut to its first 256.
constexpr size_t kMiniPresetManagerMaxPathBytes = 256;

// With one kind of separator, LoadInternal can compare paths as plain text and SaveInternal needs
// to look for "/" only.
std::string Slashes(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// "%f": six decimals with "." whatever the locale.
std::string SixDecimals(double value)
{
    // A value in the range of float takes at most 47 characters here: a sign, 39 digits, the point
    // and six decimals. to_chars writes no closing zero, so the length has to come from
    // result.ptr.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

// The value text of a data parameter up to its first zero byte.
std::string TextOf(const IParameterController& controller)
{
    // Without a zero byte, find gives npos and substr keeps the whole text.
    const std::string_view text = controller.GetTextValue();
    return std::string(text.substr(0, text.find('\0')));
}

// A relative path that does not climb out of the folder it is joined to.
bool StaysInside(const std::string& path)
{
    // The test looks at the text alone and does not read the disk. "Kits/kick.wav" passes and
    // "../kick.wav" does not; "Kits/../kick.wav" is refused too, since one ".." part is enough.
    const fs::path p = fs::u8path(path);
    // All three tests are needed on Windows, where "C:kick.wav" has a root name and "/kick.wav" a
    // root directory, yet neither counts as absolute.
    if (p.is_absolute() || p.has_root_directory() || p.has_root_name())
        return false;
    return std::none_of(p.begin(), p.end(), [](const fs::path& part) { return part == ".."; });
}

// JUCE has no application instance when the code runs without an application object, as in a
// plug-in, and then the built-in constant is used.
std::string ProgramVersion()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        return app->getApplicationVersion().toStdString();
    return std::string(SorvanelPlayerVersion);
}

// A controller made for one check and deleted after it.
struct CheckController
{
    // With a null generator the controller stays null too, so the user of this struct has to test
    // controller before reading it.
    CheckController(IParameterControllerGenerator* made, int32_t id)
        : generator(made)
        , controller(made != nullptr ? made->CreateParameterController(id, nullptr, nullptr) : nullptr)
    {
    }
    // The generator is told while the controller still exists; the unique_ptr deletes it after
    // this body has run.
    ~CheckController()
    {
        if (controller != nullptr && generator != nullptr)
            generator->ReleaseParameterController(controller.get(), -1);
    }
    IParameterControllerGenerator* generator;
    std::unique_ptr<IParameterController> controller;
};
} // namespace

// ---- Declaration --------------------------------------------------------------------------------

MiniPresetManager* MiniPresetManager::CreateImpl(const rapidxml::xml_node<>& node, const std::string& title,
                                                 SShared& context, IPresetManager* presets)
{
    const rapidxml::xml_node<>* style = context.GetNodeStyle(&node);
    const auto resolve = [&](const std::string& name) {
        bool internal = false;
        return ResolveParamId(title, context, name, internal);
    };
    // A missing attribute and one that expands to empty text both give -1, the mark for "no such
    // parameter" that the rest of the class tests for.
    const auto optionalParam = [&](const char* attribute) {
        const rapidxml::xml_attribute<>* a = GetAttribute(attribute, &node, style);
        if (a == nullptr)
            return -1;
        const std::string name = context.ExpandConstants(std::string(ValueOf(*a)));
        return name.empty() ? -1 : resolve(name);
    };
    const int32_t loadParam = optionalParam("load");
    const int32_t loadingParam = optionalParam("preset-loading");

    std::vector<MiniPresetParam> params;
    // Stack of the conditions around the node being visited. Each param copies the whole stack, so
    // a param inside condition B inside condition A is saved only when A and B both hold.
    std::vector<SaveCondition> open;
    std::vector<int32_t> conditionIds;
    // A std::function because the visitor hands itself to ForEachChildNode again for the children
    // of a condition, which a lambda held by auto could not name.
    std::function<void(const rapidxml::xml_node<>&)> visit = [&](const rapidxml::xml_node<>& child) {
        const std::string_view tag = NameOf(child);
        if (tag == "param")
        {
            const std::string key = context.GetRequiredStringAttribute("key", &child, nullptr, title);
            const std::string name = context.GetRequiredStringAttribute("name", &child, nullptr, title);
            // Loading looks a key up and takes the first match, so a second param with that key
            // would never get its value back. The check spans all conditions: two branches that
            // exclude each other still need different keys.
            if (std::any_of(params.begin(), params.end(), [&](const MiniPresetParam& p) { return p.key == key; }))
                THROW_TARVEL_EXCEPTION("[MiniPresetManager] Key: " + key + " already found. [" + title + "]");
            params.push_back({key, resolve(name), open});
        }
        else if (tag == "condition")
        {
            const std::string name = context.GetRequiredStringAttribute("param", &child, nullptr, title);
            SaveCondition condition{resolve(name), {}};
            const auto text = [&](const std::string& attribute) -> std::string {
                const rapidxml::xml_attribute<>* a = FindAttribute(child, attribute);
                return a != nullptr ? context.ExpandConstants(std::string(ValueOf(*a))) : std::string();
            };
            // The values are either value, value2, value3 or value1, value2, value3. When "value"
            // is given, counting starts at 2 and value1 is not looked at. The first missing or
            // empty number ends the list, so value1, value2 and value4 yield two values.
            int index = 1;
            if (const std::string first = text("value"); !first.empty())
            {
                condition.values.push_back(first);
                index = 2;
            }
            for (;; ++index)
            {
                const std::string value = text("value" + std::to_string(index));
                if (value.empty())
                    break;
                condition.values.push_back(value);
            }
            if (condition.values.empty())
                THROW_TARVEL_EXCEPTION(
                    "[MiniPresetManager] Condition values are undefined. Make sure to define them as "
                    "value=\"MyFirstValue\" (or value1=\"MyFirstValue\") value2=\"MySecondValue\" "
                    "etc.");
            {
                // The manager does not exist yet, so a temporary controller answers the questions
                // about the parameter. The names are held by reference and must be used before
                // this block ends; the destructor also runs when one of the checks throws.
                const CheckController check(context.parameterControllerGenerator, condition.paramId);
                // AreConditionsMet compares names of values, which only makes sense for a
                // parameter with a list of them.
                if (check.controller == nullptr || !check.controller->IsDiscrete())
                    THROW_TARVEL_EXCEPTION("[MiniPresetManager] Condition parameter must be discrete: " + name + " [" +
                                           title + "]");
                const std::vector<std::string>& names = check.controller->GetValueNames();
                for (const std::string& value : condition.values)
                    if (std::find(names.begin(), names.end(), value) == names.end())
                        THROW_TARVEL_EXCEPTION("[MiniPresetManager] Condition value " + value +
                                               " not valid for parameter " + name + " [" + title + "]");
            }
            // Condition parameters are registered even if no param node saves them, because
            // AreConditionsMet reads their controllers.
            conditionIds.push_back(condition.paramId);
            // Pushed before the children are visited and popped after, so that siblings which
            // follow this node do not inherit the condition.
            open.push_back(std::move(condition));
            UIBuilderUtils::ForEachChildNode(&child, context, visit);
            open.pop_back();
        }
    };
    UIBuilderUtils::ForEachChildNode(&node, context, visit);

    std::vector<int32_t> ids = conditionIds;
    for (const int32_t id : {loadParam, loadingParam})
        if (id != -1)
            ids.push_back(id);
    for (const MiniPresetParam& param : params)
        ids.push_back(param.paramId);
    // One parameter may be a condition and a saved value at once. std::unique drops only equal
    // neighbours, hence the sort first: 7, 3, 7 becomes 3, 7.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());

    // params is moved away here, so the loop that collects its ids has to come earlier. The
    // unique_ptr frees the manager if reading a flag throws; release then passes ownership to the
    // caller.
    auto manager =
        std::make_unique<MiniPresetManager>(title, context.parameterControllerGenerator, ids, std::move(params),
                                            loadParam, loadingParam, context.rootComponent, presets);
    const auto flag = [&](const char* attribute, bool fallback) {
        return GetBoolAttributeOrDefault(attribute, &node, style, fallback, context.doubleConstants);
    };
    manager->mDontReload = flag("dont-reload", false);
    manager->mUndoRedoTransaction = flag("undo-redo-transaction", false);
    // On unless the description turns it off, and of effect only together with
    // undo-redo-transaction.
    manager->mReversedUndo = flag("reversed-undo", true);
    return manager.release();
}

// ids has to cover the load, loading, condition and saved parameters, since the methods address
// their controllers by id. The constructor throws if the load parameter is not a data parameter.
MiniPresetManager::MiniPresetManager(const std::string& title, IParameterControllerGenerator* generator,
                                     const std::vector<int32_t>& ids, std::vector<MiniPresetParam> params,
                                     int32_t loadParam, int32_t loadingParam, SmartComponent* root,
                                     IPresetManager* presets)
    : IViewControlled(generator, ids, nullptr)
    , ISmartComponentListener(title)
    , mLoadParam(loadParam)
    , mLoadingParam(loadingParam)
    , mParams(std::move(params))
    , mResourcesFolder(Resources::GetInstance()->GetResourcesFolder())
    , mRoot(root)
    , mPresetManager(presets)
{
    RegisterSlot<void(const std::string&)>("LoadPreset", [this](const std::string& path) { Load(path); });
    // The folder is read when the slot is called, not when it is registered. It is joined without
    // a separator, here and in ReadAndNotifyValue, so mSampleFolder must end with one.
    RegisterSlot<void(const std::string&)>("LoadPresetFromSampleFolder",
                                           [this](const std::string& path) { Load(mSampleFolder + path); });
    // The backslash does no harm on other platforms, as LoadInternal turns it into "/" before
    // opening the file.
    RegisterSlot<void(const std::string&)>("LoadPresetFromResourcesFolder",
                                           [this](const std::string& path) { Load(mResourcesFolder + "\\" + path); });
    // SaveInternal only returns a code, so the slot itself has to show the error.
    RegisterSlot<void(const std::string&)>("SavePreset", [this](const std::string& path) {
        if (const int32_t result = SaveInternal(path); result != kMiniPresetOk)
            ShowError(result, path);
    });
    if (mLoadParam != -1 && !IsDataParameter(GetParameterController(mLoadParam)))
        THROW_TARVEL_EXCEPTION("[MiniPresetManager] Load param should be a data representing a file path. [" + title +
                               "]");
}

MiniPresetManager::~MiniPresetManager() = default;

// ---- Values -------------------------------------------------------------------------------------

void MiniPresetManager::UpdateViewFromModel(int32_t id)
{
    // mLoadParam is -1 when the description names no load parameter, so without the test for -1 an
    // id of -1 would match it and go on to fetch a controller.
    JUCE_ASSERT_MESSAGE_THREAD
    if (id == -1 || id != mLoadParam)
        return;
    const IParameterController& controller = GetParameterController(id);
    const std::string text = TextOf(controller);
    // A silent change records the path without loading the file. With dont-reload set, a later
    // request for that same path is then taken as already done.
    if (controller.IsSilentChange())
    {
        mLastPath = Slashes(text);
        return;
    }
    Load(text);
}

// Gives the text that ReadAndNotifyValue can turn back into the value: Base64 for a data block, a
// path for a data path, the value's name for a discrete parameter and a number for the others.
std::string MiniPresetManager::GetValueText(const MiniPresetParam& param)
{
    const IParameterController& controller = GetParameterController(param.paramId);
    if (IsDataParameter(controller) && !controller.IsDataPath())
    {
        const std::span<const uint8_t> data = GetParameterData(controller);
        return juce::Base64::toBase64(data.data(), data.size()).toStdString();
    }
    if (IsDataParameter(controller))
    {
        std::string text = TextOf(controller);
        // Paths are stored relative to the sample folder, and loading puts the folder back in
        // front. With the folder "D:/Kits/", "D:/Kits/a/kick.wav" is stored as "a/kick.wav". The
        // comparison is exact, so a path written with other separators or another case keeps its
        // full text.
        if (!mSampleFolder.empty() && text.compare(0, mSampleFolder.size(), mSampleFolder) == 0)
            text.erase(0, mSampleFolder.size());
        return text;
    }
    if (controller.IsDiscrete())
    {
        const std::vector<std::string>& names = controller.GetValueNames();
        const int32_t index = controller.GetValueIndex();
        // An index outside the list of names gives empty text instead of reading past the end.
        return index >= 0 && static_cast<size_t>(index) < names.size() ? names[static_cast<size_t>(index)]
                                                                       : std::string();
    }
    // The number is in the parameter's own units, not in the 0 to 1 range: with a linear mapping
    // from 0 to 10, a normalised 0.25 is written as 2.500000.
    return SixDecimals(controller.GetMapping().FromNormalized(controller.GetNormalizedValue()));
}

int32_t MiniPresetManager::ReadAndNotifyValue(const std::string& key, const std::string& text)
{
    const auto param =
        std::find_if(mParams.begin(), mParams.end(), [&](const MiniPresetParam& p) { return p.key == key; });
    // A key that this manager does not declare is skipped without an error, so a preset with extra
    // entries still loads.
    if (param == mParams.end())
        return kMiniPresetOk;
    IParameterController& controller = GetParameterController(param->paramId);
    if (!IsDataParameter(controller))
    {
        float value = 0.0f;
        if (controller.IsDiscrete())
        {
            const std::vector<std::string>& names = controller.GetValueNames();
            const auto found = std::find(names.begin(), names.end(), text);
            const int32_t count = controller.GetNumValues();
            // Values are spread evenly over 0 to 1: the third of five names is 2 / 4 = 0.5. The
            // test for count > 1 avoids a division by zero. An unknown name is no error and leaves
            // 0, the first value.
            if (found != names.end() && count > 1)
                value = static_cast<float>(found - names.begin()) / static_cast<float>(count - 1);
        }
        else
        {
            // strtod returns 0 for text that is no number, which would pass for a real value, so
            // the text is checked first.
            if (!IsNumber(text))
            {
                TLOG(kMiniPresetManagerCategory, CLog::Error, " cannot decode float value for key " << key);
                return kMiniPresetCorrupted;
            }
            value = controller.GetMapping().ToNormalized(static_cast<float>(std::strtod(text.c_str(), nullptr)));
        }
        SetParamValue(param->paramId, value, false);
        return kMiniPresetOk;
    }
    std::string bytes;
    size_t size = 0;
    if (!controller.IsDataPath())
    {
        juce::MemoryOutputStream decoded;
        if (!juce::Base64::convertFromBase64(decoded, Tarvel::ToJuceString(text)))
        {
            TLOG(kMiniPresetManagerCategory, CLog::Error, " cannot decode data for key " << key);
            return kMiniPresetCorrupted;
        }
        // The length is given explicitly because the decoded data may contain zero bytes.
        bytes.assign(static_cast<const char*>(decoded.getData()), decoded.getDataSize());
        // A data block keeps its size; one whose size went with the reset before the load takes
        // the size of what the preset holds, so the value is not lost.
        size = static_cast<size_t>(std::max(controller.GetDataSize(), 0));
        if (size == 0)
            size = bytes.size();
    }
    else
    {
        const std::string path = Slashes(text);
        // An empty path stays empty and clears the parameter; joining it would store the bare
        // sample folder as if it were a file.
        if (!path.empty())
        {
            // A preset names files inside the sample folder, never elsewhere.
            if (!StaysInside(path))
            {
                TLOG(kMiniPresetManagerCategory, CLog::Error,
                     " path value for key " << key << " leaves the sample folder, refused");
                return kMiniPresetCorrupted;
            }
            bytes = mSampleFolder + path;
        }
        size = std::min(bytes.size(), kMiniPresetManagerMaxPathBytes);
    }
    // Both cuts and pads: for a block of 16 bytes, 10 decoded bytes get six zeros added and 20
    // lose their last four. For a path, size is never above the length, so nothing is padded.
    bytes.resize(size, '\0');
    SetParamValueFromText(param->paramId, bytes, false);
    return kMiniPresetOk;
}

// Every condition has to hold, and for each one a single matching value is enough. A param outside
// any condition has an empty list and is always saved. An index without a name counts as not met.
bool MiniPresetManager::AreConditionsMet(const MiniPresetParam& param)
{
    for (const SaveCondition& condition : param.conditions)
    {
        const IParameterController& controller = GetParameterController(condition.paramId);
        const std::vector<std::string>& names = controller.GetValueNames();
        const int32_t index = controller.GetValueIndex();
        if (index < 0 || static_cast<size_t>(index) >= names.size() ||
            std::find(condition.values.begin(), condition.values.end(), names[static_cast<size_t>(index)]) ==
                condition.values.end())
            return false;
    }
    return true;
}

// ---- Loading ------------------------------------------------------------------------------------

void MiniPresetManager::SetLoading(float value)
{
    // The loading parameter is optional; Load sets it to 1 before the values change and back to 0
    // afterwards, also when loading failed.
    if (mLoadingParam != -1)
        SetParamValue(mLoadingParam, value, false);
}

void MiniPresetManager::Load(const std::string& path)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (path.empty())
        return;
    // The path is captured by value because the undo system keeps this function after Load has
    // returned. It also holds this, so it may run only while the manager exists.
    const auto doLoad = [this, path] {
        SetLoading(1.0f);
        if (const int32_t result = LoadInternal(path); result != kMiniPresetOk)
            ShowError(result, path);
        SetLoading(0.0f);
    };
    // Stays null unless the description asked for a transaction and there is a preset manager;
    // loading then runs without an undo action.
    IUndoSystem* undo = mUndoRedoTransaction && mPresetManager != nullptr ? mPresetManager->GetUndoSystem() : nullptr;
    if (undo != nullptr)
    {
        // The current values are taken as text before doLoad overwrites them. Conditions are
        // judged now as well, so undo restores the parameters that were active before the load.
        std::vector<std::pair<std::string, std::string>> pairs;
        for (const MiniPresetParam& param : mParams)
            if (AreConditionsMet(param))
                pairs.emplace_back(param.key, GetValueText(param));
        // Undo then writes in the opposite order of the declaration: C, B, A for params A, B, C.
        // The order matters where setting one parameter affects another.
        if (mReversedUndo)
            std::reverse(pairs.begin(), pairs.end());
        const auto undoLoad = [this, pairs] {
            SetLoading(1.0f);
            // The first value that cannot be restored ends the undo, but the loading parameter
            // still goes back to 0 below.
            for (const auto& [key, text] : pairs)
                if (const int32_t result = ReadAndNotifyValue(key, text); result != kMiniPresetOk)
                {
                    ShowError(result, {});
                    break;
                }
            SetLoading(0.0f);
        };
        // The separators are unified first because "\" does not split a path outside Windows.
        // "Presets\Bass.xml" gives the title "Load Bass".
        undo->AddAction(doLoad, undoLoad, "Load " + fs::u8path(Slashes(path)).stem().string());
        // The load is recorded as the one action added above. Recording pauses after that so the
        // single parameter writes in doLoad do not become undo steps of their own, and resumes
        // when it is done.
        undo->SetRecordingSuspended(true);
    }
    doLoad();
    if (undo != nullptr)
        undo->SetRecordingSuspended(false);
}

int32_t MiniPresetManager::LoadInternal(const std::string& givenPath)
{
    const std::string path = Slashes(givenPath);
    // Compares only the text of the path: with dont-reload, a file whose content has changed is
    // not read again under the same path.
    if (mDontReload && path == mLastPath)
        return kMiniPresetOk;
    mLastPath = path;
    rapidxml::xml_document<> document;
    // rapidxml nodes point into this buffer, so it has to live as long as document is read. Keys
    // and values are copied into strings before they are passed on.
    std::string text;
    if (!LoadXmlFile(path, document, text))
        return kMiniPresetNotReadable;
    const rapidxml::xml_node<>* root = document.first_node("rootnode");
    // Both checks on the file come before the reset, so an unreadable one leaves the parameters as
    // they were.
    if (root == nullptr)
        return kMiniPresetNotReadable;
    // Saving leaves out params whose conditions are not met. Without this reset they would keep
    // the value from before the load; those that are not resettable do keep it.
    for (const MiniPresetParam& param : mParams)
    {
        IParameterController& controller = GetParameterController(param.paramId);
        if (!controller.IsResettable())
            continue;
        if (IsDataParameter(controller))
            SetParamValueFromText(param.paramId, {}, false);
        else
            SetParamValue(param.paramId, controller.GetDefaultNormalizedValue(), false);
    }
    // Only the literal entries count: a preset file is data, so no description construct in
    // it (loops, arrays, constants) runs.
    int32_t result = kMiniPresetOk;
    // Only direct children named "param" are visited, so the instrument_version node that
    // SaveInternal writes is passed over.
    for (const rapidxml::xml_node<>* entry = root->first_node("param"); entry != nullptr;
         entry = entry->next_sibling("param"))
    {
        const rapidxml::xml_attribute<>* key = FindAttribute(*entry, "key");
        const rapidxml::xml_attribute<>* value = FindAttribute(*entry, "value");
        result = key == nullptr || value == nullptr
                     ? kMiniPresetCorrupted
                     : ReadAndNotifyValue(std::string(ValueOf(*key)), std::string(ValueOf(*value)));
    }
    return result;
}

// ---- Saving -------------------------------------------------------------------------------------

int32_t MiniPresetManager::SaveInternal(const std::string& path)
{
    JUCE_ASSERT_MESSAGE_THREAD
    rapidxml::xml_document<> document;
    rapidxml::xml_node<>* root = CreateXmlDocument(&document);
    if (root == nullptr)
    {
        TLOG(kMiniPresetManagerCategory, CLog::Error, " Error on creating XML document.");
        return kMiniPresetNotCreatable;
    }
    rapidxml::xml_node<>* version = document.allocate_node(rapidxml::node_element, "instrument_version");
    // rapidxml stores pointers and copies nothing. allocate_string puts the text into the
    // document's own memory; a bare c_str() of the temporary string would dangle after this
    // statement. The names "key" and "value" are literals and need no copy.
    version->append_attribute(document.allocate_attribute("value", document.allocate_string(ProgramVersion().c_str())));
    root->append_node(version);
    for (const MiniPresetParam& param : mParams)
    {
        if (!AreConditionsMet(param))
            continue;
        rapidxml::xml_node<>* entry = document.allocate_node(rapidxml::node_element, "param");
        entry->append_attribute(document.allocate_attribute("key", document.allocate_string(param.key.c_str())));
        entry->append_attribute(
            document.allocate_attribute("value", document.allocate_string(GetValueText(param).c_str())));
        const IParameterController& controller = GetParameterController(param.paramId);
        // Loading reads only "key" and "value", so "normalized" is extra information in the file
        // and changing it by hand has no effect on a load.
        if (!IsDataParameter(controller))
            entry->append_attribute(document.allocate_attribute(
                "normalized", document.allocate_string(SixDecimals(controller.GetNormalizedValue()).c_str())));
        root->append_node(entry);
    }
    // One missing folder level is made; a folder that cannot be made is a failed save, not an
    // exception out of the slot.
    const std::string slashed = Slashes(path);
    // "Presets/Bass.xml" gives the folder "Presets". A slash at position 0 means the root, for
    // which substr would return empty text.
    const size_t cut = slashed.rfind('/');
    const std::string folder = cut == std::string::npos ? slashed
                               : cut == 0               ? std::string("/")
                                                        : slashed.substr(0, cut);
    std::error_code error;
    if (!fs::exists(fs::u8path(folder), error))
    {
        fs::create_directory(fs::u8path(folder), error);
        // The error is tested and not the return value, since create_directory also returns false,
        // without an error, when the folder has appeared in the meantime. The call overwrites
        // whatever exists left in error.
        if (error)
        {
            TLOG(kMiniPresetManagerCategory, CLog::Error,
                 " Failed to create folder " << folder << ": " << error.message());
            return kMiniPresetNotWritable;
        }
    }
    if (!SaveXmlFile(slashed, &document))
    {
        TLOG(kMiniPresetManagerCategory, CLog::Error, " Failed to save preset " << path);
        return kMiniPresetNotWritable;
    }
    return kMiniPresetOk;
}

void MiniPresetManager::ShowError(int32_t code, const std::string& path)
{
    // Both tables are indexed by the error code, so their order must follow the codes and a new
    // code needs an entry in each as well as a wider range check below.
    static const char* const kPrefixes[] = {"",
                                            "An error occured when loading file ",
                                            "An error occured when loading file ",
                                            "An error occured when loading file ",
                                            "An error occured when saving file ",
                                            "An error occured when saving file "};
    static const char* const kSuffixes[] = {"",
                                            ". File not found.",
                                            ". File could not be opened.",
                                            ". File content is corrupted.",
                                            ". File content could not be created.",
                                            ". File could not be written on disk."};
    if (code < 1 || code > 5)
        return;
    // The popup is looked up at the first error and kept. Until one is found, each error searches
    // again; with no root or no popup the error is not shown. The two pointers refer to the same
    // object, so mPopup is cleared before the search to keep them in step.
    if (mPopupComponent == nullptr)
    {
        mPopup = nullptr;
        if (mRoot != nullptr)
            if (SmartComponent* found = mRoot->GetChild("MessagePopup", true))
                if (auto* popup = dynamic_cast<MessagePopup*>(found))
                {
                    mPopup = popup;
                    mPopupComponent = found;
                }
    }
    if (mPopup == nullptr || mPopupComponent == nullptr)
        return;
    mPopup->Reset();
    mPopup->SetTitle("Error");
    // Code 3 with "Bass.xml" reads "An error occured when loading file Bass.xml. File content is
    // corrupted."
    mPopup->SetMessage(std::string(kPrefixes[code]) + path + kSuffixes[code]);
    mPopupComponent->Show();
}

} // namespace Tarvel::JuceTarvelLib
