/*
 * Declares a class that is at once a view of parameters, a component listener, a holder of slots
 * and signals, and the store its GUI handlers work against through ILocalPresetStore. Callers name
 * presets and blocks by number, and loading, saving and deleting answer with a bool. The kind of
 * failure is kept apart as a code in mLastError, with GetErrorText for its wording. The lists of
 * names are handed out by reference to the manager's own vectors.
 */
#pragma once

// The "localpresetmanager" action: small XML presets of parameter blocks, kept in "Factory" and
// "User" folders beside the product's presets. It lists them, loads one into a block, saves a
// block's values as a user preset and deletes user presets; widgets that show the presets bind
// to it as its GUI handlers.
//
// Thread: the message thread only.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <rapidxml.hpp>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"
#include "rest/localpresets/LocalPresetGuiHandler.h"
#include "language/signals/Signals.h"

namespace Tarvel::JuceTarvelLib
{

// Only pointers to it appear here, so a forward declaration is enough; code that calls through the
// pointer needs the full header.
class IPresetManager;

namespace DeclarativeUI
{
class SShared;
}

// Unscoped, so a code converts to int32_t without a cast, which is how mLastError takes its first
// value.
enum LocalPresetError : int32_t
{
    kLocalPresetNoError = 0,
    kLocalPresetParams = 1,
    kLocalPresetNotFound = 2,
    kLocalPresetOpen = 3,
    kLocalPresetCorrupted = 4,
    kLocalPresetRead = 5,
    kLocalPresetExists = 6,
    kLocalPresetCreate = 7,
    kLocalPresetName = 8,
    kLocalPresetWrite = 9,
    kLocalPresetFactoryDelete = 10,
};

class LocalPresetManager : public DeclarativeUI::IViewControlled,
                           public DeclarativeUI::ISmartComponentListener,
                           public DeclarativeUI::Slots,
                           public DeclarativeUI::Signals,
                           public ILocalPresetStore
{
public:
    // A widget that shows the presets of a manager.
    using GuiHandler = LocalPresetGuiHandler;

    // The view is a plain pointer that the entry does not own, and an entry left at its defaults
    // has neither a view nor a parameter.
    struct ControlledEntry
    {
        DeclarativeUI::IViewControlled* view = nullptr;
        int32_t paramId = -1;
    };
    struct PresetParamRef
    {
        int32_t paramId = -1;
        bool shown = true;
    };

    // The creator of "localpresetmanager". Errors are Tarvel::CException.
    static LocalPresetManager* Create(const rapidxml::xml_node<>& node, const std::string& name,
                                      IPresetManager* presets, DeclarativeUI::SShared& context);

    LocalPresetManager(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                       const std::vector<int32_t>& ids, IPresetManager* presets);
    ~LocalPresetManager() override;

    bool LoadPreset(uint64_t preset, uint64_t block) override;
    bool SavePreset(const std::string& name, uint64_t block, bool rejectExisting) override;
    bool DeletePreset(uint64_t preset) override;
    std::string GetErrorText() const override;
    void RefreshPresetList() override;
    // Gives the member itself and not a copy: a caller that keeps the reference sees later changes
    // to the list and must not use it after the manager is gone.
    const std::vector<std::string>& GetFactoryPresets() const override { return mFactoryPresets; }
    const std::vector<std::string>& GetUserPresets() const override { return mUserPresets; }
    std::string GetPresetPathFromIdx(uint64_t preset);
    std::string GetPresetNameFromIdx(uint64_t preset) override;
    void SetPresetNameParam(uint64_t block, const std::string& name) override;
    bool InitParamIdsFromTarget(uint64_t block);
    // The node belongs to document, and rapidxml nodes point into the parsed characters instead of
    // copying them. The caller therefore supplies both document and text, and keeps both alive and
    // unchanged while it uses the node.
    rapidxml::xml_node<>* OpenPreset(const std::string& path, rapidxml::xml_document<>& document, std::string& text);
    bool IsPresetValid(const rapidxml::xml_node<>* root, size_t& count);
    bool IsFactory(const rapidxml::xml_node<>* root);
    void UpdateViewFromModel(int32_t id) override;
    // Creates the preset folder with "Factory" and "User" and lists the presets.
    void InitPresetFolders(const std::filesystem::path& folder);
    void RemoveHandler(GuiHandler* handler) override;

    using ILocalPresetStore::PresetCount;
    int32_t GetLastError() const { return mLastError; }
    const std::filesystem::path& GetPresetFolder() const { return mPresetFolder; }
    const std::vector<std::string>& GetPresetNames() const override { return mPresetNames; }
    const std::vector<GuiHandler*>& GetHandlers() const { return mHandlers; }
    uint64_t GetCurrentPreset() const { return mCurrentPreset; }

    // Settings from the description.
    std::vector<std::vector<ControlledEntry>> mBlocks;
    std::vector<int32_t> mPresetNameParamIds;
    std::string mExtension;
    std::string mHistoryDescription;
    bool mShowSubfolders = false;
    bool mSaveOnlyShownTargets = false;
    bool mSaveAllTargets = false;
    bool mReverseUndo = false;
    bool mVerboseSave = false;
    int32_t mPrioritaryParam = -1;
    std::string mPathPrefix;

private:
    void CollectParamIds(const ControlledEntry& entry);
    void AddPresetFiles(const std::filesystem::path& folder, std::vector<std::string>& list, const std::string& prefix);
    void ListFolder(const std::filesystem::path& folder, std::vector<std::string>& list, bool defaultFirst);
    void AddHandler(GuiHandler* handler);

    IPresetManager* mPresetManager;
    std::vector<std::string> mPresetNames;
    std::filesystem::path mPresetFolder;
    bool mLoading = false;
    std::vector<PresetParamRef> mParamRefs;
    std::vector<std::string> mFactoryPresets;
    std::vector<std::string> mUserPresets;
    int32_t mLastError = kLocalPresetNoError;
    // Plain pointers, so a handler has to be out of this list before it is destroyed.
    std::vector<GuiHandler*> mHandlers;
    uint64_t mCurrentBlock = 0;
    uint64_t mCurrentPreset = 0;
    // boost::signals2 runs the connected slots inside the emitting call, so the emitter goes on
    // only after they have returned.
    boost::signals2::signal<void(int)> mLoadingSignal;
};

} // namespace Tarvel::JuceTarvelLib
